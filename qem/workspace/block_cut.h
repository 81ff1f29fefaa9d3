#pragma once
// Cutting the main table by exclusion bitmaps: which positions of a range a bitmap leaves in, and
// the copy of a table's cells at chosen columns and rows into a new matrix.
#include <vector>

#include "platform/kernel/types.h"

class CentralData;
class DataBitmap;
class Matrix;

// The table, or null when the workspace has none.
CentralData* qemCentralTable();
// Whether 1-based position k is left in: a clear bit (read at k + base - 1), no bitmap, or a
// position past the bitmap's end.
bool qemPositionIncluded(DataBitmap* bitmap, ULONG k);
// The 1-based positions first..last the bitmap leaves in, in order.
std::vector<ULONG> qemIncludedPositions(DataBitmap* bitmap, ULONG first, ULONG last);
// A new matrix of the source's cells at those columns by those rows (1-based, in order); null
// when nothing is chosen on either axis or memory runs out.
Matrix* qemCutMatrix(Matrix* source, const std::vector<ULONG>& cols, const std::vector<ULONG>& rows);
