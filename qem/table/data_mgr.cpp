/*
 * Holds one matrix with its names and exclusion bitmaps by counted reference, and reads, writes
 * and orders them by positions counted from 1. SetData stores the caller's objects themselves, not
 * copies, so a cell written here changes the caller's matrix. Names and bitmaps may start at
 * another base index; small static helpers convert each position and reject those out of range.
 * Sorting moves no data: it works out an order and reports it through a Mapping for the caller to
 * apply. Without a matrix, reads give defaults and writes do nothing.
 */
#include "qem/table/data_mgr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/kernel/decimal_text.h"
#include "platform/kernel/string_compare.h"
#include "qem/workspace/block_functions.h"
#include "shared/n_vector_float.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"
#include "velmar/system/sys_layer.h"

namespace {

// Longer precisions print nothing a float holds.
constexpr ULONG kMaxPrecision = 64;

// Takes the new reference before dropping the old one, so replacing an object with itself cannot
// destroy it midway. A null given releases the held object and clears the slot.
template <class T>
void replace(T*& held, T* given) {
  if (given) given->AddRef();
  if (held) held->Release();
  held = given;
}

// Returns the list with one reference that belongs to the caller, or null when memory runs out.
// SetData gives that reference back once the member holds its own.
MvNames* newNames(ULONG n) {
  MvNames* names = new MvNames(n, 1u);
  if (NoMemoryFor(names, "DataMgr::SetData")) return nullptr;
  names->AddRef();
  return names;
}

// Sorts (key, former offset) pairs; equal keys keep their former order, as the stable sort gives.
template <class Key, class Before>
void sortPairs(std::vector<std::pair<Key, ULONG>>& items, Before before) {
  std::stable_sort(items.begin(), items.end(),
                   [&](const std::pair<Key, ULONG>& a, const std::pair<Key, ULONG>& b) { return before(a.first, b.first); });
}

// Whether any element moved; the map, when given, receives at each position of the range the
// former index in the map's own base.
template <class Key>
bool writeOrder(const std::vector<std::pair<Key, ULONG>>& items, ULONG first, Mapping* map) {
  bool moved = false;
  ULONG n = static_cast<ULONG>(items.size());
  for (ULONG i = 0; i < n; ++i) moved = moved || items[i].second != i;
  if (!map) return moved;
  ULONG base = static_cast<ULONG>(map->GetBaseIndex());
  // Comparing before subtracting keeps the unsigned difference from wrapping when the map ends
  // before the range. A map of 4 entries with first 3 has room for 2, and the rest of the order is
  // dropped.
  ULONG fit = map->GetCount() > first - 1 ? std::min(n, map->GetCount() - (first - 1)) : 0;
  for (ULONG i = 0; i < fit; ++i) (*map)[base + first - 1 + i] = base + first - 1 + items[i].second;
  return moved;
}

}  // namespace

DataMgr::DataMgr(ULONG type) {
  makeMatrix(0, 0, type, "DataMgr 1 param constructor has been passed an obsolete DataMatrixType");
}

DataMgr::DataMgr(ULONG cols, ULONG rows, ULONG type) {
  makeMatrix(cols, rows, type, "DataMgr 3 param constructor has been passed an obsolete DataMatrixType");
}

// Only kDataMatrixHeld creates a matrix. With other types matrix_ stays null, and the methods that
// use it test for that.
void DataMgr::makeMatrix(ULONG cols, ULONG rows, ULONG type, const char* obsolete) {
  type_ = type;
  if (type == kDataMatrixNone) return;
  if (type != kDataMatrixHeld) {
    err_PostMessage(obsolete);
    return;
  }
  matrix_ = cols || rows ? new Matrix(cols, rows) : new Matrix;
  if (NoMemoryFor(matrix_, "DataMgr::DataMgr")) {
    type_ = kDataMatrixNone;
    return;
  }
  matrix_->AddRef();
}

DataMgr::~DataMgr() {
  // The casts are needed because T is deduced from both arguments, and a bare nullptr has no type
  // to match the member's.
  replace(matrix_, static_cast<Matrix*>(nullptr));
  replace(colNames_, static_cast<MvNames*>(nullptr));
  replace(rowNames_, static_cast<MvNames*>(nullptr));
  replace(colBits_, static_cast<DataBitmap*>(nullptr));
  replace(rowBits_, static_cast<DataBitmap*>(nullptr));
}

// Null bitmaps are stored as given, which drops the previous ones and leaves nothing marked as
// excluded. Names passed in are not checked against the matrix's size.
void DataMgr::SetData(Matrix* matrix, MvNames* colNames, MvNames* rowNames, DataBitmap* colBits,
                      DataBitmap* rowBits) {
  if (!matrix_ || !matrix) return;
  replace(matrix_, matrix);
  MvNames* cols = colNames ? colNames : newNames(matrix->GetCols());
  MvNames* rows = rowNames ? rowNames : newNames(matrix->GetRows());
  replace(colNames_, cols);
  replace(rowNames_, rows);
  // A list made here has two references by now, newNames' and the member's; releasing the first
  // leaves the member as its only holder. Lists from the caller are not released.
  if (!colNames && cols) cols->Release();
  if (!rowNames && rows) rows->Release();
  replace(colBits_, colBits);
  replace(rowBits_, rowBits);
}

ULONG DataMgr::GetRows() const { return matrix_ ? matrix_->GetRows() : 0; }

ULONG DataMgr::GetCols() const { return matrix_ ? matrix_->GetCols() : 0; }

// Empties the matrix but keeps holding it, so SetValue can grow it again. Names and bitmaps are
// not touched.
void DataMgr::Clear() {
  if (matrix_) matrix_->Resize(0, 0);
}

bool DataMgr::isValid() const { return matrix_ && matrix_->isValid(); }

float DataMgr::GetValue(ULONG column, ULONG row) const { return matrix_ ? matrix_->Get(column, row) : 0.0f; }

char* DataMgr::GetCellText(char* buffer, size_t size, ULONG column, ULONG row, ULONG precision, bool fixed) const {
  if (!matrix_ || !buffer || size == 0) return buffer;
  float value = matrix_->Get(column, row);
  if (value == kMissingFloat) {
    std::snprintf(buffer, size, "*");
    return buffer;
  }
  // The cap comes before the cast: a huge unsigned precision could turn into a negative int, which
  // printf treats as no precision at all. With precision 2, 1.5 prints as 1.50 when fixed and as
  // 1.50e+00 otherwise.
  int digits = static_cast<int>(std::min(precision, kMaxPrecision));
  std::snprintf(buffer, size, fixed ? "%.*f" : "%.*e", digits, static_cast<double>(value));
  return buffer;
}

bool DataMgr::SetValue(ULONG column, ULONG row, float value) {
  if (!matrix_ || column == 0 || row == 0) return false;
  ULONG cols = matrix_->GetCols(), rows = matrix_->GetRows();
  // Growth takes the larger of old and new in both directions, so writing column 5 of a 3 by 10
  // matrix makes it 5 by 10 and never shrinks it. The names and bitmaps do not grow with it.
  if ((column > cols || row > rows) && !matrix_->Resize(std::max(column, cols), std::max(row, rows))) return false;
  return matrix_->Set(column, row, value);
}

bool DataMgr::SetCellText(ULONG column, ULONG row, const char* text) {
  return text && SetValue(column, row, ReadCellValue(text));
}

// Once the reader has refused a text, its start decides the result: a digit, or a point followed
// by a digit, after blanks and one sign means a number too large, hence missing. "-.5" would pass
// that test, while "abc" gives 0.
float DataMgr::ReadCellValue(const char* text) {
  double value = 0;
  if (!text) return 0.0f;
  if (!ReadDecimalText(text, &value)) {
    // A number whose digits the reader refused is beyond even double precision.
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = std::isdigit(static_cast<unsigned char>(*p)) ||
                  (*p == '.' && std::isdigit(static_cast<unsigned char>(p[1])));
    return digits ? kMissingFloat : 0.0f;
  }
  // Tested before the cast, since converting a double outside float's range is undefined. A value
  // of 1e39 becomes missing.
  if (std::fabs(value) > 3.4028235e38) return kMissingFloat;
  return static_cast<float>(value);
}

void DataMgr::ResetCell(ULONG row, ULONG column) {
  if (row == 0 && column == 0) return;
  if (row == 0 || column == 0) {
    MvName* name = row == 0 ? qemGenDefaultColName(column) : qemGenDefaultRowName(row);
    if (!name) return;
    // The generated name owns the text passed on, so it is held until the setter has returned.
    name->AddRef();
    if (row == 0) SetColName(column, name->Text());
    else SetRowName(row, name->Text());
    name->Release();
    return;
  }
  // Goes straight to the matrix and not through SetValue, so a reset does not resize it.
  if (matrix_) matrix_->Set(column, row, kMissingFloat);
}

void DataMgr::TruncCol(ULONG column) {
  if (!matrix_ || column == 0 || column > matrix_->GetCols() || !matrix_->ViewsOn()) return;
  if (Vector* v = matrix_->GetCol(column)) v->Trunc();
}

float DataMgr::GetColMean(ULONG column) const {
  if (!matrix_ || column == 0 || column > matrix_->GetCols() || !matrix_->ViewsOn()) return kMissingFloat;
  Vector* v = matrix_->GetCol(column);
  return v ? static_cast<float>(v->Mean(1, matrix_->GetRows())) : kMissingFloat;
}

bool DataMgr::bitOf(DataBitmap* bits, ULONG index) {
  if (!bits || index == 0) return false;
  // Position 3 is bit 2 in a bitmap based at 0 and bit 3 in one based at 1. IsBit then turns
  // positions past the end into false.
  ULONG i = bits->GetBaseIndex() + index - 1;
  return bits->IsBit(i) && bits->TestBit(i);
}

void DataMgr::setBitOf(DataBitmap* bits, ULONG index, bool value) {
  if (!bits || index == 0) return;
  ULONG i = bits->GetBaseIndex() + index - 1;
  if (bits->IsBit(i)) bits->SetBit(i, value);
}

void DataMgr::SetColBitmap(DataBitmap* bits) { replace(colBits_, bits); }

void DataMgr::SetRowBitmap(DataBitmap* bits) { replace(rowBits_, bits); }

const char* DataMgr::nameOf(MvNames* names, ULONG index) {
  if (!names || index == 0 || index > names->Size()) return nullptr;
  return names->Ref(names->GetBaseIndex() + index - 1);
}

bool DataMgr::setNameOf(MvNames* names, ULONG index, const char* text) {
  if (!names || index == 0 || index > names->Size()) return false;
  return names->Set(names->GetBaseIndex() + index - 1, text);
}

bool DataMgr::SortCols(ULONG keyRow, ULONG first, ULONG last, bool ascending, Mapping* map) {
  return sort(true, keyRow, first, last, ascending, map);
}

bool DataMgr::SortRows(ULONG keyCol, ULONG first, ULONG last, bool ascending, Mapping* map) {
  return sort(false, keyCol, first, last, ascending, map);
}

// With columns true the columns are ordered by the values in row key; otherwise the rows by column
// key. Key 0 orders by name and needs a name list. The invalid cases return before SysBeginWait,
// so the wait calls stay paired.
bool DataMgr::sort(bool columns, ULONG key, ULONG first, ULONG last, bool ascending, Mapping* map) {
  if (first == last || !matrix_) return false;
  ULONG count = columns ? GetCols() : GetRows();
  ULONG keys = columns ? GetRows() : GetCols();
  MvNames* names = columns ? colNames_ : rowNames_;
  if (first == 0 || last < first || last > count || (key == 0 ? !names : key > keys)) return false;
  SysBeginWait();
  ULONG n = last - first + 1;
  bool moved = false;
  if (key == 0) {
    std::vector<std::pair<const char*, ULONG>> items(n);
    for (ULONG i = 0; i < n; ++i) items[i] = {nameOf(names, first + i), i};
    // Descending order swaps the comparison and does not reverse the result, so equal names keep
    // their former order in both directions.
    if (ascending) sortPairs(items, [](const char* a, const char* b) { return lstrcmpA(a, b) < 0; });
    else sortPairs(items, [](const char* a, const char* b) { return lstrcmpA(a, b) > 0; });
    moved = writeOrder(items, first, map);
  } else {
    std::vector<std::pair<float, ULONG>> items(n);
    if (columns)
      for (ULONG i = 0; i < n; ++i) items[i] = {matrix_->Get(first + i, key), i};
    else {
      // Column() and its cells count from 0, while Get counts from 1: key 2 is Column(1), and row
      // 5 is cells[4].
      MatrixColumn cells = matrix_->Column(key - 1);
      for (ULONG i = 0; i < n; ++i) items[i] = {cells[first - 1 + i], i};
    }
    // Values within single-precision epsilon count as equal.
    if (ascending) sortPairs(items, [](float a, float b) { return a < b - kFloatTolerance; });
    else sortPairs(items, [](float a, float b) { return a > b + kFloatTolerance; });
    moved = writeOrder(items, first, map);
  }
  SysEndWait();
  return moved;
}
