/*
 * Makes dialogs from templates, runs the modal ones and answers the messages a dialog's procedure
 * leaves. createDialog hands the new state over through a thread-local pointer; the first message
 * to reach DefDlgProc moves it into a map keyed by window, where it stays until WM_NCDESTROY.
 * DialogBoxOfClass adds the modal part: it disables the owner's top-level window, loops until
 * EndDialog marks the state ended, and then destroys the dialog. A dialog procedure may destroy
 * its own window, so the state is looked up again after it has run.
 */
#include "platform/user/dialog.h"

#include <cctype>
#include <cstdio>
#include <map>

#include "platform/kernel/last_error.h"
#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog_script.h"
#include "platform/user/dialog_state.h"
#include "platform/user/edit_control.h"
#include "platform/user/list_box.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "platform/user/sys_color.h"

namespace {

// A std::map keeps its elements in place, so a state pointer stays good while other dialogs come
// and go, until its own entry is erased.
std::map<HWND, platform::DialogState>& dialogs() {
  static auto* m = new std::map<HWND, platform::DialogState>;
  return *m;
}

// The state of the dialog being made, until its first message binds it to its window.
thread_local platform::DialogState* pending = nullptr;

// A window that already has a state is found first, so messages to an older dialog cannot take the
// pending state of one being made. Null when there is neither.
platform::DialogState* bind(HWND hwnd) {
  auto it = dialogs().find(hwnd);
  if (it != dialogs().end()) return &it->second;
  if (!pending) return nullptr;
  platform::DialogState* s = &(dialogs()[hwnd] = *pending);
  delete pending;
  pending = nullptr;
  return s;
}

void registerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterButtonControlClass();
  RegisterEditControlClass();
  RegisterStaticControlClass();
  RegisterListBoxControlClass();
  RegisterComboBoxControlClass();
  RegisterScrollBarControlClass();
  WNDCLASS wc{0, DefDlgProc, 0, 0, GetSysColorBrush(COLOR_3DFACE), kDialogClassName};
  RegisterClass(&wc);
}

// A class nobody registered is the standard dialog class under that name.
const char* classFor(const std::string& name) {
  // The result may point into name's own buffer, so name must outlive its use.
  if (name.empty()) return kDialogClassName;
  WNDCLASS wc;
  if (!GetClassInfo(0, name.c_str(), &wc)) {
    wc = WNDCLASS{0, DefDlgProc, 0, 0, GetSysColorBrush(COLOR_3DFACE), name.c_str()};
    RegisterClass(&wc);
  }
  return name.c_str();
}

std::string upper(const std::string& s) {
  std::string r(s);
  // toupper is undefined for negative values, which a plain char above 127 can be; hence the cast.
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// The first default push button in template order wins. Without one the answer is IDOK, whether or
// not the template has a control of that id.
int defaultIdOf(const DialogTemplate& t) {
  for (const auto& item : t.items)
    if (upper(item.className) == kButtonClassName && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return item.id;
  return IDOK;
}

// The dialog's place: a child's in its parent's client area, a popup's from its owner's client
// origin on the screen (centred on the owner, or the screen, with DS_CENTER).
RECT placeOf(const DialogTemplate& t, HWND owner, RECT pixels) {
  if (t.style & WS_CHILD) return pixels;
  int width = pixels.right - pixels.left, height = pixels.bottom - pixels.top;
  POINT at{pixels.left, pixels.top};
  if (t.style & DS_CENTER) {
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &area);
    // An owner from 100 to 500 across and a dialog 200 wide give 100 + (400 - 200) / 2 = 200. A
    // dialog wider than the area overhangs it on both sides.
    at = POINT{area.left + (area.right - area.left - width) / 2, area.top + (area.bottom - area.top - height) / 2};
  } else if (owner) {
    ClientToScreen(owner, &at);
  }
  return RECT{at.x, at.y, at.x + width, at.y + height};
}

bool makeControls(HWND dialog, const DialogTemplate& t, HINSTANCE module, HFONT font, SIZE base) {
  for (const auto& item : t.items) {
    // The right and bottom edges are mapped, not cx and cy; the pixel size is the difference of
    // the mapped edges.
    RECT r = platform::MapDialogUnits(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, base);
    std::string cls = upper(item.className);
    // The standard classes match in any letter case and are made under their upper-case names;
    // another class keeps the template's spelling.
    bool standard = cls == "BUTTON" || cls == "EDIT" || cls == "STATIC" || cls == "LISTBOX" || cls == "COMBOBOX" ||
                    cls == "SCROLLBAR";
    HWND c = CreateWindowEx(item.exStyle, standard ? cls.c_str() : item.className.c_str(), item.text.c_str(),
                            item.style | WS_CHILD, r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                            static_cast<HMENU>(item.id), module, nullptr);
    // The first failure stops the work. Controls already made go with the dialog, which
    // createDialog destroys.
    if (!c) {
      std::fprintf(stderr, "dialog: control %d of class \"%s\" could not be made\n", item.id, item.className.c_str());
      return false;
    }
    SendMessage(c, WM_SETFONT, font, FALSE);
    platform::DialogStateOf(dialog)->order.push_back(c);
  }
  return true;
}

void initDialog(HWND dialog, LPARAM param) {
  platform::DialogState* s = platform::DialogStateOf(dialog);
  HWND first = GetNextDlgTabItem(dialog, 0, FALSE);
  // The procedure is called directly. Zero from it means it has set the focus itself; a dialog
  // without a procedure counts as TRUE. The IsWindow check below covers a procedure that destroyed
  // the control.
  LRESULT focus = s->proc ? s->proc(dialog, WM_INITDIALOG, first, param) : TRUE;
  if (focus && first && IsWindow(first)) platform::FocusDialogControl(dialog, first);
}

HWND createDialog(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param, bool modal,
                  const char* className) {
  const DialogTemplate* found = FindDialogTemplate(module, name);
  if (!found) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  // A copy, so that the class name given by the caller does not change the stored template.
  DialogTemplate t = *found;
  if (className) t.className = className;
  registerClasses();
  LOGFONTA lf = platform::DialogTemplateFont(t);
  HFONT font = CreateFontIndirectA(&lf);
  // Dialog units are measured in the dialog's font, so the font has to exist before any place or
  // size is worked out.
  SIZE base = platform::DialogBaseUnitsOf(font);
  RECT place = placeOf(t, owner, platform::MapDialogUnits(RECT{t.x, t.y, t.x + t.cx, t.y + t.cy}, base));
  // Visibility is held back until the controls exist and WM_INITDIALOG has run; the template's own
  // flag is read again further down.
  DWORD style = t.style & ~WS_VISIBLE;
  if (!(style & WS_CHILD)) style |= WS_POPUP;
  auto* s = new platform::DialogState;
  s->proc = proc;
  s->param = param;
  s->templateName = name;
  s->font = font;
  s->defId = defaultIdOf(t);
  s->modal = modal;
  delete pending;
  pending = s;
  HWND dialog = CreateWindowEx(t.exStyle, classFor(t.className), t.caption.c_str(), style, place.left, place.top,
                               place.right - place.left, place.bottom - place.top, owner, 0, module, nullptr);
  // Still pending means no message reached DefDlgProc during creation. A window that exists gets
  // its state now; otherwise the state is freed. Once bound, s has been freed by bind and must not
  // be followed.
  if (pending == s) {
    if (dialog) bind(dialog);
    else delete s;
    pending = nullptr;
  }
  if (!dialog) {
    DeleteObject(font);
    return 0;
  }
  if (!makeControls(dialog, t, module, font, base)) {
    // DestroyWindow may change the last error, so the reason the control failed is kept across it.
    // The font is deleted in WM_NCDESTROY.
    DWORD error = GetLastError();
    DestroyWindow(dialog);
    SetLastError(error);
    return 0;
  }
  initDialog(dialog, param);
  if (!IsWindow(dialog)) return 0;
  // A modal dialog is shown even if its template lacks WS_VISIBLE.
  if (modal || (t.style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOW);
  // A new dialog is wholly unpainted: its face is drawn the first time it paints.
  InvalidateRect(dialog, nullptr, TRUE);
  return dialog;
}

// Climbs from a child window to the window that holds it, since disabling only the child would
// leave the rest of that window usable. 0 stays 0.
HWND topLevelOf(HWND hwnd) {
  while (hwnd && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && GetParent(hwnd)) hwnd = GetParent(hwnd);
  return hwnd;
}

// Runs the dialog's loop until it ends: its messages, then a script step whenever the queue is
// empty, then, with no one to ask, the close; a dialog that refuses to close is cancelled.
void runModal(HWND dialog, const std::vector<platform::DialogStep>& steps) {
  size_t next = 0;
  bool closing = false;
  for (;;) {
    // Looked up anew each turn, because a message or step of the last turn may have ended or
    // destroyed the dialog.
    platform::DialogState* s = platform::DialogStateOf(dialog);
    if (!s || s->ended) return;
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Posted again so that the loop outside this one also sees the quit.
        PostQuitMessage(static_cast<int>(msg.wParam));
        EndDialog(dialog, IDCANCEL);
        return;
      }
      if (!IsDialogMessage(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    } else if (next < steps.size()) {
      // A step that fails is noted by its index, and the script goes on with the next one.
      if (!platform::RunDialogStep(dialog, steps[next])) s->failedSteps.push_back(next);
      ++next;
    } else if (platform::DialogsWaitForUser()) {
      WaitMessage();
    } else if (!closing) {
      // WM_CLOSE is posted only once. If the queue runs empty again with the dialog still open,
      // the last branch cancels it.
      closing = true;
      PostMessage(dialog, WM_CLOSE, 0, 0);
    } else {
      std::fprintf(stderr, "dialog \"%s\": refused to close with no one to answer it; cancelled\n",
                   s->templateName.c_str());
      EndDialog(dialog, IDCANCEL);
    }
  }
}

}  // namespace

intptr_t DialogBoxParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
  return platform::DialogBoxOfClass(module, name, owner, proc, param, nullptr);
}

HWND CreateDialogParam(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param) {
  return platform::CreateDialogOfClass(module, name, owner, proc, param, nullptr);
}

intptr_t platform::DialogBoxOfClass(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param,
                                    const char* className) {
  HWND top = topLevelOf(owner);
  std::vector<platform::DialogStep> steps;
  if (name && FindDialogTemplate(module, name)) platform::TakeDialogScript(name, &steps);
  HWND dialog = createDialog(module, name, owner, proc, param, true, className);
  if (!dialog) return -1;
  // EnableWindow answers nonzero if the window was already disabled. Such an owner, for instance
  // one under an outer modal dialog, is then left disabled at the end.
  bool reenable = top && !EnableWindow(top, FALSE);
  runModal(dialog, steps);
  platform::DialogState* s = platform::DialogStateOf(dialog);
  // No state means the dialog was destroyed without EndDialog, which counts as a cancel.
  intptr_t result = s ? s->result : IDCANCEL;
  // The owner is enabled before the dialog goes, since a disabled window cannot take the focus;
  // SetFocus follows once the dialog is destroyed.
  if (reenable) EnableWindow(top, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (reenable) SetFocus(top);
  return result;
}

HWND platform::CreateDialogOfClass(HINSTANCE module, const char* name, HWND owner, DLGPROC proc, LPARAM param,
                                   const char* className) {
  return createDialog(module, name, owner, proc, param, false, className);
}

// Only marks and hides the dialog: a modal loop sees the mark on its next turn, and the window
// still exists on return.
BOOL EndDialog(HWND dialog, intptr_t result) {
  platform::DialogState* s = platform::DialogStateOf(dialog);
  if (!s) return FALSE;
  // A second call can change the result, but the run is recorded only once, with the first.
  if (!s->recorded) {
    s->recorded = true;
    platform::RecordDialogRun(dialog, result, s->failedSteps);
  }
  s->ended = true;
  s->result = result;
  ShowWindow(dialog, SW_HIDE);
  return TRUE;
}

namespace {

// A disabled Cancel button blocks the close. Without such a button the command is still sent, with
// 0 as its control.
void pressCancel(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) return;
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(cancel));
}

void setDefaultId(HWND dialog, platform::DialogState& s, int id) {
  // Going from 1 to 2 makes button 1 plain and then button 2 the default. Controls that are not
  // push buttons are passed over, yet the new id is kept either way.
  for (int old : {s.defId, id}) {
    HWND b = GetDlgItem(dialog, old);
    if (!b || !(platform::DialogCode(b) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) continue;
    SendMessage(b, BM_SETSTYLE, old == id ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
  s.defId = id;
}

void nextControl(HWND dialog, WPARAM wParam, LPARAM lParam) {
  HWND target = 0;
  // A nonzero low word of lParam makes wParam the control to focus; otherwise wParam is a
  // direction, nonzero for the previous tab stop.
  if (LOWORD(static_cast<uintptr_t>(lParam))) target = static_cast<HWND>(wParam);
  else target = GetNextDlgTabItem(dialog, platform::DialogChildOf(dialog, GetFocus()), wParam != 0);
  if (target) platform::FocusDialogControl(dialog, target);
}

LRESULT defaultDialogMessage(HWND hwnd, platform::DialogState& s, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETFONT: return static_cast<LRESULT>(s.font);
    case WM_CLOSE: pressCancel(hwnd); return 0;
    case DM_GETDEFID: return static_cast<LRESULT>(MAKELPARAM(s.defId, DC_HASDEFID));
    case DM_SETDEFID: setDefaultId(hwnd, s, static_cast<int>(wParam)); return TRUE;
    case WM_NEXTDLGCTL: nextControl(hwnd, wParam, lParam); return 0;
    case WM_SETFOCUS: {
      // The dialog passes the focus on to the control that had it last or, if that is gone, to the
      // first tab stop.
      HWND to = IsWindow(s.lastFocus) ? s.lastFocus : GetNextDlgTabItem(hwnd, 0, FALSE);
      if (to) platform::FocusDialogControl(hwnd, to);
      return 0;
    }
    case WM_ERASEBKGND: {
      RECT all;
      GetClientRect(hwnd, &all);
      FillRect(static_cast<HDC>(wParam), &all, GetSysColorBrush(COLOR_3DFACE));
      return 1;
    }
    case WM_COMMAND: {
      // A dialog without a procedure closes on its OK and Cancel buttons.
      int id = LOWORD(wParam);
      // A dialog with a procedure has to call EndDialog from that procedure.
      if (!s.proc && HIWORD(wParam) == BN_CLICKED && (id == IDOK || id == IDCANCEL)) EndDialog(hwnd, id);
      return 0;
    }
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  platform::DialogState* s = bind(hwnd);
  if (!s) return DefWindowProc(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    DeleteObject(s->font);
    // The procedure sees this last message while the state is still in the map; its answer is
    // ignored, and the entry is erased right after.
    if (s->proc) s->proc(hwnd, message, wParam, lParam);
    dialogs().erase(hwnd);
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  if (s->proc) {
    intptr_t handled = s->proc(hwnd, message, wParam, lParam);
    s = platform::DialogStateOf(hwnd);
    // A nonzero answer is itself the message's result and skips the default handling. If the
    // procedure destroyed the dialog there is no state left to go on with.
    if (handled || !s) return handled;
  }
  return defaultDialogMessage(hwnd, *s, message, wParam, lParam);
}

namespace platform {

// The pointer leads into the map and is dead after the dialog's WM_NCDESTROY, so do not keep it
// across calls that may destroy the dialog.
DialogState* DialogStateOf(HWND dialog) {
  auto it = dialogs().find(dialog);
  return it == dialogs().end() ? nullptr : &it->second;
}

bool IsDialog(HWND hwnd) { return DialogStateOf(hwnd) != nullptr; }

std::string DialogTemplateName(HWND dialog) {
  DialogState* s = DialogStateOf(dialog);
  return s ? s->templateName : std::string();
}

}  // namespace platform
