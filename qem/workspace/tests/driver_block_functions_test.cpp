/*
 * Tests the functions that cut blocks and bitmaps out of the data table for the algorithms, and
 * the helpers that number and compose names. The fixture fills each cell with ten times its column
 * plus its row, so a value shows where it came from. Columns run X, class, Y, and a set is made
 * from its excluded columns and then its excluded rows.
 */
#include "qem/workspace/driver_block_functions.h"

#include <gtest/gtest.h>

#include <vector>

#include "qem/tests/table_fixture.h"
#include "qem/workspace/central_data.h"
#include "shared/n_vector_float.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"

namespace {

// Gives the set bits as positions from 1, whatever base index the bitmap has; a null bitmap gives
// an empty list.
std::vector<ULONG> setBits(DataBitmap* b) {
  std::vector<ULONG> out;
  for (ULONG k = 0; b && k < b->NumBits(); ++k)
    if (b->TestBit(b->GetBaseIndex() + k)) out.push_back(k + 1);
  return out;
}

class DriverBlocksTest : public qemtest::TableFixture {};

TEST_F(DriverBlocksTest, ClassBlockAndBlockRecordsFollowTheTable) {
  makeTable(2, 2, 1, 4);
  ULONG h = makeSet("s", {}, {3});
  Matrix* c = qemGenIncludedCBlock(h);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->GetCols(), 2u);
  ASSERT_EQ(c->GetRows(), 3u);
  const ULONG rows[] = {1, 2, 4};
  // Get() takes the column first. With two X columns the class columns are 3 and 4, and row 3 is
  // excluded, so Get(2, 3) is column 4, row 4: 10 * 4 + 4 = 44.
  for (ULONG j = 1; j <= 2; ++j)
    for (ULONG i = 1; i <= 3; ++i) EXPECT_EQ(c->Get(j, i), 10.0f * (2 + j) + rows[i - 1]);
  c->Shake();

  NVectorFloat* y = qemGenYBlockTR();
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->DimensionSize(0), 1u);
  EXPECT_EQ(y->DimensionSize(1), 4u);
  // The Y record counts from 0 and covers all four rows, as it takes no exclusion set. Y is column
  // 5, hence 50 plus the row.
  for (ULONG s = 0; s < 4; ++s) EXPECT_EQ(y->Get(0, s), 50.0f + s + 1);
  delete y;
}

TEST_F(DriverBlocksTest, NoClassVariablesGiveNoClassPieces) {
  makeTable(2, 0, 1, 3);
  EXPECT_EQ(qemGenIncludedCBlock(makeSet("s", {}, {})), nullptr);
  EXPECT_EQ(qemGenCBlockTR(), nullptr);
  EXPECT_EQ(qemGenClassBitmap(1, 1.0f), nullptr);
  // Without class variables the count is -1, which keeps this case apart from a class with no rows
  // outside.
  EXPECT_EQ(qemCountClassRowsOutside(nullptr, 1, 1.0f), -1);
}

TEST_F(DriverBlocksTest, ClassBitmapAndRowsLeftOutsideABitmap) {
  makeTable(1, 1, 0, 5);
  Matrix* m = table()->GetMatrix();
  const float classes[] = {1, 2, 1, 1, 2};
  for (ULONG r = 1; r <= 5; ++r) m->Set(2, r, classes[r - 1]);
  DataBitmap* ones = qemGenClassBitmap(1, 1.0f);
  EXPECT_EQ(setBits(ones), (std::vector<ULONG>{1, 3, 4}));
  ones->Shake();
  // A class value that no row has gives a full-size bitmap with no bit set, not null.
  DataBitmap* none = qemGenClassBitmap(1, 7.0f);
  EXPECT_EQ(none->NumBits(), 5u);
  EXPECT_TRUE(setBits(none).empty());
  none->Shake();
  DataBitmap* out = bits(5, {3});
  out->AddRef();
  // Class 1 has rows 1, 3 and 4. The bitmap covers row 3, which leaves 2; without a bitmap all 3
  // count.
  EXPECT_EQ(qemCountClassRowsOutside(out, 1, 1.0f), 2);
  EXPECT_EQ(qemCountClassRowsOutside(nullptr, 1, 1.0f), 3);
  out->Release();
}

TEST_F(DriverBlocksTest, HiddenColumnsAreJudgedEachOnItsOwnIncludedCells) {
  makeTable(4, 0, 0, 3);
  Matrix* m = table()->GetMatrix();
  m->Set(1, 2, kMissingValue);  // only in the excluded row: shown
  m->Set(2, 1, kMissingValue);  // in an included row: hidden
  m->Set(3, 2, kMissingValue);  // after a hidden column, again only in the excluded row
  // The cells were written straight into the matrix, so the table must be told that what it knows
  // of its empties is out of date.
  table()->InvalidateEmpties();
  ULONG h = makeSet("s", {4}, {2});
  DataBitmap* hidden = qemGenHiddenColBitmap(h);
  // Column 2 has a gap in an included row, and column 4 is excluded by the set itself.
  EXPECT_EQ(setBits(hidden), (std::vector<ULONG>{2, 4}));
  hidden->Shake();
}

TEST_F(DriverBlocksTest, SelectionsWidenOverTheWholeAxis) {
  makeTable(3, 1, 1, 4);
  DataBitmap* excl = bits(5, {2});
  DataBitmap* sel = bits(4, {2, 3});
  excl->AddRef();
  sel->AddRef();
  DataBitmap* full = qemGenFullSelectionBitmap(excl, sel, nullptr, false);
  EXPECT_EQ(setBits(full), (std::vector<ULONG>{3, 4}));  // included 1,3,4,5 take bits 1..4
  full->Shake();
  Vector* map = new Vector(2, 0);
  map->AddRef();
  map->Set(1, 4);
  map->Set(2, 1);
  DataBitmap* two = bits(2, {1});
  two->AddRef();
  // With a map, bit k selects the row that the map names at k: bit 1 leads to row 4.
  DataBitmap* rows = qemGenFullSelectionBitmap(nullptr, two, map, true);
  EXPECT_EQ(setBits(rows), (std::vector<ULONG>{4}));
  rows->Shake();
  DataBitmap* narrow = bits(2, {2});
  narrow->AddRef();
  // Widening keeps the positions and only adds clear bits up to the table's five columns.
  DataBitmap* wide = qemGenWidenedColBitmap(narrow);
  EXPECT_EQ(wide->NumBits(), 5u);
  EXPECT_EQ(setBits(wide), (std::vector<ULONG>{2}));
  wide->Shake();
  for (DataBitmap* b : {excl, sel, two, narrow}) b->Release();
  map->Release();
}

TEST_F(DriverBlocksTest, IncludedCountsAndEmptiesMaps) {
  makeTable(2, 0, 1, 4);
  ULONG h = makeSet("s", {1}, {2, 3});
  ULONG cols = 9, rows = 9;
  EXPECT_TRUE(qemXSMIncludedCounts(h, &cols, &rows));
  EXPECT_EQ(cols, 2u);
  EXPECT_EQ(rows, 2u);
  // An unknown set also clears both counts, which held 2 and 2 from the call before.
  EXPECT_FALSE(qemXSMIncludedCounts(kNoHandle, &cols, &rows));
  EXPECT_EQ(cols + rows, 0u);
  EXPECT_EQ(qemFirstXColumn(), 1u);
  EXPECT_TRUE(setBits(qemEmptiesColumn()).empty());
  table()->GetMatrix()->Set(3, 4, kMissingValue);
  // The column map was already asked for above, so it must be invalidated before it can show the
  // new gap.
  qemEmptiesColumnInvalidate();
  EXPECT_EQ(setBits(qemEmptiesColumn()), std::vector<ULONG>{3});
  EXPECT_EQ(setBits(qemEmptiesRow()), std::vector<ULONG>{4});
}

TEST_F(DriverBlocksTest, NumberedAndComposedNames) {
  MvName* name = new MvName("", 0);
  name->AddRef();
  EXPECT_TRUE(qemSetNumberedName(name, "Scores", 12));
  EXPECT_STREQ(name->Text(), "#12:Scores");
  name->Release();
  struct Case {
    const char* text;
    ULONG kind;
    const char* want;
  };
  // Kind 1 replaces the part after the colon, or adds one if there is none; kind 2 replaces the
  // part before it. A number after the semicolon stays in both cases.
  const Case cases[] = {{"set:PCA;3", 1, "set:new;3"}, {"set:PCA;3", 2, "new:PCA;3"}, {"set:PCA", 1, "set:new"},
                        {"set:PCA", 2, "new:PCA"},     {"set;3", 1, "set:new;3"}};
  for (const Case& c : cases) {
    MvName* made = qemComposeName(c.text, "new", c.kind);
    ASSERT_NE(made, nullptr) << c.text;
    EXPECT_STREQ(made->Text(), c.want) << c.text << " kind " << c.kind;
    made->Shake();
  }
  EXPECT_EQ(qemComposeName("a:b;c", "n", 3), nullptr);
}

}  // namespace
