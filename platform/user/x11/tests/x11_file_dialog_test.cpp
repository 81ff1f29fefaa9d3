// The open dialog on a real X server: a transient of its owner that takes typed keys, the
// punctuation of a path among them.
// gtest comes before the X headers, whose None and Bool macros it would meet.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/file_dialog.h"
#include "platform/user/timer.h"
#include "platform/user/x11/tests/x11_test_support.h"
#include "testing/scratch_folder.h"

namespace {

using x11test::Ours;

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Should the typed keys not arrive, the dialog is cancelled rather than left waiting.
void giveUp(HWND dialog, UINT, UINT_PTR, DWORD) { EndDialog(dialog, IDCANCEL); }

void typeKey(KeySym sym) {
  KeyCode code = XKeysymToKeycode(Ours(), sym);
  XTestFakeKeyEvent(Ours(), code, True, CurrentTime);
  XTestFakeKeyEvent(Ours(), code, False, CurrentTime);
}

KeySym symOf(char c) {
  if (c == '/') return XK_slash;
  if (c == '.') return XK_period;
  return static_cast<KeySym>(c);  // lower-case letters
}

TEST(X11FileDialog, TheOpenDialogIsTheOwnersTransientAndAnswersATypedPath) {
  SKIP_WITHOUT_X_SERVER(x11test::Server());
  testkit::ScratchFolder scratch{"x11filedlg"};
  const std::string dir = scratch.Path().string();
  std::filesystem::create_directory(dir + "/sub");
  std::ofstream(dir + "/sub/data.csv") << "1";

  WNDCLASS wc{0, plainProc, 0, 0, 0, "X11FileDialogFrame"};
  RegisterClass(&wc);
  HWND frame = CreateWindowEx(0, "X11FileDialogFrame", "frame", WS_VISIBLE, 10, 10, 500, 400, 0, 0, 0, nullptr);
  x11test::Settle();

  ::Window transientFor = 0;
  platform::QueueDialogScript(platform::kFileOpenTemplate, {platform::DialogStep::Inspect([&](HWND dialog) {
                                XGetTransientForHint(Ours(), platform::x11::XWindowOf(dialog), &transientFor);
                                SetTimer(dialog, 1, 10000, giveUp);
                                XSetInputFocus(Ours(), platform::x11::XWindowOf(dialog), RevertToParent, CurrentTime);
                                for (char c : std::string("sub/data.csv")) typeKey(symOf(c));
                                typeKey(XK_Return);
                                XFlush(Ours());
                              })});
  char file[512] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = frame;
  ofn.lpstrFilter = "Text (*.CSV)\0*.CSV\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  EXPECT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(transientFor, platform::x11::XWindowOf(frame));
  EXPECT_EQ(std::string(file), dir + "/sub/data.csv");
  DestroyWindow(frame);
  x11test::Settle();
}

}  // namespace
