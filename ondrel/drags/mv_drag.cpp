#include "ondrel/drags/mv_drag.h"

#include <algorithm>

#include "ondrel/drags/info_cursor.h"
#include "ondrel/views/view_context.h"

namespace ondrel {

MvDrag::~MvDrag() { delete cursor_; }

MvPoint MvDrag::clamped(const MvPoint& p) const {
  if (limits_.IsRectEmpty()) return p;
  return MvPoint(std::min(std::max(static_cast<int>(p.x), static_cast<int>(limits_.left)), static_cast<int>(limits_.right)),
                 std::min(std::max(static_cast<int>(p.y), static_cast<int>(limits_.top)), static_cast<int>(limits_.bottom)));
}

// The end starts at the start, so a release outside before any move keeps a point inside.
void MvDrag::Begin(MvEvent& event) {
  start_ = end_ = event.GetPoint();
  if (cursor_) cursor_->Begin(start_, limits_);
  if (hwnd_) ::SetCapture(hwnd_);
}

// The band is clamped into the limits; the end point follows it, so the selection never leaves
// the rectangle the user saw.
void MvDrag::Update(MvEvent& event) {
  end_ = clamped(event.GetPoint());
  if (cursor_) {
    // Released when it goes: one window DC per move would otherwise leak.
    MvDC dc(hwnd_, false, DC_DEFAULT);
    cursor_->Update(dc, event.GetPoint());
  }
  if (ctx_) ctx_->UpdateDrag(this);
}

void MvDrag::Finish(MvEvent& event) {
  if (limits_.PtInRect(event.GetPoint())) end_ = event.GetPoint();
  if (cursor_) {
    MvDC dc(hwnd_, false, DC_DEFAULT);
    cursor_->Terminate(dc, end_);
    delete cursor_;
    cursor_ = nullptr;
  }
  if (hwnd_ && ::GetCapture() == hwnd_) ::ReleaseCapture();
  modifiers_ = event.GetKeyState();
  if (ctx_) ctx_->Select(this);
  delete this;
}

// The capture goes with the drag, once, and only when this drag's window still holds it.
void MvDrag::Abort() {
  if (hwnd_ && ::GetCapture() == hwnd_) ::ReleaseCapture();
  delete this;
}

void RangeDrag::Begin(MvEvent& event) {
  delete cursor_;
  cursor_ = new RangeCursor;
  MvDrag::Begin(event);
}

void RangeLimitDrag::Begin(MvEvent& event) {
  delete cursor_;
  cursor_ = new RangeLimitCursor;
  MvDrag::Begin(event);
}

void SelectDrag::Begin(MvEvent& event) {
  delete cursor_;
  cursor_ = new RectCursor;
  MvDrag::Begin(event);
}

void InfoDrag::Begin(MvEvent& event) {
  delete cursor_;
  cursor_ = new InfoCursor(ctx_);
  MvDrag::Begin(event);
  MvDC dc(hwnd_, false, DC_DEFAULT);
  cursor_->Draw(dc);
}

void ZoomDrag::Begin(MvEvent& event) {
  delete cursor_;
  cursor_ = new RectCursor;
  MvDrag::Begin(event);
}

}  // namespace ondrel
