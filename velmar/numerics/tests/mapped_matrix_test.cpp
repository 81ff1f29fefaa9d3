/*
 * Checks two kinds of view that present selected columns and rows of a shared matrix under new
 * consecutive numbers from 1. OldMappedMatrix derives its maps from exclusion bitmaps and can also
 * drop lines holding the empty value 1e38; its maps can later be cut or reduced further.
 * MappedMatrix works in two steps: an index map picks positions in the matrix, and a reference map
 * says which source position each of them stands for. The cell values 10c + r make a misdirected
 * access visible.
 */
#include "velmar/numerics/mapped_matrix.h"

#include <initializer_list>
#include <memory>
#include <vector>

#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;

namespace {

class MappedMatrixTest : public numtest::NumericTest {
 protected:
  // A held matrix of cols columns and rows rows with M(c, r) = 10c + r.
  Matrix* held(ULONG cols, ULONG rows) {
    auto* m = new Matrix(cols, rows);
    // The fixture's own reference keeps the matrix alive until TearDown, after the views local to
    // the test body are gone.
    m->AddRef();
    for (ULONG c = 1; c <= cols; ++c)
      for (ULONG r = 1; r <= rows; ++r) m->Set(c, r, float(10 * c + r));
    matrices_.push_back(m);
    return m;
  }
  void TearDown() override {
    for (Matrix* m : matrices_) m->Release();
    NumericTest::TearDown();
  }
  std::vector<Matrix*> matrices_;
};

// Positions count from base, so {2, 3} with base 0 means the third and fourth lines. A set bit
// excludes its line.
std::unique_ptr<DataBitmap> bits(ULONG n, std::initializer_list<ULONG> set, ULONG base = 1) {
  auto b = std::make_unique<DataBitmap>(n, false, base);
  for (ULONG i : set) b->SetBit(i, true);
  return b;
}

// Generated maps hold their length in element 0 and the entries after it, which is why expected
// vectors start with a count. The array belongs to the caller and is freed here.
std::vector<ULONG> indexMap(ULONG* map) {
  std::vector<ULONG> out(map, map + map[0] + 1);
  delete[] map;
  return out;
}

// The map is returned with one reference held by the test, which must release it; counts checked
// later include that one.
Buffer<ULONG>* newMap(std::initializer_list<ULONG> entries) {
  auto* map = new Buffer<ULONG>(ULONG(entries.size()), 1, 0);
  INT i = 1;
  for (ULONG e : entries) (*map)[i++] = e;
  map->AddRef();
  return map;
}

TEST_F(MappedMatrixTest, EmptyCellsInIncludedLinesHideTheirColumnAndRow) {
  struct Case {
    int keepCols, keepRows;
    // Column 4 is excluded, so columns 1 to 3 remain and the only empty cell that matters is (2,
    // 3). With both flags 0 it costs column 2 and row 3 alike: hiding the column does not save the
    // row. A flag of 1 keeps the lines of its direction.
    std::vector<ULONG> cols, rows;
  } cases[] = {{0, 0, {2, 1, 3}, {3, 1, 2, 4}}, {1, 0, {3, 1, 2, 3}, {3, 1, 2, 4}}, {1, 1, {3, 1, 2, 3}, {4, 1, 2, 3, 4}}};
  Matrix* m = held(4, 4);
  m->Set(2, 3, 1e38f);
  m->Set(4, 1, 1e38f);
  auto colX = bits(4, {4});
  for (const Case& c : cases) {
    OldMappedMatrix view(m, colX.get(), nullptr, c.keepCols, c.keepRows);
    // Row 1's empty lies in excluded column 4, so only row 3 can drop out.
    EXPECT_EQ(indexMap(view.GenColumnIndexMap()), c.cols) << c.keepCols << c.keepRows;
    EXPECT_EQ(indexMap(view.GenRowIndexMap()), c.rows) << c.keepCols << c.keepRows;
  }
  // An empty cell in an excluded row hides nothing.
  auto rowX = bits(4, {2, 3}, 0);
  OldMappedMatrix view(m, colX.get(), rowX.get(), 0, 0);
  EXPECT_EQ(indexMap(view.GenColumnIndexMap()), (std::vector<ULONG>{3, 1, 2, 3}));
  EXPECT_EQ(indexMap(view.GenRowIndexMap()), (std::vector<ULONG>{2, 1, 2}));
  EXPECT_EQ(view.GetSourceRows(), 4u);
  EXPECT_FALSE(view.HasEmpties());
}

TEST_F(MappedMatrixTest, ViewAddressesTheIncludedCellsAndGeneratesItsMaps) {
  Matrix* m = held(4, 3);
  auto colX = bits(4, {1, 3});
  OldMappedMatrix view(m, colX.get(), nullptr, 1, 1);
  EXPECT_EQ(indexMap(view.GenColumnIndexMap()), (std::vector<ULONG>{2, 2, 4}));
  EXPECT_EQ(view.GetCols(), 2u);
  EXPECT_EQ(view.GetRows(), 3u);
  // View column 1 is source column 2, hence 21, and column 2 is source column 4, hence 43.
  EXPECT_EQ(view.Get(1, 1), 21.0f);
  EXPECT_EQ(view.Get(2, 3), 43.0f);
  // Outside the view a read answers the empty value and a write false, both without declaring an
  // error.
  EXPECT_EQ(view.Get(3, 1), 1e38f);
  ASSERT_TRUE(view.Set(2, 2, -5));
  EXPECT_EQ(m->Get(4, 2), -5.0f);
  EXPECT_FALSE(view.Set(3, 1, 0));
  EXPECT_EQ(view.Min(), -5.0f);
  EXPECT_EQ(view.Max(), 43.0f);
  EXPECT_EQ(view.MinByCol(1, 1), 21.0f);
  EXPECT_EQ(view.MaxByCol(1, 1), 23.0f);
  std::unique_ptr<DataBitmap> map(view.GenColumnMap());
  ASSERT_EQ(map->NumBits(), 4u);
  EXPECT_EQ(map->GetBaseIndex(), 1u);
  std::vector<bool> excluded;
  for (ULONG i = 1; i <= 4; ++i) excluded.push_back(map->TestBit(i));
  // The generated bitmap spans all four source columns, with the excluded ones set.
  EXPECT_EQ(excluded, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(MappedMatrixTest, LimitSizeCutsBothMapsAtTheFirstEntryAboveTheLimit) {
  Matrix* m = held(5, 4);
  auto colX = bits(5, {3, 4});
  OldMappedMatrix view(m, colX.get(), nullptr, 1, 1);
  ASSERT_EQ(indexMap(view.GenColumnIndexMap()), (std::vector<ULONG>{3, 1, 2, 5}));
  // The limits are source positions, not counts: in the column map 1, 2, 5 the entry 5 exceeds 3,
  // so two columns remain.
  view.LimitSize(3, 2);
  EXPECT_EQ(indexMap(view.GenColumnIndexMap()), (std::vector<ULONG>{2, 1, 2}));
  EXPECT_EQ(indexMap(view.GenRowIndexMap()), (std::vector<ULONG>{2, 1, 2}));
  EXPECT_EQ(view.GetCol(1)->Size(), 2u);
  // A view without a matrix accepts the call and stays empty.
  OldMappedMatrix empty;
  empty.LimitSize(1, 1);
  EXPECT_EQ(empty.GetCols(), 0u);
  EXPECT_EQ(empty.Get(1, 1), 1e38f);
}

TEST_F(MappedMatrixTest, RowExclusionsReachEveryColumnsVector) {
  Matrix* m = held(3, 4);
  m->Set(2, 3, 1e38f);
  auto rowX = bits(4, {4});
  // Column 2 is hidden by its empty cell; row 3 is kept.
  OldMappedMatrix view(m, nullptr, rowX.get(), 0, 1);
  ASSERT_EQ(indexMap(view.GenColumnIndexMap()), (std::vector<ULONG>{2, 1, 3}));
  ASSERT_EQ(indexMap(view.GenRowIndexMap()), (std::vector<ULONG>{3, 1, 2, 3}));
  // Exclusions number the rows of the current view, here from 0: bit 0 drops mapped row 1 and
  // leaves source rows 2 and 3.
  auto x = bits(3, {0}, 0);
  view.ApplyRowExclusions(x.get());
  EXPECT_EQ(indexMap(view.GenRowIndexMap()), (std::vector<ULONG>{2, 2, 3}));
  // Mapped column 2 is source column 3, and mapped row 2 is now source row 3.
  EXPECT_EQ(view.Get(2, 2), 33.0f);
  EXPECT_EQ(view.GetCol(1)->Size(), 2u);
  // Condensed, mapped column 2 is the hidden column's own vector: it holds the new row map.
  view.MarkCondensed();
  EXPECT_EQ(view.GetCol(2)->Size(), 2u);
  // The same position read 33 through the maps before; condensed, it answers the matrix's own cell
  // (2, 2).
  EXPECT_EQ(view.Get(2, 2), 22.0f);
  // Bit 1 is the first mapped column, source column 1, so only column 3 is left.
  auto y = bits(2, {1});
  view.ApplyColExclusions(y.get());
  EXPECT_EQ(indexMap(view.GenColumnIndexMap()), (std::vector<ULONG>{1, 3}));
}

TEST_F(MappedMatrixTest, CopyOwnsAMatrixOfItsOwn) {
  Matrix* m = held(3, 2);
  auto colX = bits(3, {2});
  auto* view = new OldMappedMatrix(m, colX.get(), nullptr, 1, 1);
  view->SetTransposed(true);
  OldMappedMatrix copy(*view);
  // Changing the source and then deleting the first view proves the copy's independence: it must
  // still read the old 31.
  m->Set(3, 1, 0);
  delete view;
  EXPECT_NE(copy.GetMatrix(), m);
  EXPECT_TRUE(copy.IsTransposed());
  EXPECT_EQ(indexMap(copy.GenColumnIndexMap()), (std::vector<ULONG>{2, 1, 3}));
  EXPECT_EQ(copy.Get(2, 1), 31.0f);
  EXPECT_EQ(copy.GetSourceCols(), 3u);
}

TEST_F(MappedMatrixTest, NewViewReadsThroughIndexMapsAndReportsSourcePositions) {
  Matrix* m = held(3, 3);
  // The matrix's three columns stand for source columns 1, 3 and 4. The index maps then select
  // matrix columns 2 and 3, and rows 3 and 1 in that order.
  Buffer<ULONG>* colRef = newMap({1, 3, 4});
  Buffer<ULONG>* colIdx = newMap({2, 3});
  Buffer<ULONG>* rowIdx = newMap({3, 1});
  {
    MappedMatrix view(m, colRef, nullptr, colIdx, rowIdx);
    EXPECT_EQ(colRef->GetRefCount(), 2);
    EXPECT_EQ(view.GetCols(), 2u);
    EXPECT_EQ(view.GetRows(), 2u);
    // View (1, 1) is matrix column 2, row 3; view (2, 2) is column 3, row 1.
    EXPECT_EQ(view.Get(1, 1), 23.0f);
    EXPECT_EQ(view.Get(2, 2), 31.0f);
    ASSERT_TRUE(view.Set(1, 2, 7));
    EXPECT_EQ(m->Get(2, 1), 7.0f);
    // Matrix columns 2 and 3 are reported as source columns 3 and 4. Rows have no reference map,
    // so their matrix positions are reported as they are.
    EXPECT_EQ(indexMap(view.GenColumnIndexMap()), (std::vector<ULONG>{2, 3, 4}));
    EXPECT_EQ(indexMap(view.GenRowIndexMap()), (std::vector<ULONG>{2, 3, 1}));
    // The answer is the position in the matrix, not in the view, where source column 4 is second.
    // A source column the matrix lacks gives 0.
    EXPECT_EQ(view.MapColIndex(4), 3u);
    EXPECT_EQ(view.MapColIndex(2), 0u);
    EXPECT_EQ(view.Min(), 7.0f);
    EXPECT_EQ(view.Max(), 33.0f);
    std::unique_ptr<DataBitmap> map(view.GenRowMap());
    EXPECT_EQ(map->TotalSet(), 1u);
    EXPECT_TRUE(map->TestBit(2));
  }
  // The inner block has destroyed the view, which must have given its reference back.
  EXPECT_EQ(colRef->GetRefCount(), 1);
  colRef->Release();
  colIdx->Release();
  rowIdx->Release();
}

TEST_F(MappedMatrixTest, NewViewFromBitmapsMapsIncludedPositions) {
  Matrix* m = held(2, 3);
  auto colRef = bits(4, {1, 3});
  auto rowIdx = bits(3, {2}, 0);
  MappedMatrix view(m, colRef.get(), nullptr, nullptr, rowIdx.get());
  EXPECT_EQ(indexMap(view.GenColumnIndexMap()), (std::vector<ULONG>{2, 2, 4}));
  EXPECT_EQ(indexMap(view.GenRowIndexMap()), (std::vector<ULONG>{2, 1, 2}));
  // Four source columns are reported although the matrix holds two: the reference bitmap has four
  // bits, and its clear ones, 2 and 4, name the matrix's columns.
  EXPECT_EQ(view.GetSourceCols(), 4u);
  EXPECT_EQ(view.MapColIndex(3), 0u);
  EXPECT_EQ(view.MapColIndex(4), 2u);
  EXPECT_EQ(view.Get(2, 2), 22.0f);
  // Reading the bitmaps must leave the caller's base indices as they were.
  EXPECT_EQ(colRef->GetBaseIndex(), 1u);
  EXPECT_EQ(rowIdx->GetBaseIndex(), 0u);
  view.SetTransposed(true);
  EXPECT_TRUE(view.IsTransposed());
  view.ClearTransposed();
  EXPECT_FALSE(view.IsTransposed());
}

TEST_F(MappedMatrixTest, NewViewCopySharesMapsAndOutlivesTheOriginal) {
  Matrix* m = held(2, 2);
  Buffer<ULONG>* colIdx = newMap({2});
  auto* view = new MappedMatrix(m, nullptr, nullptr, colIdx, nullptr);
  auto* copy = new MappedMatrix(*view);
  // One reference each for the test, the view and the copy: the map is shared, not duplicated.
  EXPECT_EQ(colIdx->GetRefCount(), 3);
  m->Set(2, 1, -1);
  delete view;
  // The matrix, unlike the map, is the copy's own, so the -1 written to the source does not show.
  EXPECT_EQ(copy->Get(1, 1), 21.0f);
  EXPECT_EQ(copy->Get(1, 2), 22.0f);
  EXPECT_EQ(indexMap(copy->GenColumnIndexMap()), (std::vector<ULONG>{1, 2}));
  delete copy;
  EXPECT_EQ(colIdx->GetRefCount(), 1);
  colIdx->Release();
}

}  // namespace
