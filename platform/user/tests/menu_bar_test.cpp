/*
 * Tests a window's menu bar, its popups and a context popup, from injected mouse and key input to
 * the messages the owner frame receives. Input is only queued by the helpers; drain() then
 * dispatches it, and an open menu runs its own loop inside that dispatch. A test therefore acts on
 * an open popup through idleSteps, which frameProc runs one at a time on WM_ENTERIDLE. frameProc
 * also logs chosen messages in seen, which the tests read. These globals outlive a test, so SetUp
 * resets them before it creates the frame.
 */
#include "platform/user/menu_bar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/user/edit_control.h"
#include "platform/user/menu.h"
#include "platform/user/menu_loop.h"
#include "platform/user/window.h"

namespace {

// A COLORREF keeps blue in its high byte and red in its low one, so 0x800000 is dark blue and the
// 0x0000FF used below is red.
constexpr COLORREF kFace = 0xC0C0C0, kBlack = 0, kGrey = 0x808080, kHighlight = 0x800000, kWhite = 0xFFFFFF;
constexpr UINT kOpen = 101, kSave = 102, kExit = 103, kLate = 104, kCopy = 201, kRecentFirst = 301, kAbout = 401;

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

std::vector<Seen> seen;
std::vector<std::function<void(HWND popup)>> idleSteps;  // one per WM_ENTERIDLE
bool lateAdded = false;

LRESULT frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP || message == WM_MENUSELECT || message == WM_ENTERIDLE || message == WM_COMMAND ||
      message == WM_SIZE || message == WM_LBUTTONDOWN)
    seen.push_back(Seen{message, wParam, lParam});
  // The owner may fill a popup in as it opens; what it adds must be drawn.
  if (message == WM_INITMENUPOPUP && !lateAdded && GetMenuItemCount(static_cast<HMENU>(wParam)) == 4) {
    // Only File has four entries here (Open, separator, Save, Exit); Edit has two and Recent one,
    // so the count picks it out.
    lateAdded = true;
    AppendMenu(static_cast<HMENU>(wParam), MF_STRING, kLate, "&Late");
  }
  if (message == WM_ENTERIDLE && !idleSteps.empty()) {
    // The step is taken off the queue before it runs, so a WM_ENTERIDLE arriving during it would
    // get the next step, not the same one again.
    auto step = idleSteps.front();
    idleSteps.erase(idleSteps.begin());
    step(static_cast<HWND>(lParam));
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Measured with the font the expected layout assumes, so no test holds a fixed text width. The
// text is passed without its '&', which would be measured as a character.
int textWidth(const char* text) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc, text, static_cast<int>(std::string(text).size()), &s);
  SelectObject(dc, old);
  DeleteDC(dc);
  return s.cx;
}

TEXTMETRICA systemFontMetrics() {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  TEXTMETRICA m{};
  GetTextMetricsA(dc, &m);
  SelectObject(dc, old);
  DeleteDC(dc);
  return m;
}

// Counts the pixels of a colour in a rectangle of the window's whole surface.
int countColour(HWND hwnd, RECT r, COLORREF colour) {
  HDC dc = GetWindowDC(hwnd);
  int n = 0;
  // Right and bottom are exclusive. Coordinates start at the window's corner, so rows 0 to 18 are
  // the bar and the client starts at row 19.
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += GetPixel(dc, x, y) == colour;
  ReleaseDC(hwnd, dc);
  return n;
}

int area(RECT r) { return (r.right - r.left) * (r.bottom - r.top); }

POINT centre(RECT r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A frame at (40, 30), 300 x 200, with File (Open, a separator, a grayed Save, a checked Exit),
// Edit (Copy and a Recent submenu) and a grayed Help.
class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, frameProc, 0, 0, 0, "MenuBarTestFrame"};
    RegisterClass(&wc);
    seen.clear();
    idleSteps.clear();
    lateAdded = false;
    frame = CreateWindowEx(0, "MenuBarTestFrame", "frame", WS_VISIBLE, 40, 30, 300, 200, 0, 0, 0, nullptr);
    bar = CreateMenu();
    file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, kOpen, "&Open...\tCtrl+O");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_STRING | MF_GRAYED, kSave, "&Save");
    AppendMenu(file, MF_STRING | MF_CHECKED, kExit, "E&xit");
    HMENU edit = CreatePopupMenu();
    AppendMenu(edit, MF_STRING, kCopy, "&Copy");
    HMENU recent = CreatePopupMenu();
    AppendMenu(recent, MF_STRING, kRecentFirst, "&1 a.csv");
    AppendMenu(edit, MF_POPUP, static_cast<UINT_PTR>(recent), "&Recent");
    HMENU help = CreatePopupMenu();
    AppendMenu(help, MF_STRING, kAbout, "&About");
    AppendMenu(bar, MF_POPUP, static_cast<UINT_PTR>(file), "&File");
    AppendMenu(bar, MF_POPUP, static_cast<UINT_PTR>(edit), "&Edit");
    AppendMenu(bar, MF_POPUP | MF_GRAYED, static_cast<UINT_PTR>(help), "&Help");
    // This shrinks the client and sends WM_SIZE, which the first test expects to find last in
    // seen.
    SetMenu(frame, bar);
    // Injected keys go to the focus window, so the keyboard test needs the frame to hold it.
    SetFocus(frame);
    // Taken once the frame exists, so a later count equal to this one means no popup window was
    // left behind.
    windowsBefore = platform::WindowCount();
  }
  void TearDown() override {
    SetFocus(0);
    DestroyWindow(frame);
    // File, Edit, Recent and Help are not destroyed one by one: DestroyMenu takes attached
    // submenus with it.
    DestroyMenu(bar);
  }
  // PeekMessage does not wait, so this ends once the queue is empty. A menu opened by one of the
  // messages has run to its end by then, idle steps included.
  void drain() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  // Only queues the input, so it can be called before a menu opens or from inside an idle step;
  // the menu's loop picks it up later.
  static void click(POINT p) {
    platform::InjectMouse(p, 0, platform::MouseKind::Move);
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Press);
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Release);
  }
  // The text is the character typed and goes with the press alone; keys such as the arrows pass
  // none.
  static void key(int vk, const char* text = "") {
    platform::InjectKey(vk, true, text);
    platform::InjectKey(vk, false);
  }
  // Alt stays down around the whole letter press, unlike key(VK_MENU), which taps Alt alone to
  // enter the bar.
  static void altKey(int vk, const char* text) {
    platform::InjectKey(VK_MENU, true);
    key(vk, text);
    platform::InjectKey(VK_MENU, false);
  }
  // The bar items laid out from the left edge, each its text and 6 pixels either side.
  static RECT barItem(int position) {
    const char* texts[] = {"File", "Edit", "Help"};
    // Screen coordinates: the frame's left edge is 40 and the bar covers rows 30 to 48. Were File
    // 28 pixels wide, its item would span 40 to 80 and Edit would start at 80.
    int x = 40;
    for (int i = 0; i < position; ++i) x += textWidth(texts[i]) + 12;
    return RECT{x, 30, x + textWidth(texts[position]) + 12, 49};
  }
  // A popup's row on the screen, the popup's top left at corner: 3 pixels of border, then text
  // rows of 18 and separators of 8.
  static RECT popupRow(POINT corner, const std::vector<bool>& separators, int row, int width) {
    // With the corner at (40, 49) and rows text, separator, text, row 2 starts at 49 + 3 + 18 + 8
    // = 78 and ends at 96. The list needs an entry for the asked row too, as that sets its height.
    int y = corner.y + 3;
    for (int i = 0; i < row; ++i) y += separators[static_cast<size_t>(i)] ? 8 : 18;
    return RECT{corner.x + 3, y, corner.x + width - 3, y + (separators[static_cast<size_t>(row)] ? 8 : 18)};
  }
  std::vector<UINT> commands() const {
    std::vector<UINT> out;
    for (const Seen& s : seen)
      if (s.message == WM_COMMAND) out.push_back(LOWORD(s.wParam));
    return out;
  }
  HWND frame = 0;
  HMENU bar = 0, file = 0;
  size_t windowsBefore = 0;
};

TEST_F(MenuBarTest, TheClientAreaLiesUnderTheBarAndMouseInputIsClientRelative) {
  RECT client, whole;
  ASSERT_TRUE(GetClientRect(frame, &client));
  GetWindowRect(frame, &whole);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 200 - GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(GetSystemMetrics(SM_CYMENU), 19);
  EXPECT_EQ(whole.left, 40);
  EXPECT_EQ(whole.top, 30);
  EXPECT_EQ(whole.bottom, 230);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().message, static_cast<UINT>(WM_SIZE));  // SetMenu gave the smaller client
  // WM_SIZE carries the client height in the high word: 200 - 19 = 181.
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(seen.back().lParam)), 181);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  EXPECT_EQ(origin.x, 40);
  EXPECT_EQ(origin.y, 49);
  POINT back{50, 60};
  ScreenToClient(frame, &back);
  EXPECT_EQ(back.y, 11);

  // At client (0, 0) the child covers screen 40 to 60 by 49 to 69. It shares frameProc, so its
  // messages land in seen as well, which is why seen is cleared before the click.
  HWND child = CreateWindowEx(0, "MenuBarTestFrame", "", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, frame, 0, 0, nullptr);
  RECT childPlace;
  GetWindowRect(child, &childPlace);
  EXPECT_EQ(childPlace.top, 49);
  EXPECT_EQ(WindowFromPoint(POINT{45, 50}), child);
  EXPECT_EQ(WindowFromPoint(POINT{45, 40}), frame);  // the bar is the frame's
  DestroyWindow(child);

  seen.clear();
  platform::InjectMouse(POINT{100, 60}, MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(POINT{100, 60}, MK_LBUTTON, platform::MouseKind::Release);
  drain();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
  // Screen (100, 60) less the client origin (40, 49) gives (60, 11).
  EXPECT_EQ(seen[0].lParam, MAKELPARAM(60, 11));

  // The client's DC draws under the bar, never on it.
  HDC dc = GetDC(frame);
  HBRUSH red = CreateSolidBrush(0x0000FF);
  FillRect(dc, &client, red);
  DeleteObject(red);
  ReleaseDC(frame, dc);
  EXPECT_EQ(countColour(frame, RECT{0, 19, 300, 200}, 0x0000FF), 300 * 181);
  EXPECT_EQ(countColour(frame, RECT{0, 0, 300, 19}, 0x0000FF), 0);
}

TEST_F(MenuBarTest, TheBarShowsEachItemsTextWithItsMnemonicUnderlinedAndGreysAGrayedItem) {
  TEXTMETRICA m = systemFontMetrics();
  int textTop = (19 - m.tmHeight) / 2;
  const char* texts[] = {"File", "Edit", "Help"};
  const char* mnemonics[] = {"F", "E", "H"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(texts[i]);
    RECT expected = barItem(i), got;
    ASSERT_TRUE(GetMenuItemRect(frame, bar, static_cast<UINT>(i), &got));
    EXPECT_EQ(got.left, expected.left);
    EXPECT_EQ(got.right, expected.right);
    EXPECT_EQ(got.top, 30);
    EXPECT_EQ(got.bottom, 49);
    // From screen to window coordinates: the frame's left edge, 40, comes off x, and the bar's top
    // becomes row 0.
    RECT local{expected.left - 40, 0, expected.right - 40, 19};
    RECT text{local.left + 6, textTop, local.left + 6 + textWidth(texts[i]), textTop + m.tmHeight};
    COLORREF ink = i == 2 ? kGrey : kBlack;
    int inText = countColour(frame, text, ink);
    EXPECT_GT(inText, 0);
    // Equal counts for the whole item and for its text box mean that no ink falls in the padding.
    EXPECT_EQ(countColour(frame, local, ink), inText) << "ink only over the text";
    EXPECT_EQ(countColour(frame, local, i == 2 ? kBlack : kGrey), 0);
    // The ascent ends at the baseline, so this is the second row beneath it. Each mnemonic is its
    // label's first letter, so the underline starts at the text's left edge.
    int underline = textTop + m.tmAscent + 1;
    int letter = textWidth(mnemonics[i]);
    EXPECT_EQ(countColour(frame, RECT{text.left, underline, text.left + letter, underline + 1}, ink), letter);
    int after = text.right - (text.left + letter + 1);
    // Less than the full width rather than zero, since a descender such as the p of Help may reach
    // this row.
    EXPECT_LT(countColour(frame, RECT{text.left + letter + 1, underline, text.right, underline + 1}, ink), after)
        << "only the mnemonic is underlined";
  }
  RECT rest{barItem(2).right - 40, 0, 300, 19};
  EXPECT_EQ(countColour(frame, rest, kFace), area(rest));

  // DrawMenuBar shows a change to the bar.
  EnableMenuItem(bar, 0, MF_BYPOSITION | MF_GRAYED);
  DrawMenuBar(frame);
  RECT first{barItem(0).left - 40, 0, barItem(0).right - 40, 19};
  EXPECT_EQ(countColour(frame, first, kBlack), 0);
  EXPECT_GT(countColour(frame, first, kGrey), 0);
}

TEST_F(MenuBarTest, ClickingFileOpensItsPopupUnderItAndOpenSendsItsCommandWhileAGrayedItemSendsNone) {
  RECT fileItem = barItem(0);
  POINT corner{fileItem.left, fileItem.bottom};
  std::vector<bool> rows = {false, true, false, false, false};  // Late added as it opened
  // The steps capture these locals by reference, which holds because drain() runs them before the
  // test returns.
  RECT popupPlace{0, 0, 0, 0};
  int widthSeen = 0;
  bool initBeforeIdle = false;
  idleSteps.push_back([&](HWND popup) {
    ASSERT_NE(popup, HWND(0));
    for (const Seen& s : seen) {
      // frameProc logs a message before running its step, so the first WM_ENTERIDLE is already in
      // seen; stopping there proves the popup was announced before it went idle.
      if (s.message == WM_ENTERIDLE) break;
      initBeforeIdle |= s.message == WM_INITMENUPOPUP && s.wParam == file;
    }
    GetWindowRect(popup, &popupPlace);
    // The width depends on the labels, so it is read from the window and kept for the second step.
    widthSeen = popupPlace.right - popupPlace.left;
    RECT late = popupRow(corner, rows, 4, widthSeen);
    // popupRow answers screen coordinates, while the popup's pixels are counted from its own
    // corner.
    RECT lateLocal{late.left - corner.x, late.top - corner.y, late.right - corner.x, late.bottom - corner.y};
    EXPECT_GT(countColour(popup, lateLocal, kBlack), 0) << "the row added on WM_INITMENUPOPUP is drawn";
    RECT save = popupRow(corner, rows, 2, widthSeen);
    RECT saveLocal{save.left - corner.x, save.top - corner.y, save.right - corner.x, save.bottom - corner.y};
    EXPECT_EQ(countColour(popup, saveLocal, kBlack), 0);
    EXPECT_GT(countColour(popup, saveLocal, kGrey), 0);
    click(centre(save));
  });
  idleSteps.push_back([&](HWND popup) {
    ASSERT_NE(popup, HWND(0)) << "a grayed item leaves the popup open";
    RECT save = popupRow(corner, rows, 2, widthSeen);
    RECT saveLocal{save.left - corner.x, save.top - corner.y, save.right - corner.x, save.bottom - corner.y};
    // The clicked row stays highlighted although grayed. Its leftmost 10 pixels hold no text, so
    // all 10 * 18 = 180 must be the highlight colour.
    EXPECT_EQ(countColour(popup, RECT{saveLocal.left, saveLocal.top, saveLocal.left + 10, saveLocal.bottom}, kHighlight),
              10 * 18);
    click(centre(popupRow(corner, rows, 0, widthSeen)));
  });
  click(centre(fileItem));
  drain();
  // The checks inside the steps count for nothing if the popup never opened, so both steps must
  // have been used up.
  EXPECT_TRUE(idleSteps.empty());
  EXPECT_TRUE(initBeforeIdle);
  EXPECT_EQ(popupPlace.left, corner.x);
  EXPECT_EQ(popupPlace.top, corner.y);
  EXPECT_EQ(commands(), std::vector<UINT>{kOpen});
  bool openSelected = false;
  for (const Seen& s : seen)
    openSelected |= s.message == WM_MENUSELECT && LOWORD(s.wParam) == kOpen && s.lParam == file;
  EXPECT_TRUE(openSelected);
  EXPECT_EQ(platform::WindowCount(), windowsBefore) << "the popup is gone";
}

TEST_F(MenuBarTest, AClickOutsideTheMenuClosesItWithoutACommand) {
  // The point is below the popup, whose rows end at 49 + 3 + 80 = 132, yet inside the frame's
  // client, so an unclaimed press would reach frameProc as WM_LBUTTONDOWN.
  idleSteps.push_back([&](HWND) { click(POINT{200, 200}); });
  click(centre(barItem(0)));
  drain();
  EXPECT_TRUE(commands().empty());
  for (const Seen& s : seen) EXPECT_NE(s.message, static_cast<UINT>(WM_LBUTTONDOWN)) << "the closing click is the menu's";
  EXPECT_EQ(platform::WindowCount(), windowsBefore);
}

TEST_F(MenuBarTest, TheKeyboardOpensTheBarMovesThroughItAndChooses) {
  struct Case {
    const char* name;
    std::function<void()> keys;
    std::vector<UINT> commands;
  };
  // Opening a popup by key selects its first row. After F10 the first Down thus opens File on
  // Open, the second passes the separator to the grayed Save, and the third reaches Exit. Likewise
  // Alt+E starts on Copy, Down moves to Recent, and Right enters the submenu on its first row.
  std::vector<Case> cases = {
      {"Alt+F then O", [] { altKey('F', "f"); key('O', "o"); }, {kOpen}},
      {"Alt+F then Escape", [] { altKey('F', "f"); key(VK_ESCAPE); }, {}},
      {"Alt+F then a grayed item's letter", [] { altKey('F', "f"); key('S', "s"); key(VK_ESCAPE); }, {}},
      {"Alt, Right, Down, Enter", [] { key(VK_MENU); key(VK_RIGHT); key(VK_DOWN); key(VK_RETURN); }, {kCopy}},
      {"F10, Down three times (past the separator), Enter",
       [] { key(VK_F10); key(VK_DOWN); key(VK_DOWN); key(VK_DOWN); key(VK_RETURN); }, {kExit}},
      {"Alt+E, Down, Right, Enter into the submenu", [] { altKey('E', "e"); key(VK_DOWN); key(VK_RIGHT); key(VK_RETURN); },
       {kRecentFirst}},
      {"Alt+H then A: the grayed Help opens nothing", [] { altKey('H', "h"); key('A', "a"); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // lateAdded is not reset here: File keeps its Late row from the first case on, at the end,
    // where it does not change how many Downs reach Exit.
    seen.clear();
    c.keys();
    drain();
    EXPECT_EQ(commands(), c.commands);
    EXPECT_EQ(platform::WindowCount(), windowsBefore);
  }
}

}  // namespace

namespace {

// A context popup at (100, 120): its first row starts 3 pixels in.
TEST_F(MenuBarTest, AContextPopupAnswersItsCommandOrPostsIt) {
  HMENU context = CreatePopupMenu();
  AppendMenu(context, MF_STRING, 501, "&Copy");
  AppendMenu(context, MF_STRING | MF_GRAYED, 502, "&Paste");
  // The middles of the two 18-pixel rows, y 132 and 150.
  POINT first{130, 120 + 3 + 9}, second{130, 120 + 3 + 18 + 9};
  struct Case {
    UINT flags;
    POINT at;
    BOOL answer;
    std::vector<UINT> posted;
  };
  // With TPM_RETURNCMD the chosen id is the return value and no WM_COMMAND follows; without it the
  // call answers TRUE and the command is posted, so it shows only after drain().
  for (const Case& c : {Case{TPM_RETURNCMD, first, 501, {}}, Case{TPM_RETURNCMD, second, 0, {}},
                        Case{0, first, TRUE, {501}}}) {
    seen.clear();
    // Queued beforehand, because TrackPopupMenu returns only once the menu has closed.
    click(c.at);
    EXPECT_EQ(TrackPopupMenu(context, c.flags, 100, 120, 0, frame, nullptr), c.answer);
    drain();
    EXPECT_EQ(commands(), c.posted);
    EXPECT_TRUE(!seen.empty() && seen.front().message == WM_INITMENUPOPUP && seen.front().wParam == context);
  }
  EXPECT_EQ(platform::WindowCount(), windowsBefore);
  // This popup was never attached to the bar, so TearDown would not destroy it.
  DestroyMenu(context);
}

}  // namespace
