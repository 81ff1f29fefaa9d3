/*
 * Drives the dialog in this process, without the program's command line or timer. The tests create
 * it with Create() rather than DoModal(), so they can inspect its windows and pixels before any
 * message loop runs. Painting is forced with InvalidateRect and UpdateWindow, and colours are then
 * read back from the window's device context.
 */
#include "nudgebox/nudgebox_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/user/message_box.h"
#include "platform/user/sys_color.h"

namespace {

using nudgebox::CNudgeboxDlg;

std::string TextOf(HWND hwnd) {
  char text[4096];
  int length = GetWindowText(hwnd, text, sizeof text);
  // A length of zero or less gives an empty string, so the buffer is not read when nothing was
  // written.
  return std::string(text, length > 0 ? length : 0);
}

TEST(NudgeboxDialog, ShowsTitleAsCaptionAndMessageAsTextThenCloses) {
  // Taken before the dialog exists and compared after its scope ends, so a child or frame left
  // behind would show as a higher count.
  size_t before = platform::WindowCount();
  {
    CNudgeboxDlg dialog("Run finished", "All models saved");
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(TextOf(dialog.Window()), "Run finished");
    EXPECT_EQ(TextOf(dialog.Item(nudgebox::kMessageControl)), "All models saved");
    EXPECT_NE(dialog.Icon(), 0u);
    EXPECT_EQ(static_cast<HICON>(SendMessage(dialog.Window(), WM_QUERYDRAGICON, 0, 0)), dialog.Icon());

    // Posted, not sent: the message waits in the queue until RunModal fetches it, so the loop
    // itself is tested. Without it RunModal would wait for ever.
    PostMessage(dialog.Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(dialog.RunModal(), IDOK);
    // WM_DESTROY cleared the handle, which ended the loop and keeps the destructor from destroying
    // the window again.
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
  // Paints at once, without a message loop, and so reaches the icon branch of OnPaint. Nothing is
  // compared; the test only has to get through it.
  UpdateWindow(dialog.Window());
}

// Whether any pixel of the rows [top, bottom) of the window differs from the colour.
bool InkInRows(HWND hwnd, int top, int bottom, COLORREF background) {
  RECT r;
  GetClientRect(hwnd, &r);
  HDC dc = GetWindowDC(hwnd);
  bool found = false;
  for (int y = top; y < bottom && !found; ++y)
    for (int x = 0; x < r.right && !found; ++x) found = GetPixel(dc, x, y) != background;
  ReleaseDC(hwnd, dc);
  return found;
}

TEST(NudgeboxDialog, ALongMessageWrapsOntoFurtherLinesInsideTheDialog) {
  std::string message;
  while (message.size() < 300) message += "The model run has finished. ";
  // The loop adds whole sentences of 28 characters and ends at 308; the cut makes it 300, far more
  // than two lines hold.
  message.resize(300);
  CNudgeboxDlg dialog("Run finished", message.c_str());
  ASSERT_TRUE(dialog.Create());
  HWND text = dialog.Item(nudgebox::kMessageControl);
  EXPECT_EQ(TextOf(text), message);
  InvalidateRect(dialog.Window(), nullptr, TRUE);
  UpdateWindow(dialog.Window());
  // The text is a window of its own, so updating the dialog does not stand in for painting it.
  UpdateWindow(text);

  RECT box, item;
  GetWindowRect(dialog.Window(), &box);
  GetWindowRect(text, &item);
  EXPECT_TRUE(item.left >= box.left && item.right <= box.right && item.top >= box.top && item.bottom <= box.bottom);
  HDC probe = GetWindowDC(text);
  // Line height depends on the selected font, so the control's own font is put in for measuring
  // and the old one restored before the release.
  HGDIOBJ old = SelectObject(probe, static_cast<HGDIOBJ>(SendMessage(text, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(probe, &metrics);
  SelectObject(probe, old);
  ReleaseDC(text, probe);
  int line = metrics.tmHeight;
  ASSERT_GT(line, 0);
  ASSERT_LE(2 * line, item.bottom - item.top) << "the second line lies inside the control";

  COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_TRUE(InkInRows(text, 0, line, face));
  EXPECT_TRUE(InkInRows(text, line, 2 * line, face)) << "the message goes on on the second line";
  // Whole lines that fit: the layout's 35 pixels hold two lines of 13, and a grown control of 78
  // would hold six.
  int lines = (item.bottom - item.top) / line;
  EXPECT_GE(lines, 3) << "the control grows past the two lines of the layout to hold the message";
  // With six lines of 13 this looks at rows 65 to 77, which stay blank if the message is cut
  // short.
  EXPECT_TRUE(InkInRows(text, (lines - 1) * line, lines * line, face)) << "its last line is shown";
  HDC dc = GetWindowDC(dialog.Window());
  // The text starts 10 pixels across and 11 down, so (2, 2) lies in the bare margin.
  EXPECT_EQ(GetPixel(dc, 2, 2), face) << "the dialog shows the face colour around the text";
  ReleaseDC(dialog.Window(), dc);
}

}  // namespace
