// The plot entries of an MCR run: which plots, their axes, the numbered folders of the bounded
// plots, and the feasible-region marks of a two-source result (none without the bounds item or
// with another number of sources).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "grafon/plot/ref_line_table.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/mcr/tests/cres_run_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "velmar/data/mv_names.h"

namespace {

using Names = std::vector<std::string>;

// Walks the tree depth first, adding a child's plot before those beneath it. The data of the
// starting node itself is not looked at, and a null node adds nothing.
void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
    descriptors(child, out);
  }
}

// Reads the names from 1 and releases the list afterwards, so each call needs a list of its own;
// null gives an empty vector.
Names taken(MvNames* names) {
  Names out;
  for (ULONG i = 1; names && i <= names->Size(); ++i) out.push_back(names->Ref(i));
  if (names) names->Release();
  return out;
}

class CresAlgPlotsTest : public qemtest::CresRunFixture {
 protected:
  std::vector<PlotDescriptor*> all(AlgResultID* id) {
    std::vector<PlotDescriptor*> out;
    descriptors(id->GetAlgResRootDatum(), out);
    return out;
  }
  // Matches keep the order of the tree, which the marks test relies on to tell new plots from
  // earlier ones.
  std::vector<PlotDescriptor*> named(AlgResultID* id, const std::string& name) {
    std::vector<PlotDescriptor*> out;
    for (PlotDescriptor* p : all(id))
      if (name == p->GetDisplayName()) out.push_back(p);
    return out;
  }
  // Gives the first match in tree order, or null when the result has no plot of that name.
  PlotDescriptor* plot(AlgResultID* id, const std::string& name) {
    std::vector<PlotDescriptor*> found = named(id, name);
    return found.empty() ? nullptr : found.front();
  }
};

TEST_F(CresAlgPlotsTest, ARunOffersItsPlotsWithTheirAxesAndABoundedPairPerSource) {
  AlgResultID* id = run(2);
  ASSERT_NE(id, nullptr);
  for (const char* name : {"Eigenvalues", "Scores", "Loadings", "Solution Select", "Feasible Region", "Source Profiles",
                           "Source Amounts", "X Residuals", "Notes"})
    EXPECT_NE(plot(id, name), nullptr) << name;
  const struct {
    const char* name;
    ULONG view;
    Names columns;
    const char* xLabel;
    ULONG rows, rowNames;
  } cases[] = {
      {"Eigenvalues", 6, {"Variance", "Percent", "Cumulative"}, "Variance", 2, 0},
      {"Source Profiles", 1, {"Source 1", "Source 2"}, "Source", kVars, 2},
      {"Source Amounts", 6, {"Source 1", "Source 2"}, "Source", kSamples, 1},
      {"Feasible Region", 4, {}, "Factor", kSamples, 1},
  };
  for (const auto& c : cases) {
    PlotDescriptor* p = plot(id, c.name);
    // Stops the test here, since everything below dereferences the view.
    ASSERT_TRUE(p && p->GetViewInfo()) << c.name;
    EXPECT_EQ(p->GetViewID(), c.view) << c.name;
    ViewInfo* view = p->GetViewInfo();
    const Names columns = taken(view->AxisNamesXGenRef());
    // An empty column list in the table means the names are not compared; for "Feasible Region"
    // only their number, 2, is checked below.
    if (!c.columns.empty()) {
      EXPECT_EQ(columns, c.columns) << c.name;
    }
    EXPECT_EQ(columns.size(), c.columns.empty() ? 2u : c.columns.size()) << c.name;
    EXPECT_STREQ(view->AxisLabelXOther_Ref(), c.xLabel) << c.name;
    // The row count depends on the plot: one name per source for the eigenvalues, kVars for the
    // profiles and kSamples for the amounts and the region.
    EXPECT_EQ(taken(view->AxisNamesYGenRef()).size(), c.rows) << c.name;
    EXPECT_EQ(view->NamesTypeY(), c.rowNames) << c.name;
  }
  // Solution select: the 21 position names against one blank column.
  PlotDescriptor* select = plot(id, "Solution Select");
  ASSERT_TRUE(select && select->GetViewInfo());
  const Names rows = taken(select->GetViewInfo()->AxisNamesYGenRef());
  // Must hold before the fixed indexes below are read. They count from 0, so rows[10] is position
  // 11, the middle of the 21.
  ASSERT_EQ(rows.size(), 21u);
  EXPECT_EQ(rows[0], "Inner");
  EXPECT_EQ(rows[10], "Mean");
  EXPECT_EQ(rows[20], "Outer");
  EXPECT_EQ(taken(select->GetViewInfo()->AxisNamesXGenRef()), Names{" "});
  // One numbered folder per source, each with its bounded profile and amounts.
  for (const char* name : {"Bounded Source Profile", "Bounded Source Amount"}) {
    const std::vector<PlotDescriptor*> found = named(id, name);
    // A run of two sources gives two plots under the same display name, one for each source.
    ASSERT_EQ(found.size(), 2u) << name;
    for (PlotDescriptor* p : found) {
      Names bounds = taken(p->GetViewInfo()->AxisNamesXGenRef());
      EXPECT_EQ(bounds, (Names{"Inner Bound", "Outer Bound"})) << name;
      EXPECT_STREQ(p->GetViewInfo()->AxisLabelXOther_Ref(), "Bound Item") << name;
    }
  }
  Datum* root = id->GetAlgResRootDatum();
  for (const char* folder : {"1", "2"}) {
    bool found = false;
    // The folders are looked for directly under the root, among its other children, so their place
    // there does not matter.
    for (ULONG k = 0; k < root->NumChildren(); ++k) found = found || root->Child(k)->AreYou(folder);
    EXPECT_TRUE(found) << folder;
  }
}

TEST_F(CresAlgPlotsTest, TheFeasibleRegionOfTwoSourcesCarriesTheMarksOfItsBounds) {
  fill(false);
  AlgResultID* id = run(2);
  ASSERT_NE(id, nullptr);
  Matrix* bounds = item(id, "CurveResNormalizedScoreBounds");
  ASSERT_NE(bounds, nullptr);
  // Two columns and four rows are one (x, y) pair for each of the four points the marks are built
  // from.
  ASSERT_EQ(bounds->GetCols(), 2u);
  ASSERT_EQ(bounds->GetRows(), 4u);
  PlotDescriptor* region = plot(id, "Feasible Region");
  ASSERT_NE(region, nullptr);
  RefLineTable* marks = region->GetRefLines();
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->Count(), 5u);
  float x = 0, y = 0;
  marks->At(0)->GetRefPoint(x, y);
  // The line passes through point 2, which is row 2 of the bounds: x in column 1, y in column 2.
  EXPECT_FLOAT_EQ(x, bounds->Get(1, 2));
  EXPECT_FLOAT_EQ(y, bounds->Get(2, 2));
  // Taken from point 4 to point 1, the direction in which the line's angle is measured.
  const double dx = bounds->Get(1, 1) - bounds->Get(1, 4), dy = bounds->Get(2, 1) - bounds->Get(2, 4);
  EXPECT_NEAR(marks->At(0)->GetRefAngle(), std::atan2(dy, dx) * 180 / 3.14159265358979, 1e-3);
  // Neither vertical nor horizontal, so every rectangle has a size.
  EXPECT_GT(std::abs(dx), 1e-3);
  EXPECT_GT(std::abs(dy), 1e-3);
  // Entry 0 is the line, so the rectangles are entries 1 to 4.
  for (UINT k = 1; k < 5; ++k) EXPECT_EQ(marks->At(k)->GetKind(), kRefRectangle) << k;

  // Another number of sources, or no bounds item: a plot without marks.
  const size_t before = named(id, "Feasible Region").size();
  record(id)->SetComponents(3);
  ASSERT_TRUE(driver_->AddFeasibleRegionPlot(id, "BuildCResFeasibleRegion", "CurveResNormalizedScoreBounds"));
  // Back to two sources, so that the missing bounds item is the only reason the next plot has no
  // marks.
  record(id)->SetComponents(2);
  ASSERT_TRUE(driver_->AddFeasibleRegionPlot(id, "BuildCResFeasibleRegion", "NoSuchBounds"));
  const std::vector<PlotDescriptor*> regions = named(id, "Feasible Region");
  // Both calls still add a plot; lacking marks is not a failure.
  ASSERT_EQ(regions.size(), before + 2);
  for (size_t k = before; k < regions.size(); ++k) {
    // Either no table or an empty one counts as having no marks.
    RefLineTable* none = regions[k]->GetRefLines();
    EXPECT_TRUE(!none || none->Count() == 0) << k;
  }
}

}  // namespace
