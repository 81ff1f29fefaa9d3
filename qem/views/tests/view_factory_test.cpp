/*
 * Checks that the view factory answers each id from 1 to 8 with the right concrete server, and ids
 * 0 and 9 with none, deleting each server it gets.
 */
#include "qem/views/view_factory.h"

#include <gtest/gtest.h>

#include "qem/table/data_edit_view.h"
#include "qem/views/array_plot.h"
#include "qem/views/comp_selection_view.h"
#include "qem/views/dadudiv_plot.h"
#include "qem/views/dendrogram_plot.h"
#include "qem/views/info_gram_plot.h"
#include "qem/views/multicurve_view_server.h"
#include "qem/views/scatter_gram_plot.h"

namespace {

template <class T>
bool is(ViewServer* server) {
  return dynamic_cast<T*>(server) != nullptr;
}

TEST(ViewFactory, EachViewIdMakesItsServerForThePlot) {
  MvPlot* plot = reinterpret_cast<MvPlot*>(0x1000);  // only handed through
  NewViewServer line = qemVSMNewView(VIEW_LINE_PLOT, plot);
  ASSERT_NE(dynamic_cast<MulticurveViewServer*>(line.serverMS), nullptr);
  EXPECT_EQ(line.server, nullptr);
  EXPECT_EQ(line.serverMS->GetVSPlot(), plot);
  delete line.serverMS;
  // Id 2 uses the first check and id 8 the seventh, so the order of this list must follow the ids.
  bool (*checks[])(ViewServer*) = {is<CompSelectionView>, is<ArrayPlot>, is<ScatterGramPlot>, is<DadudivPlot>,
                                   is<DataEditView>, is<DendrogramPlot>, is<InfoGramPlot>};
  for (ULONG id = 2; id <= 8; ++id) {
    NewViewServer made = qemVSMNewView(id, nullptr);
    EXPECT_TRUE(made.server && checks[id - 2](made.server)) << id;
    // Only the line plot comes back through serverMS; the other seven must leave that pointer
    // null.
    EXPECT_EQ(made.serverMS, nullptr);
    delete made.server;
  }
  EXPECT_FALSE(qemVSMNewView(0, nullptr).Made());
  EXPECT_FALSE(qemVSMNewView(9, nullptr).Made());
}

}  // namespace
