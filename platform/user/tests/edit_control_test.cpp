/*
 * Drives the edit control in two ways: by sending it messages directly, and by injecting keys and
 * mouse input that pass through the message queue. Both fixtures use a parent whose window
 * procedure records WM_COMMAND in one shared list, from which the tests check notification codes
 * and their order. The input fixture also reads pixels back, with a fixed font so that a character
 * index gives an exact column. Injected input has no effect on the control until the queue is
 * drained.
 */
#include "platform/user/edit_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/message_beep.h"
#include "platform/user/sys_color.h"

namespace {

// Shared by both fixtures. Each entry is a WM_COMMAND wParam, with the control id in the low word
// and the notification code in the high word. It must be cleared before counting, because creation
// and focus changes can add entries.
std::vector<WPARAM>* commands = new std::vector<WPARAM>;
LRESULT ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) commands->push_back(wParam);
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class EditControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditControlClass();
    WNDCLASS wc{0, ParentProc, 0, 0, 0, "EditParent"};
    RegisterClass(&wc);
    parent = CreateWindowEx(0, "EditParent", "", WS_OVERLAPPED, 0, 0, 100, 50, 0, 0, 0, nullptr);
    edit = CreateWindowEx(0, kEditClassName, "", WS_CHILD, 0, 0, 80, 20, parent, 0, 0, nullptr);
    commands->clear();
  }
  void TearDown() override { DestroyWindow(parent); }
  std::string Text() {
    char buffer[64];
    GetWindowText(edit, buffer, sizeof buffer);
    return buffer;
  }
  void Select(int from, int to) { SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(from), to); }
  HWND parent = 0, edit = 0;
};

TEST_F(EditControlTest, TypingReplacesTheSelectionAndTellsTheParent) {
  SetWindowText(edit, "abcdef");
  // The cases run on one control, each starting from the text the last one left: "abcdef" becomes
  // "aXdef", then "aXde", then empty. Reordering them changes the expected results.
  const struct {
    int from, to;
    WPARAM ch;
    const char* text;
  } cases[] = {
      {1, 3, 'X', "aXdef"},   // a selection is replaced
      {5, 5, 8, "aXde"},      // backspace takes the character before the caret
      {0, -1, 8, ""},         // -1 runs to the end
  };
  for (const auto& c : cases) {
    Select(c.from, c.to);
    SendMessage(edit, WM_CHAR, c.ch, 1);
    EXPECT_EQ(Text(), c.text);
  }
  // Three edits give two notifications each. The total also requires that the SetWindowText call
  // above adds none, as the list is not cleared after it.
  ASSERT_EQ(commands->size(), 6u);
  for (size_t i = 0; i < commands->size(); ++i) EXPECT_EQ(HIWORD((*commands)[i]), i % 2 ? EN_CHANGE : EN_UPDATE);
  Select(0, 0);
  SendMessage(edit, WM_CHAR, 8, 1);  // nothing before the caret
  EXPECT_EQ(commands->size(), 6u);
}

TEST_F(EditControlTest, ClipboardRoundTrip) {
  SetWindowText(edit, "hello");
  Select(1, 3);
  SendMessage(edit, WM_COPY, 0, 0);
  EXPECT_EQ(Text(), "hello");
  EXPECT_TRUE(commands->empty()) << "copying changes nothing";
  HANDLE block = GetClipboardData(CF_TEXT);
  ASSERT_NE(block, HANDLE{0});
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "el");
  GlobalUnlock(block);
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(Text(), "hlo");
  // The caret goes to the end of "hlo", so pasting "el" appends it and gives "hloel".
  Select(3, 3);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), "hloel");
  SendMessage(edit, EM_SETREADONLY, 1, 0);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), "hloel") << "read-only";
}

// Dispatches until the queue is empty, including messages that handlers post meanwhile. Tests call
// it after injecting input and before checking its effect.
void drain() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// A shown edit in the fixed test face (cells 8 x 16, ink from column 1 to 6), text from x = 1
// inside a one-pixel margin, driven by injected input.
class EditInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditControlClass();
    WNDCLASS wc{0, ParentProc, 0, 0, 0, "EditInputParent"};
    RegisterClass(&wc);
    LOGFONTA lf{};
    // A positive height is the full cell height, which gives the 16-pixel rows the pixel checks
    // rely on.
    lf.lfHeight = 16;
    std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
    parent = CreateWindowEx(0, "EditInputParent", "", WS_VISIBLE, 30, 20, 300, 200, 0, 0, 0, nullptr);
    drain();
    commands->clear();
  }
  void TearDown() override {
    // The window goes first because its edit controls still use the font. The key states outlive
    // the window, so they are reset to keep a held modifier out of the next test.
    DestroyWindow(parent);
    DeleteObject(font);
    platform::SetKeyDown(VK_SHIFT, false);
    platform::SetKeyDown(VK_CONTROL, false);
  }
  // Makes an edit with id 7, gives it the test font and the focus, then drains and clears the
  // list. Notifications caused by the setup itself are therefore not counted by the tests.
  HWND make(DWORD style, const char* text, DWORD exStyle = 0) {
    HWND e = CreateWindowEx(exStyle, kEditClassName, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 120, 18, parent, 7, 0, nullptr);
    SendMessage(e, WM_SETFONT, font, TRUE);
    SetFocus(e);
    drain();
    commands->clear();
    return e;
  }
  // The keys go to whichever window has the focus; the window argument is not used. A lower-case
  // letter is sent with its upper-case code as the virtual key, so 'a' gives key 'A' with the text
  // "a", while digits serve as their own key codes.
  void type(HWND, const std::string& text) {
    for (char c : text) {
      platform::InjectKey(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, true, std::string(1, c));
      platform::InjectKey(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, false);
    }
    drain();
  }
  // Holds the modifier down around the key press and release, and drains once at the end. No text
  // is passed, so this suits keys that the control handles by virtual key.
  void key(int vk, int modifier = 0) {
    if (modifier) platform::InjectKey(modifier, true);
    platform::InjectKey(vk, true);
    platform::InjectKey(vk, false);
    if (modifier) platform::InjectKey(modifier, false);
    drain();
  }
  COLORREF pixel(HWND e, int x, int y, bool whole = false) {
    // Forces pending painting first, otherwise the pixel could predate the last change. With whole
    // set, coordinates start at the window's corner and include the border; otherwise they start
    // at the client area.
    UpdateWindow(e);
    HDC dc = whole ? GetWindowDC(e) : GetDC(e);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(e, dc);
    return c;
  }
  std::string textOf(HWND e) {
    char buffer[64];
    GetWindowText(e, buffer, sizeof buffer);
    return buffer;
  }
  size_t count(WORD code) {
    size_t n = 0;
    for (WPARAM w : *commands) n += HIWORD(w) == code ? 1 : 0;
    return n;
  }
  HFONT font = 0;
  HWND parent = 0;
};

TEST_F(EditInputTest, TheLimitRefusesTheExcessWithOneBeepAndOneMaxText) {
  HWND e = make(0, "");
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  // The beep counter keeps running across tests, so the difference from this starting value is
  // what counts.
  ULONG beeps = platform::MessageBeepCalls();
  type(e, "123456");
  EXPECT_EQ(textOf(e), "12345");
  EXPECT_EQ(platform::MessageBeepCalls() - beeps, 1u);
  EXPECT_EQ(count(EN_MAXTEXT), 1u);
  // Every change told the parent EN_UPDATE and then EN_CHANGE, with the control's id.
  std::vector<WORD> changes;
  for (WPARAM w : *commands)
    if (HIWORD(w) == EN_UPDATE || HIWORD(w) == EN_CHANGE) changes.push_back(HIWORD(w));
  // Five accepted characters give two notifications each; the refused sixth gives neither.
  ASSERT_EQ(changes.size(), 10u);
  for (size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(changes[i], i % 2 ? EN_CHANGE : EN_UPDATE);
  EXPECT_EQ(LOWORD(commands->front()), 7);
}

TEST_F(EditInputTest, DigitsOnlyDropsOtherCharactersWithABeep) {
  HWND e = make(ES_NUMBER, "");
  ULONG beeps = platform::MessageBeepCalls();
  type(e, "1a2");
  EXPECT_EQ(textOf(e), "12");
  EXPECT_EQ(platform::MessageBeepCalls() - beeps, 1u);
  EXPECT_EQ(count(EN_MAXTEXT), 0u);
}

TEST_F(EditInputTest, ShiftHomeHighlightsExactlyTheSelectedCells) {
  HWND e = make(0, "abcdef");
  SendMessage(e, EM_SETSEL, 4, 4);
  key(VK_HOME, VK_SHIFT);
  DWORD from = 0, to = 0;
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 4u);
  for (int cell = 0; cell < 6; ++cell) {
    // Cell 3, the last one selected, has its ink probe at 1 + 24 + 3 = 28 and its gap probe at 32.
    // Cell 4 is probed at 36 and 40 and must show the plain colours.
    int gap = 1 + 8 * cell + 7, ink = 1 + 8 * cell + 3;  // an unlit and a lit column of the cell
    bool selected = cell < 4;
    EXPECT_EQ(pixel(e, gap, 8), GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW)) << cell;
    EXPECT_EQ(pixel(e, ink, 8), GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT)) << cell;
  }
  key(VK_RIGHT);  // a plain arrow collapses the selection at its end
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
  EXPECT_EQ(from, 4u);
  EXPECT_EQ(to, 4u);
  // With the caret at 4, Delete removes 'e' and leaves "abcdf". Left moves to 3, and Backspace
  // then removes 'c', leaving "abdf".
  key(VK_DELETE);
  key(VK_LEFT);
  // Injected with its "\b" text, unlike the keys sent through key(), because the control erases on
  // the WM_CHAR for code 8.
  platform::InjectKey(VK_BACK, true, "\b");
  platform::InjectKey(VK_BACK, false);
  drain();
  EXPECT_EQ(textOf(e), "abdf");
}

TEST_F(EditInputTest, ADragSelectsBetweenTheNearestBoundariesAndCtrlCCopies) {
  HWND e = make(0, "abcdef");
  // Neither point is on a boundary. x = 11 is 10 pixels into the text, or 1.25 cells, and rounds
  // to 1; x = 23 is 2.75 cells and rounds to 3. Simple truncation would end the selection at 2.
  POINT at{1 + 8 * 1 + 2, 8}, to{1 + 8 * 3 - 2, 8};
  ClientToScreen(e, &at);
  ClientToScreen(e, &to);
  platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Press);
  drain();
  platform::InjectMouse(to, MK_LBUTTON, platform::MouseKind::Move);
  platform::InjectMouse(to, MK_LBUTTON, platform::MouseKind::Release);
  drain();
  LRESULT sel = SendMessage(e, EM_GETSEL, 0, 0);
  EXPECT_EQ(LOWORD(static_cast<uintptr_t>(sel)), 1);
  EXPECT_EQ(HIWORD(static_cast<uintptr_t>(sel)), 3);
  key('C', VK_CONTROL);
  HANDLE block = GetClipboardData(CF_TEXT);
  ASSERT_NE(block, HANDLE{0});
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(block)), "bc");
  GlobalUnlock(block);
  // The selection "bc" is still in place, so pasting replaces it with the same letters and the
  // text stays as it was.
  key('V', VK_CONTROL);
  EXPECT_EQ(textOf(e), "abcdef");
}

TEST_F(EditInputTest, FocusFramesAlignmentAndTheReadOnlyFace) {
  HWND e = make(WS_BORDER | ES_RIGHT, "ab");
  // The focus gained inside make() was cleared from the list, so the counts below come from the
  // two SetFocus calls alone.
  EXPECT_EQ(count(EN_SETFOCUS), 0u);
  SetFocus(parent);
  SetFocus(e);
  EXPECT_EQ(count(EN_KILLFOCUS), 1u);
  EXPECT_EQ(count(EN_SETFOCUS), 1u);
  EXPECT_EQ(pixel(e, 0, 5, true), GetSysColor(COLOR_WINDOWFRAME)) << "the border round the client area";
  // Right-aligned inside the margin of the 118-pixel client area within the border: "ab" ends
  // at 118 - 1, one row up from where the window has it.
  EXPECT_EQ(pixel(e, 117 - 8 + 3, 8), GetSysColor(COLOR_WINDOWTEXT));
  // The two cells take up columns 101 to 116, so column 97 is just left of the text and must be
  // background.
  EXPECT_EQ(pixel(e, 117 - 16 - 4, 8), GetSysColor(COLOR_WINDOW));
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  InvalidateRect(e, nullptr, TRUE);
  EXPECT_EQ(pixel(e, 20, 9), GetSysColor(COLOR_3DFACE));
  // Unlike the WS_BORDER frame, this edge is read through the client device context, so it has to
  // be drawn inside the client area.
  HWND sunk = make(0, "", WS_EX_CLIENTEDGE);
  EXPECT_EQ(pixel(sunk, 0, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(pixel(sunk, 1, 1), GetSysColor(COLOR_3DDKSHADOW));
}

TEST_F(EditInputTest, ALongLineScrollsToKeepTheCaretInView) {
  HWND e = make(ES_AUTOHSCROLL, "");
  type(e, "abcdefghijklmnopq");  // 17 cells, 136 pixels in a 118-pixel area
  // Scrolled by 136 - 118 + 1 pixels, so the caret's column is the area's last: 'q' starts at 110.
  EXPECT_EQ(pixel(e, 110 + 3, 9), GetSysColor(COLOR_WINDOWTEXT));
  // Column 117 is the blank last column of the 'q' cell: 'q' is cell 16, and 1 + 16 * 8 - 19 = 110
  // is where it starts.
  EXPECT_EQ(pixel(e, 110 + 7, 9), GetSysColor(COLOR_WINDOW));
  HWND info = make(ES_MULTILINE | ES_READONLY, "one\r\ntwo\r\nthree");
  // lParam counts lines and wParam characters, so this moves down one line and the second line,
  // index 1, becomes the first visible.
  SendMessage(info, EM_LINESCROLL, 0, 1);
  EXPECT_EQ(SendMessage(info, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
}

}  // namespace
