#pragma once
// Shape edits of a matrix and a name list by the index maps of the broadcast, done in place so a
// large table is walked once. Positions are 1-based.
#include <string>
#include <vector>

#include "platform/kernel/types.h"

class Matrix;
class MvNames;

namespace table_edits {

// The texts of a list in order (an unset entry as ""), and a list made to hold exactly these.
std::vector<std::string> ReadNames(MvNames* names);
bool WriteNames(MvNames* names, const std::vector<std::string>& texts);

// newPos[i - 1]: the new position of old column (row) i, 0 when it goes. Kept ones keep order.
bool DeleteColumns(Matrix& m, const std::vector<ULONG>& newPos, ULONG kept);
bool DeleteRows(Matrix& m, const std::vector<ULONG>& newPos, ULONG kept);
// newPos[i - 1]: the new place of old column (row) i, increasing; every other place is empty.
bool InsertColumns(Matrix& m, const std::vector<ULONG>& newPos, ULONG newCount, float fill);
bool InsertRows(Matrix& m, const std::vector<ULONG>& newPos, ULONG newCount, float fill);
// oldPos[j - 1]: the old position now at j.
void ReorderColumns(Matrix& m, const std::vector<ULONG>& oldPos);
void ReorderRows(Matrix& m, const std::vector<ULONG>& oldPos);

}  // namespace table_edits
