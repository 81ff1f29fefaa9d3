/*
 * Checks where the multiplot's layout puts its sub-plots: in grids, in partly filled triangles and
 * in the scatter matrix. A test makes an array for a display mode, runs Layout or the first
 * drawing, then compares the sub-plot rectangles, the cell matrix and the display sizes sent to
 * the cells with values worked out here. The matrix tests go on to the variables each cell plots,
 * the axis labels and the stored preferences. Tests that try several modes drop the plot and its
 * records between rounds.
 */
#include <gtest/gtest.h>

#include "qem/views/tests/array_plot_fixture.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/block_functions.h"
#include "shared/n_vector_int.h"
#include "testing/mv_canvas.h"
#include "velmar/numerics/matrix.h"

namespace arraytest {
namespace {

class ArrayPlotLayoutTest : public ArrayPlotFixture {
 protected:
  // The cell of sub-plot k in a grid of the given rows and columns over r, as the layout spaces it.
  static _IRC gridCell(_IRC r, LONG rows, LONG columns, LONG k) {
    // One spacing of 4 leads each side and one follows each cell. 640 pixels over three columns
    // give 636 / 3 - 4 = 208, and 480 over two rows give 476 / 2 - 4 = 234. Pixels lost in the
    // division stay unused at the right and bottom.
    LONG w = (r.right - r.left - 4) / columns - 4, h = (r.bottom - r.top - 4) / rows - 4;
    LONG left = r.left + (w + 4) * (k % columns) + 4, top = r.top + (h + 4) * (k / columns) + 4;
    return _IRC{left, top, left + w, top + h};
  }
  void expectCell(ULONG k, _IRC want) {
    const _IRC& got = plot->GetSubPlot(k)->GetRect();
    EXPECT_EQ(got.left, want.left) << "sub-plot " << k;
    EXPECT_EQ(got.top, want.top) << "sub-plot " << k;
    EXPECT_EQ(got.right, want.right) << "sub-plot " << k;
    EXPECT_EQ(got.bottom, want.bottom) << "sub-plot " << k;
  }
};

TEST_F(ArrayPlotLayoutTest, BestRatioPicksTwoRowsOfThreeForSixPlots) {
  // Two rows of three make cells of 208 by 234; three rows of two would make them 314 by 154, much
  // further from square.
  ArrayPlot* a = makeArray(6, 4);
  a->Layout(a->GetPlotRect(), nullptr);
  EXPECT_EQ(a->GetRows(), 2u);
  EXPECT_EQ(a->GetColumns(), 3u);
  // Index 4 is column 1, row 1, counted from 0: left 212 + 4, top 238 + 4.
  expectCell(4, _IRC{216, 242, 424, 476});
  for (ULONG k = 0; k < 6; ++k) {
    const _IRC& c = plot->GetSubPlot(k)->GetRect();
    EXPECT_EQ(c.right - c.left, 208) << k;
    EXPECT_EQ(c.bottom - c.top, 234) << k;
  }
}

TEST_F(ArrayPlotLayoutTest, FixedModesGiveTheirRowsAndColumns) {
  struct Case {
    ULONG mode;
    ULONG rows, columns;
  };
  // Mode 7 fixes two rows, 8 two columns, 5 one column and 6 one row. The other count is rounded
  // up, so five plots in two rows need three columns.
  const Case cases[] = {{7, 2, 3}, {8, 3, 2}, {5, 5, 1}, {6, 1, 5}};
  for (const Case& c : cases) {
    ArrayPlot* a = makeArray(5, c.mode);
    a->Layout(a->GetPlotRect(), nullptr);
    EXPECT_EQ(a->GetRows(), c.rows) << "mode " << c.mode;
    EXPECT_EQ(a->GetColumns(), c.columns) << "mode " << c.mode;
    for (ULONG k = 0; k < 5; ++k)
      expectCell(k, gridCell(a->GetPlotRect(), static_cast<LONG>(c.rows), static_cast<LONG>(c.columns),
                             static_cast<LONG>(k)));
    // makeArray overwrites plot, so the old one must go first. The records are cleared after it,
    // because the views hold references into them, and before the next round, because a new plot
    // could get the address of an old one and inherit its record.
    delete plot;
    plot = nullptr;
    cells.clear();
  }
}

TEST_F(ArrayPlotLayoutTest, ATinyViewHidesEverySubPlot) {
  // Best ratio fails at 20 pixels (six in a row); the fixed grids only at 12 (three across).
  const std::pair<ULONG, LONG> cases[] = {{4, 20}, {0, 12}, {7, 12}};
  // By the spacing of gridCell, six cells across 20 pixels are 16 / 6 - 4 = -2 wide, while three
  // across still get 16 / 3 - 4 = 1. At 12 pixels three across fail as well: 8 / 3 - 4 = -2.
  for (auto [mode, side] : cases) {
    ArrayPlot* a = makeArray(6, mode, _IRC{0, 0, side, side});
    a->Layout(a->GetPlotRect(), nullptr);
    for (ULONG k = 0; k < 6; ++k) {
      expectCell(k, _IRC{0, 0, 0, 0});
      // An assertion that stops the test, since back() on an empty vector is undefined.
      ASSERT_FALSE(cell(k).displaySizes.empty()) << "mode " << mode;
      EXPECT_EQ(cell(k).displaySizes.back(), 1u) << "mode " << mode;
    }
    delete plot;
    plot = nullptr;
    cells.clear();
  }
}

TEST_F(ArrayPlotLayoutTest, AllCellsDrawAtTheSmallestSizeAnyOfThemCanTake) {
  ArrayPlot* a = makeArray(3, 6);
  // 0 counts as no answer and is left out of the minimum, so 3, 0 and 2 give 2. The comparison
  // with a one-element vector also checks that each cell is told just once.
  cell(0).best = 3, cell(1).best = 0, cell(2).best = 2;
  a->Layout(a->GetPlotRect(), nullptr);
  for (ULONG k = 0; k < 3; ++k) EXPECT_EQ(cell(k).displaySizes, std::vector<ULONG>{2}) << k;
  // The sizes are cleared so that only the second layout counts. With no usable answer the layout
  // falls back to 3.
  for (ULONG k = 0; k < 3; ++k) cell(k).best = 0, cell(k).displaySizes.clear();
  a->Layout(a->GetPlotRect(), nullptr);
  for (ULONG k = 0; k < 3; ++k) EXPECT_EQ(cell(k).displaySizes, std::vector<ULONG>{3}) << "none answers " << k;
}

TEST_F(ArrayPlotLayoutTest, TriangleModesLeaveCellsPastTheCountEmpty) {
  // Four plots fill a triangle of three rows partly; the filling order of each mode, by (column, row).
  struct Case {
    ULONG mode;
    std::vector<std::pair<ULONG, ULONG>> order;
  };
  // Modes 0 and 1 go left to right and down from the top row, in the lower and the upper triangle.
  // Mode 2 starts at the bottom left and works upwards; mode 3 starts at the top right and fills
  // each row from the right.
  const Case cases[] = {{0, {{1, 1}, {1, 2}, {2, 2}, {1, 3}}},
                        {1, {{1, 1}, {2, 1}, {3, 1}, {2, 2}}},
                        {2, {{1, 3}, {1, 2}, {2, 2}, {1, 1}}},
                        {3, {{3, 1}, {3, 2}, {2, 2}, {3, 3}}}};
  for (const Case& c : cases) {
    ArrayPlot* a = makeArray(4, c.mode);
    a->Layout(a->GetPlotRect(), nullptr);
    Matrix* m = a->GetCellMatrix();
    ASSERT_NE(m, nullptr);
    // Two rows of a triangle hold 3 plots and three hold 6, so four plots need the third row and
    // leave two cells empty.
    ASSERT_EQ(m->GetCols(), 3u);
    int filled = 0;
    for (ULONG col = 1; col <= 3; ++col)
      for (ULONG row = 1; row <= 3; ++row) filled += m->Get(col, row) < ArrayPlot::kEmptyCell;
    EXPECT_EQ(filled, 4) << "mode " << c.mode;
    for (ULONG k = 0; k < 4; ++k) {
      // The matrix stores sub-plot indexes as floats, which hold such small whole numbers exactly,
      // so plain equality will do.
      EXPECT_EQ(m->Get(c.order[k].first, c.order[k].second), static_cast<float>(k)) << "mode " << c.mode << " k " << k;
      LONG w = (640 - 4) / 3 - 4, h = (480 - 4) / 3 - 4;
      LONG left = 4 + (w + 4) * static_cast<LONG>(c.order[k].first - 1);
      LONG top = 4 + (h + 4) * static_cast<LONG>(c.order[k].second - 1);
      expectCell(k, _IRC{left, top, left + w, top + h});
    }
    delete plot;
    plot = nullptr;
    cells.clear();
  }
}

TEST_F(ArrayPlotLayoutTest, ALoneSubPlotOfAnArrayTakesTheWholeRectangle) {
  ArrayPlot* a = makeArray(1, 4, _IRC{10, 20, 300, 200});
  a->Layout(a->GetPlotRect(), nullptr);
  // No spacing is kept here; as a grid of one the cell would be 14, 24, 296, 196.
  expectCell(0, _IRC{10, 20, 300, 200});
}

using ScatterMatrixTest = ScatterMatrixFixture;

TEST_F(ScatterMatrixTest, ShowsTheFirstFiveVariablesAsALowerTriangleOfPairs) {
  testkit::MvCanvas canvas(640, 480, 0xFFFFFF);
  ArrayPlot* a = makeMatrix(&canvas.dc);
  EXPECT_EQ(a->GetSubplotColumns(), 4u);
  // The list has an entry for each variable of the table, with its number counted from 1: positive
  // when shown, negative when not. Here it runs 1 to 5, then -6 to -10.
  NVectorInt* shown = view->SubplotsShowableIdxMultiP_Ref();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->NumElements(), 10u);
  for (ULONG k = 0; k < 10; ++k)
    EXPECT_EQ(shown->Get(k), k < 5 ? static_cast<int32_t>(k + 1) : -static_cast<int32_t>(k + 1)) << k;
  EXPECT_EQ(a->GetShownVariables(), 5);
  // Five variables make 5 x 4 / 2 = 10 pairs; that the table also has ten variables is chance.
  ASSERT_EQ(plot->NumSubPlots(), 10u);
  EXPECT_EQ(a->GetRows(), 4u);
  EXPECT_EQ(a->GetColumns(), 4u);
  Matrix* m = a->GetCellMatrix();
  ASSERT_NE(m, nullptr);
  // Row j holds columns 1 to j; the cell in column i, row j plots variable i across and j + 1 up.
  for (ULONG j = 1; j <= 4; ++j)
    for (ULONG i = 1; i <= 4; ++i) {
      float k = m->Get(i, j);
      if (i > j) {
        EXPECT_EQ(k, ArrayPlot::kEmptyCell) << i << "," << j;
        continue;
      }
      // For column 2, row 3 the index is 3 x 2 / 2 + 2 - 1 = 4, and that cell plots variable 2
      // across and 4 up. Stopping on a mismatch keeps a wrong value from being used as an index
      // below.
      ASSERT_EQ(k, static_cast<float>(j * (j - 1) / 2 + i - 1)) << i << "," << j;
      ViewInfo* v = plot->GetSubPlot(static_cast<ULONG>(k))->PDGetViewInfo();
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->IdxAxisXScat(), i) << i << "," << j;
      EXPECT_EQ(v->IdxAxisYScat(), j + 1) << i << "," << j;
      EXPECT_EQ(plot->GetSubPlot(static_cast<ULONG>(k))->GetPlotDescriptor()->GetViewID(), 4u);
    }
}

TEST_F(ScatterMatrixTest, TheLabelBandIsKeptAndLabelsTurnToNumbersByColumnsAndRowsApart) {
  testkit::MvCanvas canvas(640, 480, 0xFFFFFF);
  ArrayPlot* a = makeMatrix(&canvas.dc);
  const LONG band = a->LabelBand(&canvas.dc);
  SIZE s{0, 0};
  qemArrayPlotShared().axisLabels.Use(canvas.dc);
  GetTextExtentPoint32A(canvas.hdc(), "A Dummy String", 14, &s);
  qemArrayPlotShared().axisLabels.Return(canvas.dc);
  // Half as much again as the text height, plus one spacing: text 16 high gives 24 + 4 = 28.
  EXPECT_EQ(band, s.cy * 3 / 2 + 4);
  Font kept;
  // The font is shared by all multiplots, so it is put back once the larger one has shown that the
  // band is not measured again.
  kept.Set(qemArrayPlotShared().axisLabels);
  qemArrayPlotShared().axisLabels.Set(3, 0, 20, 40, 0, 1);
  EXPECT_EQ(a->LabelBand(&canvas.dc), band) << "computed once";
  qemArrayPlotShared().axisLabels.Set(kept);

  ArrayPlot::LabelTexts names = a->PlanLabels(canvas.dc, a->GetPlotRect());
  ASSERT_EQ(names.columns.size(), 4u);
  ASSERT_EQ(names.rows.size(), 4u);
  MvNames* vars = qemGetMainVarNames();
  for (ULONG j = 1; j <= 4; ++j) EXPECT_EQ(names.columns[j - 1], vars->Ref(vars->GetBaseIndex() + j - 1)) << j;
  // Row labels run from the bottom up, variables 5, 4, 3, 2, since matrix row j shows variable j +
  // 1.
  EXPECT_EQ(names.rows[0], vars->Ref(vars->GetBaseIndex() + 4)) << "the bottom row shows the last variable";
  // One column label too wide for its column: every column shows its number; the rows keep names.
  std::string wide(200, 'W');
  // Even at one pixel a letter, 200 letters overrun a column, which has at most 640 / 4 = 160
  // pixels.
  a->GetColumnLabels()->Set(1, wide.c_str());
  ArrayPlot::LabelTexts numbers = a->PlanLabels(canvas.dc, a->GetPlotRect());
  EXPECT_EQ(numbers.columns, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(numbers.rows, names.rows);
  a->GetRowLabels()->Set(2, wide.c_str());
  numbers = a->PlanLabels(canvas.dc, a->GetPlotRect());
  EXPECT_EQ(numbers.rows, (std::vector<std::string>{"5", "4", "3", "2"}));
}

}  // namespace
}  // namespace arraytest

namespace arraytest {
namespace {

using ScatterMatrixPrefsTest = ScatterMatrixFixture;

TEST_F(ScatterMatrixPrefsTest, StoredPreferencesChooseTheColumnsColoursAndLabelFont) {
  // Stored before the matrix is made, so that building it picks the values up without a reload.
  ASSERT_TRUE(qemUserPrefUIntSet("Multiplot", "Subplot Columns", "2/1/20"));
  ASSERT_TRUE(qemUserPrefColRefSet("Multiplot", "Background Color", 0x112233));
  ASSERT_TRUE(qemUserPrefColRefSet("Multiplot", "Highlight Color", 0x00FF00));
  ASSERT_TRUE(qemUserPrefFontSet("Multiplot", "Axis Labels",
                                 "0, 0, 255, -20, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial"));
  testkit::MvCanvas canvas(640, 480);
  ArrayPlot* a = makeMatrix(&canvas.dc);
  EXPECT_EQ(a->GetShownVariables(), 3) << "two beyond the first";
  // Three variables make 3 x 2 / 2 = 3 pairs.
  EXPECT_EQ(plot->NumSubPlots(), 3u);
  EXPECT_EQ(a->GetBackgroundColor(), 0x112233u);
  EXPECT_EQ(a->GetHighlightColor(), 0x00FF00u);
  // No border colour was stored, so this one keeps its default.
  EXPECT_EQ(a->GetBorderColor(), 0u);
  EXPECT_EQ(qemArrayPlotShared().axisLabels.GetLogFont().lfHeight, -20) << "every multiplot shares the font";
  // 3, 3 lies in the 4 pixels before the first cell, where no sub-plot can cover the background.
  EXPECT_EQ(canvas.at(3, 3), 0x112233u) << "the background between the cells";
  ASSERT_TRUE(qemUserPrefColRefSet("Multiplot", "Background Color", 0x445566));
  ask("ReloadPrefs");
  EXPECT_EQ(a->GetBackgroundColor(), 0x445566u);
}

TEST_F(ScatterMatrixPrefsTest, OneShowableVariableMakesNoCellsAndDrawsNoLabels) {
  // Leaves variable 1 alone, and one variable has no partner to be plotted against. The set must
  // be replaced before makeMatrix, which puts it in the plot's descriptor.
  set_ = makeSet("S2", {2, 3, 4, 5, 6, 7, 8, 9, 10}, {});
  testkit::MvCanvas canvas(640, 480, 0x123456);
  ArrayPlot* a = makeMatrix(&canvas.dc);
  EXPECT_EQ(a->GetShownVariables(), 1);
  EXPECT_EQ(plot->NumSubPlots(), 0u);
  EXPECT_TRUE(a->PlanLabels(canvas.dc, a->GetPlotRect()).columns.empty());
  a->Layout(a->GetPlotRect(), &canvas.dc);
  // The canvas keeps its starting colour through both the first drawing and this layout.
  EXPECT_EQ(canvas.at(320, 240), 0x123456u) << "nothing to draw";
}

}  // namespace
}  // namespace arraytest
