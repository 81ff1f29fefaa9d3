// The dendrogram against a workspace: the class variable of its clusters and the selection it
// stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/algorithms/cluster_data_set.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/views/dendrogram_plot.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_info.h"
#include "qem/charts/charts_functions.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/dendrogram.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/ssm_receptor.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

using qemtest::ChartFixture;

// Runs dendrograms over a small fixed clustering of four samples and checks what they leave in the
// workspace and take back from it. SetUp builds the table, an observation set, a descriptor for
// that set, the cluster history and the sample names; the tests either hand these straight to a
// Dendrogram or register them as workspace items and open plots on their handles. State passes
// between views only through the workspace: a class column in the table, a stored selection
// bitmap, or a broadcast that names what changed. Leaves count from 0 and samples from 1, so leaf
// 3 is sample 4.
class DendrogramWorkspaceTest : public ChartFixture {
 protected:
  // The base fixture goes first, because the selections, the table and the set are all built on
  // the workspace it prepares.
  void SetUp() override {
    ChartFixture::SetUp();
    qemtest::StartSelections();
    makeTable(2, 0, 0, 4);
    xcl = makeSet("Set", {}, {});
    descriptor = new PlotDescriptor(xcl);
    // The fixture holds a reference of its own to the descriptor, the data and the names, so they
    // outlive the dendrograms made in a test; TearDown gives each one back.
    descriptor->AddRef();
    data = new ClusterDataSet(3);
    data->AddRef();
    // Each index is one merge: samples 4 and 2 join at 0.865, 3 and 1 at 0.411, and last the
    // clusters carried on under 4 and 3 join at 0, giving the counts 2, 2 and 4.
    const LONG high[3] = {4, 3, 4}, low[3] = {2, 1, 3}, samples[3] = {2, 2, 4};
    const float similarity[3] = {0.8654240f, 0.4111330f, 0.0f};
    for (ULONG k = 0; k < 3; ++k) {
      data->IdxHigh_Set(k, high[k]);
      data->IdxLo_Set(k, low[k]);
      data->NumSamps_Set(k, samples[k]);
      data->MrDist_Set(k, similarity[k]);
    }
    names = new MvNames(4, 1);
    names->AddRef();
    for (ULONG k = 1; k <= 4; ++k) names->Set(k, ("S" + std::to_string(k)).c_str());
  }
  // Undoes SetUp in reverse: the references are dropped while the selections and the base
  // workspace still exist.
  void TearDown() override {
    names->Release();
    data->Release();
    descriptor->Release();
    qemtest::EndSelections();
    ChartFixture::TearDown();
  }
  ULONG xcl = 0;
  PlotDescriptor* descriptor = nullptr;
  ClusterDataSet* data = nullptr;
  MvNames* names = nullptr;
};

TEST_F(DendrogramWorkspaceTest, ActivateClassMakesTheClusterColumn) {
  Dendrogram d(data, names, tagRECT{0, 0, 640, 480}, HINSTANCE{}, descriptor, nullptr);
  // The cursor falls between the two pair similarities, 0.865 and 0.411, so samples 4 and 2 stay
  // together while 3 and 1 come apart, which leaves three clusters.
  d.SetCursor(1.0f - 0.45f);
  ASSERT_EQ(d.CreateClassVariable(), 1);
  CentralData* t = table();
  ASSERT_EQ(t->GetNumClassVars(), 1u);
  // The table starts with two columns, so the class variable is appended as the third.
  const ULONG column = 3;
  std::vector<float> got;
  // Rows count from 1 and follow sample order, not leaf order on screen: samples 2 and 4 share
  // class 1, sample 3 is class 2 and sample 1 is class 3.
  for (ULONG r = 1; r <= 4; ++r) got.push_back(t->GetMatrix()->Get(column, r));
  // Cursor at x 0.55: the root's first subtree (leaves 3, 1) is one cluster, the second splits.
  EXPECT_EQ(got, (std::vector<float>{3, 1, 2, 1}));
  MvNames* vars = t->GetVarNames();
  // The names may not start at 0, so the column is offset from their base index. The 45 in the
  // name matches the 0.45 from which the cursor was set.
  EXPECT_EQ(std::string(vars->Ref(vars->GetBaseIndex() + column - 1)), "Set45");
}

TEST_F(DendrogramWorkspaceTest, ClassVariableNeedsALayout) {
  // An empty rectangle leaves no room for a layout; the call must then return 0 and add no column.
  Dendrogram d(data, names, tagRECT{0, 0, 0, 0}, HINSTANCE{}, descriptor, nullptr);
  EXPECT_EQ(d.CreateClassVariable(), 0);
  EXPECT_EQ(table()->GetNumClassVars(), 0u);
}

TEST_F(DendrogramWorkspaceTest, SelectionIsStoredAndReadBack) {
  Dendrogram d(data, names, tagRECT{0, 0, 640, 480}, HINSTANCE{}, descriptor, nullptr);
  MvName* sample = new MvName("Sample", 0);
  sample->AddRef();
  d.SetSelectionName(sample);
  for (ULONG leaf = 0; leaf < 4; ++leaf) EXPECT_FALSE(d.IsSelected(leaf)) << "nothing stored reads as empty";
  testkit::MvCanvas canvas(640, 480);
  d.Paint(canvas.dc);
  d.SetAxes();
  // Pixel positions are read only after painting and setting the axes, since they depend on the
  // layout.
  LONG y3 = d.NodePixel(d.Leaf(3)).y, y1 = d.NodePixel(d.Leaf(1)).y;
  // Leaf 3 is taken to lie above leaf 1 with no other leaf between them; two extra pixels at each
  // end make the drag cover both.
  d.SelectPoints(canvas.dc, tagRECT{9, y3 - 2, 120, y1 + 2}, 0, 0);
  ASSERT_TRUE(d.IsSelected(1));
  ASSERT_TRUE(d.IsSelected(3));
  // Read through the workspace rather than the dendrogram, so this checks what was stored and not
  // just what the view remembers.
  DataType* stored = qemSELGet(xcl, "Sample", nullptr);
  ASSERT_NE(stored, nullptr);
  stored->AddRef();
  auto* bits = dynamic_cast<DataBitmap*>(stored);
  ASSERT_NE(bits, nullptr);
  std::vector<bool> got;
  // Bit numbers start at the bitmap's own base index; adding it puts sample 1 first in the result.
  for (ULONG i = 0; i < bits->NumBits(); ++i) got.push_back(bits->TestBit(bits->GetBaseIndex() + i));
  EXPECT_EQ(got, (std::vector<bool>{false, true, false, true})) << "samples 2 and 4 (leaves 1 and 3)";
  stored->Release();
  // A second dendrogram of the same selection reads it.
  Dendrogram other(data, names, tagRECT{0, 0, 640, 480}, HINSTANCE{}, descriptor, nullptr);
  other.SetSelectionName(sample);
  EXPECT_TRUE(other.IsSelected(1));
  EXPECT_TRUE(other.IsSelected(3));
  EXPECT_FALSE(other.IsSelected(0));
  sample->Release();
}

TEST_F(DendrogramWorkspaceTest, ChangeNoticeOfItsDataRebuildsTheDendrogram) {
  Datum* clusters = new Datum(data, "clusters");
  MvName* clustersName = new MvName("clusters", 0);
  clustersName->AddRef();
  ULONG hd = qemDSMAdd(clusters, data, clustersName);
  clustersName->Release();
  // The plot finds its data by this handle, so nothing after it could work without a valid one.
  ASSERT_NE(hd, kNoHandle);
  PlotDescriptor* pd = new PlotDescriptor(xcl);
  ViewInfo* view = new ViewInfo(3);
  pd->SetViewInfo(view);
  pd->SetDataHandle(hd);
  Datum* node = new Datum(pd, "plot");
  MvName* plotName = new MvName("plot", 0);
  plotName->AddRef();
  ULONG hp = qemDSMAdd(node, pd, plotName);
  plotName->Release();
  ASSERT_NE(hp, kNoHandle);
  {
    MvPlot plot(kPlotSingle, qemDSMGet(hp));
    DendrogramPlot server(&plot);
    ASSERT_TRUE(server.SetPlotData());
    Dendrogram* first = server.GetDendrogram();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->LeafCount(), 4u);
    MvNames* ids = new MvNames(1, 1);
    ids->Set(1, "Rebuild");
    // Ties the name "Rebuild" to the handle of the cluster data; a notice carrying that name is
    // what makes the view renew itself.
    InvID* invalidating = new InvID(ids, hd);
    invalidating->AddRef();
    first->SetInvalidateID(invalidating);
    invalidating->Release();
    auto notice = [&](const char* text) {
      BroadcastPacket packet;
      packet.SetText(text);
      ViewVerbInfo* info = new ViewVerbInfo;
      info->AddRef();
      info->SetBroadcast(&packet);
      DataType* answer = server.DoVerb("SelChange", info);
      if (answer) answer->Release();
      // The packet lives on this lambda's stack, so the info must let go of it before the packet
      // goes out of scope.
      info->SetBroadcast(nullptr);
      info->Release();
    };
    notice("Unrelated");
    // The same pointer as before shows that the dendrogram was kept, not replaced by an equal one.
    EXPECT_EQ(server.GetDendrogram(), first) << "a name the view does not use changes nothing";
    notice("Rebuild");
    ASSERT_NE(server.GetDendrogram(), nullptr);
    EXPECT_NE(server.GetDendrogram(), first) << "made again from the plot's data";
    EXPECT_EQ(server.GetDendrogram()->LeafCount(), 4u);
  }
}


TEST_F(DendrogramWorkspaceTest, ADragInOneChartMarksTheSameLeavesInASecondChartOfTheSameData) {
  Datum* clusters = new Datum(data, "clusters");
  MvName* clustersName = new MvName("clusters", 0);
  clustersName->AddRef();
  ULONG hd = qemDSMAdd(clusters, data, clustersName);
  clustersName->Release();
  ASSERT_NE(hd, kNoHandle);
  PlotDescriptor* pd = new PlotDescriptor(xcl);
  pd->SetViewInfo(new ViewInfo(3));
  pd->SetViewID(VIEW_DENDROGRAM);
  pd->SetDataHandle(hd);
  // Both charts open from this one descriptor, so they share the selection name "Sample" and the
  // selection made in one concerns the other.
  pd->SetSelectionID("Sample", SEL_SAMPLES);
  Datum* node = new Datum(pd, "tree");
  MvName* nodeName = new MvName("tree", 0);
  nodeName->AddRef();
  ULONG hp = qemDSMAdd(node, pd, nodeName);
  nodeName->Release();
  ASSERT_NE(hp, kNoHandle);
  // Setting the factory returns the previous one, which is put back once both charts are open.
  ViewFactory kept = qemVSMSetViewFactory(nullptr);  // the library's own views
  // Gives null when the chart does not exist or its root plot shows some other view, so callers
  // must check the result.
  auto dendrogramOf = [](INT chart) -> Dendrogram* {
    MvChart* c = qemLibraryState().chartSet->GetChart(chart);
    auto* server = c ? dynamic_cast<DendrogramPlot*>(c->GetRootPlot()->GetViewObjectPtrForThisPlot()) : nullptr;
    return server ? server->GetDendrogram() : nullptr;
  };
  INT first = qemOpenPlotDatum(hp), second = qemOpenPlotDatum(hp);
  qemVSMSetViewFactory(kept);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  Dendrogram* a = dendrogramOf(first);
  Dendrogram* b = dendrogramOf(second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  // Starting with nothing marked in the second chart means that any mark found later came from the
  // drag in the first.
  for (ULONG leaf = 0; leaf < 4; ++leaf) ASSERT_FALSE(b->IsSelected(leaf));
  testkit::MvCanvas canvas(640, 480);
  a->Paint(canvas.dc);
  a->SetAxes();
  LONG y3 = a->NodePixel(a->Leaf(3)).y, y1 = a->NodePixel(a->Leaf(1)).y;
  a->SelectPoints(canvas.dc, tagRECT{9, y3 - 2, 120, y1 + 2}, 0, 0);
  ASSERT_TRUE(a->IsSelected(1) && a->IsSelected(3)) << "the drag took leaves 1 and 3";
  // Looked up again because a change notice can replace a chart's dendrogram, which would leave
  // the earlier pointer stale.
  b = dendrogramOf(second);
  ASSERT_NE(b, nullptr);
  std::vector<bool> got;
  for (ULONG leaf = 0; leaf < 4; ++leaf) got.push_back(b->IsSelected(leaf));
  EXPECT_EQ(got, (std::vector<bool>{false, true, false, true})) << "the broadcast reached the second chart";
}

}  // namespace
