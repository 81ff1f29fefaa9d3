/*
 * Checks the operations that move, add and remove whole columns and rows. Most tests use a matrix
 * of one row, so the value of a cell tells which column it came from and the order can be read off
 * at once. Many cases build on the result of the one before, so their order matters.
 */
#include <string>

#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;

namespace {

class MatrixShapeTest : public numtest::NumericTest {
 protected:
  // Columns a, b, c, d of one row each: 1, 2, 3, 4.
  void SetUp() override {
    NumericTest::SetUp();
    fill(m_, {{1}, {2}, {3}, {4}});
  }
  std::vector<float> row() {
    std::vector<float> out;
    for (ULONG c = 1; c <= m_.GetCols(); ++c) out.push_back(m_.Get(c, 1));
    return out;
  }
  Matrix m_;
};

// The count of columns stays at four. A shift of four or more places either way leaves only zeros
// and still succeeds.
TEST_F(MatrixShapeTest, SlideColumnsFillsTheVacatedEndWithZeros) {
  struct Case {
    LONG shift;
    std::vector<float> expected;
  } cases[] = {
      {2, {0, 0, 1, 2}}, {-1, {2, 3, 4, 0}}, {5, {0, 0, 0, 0}}, {-4, {0, 0, 0, 0}}, {0, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    fill(m_, {{1}, {2}, {3}, {4}});
    EXPECT_TRUE(m_.SlideColumns(c.shift));
    EXPECT_EQ(row(), c.expected) << c.shift;
  }
}

TEST_F(MatrixShapeTest, TrimAndPadColumns) {
  fill(m_, {{1}, {2}, {3}});
  // One column goes from each end. With only two columns nothing would remain, so that call is
  // refused and changes nothing.
  ASSERT_TRUE(m_.TrimColumns(1, 1));
  EXPECT_EQ(row(), (std::vector<float>{2}));
  fill(m_, {{1}, {2}});
  std::string source;
  EXPECT_FALSE(m_.TrimColumns(1, 1));
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::TrimColumns (unsigned long, unsigned long)");
  EXPECT_EQ(row(), (std::vector<float>{1, 2}));
  // The padding repeats the edge columns: the first twice in front, the last once behind.
  ASSERT_TRUE(m_.PadWithColumns(2, 1));
  EXPECT_EQ(row(), (std::vector<float>{1, 1, 1, 2, 2}));
}

TEST_F(MatrixShapeTest, ShiftColumnsRotatesTheDisplacedColumnsIntoTheGap) {
  // Columns 1 and 2 move two places right, and 3 and 4 drop into the space they left.
  ASSERT_TRUE(m_.ShiftColumns(1, 2, 2));
  EXPECT_EQ(row(), (std::vector<float>{3, 4, 1, 2}));
  ASSERT_TRUE(m_.ShiftColumns(3, 4, -1));
  EXPECT_EQ(row(), (std::vector<float>{3, 1, 2, 4}));
  ASSERT_TRUE(m_.MoveColumns(1, 1, 4));
  EXPECT_EQ(row(), (std::vector<float>{1, 2, 4, 3}));
  ASSERT_TRUE(m_.ShiftColumns(4, 4, 1));  // grows by the place it moves past the end
  EXPECT_EQ(row(), (std::vector<float>{1, 2, 4, 0, 3}));
  std::string source;
  EXPECT_FALSE(m_.ShiftColumns(2, 1, 1));
  EXPECT_EQ(testkit::TakeError(&source), 10182u);
  EXPECT_EQ(source, "Matrix::ShiftColumns (unsigned long uFirstCol, unsigned long uLastCol, signed long iShift)");
  // A shift to the left of column 1 is refused; only the right end can grow.
  EXPECT_FALSE(m_.ShiftColumns(1, 1, -1));
  EXPECT_EQ(testkit::TakeError(), 10182u);
}

TEST_F(MatrixShapeTest, DeleteInsertAndSwapColumns) {
  ASSERT_TRUE(m_.DeleteColumns(2, 2));
  EXPECT_EQ(row(), (std::vector<float>{1, 4}));
  // Deleting past the end succeeds and does nothing.
  EXPECT_TRUE(m_.DeleteColumns(9, 1));
  Vector v;
  numtest::fill(v, {7});
  ASSERT_TRUE(m_.InsertColumn(&v, 1));  // the column that was first moves to the end
  EXPECT_EQ(row(), (std::vector<float>{7, 4, 1}));
  EXPECT_FALSE(m_.InsertColumn(&v, 6));
  ASSERT_TRUE(m_.SwapColumns(1, 3));
  EXPECT_EQ(row(), (std::vector<float>{1, 4, 7}));
  EXPECT_FALSE(m_.SwapColumns(1, 4));
  Matrix more;
  fill(more, {{8}, {9}});
  ASSERT_TRUE(m_.AppendCols(&more, 1));
  EXPECT_EQ(row(), (std::vector<float>{1, 4, 7, 8}));
  // The copy must run from the right: from the left, column 1 would overwrite column 2 before that
  // was read, giving 1, 1, 1, 8.
  ASSERT_TRUE(m_.CopyColumns(&m_, 1, 2, 2));  // overlapping, moving right
  EXPECT_EQ(row(), (std::vector<float>{1, 1, 4, 8}));
  EXPECT_FALSE(m_.CopyColumns(&more, 1, 2, 4));
}

TEST_F(MatrixShapeTest, RowEditsKeepTheOrderOfTheRest) {
  Matrix m;
  fill(m, {{1, 2, 3, 4}, {5, 6, 7, 8}});
  ASSERT_TRUE(m.DeleteRows(2, 2));
  EXPECT_EQ(numtest::column(m, 2), (std::vector<float>{5, 8}));
  Matrix rows;
  fill(rows, {{10, 11}, {12, 13}});
  ASSERT_TRUE(m.InsertRows(&rows, 2));
  EXPECT_EQ(numtest::column(m, 1), (std::vector<float>{1, 10, 11, 4}));
  EXPECT_EQ(numtest::column(m, 2), (std::vector<float>{5, 12, 13, 8}));
  ASSERT_TRUE(m.CopyRows(&m, 1, 3, 2));  // overlapping, moving down, clipped at the end
  EXPECT_EQ(numtest::column(m, 1), (std::vector<float>{1, 1, 10, 11}));
  ASSERT_TRUE(m.SwapRows(1, 4));
  EXPECT_EQ(numtest::column(m, 2), (std::vector<float>{13, 5, 12, 5}));
  // Refused because the source has only two rows and the third is asked for.
  EXPECT_FALSE(m.CopyRows(&rows, 1, 3, 1));
}

}  // namespace
