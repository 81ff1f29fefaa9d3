#include "platform/user/edit_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"

namespace {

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
  ASSERT_EQ(commands->size(), 3u);
  EXPECT_EQ(HIWORD((*commands)[0]), EN_CHANGE);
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
  Select(3, 3);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), "hloel");
  SendMessage(edit, EM_SETREADONLY, 1, 0);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), "hloel") << "read-only";
}

}  // namespace
