#pragma once
// What leaves the workspace for a view, a dialog, a run or a file, cut out of the main table
// through an exclusion set: counts per block, the included blocks, class values, names, default
// names and colours, trace captions, object-manager info lines, and the run inputs put into the
// data store. Every answer is a new object the caller owns unless said; unknown sets and empty
// blocks give null, 0 or an empty list, and nothing is declared.
#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class ColorBuffer;
class DataBitmap;
class Datum;
class DtObject;
class Exclude;
class Matrix;
class MvName;
class MvNames;
class NMark;
class NVectorInt;
class NVectorUInt;
class Vector;
class ViewInfo;

// A line plot's curves: one per column (0) or one per row (1).
enum PlotOrientation : ULONG { PO_Columns = 0, PO_Rows = 1 };

// Data-store node types of a run input.
constexpr ULONG kSvNodeDataSet = 1;
constexpr ULONG kSvNodeXBlock = 2;
constexpr ULONG kSvNodeYBlock = 3;
constexpr ULONG kSvNodeClassBlock = 4;
constexpr ULONG kSvNodeSubset = 7;

// Counts and positions.
QEM_API ULONG qemGetNumIndepVars();
QEM_API ULONG qemGetNumClassVars();
QEM_API ULONG qemGetNumDepVars();
QEM_API ULONG qemGetNumVariables();
QEM_API ULONG qemGetNumSamples();
QEM_API ULONG qemGetClassVarsStart();
QEM_API ULONG qemGetDepVarsStart();
// No set: the whole block; an unknown name: 0.
QEM_API ULONG qemGetNumIndepVarsIncluded(Exclude* set);
QEM_API ULONG qemGetNumIndepVarsIncluded(const char* setName);
QEM_API ULONG qemGetNumDepVarsIncluded(Exclude* set);
QEM_API ULONG qemGetNumClassVarsIncluded(Exclude* set);
QEM_API ULONG qemGetNumSamplesIncluded(Exclude* set);
QEM_API ULONG qemGetNumSamplesIncluded(const char* setName);
// Handle -1 with exactly one set means that set; 0 without one.
QEM_API ULONG qemGetXclSetIVarTotal(ULONG xclHandle);
// The included X, class and Y counts of the named set; false (zeros) for an unknown name.
QEM_API bool qemGetNumVarsIncluded(const char* setName, ULONG* x, ULONG* c, ULONG* y);

// The table's own objects, not copies.
QEM_API Matrix* qemGetMainDataMatrix();
QEM_API MvNames* qemGetMainVarNames();
QEM_API MvNames* qemGetMainSmpNames();

// Names.
QEM_API MvName* qemGenDefaultColName(ULONG n);
QEM_API MvName* qemGenDefaultRowName(ULONG n);
QEM_API MvName* qemGenClassName(ULONG n);
QEM_API MvNames* qemGenMainIndependentNames();
QEM_API MvNames* qemGenMainClassNames();
QEM_API MvNames* qemGenMainDependentNames();
QEM_API MvNames* qemGenInclSampleNames(ULONG xclHandle);
QEM_API MvNames* qemGenInclVarNames(ULONG xclHandle);
QEM_API MvNames* qemGenInclXVarNames(ULONG xclHandle);
QEM_API MvNames* qemGenInclDependentNames(ULONG xclHandle);
// The X names whose bit (from position 0, set = left out) is clear.
QEM_API MvNames* qemGenInclXVarNamesFromModelBM(DataBitmap* model);
// The n-th included sample's name (n from 1); the table's own text, null past the end.
QEM_API const char* qemGetMarshalledRowName(ULONG xclHandle, ULONG n);
QEM_API MvNames* qemGenDisplayableColNamesForOriginalData(ULONG xclHandle, bool index, bool number);
QEM_API MvNames* qemGenDisplayableColNamesForComputedObjects(MvNames* names, bool index, bool number);
// The view's curve captions into two new lists; hidden may be null, and its curves are dropped.
QEM_API bool qemGetDecoratedTraceNames(ViewInfo* view, PlotOrientation orientation, MvNames** shown,
                                       MvNames** hidden);
QEM_API MvNames* qemGenObjectInfo(DtObject* node);

// Blocks and classes.
QEM_API Matrix* qemGenIncludedXBlock(ULONG xclHandle);
QEM_API Matrix* qemGenIncludedYBlock(ULONG xclHandle);
QEM_API Matrix* qemGenIncludedMatrix(ULONG xclHandle);
// The Y block cut by the given bitmaps, or by the set's where one is not given.
QEM_API Matrix* qemGenDependentData(Exclude* set, DataBitmap* cols, DataBitmap* rows);
QEM_API Matrix* qemGenDependentDataAlgLinked(ULONG resultHandle);
QEM_API Matrix* qemGenMainIndependentData();
QEM_API Matrix* qemGenMainClassData();
QEM_API Matrix* qemGenMainDependentData();
QEM_API Vector* qemGenClassVar(ULONG xclHandle, ULONG n);
// 1-based row numbers of the rows clear in the bitmap whose class n holds the value.
QEM_API Vector* qemGenClassIndices(DataBitmap* rows, ULONG n, float value);
// [n, the n full column numbers, their positions in the Y block], or {0} without Y; from
// i_malloc, freed by the caller with i_free.
QEM_API ULONG* qemGenDepIndices(ULONG xclHandle);
QEM_API ColorBuffer* qemGenDefaultColors();
QEM_API NVectorUInt* qemGenNVDefColors();

// Run inputs in the data store. The data block: under root (type 1; 0 makes a new root of type
// 1) a child holding the block's record; answers the root, 0 on failure or for an empty block.
QEM_API STOR_VANE_ID qemSvAddDataBlock(STOR_VANE_ID root, ULONG nodeId, ULONG kind);
// The subset: the given subset node (type 7) or a new one under parent takes the block found
// under parent for its section with the column marks, and the row marks (1 = left out); answers
// the subset node, 0 on failure.
QEM_API STOR_VANE_ID qemSvAddSubsetBlock(STOR_VANE_ID parent, STOR_VANE_ID subset, ULONG nodeId, ULONG kind,
                                         NMark* rows, NMark* cols);
// The handle of the child named childName of the descendant named parentName; -1 unless found
// with valid data.
QEM_API ULONG qemGetDescendantHandle(Datum* datum, const char* parentName, const char* childName);
