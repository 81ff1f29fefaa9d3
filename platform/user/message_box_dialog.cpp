#include "platform/user/message_box_dialog.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/edit_control.h"  // WM_COMMAND
#include "platform/user/message_box_icon.h"
#include "platform/user/static_control.h"

namespace {

constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
constexpr int kMargin = 7, kIconSize = 21, kGap = 7, kMaxTextWidth = 240, kButtonWidth = 50, kButtonHeight = 14,
              kButtonGap = 4;

struct Button {
  int id;
  const char* text;
};

std::vector<Button> buttonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

// The button Escape and the system close press: 0 for a box without one.
int cancellingOf(UINT style) {
  for (const Button& b : buttonsOf(style))
    if (b.id == IDCANCEL) return IDCANCEL;
  return (style & MB_TYPEMASK) == MB_OK ? IDOK : 0;
}

int unitsAcross(int pixels, LONG base) { return static_cast<int>((pixels * 4 + base - 1) / base); }
int unitsDown(int pixels, LONG base) { return static_cast<int>((pixels * 8 + base - 1) / base); }

// The widest line of the text as the static control lays it out unwrapped.
int widestLine(HFONT font, const std::string& text) {
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, font);
  int widest = 0;
  for (size_t from = 0;;) {
    size_t end = text.find('\n', from), stop = end == std::string::npos ? text.size() : end;
    if (stop > from && text[stop - 1] == '\r') --stop;
    SIZE size{0, 0};
    GetTextExtentPoint32A(dc, text.data() + from, static_cast<int>(stop - from), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  return widest;
}

// The height the text takes at the width, measured by a static control of its own.
int textHeight(HFONT font, const std::string& text, int width) {
  RegisterStaticControlClass();
  HWND probe = CreateWindowEx(0, kStaticClassName, text.c_str(), WS_POPUP | SS_LEFT | SS_NOPREFIX, 0, 0, width, 1, 0,
                              0, 0, nullptr);
  if (!probe) return 0;
  SendMessage(probe, WM_SETFONT, font, FALSE);
  int height = StaticControlTextHeight(probe, width);
  DestroyWindow(probe);
  return height;
}

DialogTemplate boxTemplate(const platform::MessageBoxRequest& box) {
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME | DS_CENTER, 0, 0, 0, 0, 0, box.caption, "", "", 8,
                   {}};
  LOGFONTA lf = platform::DialogTemplateFont(t);
  HFONT font = CreateFontIndirectA(&lf);
  SIZE base = platform::DialogBaseUnitsOf(font);
  const int maxPixels = kMaxTextWidth * base.cx / 4;
  const int textPixels = std::min(widestLine(font, box.text), maxPixels);
  const int textWidth = unitsAcross(textPixels, base.cx);
  const int textHeightUnits = unitsDown(textHeight(font, box.text, textWidth * base.cx / 4), base.cy);
  DeleteObject(font);

  constexpr DWORD v = WS_VISIBLE;
  const char* icon = platform::MessageBoxIconName(box.style);
  const int textLeft = kMargin + (icon ? kIconSize + kGap : 0);
  const int content = std::max(icon ? kIconSize : 0, textHeightUnits);
  if (icon) t.items.push_back({platform::kMessageBoxIcon, platform::kMessageBoxIconClass, v, 0, kMargin, kMargin,
                               kIconSize, kIconSize, icon});
  t.items.push_back({platform::kMessageBoxText, kStaticClassName, v | SS_LEFT | SS_NOPREFIX, 0, textLeft,
                     kMargin + (content - textHeightUnits) / 2, textWidth, textHeightUnits, box.text});
  const std::vector<Button> buttons = buttonsOf(box.style);
  const int count = static_cast<int>(buttons.size());
  const int row = count * kButtonWidth + (count - 1) * kButtonGap;
  t.cx = std::max(textLeft + textWidth + kMargin, row + 2 * kMargin);
  const int top = kMargin + content + kGap;
  t.cy = top + kButtonHeight + kMargin;
  for (int i = 0; i < count; ++i) {
    DWORD style = v | WS_TABSTOP | (i == 0 ? WS_GROUP | BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    t.items.push_back({buttons[static_cast<size_t>(i)].id, kButtonClassName, style, 0,
                       (t.cx - row) / 2 + i * (kButtonWidth + kButtonGap), top, kButtonWidth, kButtonHeight,
                       buttons[static_cast<size_t>(i)].text});
  }
  return t;
}

struct Running {
  UINT style;
  int closing;  // the answer of a closed box
};

std::map<HWND, Running>& running() {
  static auto* m = new std::map<HWND, Running>;
  return *m;
}

intptr_t boxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    running()[dialog] = *reinterpret_cast<const Running*>(lParam);
    // A new window has nothing to paint until asked: the mark and the text are drawn once.
    for (int id : {platform::kMessageBoxIcon, platform::kMessageBoxText})
      if (HWND control = GetDlgItem(dialog, id)) InvalidateRect(control, nullptr, TRUE);
    return TRUE;
  }
  if (message == WM_NCDESTROY) running().erase(dialog);
  auto it = running().find(dialog);
  if (it == running().end()) return FALSE;
  const int cancelling = cancellingOf(it->second.style);
  if (message == WM_CLOSE) {
    if (cancelling) EndDialog(dialog, cancelling);
    else if (!platform::DialogsWaitForUser()) EndDialog(dialog, it->second.closing);
    return TRUE;
  }
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  const int id = LOWORD(wParam);
  // Escape comes as Cancel whether the box has that button or not.
  if (id == IDCANCEL && !GetDlgItem(dialog, IDCANCEL)) {
    if (cancelling) EndDialog(dialog, cancelling);
    return TRUE;
  }
  if (GetDlgItem(dialog, id)) EndDialog(dialog, id);
  return TRUE;
}

}  // namespace

namespace platform {

int RunMessageBoxDialog(const MessageBoxRequest& box, int closing) {
  RegisterMessageBoxIconClass();
  // Each box is its own template: a box shown from another's procedure replaces it, and the one
  // running keeps the copy it was made from.
  RegisterDialogTemplate(0, kMessageBoxTemplate, boxTemplate(box));
  Running state{box.style, closing};
  const intptr_t id = DialogBoxParam(0, kMessageBoxTemplate, box.owner, boxProc, reinterpret_cast<LPARAM>(&state));
  if (id < 0) return -1;
  // A loop ended from outside (the program quitting) cancels even a box without Cancel: that box
  // answers as a closed box does.
  for (const Button& b : buttonsOf(box.style))
    if (b.id == id) return static_cast<int>(id);
  return closing;
}

}  // namespace platform
