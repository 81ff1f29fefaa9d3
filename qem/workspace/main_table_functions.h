#pragma once
// The flat functions over the main table: committing a new table, a new empty data set, the
// transpose, class variables and the active class, the missing-value map and the edit check.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class BitArray2;
class DataBitmap;
class Matrix;
class MvName;
class MvNames;
class Vector;

constexpr ULONG kCommitNaNReplaced = 10188;
constexpr unsigned kEditCaption = 10202;
constexpr unsigned kEditQuestion = 10214;

// Makes them the main table, registered as "MainData" with "VarNames" and "SampleNames" below;
// not-a-number cells become the missing value, with a warning. The caller sets the block counts.
QEM_API bool qemDataSetCommit(Matrix* matrix, MvNames* varNames, MvNames* sampleNames);
QEM_API void qemCreateEmptyDataset();
QEM_API void qemTranspose();
// Appends a class column from the values over the set's included samples (0 for the others).
QEM_API void qemCreateClassVar(ULONG xclHandle, Vector* values, MvName* name);
QEM_API float qemMissingValue();
// One bit per cell (column, row) holding the missing value; kept until the data change.
QEM_API BitArray2* qemMissingValueFind();
// Whether the edit of the cells (left = first column, top = first row) may go ahead; results that
// used them are removed when the user agrees.
QEM_API bool qemOkToEdit(RECT cells);
QEM_API bool qemNewXclPermitted();
QEM_API ULONG qemACGet();
QEM_API bool qemACActivate(ULONG n);
QEM_API BYTE qemACInactivateInRange(ULONG firstColumn, ULONG lastColumn);
QEM_API void qemACUpdateDisplay();
// The active class's distinct values and their counts over the set's included samples.
QEM_API Matrix* qemACGenClassInfo(const char* setName);

// Internal functions other parts of the library call.
QEM_API bool qemDataSetVarTypes(ULONG independent, ULONG classVars, ULONG dependent);
QEM_API bool qemDataSetDefaultColNames(MvNames* names, ULONG first, ULONG last);
QEM_API bool qemDataSetDefaultRowNames(MvNames* names, ULONG first, ULONG last);
// A new workspace unless the data changed.
QEM_API bool qemNewDataSetUnlessChanged();
// Deactivates the class without telling the charts.
QEM_API void qemACClearSilently();
QEM_API void qemDropEmptiesMaps();
QEM_API void qemNewXclPermit();
