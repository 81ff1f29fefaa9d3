// The go-to dialog on a real X server: opened modally it is a top-level window that shows what
// the window layer drew, and the server's input drives it as a script does.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/user/dialog.h"
#include "platform/user/sys_color.h"
#include "platform/user/window.h"
#include "solvarine/dialogs/goto_dlg.h"
#include "solvarine/dialogs/tests/table_dialog_fixture.h"
// Last: the X headers' macros would meet our names, and their Font type our class of that name.
#define Font XServerFont
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "platform/user/x11/tests/x11_test_support.h"
#undef Font

namespace {

using platform::DialogStep;
using x11test::Ours;

// The go-to dialog noting each command it receives: (id, notification).
class NotedGotoDlg : public GotoDlg {
 public:
  using GotoDlg::GotoDlg;
  std::vector<std::pair<int, int>> commands;

 protected:
  LRESULT DialogMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    if (message == WM_COMMAND) commands.push_back({LOWORD(wParam), HIWORD(wParam)});
    return GotoDlg::DialogMessage(message, wParam, lParam, handled);
  }
};

class GotoDlgOnX11 : public slvtest::TableDialogFixture {
 protected:
  void SetUp() override {
    // The server is chosen before the fixture makes any window.
    SKIP_WITHOUT_X_SERVER(x11test::Server());
    TableDialogFixture::SetUp();
    NameBtn = true;
  }
  void TearDown() override {
    for (MvNames* n : {rowNames, columnNames, rowNumbers, columnNumbers}) n->Release();
    if (x11test::Server().Available()) TableDialogFixture::TearDown();
  }
  // Runs the dialog with the steps; the pair it answered, and its commands in order.
  std::pair<std::vector<ULONG>, std::vector<std::pair<int, int>>> run(const std::vector<DialogStep>& steps,
                                                                        int* closedWith) {
    platform::QueueDialogScript(kGotoDlgTemplate, steps);
    ULONG pair[2] = {7, 7};
    NotedGotoDlg dialog(pair, rowNames, columnNames, rowNumbers, columnNumbers, nullptr, nullptr);
    *closedWith = dialog.Execute();
    return {{pair[0], pair[1]}, dialog.commands};
  }

  MvNames* rowNames = slvtest::names({"S1", "S2", "S3", "S4"});
  MvNames* columnNames = slvtest::names({"alpha", "Gamma", "beta", "Bravo"});
  MvNames* rowNumbers = slvtest::names({"1", "2", "3", "4"});
  MvNames* columnNumbers = slvtest::names({"1", "2", "3", "4"});
};

POINT centreOf(HWND dialog, int id) {
  RECT r;
  GetWindowRect(GetDlgItem(dialog, id), &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The server's input, taken into the window layer's queue for the dialog's loop to run.
void fakeClick(POINT screen) {
  ::Display* d = Ours();
  XTestFakeMotionEvent(d, DefaultScreen(d), screen.x, screen.y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  platform::x11::ReadEvents();
}

void fakeKey(KeySym key) {
  ::Display* d = Ours();
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), True, CurrentTime);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, key), False, CurrentTime);
  XSync(d, False);
  platform::x11::ReadEvents();
}

// A COLORREF as the server's 24-bit pixel.
uint32_t serverPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

bool holdsInOrder(const std::vector<std::pair<int, int>>& seen, const std::vector<std::pair<int, int>>& wanted) {
  size_t k = 0;
  for (const auto& s : seen)
    if (k < wanted.size() && s == wanted[k]) ++k;
  return k == wanted.size();
}

TEST_F(GotoDlgOnX11, ATopLevelWindowShowingItsSurfacesDrivenByTheServersInputAsAScriptDrivesIt) {
  int closed = 0;
  // Should the input miss, the dialog is cancelled rather than left waiting.
  auto giveUp = DialogStep::Inspect([](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); });
  // The script: numbers, "3" typed into the column edit, the third row picked, Enter.
  auto scripted = run({DialogStep::Click(207), DialogStep::Type(201, "3"), DialogStep::SelectItems(204, {2}),
                       DialogStep::Key(VK_RETURN), giveUp},
                      &closed);
  ASSERT_EQ(closed, IDOK);
  EXPECT_EQ(scripted.first[1], 3u);
  NameBtn = true;

  bool topLevel = false, sameImage = false, placed = false, rowShown = false;
  auto look = DialogStep::Inspect([&](HWND dialog) {
    x11test::Settle();
    ::Window xid = platform::x11::XWindowOf(dialog);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (xid && XQueryTree(Ours(), xid, &root, &parent, &children, &count)) {
      topLevel = parent == root;
      if (children) XFree(children);
    }
    // Where the server shows the window is where the window layer put it.
    RECT r;
    GetWindowRect(dialog, &r);
    XWindowAttributes a;
    int x = -1, y = -1;
    ::Window child = 0;
    XGetWindowAttributes(Ours(), xid, &a);
    XTranslateCoordinates(Ours(), xid, root, 0, 0, &x, &y, &child);
    placed = x == r.left && y == r.top && a.width == r.right - r.left && a.height == r.bottom - r.top;
    sameImage = x11test::SameImage(x11test::Shown(dialog), x11test::Composed(dialog));
    EXPECT_TRUE(sameImage) << x11test::SameImage(x11test::Shown(dialog), x11test::Composed(dialog)).message();
    XSetInputFocus(Ours(), xid, RevertToParent, CurrentTime);
    XSync(Ours(), False);
  });
  auto clickOn = [](int id) { return DialogStep::Inspect([id](HWND d) { fakeClick(centreOf(d, id)); }); };
  auto clickRow = DialogStep::Inspect([](HWND d) {
    RECT line;
    SendDlgItemMessage(d, 204, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&line));
    POINT p{(line.left + line.right) / 2, (line.top + line.bottom) / 2};
    ClientToScreen(GetDlgItem(d, 204), &p);
    fakeClick(p);
  });
  // The picked line is drawn highlighted where the test computes it, on the server.
  auto checkRow = DialogStep::Inspect([&](HWND d) {
    x11test::Settle();
    RECT line;
    SendDlgItemMessage(d, 204, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&line));
    POINT p{line.right - 2, (line.top + line.bottom) / 2};
    ClientToScreen(GetDlgItem(d, 204), &p);
    RECT r;
    GetWindowRect(d, &r);
    x11test::Image shown = x11test::Shown(d);
    uint32_t got = shown.at(p.x - r.left, p.y - r.top);
    rowShown = got == serverPixel(GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(rowShown) << std::hex << got;
  });
  auto key = [](KeySym k) { return DialogStep::Inspect([k](HWND) { fakeKey(k); }); };
  auto driven = run({look, clickOn(207), clickOn(201), key(XK_3), clickRow, checkRow, key(XK_Return), giveUp},
                    &closed);
  EXPECT_TRUE(topLevel);
  EXPECT_TRUE(placed);
  EXPECT_TRUE(rowShown);
  EXPECT_EQ(closed, IDOK);
  EXPECT_TRUE(holdsInOrder(driven.second, {{207, BN_CLICKED}, {201, EN_UPDATE}, {204, LBN_SELCHANGE}, {IDOK, BN_CLICKED}}))
      << driven.second.size() << " commands";
  EXPECT_EQ(driven.first, scripted.first);
  EXPECT_FALSE(NameBtn);
}

}  // namespace
