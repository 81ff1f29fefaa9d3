/*
 * Checks how MvPlot works with registered data nodes: copying a tree of descriptors into new
 * nodes, and making a sub-plot from the handle of a dropped node. The fixture registers nodes that
 * hold descriptors and links them under a root by handle. Vectors are mixed in as children without
 * a descriptor, so that both paths have to skip something.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

class MvPlotTreeTest : public qemtest::WorkspaceFixture {
 protected:
  // A registered node holding a descriptor of that view id and class.
  Datum* descriptorNode(const char* name, ULONG viewID, ULONG viewClass) {
    PlotDescriptor* pd = new PlotDescriptor(kNoHandle);
    ViewInfo* view = new ViewInfo(viewClass);
    // This reference is held only across the call; after the Release the descriptor's own
    // reference keeps the view info alive.
    view->AddRef();
    pd->SetViewInfo(view);
    view->Release();
    pd->SetViewID(viewID);
    return registered(new Datum(pd, name));
  }
  Datum* registered(Datum* node) {
    MvName* n = new MvName(node->GetName(), 0);
    n->AddRef();
    // An ASSERT would not compile here, because it returns void and this helper returns the node.
    EXPECT_NE(qemDSMAdd(node, node->GetData(), n), kNoHandle);
    n->Release();
    return node;
  }
  // root -> {a, numbers, b}: two descriptor children around one that holds none.
  // Names are unique in the registry, so each tree's carry its prefix.
  Datum* tree(ULONG viewID, ULONG viewClass, const std::string& prefix = "") {
    Datum* root = descriptorNode((prefix + "root").c_str(), viewID, viewClass);
    root->Add(descriptorNode((prefix + "a").c_str(), 4, 2)->GetHandle(), nullptr);
    // Placed between the two descriptors so that positions shift in a copy: b is child 2 here but
    // child 1 once the vector is skipped.
    root->Add(new Vector(2, 0), "numbers");
    root->Add(descriptorNode((prefix + "b").c_str(), 6, 2)->GetHandle(), nullptr);
    return root;
  }
  static std::vector<std::string> childNames(Datum* node) {
    std::vector<std::string> names;
    for (ULONG i = 0; i < node->NumChildren(); ++i) names.push_back(node->Child(i)->GetName());
    return names;
  }
};

TEST_F(MvPlotTreeTest, ATreeIsCopiedWholeExceptAMultiplotOfMatrixData) {
  struct Case {
    ULONG viewID, viewClass;
    std::vector<std::string> children;
  };
  // View id 3 with class 1 and view id 1 with class 2 both keep their children. Only id 3 together
  // with class 2 is copied as a bare root, so neither value decides it alone.
  const Case cases[] = {{3, 1, {"0a", "0b"}}, {1, 2, {"1a", "1b"}}, {3, 2, {}}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string prefix = std::to_string(n++);
    Datum* root = tree(c.viewID, c.viewClass, prefix);
    MvPlot plot(kPlotSingle, root);
    // With kNoHandle the copy starts at the plot's own node, as the name of the copied root shows
    // below.
    ULONG handle = plot.CopyPlotDescTree(kNoHandle);
    Datum* copy = qemDSMGet(handle);
    ASSERT_NE(copy, nullptr) << c.viewID << "/" << c.viewClass;
    EXPECT_NE(copy, root);
    EXPECT_EQ(std::string(copy->GetName()), prefix + "root");
    EXPECT_EQ(childNames(copy), c.children) << c.viewID << "/" << c.viewClass;
    // Child 0 of the copy is compared with child 0 of the root, and child 1 with child 2, because
    // the vector at index 1 was left out.
    for (ULONG i = 0; i < copy->NumChildren(); ++i) EXPECT_NE(copy->Child(i), root->Child(i == 0 ? 0 : 2));
    PlotDescriptor* pd = dynamic_cast<PlotDescriptor*>(copy->GetData());
    ASSERT_NE(pd, nullptr);
    EXPECT_NE(pd, plot.GetPlotDescriptor()) << "a copy, not the same descriptor";
    EXPECT_EQ(pd->GetViewID(), c.viewID);
  }
}

TEST_F(MvPlotTreeTest, ACopyThatCannotBeRegisteredIsLoggedAndGivesNoHandle) {
  MvPlot plot(kPlotSingle, tree(1, 2));
  LibraryState& s = qemLibraryState();
  DataSetManager* kept = s.dataSets;
  // Without the manager the registration inside the copy fails. It is put back before the last
  // check, so that the failure there comes from the unknown handle alone.
  s.dataSets = nullptr;
  EXPECT_EQ(plot.CopyPlotDescTree(kNoHandle), kNoHandle);
  s.dataSets = kept;
  EXPECT_NE(logText().find("qemDSMRegister returned NULL_DATUM"), std::string::npos);
  EXPECT_EQ(plot.CopyPlotDescTree(12345), kNoHandle) << "no such node";
}

TEST_F(MvPlotTreeTest, ADroppedMatrixAddsThePlotOfItsFirstDescriptorChild) {
  MvPlot multiplot(kPlotGroup, nullptr);
  Datum* matrix = registered(new Datum(new Matrix(2, 3), "M"));
  // Added first so that the search has to pass a child without a descriptor before it reaches the
  // one to show.
  matrix->Add(new Vector(2, 0), "numbers");
  Datum* first = descriptorNode("first", 4, 2);
  matrix->Add(first->GetHandle(), nullptr);
  matrix->Add(descriptorNode("second", 4, 2)->GetHandle(), nullptr);
  MvPlot* added = multiplot.AddSubPlot(matrix->GetHandle());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetPlotDatum(), first);
  EXPECT_EQ(multiplot.GetSubPlot(0), added);
  EXPECT_EQ(multiplot.AddSubPlot(12345), nullptr) << "no such node";
  Datum* numbers = registered(new Datum(new Vector(2, 0), "V"));
  EXPECT_EQ(multiplot.AddSubPlot(numbers->GetHandle()), nullptr) << "no descriptor to show";
  // Still the one plot from the matrix: the two refused handles left nothing behind in the group.
  EXPECT_EQ(multiplot.NumSubPlots(), 1u);
}

}  // namespace
