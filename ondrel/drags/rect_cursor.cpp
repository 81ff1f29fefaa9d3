/*
 * Keeps a band between a fixed anchor and a clamped moving point, and shows it with XOR lines.
 * Since drawing and erasing are the same act, Draw calls must come in pairs with the band
 * unchanged between them.
 */
#include "ondrel/drags/rect_cursor.h"

#include <algorithm>

#include "ondrel/drawing/mv_drawing_objects.h"

namespace ondrel {

RectCursor::~RectCursor() {}
RangeCursor::~RangeCursor() {}
RangeLimitCursor::~RangeLimitCursor() {}

bool RectCursor::Begin(const MvPoint& p, const MvRect& limits) {
  if (!limits.PtInRect(p)) return false;
  anchor_ = current_ = p;
  band_ = MvRect(p, p);
  limits_ = limits;
  return true;
}

void RectCursor::Update(MvDC& dc, const MvPoint& p) {
  // Removes the old band, so it must run before band_ and current_ change.
  Draw(dc);
  // Right and bottom are reachable here although Begin refuses them: with limits 10 to 60, x = 200
  // becomes 60.
  MvPoint q(std::min(std::max(static_cast<int>(p.x), static_cast<int>(limits_.left)), static_cast<int>(limits_.right)),
            std::min(std::max(static_cast<int>(p.y), static_cast<int>(limits_.top)), static_cast<int>(limits_.bottom)));
  band_ = MvRect(anchor_, q);
  current_ = q;
  Draw(dc);
}

MvRect RectCursor::Terminate(MvDC& dc, const MvPoint& p) {
  Update(dc, p);
  Erase(dc);
  return band_;
}

void RectCursor::xorLines(MvDC& dc, const POINT* points, int count) {
  // White in XOR inverts a pixel: 0x336699 turns into 0xCC9966, and back on the second pass.
  MvPen pen(PS_SOLID, 0, 0xFFFFFF);
  CPen* oldPen = dc.SelectObject(&pen);
  int oldMode = dc.SetROP2(R2_XORPEN);
  dc.CDC::MoveTo(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) dc.CDC::LineTo(points[i].x, points[i].y);
  dc.SetROP2(oldMode);
  if (oldPen) dc.SelectObject(oldPen);
}

void RectCursor::Draw(MvDC& dc) {
  if (band_.Width() == 0 || band_.Height() == 0) return;
  // LineTo leaves out its end point, so each corner is inked once; twice would cancel it.
  const POINT outline[5] = {{band_.left, band_.top},
                            {band_.right, band_.top},
                            {band_.right, band_.bottom},
                            {band_.left, band_.bottom},
                            {band_.left, band_.top}};
  xorLines(dc, outline, 5);
}

void RangeCursor::Draw(MvDC& dc) {
  if (band_.Width() == 0) return;
  const POINT right[2] = {{band_.right, limits_.top}, {band_.right, limits_.bottom}};
  const POINT left[2] = {{band_.left, limits_.bottom}, {band_.left, limits_.top}};
  xorLines(dc, right, 2);
  xorLines(dc, left, 2);
}

void RangeLimitCursor::Draw(MvDC& dc) {
  if (current_.x == anchor_.x) return;
  const POINT line[2] = {{current_.x, limits_.top}, {current_.x, limits_.bottom}};
  xorLines(dc, line, 2);
}

}  // namespace ondrel
