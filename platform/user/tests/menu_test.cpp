/*
 * Tests the menu calls themselves: finding items by position or command id, who owns a submenu,
 * how labels are copied out, and how a bar is tied to a window. Nothing is opened or clicked. Each
 * test builds its own menus and destroys them, so none depends on another's state.
 */
#include "platform/user/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/window.h"

namespace {

std::string label(HMENU menu, int position) {
  char text[128];
  GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// The labels of a menu by position, popups marked with '>'.
std::vector<std::string> labels(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    out.push_back((GetSubMenu(menu, i) ? ">" : "") + label(menu, i));
  return out;
}

TEST(MenuTest, PositionsShiftOnInsertAndDeleteAsCallersExpect) {
  HMENU bar = CreateMenu();
  ASSERT_TRUE(AppendMenu(bar, MF_STRING, 10, "a"));
  ASSERT_TRUE(AppendMenu(bar, MF_STRING, 30, "c"));
  ASSERT_TRUE(InsertMenu(bar, 1, MF_STRING | MF_BYPOSITION, 20, "b"));
  // A separator drops the text it is given, and at position 0 it moves a, b and c up by one, so b
  // is then found at position 2.
  ASSERT_TRUE(InsertMenu(bar, 0, MF_SEPARATOR | MF_BYPOSITION, 0, "ignored"));
  ASSERT_TRUE(InsertMenu(bar, 99, MF_STRING | MF_BYPOSITION, 40, "d"));  // past the end appends
  EXPECT_EQ(labels(bar), (std::vector<std::string>{"", "a", "b", "c", "d"}));
  EXPECT_EQ(GetMenuItemID(bar, 0), 0u);
  EXPECT_EQ(GetMenuItemID(bar, 2), 20u);
  ASSERT_TRUE(DeleteMenu(bar, 1, MF_BYPOSITION));
  EXPECT_EQ(labels(bar), (std::vector<std::string>{"", "b", "c", "d"}));
  ASSERT_TRUE(DeleteMenu(bar, 30, MF_BYCOMMAND));
  EXPECT_EQ(labels(bar), (std::vector<std::string>{"", "b", "d"}));
  // Three items remain, so position 3 is one past the end: a delete there fails, whereas an insert
  // appends.
  EXPECT_FALSE(DeleteMenu(bar, 3, MF_BYPOSITION));
  // MF_BYCOMMAND makes the 0 an id instead of a position, and the insert must fail even though the
  // separator in front answers id 0.
  EXPECT_FALSE(InsertMenu(bar, 0, MF_STRING | MF_BYCOMMAND, 50, "by id"));
  EXPECT_EQ(GetMenuItemID(bar, 7), 0xFFFFFFFFu);
  DestroyMenu(bar);
}

TEST(MenuTest, PopupsOwnTheirSubmenus) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu(), edit = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 101, "Open");
  HMENU recent = CreatePopupMenu();
  AppendMenu(recent, MF_STRING, 111, "one");
  AppendMenu(file, MF_POPUP, recent, "Recent");
  AppendMenu(bar, MF_POPUP, file, "&File");
  AppendMenu(bar, MF_POPUP, edit, "&Edit");
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(GetSubMenu(bar, 5), 0u);
  // An item that opens a popup has no command id and answers the same all-ones value as a position
  // that does not exist.
  EXPECT_EQ(GetMenuItemID(bar, 0), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuItemCount(file), 2);
  // By id the search goes through submenus.
  char text[16];
  // The item lies two levels down, in Recent inside File; the answer is the length of "one".
  EXPECT_EQ(GetMenuString(bar, 111, text, sizeof text, MF_BYCOMMAND), 3);
  EXPECT_EQ(std::string(text), "one");
  EXPECT_FALSE(AppendMenu(bar, MF_POPUP, 0x7777, "no such menu"));

  // RemoveMenu only detaches, so edit lives on and the test must destroy it itself. DeleteMenu
  // below destroys File and, through it, Recent.
  ASSERT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(edit));
  ASSERT_TRUE(DeleteMenu(bar, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(IsMenu(recent));
  EXPECT_EQ(GetMenuItemCount(bar), 0);
  DestroyMenu(edit);
  DestroyMenu(bar);
  // A destroyed handle answers -1, which tells it apart from the 0 of an empty menu just before.
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_FALSE(DestroyMenu(bar));
}

TEST(MenuTest, LabelsAreCutToTheBufferAndAnswerTheirLength) {
  HMENU popup = CreatePopupMenu();
  AppendMenu(popup, MF_STRING, 1, "Window");
  char text[4] = {'x', 'x', 'x', 'x'};
  // Four bytes hold three characters and the terminating null, so the answer is the copied length,
  // not the label's 6.
  EXPECT_EQ(GetMenuString(popup, 0, text, sizeof text, MF_BYPOSITION), 3);
  EXPECT_EQ(std::string(text), "Win");
  // Without a buffer the full length comes back, so a caller can size one first.
  EXPECT_EQ(GetMenuString(popup, 0, nullptr, 0, MF_BYPOSITION), 6);
  EXPECT_EQ(GetMenuString(popup, 2, text, sizeof text, MF_BYPOSITION), 0);
  DestroyMenu(popup);
}

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(MenuTest, AWindowKeepsItsMenuBarAndCountsRedraws) {
  WNDCLASS wc{0, plainProc, 0, 0, 0, "MenuTestFrame"};
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, "MenuTestFrame", "f", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
  HMENU bar = CreateMenu();
  EXPECT_EQ(GetMenu(frame), 0u);
  ASSERT_TRUE(SetMenu(frame, bar));
  EXPECT_EQ(GetMenu(frame), bar);
  EXPECT_FALSE(SetMenu(frame, 0x5555));
  // A baseline, so draws made by the calls above do not matter.
  int before = platform::MenuBarDrawCount(frame);
  DrawMenuBar(frame);
  DrawMenuBar(frame);
  EXPECT_EQ(platform::MenuBarDrawCount(frame), before + 2);
  // Detached before the window is destroyed, so the bar stays the test's own to destroy at the
  // end.
  SetMenu(frame, 0);
  EXPECT_EQ(GetMenu(frame), 0u);
  DestroyWindow(frame);
  EXPECT_FALSE(SetMenu(frame, bar));
  EXPECT_FALSE(DrawMenuBar(frame));
  DestroyMenu(bar);
}

}  // namespace
