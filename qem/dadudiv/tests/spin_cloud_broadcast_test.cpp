// A box selection in the cloud reaches the views of an open chart as "SelChange" with the
// selection's id.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "qem/charts/mv_chart.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/dadudiv/spin_cloud.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/tests/recording_views.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

class SpinCloudBroadcastTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    qemtest::StartSelections();
  }
  // The watcher is dropped before the base class takes down the charts that it watches.
  void TearDown() override {
    watched.reset();
    qemtest::EndSelections();
    ChartFixture::TearDown();
  }
  std::unique_ptr<viewtest::WatchedCharts> watched;
};

TEST_F(SpinCloudBroadcastTest, ABoxSelectionIsBroadcastUnderItsId) {
  auto* chartPlot = new PlotDescriptor(makeSet("set", {}, {}));
  chartPlot->SetViewInfo(new ViewInfo(2));
  MvName* name = new MvName("plot", 0);
  name->AddRef();
  ULONG node = qemDSMAdd(new Datum(chartPlot, "plot"), chartPlot, name);
  name->Release();
  ASSERT_GE(qemOpenPlotDatum(node), 0);
  ASSERT_EQ(openCharts().size(), 1u);
  // Watching starts once the chart is open, and the chart's own plot is a different object from
  // the one the cloud shows below.
  watched.reset(new viewtest::WatchedCharts);
  watched->watch(openCharts()[0]);

  auto* m = new Matrix(3, 5);
  m->AddRef();
  // Matrix::Set takes the column first, and both count from 1. Row 1 becomes 0, 3, 1, from 10, 13
  // and 16 modulo 5.
  for (ULONG r = 1; r <= 5; ++r)
    for (ULONG c = 1; c <= 3; ++c) m->Set(c, r, static_cast<float>((r * 7 + c * 3) % 5));
  // Whatever its name says, a set bit in this bitmap takes a row out. No bit is set, so all five
  // rows stay.
  DataBitmap included(5, false, 1);
  auto* data = new MappedMatrix(m, nullptr, nullptr, nullptr, &included);
  data->AddRef();
  auto* plot = new PlotDescriptor(0);
  plot->AddRef();
  plot->SetViewInfo(new ViewInfo(2));
  // This id is the part after the slash in the message expected below.
  plot->SetSelectionID("Picked", 0);
  {
    // The inner scope ends the cloud before the references to its plot and data are released.
    SpinCloud cloud;
    cloud.SetNamesLinked(true);
    cloud.SetSize(0, 0, 200, 200);
    cloud.SetPlotData(plot, data);
    testkit::MvCanvas canvas(200, 200, 0);
    cloud.Draw(canvas.dc);
    // Messages heard up to here, while the cloud was set up and drawn, cannot satisfy the check,
    // which searches from this index on.
    size_t before = watched->heard().size();
    cloud.SelectPoints(canvas.dc, tagRECT{0, 0, 199, 199}, 0, 0);
    std::vector<std::string> heard = watched->heard();
    EXPECT_NE(std::find(heard.begin() + static_cast<long>(before), heard.end(), "SelChange/Picked"), heard.end());
  }
  plot->Release();
  data->Release();
  m->Release();
}

}  // namespace
