// The main frame as the user meets it: made and placed at the start, its keys and characters
// through the accelerator table, its enablers and their rules, the recent-file popup, the title,
// the hints, and the orderly close.
#include "solvarine/frame/locale_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/owl/button_gadget.h"
#include "platform/owl/command_enabler.h"
#include "platform/owl/status_bar.h"
#include "platform/user/menu.h"
#include "platform/user/menu_bar.h"
#include "platform/user/message_beep.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/mv_accelerator.h"
#include "qem/frame/mv_mru.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/files/file_set_manager.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_state.h"
#include "qem/workspace/file_functions.h"
#include "solvarine/dialogs/tests/table_dialog_fixture.h"
#include "solvarine/frame/qem_callback.h"
#include "solvarine/frame/solvarine_app.h"
#include "velmar/data/mv_name.h"

namespace {

// The log of waits has to be reachable from recordSleep, a plain function that can carry no state
// of its own, so it lives in a function-local static. It outlasts a test, which is why SetUp
// empties it.
std::vector<unsigned>& sleeps() {
  static std::vector<unsigned> waits;
  return waits;
}
void recordSleep(unsigned milliseconds) { sleeps().push_back(milliseconds); }

// The screen size, the key states, the sleep hook and the step observer all outlive a test. SetUp
// saves or replaces what it must, and TearDown puts things back before the base fixture goes down.
// A test that touches further shared state, such as the library's file set, has to restore it
// itself.
class LocaleFrameTest : public slvtest::TableDialogFixture {
 protected:
  void SetUp() override {
    TableDialogFixture::SetUp();
    makePrefs();
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
    sleeps().clear();
    // The recorder notes the length and returns at once, so a test may ask for a hundred menu
    // states without spending the time.
    SetMenuRuleSleep(recordSleep);
  }
  void TearDown() override {
    // An observer set by a test captures that test's locals by reference. Left in place, it would
    // be called on variables that no longer exist.
    Solvarine::InstanceStepObserver() = nullptr;
    SetMenuRuleSleep(nullptr);
    platform::SetScreenSize(screenWidth_, screenHeight_);
    platform::SetKeyDown(VK_SHIFT, false);
    platform::SetKeyDown(VK_CONTROL, false);
    // Messages still queued are taken out while the frame can be looked up, so that none is left
    // for the next test.
    drain();
    TableDialogFixture::TearDown();
  }
  // Makes and shows the frame and runs the instance steps, as the loop's start does.
  void start() {
    app().InitInstance();
    // An ASSERT in a helper leaves the helper alone: after a failure here the calling test still
    // goes on.
    ASSERT_NE(frame().GetHandle(), 0u);
  }
  HWND frameWindow() { return frame().GetHandle(); }
  // The commands posted to the frame, taken from the queue; other messages are dispatched.
  std::vector<WPARAM> drain() {
    std::vector<WPARAM> commands;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      // Fetched anew for each message, because the one dispatched before may have changed which
      // frame there is, if any.
      TLocaleFrame* main = app().GetFrame();
      // A posted command is kept back and not dispatched, so its handler does not run and a test
      // sees the posting without the effect. Commands given with SendMessage bypass the queue and
      // do not turn up here.
      if (msg.message == WM_COMMAND && main && msg.hwnd == main->GetHandle()) {
        commands.push_back(msg.wParam);
        continue;
      }
      // Characters made from key presses are posted to the same queue, so a later turn of this
      // loop meets them. One drain can therefore carry a key press all the way to the command it
      // posts.
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    return commands;
  }
  TCommandEnabler ask(UINT id) {
    TCommandEnabler enabler(id, frameWindow());
    // The enabler travels by address, and SendMessage returns only after the frame has handled it,
    // so the local holds the answer when it is copied out.
    SendMessage(frameWindow(), WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&enabler));
    return enabler;
  }
  // The popup of the menu bar whose text is given, searched through the bar's popups.
  static HMENU popupNamed(HMENU menu, const std::string& text) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      HMENU sub = GetSubMenu(menu, i);
      // Plain commands and separators have no submenu and cannot match, even if their text is the
      // one sought.
      if (!sub) continue;
      char label[128] = "";
      GetMenuString(menu, static_cast<UINT>(i), label, sizeof label, MF_BYPOSITION);
      // A popup's own label is tested before its inside is searched, so an outer popup wins over
      // an inner one of the same name. The text is compared whole, ampersands included, and must
      // be given as the menu stores it.
      if (text == label) return sub;
      if (HMENU inner = popupNamed(sub, text)) return inner;
    }
    return 0;
  }
  // The equality operator lets a test compare a whole popup with a literal list in one
  // expectation.
  struct Item {
    UINT id;
    std::string text;
    bool grayed;
    bool operator==(const Item& o) const { return id == o.id && text == o.text && grayed == o.grayed; }
  };
  static std::vector<Item> items(HMENU popup) {
    std::vector<Item> out;
    for (int i = 0; i < GetMenuItemCount(popup); ++i) {
      char label[300] = "";
      // Items are read by position, since separators and popups have no command id by which they
      // could be found.
      GetMenuString(popup, static_cast<UINT>(i), label, sizeof label, MF_BYPOSITION);
      out.push_back({GetMenuItemID(popup, i), label,
                     (GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0});
    }
    return out;
  }
  std::string caption() {
    char text[300] = "";
    GetWindowText(frameWindow(), text, sizeof text);
    return text;
  }
  // The name is held by this function's own reference while the setter runs, and that reference is
  // dropped afterwards. A null path sets a null name, which is how tests take the data file away
  // again.
  static void setDataFile(const char* path) {
    MvName* name = path ? new MvName(path, 0) : nullptr;
    if (name) name->AddRef();
    qemFSMDataFileNameSet(name);
    if (name) name->Release();
  }

 private:
  int screenWidth_ = 0, screenHeight_ = 0;
};

TEST_F(LocaleFrameTest, TheInstanceStepsRunInOrderOnceTheFrameIsShownAtItsFirstPlacement) {
  platform::SetScreenSize(1280, 1024);
  // The frame takes its first place when it is built, from the screen of that time.
  std::vector<std::string> steps;
  bool shownFirst = false;
  // Set before the application is rebuilt and started, so that no step can run unseen.
  Solvarine::InstanceStepObserver() = [&](const char* step) {
    // Visibility is sampled at the first step alone, while the list is still empty. A window shown
    // only between later steps would leave the flag false.
    if (steps.empty()) shownFirst = IsWindowVisible(frameWindow()) != FALSE;
    steps.push_back(step);
  };
  rebuildApp();
  start();
  EXPECT_TRUE(shownFirst);
  EXPECT_EQ(steps, (std::vector<std::string>{"EstablishDefaultChartPreferences", "UpdateMenu", "Objects", "RunScript",
                                             "LoadCmdLineFile"}));
  RECT placed{};
  GetWindowRect(frameWindow(), &placed);
  // A margin of 48 pixels stays free on each side, so the width is 1280 - 2 * 48 = 1184 and the
  // height 1024 - 2 * 48 = 928.
  EXPECT_EQ(placed.left, 48);
  EXPECT_EQ(placed.top, 48);
  EXPECT_EQ(placed.right - placed.left, 1280 - 96);
  EXPECT_EQ(placed.bottom - placed.top, 1024 - 96);
  EXPECT_EQ(caption(), "Solvarine");
  EXPECT_TRUE(GetWindowLong(frameWindow(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  EXPECT_NE(frame().GetIcon(), 0u);
  EXPECT_NE(frame().GetIconSm(), 0u);
  EXPECT_NE(GetMenu(frameWindow()), 0u);

  // The tool bar's four buttons and the status bar, the frame's message bar.
  TGadgetWindow* bar = app().GetRibbon()->GetTControlBar();
  std::vector<int> buttons;
  for (int i = 0; i < bar->GadgetCount(); ++i) buttons.push_back(bar->GadgetAt(i)->GetId());
  EXPECT_EQ(buttons, (std::vector<int>{25102, 25103, 25113, 25297}));
  EXPECT_EQ(bar->GetHintMode(), 2);
  HWND messageBar = GetDlgItem(frameWindow(), 32040);
  ASSERT_NE(messageBar, 0u);
  // The cast gives null if the child with this id is a window of another class, so the check after
  // it covers both the lookup and the type.
  auto* status = dynamic_cast<TStatusBar*>(TWindow::FromHandle(messageBar));
  ASSERT_NE(status, nullptr);
  ASSERT_EQ(status->GadgetCount(), 3);
  EXPECT_EQ(status->GadgetAt(0)->GetId(), 2);
  EXPECT_EQ(status->GadgetAt(1)->GetId(), 25145);
  EXPECT_EQ(status->GadgetAt(2)->GetId(), 1);
  EXPECT_EQ(dynamic_cast<TTextGadget*>(status->GadgetAt(0))->GetNumChars(), 20u);
  EXPECT_EQ(dynamic_cast<TTextGadget*>(status->GadgetAt(2))->GetNumChars(), 60u);
  EXPECT_EQ(std::string(dynamic_cast<TTextGadget*>(status->GadgetAt(2))->GetText()), lang(1013) + lang(1014));
  // The bars sit along the top and bottom edges of the client area, the MDI client between them.
  RECT client{}, barRect{}, statusRect{}, mdi{};
  GetClientRect(frameWindow(), &client);
  GetWindowRect(bar->GetHandle(), &barRect);
  GetWindowRect(messageBar, &statusRect);
  GetWindowRect(frame().GetClientWindow()->GetHandle(), &mdi);
  // These rectangles are all in screen coordinates, so their edges can be compared directly. The
  // client rectangle is not, which is why only its width is used below.
  EXPECT_EQ(mdi.top, barRect.bottom);
  EXPECT_EQ(mdi.bottom, statusRect.top);
  EXPECT_EQ(statusRect.right - statusRect.left, client.right - client.left);
}

TEST_F(LocaleFrameTest, AStoredMaximisedOrMinimisedPlacementOpensNormalAtItsRectangle) {
  for (UINT show : {UINT(SW_SHOWMAXIMIZED), UINT(SW_SHOWMINIMIZED)}) {
    SCOPED_TRACE(show);
    WINDOWPLACEMENT stored{};
    stored.length = sizeof stored;
    stored.showCmd = show;
    // The four numbers are edges, not sizes: the stored window is 800 by 600 with its corner at
    // (10, 20).
    stored.rcNormalPosition = {10, 20, 810, 620};
    // Stored before the rebuild, because the frame takes its place when it is built and a later
    // change would not be seen.
    ASSERT_TRUE(qemUserPrefWindPlaceSet("Solvarine", "Main Window", stored));
    rebuildApp();
    start();
    EXPECT_FALSE(IsZoomed(frameWindow()));
    EXPECT_FALSE(IsIconic(frameWindow()));
    RECT placed{};
    GetWindowRect(frameWindow(), &placed);
    EXPECT_EQ(placed.left, 10);
    EXPECT_EQ(placed.top, 20);
    EXPECT_EQ(placed.right, 810);
    EXPECT_EQ(placed.bottom, 620);
  }
}

TEST_F(LocaleFrameTest, KeysAndCharactersGoThroughTheAcceleratorTableOfEnabledCommandsOnly) {
  start();
  ASSERT_NE(frame().GetAcceleratorTable(), nullptr);
  // The frame needs the focus to receive the keys. The drain that follows clears what the start
  // and the focus change left in the queue, so the next one holds only commands under test.
  SetFocus(frameWindow());
  drain();
  // Ctrl+D types character 4: the open command, enabled.
  platform::InjectKey(VK_CONTROL, true);
  platform::InjectKey('D', true, "\x04");
  platform::InjectKey('D', false);
  platform::InjectKey(VK_CONTROL, false);
  EXPECT_EQ(drain(), (std::vector<WPARAM>{25102}));
  // The same character typed in the MDI client.
  platform::SetKeyDown(VK_CONTROL, true);
  SendMessage(frame().GetClientWindow()->GetHandle(), WM_CHAR, 4, 1);
  EXPECT_EQ(drain(), (std::vector<WPARAM>{25102}));
  // Ctrl+S matches the save command, disabled with no data: swallowed, nothing posted.
  platform::SetKeyDown(VK_CONTROL, true);
  // S is the 19th letter, so Ctrl+S arrives as character 19 just as Ctrl+D arrives as 4. The zero
  // result together with the empty queue shows that the key was taken but led to no command.
  EXPECT_EQ(SendMessage(frameWindow(), WM_CHAR, 19, 1), 0);
  platform::SetKeyDown(VK_CONTROL, false);
  EXPECT_EQ(drain(), std::vector<WPARAM>{});
  // F5 has no entry and a letter key never reaches the table: both take the default handling.
  SendMessage(frameWindow(), WM_KEYDOWN, VK_F5, 1);
  SendMessage(frameWindow(), WM_KEYDOWN, 'D', 1);
  EXPECT_EQ(drain(), std::vector<WPARAM>{});
}

TEST_F(LocaleFrameTest, RibbonCommandsFollowTheRibbonAndMenuCommandsTheVariableModelAfterTheirWait) {
  start();
  slvtest::RecordingObjectManager& manager = objectManager();
  auto* ribbon = new RibbonGadgetInfoBuf;
  // The test's reference covers the time until SetInfo. It is released right after, and from then
  // on the buffer lives by the references others hold.
  ribbon->AddRef();
  ribbon->Add(new RibbonGadgetInfo(0, "", "Zoom", 1, 0, 100), 1);
  ribbon->Add(new RibbonGadgetInfo(0, "", "Rotate", 0, 0, 100), 2);
  app().GetRibbon()->SetInfo(ribbon);
  ribbon->Release();
  // These are 31 ids. Zoom, the first item, answers for 2100 and is enabled; Rotate, the second,
  // is not, and the remaining ids have no item, so 2100 alone may read as enabled.
  for (UINT id = 2100; id <= 2130; ++id) {
    TCommandEnabler e = ask(id);
    EXPECT_TRUE(e.GetHandled());
    EXPECT_EQ(e.GetEnabled(), id == 2100) << id;
  }
  EXPECT_EQ(manager.ribbon.size(), 31u);  // each asked its ribbon item first
  EXPECT_TRUE(sleeps().empty());          // the ribbon rule does not wait

  // The manager's menu: a popup of two items, one enabled and one not.
  auto* entries = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(entries, new MenuItemInfo("Find", "Find", 100, 0xFFFF, 1, 0, 0));
  AppendMenuItem(entries, new MenuItemInfo("Rename", "Rename", 110, 0xFFFF, 0, 0, 0));
  auto* popup = new MenuItemInfo("Objects", 900, 1);
  // The entries hang below the popup and the popup below the list, so the one reference the test
  // takes is on the outer list, and that is what it releases after the update.
  popup->SetPopupMenu(entries);
  auto* menu = new MenuItemInfoBuf(0, 0, 1);
  menu->AddRef();
  AppendMenuItem(menu, popup);
  callback().UpdateMenu(menu);
  ReleaseMenuList(menu);
  // The constructors are given no command ids. The ids are read back by name after the update, and
  // the test relies only on their lying in the range from 25300.
  MenuItemInfo* find = callback().GetMenuItem("Find");
  MenuItemInfo* rename = callback().GetMenuItem("Rename");
  ASSERT_TRUE(find && rename);
  ASSERT_GE(find->GetMenuID(), 25300);
  std::vector<bool> answers;
  // The answer for an id is stored at index id - 25300, so the one for 25301 is at index 1.
  for (UINT id = 25300; id <= 25399; ++id) {
    TCommandEnabler e = ask(id);
    EXPECT_TRUE(e.GetHandled());
    answers.push_back(e.GetEnabled());
  }
  EXPECT_TRUE(answers[static_cast<size_t>(find->GetMenuID() - 25300)]);
  EXPECT_FALSE(answers[static_cast<size_t>(rename->GetMenuID() - 25300)]);
  EXPECT_FALSE(answers.back());  // an id no item has
  // One wait of 20 milliseconds for each of the 100 ids, those that are disabled or have no item
  // included.
  EXPECT_EQ(sleeps(), std::vector<unsigned>(100, 20u));
}

TEST_F(LocaleFrameTest, RebuildingTheMenuBarKeepsTheVariableMenuOnceAndTheApplicationsWhole) {
  start();
  // Reads the live menu bar at each call, top level only. A change inside a popup would not show
  // in these lists.
  auto labels = [&] {
    std::vector<std::string> out;
    for (const Item& item : items(GetMenu(frameWindow()))) out.push_back(item.text);
    return out;
  };
  std::vector<std::string> application = labels();
  auto* entries = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(entries, new MenuItemInfo("Find", "Find", 100, 0xFFFF, 1, 0, 0));
  auto* popup = new MenuItemInfo("Objects", 900, 1);
  popup->SetPopupMenu(entries);
  auto* menu = new MenuItemInfoBuf(0, 0, 1);
  menu->AddRef();
  AppendMenuItem(menu, popup);
  callback().UpdateMenu(menu);
  ReleaseMenuList(menu);
  std::vector<std::string> merged = labels();
  ASSERT_EQ(merged.size(), application.size() + 1);
  // Rebuilt twice, because a rebuild that piles up popups may show it only when it starts from a
  // bar that was itself rebuilt.
  for (int rebuild = 0; rebuild < 2; ++rebuild) {
    frame().UpdateMenu();
    EXPECT_EQ(labels(), merged);
  }
  callback().UpdateMenu(nullptr);  // the variable menu leaves
  EXPECT_EQ(labels(), application);
}

TEST_F(LocaleFrameTest, TheRecentFilePopupShowsNoneOneTenOrElevenEntriesAndAtMost49) {
  start();
  MvMRU* mru = frame().GetMRU();
  ASSERT_NE(mru, nullptr);
  // Room for more than the 55 files added below, so the limit met at the end is the popup's and
  // not the list's.
  mru->SetMaxEntries(60);
  // The bar is rebuilt before each look, and the popup is searched for afterwards because a
  // rebuild may give it a new handle. InitMenuPopup then fills it from the list as it stands.
  auto popup = [&] {
    callback().UpdateMenu(nullptr);
    HMENU recent = popupNamed(GetMenu(frameWindow()), lang(10313));
    frame().InitMenuPopup(recent);
    return items(recent);
  };
  // The placeholder has id 25150 to itself and is grayed; real entries count from 25151.
  EXPECT_EQ(popup(), (std::vector<Item>{{25150, "<none>", true}}));
  mru->AddFileSelection("C:\\data\\f1.csv", 1, 0);
  EXPECT_EQ(popup(), (std::vector<Item>{{25151, "&1 C:\\data\\f1.csv", false}}));
  for (int n = 2; n <= 10; ++n) mru->AddFileSelection(("f" + std::to_string(n) + ".csv").c_str(), 1, 0);
  std::vector<Item> ten = popup();
  ASSERT_EQ(ten.size(), 10u);
  EXPECT_EQ(ten.front(), (Item{25151, "&1 f10.csv", false}));
  // The newest file comes first, so f10.csv is at position 0 and f2.csv, added eight files
  // earlier, at position 8 with id 25151 + 8 = 25159.
  EXPECT_EQ(ten[8], (Item{25159, "&9 f2.csv", false}));
  // The tenth entry puts its mnemonic on the 0 of 10, as the digits 1 to 9 are taken. From the
  // eleventh on an entry has neither number nor mnemonic.
  EXPECT_EQ(ten.back(), (Item{25160, "1&0 C:\\data\\f1.csv", false}));
  mru->AddFileSelection("f11.csv", 1, 0);
  std::vector<Item> eleven = popup();
  ASSERT_EQ(eleven.size(), 11u);
  EXPECT_EQ(eleven.back(), (Item{25161, "C:\\data\\f1.csv", false}));
  // Ids past 25199 would reach no handler: the popup stops at the 49th.
  for (int n = 12; n <= 55; ++n) mru->AddFileSelection(("f" + std::to_string(n) + ".csv").c_str(), 1, 0);
  std::vector<Item> many = popup();
  // Ids 25151 to 25199 make 49 places. Of the 55 files, f55.csv down to f7.csv are shown and the
  // six oldest are left out.
  ASSERT_EQ(many.size(), 49u);
  EXPECT_EQ(many.back().id, 25199u);
  EXPECT_EQ(many.front().text, "&1 f55.csv");
}

TEST_F(LocaleFrameTest, TheTitleNamesTheProductAndTheDataFile) {
  start();
  // A reference to the library's own pointer, so that the assignments here and at the end of the
  // test change the shared state and not a copy.
  FileSetManager*& files = qemLibraryState().fileSet;
  files = new FileSetManager(nullptr);
  files->AddRef();
  setDataFile(nullptr);
  frame().UpdateTitle();
  EXPECT_EQ(caption(), "Solvarine");
  setDataFile("C:\\data\\iris.csv");
  frame().UpdateTitle();
  // The folder is dropped from the title and the extension stays.
  EXPECT_EQ(caption(), "Solvarine - [iris.csv]");
  // A data change with no object manager still sets the title.
  setDataFile("D:\\wine.csv");
  callback().Update(const_cast<char*>("DataChange"), nullptr);
  EXPECT_EQ(caption(), "Solvarine - [wine.csv]");
  // Undone in reverse order: first the name, then the file set. The pointer is set to null so that
  // no later test finds a released object.
  setDataFile(nullptr);
  files->Release();
  files = nullptr;
}

TEST_F(LocaleFrameTest, MenuHintsShowInTheMessageBarAndTooltipsTakeTheBareMenuText) {
  start();
  HMENU file = GetSubMenu(GetMenu(frameWindow()), 0);
  TTextGadget* message = app().GetMessageGadget();
  struct HintCase {
    UINT item, flags;
    std::string shown;
  };
  const std::vector<HintCase> cases = {
      {25102, 0, lang(10318)},     // the open command's hint
      {0, MF_SEPARATOR, ""},       // separators have none
      {32003, 0, ""},              // nor the window list
      {0xFFFF, 0xFFFF, ""},        // the menu closed
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.item);
    // A known text goes in first. Without it, the cases that expect an empty message could pass on
    // a bar that was empty anyway.
    message->SetText("before");
    // The low word carries the item and the high word the flags. The selection is followed by the
    // idle message, in the order a running menu sends them.
    SendMessage(frameWindow(), WM_MENUSELECT, MAKEWPARAM(c.item, c.flags),
                static_cast<LPARAM>(c.item == 0xFFFF ? 0 : file));
    SendMessage(frameWindow(), WM_ENTERIDLE, MSGF_MENU, 0);
    EXPECT_EQ(std::string(message->GetText()), c.shown);
  }
  char tip[128] = "";
  int length = frame().GetHintText(25102, tip, sizeof tip, TDecoratedMDIFrame::HintTooltip);
  // The mnemonic's ampersand, the dots and the key text after the tab are all removed, and the
  // length returned does not count the terminator.
  EXPECT_EQ(std::string(tip), "Open");  // from "&Open...\tCtrl+D"
  EXPECT_EQ(length, 4);
  // The buffer still holds "Open" from the call before, so finding it empty shows that a command
  // without text clears it.
  EXPECT_EQ(frame().GetHintText(2130, tip, sizeof tip, TDecoratedMDIFrame::HintTooltip), 0);
  EXPECT_EQ(std::string(tip), "");
}

TEST_F(LocaleFrameTest, AMenuPopupGreysItsDisabledCommandsUpToTheWindowList) {
  start();
  HMENU bar = GetMenu(frameWindow());
  HMENU file = GetSubMenu(bar, 0);
  // Sent by hand because no menu is really opened here. The low word says the popup is the bar's
  // first, the high word that it is not the system menu.
  SendMessage(frameWindow(), WM_INITMENUPOPUP, static_cast<WPARAM>(file), MAKELPARAM(0, 0));
  // Both start false, so an item missing from the popup fails the test as well as one in the wrong
  // state.
  bool sawOpen = false, sawSave = false;
  for (const Item& item : items(file)) {
    if (item.id == 25102) sawOpen = !item.grayed;  // always enabled
    if (item.id == 25103) sawSave = item.grayed;   // no data to save
  }
  EXPECT_TRUE(sawOpen);
  EXPECT_TRUE(sawSave);
}

TEST_F(LocaleFrameTest, WindowCommandsBeepOrCloseAndExitPostsAClose) {
  start();
  drain();
  // The counter keeps running from test to test, so only the difference counts.
  ULONG beeps = platform::MessageBeepCalls();
  for (WPARAM command : {24361, 24362, 25518}) SendMessage(frameWindow(), WM_COMMAND, command, 0);
  EXPECT_EQ(platform::MessageBeepCalls() - beeps, 3u);  // tile, cascade, and close with no chart
  frame().Exit();
  MSG msg;
  // The filter lets through WM_CLOSE alone. Taking it out also keeps the drain in TearDown from
  // dispatching it and closing the frame there.
  ASSERT_TRUE(PeekMessage(&msg, frameWindow(), WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(LocaleFrameTest, TheToolBarShowsItsHintsAsThePointerEntersAndPostsTheCommandOfAnEnabledButton) {
  start();
  drain();
  TGadgetWindow* bar = app().GetRibbon()->GetTControlBar();
  // A gadget's bounds are relative to the bar, while the mouse is injected in screen coordinates,
  // so the middle of the button is converted.
  auto screenPointOf = [&](int id) {
    const RECT& r = bar->GadgetWithId(id)->GetBounds();
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(bar->GetHandle(), &p);
    return p;
  };
  POINT open = screenPointOf(25102);
  platform::InjectMouse(open, 0, platform::MouseKind::Move);
  // The move is only queued until now. It has to be dispatched before the bar can show the hint.
  drain();
  EXPECT_EQ(std::string(app().GetMessageGadget()->GetText()), "Open");
  platform::InjectMouse(open, MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(open, MK_LBUTTON, platform::MouseKind::Release);
  // Press, release and the command they lead to all pass through this one drain: the first two are
  // dispatched, the last is caught.
  EXPECT_EQ(drain(), (std::vector<WPARAM>{25102}));
  // Save is disabled once the loop's idle poll asked its enabler: there are no data.
  bar->GadgetWithId(25103)->SetEnabled(false);
  POINT save = screenPointOf(25103);
  platform::InjectMouse(save, MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(save, MK_LBUTTON, platform::MouseKind::Release);
  EXPECT_EQ(drain(), std::vector<WPARAM>{});
}

// The File popup opens under its bar item; its rows are 18 pixels high, separators 8, inside a
// 3-pixel border, so the Open row's place follows from the items above it.
TEST_F(LocaleFrameTest, ClickingTheFilePopupAndThenItsOpenItemPostsOpen) {
  start();
  drain();
  HMENU bar = GetMenu(frameWindow());
  HMENU file = GetSubMenu(bar, 0);
  RECT fileItem;
  ASSERT_TRUE(GetMenuItemRect(frameWindow(), bar, 0, &fileItem));
  RECT whole;
  GetWindowRect(frameWindow(), &whole);
  EXPECT_EQ(fileItem.top, whole.top);
  EXPECT_EQ(fileItem.bottom, whole.top + GetSystemMetrics(SM_CYMENU));
  // The frame lays its bars and its client window out in the client area under the menu bar.
  RECT client;
  GetClientRect(frameWindow(), &client);
  EXPECT_EQ(client.bottom, whole.bottom - whole.top - GetSystemMetrics(SM_CYMENU));
  // Each starts at the far end of its range, so the first child replaces it. Together the children
  // must reach from the bottom of the menu bar to the bottom of the window.
  LONG lowest = 0, highest = whole.bottom;
  for (HWND child = GetWindow(frameWindow(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    lowest = std::max(lowest, r.bottom);
    highest = std::min(highest, r.top);
  }
  EXPECT_EQ(lowest, whole.bottom);
  EXPECT_EQ(highest, fileItem.bottom);
  SendMessage(frameWindow(), WM_INITMENUPOPUP, static_cast<WPARAM>(file), MAKELPARAM(0, 0));
  int y = fileItem.bottom + 3;
  int count = GetMenuItemCount(file);
  int row = 0;
  // With one plain item above Open, y is the popup's top + 3 + 18 = 21, and the click 9 further
  // down, at 30, falls in the middle of the row.
  for (; row < count && GetMenuItemID(file, row) != 25102; ++row)
    y += (GetMenuState(file, static_cast<UINT>(row), MF_BYPOSITION) & MF_SEPARATOR) ? 8 : 18;
  // Without this check a File menu that lacks Open would send the click below the last row.
  ASSERT_LT(row, count);
  POINT onFile{(fileItem.left + fileItem.right) / 2, (fileItem.top + fileItem.bottom) / 2};
  POINT onOpen{fileItem.left + 30, y + 9};
  platform::InjectMouse(onFile, MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(onFile, MK_LBUTTON, platform::MouseKind::Release);
  platform::InjectMouse(onOpen, 0, platform::MouseKind::Move);
  platform::InjectMouse(onOpen, MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(onOpen, MK_LBUTTON, platform::MouseKind::Release);
  EXPECT_EQ(drain(), (std::vector<WPARAM>{25102}));
}

TEST_F(LocaleFrameTest, DynamicCommandsSendTheirVerbToTheActiveChartElseToTheObjectManager) {
  start();
  slvtest::RecordingObjectManager& manager = objectManager();
  auto* ribbon = new RibbonGadgetInfoBuf;
  ribbon->AddRef();
  ribbon->Add(new RibbonGadgetInfo(0, "", "Zoom", 1, 0, 100), 1);
  app().GetRibbon()->SetInfo(ribbon);
  ribbon->Release();
  auto* entries = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(entries, new MenuItemInfo("Find", "Find", 100, 0xFFFF, 1, 0, 0));
  AppendMenuItem(entries, new MenuItemInfo("Rename", "Rename", 110, 0xFFFF, 0, 0, 0));
  auto* popup = new MenuItemInfo("Objects", 900, 1);
  popup->SetPopupMenu(entries);
  auto* menu = new MenuItemInfoBuf(0, 0, 1);
  menu->AddRef();
  AppendMenuItem(menu, popup);
  callback().UpdateMenu(menu);
  ReleaseMenuList(menu);
  WPARAM find = static_cast<WPARAM>(callback().GetMenuItem("Find")->GetMenuID());
  WPARAM rename = static_cast<WPARAM>(callback().GetMenuItem("Rename")->GetMenuID());
  // No chart is active yet, so the manager is the receiver. Of the four commands Zoom and Find get
  // through; Rename is disabled and 2101 has no button.
  for (WPARAM command : {WPARAM(2100), find, rename, WPARAM(2101)}) SendMessage(frameWindow(), WM_COMMAND, command, 0);
  ASSERT_EQ(manager.actions.size(), 2u);  // the disabled item and the empty button send nothing
  EXPECT_EQ(manager.actions[0].verb, "Zoom");
  EXPECT_EQ(manager.actions[1].verb, "Find");
  // From here on a chart is active and the same two commands must go to it. The manager's count,
  // still 2 at the end, shows that they are not sent to both.
  slvtest::RecordingChart& chart = activeChart();
  SendMessage(frameWindow(), WM_COMMAND, 2100, 0);
  SendMessage(frameWindow(), WM_COMMAND, find, 0);
  ASSERT_EQ(chart.received.size(), 2u);
  EXPECT_EQ(chart.received[0].verb, "Zoom");
  EXPECT_EQ(chart.received[1].verb, "Find");
  EXPECT_EQ(manager.actions.size(), 2u);
}

TEST_F(LocaleFrameTest, AChartsKeyComesThroughTheAcceleratorTopic) {
  start();
  drain();
  platform::SetKeyDown(VK_CONTROL, true);
  auto* key = new MvAccelerator(4, 0, 0);
  // The frame leaves its answer in the key object itself, so the test holds a reference until it
  // has read it.
  key->AddRef();
  AppUpdateInfo info{0, key};
  callback().Update(const_cast<char*>("CheckForAccelerator"), &info);
  platform::SetKeyDown(VK_CONTROL, false);
  EXPECT_TRUE(key->WasTranslated());
  key->Release();
  EXPECT_EQ(drain(), (std::vector<WPARAM>{25102}));
}

TEST_F(LocaleFrameTest, TheAccessObjectAndTheInterfaceUpdateReachTheStatusBarTitleAndMenus) {
  start();
  TheSlvAppAccess().ShowStatusText("Ranking variables");
  EXPECT_STREQ(app().GetMessageGadget()->GetText(), "Ranking variables");
  slvtest::RecordingObjectManager& manager = objectManager();
  // A wrong title is put in first, so that the right one can only come from the update.
  SetWindowText(frameWindow(), "stale");
  callback().Update(const_cast<char*>("UpdateInterface"), nullptr);
  EXPECT_EQ(caption(), "Solvarine");
  EXPECT_TRUE(manager.actions.empty());  // the interface update is not a manager verb
}

TEST_F(LocaleFrameTest, TheFrameIsADropTargetOfItsClassWhileItLives) {
  DNDSetManager*& zones = qemLibraryState().dropTargets;
  // The manager has to exist before the start, as the frame has nowhere to register its zone
  // otherwise.
  zones = new DNDSetManager;
  zones->AddRef();
  start();
  // With this placement a zone in screen coordinates would read 20, 30, 620, 430. Relative to the
  // window itself it reads 0, 0, 600, 400, which is what is checked below.
  MoveWindow(frameWindow(), 20, 30, 600, 400, TRUE);
  DropID target{100, static_cast<ULONG>(frameWindow()), 10};
  bool found = false;
  // The walk keeps its place inside the manager, since TrueNext is given none. One walk must end
  // before another begins.
  for (DropZone* z = zones->TrueBegin(); z; z = zones->TrueNext())
    if (z->GetDropID() == target) {
      found = true;
      // Relative to the application's screen rectangle, which is the main window's own.
      EXPECT_EQ(z->GetRect().left, 0);
      EXPECT_EQ(z->GetRect().top, 0);
      EXPECT_EQ(z->GetRect().right, 600);
      EXPECT_EQ(z->GetRect().bottom, 400);
    }
  EXPECT_TRUE(found);
  // The ribbon's zone goes with the close.
  DropID bar{100, static_cast<ULONG>(app().GetRibbon()->GetTControlBar()->GetHandle()), kRibbonBarZoneId};
  auto registered = [&](const DropID& id) {
    for (DropZone* z = zones->TrueBegin(); z; z = zones->TrueNext())
      if (z->GetDropID() == id) return true;
    return false;
  };
  EXPECT_TRUE(registered(bar));
  // More than a question: agreeing to close already takes the ribbon's zone out, so it is asked
  // once, between the two checks.
  EXPECT_TRUE(frame().CanClose());
  EXPECT_FALSE(registered(bar));
  zones->Release();
  zones = nullptr;
}

// An object manager that tries a second close while the first is under way.
class ReenteringManager : public slvtest::RecordingObjectManager {
 public:
  void DoAction(const char* verb, AppUpdateInfo* info) override {
    RecordingObjectManager::DoAction(verb, info);
    // The verb arrives while the outer CanClose is still running, so this call is nested inside
    // it. A null frame turns the attempt off.
    if (frame && std::string(verb) == "ActivateObjMan") secondClose = frame->CanClose() ? 1 : 0;
  }
  TLocaleFrame* frame = nullptr;
  // Stays -1 until the verb arrives, so a 0 proves that the second close was both tried and
  // refused.
  int secondClose = -1;
};

TEST_F(LocaleFrameTest, CloseRefusesASecondCloseLetsTheManagerGoAndStoresThePlacement) {
  start();
  ReenteringManager manager;
  manager.frame = &frame();
  callback().SetObjectManager(&manager);
  MoveWindow(frameWindow(), 30, 40, 700, 500, TRUE);
  EXPECT_TRUE(frame().CanClose());
  EXPECT_EQ(manager.secondClose, 0);
  // The manager is a local of this test, so the callback must have let go of it before the test
  // ends.
  EXPECT_EQ(callback().GetObjectManager(), nullptr);
  WINDOWPLACEMENT stored{};
  stored.length = sizeof stored;
  ASSERT_TRUE(qemUserPrefWindPlaceGet("Solvarine", "Main Window", &stored));
  EXPECT_EQ(stored.rcNormalPosition.left, 30);
  EXPECT_EQ(stored.rcNormalPosition.top, 40);
  // The stored values are edges: 30 + 700 = 730 on the right and 40 + 500 = 540 at the bottom.
  EXPECT_EQ(stored.rcNormalPosition.right, 730);
  EXPECT_EQ(stored.rcNormalPosition.bottom, 540);
  // Once the first is over, a close is agreed again.
  manager.frame = nullptr;
  EXPECT_TRUE(frame().CanClose());
}

}  // namespace
