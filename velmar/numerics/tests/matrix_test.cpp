/*
 * Checks how a matrix stores, exposes, saves and restores its cells. The counts in use can be
 * smaller than the store, and access, archives and overlays follow those counts. Columns are also
 * reachable as vector views tied to the matrix, and a store can be shared between matrices or
 * copied. Matrix indices start at 1, those of the raw store and of the marks at 0.
 */
#include "velmar/numerics/matrix.h"

#include <cstring>
#include <string>

#include "velmar/containers/bit_array2.h"
#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::column;
using numtest::fill;

namespace {

class MatrixTest : public numtest::NumericTest {};

TEST_F(MatrixTest, AccessOutsideTheCountsInUseAnswersTheEmptyCell) {
  Matrix m(2, 3);
  m.Set(2, 3, 5.0f);
  EXPECT_EQ(m.Get(2, 3), 5.0f);
  EXPECT_EQ(m.Get(0, 1), 1e38f);
  EXPECT_EQ(m.Get(1, 4), 1e38f);
  EXPECT_EQ(m.Get(3, 1), 1e38f);
  EXPECT_FALSE(m.Set(0, 1, 1));
  EXPECT_FALSE(m.Set(1, 4, 1));
  // Limiting hides row 3 without erasing it, so Actualize brings back the 5. A limit can only
  // lower a count: asking for three columns out of two fails.
  ASSERT_TRUE(m.LimitRows(2));
  EXPECT_EQ(m.Get(2, 3), 1e38f);
  EXPECT_EQ(m.ShareRef(2, 3), nullptr);
  EXPECT_FALSE(m.LimitColumns(3));
  EXPECT_FALSE(m.IsActual());
  m.Actualize();
  EXPECT_EQ(*m.ShareRef(2, 3), 5.0f);
}

TEST_F(MatrixTest, ArchiveHoldsTheCellsInUseAndRestoresExactly) {
  Matrix m;
  fill(m, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  m.LimitColumns(2);
  m.LimitRows(2);
  ULONG size = 0;
  unsigned char* block = m.Archive(size);
  ASSERT_NE(block, nullptr);
  // The block is two 4-byte counts followed by the cells in use, column after column: 8 + 16 = 24
  // bytes. The hidden third row and column are not saved, so the restored store has just four
  // cells.
  ASSERT_EQ(size, 8u + 4u * 2 * 2);
  EXPECT_EQ(m.GetArchiveSize(), size);
  ULONG words[2];
  float cells[4];
  std::memcpy(words, block, 8);
  std::memcpy(cells, block + 8, 16);
  EXPECT_EQ(words[0], 2u);
  EXPECT_EQ(words[1], 2u);
  EXPECT_EQ((std::vector<float>(cells, cells + 4)), (std::vector<float>{1, 2, 4, 5}));

  BoundedReader in(block, size);
  Matrix back(in);
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_EQ(back.GetCols(), 2u);
  EXPECT_EQ(back.GetRows(), 2u);
  EXPECT_EQ(back.TrueSize(), 4u);
  EXPECT_TRUE(back.IsActual());
  EXPECT_EQ(column(back, 2), (std::vector<float>{4, 5}));
  // The block is handed back to the matrix that made it.
  m.FreeArchive(block);
}

TEST_F(MatrixTest, BadArchiveBlocksAreRefused) {
  Matrix target;
  fill(target, {{1}});
  unsigned char huge[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // The product of the two counts overflows, so it cannot be compared with the bytes that remain.
  BoundedReader overflow(huge, sizeof huge);
  EXPECT_FALSE(target.Restore(overflow));
  EXPECT_EQ(testkit::TakeError(), 10193u);
  // The header asks for 2 columns of 1 row, or 8 bytes of cells, but only 4 follow. The reader is
  // put back to where it started and the target keeps its old cell.
  unsigned char shortBlock[12] = {2, 0, 0, 0, 1, 0, 0, 0};
  BoundedReader in(shortBlock, sizeof shortBlock);
  EXPECT_FALSE(target.Restore(in));
  EXPECT_EQ(in.Left(), sizeof shortBlock);
  EXPECT_EQ(testkit::TakeError(), 20871u);
  BoundedReader none(shortBlock, 4);
  EXPECT_FALSE(target.Restore(none));
  EXPECT_EQ(testkit::TakeError(), 20871u);
  EXPECT_EQ(target.Get(1, 1), 1.0f);
  // Zero rows make the size zero, so a check of the remaining bytes alone would let this count
  // through.
  unsigned char noRows[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};  // 4294967295 columns of nothing
  BoundedReader columns(noRows, sizeof noRows);
  EXPECT_FALSE(target.Restore(columns));
  EXPECT_EQ(testkit::TakeError(), 10193u);
  EXPECT_EQ(target.GetCols(), 1u);
  EXPECT_EQ(target.Get(1, 1), 1.0f);
}

// Columns of no rows cost a view each and nothing in the block bounds them: 981519 of them took
// seconds to restore, so their count has a limit of its own, and up to it they still restore.
TEST_F(MatrixTest, ColumnsWithoutRowsHaveALimit) {
  // A count far too large, one just above the limit and the limit itself. After a refusal the
  // target still has its one column.
  for (uint32_t c : {0x000efa0fu, 1025u, 1024u}) {
    Matrix target;
    fill(target, {{1}});
    unsigned char block[8] = {};
    std::memcpy(block, &c, 4);
    BoundedReader in(block, sizeof block);
    EXPECT_EQ(target.Restore(in), c <= 1024) << c;
    EXPECT_EQ(target.GetCols(), c <= 1024 ? c : 1u) << c;
    EXPECT_EQ(testkit::TakeError(), c <= 1024 ? 0u : 10193u) << c;
  }
}

TEST_F(MatrixTest, ViewsFollowTheColumnsThroughResizes) {
  Matrix m(2, 2);
  ASSERT_NE(m.GetCol(2), nullptr);
  // The one reference belongs to the matrix, so a caller who keeps a view past a resize must add
  // its own.
  EXPECT_EQ(m.GetCol(2)->GetRefCount(), 1);
  m.GetCol(2)->Set(2, 3.0f);
  EXPECT_EQ(m.Get(2, 2), 3.0f);
  ASSERT_TRUE(m.Resize(4, 3));
  EXPECT_EQ(m.Get(2, 2), 3.0f);
  ASSERT_NE(m.GetCol(4), nullptr);
  m.GetCol(4)->Set(3, 1.0f);
  EXPECT_EQ(m.Get(4, 3), 1.0f);
  // Without this reference the view would be gone once the matrix drops column 3, and reading its
  // size would touch freed memory.
  Vector* held = m.GetCol(3);
  held->AddRef();
  ASSERT_TRUE(m.Resize(1, 3));
  EXPECT_EQ(held->Size(), 0u);  // released by the matrix, detached from it
  held->Release();
  Matrix plain(2, 2, false);
  EXPECT_FALSE(plain.ViewsOn());
}

TEST_F(MatrixTest, StoresAreSharedOrCopied) {
  NVectorFloat* s = new NVectorFloat(2, 2, 3);
  s->Set(4.0f, 1, 2);
  // a and b work on s itself, so a change through one shows in the other; c has its own cells and
  // keeps its 0.
  Matrix a(s, true), b(s, true), c(s, false);
  a.Set(1, 1, 9.0f);
  EXPECT_EQ(b.Get(1, 1), 9.0f);
  EXPECT_EQ(c.Get(1, 1), 0.0f);
  EXPECT_EQ(c.Get(2, 3), 4.0f);
  EXPECT_EQ(a.ShareData(), s);

  Matrix t;
  // The copy is transposed and its source is not: a(2,3) appears as t(3,2).
  ASSERT_TRUE(t.Copy(&a, true));
  EXPECT_EQ(t.GetCols(), 3u);
  EXPECT_EQ(t.GetRows(), 2u);
  EXPECT_EQ(t.Get(3, 2), 4.0f);
  EXPECT_EQ(t.Get(1, 1), 9.0f);
  EXPECT_FALSE(s->IsTransposed());
  NVectorFloat* copy = t.GenCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Get(2, 1), 4.0f);
  delete copy;

  NVectorFloat* one = new NVectorFloat(2, 1, 3);
  NVectorFloat* two = new NVectorFloat(2, 2, 3);
  NVectorFloat* other = new NVectorFloat(2, 1, 4);
  two->Set(7.0f, 1, 0);
  // The store with four rows does not match the three rows of the first and is left out. That
  // gives 1 + 2 columns, and the 7 from the second column of two lands in column 3.
  Matrix joined(3, one, other, two);
  EXPECT_EQ(joined.GetCols(), 3u);
  EXPECT_EQ(joined.Get(3, 1), 7.0f);
  delete one;
  delete two;
  delete other;
}

TEST_F(MatrixTest, RowsSplitsAndFillsReportBadIndices) {
  Matrix m;
  fill(m, {{1, 2}, {3, 4}, {5, 6}});
  // The row is a new vector that the caller deletes.
  Vector* row = m.GenRow(2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(numtest::values(*row), (std::vector<float>{2, 4, 6}));
  delete row;
  std::string source;
  EXPECT_EQ(m.GenRow(3), nullptr);
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::GenRow (unsigned long)");
  // The arguments are two corners, (column, row) to (column, row); here the last column comes
  // before the first.
  EXPECT_FALSE(m.Fill(2, 2, 1, 2, 0));
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::Fill (unsigned long, unsigned long, unsigned long, unsigned long, float)");
  EXPECT_FALSE(m.FillRow(3, 0));
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::FillRow (unsigned long, float)");
  EXPECT_TRUE(m.Fill(2, 2, 3, 2, 0));
  EXPECT_EQ(numtest::column(m, 3), (std::vector<float>{5, 0}));

  // Columns from 2 onwards move to a new matrix owned by the caller, and m keeps the ones before.
  Matrix* right = m.GenSplit(2);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(m.GetCols(), 1u);
  EXPECT_EQ(right->GetCols(), 2u);
  EXPECT_EQ(numtest::column(*right, 1), (std::vector<float>{3, 0}));
  delete right;
  EXPECT_EQ(m.GenSplit(0), nullptr);
}

TEST_F(MatrixTest, ColumnsRowsAndOverlaysAreClippedToTheCountsInUse) {
  Matrix m(3, 3);
  Vector v;
  fill(v, {1, 2, 3, 4});
  // Writing starts at row 2, so only 1 and 2 fit and the rest is cut off without a failure.
  EXPECT_TRUE(m.SetColumn(2, &v, 2));
  EXPECT_EQ(column(m, 2), (std::vector<float>{0, 1, 2}));
  // A view of the matrix's own column is refused as a source.
  EXPECT_FALSE(m.SetColumn(2, m.GetCol(2)));
  EXPECT_TRUE(m.SetRow(1, &v, 3));
  EXPECT_EQ(m.Get(3, 1), 1.0f);
  Matrix patch;
  fill(patch, {{7, 8}, {9, 10}});
  // Only the first column of the patch fits, at column 3 from row 2 down. An overlay that lies
  // wholly outside also succeeds, changing nothing.
  EXPECT_TRUE(m.Overlay(&patch, 3, 2));
  EXPECT_EQ(column(m, 3), (std::vector<float>{1, 7, 8}));
  EXPECT_TRUE(m.Overlay(&patch, 0, 9));
  NVectorFloat flat(1, 3);
  EXPECT_FALSE(m.Overlay(&flat, 1, 1));
}

TEST_F(MatrixTest, MarkedCellsAreCopiedWhereBothMatricesHoldThem) {
  Matrix src, dst;
  fill(src, {{1, 2, 3}, {4, 5, 6}});
  fill(dst, {{0, 0}, {0, 0}, {0, 0}});
  BitArray2 marks(4, 4);
  marks.Set(0, 1, 0, 2);  // src (1, 2..3): row 3 lies outside dst
  marks.Set(1, 0, 1, 0);
  marks.Set(2, 0, 2, 0);  // outside src: dst keeps its cell
  // A mark takes effect only where both matrices have the cell. Of the three sets, this leaves the
  // 2 in column 1 and the 4 in column 2.
  EXPECT_TRUE(Matrix_CopyMarkedData(&dst, &src, &marks));
  EXPECT_EQ(column(dst, 1), (std::vector<float>{0, 2}));
  EXPECT_EQ(column(dst, 2), (std::vector<float>{4, 0}));
  EXPECT_EQ(column(dst, 3), (std::vector<float>{0, 0}));
  EXPECT_FALSE(Matrix_CopyMarkedData(&dst, &src, nullptr));
}

}  // namespace
