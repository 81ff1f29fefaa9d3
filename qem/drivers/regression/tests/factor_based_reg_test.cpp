// The factor regressions' base through a stand-in subclass: builder names, factor limits and the
// options panel, the answers read from a result set, column names, the Y column table and folder
// texts, the OSC text and the correlation put into an old error table.
#include "qem/drivers/regression/factor_based_reg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/regression/tests/factor_based_reg_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "velmar/numerics/model_statistics.h"

namespace {

using qemtest::textsOf;
using Names = std::vector<std::string>;

// Drives the regression driver held by the fixture as its options panel and result views would,
// using numbered controls and small result sets. The helpers wrap the three panel calls: data
// reads a control, store and select write one, and updated refreshes one after another control has
// changed. Panel values live in the driver's options, so tests set them through options() and read
// them through a control, or the other way round. That state carries over from step to step within
// a test, which makes the order of cases matter. Result tests first build a result from Settings
// and then query its record.
class FactorBasedRegTest : public qemtest::FactorBasedRegFixture {
 protected:
  // An xcl of 0 stands for the fixture's own set, and a caller with no interest in the enabled
  // state gets a throwaway int, so the driver receives a valid pointer either way. The returned
  // pointer is empty when the driver has nothing to show for the control.
  std::unique_ptr<DlgCtrlData> data(ULONG control, int* enabled = nullptr, ULONG xcl = 0) {
    AlgContext context;
    context.hXcl = xcl ? xcl : xcl_;
    int dummy = 0;
    return std::unique_ptr<DlgCtrlData>(driver_.GetOptionsDlgCtrlData(control, enabled ? enabled : &dummy, &context));
  }
  // Expects the driver to accept the text even when it is no usable number; whether it was usable
  // is asked afterwards with ComponentsValid or LeaveOutValid. A failed assertion leaves only this
  // helper, and the calling test goes on.
  void store(ULONG control, const std::string& text) {
    DlgCtrlData d;
    d.text = text;
    ASSERT_TRUE(driver_.SetOptionsDlgCtrlData(control, &d));
  }
  void select(ULONG control, LONG selected) {
    DlgCtrlData d;
    d.selected = selected;
    ASSERT_TRUE(driver_.SetOptionsDlgCtrlData(control, &d));
  }
  // Refreshes control as if changed had just been edited. The text starts empty, so an empty
  // return means that the driver left the control alone, which the OSC case below relies on.
  std::string updated(ULONG control, ULONG changed, ULONG samples, ULONG xVars, Matrix* classes = nullptr) {
    DlgCtrlData d;
    int enabled = 1;
    driver_.UpdateOptionsDlgCtrlData(control, &d, changed, 0, &enabled, samples, xVars, classes);
    return d.text;
  }
};

// Same helpers and driver, but with classVars() answering zero, for the panel's behaviour when
// there is no class variable to list.
class FactorBasedRegNoClassTest : public FactorBasedRegTest {
 protected:
  ULONG classVars() const override { return 0; }
};

TEST_F(FactorBasedRegTest, BuilderNamesFillTheFirstThirtyOfTheSubclassList) {
  MvNames* verbs = driver_.VerbList();
  ASSERT_NE(verbs, nullptr);
  EXPECT_EQ(verbs->Size(), 33u);
  const Names expected{"BuildFacSel",
                       "BuildYFit",
                       "BuildOutD",
                       "BuildXRes",
                       "BuildRegression",
                       "BuildXReconstructed",
                       "BuildCorrelationSpectrum",
                       "BuildModRes",
                       "FetchXPreprocessed",
                       "FetchPdtXPreprocessed",
                       "FetchXScores",
                       "BuildYFitPlotDesc",
                       "BuildOutDPlotDesc",
                       "GetLoadings",
                       "BuildPdtSE",
                       "BuildPdtErrorAnalysis",
                       "BuildPdtErrorAnalysisPlotDesc",
                       "BuildPdtYPredAll",
                       "BuildPdtYPredAllPlotDesc",
                       "BuildPdtXRes",
                       "BuildPdtXRecon",
                       "BuildPdtOutD",
                       "BuildPdtOutDPlotDesc",
                       "BuildPdtYFit",
                       "BuildPdtScores",
                       "BuildContributionScores",
                       "BuildPdtContributionScores",
                       "ComputeXosc",
                       "ComputePdtXosc",
                       "GetNipalsScores"};
  Names names = textsOf(verbs, false);
  // Cuts off the subclass's own entries. Were the list shorter than thirty, resize would pad it
  // with empty strings and the comparison would fail without reading past the end.
  names.resize(30);
  EXPECT_EQ(names, expected);
}

// The limits of the factor count for the panel and the checks before a run: the range control
// 316 shows, the maximum factors a limit change clamps, and the leave-out reset.
TEST_F(FactorBasedRegTest, FactorLimitsFollowSamplesVariablesScalingAndValidation) {
  // Two columns by three rows: the class value in column 1 and its sample count in column 2.
  Counted<Matrix> classes = Counted<Matrix>::Hold(new Matrix(2, 3));
  const float counts[3][2] = {{1, 4}, {2, 3}, {3, 3}};  // largest class 4 of 10
  for (ULONG r = 1; r <= 3; ++r) classes->Set(1, r, counts[r - 1][0]), classes->Set(2, r, counts[r - 1][1]);
  // The limit is the smaller of the variables and the samples left after validation: cross 1
  // leaves 10 - 1 = 9, class validation 10 - 4 = 6. The flag is 1 when the scaling centres the
  // data and there are at least as many variables as samples left. The range ends at limit minus
  // flag, so 9 - 1 gives 8, but it does not go below 0 or above 255.
  const struct {
    const char* what;
    ULONG scaling, validation, leaveOut, samples, xVars;
    bool classTable;
    int limit, flag;
    const char* range;
  } cases[] = {
      {"10 x 50 autoscaled, cross 1", 1, 1, 1, 10, 50, false, 9, 1, "(1-8)"},
      {"10 x 5 mean-centred, none", 2, 0, 1, 10, 5, false, 5, 0, "(1-5)"},
      {"10 x 10 Pareto, none: as many variables as samples", 5, 0, 1, 10, 10, false, 10, 1, "(1-9)"},
      {"10 x 10 unscaled", 0, 0, 1, 10, 10, false, 10, 0, "(1-10)"},
      {"class validation, largest class 4", 0, 3, 1, 10, 50, true, 6, 0, "(1-6)"},
      {"class validation without a class table", 0, 3, 1, 10, 50, false, 10, 0, "(1-10)"},
      {"step validation leaving out everything", 2, 2, 10, 10, 50, false, 0, 1, "(0-0)"},
      {"more than one byte of factors", 0, 0, 1, 600, 700, false, 600, 0, "(1-255)"},
  };
  for (const auto& c : cases) {
    options()->SetScaling(static_cast<SCALING>(c.scaling));
    options()->SetValidation(static_cast<VALIDATING>(c.validation));
    options()->SetLeaveOut(c.leaveOut);
    // Neither output can end at -7 in these cases, so a call that fails to write one is caught.
    int limit = -7, flag = -7;
    driver_.MaxComponentsForValidation(int(c.samples), c.xVars, &limit, &flag, c.classTable ? classes.get() : nullptr);
    EXPECT_EQ(limit, c.limit) << c.what;
    EXPECT_EQ(flag, c.flag) << c.what;
    // The same inputs go through the panel, so the displayed range and the computed limit cannot
    // drift apart unnoticed.
    EXPECT_EQ(updated(316, 302, c.samples, c.xVars, c.classTable ? classes.get() : nullptr), c.range) << c.what;
  }
  // A maximum of 10 factors is clamped to 8 by a change of the scaling.
  options()->SetScaling(static_cast<SCALING>(1));
  // Cross validation leaving out one of 10 samples gives limit 9, and autoscaling with 50
  // variables takes off one more, hence 8.
  options()->SetValidation(static_cast<VALIDATING>(1));
  options()->SetLeaveOut(1);
  options()->SetComponents(10);
  EXPECT_EQ(updated(304, 302, 10, 50), "8");
  // The clamp must reach the stored options and not just the displayed text, as the options hold
  // the count itself.
  EXPECT_EQ(options()->GetComponents(), 8u);
  // Five variables would force the count below 8, so the empty text proves that the clamp depends
  // on which control changed.
  EXPECT_EQ(updated(304, 314, 10, 5), "") << "an OSC change leaves the factors alone";
  EXPECT_EQ(updated(304, 307, 0, 0), "8") << "without a set nothing is clamped";

  // Half the samples, rounded down, and capped at one byte: 11 gives 5, and 5000 gives 255 instead
  // of 2500.
  EXPECT_EQ(driver_.MaxComponentsAllowed(10), 5u);
  EXPECT_EQ(driver_.MaxComponentsAllowed(11), 5u);
  EXPECT_EQ(driver_.MaxComponentsAllowed(5000), 255u);
  // With 10 samples the leave-out range is 1 to 5, so 7 is too large and 0 too small. Reading the
  // control puts both back to 1 and writes that to the options, while the 3 set further down is in
  // range and stays.
  for (ULONG typed : {7u, 0u}) {
    options()->SetLeaveOut(typed);
    auto shown = data(309);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "1") << typed;
    EXPECT_EQ(options()->GetLeaveOut(), 1u) << typed;
  }
  options()->SetLeaveOut(3);
  EXPECT_EQ(data(309)->text, "3");
  EXPECT_EQ(data(310)->text, "(1-5)");
}

TEST_F(FactorBasedRegTest, EditFieldsKeepTheValueOfABadTextAndRefuseMoreThanOneByte) {
  options()->SetComponents(6);
  // The cases build on each other: the three bad texts must leave the 6 set above, then 255
  // replaces it and 7 replaces 255. 300 is a proper number but does not fit in one byte.
  const struct {
    const char* text;
    bool valid;
    ULONG kept;
  } cases[] = {{"abc", false, 6}, {"", false, 6}, {"300", false, 6}, {"255", true, 255}, {"7", true, 7}};
  for (const auto& c : cases) {
    store(304, c.text);
    EXPECT_EQ(driver_.ComponentsValid(), c.valid) << c.text;
    EXPECT_EQ(options()->GetComponents(), c.kept) << c.text;
  }
  // Leave-out has a validity answer of its own, which a later good text turns back to true.
  options()->SetLeaveOut(2);
  store(309, "x2");
  EXPECT_FALSE(driver_.LeaveOutValid());
  EXPECT_EQ(options()->GetLeaveOut(), 2u);
  store(309, "4");
  EXPECT_TRUE(driver_.LeaveOutValid());
  EXPECT_EQ(options()->GetLeaveOut(), 4u);
  // The shown maximum is clamped by the panel's data (10 samples, 3 variables, mean-centred).
  options()->SetComponents(9);
  EXPECT_EQ(data(304)->text, "3");
  // Reading control 304 is not passive: it writes the clamped count back to the options.
  EXPECT_EQ(options()->GetComponents(), 3u);
}

TEST_F(FactorBasedRegTest, PanelControlsShowTheOptionsAndTakeThemBack) {
  ASSERT_EQ(driver_.GetOptionsDlgNumCtrls(), 17u);
  // The list is flat, two values per control: the control number at 2 * k and a second value at 2
  // * k + 1. Control 313 is therefore entry 13, with its second value at index 27.
  const ULONG* list = driver_.GetOptionsDlgCtrlList();
  for (ULONG k = 0; k < 17; ++k) EXPECT_EQ(list[2 * k], 300 + k);
  EXPECT_EQ(list[2 * 2 + 1], 8u);
  EXPECT_EQ(list[2 * 4 + 1], 2u);
  EXPECT_EQ(list[2 * 5 + 1], 9u);
  EXPECT_EQ(list[2 * 13 + 1], 1u) << "no class list outside PLS-DA";
  EXPECT_EQ(list[2 * 15 + 1], 4u);

  auto scaling = data(302);
  ASSERT_TRUE(scaling);
  EXPECT_EQ(scaling->items.size(), 6u);
  // The selected index is the numeric value of the scaling, so reordering the items would change
  // what a selection stores.
  EXPECT_EQ(scaling->selected, 2);
  EXPECT_EQ(data(307)->items.size(), 4u);
  auto osc = data(314);
  EXPECT_EQ(osc->items, (Names{"0", "1", "2", "3"}));
  EXPECT_EQ(osc->selected, 0);
  EXPECT_EQ(data(315)->check, 0u);
  EXPECT_FALSE(data(313)) << "only PLS-DA lists class variables";
  EXPECT_FALSE(data(300));

  // Leave-out controls are enabled only for the validations that leave samples out.
  for (ULONG v : {0u, 1u, 2u, 3u}) {
    options()->SetValidation(static_cast<VALIDATING>(v));
    for (ULONG control : {308u, 309u, 310u}) {
      // Starting from -1 shows that the driver really writes the state, since neither 0 nor 1 can
      // be left over from before.
      int enabled = -1;
      data(control, &enabled);
      EXPECT_EQ(enabled, v == 1 || v == 2 ? 1 : 0) << control << " validation " << v;
    }
    DlgCtrlData d;
    int enabled = -1;
    // A refresh after a validation change, control 307, has to enable the leave-out field by the
    // same rule as the first fill of the panel.
    driver_.UpdateOptionsDlgCtrlData(309, &d, 307, 0, &enabled, 10, 3, nullptr);
    EXPECT_EQ(enabled, v == 1 || v == 2 ? 1 : 0) << "update, validation " << v;
  }
  // Selections are stored as they come, index 5 as scaling 5 and index 2 as validation 2, and are
  // read back from the options below.
  select(302, 5);
  select(307, 2);
  select(314, 3);
  DlgCtrlData check;
  check.check = 1;
  ASSERT_TRUE(driver_.SetOptionsDlgCtrlData(315, &check));
  EXPECT_EQ(ULONG(options()->GetScaling()), 5u);
  EXPECT_EQ(ULONG(options()->GetValidation()), 2u);
  EXPECT_EQ(options()->GetOSCComponents(), 3u);
  EXPECT_EQ(options()->GetCalibTransfer(), 1u);
  EXPECT_FALSE(driver_.SetOptionsDlgCtrlData(316, &check)) << "a static text stores nothing";
}

TEST_F(FactorBasedRegTest, PLSDAListsTheClassVariablesAndOffersThreeValidations) {
  // The panel follows the algorithm id at the time of the call: control 313 turns into a filled
  // list, its second value goes from 1 to 8, one validation drops out and control 315 has no data.
  driver_.algoId = FactorBasedReg::kPLSDAAlgoID;
  EXPECT_EQ(driver_.GetOptionsDlgCtrlList()[2 * 13 + 1], 8u);
  EXPECT_EQ(data(307)->items.size(), 3u);
  EXPECT_FALSE(data(315));
  int enabled = -1;
  auto classes = data(313, &enabled);
  ASSERT_TRUE(classes);
  EXPECT_EQ(classes->items.size(), 1u);
  EXPECT_NE(classes->items[0], "None available");
  EXPECT_EQ(enabled, 1);
  classes->selected = 0;
  ASSERT_TRUE(driver_.SetOptionsDlgCtrlData(313, classes.get()));
  // List positions count from 0 but class variable indexes from 1, so item 0 is stored as 1 and
  // shown again as position 0.
  EXPECT_EQ(options()->GetClassVarIndexForYs(), 1u);
  EXPECT_EQ(data(313)->selected, 0);
  DlgCtrlData empty;
  options()->SetClassVarIndexForYs(1);
  ASSERT_TRUE(driver_.SetOptionsDlgCtrlData(313, &empty));
  EXPECT_EQ(options()->GetClassVarIndexForYs(), 1u) << "an empty list changes nothing";
}

TEST_F(FactorBasedRegNoClassTest, PLSDAWithoutClassVariablesShowsNoneAvailableDisabled) {
  driver_.algoId = FactorBasedReg::kPLSDAAlgoID;
  // A leftover index from an earlier set. Taking back the placeholder list must clear it to 0, so
  // that the options no longer name a class variable that does not exist.
  options()->SetClassVarIndexForYs(2);
  int enabled = -1;
  auto classes = data(313, &enabled);
  ASSERT_TRUE(classes);
  EXPECT_EQ(classes->items, (Names{"None available"}));
  EXPECT_EQ(enabled, 0);
  ASSERT_TRUE(driver_.SetOptionsDlgCtrlData(313, classes.get()));
  EXPECT_EQ(options()->GetClassVarIndexForYs(), 0u);
}

TEST_F(FactorBasedRegTest, ColumnNamesAndOutlierAxes) {
  const Names calib{"Variance", "Percent", "Cumulative", "RMSEC", "Press Cal", "r Cal", "Jag Cal", "Reg Vec Length"};
  // With validation the validated statistics come first and the calibration ones follow; the three
  // variance columns and the vector length appear once.
  const Names validated{"Variance", "Percent", "Cumulative", "RMSEV", "Press Val", "r Val", "Jag Val",
                        "RMSEC",    "Press Cal", "r Cal",    "Jag Cal", "Reg Vec Length"};
  EXPECT_EQ(textsOf(driver_.GenVarianceColumnNames(0, nullptr)), calib);
  EXPECT_EQ(textsOf(driver_.GenVarianceColumnNames(1, nullptr)), validated);
  EXPECT_EQ(textsOf(driver_.GenVarianceColumnNames(3, nullptr)), Names{"RMSEC"});
  EXPECT_EQ(textsOf(driver_.GenVarianceColumnNames(4, nullptr)), Names{"RMSEV"});
  // Code 2 has no column list, so callers must be ready for null.
  EXPECT_EQ(driver_.GenVarianceColumnNames(2, nullptr), nullptr);
  EXPECT_EQ(textsOf(driver_.GenOutlierDiagNames(true)),
            (Names{"Mahalanobis Distance", "F Ratio", "Probability", "Leverage"}));
  EXPECT_EQ(textsOf(driver_.GenOutlierDiagNames(false)),
            (Names{"Mahalanobis Distance", "Studentized Residual", "F Ratio", "Probability", "Leverage"}));
  // Leverage on x, studentized residual (calibration) or probability (prediction) on y.
  for (bool prediction : {false, true}) {
    Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(2));
    driver_.SetScorePlotAxes(view.get(), prediction);
    // The axes are one-based positions in the name lists above. The prediction list lacks the
    // studentized residual, so leverage moves from 5 to 4 and probability from 4 to 3; a change to
    // either list must be carried over to the axes.
    EXPECT_EQ(view->IdxAxisXScat(), prediction ? 4 : 5);
    EXPECT_EQ(view->IdxAxisYScat(), prediction ? 3 : 2);
  }
}

TEST_F(FactorBasedRegTest, TheResultsRecordAnswersAndTheChosenCountIsFollowedBySubResults) {
  Settings s;
  s.factors = 4;
  s.validation = static_cast<VALIDATING>(1);
  AlgResultID* id = result(s);
  ASSERT_NE(id, nullptr);
  BaseRes* r = id->GetBaseRes();
  EXPECT_EQ(driver_.GetMaxComponents(r), 4u);
  EXPECT_EQ(driver_.GetNumSubModels(r), 2u);
  EXPECT_EQ(ULONG(driver_.GetValidation(r)), 1u);
  EXPECT_EQ(driver_.GetLeaveOut(r), 1u);
  EXPECT_FLOAT_EQ(driver_.GetProbThreshold(r), 0.95f);
  EXPECT_EQ(driver_.GetNumIncludedSamples(r), kSamples);
  EXPECT_EQ(driver_.GetNumIncludedXVars(r), kXVars);
  // A result of another kind, or one without an exclusion set, answers nothing.
  Counted<BaseRes> plain = Counted<BaseRes>::Hold(new BaseRes(new PCAResTR));
  EXPECT_EQ(driver_.GetMaxComponents(plain.get()), 0u);
  EXPECT_EQ(driver_.GetNumIncludedSamples(plain.get()), 0u);

  // The two Ys get different counts, so mixing up sub-results would show in the values read back.
  driver_.SetBestI(id, 3, "1");
  driver_.SetBestI(id, 2, "2");
  EXPECT_EQ(driver_.GetOptimalFactors(id, 1), 3u);
  auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, "1", nullptr));
  ASSERT_NE(sub, nullptr);
  // The count chosen for Y 1 must also stand in the record of sub-result "1", where code reading
  // that record directly finds it.
  EXPECT_EQ(sub->GetAlgResTR()->GetThingySetting(), 3u);
  Counted<Vector> best = Counted<Vector>::Hold(driver_.GenOptimalFactorsVector(id));
  ASSERT_TRUE(best);
  ASSERT_EQ(best->Size(), 2u);
  EXPECT_EQ(best->Get(1), 3.0f);
  EXPECT_EQ(best->Get(2), 2.0f);
}

TEST_F(FactorBasedRegTest, OSCTextShowsTheToleranceOnlyWithComponents) {
  const struct {
    ULONG components;
    const char* text;
  } cases[] = {{0, "0"}, {2, "2 (1.0e-03)"}};
  for (const auto& c : cases) {
    Settings s;
    s.osc = c.components;
    AlgResultID* id = result(s);
    ASSERT_NE(id, nullptr);
    const char* text = driver_.GetOSCText(id->GetBaseRes());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text);
    // The text is an array owned by the caller, so it needs delete[] once it has been compared.
    delete[] text;
    EXPECT_EQ(textsOf(driver_.InfoOSCComponents(id->GetAlgResRootHDtm(), nullptr)),
              (Names{"# of OSC components:", c.text}));
  }
}

TEST_F(FactorBasedRegTest, YColumnsAndFolderTextsKeepLongNamesWhole) {
  // Leaving out the first Y variable (column 3 X + 1 class + 1) moves Y 1 to the second Y column.
  const ULONG partial = makeSet("No Y1", {5}, {});
  AlgResultID* id = result(Settings{}, partial);
  ASSERT_NE(id, nullptr);
  ASSERT_TRUE(driver_.BuildYColumnTable(id, 1));
  // Position i of the table holds the original number of the i-th Y still included. With Y 1 left
  // out the single entry is 2, and asking for a second one gives 0.
  EXPECT_EQ(driver_.YColumnTable(), (std::vector<ULONG>{2}));
  EXPECT_EQ(driver_.YColumn(1), 2u);
  EXPECT_EQ(driver_.YColumn(2), 0u);
  // Far longer than a usual fixed text buffer, so a truncated name would fail the comparison.
  const std::string longName(300, 'n');
  EXPECT_EQ(FactorBasedReg::YFolderText(2, "Fat"), "Y2/Fat");
  EXPECT_EQ(FactorBasedReg::YFolderText(0, "Fat"), "Y?/Fat");
  EXPECT_EQ(FactorBasedReg::YFolderText(12, longName.c_str()), "Y12/" + longName);
  driver_.SetFolderText("Y2/Fat");
  // The reset clears the folder text and the Y column table together, so a later plot cannot pick
  // up either from an earlier result.
  driver_.ResetPlotState();
  EXPECT_TRUE(driver_.FolderText().empty());
  EXPECT_TRUE(driver_.YColumnTable().empty());
}

// An "Errors" table of an old file (5 columns, one row per factor count) gets the validated
// correlation as column 3, its old columns 3 to 5 moved to 4 to 6.
TEST_F(FactorBasedRegTest, AnOldErrorTableGetsTheValidatedCorrelation) {
  AlgResultID* id = result(Settings{});
  ASSERT_NE(id, nullptr);
  Matrix* predicted = matrix(3, kSamples);
  // Gives factor count 2 a scattered series, 4, 8, 1 and so on, so its correlation is not that of
  // a straight line.
  for (ULONG r = 1; r <= kSamples; ++r) predicted->Set(2, r, float((r * 37) % 11));
  add(id, "PredVal", predicted, 2);
  Counted<Matrix> errors = Counted<Matrix>::Hold(new Matrix(5, 3));
  // Each value encodes its old place, column times 100 plus row, so a shifted column is recognised
  // by its hundreds.
  for (ULONG c = 1; c <= 5; ++c)
    for (ULONG r = 1; r <= 3; ++r) errors->Set(c, r, float(100 * c + r));
  ASSERT_TRUE(driver_.InsertValidatedCorrelation(errors.get(), id, 2));
  ASSERT_EQ(errors->GetCols(), 6u);
  ASSERT_EQ(errors->GetRows(), 3u);
  // Y 2 of the table is column 6: 60 + r.
  for (ULONG r = 1; r <= 3; ++r) {
    // Sums for the Pearson correlation between the measured Y and the predictions with r factors,
    // worked out here independently of the driver. Column r of the predictions belongs to row r of
    // the error table.
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (ULONG k = 1; k <= kSamples; ++k) {
      const double a = 60.0 + k, b = predicted->Get(r, k);
      sx += a, sy += b, sxx += a * a, syy += b * b, sxy += a * b;
    }
    const double n = kSamples;
    const double corr = (n * sxy - sx * sy) / std::sqrt((n * sxx - sx * sx) * (n * syy - sy * sy));
    EXPECT_NEAR(errors->Get(3, r), corr, 1e-5) << r;
    EXPECT_EQ(errors->Get(1, r), float(100 + r));
    EXPECT_EQ(errors->Get(2, r), float(200 + r));
    EXPECT_EQ(errors->Get(4, r), float(300 + r));
    EXPECT_EQ(errors->Get(5, r), float(400 + r));
    EXPECT_EQ(errors->Get(6, r), float(500 + r));
  }
  // Nothing changes without the validated predictions or for a table of another width.
  Counted<Matrix> six = Counted<Matrix>::Hold(new Matrix(6, 3));
  // A table already six columns wide is refused, so converting the same table twice does not
  // insert a second correlation.
  EXPECT_FALSE(driver_.InsertValidatedCorrelation(six.get(), id, 2));
  Counted<Matrix> five = Counted<Matrix>::Hold(new Matrix(5, 3));
  // Predictions were stored for Y 2 only, so Y 1 has nothing to correlate and the table must keep
  // its five columns.
  EXPECT_FALSE(driver_.InsertValidatedCorrelation(five.get(), id, 1));
  EXPECT_EQ(five->GetCols(), 5u);
}

}  // namespace
