// The plots of a factor regression through a stand-in subclass: the calibration set of a Y with
// and without validation, threshold lines, OSC and contribution plots, ranked transfer samples,
// and the plots of a prediction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/drivers/regression/tests/factor_based_reg_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/ulong.h"

namespace {

using qemtest::kAny;
using qemtest::Line;
using qemtest::linesOf;
using qemtest::textsOf;
using Names = std::vector<std::string>;
using Lines = std::vector<Line>;

class RegressionPlotsTest : public qemtest::FactorBasedRegFixture {
 protected:
  // A calibration with the items its plots read for Y 1 (three factors).
  AlgResultID* calibration(bool validated, bool thresholds) {
    // Without the flag the settings keep VALIDATING_NONE, and that choice decides how many names
    // and fit columns the plots get.
    Settings s;
    if (validated) s.validation = static_cast<VALIDATING>(1);
    AlgResultID* id = result(s);
    if (!id) return nullptr;
    // The items go under folder "1" alone; Y 2 has its sub-result but nothing to plot.
    add(id, "Score", matrix(3, kSamples), 1);
    add(id, "Eigenvalues Matrix", matrix(3, 3), 1);
    if (thresholds) add(id, "OutlierDiagThresholds", matrix(5, 3), 1);
    // Two is the best factor count of Y 1, and it's the number after the @ in the fit's column
    // names. The folder text set next becomes the folder's title and the second name part of its
    // plots.
    driver_.SetBestI(id, 2, "1");
    driver_.SetFolderText("Y5/Y1 name");
    return id;
  }
  static Names xNames(PlotDescriptor* p) { return textsOf(p->GetViewInfo()->AxisNamesXGenRef()); }
  // The builder a descriptor's data asks for, with its Y index: "verb/first".
  static std::string data(PlotDescriptor* p) {
    Datum* node = p ? qemDSMGet(p->GetDataHandle()) : nullptr;
    Expression* e = node ? node->GetExpression() : nullptr;
    return e ? std::string(e->Text()) + "/" + std::to_string(e->GetFirstArg()) : "<none>";
  }
  // The builder of a descriptor's threshold lines, with its Y index: a Y of 0 builds none.
  static std::string description(PlotDescriptor* p) {
    // This expression sits on the descriptor itself, not on its data, and builds the reference
    // lines rather than the points.
    Expression* e = p ? p->GetPDExpression() : nullptr;
    return e ? std::string(e->Text()) + "/" + std::to_string(e->GetFirstArg()) : "<none>";
  }
};

TEST_F(RegressionPlotsTest, ACalibrationWithoutValidationHasThreeFitColumnsAndEightVarianceNames) {
  AlgResultID* id = calibration(false, false);
  ASSERT_NE(id, nullptr);
  ASSERT_TRUE(driver_.BuildCalibPlots(id, 1, 1, 0));
  // The Y's folder entry stays open for the caller's further plots of that Y.
  EXPECT_EQ(stackDepth(), 1u);
  // BuildCalibPlots leaves one folder open, so it's committed before the tree is read.
  qemPDStackCommit(id->GetAlgResRootDatum());
  EXPECT_EQ(titles(id), (Names{"Y5/Y1 name", "Factor Select", "Scores", "Loadings", "Outlier Diagnostics", "Y Fit",
                               "Regression Vector", "X Residuals", "X Reconstructed", "Correlation Spectrum"}));
  // Without validation there are 8 names; the validated calibration further down has 12.
  EXPECT_EQ(xNames(plot(id, "Factor Select")).size(), 8u);
  // Every plot of the Y carries its folder text as the second name part.
  for (PlotDescriptor* p : plots(id)) EXPECT_STREQ(p->GetNamePart(1), "Y5/Y1 name") << p->GetDisplayName();
  PlotDescriptor* fit = plot(id, "Y Fit");
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(fit->GetViewID(), 4u);
  // These positions are the column numbers in the lines below: measured is 1, predicted 2,
  // residual 3.
  EXPECT_EQ(xNames(fit), (Names{"Measured Y", "Pred Cal @2", "Res Cal @2"}));
  EXPECT_STREQ(fit->GetViewInfo()->AxisLabelXOther_Ref(), "Y");
  // The 45 degree lines mark equal values, among them predicted against measured. The last two
  // mark a residual of zero: upright when column 3 is on X, level when it's on Y.
  EXPECT_EQ(linesOf(fit->GetRefLines()),
            (Lines{{0, 0, 45, 1, 1}, {0, 0, 45, 2, 2}, {0, 0, 45, 1, 2}, {0, 0, 90, 3, kAny}, {0, 0, 0, 3, 3}}));
  // The correlation levels +1 and -1.
  EXPECT_EQ(linesOf(plot(id, "Correlation Spectrum")->GetRefLines()), (Lines{{1, 0, 90, 1, 0}, {-1, 0, 90, 1, 0}}));
  // The pointer is checked directly, because linesOf would give the same empty list for a table
  // without lines.
  EXPECT_EQ(plot(id, "Regression Vector")->GetRefLines(), nullptr);
  // Scores of three factors are a 3-D plot with the ovals of the calibration's scores.
  PlotDescriptor* scores = plot(id, "Scores");
  EXPECT_EQ(scores->GetViewID(), 5u);
  EXPECT_NE(scores->GetRefLines(), nullptr);
  // The builders the plots ask for, under Y 1.
  const struct {
    const char* plot;
    const char* data;
  } builders[] = {{"Scores", "FetchXScores/1"},         {"Outlier Diagnostics", "BuildOutD/1"},
                  {"Y Fit", "BuildYFit/1"},             {"Regression Vector", "BuildRegression/1"},
                  {"X Residuals", "BuildXRes/1"},       {"X Reconstructed", "BuildXReconstructed/1"},
                  {"Correlation Spectrum", "BuildCorrelationSpectrum/1"}};
  // Each text ends in 1, the Y's number, which the expression carries as its first argument.
  for (const auto& b : builders) EXPECT_EQ(data(plot(id, b.plot)), b.data) << b.plot;
  PlotDescriptor* outliers = plot(id, "Outlier Diagnostics");
  EXPECT_EQ(description(outliers), "BuildOutDPlotDesc/1");
  EXPECT_EQ(outliers->GetViewID(), 4u);
  EXPECT_EQ(xNames(outliers).size(), 5u);
  EXPECT_EQ(outliers->GetViewInfo()->IdxAxisXScat(), 5);
}

TEST_F(RegressionPlotsTest, AValidatedCalibrationHasFiveFitColumnsTwelveNamesAndTheThresholdTable) {
  AlgResultID* id = calibration(true, true);
  ASSERT_NE(id, nullptr);
  ASSERT_TRUE(driver_.BuildCalibPlots(id, 1, 5, 1));
  qemPDStackCommit(id->GetAlgResRootDatum());
  EXPECT_EQ(titles(id), (Names{"Y5/Y1 name", "Factor Select", "Scores", "Loadings", "Outlier Diagnostics",
                               "Outlier Diagnostic Thresholds", "Y Fit", "Regression Vector", "X Residuals",
                               "X Reconstructed", "Correlation Spectrum"}));
  EXPECT_EQ(xNames(plot(id, "Factor Select")).size(), 12u);
  PlotDescriptor* fit = plot(id, "Y Fit");
  // The validation columns go in right after the measured Y, so the calibration's prediction moves
  // from column 2 to 4 and its residual from 3 to 5.
  EXPECT_EQ(xNames(fit), (Names{"Measured Y", "Pred Val @2", "Res Val @2", "Pred Cal @2", "Res Cal @2"}));
  // The first five lines are those of the fit without validation, now applying to the validation
  // columns. The next five serve columns 4 and 5, and {0, 0, 45, 2, 4} sets one prediction against
  // the other.
  EXPECT_EQ(linesOf(fit->GetRefLines()),
            (Lines{{0, 0, 45, 1, 1},
                   {0, 0, 45, 2, 2},
                   {0, 0, 45, 1, 2},
                   {0, 0, 90, 3, kAny},
                   {0, 0, 0, 3, 3},
                   {0, 0, 45, 4, 4},
                   {0, 0, 45, 1, 4},
                   {0, 0, 45, 2, 4},
                   {0, 0, 90, 5, kAny},
                   {0, 0, 0, 5, 5}}));
  EXPECT_EQ(plot(id, "Outlier Diagnostic Thresholds")->GetViewID(), 6u);
}

TEST_F(RegressionPlotsTest, AMissingSubFolderAndAnUnknownKindAreRefused) {
  AlgResultID* id = calibration(false, false);
  ASSERT_NE(id, nullptr);
  // The result has folders "1" and "2", so Y 3 has nowhere to go. The refusal must come before any
  // plot is added or folder opened, as the two checks after it show.
  EXPECT_FALSE(driver_.BuildCalibPlots(id, 3, 1, 0));
  EXPECT_TRUE(titles(id).empty());
  EXPECT_EQ(stackDepth(), 0u);
  for (ULONG kind : {0u, 3u, 11u, 21u}) EXPECT_EQ(driver_.SpecScoresPlot(id, kind, 1), false) << kind;
  for (ULONG kind : {1u, 4u, 24u}) EXPECT_FALSE(driver_.SpecOutlierPlot(kind, 1)) << kind;
  for (ULONG kind : {2u, 5u, 10u}) EXPECT_FALSE(driver_.SpecVariableVectorPlot(kind, 1)) << kind;
}

TEST_F(RegressionPlotsTest, ThresholdLinesOfCalibrationAndPredictionInTheirOrder) {
  // Each threshold equals its own number, so the value in a line tells which threshold it came
  // from.
  driver_.thresholds = {1, 2, 3, 4, 5};
  std::unique_ptr<RefLineTable> calib(driver_.GenOutlierThresholdLines(nullptr, 1, false));
  // Threshold 2 is used on both sides, at -2 and 2, while 3, 4 and 5 give one value each.
  // Threshold 3 comes last, and the order is part of what is compared.
  EXPECT_EQ(linesOf(calib.get()), (Lines{{1, -5, 90, 1, kAny},
                                         {1, -5, 0, 1, 1},
                                         {-2, 0, 90, 2, kAny},
                                         {0, -2, 0, 2, 2},
                                         {2, 0, 90, 2, kAny},
                                         {0, 2, 0, 2, 2},
                                         {4, 0, 90, 4, kAny},
                                         {0, 4, 0, 4, 4},
                                         {5, 0, 90, 5, kAny},
                                         {0, 5, 0, 5, 5},
                                         {3, 0, 90, 3, kAny},
                                         {0, 3, 0, kAny, 3}}));
  // A prediction has four thresholds, taken in the order 4, 3, 1, 2. Each gives a level line, then
  // an upright one, and threshold 2 has no negative side here.
  driver_.thresholds = {1, 2, 3, 4};
  std::unique_ptr<RefLineTable> pdt(driver_.GenOutlierThresholdLines(nullptr, 1, true));
  EXPECT_EQ(linesOf(pdt.get()), (Lines{{0, 4, 0, kAny, 4},
                                       {4, 0, 90, 4, kAny},
                                       {0, 3, 0, kAny, 3},
                                       {3, 0, 90, 3, kAny},
                                       {0, 1, 0, kAny, 1},
                                       {1, 0, 90, 1, kAny},
                                       {0, 2, 0, kAny, 2},
                                       {2, 0, 90, 2, kAny}}));
}

TEST_F(RegressionPlotsTest, OneFactorGivesOneContributionPlotAndNoFolder) {
  Settings one;
  one.factors = 1;
  AlgResultID* single = result(one);
  ASSERT_NE(single, nullptr);
  ASSERT_TRUE(driver_.BuildContributionPlots(single, 1, 1, false));
  // With one factor the plot stands alone, and its title joins the folder's name and the factor's.
  // With three, the folder is an item of its own and the plots are just "Factor1" to "Factor3".
  EXPECT_EQ(titles(single), Names{"Score Contrib Factor1"});
  EXPECT_FALSE(qemAlgResAvailable(single, "Score Contrib", "1"));

  AlgResultID* id = calibration(false, false);
  ASSERT_NE(id, nullptr);
  ASSERT_TRUE(driver_.BuildContributionPlots(id, 3, 1, false));
  EXPECT_TRUE(qemAlgResAvailable(id, "Score Contrib", "1"));
  EXPECT_EQ(titles(id), (Names{"Score Contrib", "Factor1", "Factor2", "Factor3"}));
  for (PlotDescriptor* p : plots(id)) {
    EXPECT_STREQ(p->GetNamePart(1), "Y5/Y1 name") << p->GetDisplayName();
    EXPECT_STREQ(p->GetNamePart(2), "Score Contrib") << p->GetDisplayName();
  }
  // The contribution builder closes the folder it opens, unlike BuildCalibPlots, so no commit is
  // needed here.
  EXPECT_EQ(stackDepth(), 0u);
}

TEST_F(RegressionPlotsTest, OSCPlotsShowTheVectorsTheResultHas) {
  AlgResultID* id = calibration(false, false);
  ASSERT_NE(id, nullptr);
  add(id, "DOSCscores", matrix(2, kSamples), 1);
  ASSERT_TRUE(driver_.BuildOSCPlots(id, 1, 2, false));
  // Just the scores were added, so the folder holds that one plot; missing weights and loadings
  // don't make the builder fail.
  EXPECT_EQ(titles(id), (Names{"X OSC", "Orthogonal Scores"}));
  PlotDescriptor* scores = plot(id, "Orthogonal Scores");
  EXPECT_EQ(scores->GetViewID(), 1u);
  EXPECT_EQ(xNames(scores), (Names{"OSC1", "OSC2"}));
  EXPECT_STREQ(scores->GetViewInfo()->AxisLabelXOther_Ref(), "OSC Vector");
  EXPECT_EQ(textsOf(scores->GetViewInfo()->AxisNamesYGenRef()).size(), kSamples);

  // Weights and loadings have a row for each of the 3 X variables, where the scores have one for
  // each of the 10 samples.
  add(id, "DOSCweights", matrix(2, kXVars), 1);
  add(id, "DOSCloadings", matrix(2, kXVars), 1);
  ASSERT_TRUE(driver_.BuildOSCPlots(id, 1, 2, false));
  // A second call adds another "X OSC" folder and leaves the first in place, so the earlier scores
  // plot is listed again before the new three.
  EXPECT_EQ(titles(id), (Names{"X OSC", "Orthogonal Scores", "X OSC", "Orthogonal Weights", "Orthogonal Loadings",
                               "Orthogonal Scores"}));
  EXPECT_EQ(textsOf(plot(id, "Orthogonal Weights")->GetViewInfo()->AxisNamesYGenRef()).size(), kXVars);
}

TEST_F(RegressionPlotsTest, RankedTransferSamplesTakeTheirRowsInOrderAndRefuseAnOutsideNumber) {
  AlgResultID* id = calibration(false, false);
  ASSERT_NE(id, nullptr);
  auto* order = new Vector(3, 0);
  // Sample numbers count from 1, and their order here is the order of the plot's rows.
  order->Set(1, 4), order->Set(2, 1), order->Set(3, 9);
  // No Y is given, so the order goes under the root: the ranking covers all Ys at once.
  add(id, "BestOrderOfSamples", order);
  ASSERT_TRUE(driver_.BuildRankedTransferPlot(id));
  PlotDescriptor* p = plot(id, "Ranked Transfer Samples");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetViewID(), 6u);
  EXPECT_EQ(xNames(p), (Names{"Y1 name", "Y2 name"}));
  Names rows = textsOf(p->GetViewInfo()->AxisNamesYGenRef());
  // The list is held by Counted, so textsOf is told not to release it as well.
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(xcl_));
  Names all = textsOf(samples.get(), false);
  // The names count from 0, so samples 4, 1 and 9 are entries 3, 0 and 8.
  EXPECT_EQ(rows, (Names{all[3], all[0], all[8]}));
  // The data: rows 4, 1, 9 of the two Y columns (5 and 6 of the table, 10 c + r).
  auto* data = dynamic_cast<Matrix*>(qemDSMGet(p->GetDataHandle())->GetData());
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->GetCols(), 2u);
  ASSERT_EQ(data->GetRows(), 3u);
  // The Ys are table columns 5 and 6, after three X and one class variable. Column 1, row 1 is
  // thus cell (5, 4), 10 * 5 + 4 = 54, and column 2, row 2 is cell (6, 1), 61.
  EXPECT_EQ(data->Get(1, 1), 54.0f);
  EXPECT_EQ(data->Get(2, 1), 64.0f);
  EXPECT_EQ(data->Get(2, 2), 61.0f);
  EXPECT_EQ(data->Get(1, 3), 59.0f);

  // The plots of a result read back from a project are built again over the items it kept.
  ASSERT_TRUE(driver_.BuildRankedTransferPlot(id));
  ULONG kept = 0;
  Datum* root = id->GetAlgResRootDatum();
  // AreYou adds 1 for each child of that name, so the sum shows that the second build left a
  // single item and not two.
  for (ULONG k = 0; k < root->NumChildren(); ++k) kept += root->Child(k)->AreYou("Ranked Transfer Samples");
  EXPECT_EQ(kept, 1u);

  // Changes the vector already in the tree. There are ten samples, so 11 is just outside, and the
  // builder must refuse it without leaving a folder open.
  order->Set(2, 11);
  EXPECT_FALSE(driver_.BuildRankedTransferPlot(id));
  EXPECT_EQ(stackDepth(), 0u);
}

// --- predictions ---

class RegressionPdtPlotsTest : public RegressionPlotsTest {
 protected:
  // Only the model version varies between tests. The projected scores and their statistics belong
  // to Y 1 alone; the other items lie under the root.
  AlgResultID* prediction(ULONG version) {
    Settings s;
    s.prediction = true;
    AlgResultID* id = result(s);
    if (!id) return nullptr;
    add(id, "Projected Scores", matrix(3, kSamples), 1);
    add(id, "ScoreStats", matrix(3, 2), 1);
    add(id, "Model Version UINT", new Ulong(version));
    add(id, "ModelNumSamps", new Ulong(20));
    add(id, "PredProbLimit", new Ulong(1));
    add(id, "ModelColBitmap", new DataBitmap(kXVars, false, 1));
    // Different best counts for the two Ys, 2 and 3, so a test can tell whose count a name
    // carries.
    driver_.SetBestI(id, 2, "1");
    driver_.SetBestI(id, 3, "2");
    return id;
  }
};

TEST_F(RegressionPdtPlotsTest, ScoreOvalsNeedAModelOfVersion204) {
  // 203 and 204 lie on either side of the limit. Each pass makes a result of its own, so plot
  // can't find the scores plot of the pass before.
  for (ULONG version : {203u, 204u}) {
    AlgResultID* id = prediction(version);
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(driver_.BuildScoresPlot(id, 1, "Y1 name", true));
    PlotDescriptor* scores = plot(id, "Scores");
    ASSERT_NE(scores, nullptr);
    // Both sides are truth values: version 203 must have no lines at all and 204 must have some.
    // The score statistics are there in both cases, so the version alone decides.
    EXPECT_EQ(scores->GetRefLines() != nullptr, version >= 204) << version;
    EXPECT_EQ(data(scores), "BuildPdtScores/1");
    ASSERT_TRUE(driver_.BuildOutlierPlot(id, 1, "Y1 name", true));
    PlotDescriptor* outliers = plot(id, "Outlier Diagnostics");
    EXPECT_EQ(data(outliers), "BuildPdtOutD/1");
    EXPECT_EQ(description(outliers), "BuildPdtOutDPlotDesc/1");
    // One column fewer than the calibration's five, so the plot starts with column 4 on X and not
    // column 5.
    EXPECT_EQ(xNames(outliers).size(), 4u);
    EXPECT_EQ(outliers->GetViewInfo()->IdxAxisXScat(), 4);
    EXPECT_EQ(outliers->GetViewInfo()->IdxAxisYScat(), 3);
  }
}

TEST_F(RegressionPdtPlotsTest, YFitFormsFollowTheMeasuredYAndTheDriver) {
  // A measured Y brings the measured and residual columns and their five lines. PLS-DA keeps those
  // but has no upper and lower limit.
  const struct {
    const char* what;
    ALGO_ID algo;
    bool measured;
    ULONG view;
    Names columns;
    size_t lines;
  } cases[] = {
      {"measured", 5, true, 4, {"Measured Y", "Predicted Y", "Residual Y", "Upper Limit", "Lower Limit"}, 5},
      {"not measured", 5, false, 1, {"Predicted Y", "Upper Limit", "Lower Limit"}, 0},
      {"PLS-DA", FactorBasedReg::kPLSDAAlgoID, true, 4, {"Measured Y", "Predicted Y", "Residual Y"}, 5},
  };
  for (const auto& c : cases) {
    // Set before the plot is built, since the driver reports its algorithm from this field.
    driver_.algoId = c.algo;
    AlgResultID* id = prediction(204);
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(driver_.BuildPdtYFitPlot(id, 1, c.measured)) << c.what;
    PlotDescriptor* fit = plot(id, "Y Fit");
    ASSERT_NE(fit, nullptr) << c.what;
    EXPECT_EQ(fit->GetViewID(), c.view) << c.what;
    EXPECT_EQ(xNames(fit), c.columns) << c.what;
    // A fit without a measured Y expects 0 lines, which linesOf also gives when the plot has no
    // table.
    EXPECT_EQ(linesOf(fit->GetRefLines()).size(), c.lines) << c.what;
    EXPECT_EQ(data(fit), "BuildPdtYFit/1") << c.what;
    EXPECT_STREQ(fit->GetNamePart(0), "Y Fit") << c.what;
  }
}

TEST_F(RegressionPdtPlotsTest, YPredictionsShowEachModelRangeAndTheirNamesCarryTheCounts) {
  AlgResultID* id = prediction(204);
  ASSERT_NE(id, nullptr);
  ASSERT_TRUE(driver_.BuildPdtYPredictionsPlot(id));
  PlotDescriptor* p = plot(id, "Y Predictions");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetViewID(), 6u);
  // Each Y i gives the two ends of its model range, i and 10 i, each as a level and an upright
  // line tied to column i. For Y 2 these are 2 and 20.
  EXPECT_EQ(linesOf(p->GetRefLines()), (Lines{{0, 1, 0, kAny, 1},
                                              {1, 0, 90, 1, 1},
                                              {0, 10, 0, kAny, 1},
                                              {10, 0, 90, 1, 1},
                                              {0, 2, 0, kAny, 2},
                                              {2, 0, 90, 2, 2},
                                              {0, 20, 0, kAny, 2},
                                              {20, 0, 90, 2, 2}}));
  // SetPdtYPredictionsNames gets no plot as an argument; it works on the one set here. That
  // setting is global, so it's cleared right after the call.
  qemPDSetPlotForUpdate(p);
  ASSERT_TRUE(driver_.SetPdtYPredictionsNames(id));
  qemPDSetPlotForUpdate(nullptr);
  // Each name is the Y's own name, an @ and the best factor count stored for that Y.
  EXPECT_EQ(xNames(p), (Names{"Y1 name@2", "Y2 name@3"}));
}

TEST_F(RegressionPdtPlotsTest, ErrorAnalysisListsOnlyTheMeasuredYs) {
  AlgResultID* id = prediction(204);
  ASSERT_NE(id, nullptr);
  auto* match = new Vector(2, 0);
  // Y 1 has no match and Y 2 is matched to number 7. Any unmatched Y loses its column, so "Y2
  // name" moves up to column 1.
  match->Set(1, 0), match->Set(2, 7);
  add(id, "YVar Name Match", match);
  ASSERT_TRUE(driver_.BuildPdtErrorAnalysisPlot(id));
  PlotDescriptor* p = plot(id, "Error Analysis");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(xNames(p), Names{"Y2 name"});
  // The nine names are in the order of the error analysis matrix's rows: RMSEP is row 1, Bias 3, r
  // 5 and ModelESS 9.
  EXPECT_EQ(textsOf(p->GetViewInfo()->AxisNamesYGenRef()),
            (Names{"RMSEP", "SEP", "Bias", "PRESS", "r", "Factors", "Slope", "Intercept", "ModelESS"}));
  EXPECT_STREQ(p->GetViewInfo()->AxisLabelYOther_Ref(), "Error Item");
}

TEST_F(RegressionPdtPlotsTest, APredictionsOSCPlotsEndWithTheCorrectedX) {
  AlgResultID* id = prediction(204);
  ASSERT_NE(id, nullptr);
  add(id, "DOSCscores", matrix(2, kSamples), 1);
  ASSERT_TRUE(driver_.BuildOSCPlots(id, 1, 2, true));
  // The same scores item that gives a calibration its "Orthogonal Scores" plot gives none in the
  // prediction form; the folder is the one title found.
  EXPECT_EQ(titles(id), Names{"X OSC"});
}

}  // namespace
