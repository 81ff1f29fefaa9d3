/*
 * Drives button controls through injected mouse and keyboard input and direct messages, then
 * checks their state, the WM_COMMAND notifications their parent gets and single pixels of their
 * painting. The fixture builds a parent window with three radios and a check box, and the parent's
 * procedure records notifications in a shared list that SetUp empties. Injected input takes effect
 * only once drain has dispatched it, so tests pump the queue before looking at results.
 */
#include "platform/user/button.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/user/edit_control.h"
#include "platform/user/static_control.h"
#include "platform/user/sys_color.h"

namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// Global because parentProc is a plain function with no access to the fixture.
std::vector<Seen>* seen = new std::vector<Seen>;

// The parent notes every message a control may send it.
LRESULT parentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) seen->push_back(Seen{message, wParam, lParam});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void drain() {
  MSG m;
  // A window handle of 0 fetches messages for all windows of this thread, so parent and controls
  // are both served.
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

POINT centreOf(HWND hwnd) {
  RECT r;
  GetWindowRect(hwnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A dialog-like parent with auto radios 301-303 (a group from 301) and a check box 304 that
// starts a group of its own, in the fixed test face.
class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterButtonControlClass();
    RegisterStaticControlClass();
    WNDCLASS wc{0, parentProc, 0, 0, 0, "ButtonTestParent"};
    RegisterClass(&wc);
    LOGFONTA lf{};
    lf.lfHeight = 12;
    std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
    parent = CreateWindowEx(0, "ButtonTestParent", "", WS_VISIBLE, 50, 40, 300, 200, 0, 0, 0, nullptr);
    // The radios get ids 301, 302 and 303 at y = 10, 30 and 50. WS_GROUP on the first opens their
    // group, and the same style on the check box closes it.
    for (int i = 0; i < 3; ++i)
      radios[i] = make(BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0), 10, 10 + 20 * i, 301 + i, "&Radio");
    check = make(BS_AUTOCHECKBOX | WS_GROUP, 10, 80, 304, "Check");
    SendMessage(radios[0], BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    // Messages left from creation are dispatched first and the record cleared after, so a test
    // counts only the notifications it causes itself.
    drain();
    seen->clear();
  }
  void TearDown() override {
    // Destroying the parent destroys its children too, so no control is left using the font when
    // it is deleted.
    DestroyWindow(parent);
    DeleteObject(font);
  }
  HWND make(DWORD style, int x, int y, int id, const char* text, const char* cls = kButtonClassName) {
    HWND b = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, 100, 18, parent, id, 0, nullptr);
    SendMessage(b, WM_SETFONT, font, TRUE);
    return b;
  }
  void pressRelease(POINT press, POINT release) {
    platform::InjectMouse(press, MK_LBUTTON, platform::MouseKind::Press);
    drain();  // the press takes the capture before the release is routed
    platform::InjectMouse(release, MK_LBUTTON, platform::MouseKind::Release);
    drain();
  }
  COLORREF pixel(HWND hwnd, int x, int y) {
    // Paints anything still pending first; otherwise GetPixel could read what was there before the
    // last state change.
    UpdateWindow(hwnd);
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  HFONT font = 0;
  HWND parent = 0, radios[3] = {}, check = 0;
};

// Radio 302 takes the check from 301, while check box 304 keeps its own because it belongs to
// another group. The single notification carries the id and code in wParam and the control's
// handle in lParam.
TEST_F(ButtonTest, AClickOnAnAutoRadioChecksItClearsItsGroupAndNotifiesOnce) {
  pressRelease(centreOf(radios[1]), centreOf(radios[1]));
  EXPECT_EQ(SendMessage(radios[1], BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  EXPECT_EQ(SendMessage(radios[0], BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].wParam, MAKEWPARAM(302, BN_CLICKED));
  EXPECT_EQ((*seen)[0].lParam, static_cast<LPARAM>(radios[1]));
}

TEST_F(ButtonTest, AReleaseOutsideOrADisabledButtonDoesNothing) {
  // The button is 100 wide, so its centre is 50 from the left edge and the release lands at 200,
  // well outside. The press must leave neither a check nor the pushed state behind.
  pressRelease(centreOf(radios[1]), POINT{centreOf(radios[1]).x + 150, centreOf(radios[1]).y});
  EXPECT_TRUE(seen->empty());
  EXPECT_EQ(SendMessage(radios[1], BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
  EXPECT_EQ(SendMessage(radios[1], BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  EnableWindow(radios[1], FALSE);
  pressRelease(centreOf(radios[1]), centreOf(radios[1]));
  EXPECT_TRUE(seen->empty());
  EXPECT_EQ(SendMessage(radios[0], BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
}

TEST_F(ButtonTest, SpaceAndBmClickClickTheFocusedButton) {
  // The check box starts checked: the space key clears it and BM_CLICK sets it again, which makes
  // two notifications.
  SetFocus(check);
  platform::InjectKey(VK_SPACE, true, " ");
  platform::InjectKey(VK_SPACE, false);
  drain();
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
  SendMessage(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ((*seen)[1].wParam, MAKEWPARAM(304, BN_CLICKED));
  HWND three = make(BS_AUTO3STATE, 10, 120, 305, "Three");
  // Starting unchecked, three clicks walk through the whole cycle and return to the start.
  for (WPARAM expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
    SendMessage(three, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected));
  }
}

TEST_F(ButtonTest, ADefaultButtonHasABlackFrameRoundAFaceAndSinksWhilePressed) {
  HWND ok = make(BS_DEFPUSHBUTTON, 150, 10, 1, "OK");
  const COLORREF black = GetSysColor(COLOR_WINDOWFRAME);
  // The button is 100 x 18, so these points are the middles of the top, bottom, left and right
  // edges.
  for (POINT p : {POINT{50, 0}, POINT{50, 17}, POINT{0, 9}, POINT{99, 9}}) EXPECT_EQ(pixel(ok, p.x, p.y), black);
  EXPECT_EQ(pixel(ok, 10, 9), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(pixel(ok, 1, 1), GetSysColor(COLOR_3DLIGHT));
  SendMessage(ok, BM_SETSTATE, TRUE, 0);
  EXPECT_EQ(SendMessage(ok, BM_GETSTATE, 0, 0) & BST_PUSHED, static_cast<LRESULT>(BST_PUSHED));
  // The corner just inside the frame turns from light to shadow, which is what makes the face look
  // sunken.
  EXPECT_EQ(pixel(ok, 1, 1), GetSysColor(COLOR_3DSHADOW));
  // The button is still pushed here. Without the default frame its sunken edge moves out to row 0,
  // where the black line was.
  SendMessage(ok, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
  EXPECT_EQ(pixel(ok, 50, 0), GetSysColor(COLOR_3DSHADOW));
}

TEST_F(ButtonTest, ACheckedBoxHasInkAtItsCentreAndADisabledLabelIsGrey) {
  // The 13 x 13 box sits at the left, centred in the 18-pixel height.
  EXPECT_EQ(pixel(check, 6, 9), GetSysColor(COLOR_WINDOWTEXT));
  SendMessage(check, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(pixel(check, 6, 9), GetSysColor(COLOR_WINDOW));
  // The label starts 4 pixels after the box; the fixed face inks from column 1 of its cell.
  EXPECT_EQ(pixel(check, 13 + 4 + 1, 9), GetSysColor(COLOR_BTNTEXT));
  // The same label pixel is read before and after disabling, at column 13 + 4 + 1 = 18, so only
  // the colour can differ.
  EnableWindow(check, FALSE);
  EXPECT_EQ(pixel(check, 13 + 4 + 1, 9), GetSysColor(COLOR_GRAYTEXT));
  HWND label = make(SS_LEFT, 150, 60, 400, "Label", kStaticClassName);
  EnableWindow(label, FALSE);
  EXPECT_EQ(pixel(label, 1, 3), GetSysColor(COLOR_GRAYTEXT));
}

TEST_F(ButtonTest, AGroupBoxFrameIsEtchedAndBrokenByItsText) {
  HWND group = make(BS_GROUPBOX, 150, 100, 500, "Grp");
  // The frame runs at half the text height (6); the text covers it from x = 10.
  EXPECT_EQ(pixel(group, 4, 6), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(pixel(group, 4, 7), GetSysColor(COLOR_3DHILIGHT));
  // Column 12 lies within the text, so the frame line must be interrupted there.
  EXPECT_NE(pixel(group, 12, 6), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(pixel(group, 0, 12), GetSysColor(COLOR_3DSHADOW));
  // A group box is only decoration: a click on it sends the parent nothing.
  SendMessage(group, BM_CLICK, 0, 0);
  EXPECT_TRUE(seen->empty());
}

TEST_F(ButtonTest, AKindNotOfferedIsRefused) {
  // Clearing the error first makes sure the value read below was set by the refused creation and
  // not by an earlier call.
  SetLastError(0);
  EXPECT_EQ(CreateWindowEx(0, kButtonClassName, "", WS_CHILD | 0xB, 0, 0, 10, 10, parent, 9, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ButtonTest, ARadioCircleShowsItsDotOnlyWhenChecked) {
  // The dot and the empty circle are probed at the same spot, (6, 9), on a checked and an
  // unchecked radio.
  EXPECT_EQ(pixel(radios[0], 6, 9), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(pixel(radios[1], 6, 9), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(pixel(radios[1], 0, 0), GetSysColor(COLOR_3DFACE));  // outside the circle
}

}  // namespace
