/*
 * Checks the plot tree on its own, without data nodes or a view server: parent links, searches at
 * any depth, and which plot deletes a sub-plot. The struct below builds four plots, and deleting
 * the root frees only those still attached. A test that detaches one must therefore attach it
 * again before it ends.
 */
#include "qem/charts/mv_plot.h"

#include <gtest/gtest.h>

#include "qem/workspace/handles.h"

namespace {

// A group of two groups, one of them holding a single plot: the tree a chart of nested plot
// folders keeps.
struct Tree {
  MvPlot* root = new MvPlot(kPlotGroup, nullptr);
  MvPlot* empty = new MvPlot(kPlotGroup, nullptr);
  MvPlot* folder = new MvPlot(kPlotGroup, nullptr);
  MvPlot* single = new MvPlot(kPlotSingle, nullptr);
  Tree() {
    root->AddSubPlot(empty);
    root->AddSubPlot(folder);
    folder->AddSubPlot(single);
  }
  ~Tree() { delete root; }
};

TEST(MvPlotTest, SubPlotsKnowTheirParentAndTheTreeAnswersForAnyDepth) {
  Tree t;
  EXPECT_EQ(t.root->NumSubPlots(), 2u);
  EXPECT_EQ(t.root->GetSubPlot(1), t.folder);
  // With two sub-plots the last valid index is 1; one past the end answers null.
  EXPECT_EQ(t.root->GetSubPlot(2), nullptr);
  EXPECT_EQ(t.single->GetParent(), t.folder);
  EXPECT_EQ(t.folder->GetParent(), t.root);
  EXPECT_TRUE(t.root->Contains(t.single));
  // A plot counts as containing itself, so a caller that wants only plots below it must rule out
  // equality first.
  EXPECT_TRUE(t.single->Contains(t.single));
  EXPECT_FALSE(t.empty->Contains(t.single));
  EXPECT_TRUE(t.root->HoldsSinglePlot());
  EXPECT_FALSE(t.empty->HoldsSinglePlot());
  EXPECT_EQ(t.root->GetPlotHandle(), kNoHandle) << "no descriptor node";
  EXPECT_EQ(t.root->GetPlotDescriptor(), nullptr);
  EXPECT_EQ(t.root->GenPlotWindowTitle(), nullptr);
}

TEST(MvPlotTest, ADetachedSubPlotLeavesTheTreeAndOnlyADirectOneDetaches) {
  Tree t;
  // A refused detach must change nothing, as the next line still finds the plot under its real
  // parent.
  EXPECT_FALSE(t.root->DetachSubPlot(t.single)) << "not a direct sub-plot";
  EXPECT_TRUE(t.folder->DetachSubPlot(t.single));
  EXPECT_EQ(t.single->GetParent(), nullptr);
  EXPECT_FALSE(t.root->Contains(t.single));
  EXPECT_FALSE(t.root->HoldsSinglePlot());
  EXPECT_FALSE(t.folder->DetachSubPlot(t.single)) << "already out";
  t.empty->AddSubPlot(t.single);  // the group owns it again and deletes it with the tree
  EXPECT_EQ(t.single->GetParent(), t.empty);
  EXPECT_TRUE(t.root->HoldsSinglePlot());
  t.root->AddSubPlot(nullptr);
  EXPECT_EQ(t.root->NumSubPlots(), 2u) << "a null sub-plot is not added";
}

}  // namespace
