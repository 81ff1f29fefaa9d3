#pragma once
// Inside the drawing layer: a font realised on an installed face (FreeType through Fontconfig,
// drawn by Cairo) or on the fixed test face, with its metrics in whole pixels.
#include <cairo.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

namespace gdi {

// Where a glyph's ink lies about its origin on the baseline, in pixels (y down).
struct GlyphInk {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// A line of text laid out on its baseline from x = 0: glyphs (installed face) or inked cells
// (test face) at whole-pixel positions.
struct TextLine {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<LONG> cells;  // x of each inked cell of the test face
  LONG width = 0;
};

// A glyph's coverage as Cairo draws it alone with its origin on a whole pixel: width x height
// bytes whose top left lies at (left, top) from the origin, rows stride bytes apart.
struct GlyphImage {
  LONG left = 0, top = 0, width = 0, height = 0, stride = 0;
  std::vector<unsigned char> coverage;
};

struct FontFace {
  ~FontFace();
  bool fixedTest = false;
  std::string family;
  std::string file;
  LONG em = 0;  // character height
  LONG ascent = 0, descent = 0, internalLeading = 0;
  LONG aveWidth = 0, maxWidth = 0, cellWidth = 0;
  LONG weight = FW_NORMAL;
  BYTE italic = 0, underline = 0, strikeOut = 0, pitchAndFamily = 0, charSet = 0;
  double escapement = 0;  // degrees, counter-clockwise
  bool antialias = true;
  cairo_scaled_font_t* scaled = nullptr;

  LONG height() const { return ascent + descent; }
  // Whole-pixel advance of a glyph of the installed face, kept once measured.
  LONG advance(unsigned long glyph);
  GlyphInk ink(unsigned long glyph);
  // Lines laid out before, by their text: the same few labels are drawn again and again.
  bool laidOut(const std::string& text, TextLine& line);
  void keepLaidOut(const std::string& text, const TextLine& line);
  // Glyph images kept for the life of the face; null until kept.
  const GlyphImage* image(unsigned long glyph);
  const GlyphImage* keepImage(unsigned long glyph, GlyphImage image);

 private:
  struct Metrics {
    LONG advance;
    GlyphInk ink;
  };
  Metrics metrics(unsigned long glyph);
  std::mutex lock_;
  std::unordered_map<unsigned long, Metrics> metrics_;
  std::mutex keptLock_;
  std::unordered_map<std::string, TextLine> lines_;
  std::unordered_map<unsigned long, std::unique_ptr<GlyphImage>> images_;
};

FontFace* RealiseFont(const LOGFONTA& lf);
// A face for the description, shared with the last fonts made of the same one.
std::shared_ptr<FontFace> SharedFace(const LOGFONTA& lf);
struct DC;
// The face the DC's font draws with in device units: the font's own unless a mapping scales its
// height, then one realised at the device height and kept on the DC. Null without a font.
FontFace* DeviceFace(DC& dc);
TextLine LayoutText(FontFace& face, const char* text, int length);

}  // namespace gdi

#pragma GCC visibility pop
