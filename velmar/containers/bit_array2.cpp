/*
 * Keeps a grid of bits as one block of 32-bit words per column, where row r is bit r % 32 of word
 * r / 32 and a null table entry is a column with no bit set. Set takes blocks as it needs them;
 * Clear and Resize put emptied ones on a free list linked through the blocks' own first bytes.
 * Set, Clear and Test pass their ranges through CheckParams first, because the row helpers check
 * nothing.
 */
#include "velmar/containers/bit_array2.h"

#include <cstdint>
#include <cstring>

#include "velmar/memory/heap_manager.h"

namespace {

// Covers bits lo to hi inclusive: 4 to 7 gives 0xFF less 0x0F, which is 0xF0. Bit 31 is a case of
// its own because shifting a 32-bit one by 32 is undefined.
ULONG runMask(ULONG lo, ULONG hi) {
  ULONG upper = hi >= 31 ? 0xFFFFFFFFu : (1u << (hi + 1)) - 1;
  return upper & ~((1u << lo) - 1);
}

ULONG popCount(ULONG word) { return ULONG(__builtin_popcount(word)); }

ULONG* nextFree(ULONG* block) {
  ULONG* next;
  std::memcpy(&next, block, sizeof next);
  return next;
}

}  // namespace

BitArray2::BitArray2(ULONG columns, ULONG rows) : columns_(0), rows_(0), table_(nullptr), freeList_(nullptr) {
  Resize(columns, rows, false);
}

BitArray2::~BitArray2() {
  Resize(0, 0, false);
  EmptyFreeList();
}

// A block always has room for the free-list link, however few rows it holds.
ULONG* BitArray2::newBlock() const {
  ULONG bytes = RowBlocks() * 4;
  if (bytes < sizeof(ULONG*)) bytes = sizeof(ULONG*);
  return static_cast<ULONG*>(i_malloc0(bytes, 0));
}

ULONG* BitArray2::GetColumn() {
  ULONG* block = freeList_;
  if (block) {
    freeList_ = nextFree(block);
    // A recycled block still holds its link and old bits, so at least the link's size is cleared,
    // even when the rows need less.
    std::memset(block, 0, sizeof(ULONG*) > RowBlocks() * 4 ? sizeof(ULONG*) : RowBlocks() * 4);
    return block;
  }
  return newBlock();
}

void BitArray2::FreeColumn(ULONG* block) {
  if (!block) return;
  std::memcpy(block, &freeList_, sizeof freeList_);
  freeList_ = block;
}

void BitArray2::EmptyFreeList() {
  while (freeList_) {
    ULONG* next = nextFree(freeList_);
    i_free(freeList_);
    freeList_ = next;
  }
}

void BitArray2::CopyColumn(ULONG c, const ULONG* block, ULONG words) {
  if (c >= columns_ || !block) return;
  if (!table_[c]) table_[c] = GetColumn();
  if (table_[c]) std::memcpy(table_[c], block, words * 4);
}

void BitArray2::clipColumn(ULONG c) {
  ULONG* block = table_[c];
  if (!block) return;
  ULONG words = RowBlocks();
  // With 40 rows, bits 8 to 31 of the second word lie past the end; left set, they would come back
  // when the array grows again.
  if (rows_ % 32) ClearBits(block[words - 1], rows_ % 32, 31);
  if (words && TestRows(block, 0, rows_ - 1)) return;
  FreeColumn(block);
  table_[c] = nullptr;
}

bool BitArray2::Resize(ULONG columns, ULONG rows, bool keep) {
  ULONG oldColumns = columns_, oldBlocks = RowBlocks();
  ULONG** oldTable = table_;
  ULONG** table = nullptr;
  // The new table is made before any member changes, so a failed allocation leaves the array as it
  // was.
  if (columns) {
    uint64_t bytes = uint64_t(columns) * sizeof(ULONG*);
    if (bytes > 0xFFFFFFFFu) return false;
    table = static_cast<ULONG**>(i_malloc0(ULONG(bytes), 0));
    if (!table) return false;
  }
  columns_ = columns;
  rows_ = rows;
  table_ = table;
  bool reshaped = RowBlocks() != oldBlocks;
  // Blocks on the list have the old size and must go before CopyColumn asks for new ones.
  if (reshaped) EmptyFreeList();
  ULONG common = oldColumns < columns ? oldColumns : columns;
  for (ULONG c = 0; keep && rows && c < common; ++c) {
    if (!oldTable[c]) continue;
    if (reshaped) {
      CopyColumn(c, oldTable[c], oldBlocks < RowBlocks() ? oldBlocks : RowBlocks());
    } else {
      table_[c] = oldTable[c];
      oldTable[c] = nullptr;
    }
    clipColumn(c);
  }
  for (ULONG c = 0; c < oldColumns; ++c) i_free(oldTable[c]);
  i_free(oldTable);
  return true;
}

// Orders a pair in place: kBitArrayAll in a means the whole range, in b alone it means just a, and
// 5, 2 becomes 2, 5. An empty dimension fails before count - 1 can wrap.
bool BitArray2::orderRange(ULONG& a, ULONG& b, ULONG count) {
  if (a == kBitArrayAll) {
    if (count == 0) return false;
    a = 0;
    b = count - 1;
  } else if (b == kBitArrayAll) {
    b = a;
  } else if (b < a) {
    ULONG t = a;
    a = b;
    b = t;
  }
  return a < count && b < count;
}

bool BitArray2::CheckParams(ULONG& c1, ULONG& r1, ULONG& c2, ULONG& r2) const {
  bool columnsOk = orderRange(c1, c2, columns_);
  bool rowsOk = orderRange(r1, r2, rows_);
  return columnsOk && rowsOk;
}

void BitArray2::SetBits(ULONG& word, ULONG lo, ULONG hi) { word |= runMask(lo, hi); }

void BitArray2::ClearBits(ULONG& word, ULONG lo, ULONG hi) { word &= ~runMask(lo, hi); }

ULONG BitArray2::TestBits(ULONG word, ULONG lo, ULONG hi) { return popCount(word & runMask(lo, hi)); }

// Rows 30 to 65 touch three words: bits 30 and 31 of word 0, all of word 1, and bits 0 and 1 of
// word 2. A range inside one word is handled first, since the two end masks would reach beyond it.
void BitArray2::SetRows(ULONG* block, ULONG first, ULONG last) {
  ULONG w1 = first / 32, w2 = last / 32;
  if (w1 == w2) return SetBits(block[w1], first % 32, last % 32);
  SetBits(block[w1], first % 32, 31);
  for (ULONG w = w1 + 1; w < w2; ++w) block[w] = 0xFFFFFFFFu;
  SetBits(block[w2], 0, last % 32);
}

void BitArray2::ClearRows(ULONG* block, ULONG first, ULONG last) {
  ULONG w1 = first / 32, w2 = last / 32;
  if (w1 == w2) return ClearBits(block[w1], first % 32, last % 32);
  ClearBits(block[w1], first % 32, 31);
  for (ULONG w = w1 + 1; w < w2; ++w) block[w] = 0;
  ClearBits(block[w2], 0, last % 32);
}

ULONG BitArray2::TestRows(const ULONG* block, ULONG first, ULONG last) {
  ULONG w1 = first / 32, w2 = last / 32;
  if (w1 == w2) return TestBits(block[w1], first % 32, last % 32);
  ULONG count = TestBits(block[w1], first % 32, 31);
  for (ULONG w = w1 + 1; w < w2; ++w) count += popCount(block[w]);
  return count + TestBits(block[w2], 0, last % 32);
}

bool BitArray2::Set(ULONG c1, ULONG r1, ULONG c2, ULONG r2) {
  if (!CheckParams(c1, r1, c2, r2)) return false;
  for (ULONG c = c1; c <= c2; ++c) {
    if (!table_[c]) table_[c] = GetColumn();
    if (!table_[c]) return false;
    SetRows(table_[c], r1, r2);
  }
  return true;
}

bool BitArray2::Clear(ULONG c1, ULONG r1, ULONG c2, ULONG r2) {
  if (!CheckParams(c1, r1, c2, r2)) return false;
  bool whole = r1 == 0 && r2 == rows_ - 1;
  for (ULONG c = c1; c <= c2; ++c) {
    if (!table_[c]) continue;
    if (!whole) ClearRows(table_[c], r1, r2);
    if (whole || !TestRows(table_[c], 0, rows_ - 1)) {
      FreeColumn(table_[c]);
      table_[c] = nullptr;
    }
  }
  return true;
}

ULONG BitArray2::Test(ULONG c1, ULONG r1, ULONG c2, ULONG r2) {
  if (!CheckParams(c1, r1, c2, r2)) return 0;
  ULONG count = 0;
  for (ULONG c = c1; c <= c2; ++c)
    if (table_[c]) count += TestRows(table_[c], r1, r2);
  return count;
}

// Finds the next set bit after the given place, column by column; kBitArrayAll for both starts at
// the beginning. Running out also returns true, with both set to kBitArrayAll, so a loop has to
// end on the column and not on the result. False means the given place was outside the array.
bool BitArray2::Next(ULONG& column, ULONG& row) {
  if ((column != kBitArrayAll && column >= columns_) || (row != kBitArrayAll && row >= rows_)) return false;
  ULONG c = column == kBitArrayAll ? 0 : column;
  ULONG r = row + 1;  // the place before the first row wraps to row 0
  for (; c < columns_; ++c, r = 0) {
    const ULONG* block = table_[c];
    if (!block) continue;
    while (r < rows_) {
      ULONG word = block[r / 32];
      if (word == 0) {
        // An empty word is skipped whole, for example from row 5 straight to row 32.
        r = (r / 32 + 1) * 32;
        continue;
      }
      if (word & (1u << (r % 32))) {
        column = c;
        row = r;
        return true;
      }
      ++r;
    }
  }
  column = kBitArrayAll;
  row = kBitArrayAll;
  return true;
}
