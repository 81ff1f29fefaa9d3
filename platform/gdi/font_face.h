#pragma once
// Inside the drawing layer: a font realised on an installed face (FreeType through Fontconfig,
// drawn by Cairo) or on the fixed test face, with its metrics in whole pixels.
#include <cairo.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

namespace gdi {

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

 private:
  std::mutex lock_;
  std::unordered_map<unsigned long, LONG> advances_;
};

// A line of text laid out on its baseline from x = 0: glyphs (installed face) or inked cells
// (test face) at whole-pixel positions.
struct TextLine {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<LONG> cells;  // x of each inked cell of the test face
  LONG width = 0;
};

FontFace* RealiseFont(const LOGFONTA& lf);
struct DC;
// The face the DC's font draws with in device units: the font's own unless a mapping scales its
// height, then one realised at the device height and kept on the DC. Null without a font.
FontFace* DeviceFace(DC& dc);
TextLine LayoutText(FontFace& face, const char* text, int length);

}  // namespace gdi

#pragma GCC visibility pop
