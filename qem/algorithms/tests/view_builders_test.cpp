/*
 * Builds result displays through the driver and checks what each one shows: axis names, data
 * expression, view number, and the keys for selection and invalidation. For most builders the
 * input is the plot spec kept in driver_: SetUp fills in a basic Scores item, a test changes the
 * fields it needs, and the builder reads them when called. The loadings and factor-selection
 * builders take these settings as arguments instead. A successful call attaches a plot to the
 * result it was given, and lastPlot fetches it from there.
 */
#include <gtest/gtest.h>

#include "qem/algorithms/tests/result_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/inv_id.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using qemtest::taken;
using qemtest::texts;
using Names = std::vector<std::string>;

class ViewBuildersTest : public qemtest::ResultFixture {
 protected:
  void SetUp() override {
    ResultFixture::SetUp();
    // Clearing comes first, so fields that are not filled in here start from their cleared state
    // in each test.
    driver_.ClearPlotSpec();
    ResultPlotSpec& spec = driver_.PlotSpec();
    spec.itemName = "Scores";
    spec.title = "Scores";
    spec.folder1 = "Run";
  }
  static Names sampleNames(std::vector<ULONG> rows) {
    // Expected names come from the workspace itself, so the tests do not depend on the texts in
    // the table.
    MvNames* all = qemGetMainSmpNames();
    Names out;
    // Rows are counted from 1, whatever the base index of the name list: row 3 is index 3 with a
    // base of 1, and index 2 with a base of 0.
    for (ULONG r : rows) out.push_back(all->Ref(all->GetBaseIndex() + r - 1));
    return out;
  }
  static Names variableNames(std::vector<ULONG> cols) {
    MvNames* all = qemGetMainVarNames();
    Names out;
    for (ULONG c : cols) out.push_back(all->Ref(all->GetBaseIndex() + c - 1));
    return out;
  }
  static Expression* dataExpression(PlotDescriptor* plot) {
    // The plot carries just a handle to its data; the expression belongs to the datum behind it. A
    // handle that finds no datum gives null.
    Datum* data = qemDSMGet(plot->GetDataHandle());
    return data ? data->GetExpression() : nullptr;
  }
  static Names invalidation(PlotDescriptor* plot) {
    // Reads the first invalidation entry alone, and gives an empty list when there is none.
    InvID* id = plot->GetInvalidateID(0);
    return id ? texts(id->GetNames()) : Names{};
  }
  static std::string selection(PlotDescriptor* plot, ULONG type) {
    MvName* id = plot->GetSelectionID(type);
    // The placeholder avoids building a string from null and shows up clearly in a failed
    // comparison.
    return id && id->Text() ? id->Text() : "<none>";
  }
  // The root handle in decimal form is the text the plots use as their key.
  std::string handleText(AlgResultID* id) const { return std::to_string(id->GetAlgResRootHDtm()); }
};

TEST_F(ViewBuildersTest, ModelMatrixNamesFactorsOnlyForFactorModels) {
  // Algorithms 2, 6 and 12 can show a single factor, and 2 has its own wording for it; 1 and 3
  // build nothing when asked for one. Asking for factor 0 or -1 shows the plain Scores item.
  struct Case {
    ALGO_ID alg;
    ULONG factors;
    int a;
    const char* display;  // null: nothing is built
    LONG second;
  } cases[] = {
      {2, 1, 1, "Score Contrib Factor1", 1}, {6, 3, 2, "Factor2", 2}, {12, 2, 1, "Factor1", 1},
      {1, 2, 2, nullptr, 0},                 {3, 2, 1, nullptr, 0},   {2, 2, 0, "Scores", 0},
      {2, 2, -1, "Scores", 0},
  };
  for (const Case& c : cases) {
    driver_.algoId = c.alg;
    driver_.maxComponents = c.factors;
    AlgResultID* id = pcaResult();
    ViewInfo* view = driver_.GenModelMatrixViewInfo(id, c.a);
    // Holds for refused calls too: a builder must leave the stack empty on each way out.
    EXPECT_EQ(stackDepth(), 0u);
    if (!c.display) {
      EXPECT_EQ(view, nullptr) << c.alg;
      // A refusal must not leave a plot behind on the result.
      EXPECT_TRUE(plots(id).empty()) << c.alg;
      continue;
    }
    ASSERT_NE(view, nullptr) << c.alg;
    PlotDescriptor* plot = lastPlot(id);
    ASSERT_NE(plot, nullptr);
    EXPECT_STREQ(plot->GetDisplayName(), c.display);
    EXPECT_STREQ(plot->GetNamePart(0), c.display);
    ASSERT_NE(dataExpression(plot), nullptr);
    // The expression's text is the same for each factor; the factor number travels as its second
    // argument, with 0 for the plain item.
    EXPECT_STREQ(dataExpression(plot)->Text(), "Scores");
    EXPECT_EQ(dataExpression(plot)->GetSecondArg(), c.second);
  }
}

TEST_F(ViewBuildersTest, ModelMatrixAxesAreIncludedVariablesAndSamples) {
  // With one key asked for, the plot is invalidated under the result's root handle alone.
  driver_.PlotSpec().invalidateKeyCount = 1;
  AlgResultID* id = pcaResult();
  ViewInfo* view = driver_.GenModelMatrixViewInfo(id, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(taken(view->AxisNamesXGenRef()), variableNames({1, 2, 3}));
  EXPECT_EQ(view->NamesTypeX(), LNT_Variables);
  EXPECT_EQ(taken(view->AxisNamesYGenRef()), sampleNames({1, 2, 3, 4}));
  EXPECT_EQ(view->NamesTypeY(), LNT_Samples);
  EXPECT_FALSE(view->EditFlagged());
  EXPECT_EQ(view->DisplayOrientLineP(), 0u);
  PlotDescriptor* plot = lastPlot(id);
  EXPECT_STREQ(plot->GetBitmapID(), "OM_MATRIX");
  EXPECT_EQ(plot->GetViewID(), 1u);
  EXPECT_EQ(selection(plot, 0), "Sample");
  EXPECT_EQ(selection(plot, 1), "Variable");
  EXPECT_EQ(invalidation(plot), Names{handleText(id)});
}

TEST_F(ViewBuildersTest, ModelColumnsComeFromTheModelBitmap) {
  AlgResultID* id = pcaResult();
  DataBitmap* model = new DataBitmap(3, false, 0);
  // Bits count from 0 here, so bit 1 is variable 2. A set bit leaves the variable out, and 1 and 3
  // remain.
  model->SetBit(1, true);  // the second X variable is not in the model
  ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "ModelColBitmap", model, nullptr, false));
  driver_.PlotSpec().modelColumnsOnly = 1;
  ViewInfo* view = driver_.GenModelMatrixViewInfo(id, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(taken(view->AxisNamesXGenRef()), variableNames({1, 3}));
}

TEST_F(ViewBuildersTest, FactorViewFallsBackToScatterBelowThreeFactors) {
  struct Case {
    ULONG requested, factors, built;
  } cases[] = {{5, 2, 4}, {3, 2, 4}, {5, 3, 5}, {1, 2, 1}};
  // Views 3 and 5 need three factors and become view 4 when there are two. View 1 is kept with two
  // factors, and view 5 stands with three.
  for (const Case& c : cases) {
    driver_.PlotSpec().viewId = c.requested;
    driver_.PlotSpec().itemCount = c.factors;
    AlgResultID* id = pcaResult();
    ASSERT_NE(driver_.GenFactorViewInfo(id, true, nullptr), nullptr);
    EXPECT_EQ(lastPlot(id)->GetViewID(), c.built) << c.requested << " with " << c.factors;
  }
}

TEST_F(ViewBuildersTest, FactorNamesCarryTheVarianceWhenGiven) {
  driver_.PlotSpec().viewId = 4;
  driver_.maxComponents = 2;
  AlgResultID* id = pcaResult();
  Vector variance(2, 0);
  // The label shows one decimal, so 50.12 becomes 50.1%.
  variance.Set(1, 50.12f);
  variance.Set(2, 19.2f);
  ViewInfo* view = driver_.GenFactorViewInfo(id, true, &variance);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(taken(view->AxisNamesXGenRef()), (Names{"Factor 1 (50.1%)", "Factor 2 (19.2%)"}));
  EXPECT_STREQ(view->AxisLabelXOther_Ref(), "Factor");
  // Without the variances the names are plain and have no space before the number.
  ViewInfo* plain = driver_.GenFactorViewInfo(pcaResult(), true, nullptr);
  EXPECT_EQ(taken(plain->AxisNamesXGenRef()), (Names{"Factor1", "Factor2"}));
}

TEST_F(ViewBuildersTest, LoadingsShowVariablesAndScatterBelowThreeFactors) {
  AlgResultID* id = pcaResult();
  // Two factors with view 5 requested, so the scatter view 4 is expected here as well.
  ViewInfo* view = driver_.GenLoadingsViewInfo(id, "Loadings", 2, "Loadings", "Run", 0, 5, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(taken(view->AxisNamesYGenRef()), variableNames({1, 2, 3}));
  EXPECT_EQ(lastPlot(id)->GetViewID(), 4u);
  EXPECT_EQ(selection(lastPlot(id), 0), "Variable");
}

// A set bit hides a trace; a shown column of 0 or past the last shows the first.
TEST_F(ViewBuildersTest, FactorSelectionShowsOneColumn) {
  struct Case {
    ULONG shown, visible;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 1}};
  for (const Case& c : cases) {
    // A fresh result for each case, so lookups and plots of one case cannot affect the next.
    AlgResultID* id = pcaResult();
    ViewInfo* view = driver_.GenCompSelViewInfo(id, "Variance", "Variance", "Run", 0, 1, c.shown, nullptr);
    ASSERT_NE(view, nullptr);
    DataBitmap* hidden = view->TracesShownCompS_GenRef();
    ASSERT_NE(hidden, nullptr);
    // With column 2 shown, bits 1 and 3 are set and bit 2 is clear. Asking for 0 or 4 leaves
    // column 1 visible and sets bits 2 and 3.
    for (ULONG k = 1; k <= 3; ++k) EXPECT_EQ(hidden->TestBit(k), k != c.visible) << c.shown << ": column " << k;
    hidden->Release();
  }
}

TEST_F(ViewBuildersTest, FactorSelectionIsKeyedByTheChosenFactorKey) {
  AlgResultID* id = pcaResult();
  ASSERT_NE(qemAddNumberedFolder(id->GetAlgResRootHDtm(), 3), kNoHandle);  // the third sub-model's items
  ViewInfo* view = driver_.GenCompSelViewInfo(id, "Variance", "Variance", "Run", 3, 1, 1, "Component");
  ASSERT_NE(view, nullptr);
  PlotDescriptor* plot = lastPlot(id);
  // The key joins the root handle and the sub-model number: handle 40 with sub-model 3 would give
  // 40:3. Selection, invalidation and the info box must agree on it.
  std::string key = handleText(id) + ":3";
  EXPECT_EQ(plot->GetViewID(), 2u);
  EXPECT_EQ(selection(plot, 2), key);
  EXPECT_EQ(invalidation(plot), Names{key});
  ASSERT_NE(plot->GetInfoBoxID(), nullptr);
  EXPECT_EQ(plot->GetInfoBoxID()->Text(), key);
  EXPECT_TRUE(view->PerClassFlag());
  EXPECT_TRUE(view->CompSData());
  EXPECT_STREQ(view->AxisLabelXCompS_Ref(), "Component");
  EXPECT_EQ(taken(view->AxisNamesXGenRef()), (Names{"Variance", "Percent", "Cumulative"}));
}

TEST_F(ViewBuildersTest, PerClassDisplayKeepsTheIncludedMembersOfTheClass) {
  // Column 4 is the class variable: odd samples get class 1 and even samples class 2.
  for (ULONG r = 1; r <= 6; ++r) table()->GetMatrix()->Set(4, r, r % 2 ? 1.0f : 2.0f);
  driver_.subModelClass = 1;
  ResultPlotSpec& spec = driver_.PlotSpec();
  spec.classVarIndex = 1;
  // The sub-model number differs from the class value 1 on purpose here, so the checks on
  // PerClassName and PerClassNum would notice if the two were swapped.
  spec.subModelIndex = 2;
  spec.viewId = 4;
  AlgResultID* id = pcaResult();
  ASSERT_NE(qemAddNumberedFolder(id->GetAlgResRootHDtm(), 2), kNoHandle);
  ViewInfo* view = driver_.GenFactorViewInfo(id, false, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(taken(view->AxisNamesYGenRef()), sampleNames({1, 3}));  // 5 is of the class but left out
  EXPECT_TRUE(view->PerClassFlag());
  EXPECT_EQ(view->PerClassAlgRunCVarIdx(), 1u);
  EXPECT_EQ(view->PerClassName(), 1u);
  EXPECT_EQ(view->PerClassNum(), 2);
  // The map leads from a row of the display back to its sample in the table: row 2 of the display
  // is sample 3.
  Vector* map = lastPlot(id)->GetSampleMap();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->Size(), 2u);
  EXPECT_EQ(map->Get(1), 1.0f);
  EXPECT_EQ(map->Get(2), 3.0f);
  AlgResultID* other = pcaResult();
  ASSERT_NE(qemAddNumberedFolder(other->GetAlgResRootHDtm(), 2), kNoHandle);
  // Passing true shows the whole set, even though the spec still names a sub-model.
  ViewInfo* whole = driver_.GenFactorViewInfo(other, true, nullptr);
  ASSERT_NE(whole, nullptr);
  EXPECT_FALSE(whole->PerClassFlag());
}

TEST_F(ViewBuildersTest, VectorViewTakesTwoExpressionsAndAlwaysInvalidates) {
  ResultPlotSpec& spec = driver_.PlotSpec();
  spec.viewId = 4;
  spec.secondItemName = "Leverage";
  spec.invalidateKeyCount = 1;
  spec.keyMode = 1;
  spec.subModelIndex = 0;
  AlgResultID* id = pcaResult();
  ViewInfo* view = driver_.GenVectorViewInfo(id, true);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(taken(view->AxisNamesXGenRef()), (Names{"Leverage", "Residual"}));
  EXPECT_STREQ(view->AxisLabelXOther_Ref(), "Item");
  PlotDescriptor* plot = lastPlot(id);
  EXPECT_STREQ(plot->GetBitmapID(), "OM_VECTOR");
  ASSERT_NE(plot->GetPDExpression(), nullptr);
  EXPECT_STREQ(plot->GetPDExpression()->Text(), "Leverage");
  // The main item is the expression of the plot's datum, while the second item is held by the plot
  // itself.
  EXPECT_STREQ(dataExpression(plot)->Text(), "Scores");
  EXPECT_EQ(invalidation(plot), Names{handleText(id)});
}

TEST_F(ViewBuildersTest, VariableVectorIsOneNamedColumnOverTheVariables) {
  // The title doubles as the name of the single column.
  driver_.PlotSpec().title = "Modeling Power";
  AlgResultID* id = pcaResult();
  ViewInfo* view = driver_.GenVariableVectorViewInfo(id);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(taken(view->AxisNamesXGenRef()), Names{"Modeling Power"});
  EXPECT_EQ(taken(view->AxisNamesYGenRef()), variableNames({1, 2, 3}));
  // There is one column, so Y takes column 1 and X is given 0.
  EXPECT_EQ(view->IdxAxisXScat(), 0);
  EXPECT_EQ(view->IdxAxisYScat(), 1);
  // The builder picks view 6 itself; the test sets no view.
  EXPECT_EQ(lastPlot(id)->GetViewID(), 6u);
  EXPECT_EQ(selection(lastPlot(id), 0), "Variable");
}

TEST_F(ViewBuildersTest, OutlierThresholdsListBaselinesForClsAndFactorsOtherwise) {
  struct Case {
    ALGO_ID alg;
    Names rows;
    const char* label;
  } cases[] = {{9, {"None", "Constant", "Linear", "Quadratic", "Cubic"}, "Baseline Setting"},
               {5, {"Factor1", "Factor2", "Factor3"}, "Factor"}};
  for (const Case& c : cases) {
    driver_.algoId = c.alg;
    ResultPlotSpec& spec = driver_.PlotSpec();
    // Three factors give three rows for algorithm 5, while algorithm 9 lists its five baseline
    // settings whatever this count is.
    spec.itemCount = 3;
    spec.subModelIndex = 2;
    spec.viewId = 6;
    AlgResultID* id = pcaResult();
    ULONG sub = qemAddNumberedFolder(id->GetAlgResRootHDtm(), 2);
    // The "2" places the matrix in the numbered folder made just above, so that folder has to
    // exist first.
    ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "OutlierDiagThresholds", new Matrix(2, 3), "2", false));
    ASSERT_TRUE(driver_.GenOutlierThresholdsItem(id));
    PlotDescriptor* plot = lastPlot(id);
    EXPECT_STREQ(plot->GetDisplayName(), "Outlier Diagnostic Thresholds");
    // The plot must point at the sub-model's own thresholds, found in folder 2.
    EXPECT_EQ(plot->GetDataHandle(), qemDSMGet(sub)->GetDatum("OutlierDiagThresholds")->GetHandle());
    EXPECT_EQ(taken(plot->GetViewInfo()->AxisNamesYGenRef()), c.rows);
    EXPECT_STREQ(plot->GetViewInfo()->AxisLabelYOther_Ref(), c.label);
  }
}

}  // namespace
