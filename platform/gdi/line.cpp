// Lines and shapes. A line covers the pixels from its start up to, not including, its end; a
// rectangle covers left..right-1 and top..bottom-1; every pixel of a figure is painted once, so
// a figure drawn twice in XOR mode leaves the pixels as they were.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/raster.h"

using namespace gdi;

namespace {

// Draws lines, polygons, rectangles and single pixels on a DC. A public drawing call looks up the
// DC and, if it has a recorder, hands the logical coordinates to it; otherwise it maps them to
// device units and paints clipped spans, blocks or scanned rows. Lines of any kind go through
// segment(), which picks a wide shape, a solid thin walk or a dashed walk, the last two sharing
// LineWalk for position and clipping. Two pieces of DC state link one call to the next: position,
// where LineTo starts, and styleStep, which carries the dash phase from segment to segment.
struct Box {
  LONG left, top, right, bottom;
};

Box clipBox(const DC& dc) {
  Box b;
  dc.drawable.box(b.left, b.top, b.right, b.bottom);
  return b;
}

// Pixel i of the line from a with major steps along one axis; the minor coordinate is the
// ideal one rounded half up, in 64 bits so clamped far-away ends cannot overflow.
struct LineWalk {
  LONG ax, ay;
  // Spans are kept as magnitudes, with the direction in sx and sy. count equals dMajor, which
  // leaves the end pixel out and makes a line of zero length paint nothing.
  int64_t dMajor, dMinor;
  int sx, sy;
  bool xMajor;
  int64_t count;

  LineWalk(POINT a, POINT b) : ax(a.x), ay(a.y) {
    // Widened before subtracting, since the difference of two LONGs can need 33 bits.
    int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    sx = dx < 0 ? -1 : 1;
    sy = dy < 0 ? -1 : 1;
    dx = std::llabs(dx);
    dy = std::llabs(dy);
    // An exact diagonal counts as x-major, so both axes still move one pixel per step.
    xMajor = dx >= dy;
    dMajor = xMajor ? dx : dy;
    dMinor = xMajor ? dy : dx;
    count = dMajor;
  }
  // Wide enough for the product of two 33-bit spans.
  int64_t minorAt(int64_t i) const {
    // Adding dMajor before dividing by twice dMajor rounds to nearest. With spans 5 and 2, steps 0
    // to 4 give 0, 0, 1, 1, 2. The distance is unsigned, so a half rounds away from the start in
    // either direction. The test on dMajor avoids dividing by zero for a single point.
    return dMajor ? static_cast<int64_t>((__int128{2} * dMinor * i + dMajor) / (__int128{2} * dMajor)) : 0;
  }
  int64_t xAt(int64_t i) const { return ax + sx * (xMajor ? i : minorAt(i)); }
  int64_t yAt(int64_t i) const { return ay + sy * (xMajor ? minorAt(i) : i); }

  // The steps [lo, hi] whose pixels can lie inside the box; false when none.
  bool clip(const Box& box, int64_t& lo, int64_t& hi) const {
    lo = 0;
    hi = count - 1;
    if (hi < lo) return false;
    auto inX = [&](int64_t i) { return xAt(i) >= box.left && xAt(i) < box.right; };
    auto inY = [&](int64_t i) { return yAt(i) >= box.top && yAt(i) < box.bottom; };
    // The y search runs only on the steps the x search left, so the result satisfies both bands.
    // When either fails, lo and hi must not be used.
    return narrow(lo, hi, inX, sx, true, box) && narrow(lo, hi, inY, sy, false, box);
  }

  // Each coordinate is monotone in i, so the steps inside one band form one run: found by two
  // binary searches for the first step not before the band and the last step not after it.
  template <class In>
  bool narrow(int64_t& lo, int64_t& hi, In in, int dir, bool isX, const Box& box) const {
    auto coord = [&](int64_t i) { return isX ? xAt(i) : yAt(i); };
    LONG low = isX ? box.left : box.top, high = isX ? box.right : box.bottom;
    // Which edge is met first depends on the direction. Going left from x = 7 to 1 with the band
    // [0, 5), the steps have x = 7, 6, 5, 4, 3, 2: steps 0 to 2 are before the band and the run is
    // steps 3 to 5.
    auto before = [&](int64_t i) { return dir > 0 ? coord(i) < low : coord(i) >= high; };
    auto after = [&](int64_t i) { return dir > 0 ? coord(i) >= high : coord(i) < low; };
    // The search range is half open, so a can end at hi + 1, meaning that no step reaches the
    // band.
    int64_t a = lo, b = hi + 1;
    while (a < b) {
      int64_t m = a + (b - a) / 2;
      if (before(m)) a = m + 1;
      else b = m;
    }
    int64_t first = a;
    a = first;
    b = hi + 1;
    while (a < b) {
      int64_t m = a + (b - a) / 2;
      if (after(m)) b = m;
      else a = m + 1;
    }
    int64_t last = a - 1;
    // If every step lies before the band, first is hi + 1 and last is hi, so the first test
    // returns before in() is asked about a step outside the line.
    if (first > last || !in(first)) return false;
    lo = first;
    hi = last;
    return true;
  }
};

// Lengths alternate ink and gap, starting with ink, and count steps along the major axis. A style
// without an entry yields the empty pattern, which segment() takes as solid. The vectors are
// static, so the returned reference outlives the call.
const std::vector<int>& dashPattern(UINT style) {
  static const std::vector<int> dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3}, none;
  switch (style) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashDot;
    case PS_DASHDOTDOT: return dashDotDot;
    default: return none;
  }
}

// Finds the entry that holds the step; even entries are ink. With {9, 6, 3, 6} the period is 24,
// so step 40 is at 16, which passes 9 and 6 and leaves 1 inside the third entry: ink. The pattern
// must not be empty, as the period would then be 0 and the modulo would divide by it.
bool dashOn(const std::vector<int>& pattern, uint64_t step) {
  int period = 0;
  for (int v : pattern) period += v;
  int pos = static_cast<int>(step % period);
  for (size_t k = 0; k < pattern.size(); ++k) {
    if (pos < pattern[k]) return k % 2 == 0;
    pos -= pattern[k];
  }
  return true;
}

// Steps the minor coordinate without a division per pixel.
struct MinorStepper {
  // q and r are the quotient and remainder of the fraction that LineWalk::minorAt divides, so q
  // gives the same minor offset. dMajor must not be 0; thinLine builds the stepper only after
  // clip() has found at least one step.
  int64_t q, r, step, limit;
  MinorStepper(const LineWalk& w, int64_t i) {
    limit = 2 * w.dMajor;
    step = 2 * w.dMinor;
    int64_t num = step * i + w.dMajor;
    q = num / limit;
    r = num % limit;
  }
  void next() {
    r += step;
    // step is at most limit because the minor span never exceeds the major one, so one subtraction
    // is enough to bring r back below limit.
    if (r >= limit) {
      r -= limit;
      ++q;
    }
  }
};

// Paints a solid line one pixel wide, joining neighbouring pixels so that a run costs one fill
// instead of one per pixel.
void thinLine(DC& dc, const LineWalk& w, const Paint& paint) {
  int64_t lo, hi;
  if (!w.clip(clipBox(dc), lo, hi)) return;
  MinorStepper m(w, lo);
  if (!w.xMajor) {
    // Runs of pixels in one column become one block (a vertical line is a single one).
    int64_t runStart = lo;
    for (int64_t i = lo; i <= hi; ++i) {
      int64_t column = m.q;
      m.next();
      // m already stands on the next step, so a run goes on while the column stays the same. The
      // last step always closes its run.
      if (i < hi && m.q == column) continue;
      LONG x = static_cast<LONG>(w.ax + w.sx * column);
      LONG y0 = static_cast<LONG>(w.yAt(runStart)), y1 = static_cast<LONG>(w.yAt(i));
      // A line going up has y0 below y1 on the screen, hence min and max; the + 1 turns the
      // inclusive last row into an exclusive edge.
      FillBlock(dc, x, std::min(y0, y1), x + 1, std::max(y0, y1) + 1, paint);
      runStart = i + 1;
    }
    return;
  }
  // Runs of pixels on one row become one span.
  int64_t runStart = lo;
  for (int64_t i = lo; i <= hi; ++i) {
    int64_t row = m.q;
    m.next();
    // For the line from (0,0) to (5,2) this yields x 0..1 on row 0, 2..3 on row 1 and 4 on row 2.
    if (i < hi && m.q == row) continue;
    LONG x0 = static_cast<LONG>(w.xAt(runStart)), x1 = static_cast<LONG>(w.xAt(i));
    FillSpan(dc, static_cast<LONG>(w.ay + w.sy * row), std::min(x0, x1), std::max(x0, x1) + 1, paint);
    runStart = i + 1;
  }
}

void styledLine(DC& dc, const LineWalk& w, const Paint& ink, const std::vector<int>& pattern) {
  // Gaps use the background colour under the same drawing mode as the DC's ink, and are painted
  // only when the background mode is OPAQUE.
  Paint gap = ColourPaint(dc.bkColor, Rop2Table(dc.rop2));
  bool gaps = dc.bkMode == OPAQUE;
  int64_t lo, hi;
  if (w.clip(clipBox(dc), lo, hi)) {
    for (int64_t i = lo; i <= hi; ++i) {
      // i counts from the unclipped start, so the dashes stay in place whatever part of the line
      // is visible.
      bool on = dashOn(pattern, dc.styleStep + static_cast<uint64_t>(i));
      if (!on && !gaps) continue;
      LONG x = static_cast<LONG>(w.xAt(i));
      FillSpan(dc, static_cast<LONG>(w.yAt(i)), x, x + 1, on ? ink : gap);
    }
  }
  // Advances by the full length even when clipping hid some or all of the line; otherwise the
  // dashes of the next segment would depend on the clip box.
  dc.styleStep += static_cast<UINT>(w.count);
}

// A wide pen draws the segment as one filled shape with round ends.
void wideLine(DC& dc, POINT a, POINT b, const Paint& paint, int width) {
  double dx = double(b.x) - a.x, dy = double(b.y) - a.y, len = std::hypot(dx, dy);
  // Without length there is no direction to build the ends from, so nothing is drawn.
  if (len == 0) return;
  const int kArc = 12;
  double r = width / 2.0, base = std::atan2(dy, dx);
  std::vector<double> xs, ys;
  for (int end = 0; end < 2; ++end) {
    POINT c = end ? a : b;
    // The first half circle runs around b from a quarter turn before the line's direction to a
    // quarter turn after it, the second continues around a. Taken in this order the 26 points form
    // one closed outline, and the long sides are the edges between the two arcs.
    double start = base - M_PI / 2 + end * M_PI;
    for (int k = 0; k <= kArc; ++k) {
      double t = start + M_PI * k / kArc;
      xs.push_back(c.x + 0.5 + r * std::cos(t));
      ys.push_back(c.y + 0.5 + r * std::sin(t));
    }
  }
  Box box = clipBox(dc);
  LONG first;
  // Only rows inside the clip box are scanned; first receives the row that the result starts at
  // and goes on to FillRows.
  auto rows = ScanPolygon(xs.data(), ys.data(), static_cast<int>(xs.size()), WINDING, box.top, box.bottom, first);
  FillRows(dc, first, rows, paint);
}

// Takes device coordinates, so callers map their points first. A pen that paints nothing returns
// before the dash phase moves.
void segment(DC& dc, POINT a, POINT b) {
  Paint paint = PenPaint(dc);
  if (paint.none) return;
  int width = dc.penWidth();
  // A wide pen is drawn solid: the dash pattern is not consulted and styleStep stays as it was.
  if (width > 1) return wideLine(dc, a, b, paint, width);
  LineWalk walk(a, b);
  const auto& pattern = dashPattern(dc.pen->style());
  if (pattern.empty()) thinLine(dc, walk, paint);
  else styledLine(dc, walk, paint, pattern);
}

void fillRect(DC& dc, LONG l, LONG t, LONG r, LONG b, const Paint& paint) {
  // Lets callers pass on the paint of an empty brush without testing it themselves.
  if (paint.none) return;
  FillBlock(dc, l, t, r, b, paint);
}

// The pixels of a frame of thickness k inside [l, r) x [t, b), each once.
void frame(DC& dc, LONG l, LONG t, LONG r, LONG b, LONG k, const Paint& paint) {
  if (l >= r || t >= b) return;
  // When the two sides meet or would overlap, the whole rectangle is filled once instead. A width
  // of 5 with k = 3 is such a case, since 6 >= 5. The sums are 64-bit so that far-apart edges do
  // not overflow.
  if (2 * int64_t{k} >= int64_t{r} - l || 2 * int64_t{k} >= int64_t{b} - t) return fillRect(dc, l, t, r, b, paint);
  fillRect(dc, l, t, r, t + k, paint);
  fillRect(dc, l, b - k, r, b, paint);
  // The side strips lie between the top and bottom strips, so the corners are not painted twice.
  // For 5 x 4 with k = 1, the sides cover rows 1 and 2 only.
  fillRect(dc, l, t + k, l + k, b - k, paint);
  fillRect(dc, r - k, t + k, r, b - k, paint);
}

void normalise(LONG& l, LONG& t, LONG& r, LONG& b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
}

// A rectangle in device units; a mapping that turns an axis over keeps it the right way round.
RECT deviceRect(const DC& dc, const RECT& r) {
  if (!dc.mapping.scaled()) return dc.mapping.rect(r);
  RECT d = dc.mapping.rect(r);
  // Only a flip caused by the mapping is undone: the axis turns over when the extents differ in
  // sign. With window height 100 and viewport height -100, top 10 and bottom 20 map to -10 and -20
  // and are swapped. A rectangle passed in with its edges reversed stays reversed, unlike after
  // normalise().
  bool flipX = (dc.mapping.viewportExt.cx < 0) != (dc.mapping.windowExt.cx < 0);
  bool flipY = (dc.mapping.viewportExt.cy < 0) != (dc.mapping.windowExt.cy < 0);
  if (flipX) std::swap(d.left, d.right);
  if (flipY) std::swap(d.top, d.bottom);
  return d;
}

}  // namespace

BOOL LineTo(HDC hdc, int x, int y) {
  DC* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) return RecordPoint(*dc, EMR_LINETO, x, y);
  segment(*dc, dc->mapping.point(dc->position), dc->mapping.point({x, y}));
  // The position is kept in logical units and mapped when used, so a mapping change between two
  // calls also moves the start of the next line.
  dc->position = {x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  DC* dc = LookupDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  if (dc->recorder) return RecordPoints(*dc, EMR_POLYLINE, points, count);
  // With a thin pen each segment leaves its end to the next one, so joints are painted once and
  // the very last point is left out. The DC's position is neither used nor moved.
  for (int i = 1; i < count; ++i) segment(*dc, dc->mapping.point(points[i - 1]), dc->mapping.point(points[i]));
  return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) {
  DC* dc = LookupDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  if (dc->recorder) return RecordPoints(*dc, EMR_POLYGON, points, count);
  std::vector<POINT> device(points, points + count);
  // Mapped once into a copy, shared by fill and outline; the caller's array stays untouched.
  for (POINT& p : device) p = dc->mapping.point(p);
  std::vector<double> xs(count), ys(count);
  for (int i = 0; i < count; ++i) {
    xs[i] = device[i].x;
    ys[i] = device[i].y;
  }
  Box box = clipBox(*dc);
  LONG first;
  auto rows = ScanPolygon(xs.data(), ys.data(), count, ALTERNATE, box.top, box.bottom, first);
  FillRows(*dc, first, rows, BrushPaint(*dc, dc->brush, Rop2Table(dc->rop2)));
  // The outline goes over the fill, and the modulo closes the figure: with 4 points the last
  // segment runs from 3 to 0.
  for (int i = 0; i < count; ++i) segment(*dc, device[i], device[(i + 1) % count]);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DC* dc = LookupDC(hdc);
  if (!dc) return FALSE;
  if (dc->recorder) return RecordRectangle(*dc, left, top, right, bottom);
  RECT d = dc->mapping.rect(RECT{left, top, right, bottom});
  LONG l = d.left, t = d.top, r = d.right, b = d.bottom;
  normalise(l, t, r, b);
  Paint pen = PenPaint(*dc), brush = BrushPaint(*dc, dc->brush, Rop2Table(dc->rop2));
  if (pen.none) {
    // Without a pen the figure is one pixel smaller each way.
    fillRect(*dc, l, t, r - 1, b - 1, brush);
    return TRUE;
  }
  LONG k = dc->penWidth();
  frame(*dc, l, t, r, b, k, pen);
  // The counterpart of the test in frame(): the brush gets an interior only where the frame left
  // one. At 10 wide with k = 2 it covers the 6 middle columns.
  if (int64_t{r} - l > 2 * int64_t{k} && int64_t{b} - t > 2 * int64_t{k})
    fillRect(*dc, l + k, t + k, r - k, b - k, brush);
  return TRUE;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DC* dc = LookupDC(hdc);
  Brush* b = LookupBrush(brush);
  if (!dc || !rect || !b) return 0;
  if (dc->recorder) return RecordFillRect(*dc, *rect, *b);
  RECT d = deviceRect(*dc, *rect);
  // PATCOPY replaces the pixels whatever drawing mode is set in the DC.
  fillRect(*dc, d.left, d.top, d.right, d.bottom, BrushPaint(*dc, b, Rop3PatternTable(PATCOPY)));
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  DC* dc = LookupDC(hdc);
  Brush* b = LookupBrush(brush);
  if (!dc || !rect || !b) return 0;
  if (dc->recorder) {
    const RECT& r = *rect;
    // Recorded as four fills one logical unit thick, the upright ones shortened at both ends so
    // that corners belong to one fill. The direct path below is one device pixel thick under any
    // mapping.
    for (RECT side : {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                      RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}})
      RecordFillRect(*dc, side, *b);
    return 1;
  }
  RECT d = deviceRect(*dc, *rect);
  frame(*dc, d.left, d.top, d.right, d.bottom, 1, BrushPaint(*dc, b, Rop3PatternTable(PATCOPY)));
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
  DC* dc = LookupDC(hdc);
  if (!dc || !rect) return FALSE;
  if (dc->recorder)
    return PatBlt(hdc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, DSTINVERT);
  RECT d = deviceRect(*dc, *rect);
  // DSTINVERT depends on the destination alone, so the colour 0 has no effect.
  fillRect(*dc, d.left, d.top, d.right, d.bottom, ColourPaint(0, Rop3PatternTable(DSTINVERT)));
  return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF colour) {
  DC* dc = LookupDC(hdc);
  if (dc && dc->recorder) return RecordPixel(*dc, x, y, colour);
  if (!dc) return CLR_INVALID;
  x = dc->mapping.x(x);
  y = dc->mapping.y(y);
  if (!dc->drawable.contains(x, y)) return CLR_INVALID;
  dc->bitmap->row(y)[x] = ToPixel(colour);
  // Reports the changed columns of the row as a half-open range, here a single pixel.
  dc->bitmap->written(y, x, x + 1);
  return colour & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  DC* dc = LookupDC(hdc);
  if (!dc) return CLR_INVALID;
  x = dc->mapping.x(x);
  y = dc->mapping.y(y);
  if (!dc->drawable.contains(x, y)) return CLR_INVALID;
  return ToColorref(dc->bitmap->row(y)[x]);
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  DC* dc = LookupDC(hdc);
  // There is no source here, so an operation that reads one is refused before anything is drawn or
  // recorded.
  if (!dc || Rop3UsesSource(Rop3Index(rop))) return FALSE;
  LONG l = x, t = y, r = x + width, b = y + height;
  // Negative sizes extend left or up: x = 10 with width -4 becomes 6 to 10. This must precede
  // deviceRect(), which corrects only flips made by the mapping.
  normalise(l, t, r, b);
  if (dc->recorder) return RecordBlt(*dc, RECT{l, t, r, b}, 0, RECT{0, 0, 0, 0}, rop, false);
  RECT d = deviceRect(*dc, RECT{l, t, r, b});
  l = d.left, t = d.top, r = d.right, b = d.bottom;
  unsigned table = Rop3PatternTable(rop);
  // The selected brush is looked at only when the operation uses a pattern.
  fillRect(*dc, l, t, r, b, Rop3UsesPattern(Rop3Index(rop)) ? BrushPaint(*dc, dc->brush, table) : ColourPaint(0, table));
  return TRUE;
}
