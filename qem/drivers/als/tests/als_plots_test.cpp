// The plot entries of an ALS run: which plots, their axes and that the source plots name every
// resolved source whatever number is chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/als/tests/als_run_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "velmar/data/mv_names.h"

namespace {

using Names = std::vector<std::string>;

// Walks the tree depth first, each parent before its own children, and appends to out without
// clearing it. A node whose data is no plot is skipped but still searched below.
void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
    descriptors(child, out);
  }
}

// Copies the names, which count from 1, and then gives back the reference the caller received. A
// null list becomes an empty one, so a missing axis fails the comparison instead of crashing the
// test.
Names taken(MvNames* names) {
  Names out;
  for (ULONG i = 1; names && i <= names->Size(); ++i) out.push_back(names->Ref(i));
  if (names) names->Release();
  return out;
}

class AlsAlgPlotsTest : public qemtest::AlsRunFixture {
 protected:
  // Returns the first match in tree order, or null when no plot carries the name.
  PlotDescriptor* plot(AlgResultID* id, const std::string& name) {
    std::vector<PlotDescriptor*> all;
    descriptors(id->GetAlgResRootDatum(), all);
    for (PlotDescriptor* p : all)
      if (name == p->GetDisplayName()) return p;
    return nullptr;
  }
};

TEST_F(AlsAlgPlotsTest, ARunOffersItsPlotsWithTheSolutionSelectColumnsAndSourceAxes) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  for (const char* name : {"Solution Select", "Scores", "Loadings", "Source Amounts", "Source Profiles",
                           "Initial Amounts", "Initial Profiles", "X Residuals", "X Reconstructed", "Notes"})
    EXPECT_NE(plot(id, name), nullptr) << name;
  PlotDescriptor* select = plot(id, "Solution Select");
  ASSERT_TRUE(select && select->GetViewInfo());
  EXPECT_EQ(taken(select->GetViewInfo()->AxisNamesXGenRef()), (Names{"Variance", "Percent", "Cumulative", "Lack of Fit"}));
  // Three factors and more: the scores are a 3-D plot.
  EXPECT_EQ(plot(id, "Scores")->GetViewID(), 5u);
  // The run may settle on 2 sources, yet all three names are expected because 3 was the maximum
  // asked for.
  const Names sources{"Source 1", "Source 2", "Source 3"};
  const struct {
    const char* name;
    // The names type differs with the vertical axis: 1 for the plots with a row per sample, 2 for
    // those with a row per variable.
    ULONG rows, namesType;
  } cases[] = {{"Source Amounts", kSamples, 1}, {"Source Profiles", kVars, 2}, {"Initial Amounts", kSamples, 1},
               {"Initial Profiles", kVars, 2}};
  for (const auto& c : cases) {
    PlotDescriptor* p = plot(id, c.name);
    ASSERT_TRUE(p && p->GetViewInfo()) << c.name;
    EXPECT_EQ(p->GetViewID(), 1u) << c.name;
    ViewInfo* view = p->GetViewInfo();
    // The maximum number of sources, not the chosen one.
    EXPECT_EQ(taken(view->AxisNamesXGenRef()), sources) << c.name;
    // One name per row is expected, so 9 for the amounts and 12 for the profiles.
    EXPECT_EQ(taken(view->AxisNamesYGenRef()).size(), c.rows) << c.name;
    EXPECT_EQ(view->NamesTypeY(), c.namesType) << c.name;
    EXPECT_STREQ(view->AxisLabelXOther_Ref(), "Source") << c.name;
  }
}

}  // namespace
