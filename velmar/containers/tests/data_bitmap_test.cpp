/*
 * Checks a bitmap whose indices start at a chosen base and whose bits sit in an NMark store that
 * it may own or share. load writes a bitmap from a string of 0 and 1 and bits reads it back, so
 * each operation is checked as text. Operations on two bitmaps mostly match bits by index, base
 * included, while Splice simply joins the sequences. Failed calls declare errors or return false
 * and leave the bits unchanged. Stores made by hand are held with Tag and given up with UnTag.
 */
#include "velmar/containers/data_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/declared_error_test.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Bits as a text of 0 and 1 from the base index up.
std::string bits(DataBitmap& b) {
  std::string s;
  for (ULONG k = 0; k < b.NumBits(); ++k) s += b.TestBit(b.GetBaseIndex() + k) ? '1' : '0';
  return s;
}

// The size and base are set before the bits, so each index base + k is already in range and SetBit
// never has to grow the store.
void load(DataBitmap& b, const char* s, ULONG base) {
  b.Resize(ULONG(std::string(s).size()), false);
  b.SetBaseIndex(base);
  for (ULONG k = 0; s[k]; ++k) b.SetBit(base + k, s[k] == '1');
}

class DataBitmapTest : public testkit::DeclaredErrorTest {};

TEST_F(DataBitmapTest, IndicesStartAtTheBaseAndOutsideOnesAreDeclared) {
  // Ten bits, all set, with indices 1 to 10.
  DataBitmap b(10, true, 1);
  EXPECT_EQ(b.GetType(), DT_BitMap);
  EXPECT_EQ(b.TotalSet(), 10u);
  EXPECT_FALSE(b.IsBit(0));
  EXPECT_TRUE(b.IsBit(10));
  EXPECT_FALSE(b.IsBit(11));
  EXPECT_FALSE(b.TestBit(11));
  // The parameters are the refused index, the bit count and the base. They are read before
  // TakeError removes the error.
  EXPECT_EQ(testkit::NewestErrorParams(), (std::vector<unsigned>{11, 10, 1}));
  EXPECT_EQ(testkit::TakeError(), kDataBitmapErrIndex);
  EXPECT_FALSE(b.SetBit(0, true));   // below the base
  EXPECT_FALSE(b.ClearBit(11));      // past the end: no growth
  EXPECT_TRUE(b.SetBit(12, true));   // SetBit grows the store; new bits are clear
  EXPECT_EQ(bits(b), "111111111101");
  EXPECT_EQ(b.TotalUnset(), 1u);

  // A bitmap without bits refuses even SetBit, which grows one that has some, and its scans return
  // kNoSetBit.
  DataBitmap empty;
  EXPECT_FALSE(empty.IsBit(0));
  EXPECT_FALSE(empty.SetBit(0, true));
  EXPECT_EQ(empty.FirstSetBit(0), kNoSetBit);
  EXPECT_EQ(empty.TotalSet(), 0u);
}

TEST_F(DataBitmapTest, ArchiveIsBaseCountThenBitsMostSignificantFirst) {
  DataBitmap b;
  load(b, "101100001", 1);
  ULONG size = 0;
  unsigned char* block = b.Archive(size);
  ASSERT_NE(block, nullptr);
  // Base and count take four little-endian bytes each. The nine bits 1011 0000 1 then fill 0xB0
  // and the top bit of 0x80, with the rest of the last byte clear.
  EXPECT_EQ(std::vector<unsigned char>(block, block + size),
            (std::vector<unsigned char>{0x01, 0, 0, 0, 0x09, 0, 0, 0, 0xB0, 0x80}));

  DataBitmap back(3, true, 7);
  EXPECT_EQ(back.Restore(block, size), block + size);
  EXPECT_TRUE(back.IsEqual(&b));
  EXPECT_EQ(back.GetBaseIndex(), 1u);
  b.FreeArchive(block);

  // An empty bitmap still archives its base, so the block is just the 8 header bytes.
  DataBitmap empty(0, false, 4);
  block = empty.Archive(size);
  EXPECT_EQ(std::vector<unsigned char>(block, block + size), (std::vector<unsigned char>{4, 0, 0, 0, 0, 0, 0, 0}));
  empty.FreeArchive(block);
}

TEST_F(DataBitmapTest, RestoreRefusesABlockShorterThanItsCount) {
  const unsigned char block[] = {0x01, 0, 0, 0, 0x11, 0, 0, 0, 0xFF, 0xFF};  // 17 bits need 3 bytes
  struct Case {
    size_t size;
  } cases[] = {{0}, {3}, {7}, {9}, {10}};
  // A complete block needs 8 + 3 = 11 bytes. The sizes 0, 3 and 7 cut the header, and 9 and 10 cut
  // the bits; in each case the reader stays at its start and b keeps bits and base.
  for (const Case& c : cases) {
    DataBitmap b;
    load(b, "011", 5);
    BoundedReader in(block, c.size);
    EXPECT_FALSE(b.Restore(in)) << c.size;
    EXPECT_EQ(testkit::TakeError(), kDataBitmapErrBlock) << c.size;
    EXPECT_EQ(in.pos, block);
    EXPECT_EQ(bits(b), "011");
    EXPECT_EQ(b.GetBaseIndex(), 5u);
  }
}

TEST_F(DataBitmapTest, MergeIsTheUnionOverBothRanges) {
  DataBitmap a, b;
  load(a, "101", 1);
  load(b, "11", 3);
  // a covers indices 1 to 3 and b covers 3 to 4, so the result runs from 1 to 4. Index 3 is set in
  // both and counts once.
  EXPECT_TRUE(a.Merge(&b));
  EXPECT_EQ(a.GetBaseIndex(), 1u);
  EXPECT_EQ(bits(a), "1011");

  DataBitmap low;
  load(low, "1", 0);
  // The other bitmap begins below a, so the base drops to 0 and the old bits keep their indices.
  EXPECT_TRUE(a.SetBits(low));
  EXPECT_EQ(a.GetBaseIndex(), 0u);
  EXPECT_EQ(bits(a), "11011");
  DataBitmap none;
  EXPECT_TRUE(a.Merge(&none));
  EXPECT_TRUE(a.Merge(nullptr));
  EXPECT_EQ(bits(a), "11011");
}

TEST_F(DataBitmapTest, DeleteBitsClosesTheGapsOfTheMaskedIndices) {
  DataBitmap b, mask;
  load(b, "11011", 1);
  load(mask, "01010", 1);
  // The mask has 2 and 4 set, so the bits at 1, 3 and 5 close up to "101". The return value is the
  // number of bits left.
  EXPECT_EQ(b.DeleteBits(&mask), 3u);
  EXPECT_EQ(bits(b), "101");

  // A mask over part of the bitmap leaves the bits outside its range in order.
  DataBitmap wide, narrow;
  load(wide, "1101101", 0);
  load(narrow, "11", 2);  // removes indices 2 and 3
  EXPECT_EQ(wide.DeleteBits(&narrow), 5u);
  EXPECT_EQ(bits(wide), "11101");
  DataBitmap clear;
  load(clear, "000", 0);
  EXPECT_EQ(wide.DeleteBits(&clear), 5u);
  EXPECT_EQ(wide.DeleteBits(nullptr), 5u);
}

TEST_F(DataBitmapTest, SlideMovesABlockAndShiftsThePassedBits) {
  struct Case {
    const char* before;
    ULONG first, last;
    int distance;
    bool ok;
    const char* after;
  } cases[] = {
      {"10011", 3, 4, -2, true, "11100"},
      {"10011", 0, 1, 3, true, "01110"},
      {"10100", 0, 0, 4, true, "01001"},
      {"10011", 2, 2, 0, true, "10011"},
      {"10011", 3, 4, 1, false, "10011"},   // would leave the end
      {"10011", 1, 2, -2, false, "10011"},  // would pass the base
      {"10011", 3, 2, 1, false, "10011"},   // last before first
  };
  for (const Case& c : cases) {
    DataBitmap b;
    load(b, c.before, 0);
    // The block trades places with the bits it passes: in "10011", moving 3 to 4 by -2 puts "11"
    // at 1 and 2 and pushes the two zeros to 3 and 4. A refused slide changes nothing.
    EXPECT_EQ(b.Slide(c.first, c.last, c.distance), c.ok) << c.before << " " << c.distance;
    EXPECT_EQ(bits(b), c.after) << c.before << " " << c.distance;
  }
  DataBitmap based;
  // Indices 13 and 14 with base 10 are the same bits as 3 and 4 in the first case.
  load(based, "10011", 10);
  EXPECT_TRUE(based.Slide(13, 14, -2));
  EXPECT_EQ(bits(based), "11100");
}

TEST_F(DataBitmapTest, SpliceToggleAndClearBitsWorkByIndex) {
  DataBitmap a, b;
  load(a, "10", 1);
  load(b, "011", 8);
  // The bits of b go behind those of a, and b's base of 8 plays no part.
  EXPECT_TRUE(a.Splice(&b));
  EXPECT_EQ(bits(a), "10011");

  DataBitmap t;
  load(t, "11", 4);  // overlaps indices 4 and 5 of a
  EXPECT_EQ(a.Toggle(&t), 2u);
  EXPECT_EQ(bits(a), "10000");

  DataBitmap c, clear;
  load(c, "111", 0);
  load(clear, "01011", 0);
  EXPECT_TRUE(c.ClearBits(clear));  // grows to the other's count first
  EXPECT_EQ(bits(c), "10100");
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(DataBitmapTest, SetBitScansAndCounts) {
  DataBitmap b;
  // Indices run from 1 to 7, with 2, 5 and 6 set.
  load(b, "0100110", 1);
  EXPECT_EQ(b.FirstSetBit(0), 2u);  // a from below the base starts at the first bit
  EXPECT_EQ(b.FirstSetBit(3), 5u);
  EXPECT_EQ(b.LastSetBit(0), 6u);   // and from the last bit scanning down
  EXPECT_EQ(b.LastSetBit(4), 2u);
  EXPECT_EQ(b.LastSetBit(100), 6u);
  EXPECT_EQ(b.FirstSetBit(7), kNoSetBit);
  EXPECT_EQ(b.TotalRangeSet(3, 6), 2u);
  EXPECT_EQ(b.TotalRangeSet(0, 1), 0u);
  EXPECT_EQ(b.TotalRangeSet(6, 3), 0u);
  EXPECT_TRUE(b.Swap(1, 2));
  EXPECT_EQ(bits(b), "1000110");
  EXPECT_FALSE(b.Swap(1, 8));
  EXPECT_TRUE(b.ToggleAll());
  EXPECT_EQ(bits(b), "0111001");
}

TEST_F(DataBitmapTest, CopyIsEqualAndResize) {
  DataBitmap a;
  load(a, "1011", 3);
  DataBitmap b(a);
  EXPECT_TRUE(b.IsEqual(&a));
  EXPECT_NE(b.Store(), a.Store());
  // The base counts in the comparison, so equal bits at shifted indices are not equal bitmaps.
  b.SetBaseIndex(4);
  EXPECT_FALSE(b.IsEqual(&a));
  EXPECT_FALSE(a.IsEqual(nullptr));
  EXPECT_FALSE(a == b);  // the DataType comparison never holds

  EXPECT_TRUE(a.Resize(6, true));
  EXPECT_EQ(bits(a), "101111");
  // Shrinking to two bits loses the others for good: growing back shows "1000", not "1011".
  EXPECT_TRUE(a.Resize(2, false));
  EXPECT_TRUE(a.Resize(4, false));
  EXPECT_EQ(bits(a), "1000");
}

TEST_F(DataBitmapTest, ASharedStoreIsSeenByEveryHolder) {
  NMark* marks = new NMark(ULONG(1), BYTE(1), ULONG(4));
  ULONG tag = marks->Tag();
  {
    // Both bitmaps view the same four records under different bases, so index 2 of one and index
    // 12 of two are the same bit. Setting or resizing through one shows in the other.
    DataBitmap one(marks, 0, true), two(marks, 10, true);
    EXPECT_EQ(one.Store(), marks);
    EXPECT_TRUE(one.SetBit(2, true));
    EXPECT_TRUE(two.TestBit(12));
    EXPECT_TRUE(two.Resize(6, false));
    EXPECT_EQ(one.NumBits(), 6u);
  }
  EXPECT_EQ(marks->DimensionSize(0), 6u);  // still held by the test's tag
  // The tag kept the store alive after both bitmaps were gone. marks must not be used after this
  // call.
  marks->UnTag(tag);
}

TEST_F(DataBitmapTest, MarkRecordsOfWiderMarksAreSharedOnlyByCopy) {
  NMark* marks = new NMark(ULONG(3), BYTE(1), ULONG(4));
  ULONG tag = marks->Tag();
  marks->Set(BYTE(2), 1);
  marks->Set(BYTE(3), 3);
  // A store of 3-wide marks cannot serve directly as bits, so sharing yields an empty bitmap.
  // Copying turns each nonzero mark into a set bit, here records 1 and 3 with the values 2 and 3.
  DataBitmap shared(marks, 0, true);
  EXPECT_EQ(shared.NumBits(), 0u);
  DataBitmap copied(marks, 0, false);
  EXPECT_EQ(bits(copied), "0101");
  EXPECT_NE(copied.Store(), marks);
  DataBitmap none(nullptr, 0, false);
  EXPECT_EQ(none.Store(), nullptr);
  marks->UnTag(tag);
}

// A store that another record views cannot change its shape; the bitmap says so.
TEST_F(DataBitmapTest, AResizeThatCannotGrowReportsFailure) {
  NMark* marks = new NMark(ULONG(1), BYTE(1), ULONG(8));
  ULONG tag = marks->Tag();
  NMark* view = new NMark(BYTE(1));
  view->Init(1);
  // The view covers records 0 to 3 of marks and must stay alive while the bitmap's calls are
  // tried.
  const ULONG range[] = {0, 3};
  ASSERT_TRUE(view->SubsetInit(marks, range));
  ULONG viewTag = view->Tag();
  {
    DataBitmap b(marks, 0, true);
    EXPECT_FALSE(b.Resize(20, true));
    EXPECT_EQ(b.NumBits(), 8u);
    // Index 30 and the splice, which would need 10 bits, both depend on growth, so they must fail
    // as Resize does.
    EXPECT_FALSE(b.SetBit(30, true));
    DataBitmap other(2, true, 0);
    EXPECT_FALSE(b.Splice(&other));
  }
  view->UnTag(viewTag);
  marks->UnTag(tag);
}

}  // namespace
