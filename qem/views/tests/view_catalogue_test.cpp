/*
 * Tests the eight catalogue entries, from their fixed texts and keys to their default preferences,
 * menu items and resources. The fixture installs a factory that makes stub servers, then fills a
 * ViewSetManager with one view for each id from 1 to kViewKinds. Since the stubs agree to show
 * whatever they are asked about, a refusal comes from the catalogue and not from a server. Some
 * tests also build a view with id 9, past the last kind, to check the posted message and the
 * fallback answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/cursor.h"
#include "platform/user/icon_resource.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/views/mv_view.h"
#include "qem/views/tests/test_views.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_info.h"
#include "qem/views/view_set_manager.h"
#include "qem/workspace/handles.h"
#include "testing/canvas.h"
#include "shared/n_string.h"

namespace {

// The factory is a plain function with no room for a context, so the counters reach it through
// this pointer. It must be set before the factory makes a view.
viewtest::Calls* g_calls = nullptr;

// Id 1 fills serverMS and ids 2 to 8 fill server. For another id neither pointer is assigned.
NewViewServer testFactory(ULONG viewID, MvPlot* plot) {
  NewViewServer made;
  if (viewID == 1)
    made.serverMS = new viewtest::TestViewMS(*g_calls, plot);
  else if (viewID >= 2 && viewID <= 8)
    made.server = new viewtest::TestView(*g_calls, plot);
  return made;
}

class ViewCatalogueTest : public qemtest::PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    g_calls = &calls;
    // The counters are in place before this factory can be called. The former factory is kept so
    // that TearDown can put it back.
    previous = qemVSMSetViewFactory(testFactory);
    for (ULONG id = 1; id <= kViewKinds; ++id) {
      NewViewServer s = qemVSMNewView(id, nullptr);
      // The factory fills one of the two pointers, and its type picks the matching Create.
      if (s.server) views.Create(id, s.server);
      if (s.serverMS) views.Create(id, s.serverMS);
    }
  }
  void TearDown() override {
    // The former factory returns before g_calls is cleared, so testFactory cannot be called
    // through the manager with a null pointer.
    qemVSMSetViewFactory(previous);
    g_calls = nullptr;
    PrefsFixture::TearDown();
  }
  std::string pref(const char* section, const char* key) { return Took(qemUserPrefStrGen(section, key, "")); }
  // A number entry as default/min/max.
  std::string number(const char* section, const char* key) {
    ULONG v = 0, lo = 0, hi = 0;
    if (!qemLibraryState().prefs->GetPrefUIntParams(section, key, v, lo, hi)) return "<none>";
    return std::to_string(v) + "/" + std::to_string(lo) + "/" + std::to_string(hi);
  }

  // Declared ahead of views and therefore destroyed after it, so a stub deleted together with
  // views can still count itself here.
  viewtest::Calls calls;
  ViewFactory previous = nullptr;
  ViewSetManager views;
};

TEST_F(ViewCatalogueTest, EntriesCarryTheirTextsAcceleratorsSwitchClassesAndPrecedences) {
  struct Row {
    ULONG id;
    const char* classes;  // the view classes 1 to 5 it may be switched to for
    ULONG precedence;
    BYTE accelFlag;
    WORD accelKey;
  };
  // Character c - 1 of the text answers for class c, so "01010" means classes 2 and 4. The keys
  // are Windows virtual-key codes: 120 is F9 and 122 is F11, matching the menu texts checked
  // below. View 7 has no key, while view 2 has its flag set with key 0.
  const Row rows[] = {{1, "01000", 50350, 1, 121}, {2, "00010", 50300, 1, 0}, {3, "01000", 50250, 1, 120},
                      {4, "01000", 50200, 1, 119}, {5, "01000", 50150, 1, 118}, {6, "01010", 50100, 1, 117},
                      {7, "00100", 0, 0, 0},       {8, "00001", 0, 1, 122}};
  for (const Row& r : rows) {
    MvView* view = views.Get(r.id);
    ASSERT_NE(view, nullptr) << r.id;
    for (ULONG c = 1; c <= 5; ++c) EXPECT_EQ(view->CanSwitchToThisView(c), r.classes[c - 1] == '1') << r.id << " " << c;
    // Class 0 lies below the range, and no entry accepts it.
    EXPECT_FALSE(view->CanSwitchToThisView(0));
    EXPECT_EQ(view->RibbonGadgetPrecedence("View"), r.precedence) << r.id;
    EXPECT_EQ(view->RibbonGadgetPrecedence("Help"), 0u);
    EXPECT_EQ(view->GetAccelFlag(), r.accelFlag) << r.id;
    EXPECT_EQ(view->GetAccelKey(), r.accelKey) << r.id;
    EXPECT_LE(std::string(view->GetMenuText()).size(), 127u);
  }
  EXPECT_STREQ(views.Get(3)->GetMenuText(), "&Multiplot\tF9");
  EXPECT_STREQ(views.Get(7)->GetMenuText(), "&Dendrogram");
  EXPECT_STREQ(views.Get(8)->GetMenuText(), "&Infogram Plot\tF11");
  EXPECT_STREQ(views.Get(8)->GetHintText(), views.Get(7)->GetHintText()) << "both take text 1014";
  EXPECT_STRNE(views.Get(1)->GetHintText(), "");

  // The cast gives the null a definite server type. Each message is checked right after the call
  // that posts it, so one step's message cannot stand in for another's.
  MvView stray(9, static_cast<ViewServer*>(nullptr));
  EXPECT_TRUE(Posted("Illegal case in MvView :: InitConstantViewMembers"));
  EXPECT_FALSE(stray.CanSwitchToThisView(2));
  EXPECT_TRUE(Posted("Illegal case in MvView :: CanSwitchToThisView"));
  EXPECT_EQ(stray.RibbonGadgetPrecedence("View"), 0u);
  EXPECT_TRUE(Posted("Illegal case in MvView :: RibbonGadgetPrecedence"));
  stray.RestoreDefaultViewPrefs();
  EXPECT_TRUE(Posted("Illegal case in MvView :: RestoreDefaultViewPrefs"));
}

TEST_F(ViewCatalogueTest, AViewIdVerbSwitchesThePlotAndAnyOtherChangesNothing) {
  MvPlot plot(kPlotSingle, nullptr);
  plot.SetNewViewObject(1, 2);
  // No view has id 9, so the plot keeps view 1 and its server.
  EXPECT_EQ(views.DoViewVerb(&plot, "9"), 0u);
  EXPECT_EQ(plot.GetViewID(), 1u);
  EXPECT_EQ(calls.destroyed, 0);
  EXPECT_EQ(views.DoViewVerb(&plot, "03"), 0u) << "the id text compares exactly";
  EXPECT_EQ(plot.GetViewID(), 1u);
  // The result is 0 here just as for the refused verbs, so only the plot's view id shows that the
  // switch took place.
  EXPECT_EQ(views.DoViewVerb(&plot, "3"), 0u) << "no chart is active";
  EXPECT_EQ(plot.GetViewID(), 3u) << "the view is replaced all the same";
  EXPECT_NE(plot.GetViewObjectPtrForThisPlot(), nullptr);
  EXPECT_EQ(calls.destroyed, 1) << "the line plot's server went";
}

TEST_F(ViewCatalogueTest, DefaultsAreWrittenAndTheTwoReadOnlyEntriesKeptWhenPresent) {
  makePrefs();
  ASSERT_TRUE(qemUserPrefCreate("views"));
  // Both values are chosen to show whether they survive: 2 differs from the default of 4, and true
  // differs from the fallback given when the flag is read back.
  ASSERT_TRUE(qemUserPrefUIntSet("Table", "Decimal Places", "2/0/6"));
  ASSERT_TRUE(qemUserPrefBoolSet("Factor Select", "Grid On/Off", true));
  for (MvView* v = views.Begin(); v; v = views.Next()) v->RestoreDefaultViewPrefs();

  EXPECT_EQ(pref("Line Plot", "Axis Labels"), "0, 0, 128, -16, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial");
  EXPECT_EQ(number("Line Plot", "Redraw Delay"), "5/1/10000");
  float value = 0, lo = 0, hi = 0;
  // One name is written twice in this section, and the later write decides the type. The entry is
  // therefore read as a real, and it counts once among the eight below.
  ASSERT_TRUE(qemLibraryState().prefs->GetPrefFloatParams("3D Plot", "Rotation Scheme", value, lo, hi))
      << "the real is written last";
  EXPECT_FLOAT_EQ(value, 1.0f);
  EXPECT_FLOAT_EQ(lo, 0.1f);
  EXPECT_FLOAT_EQ(hi, 100.0f);
  EXPECT_EQ(number("Table", "Decimal Places"), "2/0/6");
  EXPECT_TRUE(qemUserPrefBoolGet("Factor Select", "Grid On/Off", false));
  // A COLORREF holds red in its low byte, then green, then blue: red 1, green 128 and blue 255
  // make 0xFF8001.
  EXPECT_EQ(qemUserPrefColRefGet("Dendrogram", "Tree Color", 0), 1u | (128u << 8) | (255u << 16));
  EXPECT_EQ(pref("Notes", "Notes Text"), "0, 0, 0, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial");
  EXPECT_EQ(number("2D Plot", "Point Size"), "9/2/201");
  EXPECT_EQ(number("Multiplot", "Subplot Columns"), "4/1/20");
  EXPECT_EQ(qemUserPrefEntryCount("Line Plot"), 14u);
  EXPECT_EQ(qemUserPrefEntryCount("3D Plot"), 8u) << "the two writes of one name are one entry";
}

TEST_F(ViewCatalogueTest, AMissingReadOnlyEntryIsCreatedWithItsDefault) {
  makePrefs();
  ASSERT_TRUE(qemUserPrefCreate("views"));
  // View 6 writes the "Table" section. With no earlier entry the decimal places become 4, where
  // the test above kept its 2.
  views.Get(6)->RestoreDefaultViewPrefs();
  EXPECT_EQ(number("Table", "Decimal Places"), "4/0/6");
  EXPECT_EQ(number("Table", "Column Width"), "1/1/16");
  EXPECT_EQ(qemUserPrefEntryCount("Line Plot"), 0u) << "one view writes only its own section";
}

// A computed result's settings without x names: only the views that need no curves can show it.
TEST_F(ViewCatalogueTest, CanShowDataFollowsTheKindOfData) {
  // The test takes its own reference on both settings, so they last through the calls, and gives
  // it back at the end.
  ViewInfo* result = new ViewInfo(2);
  result->AddRef();
  ViewInfo* factors = new ViewInfo(4);
  factors->AddRef();
  factors->CompSData_Set();
  // Character id - 1 is the answer for that view: the result fits views 1, 4, 6, 7 and 8, the
  // factors fit 2, 6, 7 and 8.
  const char* resultAnswers = "10010111";   // views 1 to 8
  const char* factorAnswers = "01000111";
  for (ULONG id = 1; id <= kViewKinds; ++id) {
    EXPECT_EQ(views.Get(id)->CanShowDataNew(kNoHandle, result), resultAnswers[id - 1] == '1') << id;
    EXPECT_EQ(views.Get(id)->CanShowDataNew(kNoHandle, factors), factorAnswers[id - 1] == '1') << id;
  }
  MvView stray(9, static_cast<ViewServer*>(nullptr));
  // An unknown id answers true here, unlike CanSwitchToThisView, which answers false for it.
  EXPECT_TRUE(stray.CanShowDataNew(kNoHandle, result));
  EXPECT_TRUE(Posted("Illegal case in MvView :: CanShowData"));
  factors->Release();
  result->Release();
}

TEST_F(ViewCatalogueTest, MenuItemsOfferTheOtherViewsOfTheClassFromPosition1000) {
  ViewInfo* result = new ViewInfo(2);
  result->AddRef();
  MenuItemInfoBuf* menu = new MenuItemInfoBuf;
  menu->AddRef();
  // The last two arguments are the class and the view now shown. Views 1, 3, 4, 5 and 6 accept
  // class 2, and leaving out view 1 gives the four verbs below.
  views.AddViewSelectionMenuItems(kNoHandle, result, menu, 2, 1);
  const char* verbs[] = {"3", "4", "5", "6"};
  // Views 3 and 5 are listed but disabled, since they cannot show this result.
  const int states[] = {0, 1, 0, 1};
  ASSERT_EQ(MenuItemCount(menu), 4u);
  for (UINT i = 0; i < 4; ++i) {
    MenuItemInfo* item = MenuItemAt(menu, i);
    EXPECT_STREQ(item->GetVerb(), verbs[i]);
    EXPECT_EQ(item->GetOrder(), 1000u + i);
    EXPECT_EQ(item->isEnabled(), states[i] == 1) << verbs[i];
    // The hint is a common lead text followed by the view's own hint, cut to 127 characters.
    std::string hint = std::string(qemLangStr(10555)) + views.Get(3 + i)->GetHintText();
    EXPECT_EQ(std::string(item->GetItemHintText(nullptr)), hint.substr(0, 127));
  }
  EXPECT_EQ(MenuItemAt(menu, 0)->GetAccelKey(), 120u);
  views.AddViewSelectionMenuItems(kNoHandle, result, menu, 1, 3);
  EXPECT_EQ(MenuItemCount(menu), 4u) << "a multiplot array switches to nothing";
  // Views 2 and 6 accept class 4. View 2 is the current one, so a single item is added behind the
  // four already there.
  views.AddViewSelectionMenuItems(kNoHandle, result, menu, 4, 2);
  ASSERT_EQ(MenuItemCount(menu), 5u) << "the factor-selection view offers only the table";
  EXPECT_STREQ(MenuItemAt(menu, 4)->GetVerb(), "6");
  EXPECT_EQ(MenuItemAt(menu, 4)->GetOrder(), 1000u) << "positions restart with each call";
  ReleaseMenuList(menu);
  result->Release();
}

TEST_F(ViewCatalogueTest, NoSwitchButtonsWithoutAnActiveChart) {
  RibbonGadgetInfoBuf buffer;
  // Class 2 offers four other views to view 1, yet no button may appear while no chart is active.
  views.AddViewSelectionGadgets(kNoHandle, nullptr, &buffer, 2, 1);
  EXPECT_EQ(buffer.Size(), 0u);
}

// Whether the library's module can load the name as the kind its name says it is.
bool loadable(const std::string& name) {
  HINSTANCE module = qemHInstance();
  // The name decides the loader: "MCURV_ICON_SMALL" is looked up as an icon, while
  // "MCURV_BMP_STROBE" and "HELP_TOOL" match neither pattern and are loaded as bitmaps.
  if (name.find("_ICON_") != std::string::npos) return IsIconResourceRegistered(module, name.c_str());
  if (name.find("_CUR_") != std::string::npos) return LoadCursor(module, name.c_str()) != 0;
  HBITMAP bitmap = LoadBitmapA(module, name.c_str());
  // A loaded bitmap is a GDI object owned by the caller, and only its existence matters here.
  if (bitmap) DeleteObject(bitmap);
  return bitmap != 0;
}

TEST_F(ViewCatalogueTest, EveryResourceNameOfTheTableAndTheSharedToolsIsRegistered) {
  // One column for each view and one row for each kind of resource; every view fills in its own
  // column.
  NStringChar table(2, kViewKinds, kViewResourceRowCount);
  for (MvView* v = views.Begin(); v; v = views.Next()) ASSERT_TRUE(v->AddResourceToTable(&table));
  int names = 0;
  for (ULONG column = 0; column < kViewKinds; ++column)
    for (ULONG row = 0; row < kViewResourceRowCount; ++row) {
      const char* name = table.Ref(column, row);
      // A view need not fill every row, so an empty place is no error.
      if (!name || !*name) continue;
      ++names;
      EXPECT_TRUE(loadable(name)) << name;
    }
  // The bound is 29, so at least 30 names must be found. Without it the loop would also pass on an
  // empty table.
  EXPECT_GT(names, 8 * 4 - 3) << "every view's own row at least";
  // The names the views load beyond the table: ribbon tools, their own tools, window icons.
  for (const char* other : {"GRAB_OBJECT_TOOL", "HELP_TOOL", "SHRINK_TOOL", "EXPAND_TOOL", "MCURV_BMP_RANGE_SELECT",
                            "MCURV_BMP_STROBE", "SCAT3_BMP_SPIN", "SCAT3_BMP_SPINCCW", "SCAT3_BMP_SPINCW",
                            "SCAT3_BMP_SPINDOWN", "SCAT3_BMP_SPINLEFT", "SCAT3_BMP_SPINRIGHT", "SCAT3_BMP_SPINUP",
                            "MULTI_ICON_REGULAR", "MULTI_ICON_SMALL", "ARRAY_ICON_REGULAR", "ARRAY_ICON_SMALL"})
    EXPECT_TRUE(loadable(other)) << other;
  // Proves that loadable can say no, so that the checks above mean something.
  EXPECT_FALSE(loadable("NOTES_ICON_MISSING"));
}

// A window's icon fills its square, a small one only the 16 x 16 corner of it.
TEST_F(ViewCatalogueTest, IconsAreDrawnInsideTheirSide) {
  const struct {
    const char* name;
    int side;
  } icons[] = {{"MCURV_ICON_REGULAR", 32}, {"MCURV_ICON_SMALL", 16}, {"MULTI_ICON_SMALL", 16}};
  for (const auto& icon : icons) {
    // On a white canvas every pixel that is not white counts as drawn.
    testkit::Canvas c(40, 40, 0xFFFFFF);
    // Starting at 2,2, an icon of side 32 covers pixels 2 to 33 and one of side 16 covers 2 to 17.
    // That leaves a margin on all four sides of the 40 pixels where a stray pixel would show.
    ASSERT_TRUE(DrawIcon(c.dc, 2, 2, LoadIcon(qemHInstance(), icon.name))) << icon.name;
    int inked = 0;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        if (c.at(x, y) == 0xFFFFFFu) continue;
        ++inked;
        EXPECT_TRUE(x >= 2 && y >= 2 && x < 2 + icon.side && y < 2 + icon.side) << icon.name << " " << x << "," << y;
      }
    EXPECT_GT(inked, 0) << icon.name;
    EXPECT_NE(c.at(2, 2), 0xFFFFFFu) << icon.name << ": the frame starts at the corner";
    EXPECT_NE(c.at(1 + icon.side, 1 + icon.side), 0xFFFFFFu) << icon.name << ": and ends at the side";
  }
}

TEST_F(ViewCatalogueTest, RefreshingStatesEnablesTheHostsSwitchItemsByWhatEachViewCanShow) {
  MvApplication* host = new MvApplication(nullptr, nullptr, nullptr, 0);
  MvApplication* kept = qemSetApplication(host);
  MenuItemInfoBuf* menu = new MenuItemInfoBuf;
  // The two switch items start in the state opposite to the expected one, so both have to change.
  // Their verbs are view ids, which is how they are told apart from "Draw".
  AppendMenuItem(menu, new MenuItemInfo("Multiplot", "3", 1000, kMenuDynamicId, 1, 0, 0));
  AppendMenuItem(menu, new MenuItemInfo("2D", "4", 1001, kMenuDynamicId, 0, 0, 0));
  AppendMenuItem(menu, new MenuItemInfo("Other", "Draw", 1002, kMenuDynamicId, 1, 0, 0));
  host->UpdateMenu(menu);
  ViewInfo* result = new ViewInfo(2);
  result->AddRef();
  views.UpdateViewSelectionMenuItems(kNoHandle, result, 1);
  EXPECT_EQ(host->GetMenuItemEnableState("3"), 0) << "no curves to lay out";
  EXPECT_EQ(host->GetMenuItemEnableState("4"), 1);
  EXPECT_EQ(host->GetMenuItemEnableState("Draw"), 1) << "not a switch item";
  result->Release();
  // The former application goes back before the host is deleted, so the library is not left
  // pointing at a deleted object.
  qemSetApplication(kept);
  delete host;
}

}  // namespace
