// The table view's part in keeping charts in step: a "SelChange" it hears rebinds its grid, the
// class activation takes the first selected class column, and the exclusion verbs announce.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qem/frame/menu_item_info.h"
#include "qem/table/tests/data_edit_view_fixture.h"
#include "qem/views/tests/recording_views.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/main_table_functions.h"
#include "velmar/data/mv_names.h"

namespace {

// Adds what a broadcast needs: a verb record with a packet in it, and a grid that knows the names
// it has to react to.
class DataEditViewSyncTest : public tabletest::DataEditViewFixture {
 protected:
  // The test's own references on the ids are given up first; the base class then closes the views
  // and ends the selections.
  void TearDown() override {
    for (InvID* id : ids_) id->Release();
    DataEditViewFixture::TearDown();
  }
  // A verb record carrying a broadcast of that text.
  ViewVerbInfo* broadcast(const char* text) {
    ViewVerbInfo* info = withDC();
    packets_.emplace_back(std::make_unique<BroadcastPacket>());
    packets_.back()->SetText(text);
    info->SetBroadcast(packets_.back().get());
    return info;
  }
  // The grid's invalidation names "Data" and "ClassVarActivated" over the view's own node.
  void nameTheData() {
    // The list is held by a reference of its own while the id is built from it, and let go once
    // the id has been made.
    MvNames* names = new MvNames;
    names->AddRef();
    names->Add("Data");
    names->Add("ClassVarActivated");
    // The id carries the plot's handle, so a view has to be open before this is called.
    ids_.push_back(new InvID(names, plot()->GetPlotHandle()));
    ids_.back()->AddRef();
    names->Release();
    grid().SetInvalidationId(ids_.back());
  }
  PlotDescriptor* descriptor() { return plot()->GetPlotDescriptor(); }
  // The records get plain pointers to these packets. Each packet is allocated on its own, so its
  // address holds when the vector grows.
  std::vector<std::unique_ptr<BroadcastPacket>> packets_;
  std::vector<InvID*> ids_;
};

// The changed mark on the view's settings is the sign of a rebinding. It is cleared before each
// broadcast, so a mark found afterwards can only come from that broadcast.
TEST_F(DataEditViewSyncTest, AnInvalidationNameRebindsTheGrid) {
  open();
  nameTheData();
  for (const char* name : {"ClassVarActivated", "Data"}) {
    view->SelectionsChangedMark(false);
    server->DoVerb("SelChange", broadcast(name));
    EXPECT_TRUE(view->SelectionsChanged()) << name;
    EXPECT_EQ(grid().Rows(), 5u);
  }
  view->SelectionsChangedMark(false);
  server->DoVerb("SelChange", broadcast("Elsewhere"));
  EXPECT_FALSE(view->SelectionsChanged()) << "a name the table does not show changes nothing";

  // Rows another chart selected reach the grid without a new binding.
  select("Sample", 5, {2, 3});
  // "Sample" is the descriptor's row selection and not one of the invalidation names: the grid
  // takes over rows 2 and 3 while the mark stays clear.
  server->DoVerb("SelChange", broadcast("Sample"));
  EXPECT_FALSE(view->SelectionsChanged());
  EXPECT_TRUE(grid().IsRowSelected(2));
  EXPECT_TRUE(grid().IsRowSelected(3));
  EXPECT_FALSE(grid().IsRowSelected(4));
}

TEST_F(DataEditViewSyncTest, ActivateClassTakesTheFirstSelectedClassColumn) {
  table(1, 3, 0, 5);  // class columns 2 to 4
  MenuItemInfoBuf* menu = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(menu, new MenuItemInfo("No Class", "NoClass", 100, kMenuDynamicId, 1, 0, 0));
  host().SetAppMenuInfo(menu);
  // The item starts disabled, so the state 1 found at the end must come from the verb.
  host().EnableMenuItem("NoClass", 0);

  open();
  int before = host().menuStates;
  verb("ActivateClass");
  EXPECT_EQ(qemACGet(), 0u) << "nothing selected: nothing activated";
  EXPECT_GT(host().menuStates, before) << "the cursor refresh runs all the same";
  EXPECT_EQ(host().GetMenuItemEnableState("NoClass"), 0);

  // Selected before the second open, so that the new grid starts with these columns. With one X
  // column in front, table columns 3 and 4 are class columns 2 and 3, and the first of them, 2, is
  // activated.
  select("Variable", 4, {3, 4});
  open();
  verb("ActivateClass");
  EXPECT_EQ(qemACGet(), 2u) << "class columns 2 and 3 of the block are selected";
  EXPECT_EQ(host().GetMenuItemEnableState("NoClass"), 1);
  host().SetAppMenuInfo(nullptr);
}

TEST_F(DataEditViewSyncTest, ExcludeAnnouncesTwice) {
  viewtest::WatchedCharts watched;
  // An open chart of its own, whose only part is to hear what the table view broadcasts.
  PlotDescriptor* pd = new PlotDescriptor(xcl);
  ViewInfo* v = new ViewInfo(2);
  pd->SetViewInfo(v);
  pd->SetViewID(3);
  Datum* node = new Datum(pd, "listener");
  MvName* n = new MvName("listener", 0);
  n->AddRef();
  ULONG h = qemDSMAdd(node, pd, n);
  n->Release();
  ASSERT_GE(qemOpenPlotDatum(h), 0);

  select("Sample", 5, {2, 3});
  open();
  nameTheData();
  // Opening the charts may have been recorded too; clearing here leaves only what Exclude sends.
  watched.rec.verbs.clear();
  watched.rec.packetTexts.clear();
  verb("Exclude");
  int data = 0;
  // The comparison adds 1 for each match, so broadcasts of other names do not disturb the count.
  for (const std::string& s : watched.heard()) data += s == "SelChange/Data";
  EXPECT_EQ(data, 2);
}

}  // namespace
