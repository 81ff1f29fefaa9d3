// Text out: the glyphs' coverage is gathered in a mask over the text's box, which is then laid
// onto the DC's pixels through its clip. Turned text, and faces larger than images are kept for,
// are drawn into the mask by Cairo. Unturned text lands on whole pixels, where Cairo's result is
// each glyph's own image added up (saturating) and the ruled lines at full coverage: the mask is
// kept to the ink's box and built from glyph images kept per face, and an opaque background is
// filled as a rectangle.
#include <algorithm>
#include <cmath>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

constexpr LONG kChunk = 16;  // bytes of coverage added at once
constexpr LONG kImagedEm = 64;  // larger faces are drawn by Cairo each time, not kept as images

struct Mask {
  LONG left = 0, top = 0, width = 0, height = 0;
  cairo_surface_t* surface = nullptr;  // when Cairo draws into it
  cairo_t* cr = nullptr;
  unsigned char* data = nullptr;
  int stride = 0;
};

std::vector<unsigned char>& maskBytes() {
  thread_local std::vector<unsigned char> bytes;
  return bytes;
}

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

void clearMask(Mask& m) {
  cairo_surface_flush(m.surface);
  for (LONG y = 0; y < m.height; ++y) std::memset(m.data + static_cast<size_t>(y) * m.stride, 0, m.width);
  cairo_surface_mark_dirty(m.surface);
}

// A glyph drawn alone by Cairo into a scratch mask wide enough for any overhang, cut to its ink.
GlyphImage renderGlyph(FontFace& f, unsigned long glyph) {
  GlyphImage image;
  GlyphInk ink = f.ink(glyph);
  if (!(ink.x0 < ink.x1 && ink.y0 < ink.y1)) return image;
  LONG pad = f.height() / 2 + 4;
  LONG left = static_cast<LONG>(std::floor(ink.x0)) - pad, top = static_cast<LONG>(std::floor(ink.y0)) - pad;
  LONG width = static_cast<LONG>(std::ceil(ink.x1)) + pad - left, height = static_cast<LONG>(std::ceil(ink.y1)) + pad - top;
  MaskStore& store = maskStore();
  if (!store.hold(width, height)) return image;
  Mask m;
  m.width = width;
  m.height = height;
  m.surface = store.surface;
  m.cr = store.cr;
  m.data = cairo_image_surface_get_data(m.surface);
  m.stride = cairo_image_surface_get_stride(m.surface);
  clearMask(m);
  cairo_matrix_t t;
  cairo_matrix_init_translate(&t, -left, -top);
  cairo_set_matrix(m.cr, &t);
  cairo_set_antialias(m.cr, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_set_source_rgba(m.cr, 1, 1, 1, 1);
  cairo_set_scaled_font(m.cr, f.scaled);
  cairo_glyph_t g{glyph, 0, 0};
  cairo_show_glyphs(m.cr, &g, 1);
  cairo_surface_flush(m.surface);
  LONG x0 = width, y0 = height, x1 = 0, y1 = 0;
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      if (m.data[static_cast<size_t>(y) * m.stride + x]) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x + 1);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y + 1);
      }
  if (x0 >= x1) return image;
  image.left = left + x0;
  image.top = top + y0;
  image.width = x1 - x0;
  image.height = y1 - y0;
  image.stride = (image.width + 15) / 16 * 16 + kChunk;
  image.coverage.assign(static_cast<size_t>(image.stride) * image.height, 0);
  for (LONG y = 0; y < image.height; ++y)
    std::memcpy(&image.coverage[static_cast<size_t>(y) * image.stride], m.data + static_cast<size_t>(y0 + y) * m.stride + x0,
                image.width);
  return image;
}

const GlyphImage& glyphImage(FontFace& f, unsigned long glyph) {
  if (const GlyphImage* kept = f.image(glyph)) return *kept;
  return *f.keepImage(glyph, renderGlyph(f, glyph));
}

LONG lineThickness(const FontFace& f) { return std::max<LONG>(1, f.em / 14); }

// The images of the line's glyphs, looked up once for the line.
const std::vector<const GlyphImage*>& lineImages(FontFace& f, const TextLine& line) {
  thread_local std::vector<const GlyphImage*> images;
  images.clear();
  for (const auto& g : line.glyphs) images.push_back(&glyphImage(f, g.index));
  return images;
}

// Text-space box of every pixel the ink of the unturned line covers.
Box inkBox(const FontFace& f, const TextLine& line, const std::vector<const GlyphImage*>& images) {
  Box b;
  if (f.fixedTest) {
    if (f.cellWidth > 2 && f.ascent > 1)
      for (LONG x : line.cells) b.add(x + 1, -f.ascent + 1, x + f.cellWidth - 1, 0);
  } else {
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
      const GlyphImage& image = *images[i];
      double x = line.glyphs[i].x;
      if (image.width) b.add(x + image.left, image.top, x + image.left + image.width, image.top + image.height);
    }
  }
  LONG thick = lineThickness(f);
  if (f.underline && line.width > 0) b.add(0, 1, line.width, 1 + thick);
  if (f.strikeOut && line.width > 0) b.add(0, -f.ascent / 3, line.width, -f.ascent / 3 + thick);
  return b;
}

// A mask over the part of the device the text can reach that lies inside the drawable area and,
// for unturned text, inside the ink's box.
bool makeMask(const DC& dc, const FontFace& f, const Placement& p, const TextLine& line, const Box* ink, Mask& m) {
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
  if (ink) {
    x0 = std::max(x0, p.devX(ink->x0, 0));
    x1 = std::min(x1, p.devX(ink->x1, 0));
    y0 = std::max(y0, p.devY(0, ink->y0));
    y1 = std::min(y1, p.devY(0, ink->y1));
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
  if (ink) {
    auto& bytes = maskBytes();
    m.stride = m.width + kChunk;
    size_t size = static_cast<size_t>(m.stride) * m.height;
    if (bytes.size() < size) bytes.resize(size);
    std::memset(bytes.data(), 0, size);
    m.data = bytes.data();
    return true;
  }
  MaskStore& store = maskStore();
  if (!store.hold(m.width, m.height)) return false;
  m.surface = store.surface;
  m.cr = store.cr;
  m.data = cairo_image_surface_get_data(m.surface);
  m.stride = cairo_image_surface_get_stride(m.surface);
  clearMask(m);
  cairo_matrix_t t;
  cairo_matrix_init(&t, p.cosA, -p.sinA, p.sinA, p.cosA, p.devX(0, 0) - m.left, p.devY(0, 0) - m.top);
  cairo_set_matrix(m.cr, &t);
  cairo_set_antialias(m.cr, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  return true;
}

// One pixel: each channel moves from d toward c by a / 255, rounded; full coverage gives c.
inline uint32_t blendPixel(uint32_t d, uint32_t c, uint32_t a) {
  uint32_t na = 255 - a;
  uint32_t r = (((d >> 16) & 0xFF) * na + (c >> 16) * a + 127) / 255, g = (((d >> 8) & 0xFF) * na + ((c >> 8) & 0xFF) * a + 127) / 255,
           b = ((d & 0xFF) * na + (c & 0xFF) * a + 127) / 255;
  return (r << 16) | (g << 8) | b;
}

// Pixels [x, end) of a row. Coverage is ragged, so branching on it per pixel costs more than
// blending: four pixels go at once without branches. No coverage leaves a pixel as it was, top
// byte and all; v / 255 is (v + 1 + (v >> 8)) >> 8 for every v the blend makes (below 65153).
void blendRun(uint32_t* row, const unsigned char* cov, LONG x, LONG end, uint32_t c) {
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255), k127 = _mm_set1_epi16(127),
                one = _mm_set1_epi16(1), rgb = _mm_set1_epi32(0xFFFFFF);
  const __m128i colour = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(c)), zero);
  for (; x + 4 <= end; x += 4) {
    uint32_t a4;
    std::memcpy(&a4, cov + x, 4);
    if (!a4) continue;
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    __m128i a = _mm_cvtsi32_si128(static_cast<int>(a4));
    a = _mm_unpacklo_epi8(a, a);
    a = _mm_unpacklo_epi16(a, a);  // each pixel's coverage in all four of its bytes
    __m128i halves[2];
    for (int h = 0; h < 2; ++h) {
      __m128i ah = h ? _mm_unpackhi_epi8(a, zero) : _mm_unpacklo_epi8(a, zero);
      __m128i dh = h ? _mm_unpackhi_epi8(d, zero) : _mm_unpacklo_epi8(d, zero);
      __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(dh, _mm_sub_epi16(k255, ah)), _mm_mullo_epi16(colour, ah)), k127);
      halves[h] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
    }
    __m128i out = _mm_and_si128(_mm_packus_epi16(halves[0], halves[1]), rgb);
    __m128i keep = _mm_andnot_si128(rgb, _mm_and_si128(d, _mm_cmpeq_epi32(a, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_or_si128(out, keep));
  }
#endif
  for (; x < end; ++x)
    if (uint32_t a = cov[x]) row[x] = blendPixel(row[x], c, a);
}

// The pixels under the mask are fetched while the ink is gathered: a row of a wide bitmap is
// far from the last, and waiting for each of them cost more than the blend.
void prefetchRows(DC& dc, const Mask& m) {
#ifdef __SSE2__
  for (LONG y = m.top; y < m.top + m.height; ++y) {
    const char* row = reinterpret_cast<const char*>(dc.bitmap->row(y) + m.left);
    for (LONG i = 0; i < m.width * 4; i += 64) _mm_prefetch(row + i, _MM_HINT_T0);
    _mm_prefetch(row + m.width * 4 - 1, _MM_HINT_T0);
  }
#else
  (void)dc;
  (void)m;
#endif
}

// Lays colour onto the DC's pixels in proportion to the mask's coverage.
void blend(DC& dc, Mask& m, COLORREF colour) {
  if (m.surface) cairo_surface_flush(m.surface);
  uint32_t c = ToPixel(colour);
  for (LONG y = m.top; y < m.top + m.height; ++y) {
    const auto* spans = dc.drawable.row(y);
    if (!spans) continue;
    const unsigned char* cov = m.data + static_cast<size_t>(y - m.top) * m.stride - m.left;
    uint32_t* row = dc.bitmap->row(y);
    for (const auto& s : *spans) {
      LONG x0 = std::max(s.x0, m.left), x1 = std::min(s.x1, m.left + m.width);
      if (x0 >= x1) continue;
      blendRun(row, cov, x0, x1, c);
      dc.bitmap->written(y, x0, x1);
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

// Adds a coverage block at (x, y) of the mask, saturating as Cairo adds overlapping glyphs. A
// glyph is narrow, so whole chunks are added past its right edge: the block's rows and the
// mask's rows both run at least a chunk of zeros beyond their width.
void addCoverage(Mask& m, LONG x, LONG y, LONG width, LONG height, const unsigned char* cov, LONG covStride) {
  LONG c0 = std::max<LONG>(0, -x), c1 = std::min(width, m.width - x);
  LONG r0 = std::max<LONG>(0, -y), r1 = std::min(height, m.height - y);
  if (c0 >= c1) return;
  for (LONG r = r0; r < r1; ++r) {
    unsigned char* d = m.data + static_cast<size_t>(y + r) * m.stride + x;
    const unsigned char* s = cov + static_cast<size_t>(r) * covStride;
#ifdef __SSE2__
    for (LONG c = c0; c < c1; c += kChunk) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + c));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + c));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + c), _mm_adds_epu8(a, b));
    }
#else
    for (LONG c = c0; c < c1; ++c) {
      unsigned v = d[c] + s[c];
      d[c] = static_cast<unsigned char>(v > 255 ? 255 : v);
    }
#endif
  }
}

// A rectangle at full coverage: ruled lines and the test face's cells.
void fullCoverage(Mask& m, LONG x, LONG y, LONG width, LONG height) {
  LONG x0 = std::max<LONG>(0, x), x1 = std::min(m.width, x + width);
  LONG y0 = std::max<LONG>(0, y), y1 = std::min(m.height, y + height);
  if (x0 >= x1) return;
  for (LONG r = y0; r < y1; ++r) std::memset(m.data + static_cast<size_t>(r) * m.stride + x0, 255, x1 - x0);
}

// The ink of unturned text, with the line's origin at (ox, oy) of the mask.
void gatherInk(Mask& m, const FontFace& f, const TextLine& line, const std::vector<const GlyphImage*>& images,
               LONG ox, LONG oy) {
  if (f.fixedTest) {
    if (f.cellWidth > 2 && f.ascent > 1)
      for (LONG x : line.cells) fullCoverage(m, ox + x + 1, oy - f.ascent + 1, f.cellWidth - 2, f.ascent - 1);
  } else {
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
      const GlyphImage& image = *images[i];
      if (image.width)
        addCoverage(m, ox + static_cast<LONG>(line.glyphs[i].x) + image.left, oy + image.top, image.width,
                    image.height, image.coverage.data(), image.stride);
    }
  }
  LONG thick = lineThickness(f);
  if (f.underline) fullCoverage(m, ox, oy + 1, line.width, thick);
  if (f.strikeOut) fullCoverage(m, ox, oy - f.ascent / 3, line.width, thick);
}

// The background of unturned text covers whole pixels, so it is filled as a rectangle.
void fillBackground(DC& dc, const FontFace& f, const Placement& p, LONG width) {
  LONG left = static_cast<LONG>(p.devX(0, 0)), top = static_cast<LONG>(p.devY(0, -f.ascent));
  FillBlock(dc, left, top, left + width, top + f.height(), ColourPaint(dc.bkColor, Rop2Table(R2_COPYPEN)));
}

// The background of turned text through the mask, then the ink.
void drawWithCairo(DC& dc, Mask& m, FontFace& f, const TextLine& line, bool opaque) {
  if (opaque) {
    cairo_set_antialias(m.cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(m.cr, 1, 1, 1, 1);
    cairo_rectangle(m.cr, 0, -f.ascent, line.width, f.height());
    cairo_fill(m.cr);
    blend(dc, m, dc.bkColor);
    clearMask(m);
    cairo_set_antialias(m.cr, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  }
  drawInk(m, f, line);
  blend(dc, m, dc.textColor);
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
  const std::vector<const GlyphImage*>* images = nullptr;
  Box ink;
  if (!p.turned() && (f.fixedTest || f.em <= kImagedEm)) {
    images = &lineImages(f, line);
    ink = inkBox(f, line, *images);
  }
  Mask m;
  if (makeMask(*dc, f, p, line, images ? &ink : nullptr, m)) {
    if (images) {
      prefetchRows(*dc, m);
      gatherInk(m, f, line, *images, static_cast<LONG>(p.devX(0, 0)) - m.left, static_cast<LONG>(p.devY(0, 0)) - m.top);
      blend(*dc, m, dc->textColor);
    } else {
      drawWithCairo(*dc, m, f, line, opaque);
    }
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
