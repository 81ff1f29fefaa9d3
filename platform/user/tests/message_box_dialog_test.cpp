// The box a user answers, driven headless by its dialog script in the fixed test face (cells 6
// by 12; base units 6, 12): its layout in pixels, its keys and buttons, and its owner held.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/button.h"
#include "platform/user/dialog_script.h"
#include "platform/user/input.h"
#include "platform/user/message_box_dialog.h"
#include "platform/user/message_box_icon.h"
#include "platform/user/sys_color.h"
#include "platform/user/tests/dialog_test_template.h"

namespace {

using platform::DialogStep;

// Dialog units of the layout to the test face's pixels.
LONG across(int units) { return units * 6 / 4; }
LONG down(int units) { return units * 12 / 8; }
RECT pixels(int x, int y, int cx, int cy) { return RECT{across(x), down(y), across(x + cx), down(y + cy)}; }

struct Case {
  UINT style;
  std::string text;
  std::vector<std::string> lines;  // as the box must break the text
  std::vector<std::pair<int, std::string>> buttons;
};

struct Layout {
  RECT icon, text;
  std::vector<RECT> buttons;
  SIZE client;
};

// The layout's rules worked out for a case: margin 7, mark 21, text beside it as wide as its
// widest line (at most 240) and as tall as its lines, buttons 50 by 14 with 4 between, centred.
Layout layoutOf(const Case& c) {
  const bool icon = (c.style & MB_ICONMASK) != 0;
  // The widest line before breaking: the longest run between line breaks, "\r\n" or "\n".
  size_t widest = 0, run = 0;
  for (char ch : c.text) {
    if (ch == '\n') run = 0;
    else if (ch != '\r') widest = std::max(widest, ++run);
  }
  // Pixels to units, rounded up: a cell is 6 pixels across, 12 down.
  const int width = std::min<int>(static_cast<int>(widest * 6 * 4 + 5) / 6, 240);
  const int height = static_cast<int>(c.lines.size() * 12 * 8 + 11) / 12;
  const int textLeft = icon ? 35 : 7, content = std::max(icon ? 21 : 0, height);
  const int n = static_cast<int>(c.buttons.size()), row = n * 50 + (n - 1) * 4;
  const int cx = std::max(textLeft + width + 7, row + 14), cy = 7 + content + 7 + 14 + 7;
  Layout l{pixels(7, 7, 21, 21), pixels(textLeft, 7 + (content - height) / 2, width, height), {}, {across(cx), down(cy)}};
  for (int i = 0; i < n; ++i) l.buttons.push_back(pixels((cx - row) / 2 + i * 54, 7 + content + 7, 50, 14));
  return l;
}

RECT placeIn(HWND dialog, HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  OffsetRect(&r, -origin.x, -origin.y);
  return r;
}

std::string textOf(HWND hwnd) {
  char text[512] = {};
  GetWindowText(hwnd, text, sizeof text);
  return text;
}

COLORREF pixelOf(HWND control, int x, int y) {
  UpdateWindow(control);
  HDC dc = GetDC(control);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(control, dc);
  return c;
}

// Per row of the text control, the rightmost inked column (-1 for none).
std::vector<int> inkByRow(HWND text) {
  UpdateWindow(text);
  RECT client;
  GetClientRect(text, &client);
  HDC dc = GetDC(text);
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  std::vector<int> rows;
  for (int y = 0; y < client.bottom; ++y) {
    int right = -1;
    for (int x = 0; x < client.right; ++x)
      if (GetPixel(dc, x, y) != face) right = x;
    rows.push_back(right);
  }
  ReleaseDC(text, dc);
  return rows;
}

// Rectangles compare and print as their text.
std::string str(const RECT& r) {
  return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "}";
}

class MessageBoxDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_test::UseTestFace();
    platform::ClearDialogScripts();
    platform::ClearMessageBoxAnswers();
  }
  void TearDown() override {
    platform::SetDialogTemplateFontOverride(nullptr);
    platform::ClearDialogScripts();
  }
};

TEST_F(MessageBoxDialogTest, TheBoxIsLaidOutByItsTextMarkAndButtons) {
  const std::string words = "abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd ";  // 12 words
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_ICONQUESTION,
       "Save changes to the workspace?\r\nYour work is kept\nor lost.",
       {"Save changes to the workspace?", "Your work is kept", "or lost."},
       {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}}},
      // Wider than 240 units (60 cells): broken at the blank before the word that passes it.
      {MB_OK, words + "abcd abcd abcd", {words.substr(0, 59), "abcd abcd abcd"}, {{IDOK, "OK"}}},
      {MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, "Disk full", {"Disk full"},
       {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}}},
      {MB_OKCANCEL | MB_ICONASTERISK, "Go on?", {"Go on?"}, {{IDOK, "OK"}, {IDCANCEL, "Cancel"}}},
      {MB_YESNO | MB_ICONHAND, "Replace it?", {"Replace it?"}, {{IDYES, "&Yes"}, {IDNO, "&No"}}},
      {MB_RETRYCANCEL, "Busy", {"Busy"}, {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Layout want = layoutOf(c);
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    platform::QueueDialogScript(platform::kMessageBoxTemplate, {DialogStep::Inspect([&](HWND dialog) {
      RECT client;
      GetClientRect(dialog, &client);
      EXPECT_EQ(client.right, want.client.cx);
      EXPECT_EQ(client.bottom, want.client.cy);
      EXPECT_EQ(textOf(dialog), "Caption");
      // The buttons, left to right in the order of their kind, the first the default.
      for (size_t i = 0; i < c.buttons.size(); ++i) {
        HWND b = GetDlgItem(dialog, c.buttons[i].first);
        ASSERT_TRUE(b) << i;
        EXPECT_EQ(str(placeIn(dialog, b)), str(want.buttons[i])) << i;
        EXPECT_EQ(textOf(b), c.buttons[i].second);
        EXPECT_EQ((GetWindowLong(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON, i == 0) << i;
      }
      HWND text = GetDlgItem(dialog, platform::kMessageBoxText);
      EXPECT_EQ(str(placeIn(dialog, text)), str(want.text));
      // Each line inks rows 1 to 8 of its cell band, to column 4 of its last cell.
      std::vector<int> ink = inkByRow(text);
      for (size_t y = 0; y < ink.size(); ++y) {
        size_t line = y / 12, row = y % 12;
        int right = line < c.lines.size() && row >= 1 && row <= 8 ? static_cast<int>(c.lines[line].size() - 1) * 6 + 4 : -1;
        EXPECT_EQ(ink[y], right) << "row " << y;
      }
      HWND icon = GetDlgItem(dialog, platform::kMessageBoxIcon);
      if (!(c.style & MB_ICONMASK)) {
        EXPECT_FALSE(icon);
        return;
      }
      ASSERT_TRUE(icon);
      EXPECT_EQ(str(placeIn(dialog, icon)), str(want.icon));
      // The mark's corner is the face; inside its left edge is its colour.
      const COLORREF colour = (c.style & MB_ICONMASK) == MB_ICONHAND          ? platform::kMessageBoxStopColour
                              : (c.style & MB_ICONMASK) == MB_ICONEXCLAMATION ? platform::kMessageBoxWarningColour
                                                                               : platform::kMessageBoxQuestionColour;
      EXPECT_EQ(pixelOf(icon, 0, 0), face);
      const bool triangle = (c.style & MB_ICONMASK) == MB_ICONEXCLAMATION;
      EXPECT_EQ(pixelOf(icon, triangle ? 8 : 4, triangle ? 26 : 16), colour);
    })});
    MessageBox(0, c.text.c_str(), "Caption", c.style);
  }
}

TEST_F(MessageBoxDialogTest, KeysAndClicksAnswerTheirButtons) {
  const struct {
    UINT style;
    DialogStep step;
    int answer;
  } cases[] = {
      {MB_YESNOCANCEL, DialogStep::Key(VK_RETURN), IDYES},    {MB_YESNOCANCEL, DialogStep::Key(VK_ESCAPE), IDCANCEL},
      {MB_YESNOCANCEL, DialogStep::Click(IDNO), IDNO},        {MB_OK, DialogStep::Key(VK_ESCAPE), IDOK},
      {MB_RETRYCANCEL, DialogStep::Key(VK_RETURN), IDRETRY},  {MB_ABORTRETRYIGNORE, DialogStep::Click(IDIGNORE), IDIGNORE},
  };
  for (const auto& c : cases) {
    platform::QueueDialogScript(platform::kMessageBoxTemplate, {c.step});
    EXPECT_EQ(MessageBox(0, "text", "cap", c.style), c.answer) << c.style;
  }
}

TEST_F(MessageBoxDialogTest, ABoxWithoutCancelRefusesEscapeAndClosesAsTheHeadlessBoxDoes) {
  bool open = false;
  platform::QueueDialogScript(platform::kMessageBoxTemplate,
                              {DialogStep::Key(VK_ESCAPE), DialogStep::Inspect([&](HWND d) { open = IsWindowVisible(d); })});
  EXPECT_EQ(MessageBox(0, "Replace it?", "cap", MB_YESNO), IDNO);
  EXPECT_TRUE(open);
}

int seenAnswer = 0;
int seeing(const platform::MessageBoxRequest&, int answer) {
  seenAnswer = answer;
  return answer;
}

TEST_F(MessageBoxDialogTest, AQueuedAnswerWinsAndTheHookAndCountSeeTheBox) {
  platform::QueueDialogScript(platform::kMessageBoxTemplate, {DialogStep::Click(IDNO)});
  platform::QueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(MessageBox(0, "a", "b", MB_YESNO), IDYES);
  EXPECT_EQ(platform::QueuedDialogScripts(platform::kMessageBoxTemplate), 1u);
  platform::MessageBoxHook before = platform::SetMessageBoxHook(seeing);
  const ULONG shown = platform::MessageBoxCount();
  EXPECT_EQ(MessageBox(0, "c", "d", MB_YESNO), IDNO);
  platform::SetMessageBoxHook(before);
  EXPECT_EQ(seenAnswer, IDNO);
  EXPECT_EQ(platform::MessageBoxCount(), shown + 1);
  EXPECT_EQ(platform::LastMessageBoxRequest().text, "c");
}

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(MessageBoxDialogTest, TheOwnerIsHeldWhileTheBoxRunsAndTheBoxIsCentredOnIt) {
  WNDCLASS wc{0, plainProc, 0, 0, 0, "MessageBoxOwner"};
  RegisterClass(&wc);
  HWND owner = CreateWindowEx(0, "MessageBoxOwner", "owner", WS_VISIBLE, 40, 30, 600, 400, 0, 0, 0, nullptr);
  BOOL enabledDuring = TRUE;
  RECT box{};
  platform::QueueDialogScript(platform::kMessageBoxTemplate, {DialogStep::Inspect([&](HWND dialog) {
                                enabledDuring = IsWindowEnabled(owner);
                                GetWindowRect(dialog, &box);
                              }),
                              DialogStep::Click(IDOK)});
  EXPECT_EQ(MessageBox(owner, "Saved.", "cap", MB_OK | MB_ICONINFORMATION), IDOK);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(IsWindowEnabled(owner));
  RECT o;
  GetWindowRect(owner, &o);
  EXPECT_LE(std::abs((box.left + box.right) - (o.left + o.right)), 1);
  EXPECT_LE(std::abs((box.top + box.bottom) - (o.top + o.bottom)), 1);
  DestroyWindow(owner);
}

}  // namespace
