// Text out: Cairo draws the glyphs into a coverage mask over the text's box, turned by the
// font's escapement; the mask is then laid onto the DC's pixels through its clip. Unturned text
// keeps the mask to the box its ink can reach and fills an opaque background as a rectangle.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/font_face.h"
#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/raster.h"

using namespace gdi;

namespace {

struct Placement {
  double cosA, sinA;
  LONG refX, refY;  // the reference point in text space (x along the baseline, y down from it)
  LONG x, y;        // where the reference point lands
  bool turned() const { return sinA != 0 || cosA != 1; }
  // Device position of a text-space point.
  double devX(double tx, double ty) const { return x + (tx - refX) * cosA + (ty - refY) * sinA; }
  double devY(double tx, double ty) const { return y - (tx - refX) * sinA + (ty - refY) * cosA; }
};

Placement place(const DC& dc, const FontFace& f, LONG width, LONG x, LONG y) {
  Placement p;
  if (f.escapement == 0) {
    p.cosA = 1;
    p.sinA = 0;
  } else {
    double a = f.escapement * M_PI / 180.0;
    p.cosA = std::cos(a);
    p.sinA = std::sin(a);
  }
  UINT h = dc.textAlign & TA_CENTER, v = dc.textAlign & TA_BASELINE;
  p.refX = h == TA_CENTER ? width / 2 : h == TA_RIGHT ? width : 0;
  p.refY = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? f.descent : -f.ascent;
  p.x = x;
  p.y = y;
  return p;
}

// One mask surface and context per thread, grown as needed: making them per call cost more than
// drawing a short line. Only the mask's own corner of the surface is cleared and read.
struct MaskStore {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  int width = 0, height = 0;
  ~MaskStore() { release(); }
  void release() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
    width = height = 0;
  }
  bool hold(int w, int h) {
    if (surface && w <= width && h <= height) return true;
    int nw = std::max(w, width), nh = std::max(h, height);
    release();
    surface = cairo_image_surface_create(CAIRO_FORMAT_A8, nw, nh);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(surface);
      surface = nullptr;
      return false;
    }
    cr = cairo_create(surface);
    width = nw;
    height = nh;
    return true;
  }
};

struct Mask {
  LONG left = 0, top = 0, width = 0, height = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
};

MaskStore& maskStore() {
  thread_local MaskStore store;
  return store;
}

struct Box {
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  void add(double ax, double ay, double bx, double by) {
    x0 = std::min(x0, ax);
    y0 = std::min(y0, ay);
    x1 = std::max(x1, bx);
    y1 = std::max(y1, by);
  }
};

LONG lineThickness(const FontFace& f) { return std::max<LONG>(1, f.em / 14); }

// Text-space box that holds every pixel the ink of the line can touch.
Box inkBox(FontFace& f, const TextLine& line) {
  Box b;
  if (f.fixedTest) {
    if (f.cellWidth > 2 && f.ascent > 1)
      for (LONG x : line.cells) b.add(x + 1, -f.ascent + 1, x + f.cellWidth - 1, 0);
  } else {
    for (const auto& g : line.glyphs) {
      GlyphInk ink = f.ink(g.index);
      if (ink.x0 < ink.x1 && ink.y0 < ink.y1) b.add(g.x + ink.x0, ink.y0, g.x + ink.x1, ink.y1);
    }
  }
  LONG thick = lineThickness(f);
  if (f.underline && line.width > 0) b.add(0, 1, line.width, 1 + thick);
  if (f.strikeOut && line.width > 0) b.add(0, -f.ascent / 3, line.width, -f.ascent / 3 + thick);
  // Antialiased edges and hinting may reach past the outline's extents.
  const double pad = 2;
  b.x0 -= pad;
  b.y0 -= pad;
  b.x1 += pad;
  b.y1 += pad;
  return b;
}

// A mask over the part of the device the text can reach that lies inside the drawable area and,
// for unturned text, inside the ink's box.
bool makeMask(const DC& dc, FontFace& f, const Placement& p, const TextLine& line, Mask& m) {
  LONG width = line.width;
  LONG margin = f.height() / 2 + 2;  // glyphs may overhang their advance box
  double tx[2] = {double(-margin), double(width + margin)};
  double ty[2] = {double(-f.ascent - margin), double(f.descent + margin)};
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  for (double a : tx)
    for (double b : ty) {
      x0 = std::min(x0, p.devX(a, b));
      x1 = std::max(x1, p.devX(a, b));
      y0 = std::min(y0, p.devY(a, b));
      y1 = std::max(y1, p.devY(a, b));
    }
  if (!p.turned()) {
    Box ink = inkBox(f, line);
    x0 = std::max(x0, p.devX(ink.x0, 0));
    x1 = std::min(x1, p.devX(ink.x1, 0));
    y0 = std::max(y0, p.devY(0, ink.y0));
    y1 = std::min(y1, p.devY(0, ink.y1));
  }
  LONG cl, ct, cr, cb;
  dc.drawable.box(cl, ct, cr, cb);
  m.left = static_cast<LONG>(std::max<double>(cl, std::floor(x0)));
  m.top = static_cast<LONG>(std::max<double>(ct, std::floor(y0)));
  LONG right = static_cast<LONG>(std::min<double>(cr, std::ceil(x1)));
  LONG bottom = static_cast<LONG>(std::min<double>(cb, std::ceil(y1)));
  if (m.left >= right || m.top >= bottom) return false;
  m.width = right - m.left;
  m.height = bottom - m.top;
  MaskStore& store = maskStore();
  if (!store.hold(m.width, m.height)) return false;
  m.surface = store.surface;
  m.cr = store.cr;
  cairo_matrix_t t;
  cairo_matrix_init(&t, p.cosA, -p.sinA, p.sinA, p.cosA, p.devX(0, 0) - m.left, p.devY(0, 0) - m.top);
  cairo_set_matrix(m.cr, &t);
  cairo_set_antialias(m.cr, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  return true;
}

void clearMask(Mask& m) {
  cairo_surface_flush(m.surface);
  unsigned char* data = cairo_image_surface_get_data(m.surface);
  int stride = cairo_image_surface_get_stride(m.surface);
  for (LONG y = 0; y < m.height; ++y) std::memset(data + static_cast<size_t>(y) * stride, 0, m.width);
  cairo_surface_mark_dirty(m.surface);
}

uint64_t word(const unsigned char* at) {
  uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

// Lays colour onto the DC's pixels in proportion to the mask's coverage.
void blend(DC& dc, Mask& m, COLORREF colour) {
  cairo_surface_flush(m.surface);
  const unsigned char* data = cairo_image_surface_get_data(m.surface);
  int stride = cairo_image_surface_get_stride(m.surface);
  uint32_t c = ToPixel(colour);
  uint32_t cr = c >> 16, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
  for (LONG y = m.top; y < m.top + m.height; ++y) {
    const auto* spans = dc.drawable.row(y);
    if (!spans) continue;
    const unsigned char* cov = data + static_cast<size_t>(y - m.top) * stride - m.left;
    uint32_t* row = dc.bitmap->row(y);
    for (const auto& s : *spans) {
      const LONG end = std::min(s.x1, m.left + m.width);
      for (LONG x = std::max(s.x0, m.left); x < end; ++x) {
        // Much of the mask is gaps between strokes: skip it eight bytes at a time.
        while (x + 8 <= end && !word(cov + x)) x += 8;
        if (x >= end) break;
        uint32_t a = cov[x];
        if (!a) continue;
        if (a == 255) {
          row[x] = c;
          continue;
        }
        uint32_t d = row[x], na = 255 - a;
        uint32_t r = ((d >> 16) * na + cr * a + 127) / 255, g = (((d >> 8) & 0xFF) * na + cg * a + 127) / 255,
                 b = ((d & 0xFF) * na + cb * a + 127) / 255;
        row[x] = (r << 16) | (g << 8) | b;
      }
      dc.bitmap->written(y, std::max(s.x0, m.left), std::min(s.x1, m.left + m.width));
    }
  }
}

void drawInk(Mask& m, FontFace& f, const TextLine& line) {
  cairo_set_source_rgba(m.cr, 1, 1, 1, 1);
  if (f.fixedTest) {
    for (LONG x : line.cells)
      if (f.cellWidth > 2 && f.ascent > 1) cairo_rectangle(m.cr, x + 1, -f.ascent + 1, f.cellWidth - 2, f.ascent - 1);
    cairo_fill(m.cr);
  } else if (!line.glyphs.empty()) {
    cairo_set_scaled_font(m.cr, f.scaled);
    cairo_show_glyphs(m.cr, line.glyphs.data(), static_cast<int>(line.glyphs.size()));
  }
  LONG thick = lineThickness(f);
  if (f.underline) cairo_rectangle(m.cr, 0, 1, line.width, thick);
  if (f.strikeOut) cairo_rectangle(m.cr, 0, -f.ascent / 3, line.width, thick);
  cairo_fill(m.cr);
}

// The background of unturned text covers whole pixels, so it is filled as a rectangle.
void fillBackground(DC& dc, const FontFace& f, const Placement& p, LONG width) {
  LONG left = static_cast<LONG>(p.devX(0, 0)), top = static_cast<LONG>(p.devY(0, -f.ascent));
  FillBlock(dc, left, top, left + width, top + f.height(), ColourPaint(dc.bkColor, Rop2Table(R2_COPYPEN)));
}

}  // namespace

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
  DC* dc = LookupDC(hdc);
  if (!dc || !dc->font || !dc->bitmap || length < 0 || (length && !text)) return FALSE;
  if (dc->recorder) return RecordText(*dc, x, y, text, length);
  FontFace& f = *DeviceFace(*dc);
  TextLine line = LayoutText(f, text, length);
  bool updateCP = dc->textAlign & TA_UPDATECP;
  if (updateCP) {
    x = dc->position.x;
    y = dc->position.y;
  }
  Placement p = place(*dc, f, line.width, dc->mapping.x(x), dc->mapping.y(y));
  bool opaque = dc->bkMode == OPAQUE;
  if (opaque && !p.turned()) {
    fillBackground(*dc, f, p, line.width);
    opaque = false;
  }
  Mask m;
  if (makeMask(*dc, f, p, line, m)) {
    clearMask(m);
    if (opaque) {
      cairo_set_antialias(m.cr, CAIRO_ANTIALIAS_NONE);
      cairo_set_source_rgba(m.cr, 1, 1, 1, 1);
      cairo_rectangle(m.cr, 0, -f.ascent, line.width, f.height());
      cairo_fill(m.cr);
      blend(*dc, m, dc->bkColor);
      clearMask(m);
      cairo_set_antialias(m.cr, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    }
    drawInk(m, f, line);
    blend(*dc, m, dc->textColor);
  }
  if (updateCP) {
    UINT h = dc->textAlign & TA_CENTER;
    double shift = h == TA_LEFT ? line.width : h == TA_RIGHT ? -line.width : 0;
    LONG endX = p.x + static_cast<LONG>(std::lround(shift * p.cosA));
    LONG endY = p.y - static_cast<LONG>(std::lround(shift * p.sinA));
    dc->position.x = dc->mapping.logicalX(endX);
    dc->position.y = dc->mapping.logicalY(endY);
  }
  return TRUE;
}
