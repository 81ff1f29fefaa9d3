#include "nudgebox/nudgebox_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/user/message_box.h"

namespace {

using nudgebox::CNudgeboxDlg;

std::string TextOf(HWND hwnd) {
  char text[4096];
  int length = GetWindowText(hwnd, text, sizeof text);
  return std::string(text, length > 0 ? length : 0);
}

TEST(NudgeboxDialog, ShowsTitleAsCaptionAndMessageAsTextThenCloses) {
  size_t before = platform::WindowCount();
  {
    CNudgeboxDlg dialog("Run finished", "All models saved");
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(TextOf(dialog.Window()), "Run finished");
    EXPECT_EQ(TextOf(dialog.Item(nudgebox::kMessageControl)), "All models saved");
    EXPECT_NE(dialog.Icon(), 0u);
    EXPECT_EQ(static_cast<HICON>(SendMessage(dialog.Window(), WM_QUERYDRAGICON, 0, 0)), dialog.Icon());

    PostMessage(dialog.Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.RunModal(), IDOK);
    EXPECT_EQ(dialog.Window(), 0u);
  }
  EXPECT_EQ(platform::WindowCount(), before);
}

TEST(NudgeboxDialog, EmptyTextsLeaveCaptionAndTextEmpty) {
  CNudgeboxDlg dialog("", "");
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(TextOf(dialog.Window()), "");
  EXPECT_EQ(TextOf(dialog.Item(nudgebox::kMessageControl)), "");
  // A minimised box still paints (its icon) without failing.
  ShowWindow(dialog.Window(), SW_SHOWMINIMIZED);
  InvalidateRect(dialog.Window(), nullptr, TRUE);
  UpdateWindow(dialog.Window());
}

}  // namespace
