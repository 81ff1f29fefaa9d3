// Text pixels: text gathered from glyph images kept per face (unturned, up to the size they are
// kept for) or drawn by Cairo into a mask kept per thread (turned or larger), with an unturned
// opaque background filled as a rectangle, matches pixel for pixel the plain path: a mask made
// per call over the whole reach of the text, Cairo drawing all the glyphs into it and the
// background laid through it. Overlapping glyphs, clipped edges and both antialias modes count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/font_face.h"
#include "platform/gdi/gdi_object.h"
#include "testing/canvas.h"

namespace {

using namespace gdi;
using testkit::Canvas;

// The plain path, kept here as the reference the quick one must match pixel for pixel.
namespace plain {

// Maps text space (x along the baseline, y down from it) to device pixels, turning about the
// reference point. At a quarter turn cosA is about 0 and sinA is 1, so a point 5 further along the
// baseline lands 5 pixels higher.
struct Placement {
  double cosA, sinA;
  LONG refX, refY;
  LONG x, y;
  double devX(double tx, double ty) const { return x + (tx - refX) * cosA + (ty - refY) * sinA; }
  double devY(double tx, double ty) const { return y - (tx - refX) * sinA + (ty - refY) * cosA; }
};

// Takes x and y already in device units, and the escapement in degrees. The angle 0 needs no case
// of its own, since cos and sin give exactly 1 and 0.
Placement place(const DC& dc, const FontFace& f, LONG width, LONG x, LONG y) {
  Placement p;
  double a = f.escapement * M_PI / 180.0;
  p.cosA = std::cos(a);
  p.sinA = std::sin(a);
  // The alignment values share bits: TA_CENTER contains TA_RIGHT, and TA_BASELINE contains
  // TA_BOTTOM. Each group is masked whole and compared by equality; testing single bits would take
  // centred text for right aligned.
  UINT h = dc.textAlign & TA_CENTER, v = dc.textAlign & TA_BASELINE;
  p.refX = h == TA_CENTER ? width / 2 : h == TA_RIGHT ? width : 0;
  p.refY = v == TA_BASELINE ? 0 : v == TA_BOTTOM ? f.descent : -f.ascent;
  p.x = x;
  p.y = y;
  return p;
}

// Owns its surface and context, so it is passed by reference; a copy would destroy both twice. The
// null checks cover a makeMask that returned before creating them.
struct Mask {
  LONG left = 0, top = 0, width = 0, height = 0;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~Mask() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

// Returns false when no part of the text's reach lies in the drawable box, or when the surface
// could not be made; the caller then draws nothing. A new Cairo image surface starts zeroed, so
// the first use needs no clearing.
bool makeMask(const DC& dc, const FontFace& f, const Placement& p, LONG width, Mask& m) {
  LONG margin = f.height() / 2 + 2;
  double tx[2] = {double(-margin), double(width + margin)};
  double ty[2] = {double(-f.ascent - margin), double(f.descent + margin)};
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  // All four corners are mapped, because once the text is turned any of them can be the outermost.
  for (double a : tx)
    for (double b : ty) {
      x0 = std::min(x0, p.devX(a, b));
      x1 = std::max(x1, p.devX(a, b));
      y0 = std::min(y0, p.devY(a, b));
      y1 = std::max(y1, p.devY(a, b));
    }
  LONG cl, ct, cr, cb;
  dc.drawable.box(cl, ct, cr, cb);
  // Clamped while still double, so a far-off position cannot overflow LONG, and rounded outwards
  // so that partly covered edge pixels stay in.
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
  // The same mapping as devX and devY, moved so that the mask's corner is at (0, 0); the two must
  // change together.
  cairo_matrix_init(&t, p.cosA, -p.sinA, p.sinA, p.cosA, p.devX(0, 0) - m.left, p.devY(0, 0) - m.top);
  cairo_set_matrix(m.cr, &t);
  cairo_set_antialias(m.cr, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  return cairo_surface_status(m.surface) == CAIRO_STATUS_SUCCESS;
}

// Cairo must be flushed before its bytes are written directly and told afterwards that they
// changed. Rows may be padded, hence stride times height.
void clearMask(Mask& m) {
  cairo_surface_flush(m.surface);
  std::memset(cairo_image_surface_get_data(m.surface), 0,
              static_cast<size_t>(cairo_image_surface_get_stride(m.surface)) * m.height);
  cairo_surface_mark_dirty(m.surface);
}

void blend(DC& dc, Mask& m, COLORREF colour) {
  cairo_surface_flush(m.surface);
  const unsigned char* data = cairo_image_surface_get_data(m.surface);
  int stride = cairo_image_surface_get_stride(m.surface);
  uint32_t c = ToPixel(colour);
  uint32_t cr = c >> 16, cg = (c >> 8) & 0xFF, cb = c & 0xFF;
  for (LONG y = m.top; y < m.top + m.height; ++y) {
    const auto* spans = dc.drawable.row(y);
    if (!spans) continue;
    // Shifted back by left so that coverage is indexed by device x, like the bitmap row.
    const unsigned char* cov = data + static_cast<size_t>(y - m.top) * stride - m.left;
    uint32_t* row = dc.bitmap->row(y);
    for (const auto& s : *spans)
      for (LONG x = std::max(s.x0, m.left); x < std::min(s.x1, m.left + m.width); ++x) {
        uint32_t a = cov[x];
        if (!a) continue;
        uint32_t d = row[x], na = 255 - a;
        // Rounded per channel: 100 towards 200 at coverage 128 is (12700 + 25600 + 127) / 255 =
        // 150, and coverage 255 gives the colour exactly. The red of d is not masked, so the
        // pixel's top byte must be 0, as paintBackground leaves it.
        uint32_t r = ((d >> 16) * na + cr * a + 127) / 255, g = (((d >> 8) & 0xFF) * na + cg * a + 127) / 255,
                 b = ((d & 0xFF) * na + cb * a + 127) / 255;
        row[x] = (r << 16) | (g << 8) | b;
      }
  }
}

// All ink goes into one mask before any blending, so where glyphs and ruled lines overlap the
// colour is laid on once.
void drawInk(Mask& m, FontFace& f, const TextLine& line) {
  cairo_set_source_rgba(m.cr, 1, 1, 1, 1);
  if (f.fixedTest) {
    // The ink is inset in its cell: 8 wide with an ascent of 12 gives 6 x 11 pixels, ending just
    // above the baseline.
    for (LONG x : line.cells)
      if (f.cellWidth > 2 && f.ascent > 1) cairo_rectangle(m.cr, x + 1, -f.ascent + 1, f.cellWidth - 2, f.ascent - 1);
    cairo_fill(m.cr);
  } else if (!line.glyphs.empty()) {
    cairo_set_scaled_font(m.cr, f.scaled);
    cairo_show_glyphs(m.cr, line.glyphs.data(), static_cast<int>(line.glyphs.size()));
  }
  // Integer division with a floor of 1: an em of 13 gives 1, an em of 80 gives 5.
  LONG thick = std::max<LONG>(1, f.em / 14);
  if (f.underline) cairo_rectangle(m.cr, 0, 1, line.width, thick);
  if (f.strikeOut) cairo_rectangle(m.cr, 0, -f.ascent / 3, line.width, thick);
  cairo_fill(m.cr);
}

// Expects a DC with a font and a bitmap, and checks neither. It does not follow TA_UPDATECP, so
// the scenes must not ask for it.
void textOut(HDC hdc, int x, int y, const char* text, int length) {
  DC& dc = *LookupDC(hdc);
  FontFace& f = *DeviceFace(dc);
  TextLine line = LayoutText(f, text, length);
  Placement p = place(dc, f, line.width, dc.mapping.x(x), dc.mapping.y(y));
  Mask m;
  if (!makeMask(dc, f, p, line.width, m)) return;
  if (dc.bkMode == OPAQUE) {
    // Without antialiasing a background pixel is covered fully or not at all, also when the box is
    // turned.
    cairo_set_antialias(m.cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(m.cr, 1, 1, 1, 1);
    cairo_rectangle(m.cr, 0, -f.ascent, line.width, f.height());
    cairo_fill(m.cr);
    blend(dc, m, dc.bkColor);
    // Otherwise the background's coverage would still be there and the text colour would flood the
    // whole box.
    clearMask(m);
    cairo_set_antialias(m.cr, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  }
  drawInk(m, f, line);
  blend(dc, m, dc.textColor);
}

}  // namespace plain

struct FontCase {
  const char* face;
  // Passed on as LOGFONT values: a negative height is the character height, a positive one the
  // cell height, and the escapement is in tenths of a degree, so 900 is a quarter turn.
  LONG height, width, escapement, weight;
  BYTE italic, underline, strikeOut, quality;
};

// Between them these reach both ways of drawing: the unturned small faces and the test face use
// kept images, while the turned ones and the 80 pixel one, being past the limit of 64, go through
// Cairo.
const FontCase kFonts[] = {
    {"Arial", -13, 0, 0, FW_NORMAL, 0, 0, 0, 0},
    {"Arial", -11, 0, 0, FW_BOLD, 0, 0, 0, 0},
    {"Arial", -13, 0, 0, FW_NORMAL, 0, 0, 0, NONANTIALIASED_QUALITY},
    {"Times New Roman", -15, 0, 0, FW_NORMAL, 1, 0, 0, 0},
    {"Courier New", 14, 0, 0, FW_NORMAL, 0, 1, 1, 0},
    {"Times New Roman", -24, 0, 0, FW_BOLD, 1, 1, 0, NONANTIALIASED_QUALITY},
    {"Arial", -8, 6, 0, FW_NORMAL, 0, 0, 1, 0},
    {"Arial", -13, 0, 900, FW_NORMAL, 0, 1, 0, 0},
    {"Times New Roman", -80, 0, 0, FW_NORMAL, 1, 1, 0, 0},
    {"Arial", -12, 0, 300, FW_NORMAL, 0, 0, 0, 0},
    {kFixedTestFace, 16, 8, 0, FW_NORMAL, 0, 1, 1, 0},
};

// Overhangs (italics, j, f), Latin-1 bytes, marks, blanks and nothing at all.
const char* const kStrings[] = {
    "Scores of component 1 against 2 (E -03)", "fj ffl Wj gyp /|\\ }{", "caf\xe9 \xc5ngstr\xf6m", "\xc3\xa9t\xc3\xa9 \xc2\xb5",
    "   ", "", "W", "Scores of component 1 against 2 (E -03)"};

// Each horizontal and each vertical alignment appears once, in three pairs instead of nine.
const UINT kAligns[] = {TA_LEFT | TA_TOP, TA_RIGHT | TA_BASELINE, TA_CENTER | TA_BOTTOM};

enum class Clip { None, Rect, Holes, Offside };

// The caller owns the region returned; 0 stands for no clip.
HRGN clipRegion(Clip clip) {
  switch (clip) {
    case Clip::Rect:
      return CreateRectRgn(13, 9, 131, 150);
    case Clip::Holes: {
      const POINT diamond[] = {{120, -30}, {270, 78}, {120, 190}, {-30, 78}};
      HRGN r = CreatePolygonRgn(diamond, 4, ALTERNATE);
      HRGN hole = CreateRectRgn(40, 0, 47, 200);
      // The hole takes out columns 40 to 46, so rows where the diamond reaches past it on both
      // sides hold two spans.
      CombineRgn(r, r, hole, RGN_DIFF);
      DeleteObject(hole);
      return r;
    }
    case Clip::Offside:  // a clip larger than the bitmap on every side
      return CreateRectRgn(-50, -50, 400, 400);
    case Clip::None:
      break;
  }
  return 0;
}

// Every pixel different, so a blend that touches a pixel without coverage, or carries one
// channel into another, shows.
void paintBackground(Canvas& c) {
  int w, h;
  uint32_t* p = BitmapPixels(c.bitmap, &w, &h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * w + x] = ((static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u)) & 0xFFFFFF;
}

struct Scene {
  HFONT font;
  int mode;
  UINT align;
  Clip clip;
};

void prepare(HDC dc, const Scene& s) {
  SelectObject(dc, s.font);
  SetBkMode(dc, s.mode);
  // The three channels differ within each colour, so swapped red and blue would show.
  SetBkColor(dc, 0x20C0F0);
  SetTextColor(dc, 0x102080);
  SetTextAlign(dc, s.align);
  HRGN r = clipRegion(s.clip);
  // A region of 0 clears the clip; otherwise the DC keeps its own copy and r can be deleted at
  // once.
  SelectClipRgn(dc, r);
  if (r) DeleteObject(r);
}

// Lines at whole and edge positions: inside, past the left and bottom edges, right aligned off the right.
template <class Draw>
void drawScene(HDC dc, Draw draw) {
  // The left edge shifts with y: the first lines start at x = 6, 9 and 5.
  int y = 2;
  for (const char* s : kStrings) {
    draw(dc, 4 + y % 7, y, s, static_cast<int>(std::strlen(s)));
    y += 17;
  }
  draw(dc, -9, 60, kStrings[1], static_cast<int>(std::strlen(kStrings[1])));
  draw(dc, 230, 150, kStrings[0], static_cast<int>(std::strlen(kStrings[0])));
  draw(dc, 120, -6, kStrings[2], static_cast<int>(std::strlen(kStrings[2])));
}

// Draws 264 scenes (11 fonts, 2 modes, 3 alignments, 4 clips) on both canvases and compares all
// 240 x 156 pixels.
TEST(TextPixels, QuickPathMatchesThePlainOneEverywhere) {
  Canvas quick(240, 156), reference(240, 156);
  for (const FontCase& fc : kFonts) {
    LOGFONTA lf{};
    lf.lfHeight = fc.height;
    lf.lfWidth = fc.width;
    lf.lfEscapement = lf.lfOrientation = fc.escapement;
    lf.lfWeight = fc.weight;
    lf.lfItalic = fc.italic;
    lf.lfUnderline = fc.underline;
    lf.lfStrikeOut = fc.strikeOut;
    lf.lfQuality = fc.quality;
    std::strncpy(lf.lfFaceName, fc.face, LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectA(&lf);
    ASSERT_TRUE(font) << fc.face;
    for (int mode : {TRANSPARENT, OPAQUE})
      for (UINT align : kAligns)
        for (Clip clip : {Clip::None, Clip::Rect, Clip::Holes, Clip::Offside}) {
          Scene scene{font, mode, align, clip};
          // Both canvases get the same background and state before each scene, so a difference can
          // only come from the drawing.
          for (Canvas* c : {&quick, &reference}) {
            SelectClipRgn(c->dc, 0);
            paintBackground(*c);
            prepare(c->dc, scene);
          }
          drawScene(quick.dc, [](HDC dc, int x, int y, const char* s, int n) { TextOutA(dc, x, y, s, n); });
          drawScene(reference.dc, plain::textOut);
          std::vector<uint32_t> a = quick.pixels(), b = reference.pixels();
          // Starting past the end lets min settle on the lowest differing index. Mismatches are
          // counted and reported once per scene; index 1205 would print as (5, 5).
          size_t differ = 0, first = a.size();
          for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i]) {
              ++differ;
              first = std::min(first, i);
            }
          EXPECT_EQ(differ, 0u) << fc.face << " " << fc.height << " escapement " << fc.escapement << " mode " << mode
                                << " align " << align << " clip " << static_cast<int>(clip) << ": first at ("
                                << first % 240 << ", " << first / 240 << ")";
          // The font must be out of both DCs before it is deleted after the last scene.
          for (Canvas* c : {&quick, &reference}) SelectObject(c->dc, GetStockObject(SYSTEM_FONT));
        }
    DeleteObject(font);
  }
}

}  // namespace
