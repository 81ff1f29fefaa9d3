/*
 * Dumps small values into a scratch folder and compares each file, read back whole, with an exact
 * string. The expected text ends its lines in CR LF because text mode turns the \n the dumps print
 * into that pair. The last argument limits the output: with 0 a value is written whole, and the
 * matrix, vector and bitmap are dumped again under a smaller limit. The final test covers the
 * refusals, a null value and a path that cannot be opened.
 */
#include "velmar/numerics/text_dumps.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shared/n_mark.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/tests/numeric_test_support.h"

using numtest::fill;

namespace {

class TextDumpsTest : public numtest::NumericTest {
 protected:
  std::string path(const char* name) const { return folder_.File(name); }
  testkit::ScratchFolder folder_{"dumps"};
};

TEST_F(TextDumpsTest, MatrixDumpWritesEveryRowOfTheColumnsAsked) {
  Matrix m;
  // The inner lists are columns, so this is a matrix of 3 columns and 2 rows, and row 1 of the
  // dump reads across them: 1, -0.5, 3.
  fill(m, {{1, 2}, {-0.5f, 1e38f}, {3, 4}});
  ASSERT_TRUE(WriteMatrixToFile(path("all.txt").c_str(), &m, 0));
  EXPECT_EQ(testkit::ReadWhole(path("all.txt")),
            "# rows: 2 \t# cols: 3 \twriting 3 cols\r\n"
            "row 1:\t 1.000000e+00 \t -5.000000e-01 \t 3.000000e+00 \t\r\n"
            "row 2:\t 2.000000e+00 \t 1.000000e+38 \t 4.000000e+00 \t\r\n");
  ASSERT_TRUE(WriteMatrixToFile(path("one.txt").c_str(), &m, 1));
  EXPECT_EQ(testkit::ReadWhole(path("one.txt")),
            "# rows: 2 \t# cols: 3 \twriting 1 cols\r\n"
            "row 1:\t 1.000000e+00 \t\r\n"
            "row 2:\t 2.000000e+00 \t\r\n");
  // A limit above the column count, 4 for 3, falls back to writing everything instead of failing.
  ASSERT_TRUE(WriteMatrixToFile(path("over.txt").c_str(), &m, 4));
  EXPECT_EQ(testkit::ReadWhole(path("over.txt")), testkit::ReadWhole(path("all.txt")));
}

TEST_F(TextDumpsTest, VectorDumpWritesPlainValuesBetweenZeroAndHundred) {
  Vector v;
  // The values sit on both sides of the format choice: 0.5 and 99.25 lie strictly between 0 and
  // 100 and print plainly, while the bounds 0 and 100 themselves and the negative value take the
  // exponent form.
  fill(v, {0.5f, 100, 0, -1, 99.25f});
  ASSERT_TRUE(WriteVectorToFile(path("v.txt").c_str(), &v, 0));
  EXPECT_EQ(testkit::ReadWhole(path("v.txt")),
            "vector has # rows: 5 \t\twriting 5 rows\r\n"
            "row 1:\t 0.500000 \r\n"
            "row 2:\t 1.000000e+02 \r\n"
            "row 3:\t 0.000000e+00 \r\n"
            "row 4:\t -1.000000e+00 \r\n"
            "row 5:\t 99.250000 \r\n");
  ASSERT_TRUE(WriteVectorToFile(path("two.txt").c_str(), &v, 2));
  EXPECT_EQ(testkit::ReadWhole(path("two.txt")),
            "vector has # rows: 5 \t\twriting 2 rows\r\n"
            "row 1:\t 0.500000 \r\n"
            "row 2:\t 1.000000e+02 \r\n");
}

TEST_F(TextDumpsTest, BitmapDumpCountsBitsFromOneWhateverTheBaseIndex) {
  // Three clear bits addressed as 5, 6 and 7. Setting index 6 therefore marks the second one,
  // which the dump must call bit 2.
  DataBitmap b(3, false, 5);
  b.SetBit(6, true);
  ASSERT_TRUE(WriteBitmapToFile(path("b.txt").c_str(), &b, 0));
  EXPECT_EQ(testkit::ReadWhole(path("b.txt")),
            "# bits: 3 baseindex:5 \t\twriting 3 bits\r\n"
            "bit 1:\t 0 \r\n"
            "bit 2:\t 1 \r\n"
            "bit 3:\t 0 \r\n");
  EXPECT_EQ(b.GetBaseIndex(), 5u);
  ASSERT_TRUE(WriteBitmapToFile(path("two.txt").c_str(), &b, 2));
  EXPECT_EQ(testkit::ReadWhole(path("two.txt")),
            "# bits: 3 baseindex:5 \t\twriting 2 bits\r\n"
            "bit 1:\t 0 \r\n"
            "bit 2:\t 1 \r\n");
  EXPECT_EQ(testkit::TakeError(), 0u);
}

TEST_F(TextDumpsTest, MarkDumpWritesTheMarksOfTheFirstDimension) {
  NMark marks(ULONG(3), BYTE(1), ULONG(4));
  const BYTE values[] = {2, 0, 3, 1};
  for (ULONG k = 0; k < 4; ++k) marks.Set(values[k], k);
  ASSERT_TRUE(WriteNMarkToFile(path("m.txt").c_str(), &marks, 0));
  EXPECT_EQ(testkit::ReadWhole(path("m.txt")),
            "#dims:1 Size1:4 \t\twriting 4 bits from 1st dim\r\n"
            "idx 0:\t 2 \r\n"
            "idx 1:\t 0 \r\n"
            "idx 2:\t 3 \r\n"
            "idx 3:\t 1 \r\n");
  NMark grid(ULONG(1), BYTE(2), ULONG(2), ULONG(3));
  // The dump walks the first dimension with the second held at 0. The mark at (1, 0) shows up as
  // idx 1, but the one at (0, 2) lies off that line, so idx 0 prints 0.
  grid.Set(1, 1, 0);
  grid.Set(1, 0, 2);
  ASSERT_TRUE(WriteNMarkToFile(path("g.txt").c_str(), &grid, 0));
  EXPECT_EQ(testkit::ReadWhole(path("g.txt")),
            "#dims:2 Size1:2 \t\twriting 2 bits from 1st dim\r\n"
            "idx 0:\t 0 \r\n"
            "idx 1:\t 1 \r\n");
}

TEST_F(TextDumpsTest, NothingIsWrittenWithoutAValueOrAFile) {
  Vector v;
  fill(v, {1});
  EXPECT_FALSE(WriteVectorToFile(path("none.txt").c_str(), nullptr, 0));
  EXPECT_FALSE(WriteMatrixToFile(path("none.txt").c_str(), nullptr, 0));
  EXPECT_FALSE(WriteBitmapToFile(path("none.txt").c_str(), nullptr, 0));
  EXPECT_FALSE(WriteNMarkToFile(path("none.txt").c_str(), nullptr, 0));
  // The value is checked before the path is opened, so a refused dump does not even leave an empty
  // file.
  EXPECT_FALSE(std::filesystem::exists(path("none.txt")));
  // Here the vector is valid and the open fails, because the folder in the path does not exist.
  EXPECT_FALSE(WriteVectorToFile(path("missing/v.txt").c_str(), &v, 0));
}

}  // namespace
