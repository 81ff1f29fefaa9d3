/*
 * Draws lines, outlines, fills and ellipses and measures text, each through the HDC inside an
 * MvDC. Calls that take a Pen or Brush object mostly bracket the drawing with its Use and Return,
 * so the DC gets its earlier object back.
 */
#include "grafon/drawing/drawing.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kPi = 3.14159265359;
}

void Line(MvDC& dc, const _IPT& a, const _IPT& b) {
  MoveToEx(dc.GetHDC(), a.x, a.y, nullptr);
  LineTo(dc.GetHDC(), b.x, b.y);
}

void LineRel(MvDC& dc, const _IPT& b) { LineTo(dc.GetHDC(), b.x, b.y); }

// The HDC as first argument selects the Windows function over the overloads declared here.
void FrameRect(MvDC& dc, const tagRECT* rect, Brush& brush) { ::FrameRect(dc.GetHDC(), rect, brush.GetHandle()); }

void FrameRect(MvDC& dc, const tagRECT& r, Pen& pen) {
  pen.Use(dc);
  HDC h = dc.GetHDC();
  // LineTo leaves out its end pixel, so each corner is drawn by the line that starts there. For
  // {0, 0, 9, 4} that is 9 + 4 + 9 + 4 = 26 pixels.
  MoveToEx(h, r.left, r.top, nullptr);
  LineTo(h, r.right, r.top);
  LineTo(h, r.right, r.bottom);
  LineTo(h, r.left, r.bottom);
  LineTo(h, r.left, r.top);
  pen.Return(dc);
}

// u, v run counter-clockwise on the screen (y down); the turn by angle counter-clockwise on the
// screen is the rotation (X, Y) = (u c + v s, u s - v c) with c = cos(-angle), s = sin(-angle).
void EllipseVertices(float cx, float cy, float rx, float ry, float angle, POINT out[360]) {
  double c = 1, s = 0;
  if (angle != 0) {
    double a = -angle * kPi / 180;
    c = std::cos(a);
    s = std::sin(a);
  }
  for (int i = 0; i < 360; ++i) {
    double t = i * kPi / 180, u = rx * std::cos(t), v = ry * std::sin(t);
    // The cast cuts toward zero. With centre (20, 20) and rx 10, vertex 0 is (30, 20) at angle 0,
    // and at angle 90 its y is 10, above the centre.
    out[i].x = static_cast<LONG>(u * c + v * s + cx);
    out[i].y = static_cast<LONG>(u * s - v * c + cy);
  }
}

void Ellipse(MvDC& dc, Pen& pen, float cx, float cy, float rx, float ry, float angle) {
  POINT v[360];
  EllipseVertices(cx, cy, rx, ry, angle, v);
  pen.Use(dc);
  HDC h = dc.GetHDC();
  MoveToEx(h, v[0].x, v[0].y, nullptr);
  for (int i = 1; i < 360; ++i) LineTo(h, v[i].x, v[i].y);
  LineTo(h, v[0].x, v[0].y);
  pen.Return(dc);
}

void EraseRect(MvDC& dc, const tagRECT& r, Brush& brush) {
  brush.Use(dc);
  ::Rectangle(dc.GetHDC(), r.left, r.top, r.right, r.bottom);
  brush.Return(dc);
}

void FillRect(MvDC& dc, const tagRECT& r, Brush& brush) {
  brush.Use(dc);
  ::FillRect(dc.GetHDC(), &r, brush.GetHandle());
  brush.Return(dc);
}

void Rectangle(MvDC& dc, const tagRECT& r) { ::Rectangle(dc.GetHDC(), r.left, r.top, r.right, r.bottom); }

void PlotSymbol(MvDC&, unsigned, int, int) {}

namespace {
// A null text measures 0 by 0, so both getters answer 0 for it.
SIZE extent(MvDC& dc, const char* text) {
  SIZE s{0, 0};
  if (text) GetTextExtentPointA(dc.GetHDC(), text, static_cast<int>(std::strlen(text)), &s);
  return s;
}
}  // namespace

int GetTextHt(MvDC& dc, const char* text) { return extent(dc, text).cy; }
int GetTextWd(MvDC& dc, const char* text) { return extent(dc, text).cx; }
