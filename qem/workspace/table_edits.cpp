/*
 * Moves matrix columns and rows to the places given by position maps, and copies name lists to and
 * from strings. Deletions walk forward and shrink the matrix last; insertions grow it first and
 * walk backward; reorderings copy values aside before writing, since a permutation has no walking
 * order that avoids overwriting. The maps are 1-based while Matrix::Column counts from 0, hence
 * the many subtractions of 1.
 */
#include "qem/workspace/table_edits.h"

#include <cstring>

#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace table_edits {

std::vector<std::string> ReadNames(MvNames* names) {
  std::vector<std::string> texts;
  if (!names) return texts;
  // Ref takes positions counted from the list's own base, which need not be 0.
  ULONG base = names->GetBaseIndex();
  texts.reserve(names->Size());
  for (ULONG k = 0; k < names->Size(); ++k) {
    const char* t = names->Ref(base + k);
    texts.emplace_back(t ? t : "");
  }
  return texts;
}

// The list is resized before any text is set, so a failing Set leaves it at the new length and
// partly written.
bool WriteNames(MvNames* names, const std::vector<std::string>& texts) {
  if (!names || !names->Resize(static_cast<ULONG>(texts.size()))) return false;
  ULONG base = names->GetBaseIndex();
  for (ULONG k = 0; k < texts.size(); ++k)
    if (!names->Set(base + k, texts[k].c_str())) return false;
  return true;
}

namespace {

void copyColumn(Matrix& m, ULONG from, ULONG to) {
  MatrixColumn src = m.Column(from - 1), dst = m.Column(to - 1);
  ULONG rows = m.GetRows();
  // A stride of 1 means the column's values lie side by side and can be moved as one block;
  // otherwise they are copied one by one.
  if (src.stride == 1 && dst.stride == 1) {
    std::memmove(dst.p, src.p, sizeof(float) * rows);
    return;
  }
  for (ULONG r = 0; r < rows; ++r) dst[r] = src[r];
}

void fillColumn(Matrix& m, ULONG c, float v) {
  MatrixColumn col = m.Column(c - 1);
  for (ULONG r = 0; r < m.GetRows(); ++r) col[r] = v;
}

}  // namespace

// Kept columns only move left, so a forward walk overwrites just places already read or dropped.
// With newPos 1, 0, 2, 3 and kept 3, column 3 goes to 2, then 4 to 3.
bool DeleteColumns(Matrix& m, const std::vector<ULONG>& newPos, ULONG kept) {
  for (ULONG i = 1; i <= newPos.size(); ++i) {
    ULONG to = newPos[i - 1];
    if (to && to != i) copyColumn(m, i, to);
  }
  // The store keeps its room; only the count in use shrinks, so nothing is copied a second time.
  return m.LimitColumns(kept);
}

bool InsertColumns(Matrix& m, const std::vector<ULONG>& newPos, ULONG newCount, float fill) {
  if (!m.Resize(newCount, m.GetRows())) return false;
  // Indexed by 1-based position, entry 0 unused. With newPos 1, 3 and newCount 3, old column 2
  // moves to 3 and place 2 is filled.
  std::vector<bool> taken(newCount + 1, false);
  // Elements only move right, so walking from the last one never overwrites one not yet moved.
  for (ULONG i = static_cast<ULONG>(newPos.size()); i >= 1; --i) {
    ULONG to = newPos[i - 1];
    taken[to] = true;
    if (to != i) copyColumn(m, i, to);
  }
  for (ULONG c = 1; c <= newCount; ++c)
    if (!taken[c]) fillColumn(m, c, fill);
  return true;
}

bool DeleteRows(Matrix& m, const std::vector<ULONG>& newPos, ULONG kept) {
  for (ULONG c = 0; c < m.GetCols(); ++c) {
    MatrixColumn col = m.Column(c);
    for (ULONG i = 1; i <= newPos.size(); ++i)
      if (newPos[i - 1] && newPos[i - 1] != i) col[newPos[i - 1] - 1] = col[i - 1];
  }
  // The shrink comes last, because until the moves are done some kept rows still lie beyond the
  // new end.
  return m.Resize(m.GetCols(), kept);
}

bool InsertRows(Matrix& m, const std::vector<ULONG>& newPos, ULONG newCount, float fill) {
  if (!m.Resize(m.GetCols(), newCount)) return false;
  std::vector<bool> taken(newCount + 1, false);
  for (ULONG to : newPos) taken[to] = true;
  for (ULONG c = 0; c < m.GetCols(); ++c) {
    MatrixColumn col = m.Column(c);
    // As with columns, rows move right or stay, so the last one goes first.
    for (ULONG i = static_cast<ULONG>(newPos.size()); i >= 1; --i)
      if (newPos[i - 1] != i) col[newPos[i - 1] - 1] = col[i - 1];
    for (ULONG r = 1; r <= newCount; ++r)
      if (!taken[r]) col[r - 1] = fill;
  }
  return true;
}

void ReorderColumns(Matrix& m, const std::vector<ULONG>& oldPos) {
  // Only the columns that move are set aside, so a sort of a few columns copies only those.
  ULONG rows = m.GetRows();
  std::vector<ULONG> moved;
  for (ULONG j = 1; j <= oldPos.size(); ++j)
    if (oldPos[j - 1] != j) moved.push_back(j);
  // All moving columns are read before any is written. For oldPos 2, 1, 3, columns 1 and 2 are
  // held and column 3 is never touched.
  std::vector<float> held(static_cast<size_t>(moved.size()) * rows);
  for (size_t k = 0; k < moved.size(); ++k) {
    MatrixColumn src = m.Column(oldPos[moved[k] - 1] - 1);
    for (ULONG r = 0; r < rows; ++r) held[k * rows + r] = src[r];
  }
  for (size_t k = 0; k < moved.size(); ++k) {
    MatrixColumn dst = m.Column(moved[k] - 1);
    for (ULONG r = 0; r < rows; ++r) dst[r] = held[k * rows + r];
  }
}

void ReorderRows(Matrix& m, const std::vector<ULONG>& oldPos) {
  // One column's worth of values is enough, because each column is permuted on its own.
  std::vector<float> held(oldPos.size());
  for (ULONG c = 0; c < m.GetCols(); ++c) {
    MatrixColumn col = m.Column(c);
    for (size_t j = 0; j < oldPos.size(); ++j) held[j] = col[oldPos[j] - 1];
    for (size_t j = 0; j < oldPos.size(); ++j) col[j] = held[j];
  }
}

}  // namespace table_edits
