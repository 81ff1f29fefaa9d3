/*
 * Drives the list box control with window messages and injected input, and checks it by its
 * answers, by what it tells its owner and by the pixels it paints. A test creates a list with
 * make(), fills it with add() or addNumbered() and then acts on it. OwnerProc writes the
 * notifications, key queries, measure and draw requests into one shared log, which SetUp empties
 * for each test. click() and key() drain the queue themselves; after a plain SendMessage a test
 * calls drain() or UpdateWindow() before it reads pixels.
 */
#include "platform/user/list_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/user/edit_control.h"
#include "platform/user/sys_color.h"

namespace {

// The fields are copied out of the DRAWITEMSTRUCT because the tests look at them after the message
// has returned.
struct Drawn {
  UINT item, action, state;
  LONG top, left;
  uintptr_t data;
};

struct Log {
  std::vector<WORD> notes;  // LBN_ codes from WM_COMMAND
  std::vector<Drawn> drawn;
  int measured = 0;
  UINT measureHeight = 15;
  std::vector<WPARAM> vkeys;
  bool destroyOnChange = false;  // the owner ends the list when told its selection changed
};
// Tests assign a fresh Log to the object instead of replacing it, so the pointer stays good for
// any message a window sends, even during teardown.
Log* logged = new Log;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The code is noted before the list may be destroyed below, so the log has the notification in
  // either case.
  if (message == WM_COMMAND) logged->notes.push_back(HIWORD(wParam));
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE && logged->destroyOnChange)
    DestroyWindow(static_cast<HWND>(lParam));
  // Sets the height of owner-drawn items; measureHeight is 15 so that it differs from the 16 the
  // test font would give.
  if (message == WM_MEASUREITEM) {
    ++logged->measured;
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = logged->measureHeight;
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    EXPECT_EQ(d->CtlType, ODT_LISTBOX);
    EXPECT_EQ(d->CtlID, 7u);
    logged->drawn.push_back({d->itemID, d->itemAction, d->itemState, d->rcItem.top, d->rcItem.left, d->itemData});
    return TRUE;
  }
  if (message == WM_VKEYTOITEM) {
    logged->vkeys.push_back(wParam);
    // -2 tells the list that the owner has dealt with the key and nothing is left to do; -1 asks
    // the list for its usual action.
    return LOWORD(wParam) == VK_END ? -2 : -1;  // the owner takes End itself
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Takes every kind of message, so paints that are due happen here too. A WM_PAINT keeps coming
// back until its region is validated, so the loop ends only if each window validates what it
// paints.
void drain() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// Lists in the fixed test face (cells 8 x 16, so items 16 pixels high) inside a shown owner;
// without a frame item i lies at client y = 16 i.
class ListBoxTest : public ::testing::Test {
 protected:
  static constexpr int kItem = 16;
  void SetUp() override {
    RegisterListBoxControlClass();
    WNDCLASS wc{0, OwnerProc, 0, 0, 0, "ListOwner"};
    RegisterClass(&wc);
    LOGFONTA lf{};
    lf.lfHeight = 16;
    // lf starts zeroed and one byte less than the field is copied, so the name stays terminated
    // whatever its length.
    std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
    // The log is emptied after this call, so messages from creating the owner do not count in a
    // test.
    owner = CreateWindowEx(0, "ListOwner", "", WS_VISIBLE, 20, 30, 400, 300, 0, 0, 0, nullptr);
    *logged = Log{};
  }
  void TearDown() override {
    // The windows go before the font they draw with. The modifier keys belong to no window, so
    // they are let go here in case a test stopped while holding one.
    DestroyWindow(owner);
    DeleteObject(font);
    platform::SetKeyDown(VK_SHIFT, false);
    platform::SetKeyDown(VK_CONTROL, false);
    drain();
  }
  // Leaves the new handle in list, which the helpers below work on. A test that wants a second
  // list destroys the first one before calling this again.
  HWND make(DWORD style, int width = 100, int height = 10 * kItem) {
    list = CreateWindowEx(0, kListBoxClassName, "", WS_CHILD | WS_VISIBLE | style, 10, 10, width, height, owner, 7, 0,
                          nullptr);
    SendMessage(list, WM_SETFONT, font, FALSE);
    return list;
  }
  void add(std::initializer_list<const char*> texts) {
    for (const char* t : texts) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  }
  void addNumbered(int n) {
    // The temporary string lives until the end of the full expression, which covers the
    // SendMessage inside add().
    for (int i = 0; i < n; ++i) add({("item " + std::to_string(i)).c_str()});
  }
  // Here item is the row on the screen, which is the item's index only while the list is not
  // scrolled. Row 2 is hit at client y 2 x 16 + 8 = 40. The modifier stays down until the queue is
  // drained, because the list handles the press only then.
  void click(int item, int modifier = 0) {
    if (modifier) platform::SetKeyDown(modifier, true);
    POINT at{5, item * kItem + kItem / 2};
    ClientToScreen(list, &at);
    platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Press);
    platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Release);
    drain();
    if (modifier) platform::SetKeyDown(modifier, false);
  }
  // Keys go to the window with the focus, so the list needs it first, from SetFocus or from an
  // earlier click.
  void key(int vk, int modifier = 0, const std::string& text = std::string()) {
    if (modifier) platform::SetKeyDown(modifier, true);
    platform::InjectKey(vk, true, text);
    platform::InjectKey(vk, false);
    drain();
    if (modifier) platform::SetKeyDown(modifier, false);
  }
  std::set<int> selection() {
    int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
    // The buffer has one place more than the count, so a list that returns more items than it
    // counted is noticed. If the count is LB_ERR it still has one place, and a matching LB_ERR
    // from the second call gives an empty set.
    std::vector<int> items(static_cast<size_t>(std::max(n, 0)) + 1, -1);
    LRESULT got = SendMessage(list, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
    EXPECT_EQ(got, n);
    return std::set<int>(items.begin(), items.begin() + std::max<LRESULT>(got, 0));
  }
  // A DC of its own per read: the window's surface takes one DC at a time beside painting.
  COLORREF pixel(int x, int y) {
    HDC dc = GetDC(list);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(list, dc);
    return c;
  }
  HWND owner = 0, list = 0;
  HFONT font = 0;
};

TEST_F(ListBoxTest, ExtendedSelectionFollowsClicksAndShiftArrows) {
  // With both styles set the extended rules apply: a plain click replaces the selection, where
  // multiple selection alone would toggle the item.
  make(LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_MULTIPLESEL);
  addNumbered(10);
  // Each step starts from the state the one before left. Shift extends from the anchor, so 2 to 5
  // are selected; Ctrl+click takes 3 out and moves the anchor there. Shift+Down then replaces
  // everything with 3 to 4, Ctrl+Space takes out 4 and moves the anchor to it, and Down leaves
  // only 5.
  const struct {
    const char* action;
    bool isClick;
    int what, modifier;
    std::set<int> selected;
    int caret, anchor;
  } steps[] = {
      {"click 2", true, 2, 0, {2}, 2, 2},
      {"Shift+click 5", true, 5, VK_SHIFT, {2, 3, 4, 5}, 5, 2},
      {"Ctrl+click 3", true, 3, VK_CONTROL, {2, 4, 5}, 3, 3},
      {"Shift+Down", false, VK_DOWN, VK_SHIFT, {3, 4}, 4, 3},
      {"Ctrl+Space", false, VK_SPACE, VK_CONTROL, {3}, 4, 4},
      {"Down", false, VK_DOWN, 0, {5}, 5, 5},
  };
  SetFocus(list);
  for (const auto& step : steps) {
    logged->notes.clear();
    if (step.isClick) click(step.what, step.modifier);
    else key(step.what, step.modifier);
    EXPECT_EQ(selection(), step.selected) << step.action;
    EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), step.caret) << step.action;
    EXPECT_EQ(SendMessage(list, LB_GETANCHORINDEX, 0, 0), step.anchor) << step.action;
    // A click is a press and a release, but the owner must hear of one change, not two.
    std::vector<WORD> one{LBN_SELCHANGE};
    EXPECT_EQ(logged->notes, one) << step.action;
  }
}

TEST_F(ListBoxTest, SelectingARangeByMessage) {
  make(LBS_EXTENDEDSEL);
  addNumbered(10);
  logged->notes.clear();
  // The range message packs the first item into the low word and the last into the high word,
  // while the EX form below takes them as wParam and lParam.
  EXPECT_EQ(SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 9)), 0);
  EXPECT_EQ(selection().size(), 10u);
  SendMessage(list, LB_SELITEMRANGE, FALSE, MAKELPARAM(0, 9));
  EXPECT_TRUE(selection().empty());
  SendMessage(list, LB_SELITEMRANGEEX, 7, 3);  // backwards deselects
  EXPECT_TRUE(selection().empty());
  SendMessage(list, LB_SELITEMRANGEEX, 3, 4);
  EXPECT_EQ(selection(), (std::set<int>{3, 4}));
  EXPECT_TRUE(logged->notes.empty()) << "messages do not notify";
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // The list is empty now, so a range of 0 to 9 must select nothing and create no items.
  SendMessage(list, LB_SELITEMRANGE, TRUE, MAKELPARAM(0, 9));
  EXPECT_TRUE(selection().empty());
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, MultipleSelectionToggles) {
  make(LBS_NOTIFY | LBS_MULTIPLESEL);
  addNumbered(5);
  click(1);
  EXPECT_EQ(selection(), (std::set<int>{1}));
  click(3);
  EXPECT_EQ(selection(), (std::set<int>{1, 3}));
  click(1);
  EXPECT_EQ(selection(), (std::set<int>{3}));
  // The last click was on item 1 and left the caret there, although it took the selection off it.
  // Down therefore goes to 2.
  key(VK_DOWN);  // arrows move only the caret
  EXPECT_EQ(selection(), (std::set<int>{3}));
  EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 2);
  key(VK_SPACE);
  EXPECT_EQ(selection(), (std::set<int>{2, 3}));
  key(VK_SPACE);
  EXPECT_EQ(selection(), (std::set<int>{3}));
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), LB_ERR) << "single selection only";
}

TEST_F(ListBoxTest, SingleSelectionFollowsClicksAndArrows) {
  make(LBS_NOTIFY);
  addNumbered(5);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  click(2);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
  key(VK_DOWN);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
  key(VK_HOME);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  // LB_GETSEL answers for one item in a list of either kind, but LB_GETSELCOUNT is an error in a
  // single selection list.
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 0, 0), 1);
  EXPECT_EQ(SendMessage(list, LB_GETSEL, 1, 0), 0);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 9, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR) << "out of range clears";
  // A double click selects and then tells the owner.
  logged->notes.clear();
  POINT at{5, 4 * kItem + 3};
  ClientToScreen(list, &at);
  // Both clicks are queued before either is handled. The first press gives LBN_SELCHANGE and the
  // second LBN_DBLCLK, with no second change since item 4 is already selected.
  for (int i = 0; i < 2; ++i) {
    platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Press);
    platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Release);
  }
  drain();
  EXPECT_EQ(logged->notes, (std::vector<WORD>{LBN_SELCHANGE, LBN_DBLCLK}));
}

TEST_F(ListBoxTest, FindsSortsAndTypesAhead) {
  make(LBS_NOTIFY);
  add({"alpha", "Beta", "bravo"});
  // The search starts at the item after from, so -1 begins at the top, and it ignores case.
  // LB_FINDSTRING matches a beginning, LB_FINDSTRINGEXACT the whole text.
  auto find = [&](UINT message, int from, const char* text) {
    return SendMessage(list, message, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(text));
  };
  EXPECT_EQ(find(LB_FINDSTRING, -1, "b"), 1);
  EXPECT_EQ(find(LB_FINDSTRING, 1, "b"), 2);
  EXPECT_EQ(find(LB_FINDSTRING, 2, "b"), 1) << "wraps";
  EXPECT_EQ(find(LB_FINDSTRINGEXACT, -1, "BETA"), 1);
  EXPECT_EQ(find(LB_FINDSTRINGEXACT, -1, "bet"), LB_ERR);
  EXPECT_EQ(find(LB_FINDSTRING, -1, "z"), LB_ERR);
  EXPECT_EQ(find(LB_SELECTSTRING, -1, "BR"), 2);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);

  SendMessage(list, LB_SETCURSEL, 0, 0);
  SetFocus(list);
  // A typed letter looks for the next item that begins with it, from the caret on: from 0 to
  // "Beta" at 1, then to "bravo" at 2.
  key('B', 0, "B");
  EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 1);
  key('B', 0, "B");
  EXPECT_EQ(SendMessage(list, LB_GETCARETINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);

  DestroyWindow(list);
  make(LBS_SORT);
  // "beta" and "Beta" are equal when case is ignored, so the one added later goes behind the
  // other.
  add({"beta", "Alpha", "gamma", "Beta"});
  char text[16];
  const char* expected[] = {"Alpha", "beta", "Beta", "gamma"};  // equal texts keep their order
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text)),
              static_cast<LRESULT>(std::strlen(expected[i])));
    EXPECT_STREQ(text, expected[i]);
  }
  // LB_INSERTSTRING does not sort, so "zulu" stays at 0 even in this LBS_SORT list.
  EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("zulu")), 0) << "insert keeps its place";
  EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
  // Returns how many items are left: five less one. "Alpha" is first again, with length 5, and 4
  // is now one past the last index.
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 0, 0), 5);
  EXPECT_EQ(SendMessage(list, LB_GETTEXTLEN, 4, 0), LB_ERR);
}

TEST_F(ListBoxTest, TabStopsPastTheWidthLeaveOnlyTheFirstColumn) {
  make(LBS_USETABSTOPS, 100, 2 * kItem);
  int stop = 500;  // dialog units: 500 x 8 / 4 = 1000 pixels, far past the 100-pixel list
  EXPECT_EQ(SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop)), TRUE);
  add({"Fe\tB\t12"});
  // Paints at once, so the reads below see the text. "B" would start near x = 1001 and the second
  // row holds no item, so only "Fe" may leave ink.
  UpdateWindow(list);
  // "Fe" from x = 1: each cell inks columns 1..6 and rows 1..11 (the ascent is 12).
  auto inked = [](int x, int y) {
    // "F" has the cell at x 1 to 8 and "e" the one at 9 to 16. At x = 10 the cell is 1 and the
    // column 1, which is inked; x = 9 is column 0 and blank.
    int cell = (x - 1) / 8, column = (x - 1) % 8;
    return x >= 1 && cell < 2 && column >= 1 && column <= 6 && y >= 1 && y <= 11;
  };
  // Counts ink that is missing as well as ink where none belongs.
  int wrong = 0;
  for (int y = 0; y < 2 * kItem; ++y)
    for (int x = 0; x < 100; ++x)
      if ((pixel(x, y) == GetSysColor(COLOR_WINDOWTEXT)) != inked(x, y)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

TEST_F(ListBoxTest, DefaultTabStopsEveryThirtyTwoUnits) {
  make(LBS_USETABSTOPS, 200, kItem);
  add({"a\tb"});
  UpdateWindow(list);
  // 32 units are 64 pixels: "b" inks from 1 + 64 + 1.
  EXPECT_EQ(pixel(1 + 64 + 1, 5), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(pixel(1 + 64, 5), GetSysColor(COLOR_WINDOW));
  // Here "b" would ink if the tab took no room and the letter followed "a" directly.
  EXPECT_EQ(pixel(1 + 8 + 1, 5), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListBoxTest, SelectedItemsInTheHighlightDisabledInGrey) {
  make(LBS_MULTIPLESEL, 100, 3 * kItem);
  add({"a", "b"});
  SendMessage(list, LB_SETSEL, TRUE, 1);
  SetFocus(list);
  drain();
  // x = 5 falls on the ink of the item's one letter; x = 12 lies past its cell, which ends at 8,
  // and shows the background.
  EXPECT_EQ(pixel(5, kItem + 5), GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(pixel(12, kItem + 5), GetSysColor(COLOR_HIGHLIGHT));
  EXPECT_EQ(pixel(5, 5), GetSysColor(COLOR_WINDOWTEXT));
  // Item 1 is selected but the caret is still on item 0, so the focus rectangle is drawn there.
  EXPECT_NE(pixel(0, 0), GetSysColor(COLOR_WINDOW)) << "the focus rectangle on the caret item";
  EXPECT_EQ(pixel(5, 2 * kItem + 5), GetSysColor(COLOR_WINDOW)) << "below the items";
  EnableWindow(list, FALSE);
  drain();
  EXPECT_EQ(pixel(5, 5), GetSysColor(COLOR_GRAYTEXT));
  EXPECT_EQ(pixel(5, kItem + 5), GetSysColor(COLOR_GRAYTEXT));
  // Disabled, the selected item loses its highlight too, not just its text colour.
  EXPECT_EQ(pixel(12, kItem + 5), GetSysColor(COLOR_WINDOW));
}

TEST_F(ListBoxTest, OwnerDrawnItemsAreDrawnByTheOwner) {
  constexpr int kBorder = 0, kHeight = 15;  // the border lies round the client area
  make(LBS_OWNERDRAWFIXED | WS_BORDER, 100, 100);
  // The owner is asked once for the whole list, before any item exists. The font set by make()
  // does not alter that height.
  EXPECT_EQ(logged->measured, 1);
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), kHeight);
  // The list has no strings of its own, so the lParam is the item's data and comes back in
  // itemData.
  for (LPARAM data : {11, 12, 13}) SendMessage(list, LB_ADDSTRING, 0, data);
  drain();
  ASSERT_EQ(logged->drawn.size(), 3u);
  for (UINT i = 0; i < 3; ++i) {
    EXPECT_EQ(logged->drawn[i].item, i);
    EXPECT_EQ(logged->drawn[i].action, ODA_DRAWENTIRE);
    EXPECT_EQ(logged->drawn[i].top, kBorder + kHeight * static_cast<LONG>(i));
    EXPECT_EQ(logged->drawn[i].left, kBorder);
    EXPECT_EQ(logged->drawn[i].data, 11u + i);
  }
  // Gives the list an old selection, so that the next change has one item to draw unselected and
  // one to draw selected. Without the focus no ODA_FOCUS draws come between.
  SendMessage(list, LB_SETCURSEL, 0, 0);
  logged->drawn.clear();
  SendMessage(list, LB_SETCURSEL, 1, 0);
  drain();
  ASSERT_EQ(logged->drawn.size(), 2u);
  EXPECT_EQ(logged->drawn[0].item, 0u);
  EXPECT_EQ(logged->drawn[0].action, ODA_SELECT);
  EXPECT_EQ(logged->drawn[0].state, 0u);
  EXPECT_EQ(logged->drawn[1].item, 1u);
  EXPECT_EQ(logged->drawn[1].action, ODA_SELECT);
  EXPECT_EQ(logged->drawn[1].state, ODS_SELECTED);
  logged->drawn.clear();
  SetFocus(list);
  drain();
  ASSERT_EQ(logged->drawn.size(), 1u);
  EXPECT_EQ(logged->drawn[0].item, 1u);
  EXPECT_EQ(logged->drawn[0].action, ODA_FOCUS);
  EXPECT_EQ(logged->drawn[0].state, ODS_SELECTED | ODS_FOCUS);
  // With the focus, moving the caret takes the focus off the old item before the selection is
  // drawn and puts it on the new one after.
  logged->drawn.clear();
  SendMessage(list, LB_SETCURSEL, 2, 0);
  std::vector<std::pair<UINT, UINT>> order;
  // There is no drain() before this: the draws have been made by the time SendMessage returns.
  for (const Drawn& d : logged->drawn) order.emplace_back(d.item, d.action);
  EXPECT_EQ(order, (std::vector<std::pair<UINT, UINT>>{{1, ODA_FOCUS}, {1, ODA_SELECT}, {2, ODA_SELECT}, {2, ODA_FOCUS}}));
  EXPECT_EQ(SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1), 13), 2) << "data is the key";
}

TEST_F(ListBoxTest, OwnerMayTakeKeysFirst) {
  make(LBS_WANTKEYBOARDINPUT);
  addNumbered(5);
  SetFocus(list);
  key(VK_DOWN);
  // The owner answered -1 for Down, so the list acted on it, and from no selection that selects
  // item 0.
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0);
  key(VK_END);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 0) << "the owner took End";
  ASSERT_EQ(logged->vkeys.size(), 2u);  // presses only
  EXPECT_EQ(LOWORD(logged->vkeys[0]), VK_DOWN);
  EXPECT_EQ(LOWORD(logged->vkeys[1]), VK_END);
  EXPECT_EQ(HIWORD(logged->vkeys[1]), 0) << "the caret";
}

TEST_F(ListBoxTest, WindowBarShowsOnlyWhileItemsExceedThePage) {
  make(WS_VSCROLL, 100, 10 * kItem);
  addNumbered(10);
  RECT client;
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 100) << "ten items fit";
  add({"one more"});
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 100 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  GetScrollInfo(list, SB_VERT, &info);
  // nMax is the last index of eleven items. With a page of 10 the furthest top is 10 - 10 + 1 = 1,
  // which is why the request for 5 below ends at 1.
  EXPECT_EQ(info.nMax, 10);
  EXPECT_EQ(info.nPage, 10u);
  SendMessage(list, LB_SETTOPINDEX, 5, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1) << "the last page stays full";
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 1);
  RECT r;
  SendMessage(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  // With item 1 at the top, item 3 is in row 2 and starts at y 32. The point at y 33 must lead
  // back to item 3, and a high word of 0 says that it lies inside the client area.
  EXPECT_EQ(r.top, 2 * kItem);
  EXPECT_EQ(r.right, client.right);
  LRESULT hit = SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 2 * kItem + 1));
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(hit)), 3);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(hit)), 0);
  SendMessage(list, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
  // The caret moved past the page brings its item into view.
  SendMessage(list, LB_SETCURSEL, 10, 0);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 1);
  // Back at ten items everything fits, so the bar goes, the client area has its full width again
  // and the top returns to 0.
  SendMessage(list, LB_DELETESTRING, 0, 0);
  GetClientRect(list, &client);
  EXPECT_EQ(client.right, 100);
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 0);
}

TEST_F(ListBoxTest, WindowBarScrollsAndLetsGoInsideTheList) {
  make(WS_VSCROLL | LBS_NOTIFY);
  addNumbered(20);
  platform::ScrollBarParts parts;
  ASSERT_TRUE(platform::GetScrollBarParts(list, SB_VERT, &parts));
  // The bar's parts are measured from the window's corner, so adding the window's position gives
  // the screen points that InjectMouse takes.
  RECT window;
  GetWindowRect(list, &window);
  POINT arrow{window.left + (parts.moreArrow.left + parts.moreArrow.right) / 2,
              window.top + (parts.moreArrow.top + parts.moreArrow.bottom) / 2};
  POINT inside{window.left + 5, window.top + kItem / 2};
  // Each round presses the arrow once for one line and lets go over the items. That release
  // belongs to the bar and must neither select nor leave the capture set.
  for (int top = 1; top <= 2; ++top) {
    platform::InjectMouse(arrow, MK_LBUTTON, platform::MouseKind::Press);
    platform::InjectMouse(inside, MK_LBUTTON, platform::MouseKind::Move);
    platform::InjectMouse(inside, MK_LBUTTON, platform::MouseKind::Release);
    drain();
    EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), top);
    EXPECT_EQ(GetCapture(), HWND{0});
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR) << "the bar's release selects nothing";
  }
  click(0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2) << "row 0 is item 2 now";
  // Dragging the thumb to the bottom of its track shows the last page.
  ASSERT_TRUE(platform::GetScrollBarParts(list, SB_VERT, &parts));
  POINT thumb{window.left + (parts.thumb.left + parts.thumb.right) / 2, window.top + parts.thumb.top + 1};
  POINT end{thumb.x, window.top + parts.moreArrow.top + 40};
  platform::InjectMouse(thumb, MK_LBUTTON, platform::MouseKind::Press);
  drain();  // the bar takes the capture, so the move past the list still reaches it
  platform::InjectMouse(end, MK_LBUTTON, platform::MouseKind::Move);
  platform::InjectMouse(end, MK_LBUTTON, platform::MouseKind::Release);
  drain();
  // Twenty items less a page of ten puts the last top at 10, however far the pointer went past the
  // track.
  EXPECT_EQ(SendMessage(list, LB_GETTOPINDEX, 0, 0), 10);
}

TEST_F(ListBoxTest, ItemDataAndBadIndices) {
  make(0);
  add({"a", "b"});
  EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 1, 77), 0);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1, 0), 77);
  // With two items 2 is the first index past the end, the nearest bad value to a good one.
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 5, 1), LB_ERR);
  char text[4];
  EXPECT_EQ(SendMessage(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(text)), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 2, 0), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETCARETINDEX, 2, 0), LB_ERR);
  // Here the index is valid and the height is what gets refused: no item may be 0 pixels high.
  EXPECT_EQ(SendMessage(list, LB_SETITEMHEIGHT, 0, 0), LB_ERR);
}

TEST_F(ListBoxTest, OwnerMayDestroyTheListWhenToldOfAChange) {
  make(LBS_NOTIFY);
  addNumbered(3);
  // The list is destroyed inside its own notification, so its handler comes back to a window that
  // no longer exists. It must not go on as if the window lived, nor leave the capture behind.
  logged->destroyOnChange = true;
  click(1);
  EXPECT_FALSE(IsWindow(list));
  EXPECT_EQ(GetCapture(), HWND{0});
}

TEST_F(ListBoxTest, HeightIsCutToWholeItems) {
  LOGFONTA lf{};
  lf.lfHeight = 12;
  std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
  HFONT small = CreateFontIndirectA(&lf);
  // Each list asks for 165 pixels. 165 / 16 leaves ten items, 160; the border takes 2 and adds
  // them again, 162; 165 / 12 leaves thirteen items, 156; LBS_NOINTEGRALHEIGHT keeps all 165.
  const struct {
    DWORD style;
    HFONT font;
    int height;
  } cases[] = {
      {0, font, 10 * kItem},                     // 165 holds ten items of 16
      {WS_BORDER, font, 10 * kItem + 2},         // and their frame
      {0, small, 13 * 12},                       // the height asked for is kept across fonts
      {LBS_NOINTEGRALHEIGHT, font, 10 * kItem + 5},
  };
  for (const auto& c : cases) {
    make(c.style, 100, 10 * kItem + 5);
    SendMessage(list, WM_SETFONT, c.font, FALSE);
    RECT r;
    GetWindowRect(list, &r);
    EXPECT_EQ(r.bottom - r.top, c.height) << c.style;
    addNumbered(20);  // the window bar coming changes nothing
    GetWindowRect(list, &r);
    EXPECT_EQ(r.bottom - r.top, c.height) << c.style;
    DestroyWindow(list);
  }
  // The comma expression creates the list first and then passes its handle. The 57 pixels asked
  // for hold three items, 48.
  MoveWindow((make(0), list), 10, 10, 100, 3 * kItem + 9, TRUE);
  RECT r;
  GetWindowRect(list, &r);
  EXPECT_EQ(r.bottom - r.top, 3 * kItem) << "sized from outside";
  // The lists that used this font were destroyed in the loop, so it is free to go.
  DeleteObject(small);
}

// A change invalidates every item it moved or changed, and no more is needed: after each change
// the list shows what a paint of every item from scratch shows (the client scribbled over
// first, then all of it painted). A replacement by delete and insert leaves the items below it
// valid unless the caret moved or something else came between.
TEST_F(ListBoxTest, ChangesPaintAsAPaintFromScratch) {
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const int kWindow = COLOR_WINDOW;
  // Fills the client area with a colour of its own, so a spot that the full paint fails to cover
  // shows up as a difference.
  auto scribble = [](HWND list) {
    HDC dc = GetDC(list);
    RECT all;
    GetClientRect(list, &all);
    HBRUSH dark = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &all, dark);
    DeleteObject(dark);
    ReleaseDC(list, dc);
  };
  // The changes are plain function pointers, so they cannot capture and get the list as an
  // argument. Each starts with eight items of which six are in view, and with the selection and
  // the caret on item 1.
  const struct {
    const char* change;
    void (*apply)(HWND list);
  } cases[] = {
      {"a row's text replaced, the selection and caret moved on",
       [](HWND list) {
         SendMessage(list, LB_DELETESTRING, 2, 0);
         SendMessage(list, LB_INSERTSTRING, 2, reinterpret_cast<LPARAM>("c\tnow"));
         SendMessage(list, LB_SETCARETINDEX, 3, 0);
         SendMessage(list, LB_SETCURSEL, 2, 0);
       }},
      {"the item with the caret replaced, the caret moving to the next",
       [](HWND list) {
         // Item 1 holds both the selection and the caret, so putting a new item in its place does
         // not bring them back to it.
         SendMessage(list, LB_DELETESTRING, 1, 0);
         SendMessage(list, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("b\tnew"));
       }},
      {"an item removed and one inserted further down",
       [](HWND list) {
         // Removing "b" moves "c" and "d" up, and "x" fills row 3. "e" is in row 4 as before, so
         // only rows 1 to 3 change.
         SendMessage(list, LB_DELETESTRING, 1, 0);
         SendMessage(list, LB_INSERTSTRING, 3, reinterpret_cast<LPARAM>("x\t9"));
       }},
      {"an item removed, then one added at the end",
       [](HWND list) {
         // Here nothing goes back in at the gap, so each row from 2 down shows another item.
         SendMessage(list, LB_DELETESTRING, 2, 0);
         SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("y\t0"));
       }},
      {"the last item removed and added again",
       [](HWND list) {
         // Item 7 lies below the six rows in view, so neither step changes what is on the screen.
         SendMessage(list, LB_DELETESTRING, 7, 0);
         SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("h\t8"));
       }},
      {"an item removed, the list painted before anything else",
       [](HWND list) {
         SendMessage(list, LB_DELETESTRING, 0, 0);
         // Paints while the item is only removed, so the rows that moved up must already be right
         // without waiting for an insert.
         UpdateWindow(list);
       }},
      {"drawn over from outside, its row invalidated",
       [](HWND list) {
         // The item's content has not changed, but its pixels have. The list must draw the row
         // again because it was invalidated.
         HDC dc = GetDC(list);
         RECT r{0, kItem, 100, 2 * kItem};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         ReleaseDC(list, dc);
         InvalidateRect(list, &r, FALSE);
       }},
      {"the window colour changed",
       [](HWND list) {
         int index = COLOR_WINDOW;
         COLORREF green = RGB(0, 200, 0);
         SetSysColors(1, &index, &green);
         InvalidateRect(list, nullptr, TRUE);
       }},
      {"new tab stops", [](HWND list) {
         int stop = 20;
         SendMessage(list, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stop));
       }},
      {"scrolled", [](HWND list) { SendMessage(list, LB_SETTOPINDEX, 3, 0); }},
  };
  for (const auto& c : cases) {
    make(LBS_USETABSTOPS | LBS_NOTIFY, 100, 6 * kItem);
    add({"a\t1", "b\t2", "c\t3", "d\t4", "e\t5", "f\t6", "g\t7", "h\t8"});
    SendMessage(list, LB_SETCURSEL, 1, 0);
    SetFocus(list);
    // Brings the screen fully up to date, so that what is painted after the change comes from the
    // change alone.
    drain();
    c.apply(list);
    drain();
    // The picture after the change, where only the parts that were invalidated have been painted
    // again.
    std::vector<COLORREF> kept;
    for (int y = 0; y < 6 * kItem; ++y)
      for (int x = 0; x < 100; ++x) kept.push_back(pixel(x, y));
    scribble(list);
    InvalidateRect(list, nullptr, TRUE);
    drain();
    int differ = 0;
    for (int y = 0; y < 6 * kItem; ++y)
      for (int x = 0; x < 100; ++x) differ += kept[static_cast<size_t>(y * 100 + x)] != pixel(x, y);
    EXPECT_EQ(differ, 0) << c.change;
    // One case changes the system's window colour, which outlives the list, so it is put back
    // after every case.
    SetSysColors(1, &kWindow, &window);
    DestroyWindow(list);
  }
}

}  // namespace
