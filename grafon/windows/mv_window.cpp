/*
 * Puts an MvWindow in front of at most one framework window, held in plain_ or mdi_.
 * CreateClassWindow fills one of the two pointers. From then on GetTWindow, Link and
 * GetWindowHandle lead the other methods to that window, while its messages come back through the
 * virtual calls. Before creation and after closing both pointers are null. Most methods then do
 * nothing or pass on a zero handle, but the clipboard copy and the memory DC calls need a live
 * window.
 */
#include "grafon/windows/mv_window.h"

#include "grafon/windows/mv_window_template.h"
#include "platform/owl/application.h"
#include "platform/user/clipboard.h"
#include "velmar/errors/error_manager.h"
#include "velmar/data/mv_name.h"

MvWindow::MvWindow(MvWindow* parent) : parent_(parent) {}

MvWindow::~MvWindow() {
  delete plain_;
  delete mdi_;
}

// Reached when a derived class leaves Paint alone. Unlike the empty optional callbacks, this one
// posts a message, so a class that is painted needs its own override.
void MvWindow::Paint(MvDC&) { err_PostMessage("in MvWindow :: Paint ( MvDC & )"); }

void MvWindow::CreateClassWindow(WindowDescriptor* d, MvName* caption) {
  // One framework window at a time: a second call is ignored until the first window has closed and
  // both pointers are null again.
  if (!d || plain_ || mdi_) return;
  const char* text = caption ? caption->Text() : "";
  // The MDI client is found through the application's main window. If a link of that chain is
  // missing, the client is null: an MDI child is then not created at all, and a plain child
  // without a parent gets a null owner.
  TFrameWindow* frame = d->application ? d->application->GetMainWindow() : nullptr;
  TMDIClient* client = frame ? frame->GetClientWindow() : nullptr;
  if (d->windowType == kMvWndChild) {
    TWindow* owner = parent_ ? parent_->GetTWindow() : client;
    // The pointer is stored before Create, so a callback made during creation, such as
    // SetupWindow, can already reach the window through this object.
    plain_ = new MvBaseWindow(this, owner, *d, text);
    plain_->Create();
    plain_->Invalidate(true);
  } else if (d->windowType == kMvWndMDIChild && client) {
    mdi_ = new MvMDIBaseWindow(this, client, *d, text);
    mdi_->Create();
  }
}

// A window that refuses to close stays ours: left unowned it would still call this object.
void MvWindow::CloseWindow() {
  TWindow* framework = GetTWindow();
  if (!framework) return;
  MvBaseWindow* plain = plain_;
  MvMDIBaseWindow* mdi = mdi_;
  // Cleared before the framework window is asked, so GetTWindow answers null while CanClose and
  // WindowClosing run. A nonzero answer means closed and leaves them null; otherwise the saved
  // pointers go back.
  plain_ = nullptr;
  mdi_ = nullptr;
  if (framework->CloseWindow(0)) return;
  plain_ = plain;
  mdi_ = mdi;
}

MvWindowLink* MvWindow::Link() const {
  // Two returns rather than one conditional expression: the window classes are unrelated pointer
  // types, and each needs its own conversion to the shared base.
  if (plain_) return plain_;
  return mdi_;
}

TWindow* MvWindow::GetTWindow() const {
  if (plain_) return plain_;
  return mdi_;
}

HWND MvWindow::GetWindowHandle() const { return GetTWindow() ? GetTWindow()->GetHandle() : 0; }

MvRect MvWindow::GetClientRect() const {
  // Zeroed first, so a failed call gives an empty rectangle.
  RECT r{0, 0, 0, 0};
  ::GetClientRect(GetWindowHandle(), &r);
  return MvRect(r);
}

// Without its framework window (before creation or after closing) there is no caption or icon.
const char* MvWindow::GetCaption() const { return GetTWindow() ? GetTWindow()->GetCaption() : nullptr; }
void MvWindow::SetCaption(const char* caption) {
  if (GetTWindow()) GetTWindow()->SetCaption(caption);
}
void MvWindow::SetFocus() { ::SetFocus(GetWindowHandle()); }
unsigned MvWindow::GetStyle() const { return static_cast<unsigned>(GetWindowLong(GetWindowHandle(), GWL_STYLE)); }
void MvWindow::SetStyle(unsigned s) { SetWindowLong(GetWindowHandle(), GWL_STYLE, static_cast<LONG>(s)); }
unsigned MvWindow::GetExStyle() const { return static_cast<unsigned>(GetWindowLong(GetWindowHandle(), GWL_EXSTYLE)); }
void MvWindow::SetExStyle(unsigned s) { SetWindowLong(GetWindowHandle(), GWL_EXSTYLE, static_cast<LONG>(s)); }
void MvWindow::ShowScrollBar(int bar, int show) { ::ShowScrollBar(GetWindowHandle(), bar, show); }
void MvWindow::SetIcon(HINSTANCE module, const char* name) {
  if (Link()) Link()->SetIcon(GetWindowHandle(), module, name);
}
void MvWindow::SetIconSm(HINSTANCE module, const char* name) {
  if (Link()) Link()->SetIconSm(GetWindowHandle(), module, name);
}

void MvWindow::SetWindowSize(MvSize& s) {
  if (!plain_) return;
  // MvSize holds edges, not extents: left 10 and right 110 give a width of 100.
  SetWindowPos(GetWindowHandle(), 0, s.left, s.top, s.right - s.left, s.bottom - s.top, SWP_NOZORDER);
}

void MvWindow::ReplaceAcceleratorTable(HACCEL table) {
  if (plain_) plain_->MvWindowLink::ReplaceAcceleratorTable(table);
}

void MvWindow::MoveWindow(MvRect r) {
  if (!GetTWindow()) return;
  // SWP_NOREDRAW leaves the screen as it was, so a caller who wants the new position drawn has to
  // invalidate.
  SetWindowPos(GetWindowHandle(), 0, r.Left(), r.Top(), r.Right() - r.Left(), r.Bottom() - r.Top(),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOREDRAW);
}

void MvWindow::XfrImageToClipboard() {
  HWND self = GetWindowHandle();
  TWindow* owner = Link()->parent;
  // A negative key state means Shift is down. Without an owner the client area is copied even
  // then.
  bool whole = GetKeyState(VK_SHIFT) < 0 && owner;
  HWND source = whole ? owner->GetHandle() : self;
  RECT r{0, 0, 0, 0};
  whole ? GetWindowRect(source, &r) : ::GetClientRect(source, &r);
  // The window DC starts at the frame's corner and the client DC at the client area's, so copying
  // from 0, 0 fits both. Only differences of the rectangle's edges are used, as GetWindowRect
  // answers in screen coordinates.
  HDC sourceDC = whole ? GetWindowDC(source) : GetDC(source);
  HDC mem = CreateCompatibleDC(sourceDC);
  HBITMAP image = CreateCompatibleBitmap(sourceDC, r.right - r.left, r.bottom - r.top);
  HGDIOBJ old = SelectObject(mem, image);
  BitBlt(mem, 0, 0, r.right - r.left, r.bottom - r.top, sourceDC, 0, 0, SRCCOPY);
  // The bitmap has to leave the DC before it can be given to the clipboard or deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(source, sourceDC);
  if (!OpenClipboard(self)) {
    DeleteObject(image);
    return;
  }
  EmptyClipboard();
  // Once the clipboard accepts the bitmap the system owns it; it is deleted here only when
  // refused.
  if (!SetClipboardData(CF_BITMAP, image)) DeleteObject(image);
  CloseClipboard();
}

void MvWindow::CreateMemDC(MvDC& like) { Link()->CreateMemDC(GetWindowHandle(), like); }

void MvWindow::CreateMemDC() {
  MvDC own;
  own.Create(GetWindowHandle());
  CreateMemDC(own);
  // The window's DC only serves as the model; the memory DC stays in the link after it is gone.
  own.Destroy();
}

void MvWindow::DestroyMemDC() { Link()->DestroyMemDC(); }
MvDC MvWindow::GetMemDC() const { return Link()->memDC; }
int MvWindow::MemDCExists() const { return Link() ? Link()->memDCMarker : 0; }
