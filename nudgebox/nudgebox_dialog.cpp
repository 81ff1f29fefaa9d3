#include "nudgebox/nudgebox_dialog.h"

#include <cstring>

#include "platform/user/display.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "platform/user/sys_color.h"

namespace nudgebox {

namespace {

// Window styles the window layer has no names for: a system-modal popup with caption, system
// menu and modal frame that still shows on the taskbar.
constexpr DWORD kPopup = 0x80000000, kCaption = 0x00C00000, kSystemMenu = 0x00080000;
constexpr DWORD kModalFrameEx = 0x00000001, kAppWindowEx = 0x00040000;
constexpr DWORD kSystemModal = 0x00000002;  // the dialog-template flag, kept in the style
constexpr WPARAM kSmallIcon = 0, kLargeIcon = 1;
constexpr int kIconSize = 32;  // the system icon size on this display

// The layout in dialog units turned into pixels for the 8-point dialog font (6 by 13 base units).
constexpr int ToX(int units) { return units * 6 / 4; }
constexpr int ToY(int units) { return units * 13 / 8; }

const char kDialogClass[] = "NudgeboxDialog";
constexpr LONG kDialogFontHeight = -11;  // 8 points at 96 pixels per inch

CNudgeboxDlg* active = nullptr;  // the program shows one dialog at a time

void RegisterClasses(WNDPROC dialog) {
  WNDCLASS wc{};
  if (!GetClassInfo(0, kDialogClass, &wc)) {
    wc.lpfnWndProc = dialog;
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = kDialogClass;
    RegisterClass(&wc);
  }
  RegisterStaticControlClass();
}

HFONT CreateDialogFont() {
  LOGFONTA lf{};
  lf.lfHeight = kDialogFontHeight;
  lf.lfWeight = FW_NORMAL;
  std::strcpy(lf.lfFaceName, "MS Sans Serif");
  return CreateFontIndirectA(&lf);
}

}  // namespace

CNudgeboxDlg::CNudgeboxDlg(const char* title, const char* message)
    : icon_(LoadIcon(0, "NUDGEBOX")), font_(CreateDialogFont()), title_(title), message_(message) {}

CNudgeboxDlg::~CNudgeboxDlg() {
  if (window_) DestroyWindow(window_);
  if (active == this) active = nullptr;
  DestroyIcon(icon_);
  DeleteObject(font_);
}

bool CNudgeboxDlg::Create() {
  if (window_) return true;
  RegisterClasses(DialogProc);
  active = this;
  window_ = CreateWindowEx(kModalFrameEx | kAppWindowEx, kDialogClass, "",
                           kPopup | kCaption | kSystemMenu | kSystemModal, 0, 0, ToX(235), ToY(36), 0, 0,
                           0, nullptr);
  if (!window_) return false;
  // A system-modal box stays above the other windows.
  platform::Display().KeptAbove(window_);
  // The message is shown as written: an '&' in it is text, not a mnemonic.
  text_ = CreateWindowEx(0, kStaticClassName, "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, ToX(7), ToY(7),
                         ToX(221), ToY(22), window_, static_cast<HMENU>(kMessageControl), 0, nullptr);
  SendMessage(text_, WM_SETFONT, static_cast<WPARAM>(font_), FALSE);
  OnInitDialog();
  ShowWindow(window_, SW_SHOW);
  return true;
}

int CNudgeboxDlg::RunModal() {
  MSG msg;
  while (window_ && GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return IDOK;
}

void CNudgeboxDlg::OnInitDialog() {
  SendMessage(window_, WM_SETICON, kLargeIcon, static_cast<LPARAM>(icon_));
  SendMessage(window_, WM_SETICON, kSmallIcon, static_cast<LPARAM>(icon_));
  SetWindowText(window_, title_);
  SetWindowText(text_, message_);
  FitMessage();
}

// A message longer than the two lines the layout leaves room for grows the text and the dialog
// downwards, so nothing of it is cut.
void CNudgeboxDlg::FitMessage() {
  RECT box;
  GetClientRect(text_, &box);
  int extra = StaticControlTextHeight(text_, box.right - box.left) - (box.bottom - box.top);
  if (extra <= 0) return;
  RECT frame;
  GetWindowRect(window_, &frame);
  MoveWindow(text_, ToX(7), ToY(7), box.right - box.left, box.bottom - box.top + extra, FALSE);
  MoveWindow(window_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top + extra, FALSE);
}

void CNudgeboxDlg::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  if (IsIconic(window_)) {
    SendMessage(window_, WM_ICONERASEBKGND, static_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(window_, &client);
    DrawIcon(dc, (client.right - client.left - kIconSize + 1) / 2,
             (client.bottom - client.top - kIconSize + 1) / 2, icon_);
  }
  EndPaint(window_, &ps);
}

LRESULT CNudgeboxDlg::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CNudgeboxDlg* dialog = active && active->window_ == hwnd ? active : nullptr;
  if (dialog) {
    switch (message) {
      case WM_PAINT:
        dialog->OnPaint();
        return 0;
      case WM_QUERYDRAGICON:
        return static_cast<LRESULT>(dialog->icon_);
      case WM_GETFONT:
        return static_cast<LRESULT>(dialog->font_);
      case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        dialog->window_ = 0;
        dialog->text_ = 0;
        break;
      default:
        break;
    }
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace nudgebox
