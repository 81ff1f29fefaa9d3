// The plot layout of a SIMCA run: the run's entries and one group per class, their view kinds,
// axis names and reference shapes, how the layout changes with one class or two factors, and
// that a layout that fails leaves the plot stack as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "qem/drivers/simca/tests/simca_plots_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_vector_float.h"
#include "shared/view_data_tr.h"
#include "velmar/numerics/distributions.h"

namespace {

using Names = std::vector<std::string>;

// The tests run the SIMCA driver over the fixture's table and read back the plot descriptors that
// the run files below its result. The helpers do the walking: runGroup finds the run's group under
// the result root, entry steps down by display name, shown lists a level in order, and plot turns
// a node into its descriptor. The descriptors are then compared with expected names, view kinds,
// axes and reference shapes, or with what the driver answers directly. Labels follow the class
// values 1, 2 and 5, while calls into the driver count the classes 1, 2 and 3.
class SimcaPlotsTest : public qemtest::SimcaPlotsFixture {
 protected:
  // The node of the descriptor of that display name directly below the node.
  static Datum* entry(Datum* node, const std::string& name) {
    // A null node skips the loop, so a nested lookup whose outer entry is missing gives null
    // instead of a crash. Children that hold no PlotDescriptor are passed over, and the first
    // match in child order wins.
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
      if (p && name == p->GetDisplayName()) return node->Child(k);
    }
    return nullptr;
  }
  // Names come out in child order, so comparing the list checks order and completeness together. A
  // null node gives an empty list.
  static Names shown(Datum* node) {
    Names out;
    for (ULONG k = 0; node && k < node->NumChildren(); ++k)
      if (auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData())) out.push_back(p->GetDisplayName());
    return out;
  }
  // The result's own entry: the array entry filed under the result root.
  static Datum* runGroup(AlgResultID* id) {
    Datum* root = id->GetAlgResRootDatum();
    // The group is recognised by its content, view kind 3 with an "X Preprocessed" entry directly
    // below it, because other entries may lie beside it under the root.
    for (ULONG k = 0; root && k < root->NumChildren(); ++k)
      if (auto* p = dynamic_cast<PlotDescriptor*>(root->Child(k)->GetData()))
        if (p->GetViewID() == 3 && entry(root->Child(k), "X Preprocessed")) return root->Child(k);
    return nullptr;
  }
  // Null comes back both for a null node and for a node whose data is not a descriptor.
  static PlotDescriptor* plot(Datum* node) { return node ? dynamic_cast<PlotDescriptor*>(node->GetData()) : nullptr; }
};

TEST_F(SimcaPlotsTest, ThreeClassesGiveTheRunEntriesAndAGroupPerClassInOrder) {
  AlgResultID* id = run(4);
  ASSERT_NE(id, nullptr);
  Datum* group = runGroup(id);
  ASSERT_NE(group, nullptr);
  // The whole list is compared, so a missing, an extra or a moved entry fails. The class groups
  // stand between the run tables and the notes.
  EXPECT_EQ(shown(group),
            (Names{"X Preprocessed", "Class Projections", "Class Distances", "Class Distance Thresholds",
                   "Class Predicted", "Misclassifications", "Interclass Residuals", "Interclass Distances",
                   "Discriminating Power", "Total Modeling Power", "CS1", "CS2", "CS5", "Notes"}));
  const Names perClass{
      "Factor Select", "Scores",          "Loadings",      "Outlier Diagnostics", "Outlier Diagnostic Thresholds",
      "X Residuals",   "X Reconstructed", "Modeling Power"};
  for (const char* label : {"CS1", "CS2", "CS5"}) EXPECT_EQ(shown(entry(group, label)), perClass) << label;

  // The expected view kind of each run table; the loop below also requires that none of them
  // carries the edit flag.
  const struct {
    const char* name;
    ULONG view;
  } kinds[] = {{"Class Projections", 5},   {"Class Distances", 3},    {"Class Distance Thresholds", 6},
               {"Class Predicted", 6},     {"Misclassifications", 6}, {"Interclass Residuals", 6},
               {"Interclass Distances", 6}};
  for (const auto& k : kinds) {
    PlotDescriptor* p = plot(entry(group, k.name));
    // The assertion ends the test here, before the lines below use the descriptor.
    ASSERT_NE(p, nullptr) << k.name;
    EXPECT_EQ(p->GetViewID(), k.view) << k.name;
    EXPECT_FALSE(p->GetViewInfo()->EditFlagged()) << k.name;
  }
  EXPECT_EQ(plot(entry(entry(group, "CS2"), "Scores"))->GetViewID(), 5u);
  EXPECT_EQ(plot(entry(entry(group, "CS2"), "Outlier Diagnostics"))->GetViewID(), 4u);
  // Loadings and X Residuals must be flagged as belonging to one class; the last class is asked,
  // whose value 5 differs from its position 3.
  EXPECT_TRUE(plot(entry(entry(group, "CS5"), "Loadings"))->GetViewInfo()->PerClassFlag());
  EXPECT_TRUE(plot(entry(entry(group, "CS5"), "X Residuals"))->GetViewInfo()->PerClassFlag());
}

TEST_F(SimcaPlotsTest, RunTablesNameTheirAxesByClassValueAndChosenCount) {
  AlgResultID* id = run(4);
  ASSERT_NE(id, nullptr);
  Datum* group = runGroup(id);
  ASSERT_NE(group, nullptr);
  const ULONG root = id->GetAlgResRootHDtm();
  std::vector<std::string> withCounts, predicted;
  const int values[] = {1, 2, 5};
  // The driver takes the class position from 1 while values is indexed from 0. For i = 3 with a
  // chosen count of 2 the names become "CS5@2" and "Pred5@2".
  for (ULONG i = 1; i <= 3; ++i) {
    // The chosen count is read from the driver and not written down here, so the names are right
    // whichever count the run settles on.
    const unsigned k = static_cast<unsigned>(driver_->GetOptimalComponents(root, i));
    withCounts.push_back("CS" + std::to_string(values[i - 1]) + "@" + std::to_string(k));
    predicted.push_back("Pred" + std::to_string(values[i - 1]) + "@" + std::to_string(k));
  }
  // Samples that fit no class need a column of their own, so three classes give four predicted
  // names but only three actual ones.
  predicted.push_back("No match");

  ViewInfo* distances = plot(entry(group, "Class Distances"))->GetViewInfo();
  EXPECT_EQ(names(distances->AxisNamesXGenRef()), withCounts);
  EXPECT_TRUE(distances->NamesXModAllowed());
  EXPECT_EQ(distances->NamesTypeY(), ULONG(LNT_Samples));
  ViewInfo* misclass = plot(entry(group, "Misclassifications"))->GetViewInfo();
  EXPECT_EQ(names(misclass->AxisNamesXGenRef()), predicted);
  EXPECT_EQ(names(misclass->AxisNamesYGenRef()), (Names{"Actual1", "Actual2", "Actual5"}));
  EXPECT_TRUE(misclass->IntegerDisplay());
  ViewInfo* thresholds = plot(entry(group, "Class Distance Thresholds"))->GetViewInfo();
  EXPECT_EQ(names(thresholds->AxisNamesXGenRef()), (Names{"Class1", "Class2", "Class5"}));
  // One row per factor the run was allowed, four for run(4), and not just up to a class's chosen
  // count.
  EXPECT_EQ(names(thresholds->AxisNamesYGenRef()), (Names{"Factor1", "Factor2", "Factor3", "Factor4"}));
  EXPECT_STREQ(thresholds->AxisLabelYOther_Ref(), "Factor");
  ViewInfo* best = plot(entry(group, "Class Predicted"))->GetViewInfo();
  EXPECT_EQ(names(best->AxisNamesXGenRef()), (Names{"Best", "NextBest"}));
  EXPECT_TRUE(best->IntegerDisplay());
  ViewInfo* icr = plot(entry(group, "Interclass Residuals"))->GetViewInfo();
  // The columns carry the chosen count of each class, the rows only the plain class name.
  EXPECT_EQ(names(icr->AxisNamesXGenRef()), withCounts);
  EXPECT_EQ(names(icr->AxisNamesYGenRef()), (Names{"CS1", "CS2", "CS5"}));
  ViewInfo* projections = plot(entry(group, "Class Projections"))->GetViewInfo();
  // The projection axes stay at three although the run was allowed four factors.
  EXPECT_EQ(names(projections->AxisNamesXGenRef()), (Names{"PC1", "PC2", "PC3"}));
  EXPECT_STREQ(projections->AxisLabelXOther_Ref(), "PC");
  MvName* noSelect = plot(entry(group, "Misclassifications"))->GetSelectionID(0);
  ASSERT_NE(noSelect, nullptr);
  EXPECT_STREQ(noSelect->Text(), "No Select SIMCA (temp)");

  // Every class's chosen count invalidates the run tables; the sample plots follow the class
  // variable too.
  Names keys;
  // The key is composed from the class position as text, so the class of value 5 goes in as "3".
  // The returned text belongs to the caller, hence the copy into keys and the delete[].
  for (const char* i : {"1", "2", "3"}) {
    char* key = AlgorithmServer::ComposeBestIKey(root, i);
    keys.push_back(key);
    delete[] key;
  }
  Names withClassVar = keys;
  withClassVar.push_back("ClassVarActivated");
  const struct {
    const char* name;
    const Names& keys;
  } invalidation[] = {{"Class Distances", withClassVar},
                      {"Class Predicted", withClassVar},
                      {"Misclassifications", keys},
                      {"Interclass Distances", keys}};
  for (const auto& c : invalidation) {
    InvID* inv = plot(entry(group, c.name))->GetInvalidateID(0);
    ASSERT_NE(inv, nullptr) << c.name;
    Names got;
    MvNames* list = inv->GetNames();
    // The list need not start at index 0, so reading begins at its base index. The comparison that
    // follows also fixes the order of the keys.
    for (ULONG k = 0; list && k < list->Size(); ++k) got.push_back(list->Ref(list->GetBaseIndex() + k));
    EXPECT_EQ(got, c.keys) << c.name;
  }
}

TEST_F(SimcaPlotsTest, EntriesDrawTheirDataThroughTheNamedVerbs) {
  AlgResultID* id = run(4);
  ASSERT_NE(id, nullptr);
  Datum* group = runGroup(id);
  ASSERT_NE(group, nullptr);
  // A null folder means an entry directly below the group. The number a is the class position
  // handed to the verb, so CS2 goes with 2 and CS5 with 3, and run entries pass 0.
  const struct {
    const char* folder;
    const char* name;
    ULONG verb, a;
  } cases[] = {{nullptr, "X Preprocessed", 9, 0},
               {nullptr, "Class Projections", 11, 0},
               {nullptr, "Class Distances", 18, 0},
               {nullptr, "Class Predicted", 20, 0},
               {nullptr, "Misclassifications", 15, 0},
               {nullptr, "Interclass Distances", 6, 0},
               {"CS2", "Scores", 1, 2},
               {"CS2", "Loadings", 10, 2},
               {"CS5", "Outlier Diagnostics", 4, 3},
               {"CS5", "X Residuals", 2, 3}};
  for (const auto& c : cases) {
    PlotDescriptor* p = plot(entry(c.folder ? entry(group, c.folder) : group, c.name));
    ASSERT_NE(p, nullptr) << c.name;
    Datum* data = qemDSMGet(p->GetDataHandle());
    ASSERT_NE(data, nullptr) << c.name;
    auto* drawn = dynamic_cast<Matrix*>(data->Evaluate());
    // The same verb is asked of the driver directly, so the entry must draw what that call
    // returns.
    Counted<DataType> direct = Counted<DataType>::Hold(driver_->DoAlgVerb(c.verb, id, c.a, 0));
    auto* expected = dynamic_cast<Matrix*>(direct.get());
    ASSERT_TRUE(drawn && expected) << c.name;
    ASSERT_EQ(drawn->GetCols(), expected->GetCols()) << c.name;
    ASSERT_EQ(drawn->GetRows(), expected->GetRows()) << c.name;
    // Matrices are addressed column first and from 1, so this is the last cell. After equal sizes
    // it stands for the content as a sample, not as a full comparison.
    const ULONG col = drawn->GetCols(), row = drawn->GetRows();
    EXPECT_FLOAT_EQ(drawn->Get(col, row), expected->Get(col, row)) << c.name;
  }
}

TEST_F(SimcaPlotsTest, DistanceLinesSitAtEachClassThresholdOnItsOwnColumn) {
  AlgResultID* id = run(4);
  ASSERT_NE(id, nullptr);
  RefLineTable* lines = plot(entry(runGroup(id), "Class Distances"))->GetRefLines();
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(lines->Count(), 3u);
  // The number of samples in each class, in class order.
  const ULONG sizes[] = {9, 8, 8};
  for (ULONG i = 1; i <= 3; ++i) {
    const ULONG k = driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), i);
    // With 6 variables, fewer than any class's samples, autoscaling takes no degree of freedom:
    // d = n_c - k, 1 below 2.
    const long d = long(sizes[i - 1]) - long(k);
    // With 9 samples and a chosen count of 3, d is 6 and the line belongs at the root of FTabl(1,
    // 6, 0.95). The lower limit is applied while d is still signed, so a count above the class
    // size cannot wrap to a huge unsigned number.
    const double expected = std::sqrt(FTabl(1, d < 2 ? 1 : unsigned(d), 0.95f));
    // The lines are indexed from 0, the classes from 1.
    RefLine* line = lines->At(i - 1);
    float x = 0, y = 0;
    line->GetRefPoint(x, y);
    EXPECT_NEAR(x, expected, 1e-4 * expected) << "class " << i;
    EXPECT_FLOAT_EQ(y, 0.0f);
    // An angle of 90 degrees through the point (x, 0) makes a vertical line at the threshold.
    EXPECT_FLOAT_EQ(line->GetRefAngle(), 90.0f);
    // Column i on the horizontal axis ties the line to the distances to class i, whatever column
    // is drawn against them.
    EXPECT_EQ(line->GetXColumn(), i);
    EXPECT_EQ(line->GetYColumn(), kAnyColumn);
  }
}

TEST_F(SimcaPlotsTest, ScoresCarryOvalsAndProjectionsTheClassEllipsoidsAboveTwoFactors) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  Datum* group = runGroup(id);
  ASSERT_NE(group, nullptr);
  RefLineTable* ovals = plot(entry(entry(group, "CS1"), "Scores"))->GetRefLines();
  ASSERT_NE(ovals, nullptr);
  // Three factors give 3 + 2 + 1 = 6 pairs when each factor is also paired with itself.
  EXPECT_EQ(ovals->Count(), 6u) << "one oval per factor pair of 3 factors, the diagonal too";
  NVectorFloat* points = plot(entry(group, "Class Projections"))->GetViewInfo()->VDTRFetch()->RefPointsGenRef();
  ASSERT_NE(points, nullptr);
  // That is 3 * 1200 * 3 = 10800 floats. Only the amount is checked here, not where the points
  // lie.
  EXPECT_EQ(points->NumElements(), 3u * 1200u * 3u) << "three classes of three 400-point outlines in 3 coordinates";

  AlgResultID* two = run(2);
  ASSERT_NE(two, nullptr);
  Datum* twoGroup = runGroup(two);
  ASSERT_NE(twoGroup, nullptr);
  NVectorFloat* none = plot(entry(twoGroup, "Class Projections"))->GetViewInfo()->VDTRFetch()->RefPointsGenRef();
  // Two factors leave nothing to draw in three coordinates; a missing vector and an empty one both
  // count as no outline.
  EXPECT_TRUE(none == nullptr || none->NumElements() == 0);
}

TEST_F(SimcaPlotsTest, OneClassHasNoInterclassEntriesAndAScatterOfDistances) {
  std::vector<ULONG> all;
  for (ULONG r = 1; r <= kSamples; ++r) all.push_back(r);
  // Every sample gets the value 3, so the run finds a single class and its group is named CS3, not
  // CS1.
  relabel(all, 3.0f);
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  Datum* group = runGroup(id);
  ASSERT_NE(group, nullptr);
  // The two interclass tables and the two power entries after them need a second class and are
  // gone; Misclassifications stays.
  EXPECT_EQ(shown(group), (Names{"X Preprocessed", "Class Projections", "Class Distances", "Class Distance Thresholds",
                                 "Class Predicted", "Misclassifications", "CS3", "Notes"}));
  // With one class the distances are of view kind 4, where several classes give kind 3.
  EXPECT_EQ(plot(entry(group, "Class Distances"))->GetViewID(), 4u);
}

TEST_F(SimcaPlotsTest, ALayoutThatFailsLeavesThePlotStackAsItWas) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  // Without its run server the ellipsoids of the projections cannot be had.
  Datum* root = id->GetAlgResRootDatum();
  Datum* engine = root->GetDatum("IDoAlgRun");
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(root->Remove(engine));
  // The run has already filed its own layout, so the count includes that group and the failing
  // second layout must add exactly one entry.
  const size_t before = shown(root).size();
  EXPECT_FALSE(driver_->MakeAlgPlots(id));
  // Each level pushed while the layout was built must be popped on the failure path too, or later
  // plots would be filed under a stale parent.
  EXPECT_EQ(qemLibraryState().plotStackCount, 0u);
  EXPECT_EQ(shown(root).size(), before + 1) << "the partial layout is filed under the result, not elsewhere";
}

}  // namespace
