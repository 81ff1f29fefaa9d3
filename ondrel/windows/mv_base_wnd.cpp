/*
 * Forwards window creation, sizing and painting to the owning wrapper, and leaves them to the
 * framework when there is none.
 */
#include "ondrel/windows/mv_base_wnd.h"

#include "ondrel/drawing/mv_dc.h"
#include "ondrel/windows/mv_wnd.h"

namespace ondrel {

MvBaseWnd::MvBaseWnd(MvWnd* owner, const char*) : owner_(owner) {}

BOOL MvBaseWnd::PreCreateWindow(CREATESTRUCT& cs) {
  if (owner_) owner_->PreCreateWindow(cs);
  return CWnd::PreCreateWindow(cs);
}

void MvBaseWnd::OnSize(UINT type, int width, int height) {
  if (owner_) owner_->OnSize(type, width, height);
  CWnd::OnSize(type, width, height);
}

void MvBaseWnd::OnPaint() {
  if (!owner_) {
    CWnd::OnPaint();
    return;
  }
  // Constructing the paint DC validates the update region; without that Windows would keep sending
  // paint messages.
  CPaintDC dc(this);
  OnDraw(&dc);
}

void MvBaseWnd::OnDraw(CDC* dc) {
  if (!owner_ || !dc) return;
  MvDC wrapped(*dc, DC_DEFAULT);
  owner_->OnDraw(wrapped);
}

}  // namespace ondrel
