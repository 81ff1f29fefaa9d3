#pragma once
// The pieces of the main table the drivers, the selections and the data store need: the class
// block of an exclusion set, the three blocks as data-store records, class-value bitmaps, widened
// bitmaps, the columns a table hides, and the cached maps of cells that hold the missing value.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class DataBitmap;
class Matrix;
class MvName;
class NVectorFloat;
class Vector;

// The three column blocks of the table, in their order.
enum BlockKind : ULONG { BLOCK_X = 0, BLOCK_CLASS = 1, BLOCK_Y = 2 };

// One column per class variable over the set's included rows; null with no class variable or no
// included row.
QEM_API Matrix* qemGenIncludedCBlock(ULONG xclHandle);
// The block as a record of (variables) x (samples), record row r holding the block's column r;
// null when either count is 0 or making the record declared an error.
QEM_API NVectorFloat* qemGenBlockTR(BlockKind kind);
QEM_API NVectorFloat* qemGenXBlockTR();
QEM_API NVectorFloat* qemGenCBlockTR();
QEM_API NVectorFloat* qemGenYBlockTR();
// One bit per sample (base 1), set where class column n of the class block holds the value; null
// without class variables.
QEM_API DataBitmap* qemGenClassBitmap(ULONG n, float value);
// The rows of the class value that the bitmap (none: empty) leaves clear; -1 when the class rows
// cannot be had.
QEM_API LONG qemCountClassRowsOutside(DataBitmap* rows, ULONG n, float value);
// A copy grown, when shorter, to every variable of the table, new bits clear.
QEM_API DataBitmap* qemGenWidenedColBitmap(DataBitmap* cols);
// The selection laid over the whole axis (columns, or rows with rows true): each position the
// exclusion leaves in takes the next selection bit; an index map first lays the selection out at
// its original positions (1-based values), and for rows that layout is the answer.
QEM_API DataBitmap* qemGenFullSelectionBitmap(DataBitmap* exclusion, DataBitmap* selection, Vector* indexMap,
                                              bool rows);
// One bit per variable (base 1), set for a column the set's table view must hide.
QEM_API DataBitmap* qemGenHiddenColBitmap(ULONG xclHandle);
// The clear bits of the set's column and row bitmaps; 0 for a missing bitmap. False for an
// unknown set.
QEM_API bool qemXSMIncludedCounts(ULONG xclHandle, ULONG* cols, ULONG* rows);
QEM_API ULONG qemFirstXColumn();
// The table's cached maps of columns (rows) holding a missing value; not the caller's.
QEM_API DataBitmap* qemEmptiesColumn();
QEM_API DataBitmap* qemEmptiesRow();
QEM_API void qemEmptiesColumnInvalidate();
// "#<n>:<text>".
QEM_API bool qemSetNumberedName(MvName* name, const char* text, ULONG n);
// From "first:middle;last": kind 1 gives "first:<name>", kind 2 "<name>:middle", each followed by
// ";last" when the text has a last part; other kinds give null. A new name.
QEM_API MvName* qemComposeName(const char* text, const char* name, ULONG kind);
