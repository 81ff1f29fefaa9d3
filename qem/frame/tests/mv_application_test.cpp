/*
 * Runs the menu bridge against a real frame, MDI client and menu bar. The application's own
 * description is installed first and built into a bar; UpdateMenu then merges a second, variable
 * list into that bar by order number, and the next update takes it out again. Both lists draw on
 * one range of dynamic ids, and the descriptions record the id and position their items were
 * given, which later lookups, enabling, the accelerator table and the report rely on. The tests
 * compare the bar with the descriptions after such steps, in part with a maximised child, which
 * shifts the bar by one.
 */
#include "qem/frame/mv_application.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user/menu.h"
#include "qem/frame/tests/menu_test_support.h"
#include "testing/declared_error_test.h"

namespace {

std::string label(HMENU menu, int position) {
  char text[128];
  GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

std::vector<std::string> labels(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(label(menu, i));
  return out;
}

// Lists the command ids in menu order, which shows the merge order even where labels would repeat.
std::vector<UINT> ids(HMENU menu) {
  std::vector<UINT> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) out.push_back(GetMenuItemID(menu, i));
  return out;
}

// Popups at 100, 200 and 900 with two fixed-id children each.
MenuItemInfoBuf* applicationMenu() {
  return menuList({popupItem("File", 100, {entryItem("Open", 10, 101), entryItem("Close", 20, 102)}),
                   popupItem("Edit", 200, {entryItem("Cut", 10, 201), entryItem("Copy", 20, 202)}),
                   popupItem("Help", 900, {entryItem("About", 10, 901), entryItem("Index", 20, 902)})});
}

// Owns the windows, the bridge and the bar. A test that destroys the bar itself must set it to 0,
// or TearDown destroys it a second time.
class MvApplicationTest : public testkit::DeclaredErrorTest {
 protected:
  void SetUp() override {
    DeclaredErrorTest::SetUp();
    // The order follows the handles: the client is built on the created frame, and the bridge
    // takes the client's window handle, which exists only after Create.
    frame = new TDecoratedFrame(nullptr, "frame", nullptr, false, &app);
    ASSERT_TRUE(frame->Create());
    client = new TMDIClient(frame);
    ASSERT_TRUE(client->Create());
    frame->SetClientWindow(client);
    app.SetMainWindow(frame);
    bridge = new MvApplication(&app, frame, nullptr, client->GetHandle());
  }
  void TearDown() override {
    // Taken down in reverse: the bridge first, as it was given the frame and the client's handle,
    // then the child, its client and the frame.
    delete bridge;
    delete child;
    delete client;
    delete frame;
    if (bar) DestroyMenu(bar);
    DeclaredErrorTest::TearDown();
  }
  // The description must be set before the bar is built from it, and the bar must be on the frame
  // before UpdateMenu is called.
  void install(MenuItemInfoBuf* appMenu) {
    bridge->SetAppMenuInfo(appMenu);
    bar = bridge->BuildAppMenu();
    frame->SetMenu(bar);
  }
  // A maximised MDI child puts an item of its own at the front of the frame's bar; it shows up in
  // the tests as an empty label at position 0.
  void maximiseAChild() {
    child = new TMDIChild(*client, "child");
    ASSERT_TRUE(child->Create());
    client->Maximize(child);
    ASSERT_TRUE(bridge->IsSubWindowZoomed());
  }

  TApplication app{"host", 0x6001};
  TDecoratedFrame* frame = nullptr;
  TMDIClient* client = nullptr;
  TMDIChild* child = nullptr;
  MvApplication* bridge = nullptr;
  HMENU bar = 0;
};

TEST_F(MvApplicationTest, MergeGoldenByOrderWithAndWithoutAMaximisedChild) {
  for (bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed ? "maximised child" : "no maximised child");
    install(applicationMenu());
    if (zoomed) maximiseAChild();
    // Order 200 is also the order of the application's Edit, so the children go into that popup.
    // Order 300 has no counterpart and lies between 200 and 900, so View becomes a new popup
    // between Edit and Help.
    MenuItemInfo* edit = popupItem("Edit", 200, {entryItem("Find", 30, 211), entryItem("Replace", 40, 212)});
    MenuItemInfo* view = popupItem("View", 300, {entryItem("Zoom", 10, 301), entryItem("Pan", 20, 302)});
    bridge->UpdateMenu(menuList({edit, view}));

    const int shift = zoomed ? 1 : 0;
    std::vector<std::string> expected = {"File", "Edit", "View", "Help"};
    if (zoomed) expected.insert(expected.begin(), "");
    EXPECT_EQ(labels(bar), expected);
    // The children are merged by order too: Cut 10, Copy 20, Find 30, Replace 40.
    EXPECT_EQ(ids(GetSubMenu(bar, 1 + shift)), (std::vector<UINT>{201, 202, 211, 212}));
    EXPECT_EQ(ids(GetSubMenu(bar, 2 + shift)), (std::vector<UINT>{301, 302}));
    // Stored positions count as if no child were maximised; children count inside their popup.
    EXPECT_EQ(edit->GetMenuPos(), 1);
    EXPECT_EQ(view->GetMenuPos(), 2);
    EXPECT_EQ(MenuItemAt(edit->GetPopupMenu(), 0)->GetMenuPos(), 2);
    EXPECT_EQ(MenuItemAt(edit->GetPopupMenu(), 1)->GetMenuPos(), 3);
    // Three popups of the application took 25300 to 25302; the variable menu starts at 25304.
    EXPECT_EQ(bridge->GetAppIdCount(), 3);
    // The start is 25300 + 3 + 1, so 25303 stays unused between the two menus.
    EXPECT_EQ(view->GetMenuID(), 25304);
    EXPECT_EQ(edit->GetMenuID(), -1);  // the application's Edit stands for it
    EXPECT_EQ(MenuItemAt(bridge->GetAppMenuInfo(), 2)->GetMenuID(), 25302);

    // A null list takes the variable menu out and leaves the application's own popups and their
    // children as they were.
    bridge->UpdateMenu(nullptr);
    expected = {"File", "Edit", "Help"};
    if (zoomed) expected.insert(expected.begin(), "");
    EXPECT_EQ(labels(bar), expected);
    EXPECT_EQ(ids(GetSubMenu(bar, 1 + shift)), (std::vector<UINT>{201, 202}));
    // The bar is detached from the frame before it is destroyed, and zeroed so that the next round
    // and TearDown start clean.
    frame->SetMenu(0);
    DestroyMenu(bar);
    bar = 0;
  }
}

TEST_F(MvApplicationTest, AListWhollyAboveTheApplicationIsAppendedInListOrder) {
  for (bool zoomed : {false, true}) {
    SCOPED_TRACE(zoomed ? "maximised child" : "no maximised child");
    install(applicationMenu());
    if (zoomed) maximiseAChild();
    // Both orders are above 900, the application's last, so the items are appended as listed:
    // Window with 990 comes before Tools with 950, and nothing sorts them.
    MenuItemInfo* window = popupItem("Window", 990, {entryItem("Tile", 10, 991)});
    MenuItemInfo* tools = popupItem("Tools", 950, {entryItem("Options", 10, 951)});
    bridge->UpdateMenu(menuList({window, tools}));
    std::vector<std::string> expected = {"File", "Edit", "Help", "Window", "Tools"};
    if (zoomed) expected.insert(expected.begin(), "");
    EXPECT_EQ(labels(bar), expected);
    EXPECT_EQ(window->GetMenuPos(), 3);
    EXPECT_EQ(tools->GetMenuPos(), 4);
    bridge->UpdateMenu(nullptr);
    EXPECT_EQ(GetMenuItemCount(bar), zoomed ? 4 : 3);
    frame->SetMenu(0);
    DestroyMenu(bar);
    bar = 0;
  }
}

TEST_F(MvApplicationTest, TwoUpdatesLeaveTheApplicationMenuAndTheSecondListOnly) {
  install(applicationMenu());
  int draws = platform::MenuBarDrawCount(frame->GetHandle());
  // The first list mixes a merged popup, a new popup, a separator and a plain entry, so the second
  // update has each of these kinds to remove.
  bridge->UpdateMenu(menuList({popupItem("Edit", 200, {entryItem("Find", 30, 211)}),
                               popupItem("View", 300, {entryItem("Zoom", 10, 301)}), new MenuItemInfo(950u),
                               entryItem("Run", 960, 961)}));
  bridge->UpdateMenu(menuList({popupItem("Edit", 200, {entryItem("Undo", 5, 210)}),
                               popupItem("Chart", 400, {entryItem("Axes", 10, 401)})}));
  // One redraw for each update: taking out the old list and merging the new one does not draw
  // twice.
  EXPECT_EQ(platform::MenuBarDrawCount(frame->GetHandle()), draws + 2);

  // The same two lists merged once into a fresh bar.
  HMENU fresh = CreateMenu();
  AppendMenu(fresh, MF_POPUP, CreatePopupMenu(), "File");
  AppendMenu(fresh, MF_POPUP, CreatePopupMenu(), "Edit");
  AppendMenu(fresh, MF_POPUP, CreatePopupMenu(), "Chart");
  AppendMenu(fresh, MF_POPUP, CreatePopupMenu(), "Help");
  EXPECT_EQ(labels(bar), labels(fresh));
  EXPECT_EQ(ids(GetSubMenu(bar, 0)), (std::vector<UINT>{101, 102}));
  // Undo has order 5 and goes ahead of Cut with 10. Find from the first list is gone.
  EXPECT_EQ(ids(GetSubMenu(bar, 1)), (std::vector<UINT>{210, 201, 202}));
  EXPECT_EQ(ids(GetSubMenu(bar, 2)), (std::vector<UINT>{401}));
  EXPECT_EQ(ids(GetSubMenu(bar, 3)), (std::vector<UINT>{901, 902}));
  DestroyMenu(fresh);
}

TEST_F(MvApplicationTest, DynamicIdsFollowTheApplicationsAndStopAt25399) {
  // The application uses three: its popup and two dynamic entries.
  install(menuList({popupItem("File", 100, {entryItem("New", 10), entryItem("Open", 20)})}));
  ASSERT_EQ(bridge->GetAppIdCount(), 3);
  EXPECT_EQ(ids(GetSubMenu(bar, 0)), (std::vector<UINT>{25301, 25302}));
  MenuItemInfo* run = entryItem("Run", 950);
  bridge->UpdateMenu(menuList({run}));
  EXPECT_EQ(run->GetMenuID(), 25300 + 3 + 1);
  EXPECT_EQ(GetMenuItemID(bar, 1), 25304u);

  // 96 ids are left (25304 to 25399): the 97th entry is not placed and the log names it.
  MenuItemInfoBuf* many = menuList({});
  char text[16];
  for (int i = 0; i < 97; ++i) {
    std::snprintf(text, sizeof text, "Item%d", i);
    // The orders start at 1000, above File's 100, so the entries are simply appended and the id
    // range is the one limit they meet.
    AppendMenuItem(many, entryItem(text, 1000 + static_cast<unsigned>(i)));
  }
  bridge->UpdateMenu(many);
  EXPECT_EQ(GetMenuItemCount(bar), 1 + 96);
  // Position 0 is File, so position 96 holds Item95, which got 25304 + 95 = 25399. Item96 found no
  // id left and keeps -1 for both id and position.
  EXPECT_EQ(GetMenuItemID(bar, 96), 25399u);
  EXPECT_EQ(MenuItemAt(many, 96)->GetMenuID(), -1);
  EXPECT_EQ(MenuItemAt(many, 96)->GetMenuPos(), -1);
  void* logged = err_IsError();
  void* param = nullptr;
  ASSERT_TRUE(logged && err_GetParam(logged, 0, param));
  EXPECT_NE(std::string(static_cast<char*>(param)).find("\"Item96\""), std::string::npos);
  testkit::TakeError();
  bridge->UpdateMenu(nullptr);
  EXPECT_EQ(labels(bar), (std::vector<std::string>{"File"}));
}

TEST_F(MvApplicationTest, AppendIndexWithNoneOrAnEmptyBaseIsZero) {
  MenuItemInfoBuf* base = menuList({entryItem("a", 100, 1), entryItem("b", 900, 2)});
  MenuItemInfoBuf* empty = menuList({});
  // The orders are out of sequence on purpose. The append index is the first item above the base's
  // highest order of 900, here index 1 with 950, although a lower order of 300 follows it. A list
  // with nothing above 900 answers its own size, and an equal order does not count as above.
  MenuItemInfoBuf* some = menuList({entryItem("c", 200, 3), entryItem("d", 950, 4), entryItem("e", 300, 5)});
  MenuItemInfoBuf* below = menuList({entryItem("f", 100, 6), entryItem("g", 900, 7)});
  EXPECT_EQ(bridge->FindAppendIndex(nullptr, some), 0u);
  EXPECT_EQ(bridge->FindAppendIndex(empty, some), 0u);
  EXPECT_EQ(bridge->FindAppendIndex(base, some), 1u);
  EXPECT_EQ(bridge->FindAppendIndex(base, below), 2u);
  MenuItemInfo* match = nullptr;
  // Items are matched by order alone: "g" and "b" differ in text and id but share 900.
  EXPECT_EQ(bridge->FindMenuItem(MenuItemAt(below, 1), base, match), 1);
  EXPECT_EQ(match, MenuItemAt(base, 1));
  // The match is still set from the call before, so the null checked next shows that a miss clears
  // it.
  EXPECT_EQ(bridge->FindMenuItem(MenuItemAt(some, 1), base, match), -1);
  EXPECT_EQ(match, nullptr);

  // Merged into an empty application menu, a list keeps its own order at the end.
  install(empty);
  bridge->UpdateMenu(some);
  EXPECT_EQ(ids(bar), (std::vector<UINT>{3, 4, 5}));
  // These two lists were never given to the bridge, so the test releases them itself.
  for (MenuItemInfoBuf* list : {base, below}) ReleaseMenuList(list);
}

TEST_F(MvApplicationTest, UpdatePopupMenuFindsTheBarLabelInAnyCaseButTheDescriptionExactly) {
  // The bar is made by hand, so its label differs in case from the description.
  bar = CreateMenu();
  HMENU file = CreatePopupMenu(), recent = CreatePopupMenu();
  AppendMenu(recent, MF_STRING, 25150, "old");
  AppendMenu(file, MF_POPUP, recent, "RECENT FILES");
  AppendMenu(bar, MF_POPUP, file, "&File");
  frame->SetMenu(bar);
  MenuItemInfo* old = entryItem("old", 1, 25150);
  // This bar did not come from BuildAppMenu, so the position is filled in by hand to agree with
  // the menu, where "old" sits at 0.
  old->SetMenuPos(0);
  MenuItemInfo* popup = popupItem("Recent Files", 50, {old});
  MenuItemInfoBuf* description = menuList({popupItem("&File", 100, {popup})});

  // The name differs in case from the description's "Recent Files", so nothing is replaced and the
  // list is not taken over; the test still has to release it.
  MenuItemInfoBuf* refused = menuList({entryItem("never", 1, 25151)});
  bridge->UpdatePopupMenu("recent files", description, refused);
  EXPECT_EQ(labels(recent), (std::vector<std::string>{"old"}));
  ReleaseMenuList(refused);

  // The separator and the popup without children are not placed. Positions count placed items, so
  // "b", third in the list, is recorded at 1.
  MenuItemInfoBuf* fresh = menuList({entryItem("a", 1, 25151), new MenuItemInfo(2u), entryItem("b", 3, 25152),
                                     popupItem("hidden", 4, {})});
  bridge->UpdatePopupMenu("Recent Files", description, fresh);
  EXPECT_EQ(labels(recent), (std::vector<std::string>{"a", "b"}));
  // The description now holds the new list, so releasing the description at the end is enough.
  EXPECT_EQ(popup->GetPopupMenu(), fresh);
  EXPECT_EQ(MenuItemAt(fresh, 2)->GetMenuPos(), 1);
  bridge->UpdatePopupMenu("Recent Files", description, menuList({entryItem("c", 1, 25153)}));
  EXPECT_EQ(labels(recent), (std::vector<std::string>{"c"}));
  ReleaseMenuList(description);
}

TEST_F(MvApplicationTest, EnableStatesAndAccelerators) {
  install(menuList({popupItem("File", 100,
                              {entryItem("Open", 10, 101, 1, "FileOpen", FVIRTKEY | FCONTROL, 'O'),
                               entryItem("Save", 20, 102, 1, "FileSave")}),
                    popupItem("Grayed", 200, {entryItem("g1", 10, 201, 0), new MenuItemInfo(15u),
                                              entryItem("g2", 20, 202, 0)})}));
  MenuItemInfo* own = popupItem("View", 300, {entryItem("Zoom", 10, 301, 1, "Zoom", FVIRTKEY, 0x74)});
  bridge->UpdateMenu(menuList({own, entryItem("Run", 950, 951, 1, "FileOpen")}));

  // File took 25300, so 25301 is the second popup. Asking for state 1 has no effect while both of
  // its entries are grayed.
  bridge->EnableMenuItem(25301u, 1);  // the all-grayed popup
  EXPECT_EQ(MenuItemAt(bridge->GetAppMenuInfo(), 1)->GetState(), 0);
  EXPECT_EQ(bridge->GetMenuItemEnableState(25301u), 0);
  // The variable menu is searched first.
  EXPECT_EQ(bridge->GetMenuItem("FileOpen")->GetMenuID(), 951);
  // Set by verb and read back by verb and by id 102: both ways reach the same item. An unknown
  // verb reads as disabled, and an unknown id gives null.
  bridge->EnableMenuItem("FileSave", 0);
  EXPECT_EQ(bridge->GetMenuItemEnableState("FileSave"), 0);
  EXPECT_EQ(bridge->GetMenuItemEnableState(102u), 0);
  EXPECT_EQ(bridge->GetMenuItemEnableState("NoSuchVerb"), 0);
  EXPECT_EQ(bridge->GetMenuItem(4242u), nullptr);

  // The table lists the application's keys before those of the variable menu, the reverse of the
  // lookup order. Save, Run and the grayed entries have no key and add no row. The caller owns the
  // table and deletes it.
  AccelBuf* table = bridge->BuildAcceleratorTable();
  ASSERT_EQ(table->Size(), 2u);
  EXPECT_EQ((*table)[0].cmd, 101);
  EXPECT_EQ((*table)[0].key, 'O');
  EXPECT_EQ((*table)[1].cmd, 301);
  EXPECT_EQ((*table)[1].fVirt, FVIRTKEY);
  delete table;
}

TEST_F(MvApplicationTest, TheMenuReportByteForByte) {
  install(menuList({popupItem("File", 100, {entryItem("Open", 10, 101), new MenuItemInfo(20u)}),
                    entryItem("Exit", 900, 999)}));
  std::string path = ::testing::TempDir() + "menu_report.txt";
  ASSERT_TRUE(bridge->ReportAppMenu("unused", path.c_str()));
  // Binary mode keeps the carriage returns, so the comparison covers the exact line ends.
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  // The columns are id, order, position, kind and text. Children are indented by two more blanks
  // and a blank line closes their popup. The separator has no id and prints -1, yet it takes
  // position 1 inside File.
  const std::string expected =
      "\r\n\r\n --- Menu Report --- App Menu ---\r\n"
      " 25300  100    0 Popup  File                     \r\n"
      "     101   10    0 Entry  Open                     \r\n"
      "      -1   20    1 Sep                             \r\n"
      "\r\n"
      "   999  900    1 Entry  Exit                     \r\n"
      "\r\n -----------------------------------------------------\r\n";
  EXPECT_EQ(got.str(), expected);
  std::remove(path.c_str());
  EXPECT_FALSE(bridge->ReportAppMenu("unused", "/no/such/folder/report.txt"));
}

TEST(MvApplicationLifetime, TheHostsSubclassIsDeletedThroughTheBase) {
  // Static because a local class cannot use an automatic variable of the function around it.
  static bool hostGone = false;
  struct Host : MvApplication {
    Host() : MvApplication(nullptr, nullptr, nullptr, 0) {}
    ~Host() override { hostGone = true; }
  };
  MvApplication* registered = new Host;
  // The pointer has the base type, so Host's destructor runs only because the base destructor is
  // virtual. It also shows that a bridge made without application, frame or client can be
  // destroyed.
  delete registered;
  EXPECT_TRUE(hostGone);
}

}  // namespace
