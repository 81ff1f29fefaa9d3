// Text out: Cairo draws the glyphs into a coverage mask over the text's box, turned by the
// font's escapement; the mask is then laid onto the DC's pixels through its clip.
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
  // Device position of a text-space point.
  double devX(double tx, double ty) const { return x + (tx - refX) * cosA + (ty - refY) * sinA; }
  double devY(double tx, double ty) const { return y - (tx - refX) * sinA + (ty - refY) * cosA; }
};

Placement place(const DC& dc, const FontFace& f, LONG width, LONG x, LONG y) {
  Placement p;
  double a = f.escapement * M_PI / 180.0;
  p.cosA = std::cos(a);
  p.sinA = std::sin(a);
  UINT h = dc.textAlign & TA_CENTER, v = dc.textAlign & TA_BASELINE;
  p.refX = h == TA_CENTER ? width / 2 : h == TA_RIGHT ? width : 0;
  p.refY = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? f.descent : -f.ascent;
  p.x = x;
  p.y = y;
  return p;
}

struct Mask {
  LONG left = 0, top = 0, width = 0, height = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~Mask() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

// A mask over the part of the device the text can reach that lies inside the drawable area.
bool makeMask(const DC& dc, const FontFace& f, const Placement& p, LONG width, Mask& m) {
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
  LONG cl, ct, cr, cb;
  dc.drawable.box(cl, ct, cr, cb);
  m.left = static_cast<LONG>(std::max<double>(cl, std::floor(x0)));
  m.top = static_cast<LONG>(std::max<double>(ct, std::floor(y0)));
  LONG right = static_cast<LONG>(std::min<double>(cr, std::ceil(x1)));
  LONG bottom = static_cast<LONG>(std::min<double>(cb, std::ceil(y1)));
  if (m.left >= right || m.top >= bottom) return false;
  m.width = right - m.left;
  m.height = bottom - m.top;
  m.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, m.width, m.height);
  m.cr = cairo_create(m.surface);
  cairo_matrix_t t;
  cairo_matrix_init(&t, p.cosA, -p.sinA, p.sinA, p.cosA, p.devX(0, 0) - m.left, p.devY(0, 0) - m.top);
  cairo_set_matrix(m.cr, &t);
  cairo_set_antialias(m.cr, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  return cairo_surface_status(m.surface) == CAIRO_STATUS_SUCCESS;
}

void clearMask(Mask& m) {
  cairo_surface_flush(m.surface);
  std::memset(cairo_image_surface_get_data(m.surface), 0,
              static_cast<size_t>(cairo_image_surface_get_stride(m.surface)) * m.height);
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
        // Most of the mask is bare margin and gaps between strokes: skip it eight bytes at a time.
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
  LONG thick = std::max<LONG>(1, f.em / 14);
  if (f.underline) cairo_rectangle(m.cr, 0, 1, line.width, thick);
  if (f.strikeOut) cairo_rectangle(m.cr, 0, -f.ascent / 3, line.width, thick);
  cairo_fill(m.cr);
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
  Mask m;
  if (makeMask(*dc, f, p, line.width, m)) {
    if (dc->bkMode == OPAQUE) {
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
