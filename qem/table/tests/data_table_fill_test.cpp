// The fills of missing values: the interpolation's gaps and ends, medians and means against
// values worked by hand, the value and mask fills' column rules, and the low-rank fill against
// the hidden cells of a matrix of known rank.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/library/library_state.h"
#include "qem/table/tests/grid_edit_fixture.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

using qemtest::kMiss;
using Rows = std::vector<std::vector<float>>;

// One column of the given values as rows of the main data.
Rows asColumn(const std::vector<float>& v) {
  Rows out;
  for (float x : v) out.push_back({x});
  return out;
}

class DataTableFillTest : public qemtest::GridEditFixture {};

TEST_F(DataTableFillTest, InterpolationFillsGapsLinearlyAndEndsFlat) {
  struct Case {
    std::vector<float> in, out;
  };
  // In the first case the step is (7 - 1) / 3 = 2, which gives 3 and 5. A gap at an end has one
  // neighbour and copies it, and a column with no value at all stays missing.
  for (const Case& k : std::vector<Case>{{{1, kMiss, kMiss, 7}, {1, 3, 5, 7}},
                                         {{kMiss, kMiss, 4}, {4, 4, 4}},
                                         {{2, kMiss}, {2, 2}},
                                         {{kMiss, kMiss}, {kMiss, kMiss}}}) {
    DataTable& t = open(1, 0, 0, asColumn(k.in));
    selectColumns({{1, 1}});
    t.FillInterpolated(dc);
    EXPECT_EQ(column(1), k.out) << k.in.size();
  }
}

TEST_F(DataTableFillTest, InterpolationAlongRowsStaysInTheXBlock) {
  // X 1-3, class 4: the class cell right of the X block keeps its gap.
  DataTable& t = open(3, 1, 0, {{2, kMiss, 6, kMiss}});
  // Cell 2 lies between 2 and 6 and becomes 4. Flat filling at the end would turn column 4 into 6
  // if the class column took part.
  selectRows({{1, 1}});
  t.FillInterpolated(dc);
  EXPECT_EQ(row(1), (std::vector<float>{2, 4, 6, kMiss}));
  selectBlocks({{1, 1, 4, 1, 3}});
  // The row fill has just closed this gap, so it is opened again. Otherwise a fill that does
  // nothing could not be told from one that writes.
  t.Data().SetValue(2, 1, kMiss);
  t.FillInterpolated(dc);
  EXPECT_EQ(t.Data().GetValue(2, 1), kMiss) << "a cell block fills nothing";
}

TEST_F(DataTableFillTest, MediansAndMeansByColumn) {
  struct Case {
    std::vector<float> in;
    float median, mean;
  };
  // Worked by hand: 1, 2, 3, 10 has an even count, so the median is (2 + 3) / 2 = 2.5 and the mean
  // 16 / 4 = 4. The odd count 1, 2, 3 gives 2 for both. With nothing present there is nothing to
  // average and the gaps stay.
  for (const Case& k : std::vector<Case>{{{3, 1, kMiss, 2, 10}, 2.5f, 4.0f},
                                         {{3, kMiss, 1, 2}, 2.0f, 2.0f},
                                         {{kMiss, kMiss}, kMiss, kMiss}}) {
    DataTable& t = open(1, 0, 0, asColumn(k.in));
    selectColumns({{1, 1}});
    t.FillMedian(dc);
    for (size_t r = 0; r < k.in.size(); ++r)
      EXPECT_EQ(t.Data().GetValue(1, ULONG(r + 1)), k.in[r] == kMiss ? k.median : k.in[r]);
    // The median fill has closed the gaps, so the mean needs the table opened afresh from the same
    // input.
    open(1, 0, 0, asColumn(k.in));
    selectColumns({{1, 1}});
    grid_->FillMean(dc);
    for (size_t r = 0; r < k.in.size(); ++r)
      EXPECT_EQ(grid_->Data().GetValue(1, ULONG(r + 1)), k.in[r] == kMiss ? k.mean : k.in[r]);
  }
}

TEST_F(DataTableFillTest, RowMeansAndMediansReadOnlyTheXBlock) {
  // X 1-3 and a Y column of 100: the Y value takes no part and its gap stays.
  DataTable& t = open(3, 0, 1, {{1, kMiss, 4, 100}, {kMiss, 2, 8, kMiss}});
  selectRows({{1, 2}});
  // Row 1 gives (1 + 4) / 2 = 2.5; with the Y value it would be 105 / 3 = 35. Row 2 gives (2 + 8)
  // / 2 = 5.
  t.FillMean(dc);
  EXPECT_EQ(row(1), (std::vector<float>{1, 2.5f, 4, 100}));
  EXPECT_EQ(row(2), (std::vector<float>{5, 2, 8, kMiss}));
}

TEST_F(DataTableFillTest, ValueAndMaskFillsFollowTheColumnSelection) {
  Rows cells{{kMiss, kMiss, 3}, {4, kMiss, kMiss}};
  DataTable& t = open(3, 0, 0, cells);
  selectRows({{1, 1}});
  t.FillWithValue(dc, 9);
  EXPECT_EQ(row(1), (std::vector<float>{kMiss, kMiss, 3})) << "no column selected: nothing changes";

  // The column joins the selected row 1, and the fill writes where the two cross. Cell (2, 1)
  // becomes 9, while the gap in column 1 of the same row stays.
  t.SelectColumn(nullptr, 2);
  t.FillWithValue(dc, 9);
  EXPECT_EQ(row(1), (std::vector<float>{kMiss, 9, 3}));
  EXPECT_EQ(row(2), (std::vector<float>{4, kMiss, kMiss})) << "row 2 is not selected";

  open(3, 0, 0, cells);
  selectRows({{1, 2}});
  grid_->SelectColumn(nullptr, 3);
  // The mask writes into gaps alone: 1 in a selected column and 0 in the others. So the gap at
  // column 3 of row 2 becomes 1, the remaining gaps 0, and the values 3 and 4 are kept.
  grid_->FillAsMask(dc);
  EXPECT_EQ(row(1), (std::vector<float>{0, 0, 3}));
  EXPECT_EQ(row(2), (std::vector<float>{4, 0, 1}));
}

TEST_F(DataTableFillTest, ZeroFillWritesEveryMissingCellOfEveryRange) {
  DataTable& t = open(3, 0, 0, {{kMiss, 1, kMiss}, {kMiss, kMiss, 2}});
  // A range reads first column, first row, last column, last row, kind. These are column 1 over
  // rows 1 and 2, and the single cell (3, 1), so the gap at column 2 of row 2 lies outside both.
  selectBlocks({{1, 1, 1, 2, 3}, {3, 1, 3, 1, 3}});
  t.FillZero(dc);
  EXPECT_EQ(row(1), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(row(2), (std::vector<float>{0, kMiss, 2}));
  EXPECT_TRUE(t.IsDataChanged());
}

// Eight samples of six variables: offsets plus two factors, so the centred matrix has rank 2.
Eigen::MatrixXf rankTwo() {
  // The fixed seed makes the matrix the same from run to run. The standard does not fix the
  // numbers a distribution draws, so the test checks the rank itself and does not rely on
  // particular values.
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> u(-1, 1);
  Eigen::MatrixXf scores(8, 2), loadings(6, 2);
  for (int i = 0; i < scores.size(); ++i) scores.data()[i] = u(gen);
  for (int i = 0; i < loadings.size(); ++i) loadings.data()[i] = u(gen);
  Eigen::MatrixXf x = scores * loadings.transpose();
  for (int c = 0; c < 6; ++c) x.col(c).array() += 0.5f * float(c + 1);
  return x;
}

TEST_F(DataTableFillTest, LowRankFillRecoversHiddenCells) {
  Eigen::MatrixXf full = rankTwo();
  // Singular values come in descending order, so index 2 is the third. It must vanish beside the
  // first for two factors to explain the centred data.
  Eigen::JacobiSVD<Eigen::MatrixXf> svd(full.rowwise() - full.colwise().mean());
  ASSERT_LT(svd.singularValues()(2), 1e-4f * svd.singularValues()(0)) << "the fixture has rank 2 after centring";
  struct Hidden {
    int row, col;
  };
  // Rows and columns count from 0 here. No two gaps share a row or a column, so the affected
  // columns each keep seven of their eight values.
  std::vector<Hidden> hidden{{1, 0}, {4, 3}, {6, 5}};
  Rows cells(8, std::vector<float>(6));
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 6; ++c) cells[r][c] = full(r, c);
  for (Hidden h : hidden) cells[h.row][h.col] = kMiss;

  // The estimate of the factor count from the fill's own start: column means in the gaps, centred.
  Matrix start(6, 8);
  // Matrix takes the column first and counts from 1, hence the swapped and shifted indices. A gap
  // gets the mean of the values present, which leaves the column's mean unchanged, so after
  // centring the gap stands at 0.
  for (int c = 0; c < 6; ++c) {
    double sum = 0;
    int n = 0;
    for (int r = 0; r < 8; ++r)
      if (cells[r][c] != kMiss) sum += cells[r][c], ++n;
    for (int r = 0; r < 8; ++r) start.Set(c + 1, r + 1, cells[r][c] == kMiss ? float(sum / n) : cells[r][c]);
  }
  Vector offsets, factors;
  ASSERT_TRUE(ColScaleData(SCALING_MEAN_CENTER, &start, &offsets, &factors));
  // The bootstrap draws at random. Seeding with 11 here and again before the fill starts both from
  // the same draws, so the count of 2 checked here speaks for the fill as well.
  SeedFactorBootstrap(11);
  ASSERT_EQ(OptimalFacBootstrap(&start, 5), 2);

  DataTable& t = open(6, 0, 0, cells);
  SeedFactorBootstrap(11);
  ASSERT_TRUE(t.FillSVD(dc));
  // The table held kMiss in these cells, so agreement with the full matrix to 0.001 can come only
  // from the factors. The cells that were present are compared for exact equality below.
  for (Hidden h : hidden)
    EXPECT_NEAR(t.Data().GetValue(ULONG(h.col + 1), ULONG(h.row + 1)), full(h.row, h.col), 1e-3f)
        << h.row << "," << h.col;
  EXPECT_EQ(t.Data().GetValue(1, 1), full(0, 0)) << "present cells stay";
}

TEST_F(DataTableFillTest, LowRankFillRefusals) {
  auto square = [](int cols, int rows, bool gap) {
    Rows cells(rows, std::vector<float>(cols, 1));
    // The term (r * r) % 5 makes the rows advance unevenly: with 5 columns they begin at 0, 6, 14,
    // 19 and 21. The gap, if wanted, is at column 2 of row 2.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) cells[r][c] = float(r * cols + c + (r * r) % 5);
    if (gap) cells[1][1] = kMiss;
    return cells;
  };
  DataTable& t = open(4, 0, 0, square(4, 4, true));
  ULONG shown = boxesShown();
  EXPECT_FALSE(t.FillSVD(dc));
  char text[256];
  // The expected text is built from the same language string as the box, with 4 and 5 put in.
  std::snprintf(text, sizeof text, qemLangStr(10187), 4, 5);
  expectBox(shown, 10201, text, 16);
  // A language string without its number would still match itself in the box, so the number is
  // looked for separately.
  EXPECT_NE(std::string(text).find('4'), std::string::npos);

  open(5, 0, 0, square(5, 3, true));
  shown = boxesShown();
  grid_->FillSVD(dc);
  // The outcome of the fill is left open here. It may show no box or one with another text, but
  // not the message about size.
  EXPECT_TRUE(boxesShown() == shown || lastBox().text != text) << "5 by 3 is not too small";

  open(5, 0, 0, square(5, 5, false));
  shown = boxesShown();
  EXPECT_FALSE(grid_->FillSVD(dc));
  expectBox(shown, 10201, qemLangStr(10190), 16);

  // Six columns are given, five X and one Y, so the selected column 6 is the Y column. The gap at
  // (2, 2) must survive the refusal.
  open(5, 0, 1, square(6, 5, true));
  selectColumns({{6, 6}});
  shown = boxesShown();
  EXPECT_FALSE(grid_->FillSVD(dc));
  expectBox(shown, 10201, "All selected variables must be in the xblock.", 16);
  EXPECT_EQ(grid_->Data().GetValue(2, 2), kMiss);
}

TEST_F(DataTableFillTest, StateRulesFollowTheRangesAndTheGaps) {
  // X 1-3 with a gap at (2, 1), Y 4 complete.
  DataTable& t = open(3, 0, 1, {{1, kMiss, 3, 4}, {5, 6, 7, 8}});
  // The flag mean stands for both the mean and the median fill. The remaining flags each stand for
  // one command.
  struct Case {
    const char* what;
    std::function<void()> select;
    bool zero, mean, interpolated, svd, value, mask;
  };
  // Column 4 has no gap, so no fill is offered there. The value fill is off for row 1 alone, which
  // matches its doing nothing without a selected column, and the low-rank fill is offered for the
  // whole table but not for a part of it.
  std::vector<Case> cases{
      {"row 1", [&] { selectRows({{1, 1}}); }, true, true, true, false, false, true},
      {"column 2", [&] { selectColumns({{2, 2}}); }, true, true, true, false, false, false},
      {"column 4", [&] { selectColumns({{4, 4}}); }, false, false, false, false, false, false},
      {"whole table",
       [&] {
         t.ClearSelection(nullptr, false);
         t.SelectAll(nullptr);
       },
       true, false, false, true, true, false},
  };
  for (const Case& k : cases) {
    k.select();
    EXPECT_EQ(t.FillEnabled("FillZero"), k.zero) << k.what;
    EXPECT_EQ(t.FillEnabled("FillMean"), k.mean) << k.what;
    EXPECT_EQ(t.FillEnabled("FillMedian"), k.mean) << k.what;
    EXPECT_EQ(t.FillEnabled("FillInterpolated"), k.interpolated) << k.what;
    EXPECT_EQ(t.FillEnabled("FillSVD"), k.svd) << k.what;
    EXPECT_EQ(t.FillEnabled("FillValueDlg"), k.value) << k.what;
    EXPECT_EQ(t.FillEnabled("FillAsMask"), k.mask) << k.what;
  }
}

TEST_F(DataTableFillTest, EveryWrittenRangeIsConfirmed) {
  DataTable& t = open(2, 0, 0, {{kMiss, kMiss}, {1, 2}});
  ULONG set = makeSet("A", {}, {});
  BaseRes* res = new BaseRes(new PCAResTR);
  res->SetHXcl(set);
  ASSERT_TRUE(qemXSMGet(set)->AddAlgResRoot(qemCreateDatum("R", res)));
  // Cells past the table touch every stored result; the current range is the harmless one.
  t.ClearSelection(nullptr, false);
  // Each range is a heap copy handed over with the function that deletes it, as the list holds
  // untyped pointers.
  auto add = [&](TableRange r) { t.Ranges()->Add(new TableRange(r), [](void* p) { delete static_cast<TableRange*>(p); }); };
  // Column 3 lies past the two columns of the table and is added first. A check of the current
  // range alone, column 1, would miss it.
  add({3, 1, 3, 2, 1});
  add({1, 1, 1, 2, 1});
  // The answer is queued before the fill, which needs it while the box is up.
  platform::QueueMessageBoxAnswer(IDNO);
  ULONG shown = boxesShown();
  t.FillMean(dc);
  EXPECT_EQ(boxesShown(), shown + 1);
  EXPECT_EQ(row(1), (std::vector<float>{kMiss, kMiss})) << "a refusal writes nothing";
  EXPECT_TRUE(qemAlgResultsExist());
}

// An algorithm whose results use every value of the data.
struct UsesEverything : AlgorithmServer {
  // The arguments are ignored, so a stored result counts as touched wherever a cell is written.
  bool AlgResultUsesValuesInRange(AlgResultID*, TransformOptionsTR*, ULONG, ULONG, ULONG, ULONG) override { return true; }
};

TEST_F(DataTableFillTest, LowRankFillAsksBeforeReplacingCellsResultsUsed) {
  LibraryState& s = qemLibraryState();
  s.algorithms = new AlgSetManager;
  s.algorithms->AddRef();
  MvName* algName = new MvName("ALGU", 0);
  algName->AddRef();
  s.algorithms->Add(1, algName, new UsesEverything, 1);
  algName->Release();
  Rows cells(6, std::vector<float>(5));
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 5; ++c) cells[r][c] = float((r + 1) * (c + 1) + (r * c) % 3);
  cells[2][1] = kMiss;
  DataTable& t = open(5, 0, 0, cells);
  ULONG set = makeSet("A", {}, {});
  BaseRes* res = new BaseRes(new PCAResTR);
  res->SetHXcl(set);
  // The datum bears the same name, ALGU, as the algorithm registered above.
  ULONG h = qemCreateDatum("ALGU", res);
  ASSERT_TRUE(qemAddDatum(h, "TransformOptions", new TransformOptions, nullptr, false));
  ASSERT_TRUE(qemXSMGet(set)->AddAlgResRoot(h));

  // The refusal comes first because it must leave both the gap and the result in place, which
  // gives the acceptance the same start. After IDYES the gap is filled and the stored result is
  // gone.
  for (int answer : {IDNO, IDYES}) {
    platform::QueueMessageBoxAnswer(answer);
    ULONG shown = boxesShown();
    SeedFactorBootstrap(3);
    EXPECT_EQ(t.FillSVD(dc), answer == IDYES);
    expectBox(shown, 10202, qemLangStr(10214), 36);
    EXPECT_EQ(t.Data().GetValue(2, 3) == kMiss, answer == IDNO);
    EXPECT_EQ(qemAlgResultsExist(), answer == IDNO);
  }
  // The library state is shared by the whole process, so the manager is taken out again before the
  // next test.
  s.algorithms->Release();
  s.algorithms = nullptr;
}

}  // namespace
