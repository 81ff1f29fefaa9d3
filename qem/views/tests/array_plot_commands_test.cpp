/*
 * Sends verbs to array and scatter matrix views and checks where each one ends up: answered by the
 * view, passed to the expanded cell, spread over the cells or left to the host. The cells record
 * the verbs they hear and can be given answers, so a test sets those, calls the view and reads the
 * records. Command ids come from the host's menu and ribbon, which helper classes install for a
 * test and take away afterwards. Expansion decides many of the results, since it changes who
 * receives a verb. The last fixture swaps the library's view catalogue, so that view ids work as
 * verbs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/owl/decorated_frame.h"
#include "platform/user/menu.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/mv_view.h"
#include "qem/views/tests/array_plot_fixture.h"
#include "qem/views/view_set_manager.h"
#include "qem/workspace/block_functions.h"
#include "shared/n_vector_int.h"
#include "testing/mv_canvas.h"

namespace arraytest {
namespace {

bool heard(const Cell& c, const std::string& verb) {
  return std::find(c.verbs.begin(), c.verbs.end(), verb) != c.verbs.end();
}

// The host holds the view's menu while the test runs, so menu ids lead to its items.
class HostMenu {
 public:
  // The bar is attached to the frame before the host is given the items; the local reference keeps
  // the buffer alive over UpdateMenu.
  HostMenu(qemtest::RecordingHost& host, ArrayPlot* view) : host_(host), bar_(CreateMenu()) {
    host.GetFrame()->SetMenu(bar_);
    MenuItemInfoBuf* menu = view->EnumMenuItems();
    menu->AddRef();
    host.UpdateMenu(menu);
    menu->Release();
  }
  // Undoes the constructor in reverse: the items, then the frame's bar, then the menu handle, so
  // the frame no longer has the bar when it is destroyed.
  ~HostMenu() {
    host_.RemoveMenuInfo();
    host_.GetFrame()->SetMenu(0);
    DestroyMenu(bar_);
  }
  ULONG id(const char* verb) {
    MenuItemInfo* item = host_.GetMenuItem(verb);
    return item ? static_cast<ULONG>(item->GetMenuID()) : 0;
  }

 private:
  qemtest::RecordingHost& host_;
  HMENU bar_;
};

// Keeps -1 for an answer that is missing or not a Ulong, so that case differs from both 0 and 1.
// The value is read out before the answer is shaken off.
long long enabled(ArrayPlot* a, ULONG id) {
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMenuID(id);
  long long out = -1;
  DataType* answer = a->DoVerb("GetEnabled", info);
  if (Ulong* n = dynamic_cast<Ulong*>(answer)) out = n->Get();
  if (answer) answer->Shake();
  info->Release();
  return out;
}

using ArrayPlotCommandsTest = ArrayPlotFixture;

TEST_F(ArrayPlotCommandsTest, TheVerbTableEndsWithTheFiveOwnVerbs) {
  ArrayPlot a(nullptr);
  ASSERT_EQ(a.VerbNames()->Size(), 118u);
  const char* own[] = {"SelectMulti", "SelectClass", "ZoomTool", "SelectTool", "InfoTool"};
  // The own verbs take the last five of the 118 places, 113 to 117, in the order listed here.
  for (ULONG k = 0; k < 5; ++k) EXPECT_EQ(a.TranslateVerb(own[k]), 113 + k) << own[k];
  EXPECT_EQ(a.TranslateVerb("ShrinkSubPlot"), 85u);
}

TEST_F(ArrayPlotCommandsTest, AnExpandedPlotTakesThePrintAndCopyVerbs) {
  ArrayPlot* a = makeArray(4, 4);
  a->Layout(a->GetPlotRect(), nullptr);
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  EXPECT_EQ(ask("GetPrintPages", info), -1);
  EXPECT_EQ(info->GetNumPages(), 1u) << "one page";
  ASSERT_TRUE(a->ExpandSubPlot(nullptr, 2, false));
  for (const char* verb : {"Print", "EditCopyEMF", "GetPrintSize", "GetPrintPages", "PrintDraw"}) {
    ask(verb, info);
    EXPECT_TRUE(heard(cell(2), verb)) << verb;
    EXPECT_FALSE(heard(cell(1), verb)) << verb;
  }
  info->Release();
}

TEST_F(ArrayPlotCommandsTest, ShrinkAndExpandStatesFollowTheExpansion) {
  ArrayPlot* a = makeArray(4, 4);
  a->Layout(a->GetPlotRect(), nullptr);
  HostMenu menu(host(), a);
  const ULONG shrink = menu.id("ShrinkSubPlot"), expand = menu.id("ExpandSubPlot"), copy = menu.id("EditCopyEMF");
  ASSERT_NE(shrink, 0u);
  ASSERT_NE(expand, 0u);
  ASSERT_NE(copy, 0u);
  EXPECT_EQ(enabled(a, shrink), 0);
  EXPECT_EQ(enabled(a, expand), 1);
  // The host's state is set to 0 first, so the answer 0 below shows that it was taken from there.
  host().EnableMenuItem("EditCopyEMF", 0);
  EXPECT_EQ(enabled(a, copy), 0) << "an array leaves the picture copy to the host";
  // Neither 0 nor the largest ULONG leads to a menu item; the answer is still a Ulong, holding 0.
  EXPECT_EQ(enabled(a, 0), 0);
  EXPECT_EQ(enabled(a, 0xFFFFFFFFu), 0);
  a->ExpandSubPlot(nullptr, 1, false);
  EXPECT_EQ(enabled(a, shrink), 1);
  for (ULONG answer : {0u, 1u}) {
    cell(1).enabled = answer;
    EXPECT_EQ(enabled(a, expand), answer) << "the expanded plot's answer";
  }
  a->ShrinkSubPlot(nullptr, false);
  EXPECT_EQ(enabled(a, shrink), 0);
}

TEST_F(ArrayPlotCommandsTest, ScalingReachesTheCellsThatCanScaleAndTheMenuFollows) {
  ArrayPlot* a = makeArray(3, 4);
  HostMenu menu(host(), a);
  // Cell 0 is given no answer, cell 1 says yes and cell 2 says no, so cell 1 alone takes the verb
  // until a cell is expanded.
  cell(1).answers["CanDataScale"] = 1;
  cell(2).answers["CanDataScale"] = 0;
  EXPECT_EQ(ask("CanDataScale"), 1) << "the first cell that can";
  EXPECT_EQ(ask("CanRangeScale"), 0) << "none can";
  // Starts disabled, so the 1 read back after the verb shows that the view updated the item.
  host().EnableMenuItem("DataScaling", 0);
  ask("DataScaling");
  EXPECT_FALSE(heard(cell(0), "DataScaling"));
  EXPECT_TRUE(heard(cell(1), "DataScaling"));
  EXPECT_FALSE(heard(cell(2), "DataScaling"));
  EXPECT_EQ(host().GetMenuItemEnableState("DataScaling"), 1) << "a cell can still scale";
  EXPECT_EQ(host().GetMenuItemEnableState("RangeScaling"), 0);
  a->ExpandSubPlot(nullptr, 2, false);
  ask("DataScaling");
  EXPECT_TRUE(heard(cell(2), "DataScaling")) << "expanded: forwarded whatever it answers";
}

TEST_F(ArrayPlotCommandsTest, TheViewsPopupOfAnArrayHoldsOnlyADisabledNo) {
  ArrayPlot* a = makeArray(2, 4);
  MenuItemInfoBuf* menu = a->EnumMenuItems();
  menu->AddRef();
  MenuItemInfo* own = nullptr;
  // The view's own popup is found by order 900 in the menu; inside it order 260 is the view list
  // and 300 the variable choice.
  for (UINT i = 0; i < MenuItemCount(menu); ++i)
    if (MenuItemAt(menu, i)->GetOrder() == 900) own = MenuItemAt(menu, i);
  ASSERT_NE(own, nullptr);
  MenuItemInfo* views = nullptr;
  MenuItemInfo* select = nullptr;
  for (UINT i = 0; i < MenuItemCount(own->GetPopupMenu()); ++i) {
    MenuItemInfo* item = MenuItemAt(own->GetPopupMenu(), i);
    if (item->GetOrder() == 260) views = item;
    if (item->GetOrder() == 300) select = item;
  }
  ASSERT_NE(views, nullptr);
  ASSERT_EQ(MenuItemCount(views->GetPopupMenu()), 1u);
  MenuItemInfo* no = MenuItemAt(views->GetPopupMenu(), 0);
  EXPECT_STREQ(no->GetItemText(nullptr), "NO");
  EXPECT_EQ(no->GetState(), 0);
  EXPECT_EQ(no->GetVerb(), nullptr);
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->GetState(), 0) << "the variable choice is the scatter matrix's";
  menu->Release();
}

TEST_F(ArrayPlotCommandsTest, HideAndShowReachEveryCellButTheExpandedAndTheLinePlot) {
  ArrayPlot* a = makeArray(3, 4);
  // The line plot becomes cell 3, beside the three from makeArray, and cell 1 is expanded, so
  // cells 0 and 2 are the ones left to hear the calls.
  MvPlot* line = new MvPlot(kPlotSingle, node(1, 2));
  plot->AddSubPlot(line);
  line->SetNewViewObject(1, 2);
  a->Layout(a->GetPlotRect(), nullptr);
  ASSERT_TRUE(a->ExpandSubPlot(nullptr, 1, false));
  for (ULONG k = 0; k < 4; ++k) cell(k).hides = cell(k).shows = 0;  // the expansion hid the others
  a->Hide();
  a->Show();
  // A second Show must reach the cells again: the expected counts are 1 for hide and 2 for show.
  a->Show();
  const int hides[] = {1, 0, 1, 0}, shows[] = {2, 0, 2, 0};
  for (ULONG k = 0; k < 4; ++k) {
    EXPECT_EQ(cell(k).hides, hides[k]) << k;
    EXPECT_EQ(cell(k).shows, shows[k]) << k;
  }
}

TEST_F(ArrayPlotCommandsTest, ASelectionChangeReachesTheExpandedPlotFirstAndTheOthersWithoutADrawing) {
  ArrayPlot* a = makeArray(3, 4);
  a->Layout(a->GetPlotRect(), nullptr);
  ASSERT_TRUE(a->ExpandSubPlot(nullptr, 1, false));
  testkit::MvCanvas canvas(640, 480);
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(&canvas.dc);
  // Ticks order the records across cells. A tick above the expanded cell's proves that the others
  // heard the change later.
  g_tick = 0;
  ask("SelChange", info);
  EXPECT_EQ(info->GetMvDC(), &canvas.dc) << "the record's drawing is given back";
  info->Release();
  // Gives the first SelChange a cell heard, or a record with an empty verb, which the ASSERT_EQ
  // below turns into a failure.
  auto selChange = [](const Cell& c) {
    for (const Heard& h : c.heard)
      if (h.verb == "SelChange") return h;
    return Heard{"", nullptr, 0};
  };
  const Heard expanded = selChange(cell(1));
  ASSERT_EQ(expanded.verb, "SelChange");
  EXPECT_EQ(expanded.dc, &canvas.dc);
  for (ULONG k : {0u, 2u}) {
    const Heard other = selChange(cell(k));
    ASSERT_EQ(other.verb, "SelChange") << k;
    EXPECT_EQ(other.dc, nullptr) << k;
    EXPECT_GT(other.tick, expanded.tick) << k;
  }
}

// A host with a ribbon of buttons whose verbs the array decides, leaves to its cell or to others.
class ArrayPlotRibbonTest : public ArrayPlotFixture {
 protected:
  void SetUp() override {
    ArrayPlotFixture::SetUp();
    frame = new TDecoratedFrame(nullptr, "ribbon frame", nullptr, false, &module);
    ASSERT_TRUE(frame->Create());
    ribbon = new MvRibbon(frame, MvRibbonHorizontal, &module);
    ribbon->AddRef();
    withRibbon = new MvApplication(nullptr, frame, ribbon, 0);
    LibraryState& s = qemLibraryState();
    s.dropTargets = new DNDSetManager(10, 10);
    s.dropTargets->AddRef();
    RibbonGadgetInfoBuf* buttons = new RibbonGadgetInfoBuf;
    ULONG precedence = 100;
    // Buttons go in with rising precedence, 100 to 102, so button k stands at place k and is
    // addressed as kRibbonFirstCommand + k in states().
    for (const char* verb : kVerbs)
      buttons->Add(new RibbonGadgetInfo(qemHInstance(), "SHARED_BMP_ZOOM", verb, 1, 0, 100), precedence++);
    ribbon->SetInfo(buttons);
    s.application = withRibbon;
  }
  // Points the library back at the base host before the application with the ribbon is deleted.
  // The frame goes after both, since the application and the ribbon were built on it.
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    s.application = &host();
    s.dropTargets->Release();
    s.dropTargets = nullptr;
    delete withRibbon;
    ribbon->Release();
    delete frame;
    ArrayPlotFixture::TearDown();
  }
  // The state each button is left in, starting from 7, which no state is.
  std::vector<int> states(ArrayPlot* a) {
    std::vector<int> out;
    RibbonGadgetInfoBuf* info = ribbon->GetInfo();
    for (UINT k = 0; k < info->Size(); ++k) {
      info->Get(k)->SetEnabled(7);
      ViewVerbInfo* record = new ViewVerbInfo;
      record->AddRef();
      record->SetMenuID(static_cast<ULONG>(kRibbonFirstCommand) + k);
      if (DataType* answer = a->DoVerb("EnableRibbonItem", record)) answer->Shake();
      record->Release();
      out.push_back(info->Get(k)->GetEnabled());
    }
    return out;
  }
  static constexpr const char* kVerbs[] = {"ShrinkSubPlot", "ExpandSubPlot", "DataScaling"};
  TModule module{"host", 0x5354};
  TDecoratedFrame* frame = nullptr;
  MvRibbon* ribbon = nullptr;
  MvApplication* withRibbon = nullptr;
};

TEST_F(ArrayPlotRibbonTest, ButtonsTakeTheArraysStatesAndTheRestGoesToTheExpandedPlot) {
  ArrayPlot* a = makeArray(3, 4);
  a->Layout(a->GetPlotRect(), nullptr);
  // Nothing is expanded: shrink is off, expand is on, and DataScaling keeps its 7 because the
  // array does not decide it.
  EXPECT_EQ(states(a), (std::vector<int>{0, 1, 7}));
  EXPECT_FALSE(heard(cell(1), "EnableRibbonItem")) << "nothing expanded: another's button stays";
  ASSERT_TRUE(a->ExpandSubPlot(nullptr, 1, false));
  // Shrink is now on. The other two are forwarded to cell 1, which sets no state here, so both
  // keep their 7.
  EXPECT_EQ(states(a), (std::vector<int>{1, 7, 7}));
  EXPECT_EQ(std::count(cell(1).verbs.begin(), cell(1).verbs.end(), "EnableRibbonItem"), 2)
      << "the expand and scaling buttons are the expanded plot's to set";
  EXPECT_FALSE(heard(cell(0), "EnableRibbonItem"));
}

// The catalogue of the factory's views, so view ids are verbs.
class ArrayPlotSwitchTest : public ScatterMatrixFixture {
 protected:
  void SetUp() override {
    ScatterMatrixFixture::SetUp();
    // A view is made for each id without a plot and entered in the catalogue; an id that yields no
    // server is skipped.
    for (ULONG id : {3u, 4u, 7u}) {
      NewViewServer s = qemVSMNewView(id, nullptr);
      if (s.server) catalogue.Create(id, s.server);
    }
    kept = qemLibraryState().views;
    qemLibraryState().views = &catalogue;
  }
  void TearDown() override {
    qemLibraryState().views = kept;
    ScatterMatrixFixture::TearDown();
  }
  ViewSetManager catalogue;
  ViewSetManager* kept = nullptr;
};

// In an array the expanded cell changes to view 7 and the root keeps 3. In a scatter matrix the
// root itself changes, even though a cell is expanded.
TEST_F(ArrayPlotSwitchTest, AViewIdSwitchesTheExpandedPlotOfAnArrayButAWholeScatterMatrix) {
  ArrayPlot* a = makeArray(3, 4);
  a->Layout(a->GetPlotRect(), nullptr);
  a->ExpandSubPlot(nullptr, 1, false);
  ask("7");
  EXPECT_EQ(plot->GetSubPlot(1)->GetViewID(), 7u);
  EXPECT_EQ(plot->GetViewID(), 3u);
  delete plot;
  plot = nullptr;

  testkit::MvCanvas canvas(640, 480);
  ArrayPlot* m = makeMatrix(&canvas.dc);
  m->ExpandSubPlot(nullptr, 0, false);
  DataType* answer = m->DoVerb("7", nullptr);  // the view goes with the switch
  if (answer) answer->Shake();
  EXPECT_EQ(plot->GetViewID(), 7u);
}

TEST_F(ArrayPlotSwitchTest, LabelVerbsSwitchBetweenNamesAndNumbersOnlyWhileNothingIsExpanded) {
  testkit::MvCanvas canvas(640, 480);
  ArrayPlot* m = makeMatrix(&canvas.dc);
  view->AxisLabelTypeMultiP_Set(1);
  // Setting the plot again makes the view read label type 1 from the settings just changed.
  m->SetMvPlot(plot);
  ASSERT_EQ(m->GetAxisLabelType(), 1u);
  MvNames* vars = qemGetMainVarNames();
  const std::string first = vars->Ref(vars->GetBaseIndex());
  // Type 1 is names and 2 is numbers; asking for the type in use changes nothing.
  ask("NameLabel");
  EXPECT_EQ(m->GetAxisLabelType(), 1u) << "names already";
  ask("NumLabel");
  EXPECT_EQ(m->GetAxisLabelType(), 2u);
  EXPECT_EQ(view->AxisLabelTypeMultiP(), 2u);
  EXPECT_STREQ(m->GetColumnLabels()->Ref(1), "1");
  m->ExpandSubPlot(nullptr, 0, false);
  ask("NameLabel");
  EXPECT_EQ(m->GetAxisLabelType(), 2u) << "not while a cell is expanded";
  m->ShrinkSubPlot(nullptr, false);
  ask("NameLabel");
  EXPECT_EQ(m->GetAxisLabelType(), 1u);
  EXPECT_EQ(m->GetColumnLabels()->Ref(1), first);
}

TEST_F(ArrayPlotSwitchTest, TheRibbonByKind) {
  auto buttons = [](RibbonGadgetInfoBuf* b) {
    std::vector<std::pair<ULONG, std::string>> seen;
    // A null from Get(k) ends the list, and gadgets that are not buttons are skipped.
    for (unsigned k = 0; b && b->Get(k); ++k)
      if (b->Get(k)->isButton()) seen.push_back({b->GetPrecedence(k), b->Get(k)->GetVerb()});
    return seen;
  };
  testkit::MvCanvas canvas(640, 480);
  ArrayPlot* m = makeMatrix(&canvas.dc);
  RibbonGadgetInfoBuf* own = m->EnumRibbonGadgets(nullptr);
  std::vector<std::pair<ULONG, std::string>> seen = buttons(own);
  EXPECT_NE(std::find(seen.begin(), seen.end(), std::make_pair(ULONG{50500}, std::string("SelectMulti"))), seen.end());
  delete own;
  delete plot;
  plot = nullptr;
  ArrayPlot* a = makeArray(2, 4);
  own = a->EnumRibbonGadgets(nullptr);
  seen = buttons(own);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), std::make_pair(ULONG{50500}, std::string("SelectMulti"))), 0)
      << "an array chooses no variables";
  delete own;
  a->ExpandSubPlot(nullptr, 0, false);
  EXPECT_EQ(a->EnumRibbonGadgets(nullptr), nullptr) << "an expanded array shows the cell's own, here none";
}

// Not expanded, each cell of the matrix may change its x names exactly when the matrix may, and
// the labels follow the showable variables only then.
TEST_F(ArrayPlotSwitchTest, ASelectionChangeRelabelsTheMatrixOnlyWhenItsNamesMayChange) {
  MvNames* vars = qemGetMainVarNames();
  for (bool allowed : {false, true}) {
    testkit::MvCanvas canvas(640, 480);
    ArrayPlot* m = makeMatrix(&canvas.dc);
    view->NamesXModPermit(allowed);
    NVectorInt* shown = view->SubplotsShowableIdxMultiP_Ref();
    ASSERT_EQ(shown->Get(4), 5);
    // Set takes the value first, then the place: place 4 goes from 5 to -5 and place 5 becomes 6,
    // so variable 6 replaces 5 as the last one shown.
    shown->Set(-5, 4);
    shown->Set(6, 5);
    ViewVerbInfo* info = new ViewVerbInfo;
    info->AddRef();
    info->SetMvDC(&canvas.dc);
    ask("SelChange", info);
    info->Release();
    for (ULONG k = 0; k < plot->NumSubPlots(); ++k) {
      EXPECT_EQ(plot->GetSubPlot(k)->PDGetViewInfo()->NamesXModAllowed(), allowed) << k;
      EXPECT_TRUE(heard(cell(k), "SelChange")) << k;
    }
    // The first row label is the last shown variable: number 6 when names may change, otherwise
    // still 5. Numbers start at 1, hence the - 1 on the base index.
    const ULONG last = allowed ? 6 : 5;
    EXPECT_STREQ(m->GetRowLabels()->Ref(1), vars->Ref(vars->GetBaseIndex() + last - 1)) << "allowed " << allowed;
    delete plot;
    plot = nullptr;
    cells.clear();
  }
}

TEST_F(ArrayPlotSwitchTest, AScatterMatrixAlwaysCopiesItsPicture) {
  testkit::MvCanvas canvas(640, 480);
  ArrayPlot* m = makeMatrix(&canvas.dc);
  HostMenu menu(host(), m);
  // The host's state is 0 here, and an array would answer with it; the matrix answers 1 without
  // regard to it.
  host().EnableMenuItem("EditCopyEMF", 0);
  EXPECT_EQ(enabled(m, menu.id("EditCopyEMF")), 1);
  m->ExpandSubPlot(nullptr, 0, false);
  EXPECT_EQ(enabled(m, menu.id("EditCopyEMF")), 1) << "expanded too";
}

}  // namespace
}  // namespace arraytest
