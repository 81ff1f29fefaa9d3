/*
 * Passes calls to a framework window, and receives creation, paint and size callbacks from it when
 * the window was made here. The owns_ flag, fixed by the constructor used, decides whether the
 * destructor deletes the window.
 */
#include "ondrel/windows/mv_wnd.h"

#include "ondrel/windows/mv_base_wnd.h"

namespace ondrel {

MvWnd::MvWnd() : window_(new MvBaseWnd(this, nullptr)), owns_(true) {}

MvWnd::MvWnd(MvWnd* parent, const char* title) : window_(new MvBaseWnd(this, title)), owns_(true) {
  // Creation calls back into PreCreateWindow while this object is still under construction, so a
  // derived class's override is not reached.
  window_->CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0, 0);
  if (parent && parent->window_) window_->SetOwner(parent->window_);
}

MvWnd::MvWnd(CWnd* window) : window_(window), owns_(false) {}

MvWnd::~MvWnd() {
  if (owns_) delete window_;
}

LONG MvWnd::DecRef() { return RefClass::DecRef(); }
LONG MvWnd::AddRef() { return RefClass::AddRef(); }
LONG MvWnd::Release() { return RefClass::Release(); }

BOOL MvWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }
void MvWnd::OnDraw(MvDC&) {}
void MvWnd::OnSize(UINT, int, int) {}
void MvWnd::Notify() {}

void MvWnd::UpdateWindow() {
  if (window_) window_->UpdateWindow();
}

void MvWnd::ClientToScreen(MvPoint& p) const {
  if (window_) window_->ClientToScreen(&p);
}

MvWnd* MvWnd::WindowFromPoint(const MvPoint& screenPoint) {
  CWnd* w = CWnd::WindowFromPoint(screenPoint);
  // The framework object may be a temporary one, so the wrapper should not be kept past the
  // current message.
  return w ? new MvWnd(w) : nullptr;
}

MvRect MvWnd::GetClientRect() const {
  MvRect r;
  if (window_) window_->GetClientRect(&r);
  return r;
}

void MvWnd::InvalidateRect(const MvRect& r, bool erase) {
  if (window_) window_->InvalidateRect(&r, erase ? TRUE : FALSE);
}

void MvWnd::Invalidate(bool erase) {
  if (window_) window_->Invalidate(erase ? TRUE : FALSE);
}

// Ignores the reference count, so no other holder may remain.
void MvWnd::Relinquish(MvWnd* w) { delete w; }

}  // namespace ondrel
