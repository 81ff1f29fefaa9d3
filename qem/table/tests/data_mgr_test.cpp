/*
 * Exercises DataMgr as a table of floats with row and column names, exclusion bitmaps and sorting.
 * Tests usually fill the fixture's manager through load(), act on it, then read cells, names or
 * bits back. Sorting is checked apart from the data: a sort writes its order into a Mapping, which
 * entries() flattens for comparison. Indices start at 1, and index 0 stands for the names.
 * Plain-number cell calls take column then row, while the RowIndex/ColIndex overloads take row
 * first.
 */
#include "qem/table/data_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "qem/tests/qem_fixture.h"
#include "shared/n_vector_float.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

// Shifts the vector's 0-based positions to the list's 1-based ones, so texts[0] becomes name 1.
// The list comes from new and is not deleted here; callers hand it straight to SetData.
MvNames* namesOf(const std::vector<std::string>& texts) {
  MvNames* names = new MvNames(static_cast<ULONG>(texts.size()), 1u);
  for (ULONG k = 0; k < texts.size(); ++k) names->Set(k + 1, texts[k].c_str());
  return names;
}

// A manager over one column of row values (plus a second column of zeros) with row names.
class DataMgrTest : public qemtest::QemFixture {
 protected:
  // Row r takes values[r - 1], so three values give a matrix of 2 columns by 3 rows. Without row
  // names a null list is passed rather than an empty one.
  void load(const std::vector<float>& values, const std::vector<std::string>& rowNames = {}) {
    Matrix* m = new Matrix(2, static_cast<ULONG>(values.size()));
    for (ULONG r = 1; r <= values.size(); ++r) {
      m->Set(1, r, values[r - 1]);
      m->Set(2, r, 0.0f);
    }
    mgr.SetData(m, namesOf({"c1", "c2"}), rowNames.empty() ? nullptr : namesOf(rowNames), nullptr, nullptr);
  }
  static std::vector<ULONG> entries(Mapping& map) {
    std::vector<ULONG> out;
    for (ULONG k = 1; k <= map.GetCount(); ++k) out.push_back(map[k]);
    return out;
  }
  // GoogleTest builds a new fixture object for each test, so changes to this manager don't carry
  // over.
  DataMgr mgr{kDataMatrixHeld};
};

TEST_F(DataMgrTest, ObsoleteTypesArePostedAndHoldNoMatrix) {
  struct Case {
    ULONG type;
    bool three;
    const char* message;
  };
  // Both constructors are covered because each posts its own message; the flag picks which one
  // runs.
  for (const Case& c : {Case{2, false, "DataMgr 1 param constructor has been passed an obsolete DataMatrixType"},
                        Case{7, true, "DataMgr 3 param constructor has been passed an obsolete DataMatrixType"}}) {
    DataMgr none = c.three ? DataMgr(3, 3, c.type) : DataMgr(c.type);
    EXPECT_NE(logText().find(c.message), std::string::npos);
    // The known text shows that GetCellText returns the buffer untouched when there is no matrix,
    // rather than writing a missing mark.
    char buffer[8] = "keep";
    EXPECT_EQ(none.GetRows(), 0u);
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.GetValue(1, 1), 0.0f);
    EXPECT_FALSE(none.SetValue(1, 1, 2.0f));
    EXPECT_STREQ(none.GetCellText(buffer, sizeof buffer, 1, 1, 2, true), "keep");
    EXPECT_EQ(none.GetColMean(1), kMissingFloat);
    EXPECT_FALSE(none.SortRows(1, 1, 3, true, nullptr));
  }
  // The log already holds the messages from the loop, so silence is checked by its length staying
  // the same.
  size_t logged = logText().size();
  DataMgr plain(kDataMatrixNone);
  EXPECT_EQ(logText().size(), logged) << "no matrix asked for, nothing posted";
  DataMgr sized(4, 3, kDataMatrixHeld);
  EXPECT_EQ(sized.GetCols(), 4u);
  EXPECT_EQ(sized.GetRows(), 3u);
}

TEST_F(DataMgrTest, CellTextsFitTheirBuffer) {
  load({2.5f, kMissingFloat, 1e37f});
  char text[32];
  EXPECT_STREQ(mgr.GetCellText(text, sizeof text, 1, 1, 3, true), "2.500");
  EXPECT_STREQ(mgr.GetCellText(text, sizeof text, 1, 1, 2, false), "2.50e+00");
  // 2.5 is exact in binary, so rounding to no decimals is a tie and goes to the even digit, 2.
  EXPECT_STREQ(mgr.GetCellText(text, sizeof text, RowIndex{1}, ColIndex{1}, 0, true), "2");
  EXPECT_STREQ(mgr.GetCellText(text, sizeof text, 1, 2, 3, true), "*");
  EXPECT_STREQ(mgr.GetCellText(text, sizeof text, 9, 9, 3, true), "*") << "past the table";

  // The full text runs to over 40 characters. With a size of 16, 15 of them are kept and the
  // terminator takes the last byte; the '#' filling reveals any write from index 16 on.
  std::ostringstream full;
  full << std::fixed << std::setprecision(6) << static_cast<double>(1e37f);
  char area[64];
  std::memset(area, '#', sizeof area);
  mgr.GetCellText(area, 16, 1, 3, 6, true);
  EXPECT_EQ(std::string(area), full.str().substr(0, 15)) << "cut to the buffer";
  for (size_t k = 16; k < sizeof area; ++k) ASSERT_EQ(area[k], '#') << "written past the buffer at " << k;
}

TEST_F(DataMgrTest, WritesGrowTheMatrixWithItsFillValue) {
  load({1, 2, 3});
  // Must come before the writes, since the cells they add take this value. Writing column 2, row 5
  // extends three rows to five and leaves row 4 at -5 in both columns.
  mgr.GetMatrix()->DefaultFill(-5.0f);
  EXPECT_TRUE(mgr.SetValue(2, 5, 7.0f));
  EXPECT_EQ(mgr.GetRows(), 5u);
  EXPECT_EQ(mgr.GetValue(2, 5), 7.0f);
  EXPECT_EQ(mgr.GetValue(1, 4), -5.0f);
  EXPECT_EQ(mgr.GetValue(2, 4), -5.0f);
  EXPECT_EQ(mgr.GetValue(1, 3), 3.0f) << "old cells kept";
  EXPECT_TRUE(mgr.SetValue(RowIndex{1}, ColIndex{3}, 9.0f));
  EXPECT_EQ(mgr.GetCols(), 3u);
  EXPECT_EQ(mgr.GetValue(RowIndex{1}, ColIndex{3}), 9.0f);
  EXPECT_EQ(mgr.GetValue(3, 2), -5.0f);
  EXPECT_TRUE(mgr.SetCellText(1, 2, "-4.25"));
  // Row 3, column 2 here is the same cell that GetValue(2, 3) reads below.
  EXPECT_TRUE(mgr.SetCellText(RowIndex{3}, ColIndex{2}, "8"));
  EXPECT_EQ(mgr.GetValue(1, 2), -4.25f);
  EXPECT_EQ(mgr.GetValue(2, 3), 8.0f);
  EXPECT_FALSE(mgr.SetValue(0, 1, 1.0f)) << "the name column holds no values";
  mgr.Clear();
  EXPECT_EQ(mgr.GetRows(), 0u);
  EXPECT_EQ(mgr.GetCols(), 0u);
}

TEST_F(DataMgrTest, ResetCellNamesOrEmpties) {
  load({1, 2, 3}, {"r1", "r2", "r3"});
  // Hands the manager the matrix it already holds, so SetData has to keep that matrix alive while
  // replacing the names.
  mgr.SetData(mgr.GetMatrix(), namesOf({"a", "b", "c"}), nullptr, nullptr, nullptr);
  mgr.GetMatrix()->Resize(3, 3);
  // ResetCell takes row then column, the reverse of GetValue. Row 0 resets a column name, column 0
  // a row name, and (0, 0) leaves the data as it was.
  mgr.ResetCell(0, 3);
  EXPECT_STREQ(mgr.GetColName(3), "var3");
  EXPECT_STREQ(mgr.GetColName(1), "a");
  EXPECT_STRNE(mgr.GetRowName(2), nullptr) << "null row names became a list of the matrix's size";
  mgr.ResetCell(2, 0);
  EXPECT_STREQ(mgr.GetRowName(2), "smp2");
  mgr.ResetCell(0, 0);
  EXPECT_EQ(mgr.GetValue(1, 2), 2.0f);
  mgr.ResetCell(2, 1);
  EXPECT_EQ(mgr.GetValue(1, 2), kMissingFloat);
  EXPECT_EQ(mgr.GetValue(1, 1), 1.0f);
}

TEST_F(DataMgrTest, ColumnTruncationAndMean) {
  load({1.7f, -2.5f, 6.9f});
  // Truncation goes toward zero, so -2.5 becomes -2 and not -3. The mean below is taken from the
  // truncated values: 5 / 3.
  mgr.TruncCol(1);
  EXPECT_EQ(mgr.GetValue(1, 1), 1.0f);
  EXPECT_EQ(mgr.GetValue(1, 2), -2.0f);
  EXPECT_EQ(mgr.GetValue(1, 3), 6.0f);
  EXPECT_FLOAT_EQ(mgr.GetColMean(1), (1.0f - 2.0f + 6.0f) / 3.0f);
  EXPECT_EQ(mgr.GetColMean(9), kMissingFloat);
}

TEST_F(DataMgrTest, ExclusionBitsCountFromTheBitmapsFirstIndex) {
  load({1, 2, 3});
  EXPECT_FALSE(mgr.IsColExcluded(1)) << "no bitmap";
  // Column c sits at bit base + c - 1, so column 2 is bit 1 with base 0 and bit 2 with base 1. The
  // answers must be the same for both.
  for (ULONG base : {0u, 1u}) {
    DataBitmap* cols = new DataBitmap(2, false, base);
    cols->SetBit(base + 1, true);
    mgr.SetColBitmap(cols);
    EXPECT_FALSE(mgr.IsColExcluded(1));
    EXPECT_TRUE(mgr.IsColExcluded(2));
    EXPECT_FALSE(mgr.IsColExcluded(3)) << "outside the bitmap";
    mgr.SetColExcluded(1, true);
    mgr.SetColExcluded(2, false);
    EXPECT_TRUE(mgr.IsColExcluded(1));
    EXPECT_FALSE(mgr.IsColExcluded(2));
  }
  DataBitmap* rows = new DataBitmap(3, true, 1);
  mgr.SetRowBitmap(rows);
  EXPECT_TRUE(mgr.IsRowExcluded(3));
  mgr.SetRowBitmap(nullptr);
  EXPECT_FALSE(mgr.IsRowExcluded(3));
}

TEST_F(DataMgrTest, SortOfOneElementLeavesTheMapAlone) {
  load({3, 1, 2});
  Mapping map(3, nullptr, 1);
  // 99 is a marker that is no valid row; it would be lost if a refused sort reset or rewrote the
  // map.
  map[2] = 99;
  EXPECT_FALSE(mgr.SortRows(1, 2, 2, true, &map));
  EXPECT_EQ(entries(map), (std::vector<ULONG>{1, 99, 3}));
  EXPECT_FALSE(mgr.SortRows(1, 2, 4, true, &map)) << "past the last row";
  EXPECT_FALSE(mgr.SortRows(3, 1, 3, true, &map)) << "no such key column";
  EXPECT_EQ(entries(map), (std::vector<ULONG>{1, 99, 3}));
}

TEST_F(DataMgrTest, SortByValueKeepsNearTiesInTheirFormerOrder) {
  // Rows 2, 4 and 5 lie within single-precision epsilon of one another.
  load({3.0f, 1e-7f, 5.0f, 0.0f, 5e-8f});
  struct Case {
    bool ascending;
    std::vector<ULONG> map;
  };
  for (const Case& c : {Case{true, {2, 4, 5, 1, 3}}, Case{false, {3, 1, 2, 4, 5}}}) {
    Mapping map(5, nullptr, 1);
    EXPECT_TRUE(mgr.SortRows(1, 1, 5, c.ascending, &map));
    EXPECT_EQ(entries(map), c.map) << (c.ascending ? "ascending" : "descending");
  }
  EXPECT_EQ(mgr.GetValue(1, 1), 3.0f) << "the data stay; the map moves them";
  // Only positions 3 to 5 are sorted: rows 4 and 5 move ahead of row 3, whose value is 5, and
  // positions 1 and 2 keep their entries.
  Mapping part(5, nullptr, 1);
  EXPECT_TRUE(mgr.SortRows(1, 3, 5, true, &part));
  EXPECT_EQ(entries(part), (std::vector<ULONG>{1, 2, 4, 5, 3}));
  Mapping same(5, nullptr, 1);
  EXPECT_FALSE(mgr.SortRows(1, 4, 5, true, &same)) << "a near tie does not move";
  EXPECT_EQ(entries(same), (std::vector<ULONG>{1, 2, 3, 4, 5}));
}

TEST_F(DataMgrTest, SortByNameUsesTheUserSortOrder) {
  // Equal values leave the names alone to decide the order. Ascending gives a, A, b, B, co-op:
  // letters compare first and case only splits equals, lower case ahead, where a plain byte
  // comparison would put both capitals first.
  load({0, 0, 0, 0, 0}, {"b", "A", "a", "B", "co-op"});
  Mapping up(5, nullptr, 1), down(5, nullptr, 1);
  EXPECT_TRUE(mgr.SortRows(0, 1, 5, true, &up));
  EXPECT_EQ(entries(up), (std::vector<ULONG>{3, 2, 1, 4, 5}));
  EXPECT_TRUE(mgr.SortRows(0, 1, 5, false, &down));
  EXPECT_EQ(entries(down), (std::vector<ULONG>{5, 4, 1, 2, 3}));
  Mapping cols(2, nullptr, 1);
  EXPECT_TRUE(mgr.SortCols(0, 1, 2, false, &cols)) << "by column name, c2 first";
  EXPECT_EQ(entries(cols), (std::vector<ULONG>{2, 1}));
}

TEST_F(DataMgrTest, SortColumnsByAKeyRow) {
  Matrix* m = new Matrix(4, 2);
  // Ascending by row 2 gives columns 2 (-1) and 4 (0), then 1 and 3, which tie at 4 and keep their
  // order. Row 1 is all zeros, so sorting by it moves nothing and returns false, even with no map
  // given.
  const float row2[] = {4, -1, 4, 0};
  for (ULONG c = 1; c <= 4; ++c) {
    m->Set(c, 1, 0.0f);
    m->Set(c, 2, row2[c - 1]);
  }
  mgr.SetData(m, nullptr, nullptr, nullptr, nullptr);
  Mapping map(4, nullptr, 1);
  EXPECT_TRUE(mgr.SortCols(2, 1, 4, true, &map));
  EXPECT_EQ(entries(map), (std::vector<ULONG>{2, 4, 1, 3}));
  EXPECT_FALSE(mgr.SortCols(1, 1, 4, true, nullptr)) << "all equal";
}

}  // namespace
