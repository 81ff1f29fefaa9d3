/*
 * Puts an edit control behind a panel whose virtual handlers can veto its input. MvSubEdit
 * receives the window messages, packs them into event records and asks the panel; only a zero
 * answer lets the message go on to the control. MvEditPanel owns the MvSubEdit and forwards text,
 * style, clipboard and line requests to its window. The window exists only after Create: style
 * changes made earlier are kept in the attributes, while requests sent through Send answer 0.
 */
#include "grafon/windows/mv_edit_panel.h"

#include <cstring>

#include "grafon/drawing/font.h"
#include "grafon/windows/mv_edit.h"
#include "grafon/windows/mv_window.h"

namespace {

// The panel's own face: 8-point Arial, variable pitch, Swiss.
LOGFONTA PanelFace() {
  LOGFONTA f{};
  // A negative height asks for the character height rather than the cell height: 8 points at 96
  // dpi is 8 * 96 / 72, about 11 pixels.
  f.lfHeight = -11;
  f.lfWeight = 400;
  f.lfOutPrecision = 3;
  f.lfClipPrecision = 2;
  f.lfQuality = 1;
  f.lfPitchAndFamily = 34;
  std::strcpy(f.lfFaceName, "Arial");
  return f;
}

}  // namespace

MvSubEdit::MvSubEdit(MvEditPanel* panel, MvWindow* owner)
    : TEdit(owner->GetTWindow(), 0, "", 0, 0, 0, 0), panel_(panel), ownerWindow_(owner->GetTWindow()) {}

MvSubEdit::~MvSubEdit() {
  // The window goes first, because it may still be using the last font set until it is destroyed.
  Destroy();
  for (HFONT f : fonts_) DeleteObject(f);
}

void MvSubEdit::KeepFont(HFONT font) {
  // Earlier fonts are kept too, so each call adds one handle that lives until the destructor.
  fonts_.push_back(font);
  SendMessage(GetHandle(), WM_SETFONT, static_cast<WPARAM>(font), TRUE);
}

void MvSubEdit::SetupWindow() {
  // The base runs first, as KeepFont needs a window to send WM_SETFONT to.
  TEdit::SetupWindow();
  LOGFONTA face = PanelFace();
  KeepFont(CreateFontIndirectA(&face));
}

int MvSubEdit::Text(ULONG kind, WPARAM wParam, LPARAM lParam) {
  MvTextEvent e;
  e.kind = kind;
  e.key = static_cast<ULONG>(wParam);
  e.repeatCount = LOWORD(static_cast<uintptr_t>(lParam));
  e.keyFlags = HIWORD(static_cast<uintptr_t>(lParam));
  e.window = this;
  return panel_->TextEvt(e);
}

LRESULT MvSubEdit::Pointer(ULONG kind, UINT message, WPARAM wParam, LPARAM lParam) {
  MvPointerEvent e;
  e.kind = kind;
  RECT mine{}, owner{};
  GetWindowRect(GetHandle(), &mine);
  GetWindowRect(ownerWindow_->GetHandle(), &owner);
  e.x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))) + mine.left - owner.left;
  e.y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))) + mine.top - owner.top;
  e.keyFlags = static_cast<ULONG>(wParam);
  e.window = this;
  if (panel_->PointerEvt(e)) return 0;
  LRESULT result = Control(message, wParam, lParam);
  // The press or double click has already taken the focus by the time the button is released, so
  // the release does not ask for it again.
  if (message != WM_LBUTTONUP) EvSetFocus(0);
  return result;
}

LRESULT MvSubEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      if (!Text(kTextKeyDown, wParam, lParam)) Control(message, wParam, lParam);
      return 0;
    case WM_KEYUP:
    case WM_CHAR:
      if (!Text(message == WM_KEYUP ? kTextKeyUp : kTextChar, wParam, lParam)) Control(message, wParam, lParam);
      // Sent even when the panel kept the message from the control. Key-down does not notify: a
      // typed character is reported by its WM_CHAR, and a key without one, such as Delete, by its
      // WM_KEYUP.
      panel_->Notify(1);
      return 0;
    case WM_LBUTTONDOWN:
      return Pointer(kPointerLeftDown, message, wParam, lParam);
    case WM_LBUTTONUP:
      return Pointer(kPointerLeftUp, message, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      return Pointer(kPointerLeftDouble, message, wParam, lParam);
    default:
      return TEdit::WindowProc(message, wParam, lParam);
  }
}

// The control only stores the panel pointer here. Its window is made later by Create, once a
// derived panel is fully constructed, so that messages reach the derived overrides.
MvEditPanel::MvEditPanel(MvWindow* owner, RECT rect) : control_(new MvSubEdit(this, owner)) {
  control_->Attr.X = rect.left + 1;
  control_->Attr.Y = rect.top + 1;
  control_->Attr.W = rect.right - rect.left - 1;
  control_->Attr.H = rect.bottom - rect.top - 1;
}

MvEditPanel::MvEditPanel(MvWindow* owner, MvRect rect)
    : MvEditPanel(owner, RECT{rect.Left(), rect.Top(), rect.Right(), rect.Bottom()}) {}

MvEditPanel::~MvEditPanel() { delete control_; }

LRESULT MvEditPanel::Send(UINT message, WPARAM wParam, LPARAM lParam) {
  return GetWnd() ? SendMessage(GetWnd(), message, wParam, lParam) : 0;
}

void MvEditPanel::SetSize(RECT rect) { MoveInside(*control_, rect); }

// Uses the rectangle as given, whereas SetSize insets the left and top edges by one pixel. Neither
// repaints.
void MvEditPanel::MoveWindow(MvRect rect) {
  if (GetWnd()) ::MoveWindow(GetWnd(), rect.Left(), rect.Top(), rect.Right() - rect.Left(), rect.Bottom() - rect.Top(),
                                 FALSE);
}

// Text set or inserted by the program does not trigger Notify; among the editing calls here only
// Cut and Paste do.
void MvEditPanel::SetText(const char* text) { SetWindowText(GetWnd(), text); }
int MvEditPanel::GetText(char* buffer, int size) { return GetWindowText(GetWnd(), buffer, size); }
void MvEditPanel::Insert(const char* text) { Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text)); }
void MvEditPanel::Show() { ShowWindow(GetWnd(), SW_SHOWNOACTIVATE); }
void MvEditPanel::Hide() { ShowWindow(GetWnd(), SW_HIDE); }
void MvEditPanel::SetReadOnly(int readOnly) { Send(EM_SETREADONLY, readOnly ? 1 : 0); }

// Before Create the style words live in the framework's attributes.
unsigned MvEditPanel::GetStyle() const {
  return GetWnd() ? static_cast<unsigned>(GetWindowLong(GetWnd(), GWL_STYLE)) : control_->Attr.Style;
}
void MvEditPanel::SetStyle(unsigned style) {
  // The attribute is updated even when the window exists, so it agrees with the last style
  // requested.
  control_->Attr.Style = style;
  if (GetWnd()) SetWindowLong(GetWnd(), GWL_STYLE, static_cast<LONG>(style));
}
unsigned MvEditPanel::GetExStyle() const {
  return GetWnd() ? static_cast<unsigned>(GetWindowLong(GetWnd(), GWL_EXSTYLE)) : control_->Attr.ExStyle;
}
void MvEditPanel::SetExStyle(unsigned style) {
  control_->Attr.ExStyle = style;
  if (GetWnd()) SetWindowLong(GetWnd(), GWL_EXSTYLE, static_cast<LONG>(style));
}

int MvEditPanel::ModifyStyle(unsigned remove, unsigned add, unsigned swpFlags) {
  if (!GetWnd()) return 0;
  unsigned old = GetStyle();
  // Removal comes before addition, so a bit in both masks ends up set: 5 with remove 1 and add 3
  // gives 7. The result is 1 only when the style word changed.
  unsigned style = (old & ~remove) | add;
  if (style == old) return 0;
  SetStyle(style);
  // Windows caches frame data, so a change to border or scroll bar bits needs SWP_FRAMECHANGED in
  // swpFlags to show. The zero position and size are ignored because of the flags added here.
  if (swpFlags) SetWindowPos(GetWnd(), 0, 0, 0, 0, 0, swpFlags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
  return 1;
}

void MvEditPanel::ShowScrollBar(int bar, bool show) { ::ShowScrollBar(GetWnd(), bar, show ? TRUE : FALSE); }
int MvEditPanel::EnableScrollBar(unsigned which, unsigned arrows) {
  return GetWnd() ? ::EnableScrollBar(GetWnd(), which, arrows) : 0;
}
void MvEditPanel::SetTabStops(int count, int* stops) {
  Send(EM_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops));
}

void MvEditPanel::Cut() {
  Send(WM_CUT);
  Notify(1);
}
void MvEditPanel::Copy() { Send(WM_COPY); }
void MvEditPanel::Paste() {
  if (GetWnd()) control_->Paste();
  Notify(1);
}

bool MvEditPanel::HasSelectedText() {
  DWORD start = 0, end = 0;
  Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Without a window both stay 0, which reads as no selection.
  return start < end;
}

int MvEditPanel::GetRect(RECT& rect) { return static_cast<int>(Send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect))); }
int MvEditPanel::GetFirstVisibleLine() { return static_cast<int>(Send(EM_GETFIRSTVISIBLELINE)); }
int MvEditPanel::GetNumLines() { return static_cast<int>(Send(EM_GETLINECOUNT)); }
int MvEditPanel::GetLineLength(int line) { return GetWnd() ? control_->GetLineLength(line) : 0; }
int MvEditPanel::GetLine(char* buffer, int size, int line) {
  return GetWnd() ? static_cast<int>(control_->GetLine(buffer, size, line)) : 0;
}

void MvEditPanel::SetFont(Font& font) {
  // A new handle is built from the description, so the control does not depend on the Font
  // object's own handle. Before Create the call has no effect, and SetupWindow then applies the
  // panel's own face.
  if (GetWnd()) control_->KeepFont(CreateFontIndirectA(&font.GetLogFont()));
}

void MvEditPanel::Invalidate(int) {
  if (!GetWnd()) return;
  RECT r{};
  GetWindowRect(GetWnd(), &r);
  // WM_NCPAINT takes its region in screen coordinates, hence GetWindowRect. Only the frame is
  // redrawn, not the text, and the message goes straight to DefWindowProc, past the control's own
  // WindowProc.
  HRGN frame = CreateRectRgn(r.left - 2, r.top, r.right, r.bottom);
  DefWindowProc(GetWnd(), WM_NCPAINT, static_cast<WPARAM>(frame), 0);
  DeleteObject(frame);
}
