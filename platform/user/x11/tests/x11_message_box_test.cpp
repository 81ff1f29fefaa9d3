// A message box on a real X server: a top level, transient for its owner, whose pixels are the
// surfaces the window layer composed, answered by a click a user makes.
// gtest comes before the X headers, whose None and Bool macros it would meet.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/message_box.h"
#include "platform/user/message_box_dialog.h"
#include "platform/user/timer.h"
#include "platform/user/x11/tests/x11_test_support.h"

namespace {

using platform::DialogStep;
using x11test::Ours;

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Should the click not arrive, the box is cancelled rather than left waiting.
void giveUp(HWND dialog, UINT, UINT_PTR, DWORD) { EndDialog(dialog, IDCANCEL); }

TEST(X11MessageBox, TheBoxIsTheOwnersTransientShowsItsSurfacesAndAnswersAClickOnYes) {
  SKIP_WITHOUT_X_SERVER(x11test::Server());
  WNDCLASS wc{0, plainProc, 0, 0, 0, "X11MessageBoxFrame"};
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, "X11MessageBoxFrame", "frame", WS_VISIBLE, 10, 10, 500, 400, 0, 0, 0, nullptr);
  x11test::Settle();

  ::Window transientFor = 0, parent = 0;
  platform::QueueDialogScript(platform::kMessageBoxTemplate, {DialogStep::Inspect([&](HWND dialog) {
    SetTimer(dialog, 1, 10000, giveUp);
    x11test::Settle();
    const ::Window xid = platform::x11::XWindowOf(dialog);
    XGetTransientForHint(Ours(), xid, &transientFor);
    ::Window root = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(Ours(), xid, &root, &parent, &children, &count);
    if (children) XFree(children);
    parent = parent == root ? 0 : parent;
    EXPECT_TRUE(x11test::SameImage(x11test::Shown(dialog), x11test::Composed(dialog)));
    RECT yes;
    GetWindowRect(GetDlgItem(dialog, IDYES), &yes);
    XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), (yes.left + yes.right) / 2, (yes.top + yes.bottom) / 2,
                         CurrentTime);
    XTestFakeButtonEvent(Ours(), 1, True, CurrentTime);
    XTestFakeButtonEvent(Ours(), 1, False, CurrentTime);
    XFlush(Ours());
  })});
  EXPECT_EQ(MessageBox(frame, "Save changes to the workspace?", "Solvarine", MB_YESNOCANCEL | MB_ICONQUESTION), IDYES);
  EXPECT_EQ(transientFor, platform::x11::XWindowOf(frame));
  EXPECT_EQ(parent, 0u) << "a top level, a child of the root";
  DestroyWindow(frame);
  x11test::Settle();
}

int answerNo(const platform::MessageBoxRequest&, int) { return IDNO; }

// A run nobody watches (batch mode's hook) answers its boxes at once even on a display.
TEST(X11MessageBox, AHookAnswersAtOnceWithoutAWindow) {
  SKIP_WITHOUT_X_SERVER(x11test::Server());
  platform::MessageBoxHook previous = platform::SetMessageBoxHook(answerNo);
  const ULONG runsBefore = ULONG(platform::DialogRuns().size());
  EXPECT_EQ(MessageBox(0, "Save changes?", "Solvarine", MB_YESNOCANCEL), IDNO);
  EXPECT_EQ(ULONG(platform::DialogRuns().size()), runsBefore);
  platform::SetMessageBoxHook(previous);
}

}  // namespace
