/*
 * Runs the colour dialog from a template built in code and registered on first use. Cells are
 * small windows whose colours sit in a map by window handle, and a second map ties an open dialog
 * to the caller's record and the colour now chosen. A press on a cell reaches chooserProc as
 * WM_COMMAND, which sets the current colour and refreshes edits and preview; typing goes the other
 * way, from the edits to the current colour and preview. The caller's record receives the colour
 * on OK.
 */
#include "platform/user/colour_chooser.h"

#include <map>

#include "platform/user/button.h"
#include "platform/user/edit_control.h"
#include "platform/user/static_control.h"

namespace {

constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
constexpr const char* kCellClass = "ColourCell";
constexpr int kBasicCount = 48, kCustomCount = 16;

const COLORREF kBasic[kBasicCount] = {
    RGB(255, 128, 128), RGB(255, 255, 128), RGB(128, 255, 128), RGB(0, 255, 128),   RGB(128, 255, 255),
    RGB(0, 128, 255),   RGB(255, 128, 192), RGB(255, 128, 255), RGB(255, 0, 0),     RGB(255, 255, 0),
    RGB(128, 255, 0),   RGB(0, 255, 64),    RGB(0, 255, 255),   RGB(0, 128, 192),   RGB(128, 128, 192),
    RGB(255, 0, 255),   RGB(128, 64, 64),   RGB(255, 128, 64),  RGB(0, 255, 0),     RGB(0, 128, 128),
    RGB(0, 64, 128),    RGB(128, 128, 255), RGB(128, 0, 64),    RGB(255, 0, 128),   RGB(128, 0, 0),
    RGB(255, 128, 0),   RGB(0, 128, 0),     RGB(0, 128, 64),    RGB(0, 0, 255),     RGB(0, 0, 160),
    RGB(128, 0, 128),   RGB(128, 0, 255),   RGB(64, 0, 0),      RGB(128, 64, 0),    RGB(0, 64, 0),
    RGB(0, 64, 64),     RGB(0, 0, 128),     RGB(0, 0, 64),      RGB(64, 0, 64),     RGB(64, 0, 128),
    RGB(0, 0, 0),       RGB(128, 128, 0),   RGB(128, 128, 64),  RGB(128, 128, 128), RGB(64, 128, 128),
    RGB(192, 192, 192), RGB(64, 64, 64),    RGB(255, 255, 255)};

// What a cell shows, by window.
std::map<HWND, COLORREF>& cellColours() {
  static auto* m = new std::map<HWND, COLORREF>;
  return *m;
}

// The request is the caller's own record, not a copy, so it has to stay alive while the dialog
// runs. The updating flag is set while the program itself fills the edits.
struct Chooser {
  CHOOSECOLOR* request;
  COLORREF current;
  bool updating = false;
};

std::map<HWND, Chooser>& choosers() {
  static auto* m = new std::map<HWND, Chooser>;
  return *m;
}

// A cell fills itself with its colour and reports a press to its dialog as a click.
LRESULT cellProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT all;
      GetClientRect(hwnd, &all);
      HBRUSH brush = CreateSolidBrush(cellColours()[hwnd]);
      FillRect(dc, &all, brush);
      DeleteObject(brush);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), static_cast<LPARAM>(hwnd));
      return 0;
    // The entry goes with the window, so a later window given the same handle value does not start
    // with a stale colour.
    case WM_NCDESTROY: cellColours().erase(hwnd); break;
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// The colour is stored before the repaint is asked for, since WM_PAINT reads it from the map. An
// id without a control is ignored.
void setCell(HWND dialog, int id, COLORREF colour) {
  if (HWND cell = GetDlgItem(dialog, id)) {
    cellColours()[cell] = colour;
    InvalidateRect(cell, nullptr, TRUE);
  }
}

DialogTemplate colourTemplate() {
  constexpr DWORD v = WS_VISIBLE;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME, 0, 20, 20, 222, 186, "Colour", "", "", 8, {}};
  t.items.push_back({-1, "STATIC", v, 0, 5, 4, 100, 9, "&Basic colours:"});
  // Eight cells make a row. Cell 10 is column 2 of row 1, so it lies at x 5 + 2 * 16 = 37 and y 14
  // + 1 * 14 = 28. The first cell alone carries WS_TABSTOP and WS_GROUP.
  for (int i = 0; i < kBasicCount; ++i)
    t.items.push_back({platform::kColourBasicFirst + i, kCellClass, v | (i == 0 ? WS_TABSTOP | WS_GROUP : 0), 0,
                       5 + (i % 8) * 16, 14 + (i / 8) * 14, 13, 11, ""});
  t.items.push_back({-1, "STATIC", v, 0, 5, 100, 100, 9, "&Custom colours:"});
  for (int i = 0; i < kCustomCount; ++i)
    t.items.push_back({platform::kColourCustomFirst + i, kCellClass, v | (i == 0 ? WS_TABSTOP | WS_GROUP : 0), 0,
                       5 + (i % 8) * 16, 110 + (i / 8) * 14, 13, 11, ""});
  const char* labels[] = {"&Red:", "&Green:", "Bl&ue:"};
  // The edit ids are counted up from kColourRedEdit, so the red, green and blue ids must stay
  // consecutive and in this order; readEdits relies on the same.
  for (int i = 0; i < 3; ++i) {
    t.items.push_back({-1, "STATIC", v | SS_RIGHT, 0, 136, 16 + i * 16, 30, 9, labels[i]});
    t.items.push_back({platform::kColourRedEdit + i, "EDIT", v | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0, 170, 14 + i * 16,
                       30, 12, ""});
  }
  t.items.push_back({platform::kColourPreview, kCellClass, v, 0, 140, 70, 60, 30, ""});
  t.items.push_back({IDOK, "BUTTON", v | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 0, 5, 150, 50, 14, "OK"});
  t.items.push_back({IDCANCEL, "BUTTON", v | WS_TABSTOP | BS_PUSHBUTTON, 0, 60, 150, 50, 14, "Cancel"});
  return t;
}

void registerOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc{0, cellProc, 0, 0, 0, kCellClass};
  RegisterClass(&wc);
  RegisterDialogTemplate(0, platform::kChooseColorTemplate, colourTemplate());
}

void show(HWND dialog, Chooser& c) {
  // The flag makes chooserProc ignore EN_CHANGE while the edits are half filled. Going from black
  // to 255, 128, 64, a change handled after the first edit would read 255, 0, 0 into c.current,
  // and the green and blue still to be written would be lost.
  c.updating = true;
  SetDlgItemInt(dialog, platform::kColourRedEdit, GetRValue(c.current), FALSE);
  SetDlgItemInt(dialog, platform::kColourGreenEdit, GetGValue(c.current), FALSE);
  SetDlgItemInt(dialog, platform::kColourBlueEdit, GetBValue(c.current), FALSE);
  c.updating = false;
  setCell(dialog, platform::kColourPreview, c.current);
}

// The edits make the colour while each holds 0 to 255.
void readEdits(HWND dialog, Chooser& c) {
  UINT parts[3];
  for (int i = 0; i < 3; ++i) {
    BOOL ok = FALSE;
    parts[i] = GetDlgItemInt(dialog, platform::kColourRedEdit + i, &ok, FALSE);
    // A part that cannot be read, or one such as 300, ends the attempt before anything is stored.
    // The last valid colour and its preview remain, and OK returns that colour.
    if (!ok || parts[i] > 255) return;
  }
  c.current = RGB(static_cast<BYTE>(parts[0]), static_cast<BYTE>(parts[1]), static_cast<BYTE>(parts[2]));
  setCell(dialog, platform::kColourPreview, c.current);
}

void initialise(HWND dialog, CHOOSECOLOR* request) {
  // Without CC_RGBINIT the choice starts at black. The entry must be in the map before commands
  // arrive, because chooserProc turns down those of a dialog it does not find there.
  Chooser& c = choosers()[dialog] = Chooser{request, (request->Flags & CC_RGBINIT) ? request->rgbResult : 0};
  for (int i = 0; i < kBasicCount; ++i) setCell(dialog, platform::kColourBasicFirst + i, kBasic[i]);
  // With no custom colours given, the cells show white.
  for (int i = 0; i < kCustomCount; ++i)
    setCell(dialog, platform::kColourCustomFirst + i, request->lpCustColors ? request->lpCustColors[i] : RGB(255, 255, 255));
  for (int id = platform::kColourRedEdit; id <= platform::kColourBlueEdit; ++id)
    SendDlgItemMessage(dialog, id, EM_LIMITTEXT, 3, 0);
  show(dialog, c);
}

intptr_t chooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    initialise(dialog, reinterpret_cast<CHOOSECOLOR*>(lParam));
    return TRUE;
  }
  if (message == WM_NCDESTROY) choosers().erase(dialog);
  // The lookup by count avoids making an empty entry, with a null request, for a dialog that was
  // not initialised or is already gone.
  if (message != WM_COMMAND || !choosers().count(dialog)) return FALSE;
  Chooser& c = choosers()[dialog];
  int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id >= platform::kColourBasicFirst && id < platform::kColourBasicFirst + kBasicCount) {
    c.current = kBasic[id - platform::kColourBasicFirst];
    show(dialog, c);
  } else if (id >= platform::kColourCustomFirst && id < platform::kColourCustomFirst + kCustomCount) {
    // Read from the cell and not from lpCustColors, which may be null; the cell then holds the
    // white put there by initialise.
    c.current = cellColours()[GetDlgItem(dialog, id)];
    show(dialog, c);
  } else if (id >= platform::kColourRedEdit && id <= platform::kColourBlueEdit && code == EN_CHANGE) {
    if (!c.updating) readEdits(dialog, c);
  } else if (id == IDOK && code == BN_CLICKED) {
    // The record is written here alone, so cancelling leaves the caller's rgbResult as it was.
    c.request->rgbResult = c.current;
    EndDialog(dialog, IDOK);
  } else if (id == IDCANCEL && code == BN_CLICKED) {
    EndDialog(dialog, IDCANCEL);
  } else {
    return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL ChooseColor(CHOOSECOLOR* choose) {
  // The size must match exactly; otherwise the call fails before a dialog is made.
  if (!choose || choose->lStructSize != sizeof(CHOOSECOLOR)) return FALSE;
  registerOnce();
  return DialogBoxParam(0, platform::kChooseColorTemplate, choose->hwndOwner, chooserProc,
                        reinterpret_cast<LPARAM>(choose)) == IDOK;
}

namespace platform {

// Cells run from 0 to 47; any other number gives CLR_INVALID.
COLORREF BasicColour(int cell) { return cell >= 0 && cell < kBasicCount ? kBasic[cell] : CLR_INVALID; }

}  // namespace platform
