#pragma once
// A column-by-row bit array for marking cells of a data table (missing values and the like). Each
// column with a set bit has a block of 32-bit row words, row r in bit r % 32 of word r / 32; a
// clear column has none, and blocks of cleared columns wait on a free list for reuse.
#include "platform/kernel/types.h"
#include "velmar/data/ref_class.h"
#include "velmar/velmar_api.h"

// A range bound meaning "all" (first) or "the same as the first" (second).
constexpr ULONG kBitArrayAll = 0xFFFFFFFFu;

class VELMAR_API BitArray2 : public RefClass {
 public:
  BitArray2(ULONG columns, ULONG rows);
  ~BitArray2() override;
  BitArray2(const BitArray2&) = delete;
  BitArray2& operator=(const BitArray2&) = delete;

  // False, with everything kept, when the new column table cannot be had.
  bool Resize(ULONG columns, ULONG rows, bool keep);
  bool Set(ULONG c1, ULONG r1, ULONG c2, ULONG r2);
  bool Clear(ULONG c1, ULONG r1, ULONG c2, ULONG r2);
  ULONG Test(ULONG c1, ULONG r1, ULONG c2, ULONG r2);
  // The next set bit in column-major order from (column, row); (kBitArrayAll, kBitArrayAll) is
  // the place before the first bit and, answered with true, the place after the last.
  bool Next(ULONG& column, ULONG& row);

  ULONG Columns() const { return columns_; }
  ULONG Rows() const { return rows_; }

  bool CheckParams(ULONG& c1, ULONG& r1, ULONG& c2, ULONG& r2) const;
  ULONG RowBlocks() const { return (rows_ + 31) / 32; }
  ULONG* GetColumn();
  void FreeColumn(ULONG* block);
  void CopyColumn(ULONG c, const ULONG* block, ULONG words);
  void EmptyFreeList();
  static void SetRows(ULONG* block, ULONG first, ULONG last);
  static void ClearRows(ULONG* block, ULONG first, ULONG last);
  static ULONG TestRows(const ULONG* block, ULONG first, ULONG last);
  static void SetBits(ULONG& word, ULONG lo, ULONG hi);
  static void ClearBits(ULONG& word, ULONG lo, ULONG hi);
  static ULONG TestBits(ULONG word, ULONG lo, ULONG hi);

  const ULONG* ColumnBlock(ULONG c) const { return c < columns_ ? table_[c] : nullptr; }
  ULONG* FreeList() const { return freeList_; }

 private:
  static bool orderRange(ULONG& a, ULONG& b, ULONG count);
  ULONG* newBlock() const;
  // Clears the bits of rows past the last row, so a later growth shows them clear.
  void clipColumn(ULONG c);

  ULONG columns_;
  ULONG rows_;
  ULONG** table_;
  ULONG* freeList_;  // blocks chained through a pointer kept in their first bytes
};
