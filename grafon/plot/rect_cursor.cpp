/*
 * Follows a drag as a rectangle between the fixed anchor and the moving point, held inside a
 * limit. Begin must come first and leaves an empty rectangle, which Draw skips, so the first
 * Update has nothing to erase. Later updates draw the old rectangle once more to remove it, and
 * Terminate ends by removing the last one.
 */
#include "grafon/plot/rect_cursor.h"

#include <algorithm>

#include "grafon/drawing/drawing.h"

Pen& RubberBandPen() {
  static Pen pen(0xFFFFFF, 0, PS_SOLID, TRANSPARENT);
  return pen;
}

bool RectCursor::Begin(tagPOINT p, tagRECT limit) {
  // Right and bottom edges lie outside, as for any point-in-rectangle test.
  if (p.x < limit.left || p.x >= limit.right || p.y < limit.top || p.y >= limit.bottom) return false;
  anchor_ = p;
  current_ = tagRECT{p.x, p.y, p.x, p.y};
  limit_ = limit;
  return true;
}

void RectCursor::Update(MvDC& dc, tagPOINT p) {
  Draw(dc);
  // Clamped to the limit, then ordered around the anchor: anchor 50, limit.left 0 and p.x -20 give
  // left 0 and right 50.
  current_.left = std::min(anchor_.x, std::max(p.x, limit_.left));
  current_.top = std::min(anchor_.y, std::max(p.y, limit_.top));
  current_.right = std::max(anchor_.x, std::min(p.x, limit_.right));
  current_.bottom = std::max(anchor_.y, std::min(p.y, limit_.bottom));
  Draw(dc);
}

tagRECT RectCursor::Terminate(MvDC& dc, tagPOINT p) {
  Update(dc, p);
  Draw(dc);
  return current_;
}

void RectCursor::Draw(MvDC& dc) {
  if (current_.right == current_.left || current_.bottom == current_.top) return;
  int old = SetROP2(dc.GetHDC(), R2_XORPEN);
  FrameRect(dc, current_, *pen_);
  SetROP2(dc.GetHDC(), old);
}
