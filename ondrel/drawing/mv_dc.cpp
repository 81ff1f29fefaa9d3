/*
 * Wraps a device context and keeps track of how its handle must be let go: deleted, detached or
 * released to its window. Constructors and Restore reach that state through adopt and
 * takeWindowDC, and letGo acts on it. With the clip rectangle on, moves and lines also keep their
 * own current point, because the real pen stays behind when a point lies outside. Lines are then
 * cut to the rectangle in software before they reach the framework.
 */
#include "ondrel/drawing/mv_dc.h"

#include <algorithm>
#include <cstring>

#include "ondrel/drawing/mv_drawing_objects.h"
#include "ondrel/windows/mv_wnd.h"
#include "velmar/memory/heap_manager.h"

namespace ondrel {

MvDC::MvDC(DC_Type kind) : kind_(kind) {}

MvDC::MvDC() : kind_(DC_DEFAULT) {}

// The copy shares the handle and never releases it, even if the source took it with GetDC. It must
// therefore not be used after such a source has gone.
MvDC::MvDC(const MvDC& other) : CDC(), kind_(other.kind_) { adopt(other.m_hDC); }

MvDC::MvDC(CDC& dc, DC_Type kind) : kind_(kind) { adopt(dc.m_hDC); }

MvDC::MvDC(MvWnd* window, DC_Type kind) : kind_(kind) {
  CWnd* w = window ? window->GetWndObject() : nullptr;
  // A null window, or one without a handle, leaves the wrapper with no DC.
  if (w && w->m_hWnd) takeWindowDC(w->m_hWnd);
}

MvDC::MvDC(HANDLE handle, bool isDC, DC_Type kind) : kind_(kind) {
  if (isDC)
    adopt(handle);
  else
    takeWindowDC(handle);
}

MvDC::~MvDC() { letGo(); }

void MvDC::adopt(HDC hdc) {
  attached_ = true;
  Attach(hdc);
}

void MvDC::takeWindowDC(HWND hwnd) {
  HDC hdc = ::GetDC(hwnd);
  // On failure no flag is set, so letGo has nothing to give back.
  if (!hdc) return;
  adopt(hdc);
  fromGetDC_ = true;
  window_ = hwnd;
}

// A DC the wrapper made is deleted by the framework; an adopted one only detached, and one from
// GetDC given back.
void MvDC::letGo() {
  // Asked first, because a DC from GetDC also has attached_ set by adopt and would otherwise only
  // be detached.
  if (fromGetDC_) {
    HDC hdc = Detach();
    if (hdc) ::ReleaseDC(window_, hdc);
  } else if (attached_) {
    // Detaching keeps the base class's destructor from deleting a handle that belongs to somebody
    // else.
    Detach();
  } else {
    DeleteDC();
  }
  fromGetDC_ = false;
  window_ = 0;
}

unsigned char* MvDC::Archive(unsigned char* buffer) const {
  // A block allocated here is given back through FreeArchive. If the allocation fails the answer
  // is null.
  if (!buffer) buffer = static_cast<unsigned char*>(i_malloc(kArchiveBytes, 0));
  if (!buffer) return nullptr;
  uint32_t words[2] = {kind_, m_hDC};
  // Written byte by byte, so the layout does not depend on the machine's byte order: kind 3
  // becomes 3, 0, 0, 0.
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 4; ++b) buffer[4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
  return buffer;
}

const unsigned char* MvDC::Restore(const unsigned char* at) {
  uint32_t words[2] = {0, 0};
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 4; ++b) words[i] |= static_cast<uint32_t>(at[4 * i + b]) << (8 * b);
  // The old DC goes before the new handle is attached. Only the handle's value was archived, so
  // whoever owns the DC must keep it alive while this wrapper uses it.
  letGo();
  kind_ = static_cast<DC_Type>(words[0]);
  adopt(words[1]);
  return at + kArchiveBytes;
}

void MvDC::FreeArchive(unsigned char* buffer) { i_free(buffer); }

void MvDC::SetClipRectangle(const MvRect& clip) {
  clip_ = clip;
  clipping_ = true;
}

void MvDC::ClearClipRectangle() {
  clipping_ = false;
  outside_ = false;
}

bool MvDC::inside(int x, int y) const {
  return clip_.left < x && x < clip_.right && clip_.top < y && y < clip_.bottom;
}

MvPoint MvDC::MoveTo(int x, int y) {
  if (!clipping_) return MvPoint(CDC::MoveTo(x, y));
  // Remembered even for an outside point, since the next line starts there. It is not kept while
  // the clip is off, so a MoveTo is needed between turning the clip on and the first LineTo.
  current_ = MvPoint(x, y);
  outside_ = !inside(x, y);
  return outside_ ? MvPoint(0, 0) : MvPoint(CDC::MoveTo(x, y));
}

bool MvDC::LineTo(int x, int y) {
  if (!clipping_) return CDC::LineTo(x, y) == 1;
  bool qInside = inside(x, y);
  bool drawn = clippedLine(x, y, qInside);
  // The current point advances to the requested end even if nothing was drawn, so the next segment
  // of a chain starts in the right place.
  current_ = MvPoint(x, y);
  outside_ = !qInside;
  return drawn;
}

namespace {

// Coordinates are cut toward zero, as a conversion to an integer does.
LONG cut(double v) { return static_cast<LONG>(v); }

bool strictlyBetween(LONG v, LONG a, LONG b) { return std::min(a, b) < v && v < std::max(a, b); }

// Where the segment from p to (x, y) crosses the edges of r, in the order left, right, top,
// bottom; answers how many. The half-open edge ranges count a line through a corner once.
int crossings(const MvRect& r, const MvPoint& p, int x, int y, MvPoint found[4]) {
  const double dx = static_cast<double>(x) - p.x, dy = static_cast<double>(y) - p.y;
  const double m = dx == 0 ? 0 : dy / dx;
  auto xAt = [&](LONG edgeY, LONG otherwise) -> LONG {
    // A horizontal line has no slope to divide by. The callers' fallback values lie on the
    // excluded end of the ranges tested below, so they never count as a crossing.
    if (dy == 0) return r.left <= x && x <= r.right ? x : otherwise;
    if (dx == 0) return x;
    return cut(x - (y - edgeY) / m);
  };
  auto yAt = [&](LONG edgeX, LONG otherwise) -> LONG {
    if (dy == 0) return r.top <= y && y <= r.bottom ? y : otherwise;
    if (dx == 0) return y;
    return cut(y - (x - edgeX) * m);
  };
  const MvPoint top(xAt(r.top, r.right), r.top), bottom(xAt(r.bottom, r.left), r.bottom);
  const MvPoint right(r.right, yAt(r.right, r.bottom)), left(r.left, yAt(r.left, r.top));
  int n = 0;
  // A line through the top left corner fails the left test, where y must be greater than top, but
  // passes the top test, where x may equal left. The other corners are shared out in the same way.
  if (r.top < left.y && left.y <= r.bottom && strictlyBetween(r.left, x, p.x)) found[n++] = left;
  if (r.top <= right.y && right.y < r.bottom && strictlyBetween(r.right, x, p.x)) found[n++] = right;
  if (r.left <= top.x && top.x < r.right && strictlyBetween(r.top, y, p.y)) found[n++] = top;
  if (r.left < bottom.x && bottom.x <= r.right && strictlyBetween(r.bottom, y, p.y)) found[n++] = bottom;
  return n;
}

}  // namespace

// The line from the current point to (x, y) against the clip rectangle less one pixel on each
// side: between two crossings, or from the one crossing to whichever end lies inside.
bool MvDC::clippedLine(int x, int y, bool qInside) {
  const MvPoint p = current_;
  if (!outside_ && qInside) {
    // The pen may still be where an earlier clipped line ended, so it is first brought to the
    // current point.
    CDC::MoveTo(p.x, p.y);
    return CDC::LineTo(x, y) == 1;
  }
  MvPoint found[4];
  // With the clip (10, 10, 60, 50) the edges are 11, 11, 59, 49. A line from (20, 20) to (100, 60)
  // crosses only the right one, at y = 60 - 41 * 0.5 = 39.5, cut to 39, and is drawn from (59, 39)
  // back to (20, 20).
  int n = crossings(MvRect(clip_.left + 1, clip_.top + 1, clip_.right - 1, clip_.bottom - 1), p, x, y, found);
  MvPoint to;
  if (n >= 2)
    to = found[1];
  else if (n == 1 && !outside_)
    to = p;
  else if (n == 1 && qInside)
    to = MvPoint(x, y);
  else
    return false;
  CDC::MoveTo(found[0].x, found[0].y);
  return CDC::LineTo(to.x, to.y) == 1;
}

void MvDC::PolyLine(const POINT* points, int count) { Polyline(points, count); }

void MvDC::FillRect(const MvRect& r) {
  CRect area(r);
  // An empty intersection draws nothing. The full clip rectangle counts here, without the one
  // pixel margin of the lines: (0, 0, 20, 20) against (10, 10, 60, 50) fills (10, 10, 20, 20).
  if (clipping_ && !area.IntersectRect(&r, &clip_)) return;
  // FromHandle answers a temporary wrapper that does not own the brush, so it is neither kept nor
  // deleted.
  CDC::FillRect(&area, CBrush::FromHandle(GetCurrentObject(m_hAttribDC, OBJ_BRUSH)));
}

void MvDC::FillRect(const MvRect* r, MvBrush* brush) {
  if (r && brush) CDC::FillRect(r, brush);
}

void MvDC::Outline(const MvRect& r) {
  MoveTo(r.left, r.top);
  // Each side starts at the corner that the side before it left out as its last pixel, and the
  // last one returns to the start.
  LineTo(r.right, r.top);
  LineTo(r.right, r.bottom);
  LineTo(r.left, r.bottom);
  LineTo(r.left, r.top);
}

BOOL MvDC::TextOutA(int x, int y, LPCSTR text, int length) { return CDC::TextOutA(x, y, text, length); }

int MvDC::TextOutA(int x, int y, LPCSTR text) {
  return text ? TextOutA(x, y, text, static_cast<int>(std::strlen(text))) : FALSE;
}

void MvDC::TextOutA(const MvPoint& p, const char* text) { TextOutA(p.x, p.y, text); }

CSize MvDC::GetTextExtent(const char* text) const {
  return text ? CDC::GetTextExtent(text, static_cast<int>(std::strlen(text))) : CSize();
}

// These answer the object selected before, which the caller should select again before its own
// object is destroyed.
CFont* MvDC::SelectObject(MvFont* font) { return CDC::SelectObject(static_cast<CFont*>(font)); }
CPen* MvDC::SelectObject(MvPen* pen) { return CDC::SelectObject(static_cast<CPen*>(pen)); }
CBrush* MvDC::SelectObject(MvBrush* brush) { return CDC::SelectObject(static_cast<CBrush*>(brush)); }
CBitmap* MvDC::SelectObject(MvBitmap* bitmap) { return CDC::SelectObject(static_cast<CBitmap*>(bitmap)); }
int MvDC::SelectObject(MvRgn* region) { return CDC::SelectObject(static_cast<CRgn*>(region)); }

MvWnd* MvDC::GetWindow() const {
  CWnd* w = CDC::GetWindow();
  return w ? new MvWnd(w) : nullptr;
}

}  // namespace ondrel
