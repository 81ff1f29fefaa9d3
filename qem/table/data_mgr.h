#pragma once
// The working copy behind the data table view: one matrix with its column and row names and the
// column and row bitmaps (set = excluded) of the exclusion set shown. Cell reads and writes take
// (column, row), 1-based, and writes grow the matrix; the (row, column) forms take RowIndex and
// ColIndex. Sorts of a column or row range give the reorder map the view broadcasts.
#include <cstddef>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class DataBitmap;
class Mapping;
class Matrix;
class MvNames;

// 0 holds a matrix, 1 holds none; other values are obsolete and hold none.
constexpr ULONG kDataMatrixHeld = 0;
constexpr ULONG kDataMatrixNone = 1;

struct RowIndex {
  ULONG value;
};
struct ColIndex {
  ULONG value;
};

class QEM_API DataMgr {
 public:
  explicit DataMgr(ULONG type);
  DataMgr(ULONG cols, ULONG rows, ULONG type);
  ~DataMgr();
  DataMgr(const DataMgr&) = delete;
  DataMgr& operator=(const DataMgr&) = delete;

  // Takes references to what it keeps; null names become new lists of the matrix's size.
  // Nothing happens when no matrix is held.
  void SetData(Matrix* matrix, MvNames* colNames, MvNames* rowNames, DataBitmap* colBits, DataBitmap* rowBits);
  ULONG GetRows() const;
  ULONG GetCols() const;
  void Clear();
  bool isValid() const;
  Matrix* GetMatrix() const { return matrix_; }

  float GetValue(ULONG column, ULONG row) const;
  float GetValue(RowIndex row, ColIndex column) const { return GetValue(column.value, row.value); }
  // "*" for the missing value, else the value with the precision, fixed or in exponent form;
  // written within size bytes (cut when longer). Without a matrix the buffer is left as it is.
  char* GetCellText(char* buffer, size_t size, ULONG column, ULONG row, ULONG precision, bool fixed) const;
  char* GetCellText(char* buffer, size_t size, RowIndex row, ColIndex column, ULONG precision, bool fixed) const {
    return GetCellText(buffer, size, column.value, row.value, precision, fixed);
  }
  bool SetValue(ULONG column, ULONG row, float value);
  bool SetValue(RowIndex row, ColIndex column, float value) { return SetValue(column.value, row.value, value); }
  bool SetCellText(ULONG column, ULONG row, const char* text);
  // The number of the text's leading part (0 when it has none; "nan", "inf" and hexadecimal forms
  // are none); one beyond single precision is the missing value.
  static float ReadCellValue(const char* text);
  bool SetCellText(RowIndex row, ColIndex column, const char* text) {
    return SetCellText(column.value, row.value, text);
  }
  // Row 0 resets the column's name, column 0 the row's name, else the cell becomes missing.
  void ResetCell(ULONG row, ULONG column);
  void TruncCol(ULONG column);
  float GetColMean(ULONG column) const;

  bool IsColExcluded(ULONG index) const { return bitOf(colBits_, index); }
  bool IsRowExcluded(ULONG index) const { return bitOf(rowBits_, index); }
  void SetColExcluded(ULONG index, bool excluded) { setBitOf(colBits_, index, excluded); }
  void SetRowExcluded(ULONG index, bool excluded) { setBitOf(rowBits_, index, excluded); }
  void SetColBitmap(DataBitmap* bits);
  void SetRowBitmap(DataBitmap* bits);

  MvNames* GetColNames() const { return colNames_; }
  MvNames* GetRowNames() const { return rowNames_; }
  const char* GetColName(ULONG index) const { return nameOf(colNames_, index); }
  const char* GetRowName(ULONG index) const { return nameOf(rowNames_, index); }
  bool SetColName(ULONG index, const char* text) { return setNameOf(colNames_, index, text); }
  bool SetRowName(ULONG index, const char* text) { return setNameOf(rowNames_, index, text); }

  // Sorts columns first .. last by the values of the key row (0: by name); the map, when given,
  // receives at each position the former index (in the map's base). True when the order changed;
  // false for a range of one or a range outside the table.
  bool SortCols(ULONG keyRow, ULONG first, ULONG last, bool ascending, Mapping* map);
  bool SortRows(ULONG keyCol, ULONG first, ULONG last, bool ascending, Mapping* map);

 private:
  static bool bitOf(DataBitmap* bits, ULONG index);
  static void setBitOf(DataBitmap* bits, ULONG index, bool value);
  static const char* nameOf(MvNames* names, ULONG index);
  static bool setNameOf(MvNames* names, ULONG index, const char* text);
  void makeMatrix(ULONG cols, ULONG rows, ULONG type, const char* obsolete);
  bool sort(bool columns, ULONG key, ULONG first, ULONG last, bool ascending, Mapping* map);

  Matrix* matrix_ = nullptr;
  ULONG type_ = kDataMatrixNone;
  MvNames* colNames_ = nullptr;
  MvNames* rowNames_ = nullptr;
  DataBitmap* colBits_ = nullptr;
  DataBitmap* rowBits_ = nullptr;
};
