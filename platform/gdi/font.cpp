// Fonts: a LOGFONTA is realised on an installed face. The faces the system names map to the
// Liberation families, which keep the metrics of the faces they stand in for.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

#include "platform/gdi/font_face.h"
#include "platform/gdi/gdi_object.h"
#include "platform/kernel/last_error.h"

namespace gdi {
namespace {

// Turns a font description into a scaled cairo face with pixel metrics, then measures and lays out
// text with it. CreateFontIndirectA gets its face from SharedFace, which realises a new one when
// no kept description matches, and loadFace beneath it keeps the opened FreeType faces by family
// and style. The text calls start from the font selected in the DC, go through DeviceFace for a
// face at the mapped size, and convert the pixel results back to logical units. Glyph metrics,
// laid-out lines and glyph images are cached inside the face under its own locks.
constexpr LONG kDefaultCellHeight = 16;

struct LoadedFace {
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
  double unitsPerEm = 2048, winAscent = 0, winDescent = 0, avgWidth = 0, maxAdvance = 0;
  std::string family;
  std::string file;
};

std::mutex faceLock;
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

std::string lower(const char* s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// Answers the family to ask for, or null when a face is named that the table does not list, in
// which case the caller asks for that name itself. Without a name, the pitch and family bits
// decide. The extra byte in the buffer ends a name that fills its field.
const char* substitute(const LOGFONTA& lf) {
  static const std::map<std::string, const char*> names = {
      {"courier", "Liberation Mono"},       {"courier new", "Liberation Mono"}, {"modern", "Liberation Mono"},
      {"fixedsys", "Liberation Mono"},      {"terminal", "Liberation Mono"},    {"helv", "Liberation Sans"},
      {"ms sans serif", "Liberation Sans"}, {"system", "Liberation Sans"},      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},     {"ms shell dlg", "Liberation Sans"}, {"roman", "Liberation Serif"},
      {"tms rmn", "Liberation Serif"},      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},        {"script", "Liberation Serif"}};
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  auto it = names.find(lower(name));
  if (it != names.end()) return it->second;
  if (name[0]) return nullptr;
  BYTE family = lf.lfPitchAndFamily & 0xF0;
  if ((lf.lfPitchAndFamily & 3) == FIXED_PITCH || family == FF_MODERN) return "Liberation Mono";
  if (family == FF_ROMAN || family == FF_SCRIPT) return "Liberation Serif";
  return "Liberation Sans";
}

// Finds and opens the installed face; faces stay open for the life of the process.
LoadedFace* loadFace(const std::string& family, bool bold, bool italic) {
  static std::map<std::string, std::unique_ptr<LoadedFace>> cache;
  std::string key = family + (bold ? "|b" : "|") + (italic ? "i" : "");
  // Held through the search and the opening too, so two threads cannot open the same face twice.
  std::lock_guard<std::mutex> lock(faceLock);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  FcChar8* file = nullptr;
  int index = 0;
  std::unique_ptr<LoadedFace> face;
  // Fontconfig answers with its nearest match, so an unknown family usually still yields a face. A
  // failure is not cached, and the next request tries again.
  if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    face = std::make_unique<LoadedFace>();
    // The path belongs to the match pattern, so it is copied before the pattern is destroyed.
    face->file = reinterpret_cast<const char*>(file);
    if (FT_New_Face(library(), face->file.c_str(), index, &face->ft) != 0) face.reset();
  }
  if (match) FcPatternDestroy(match);
  if (!face) return nullptr;
  FT_Face ft = face->ft;
  face->family = ft->family_name ? ft->family_name : family;
  face->unitsPerEm = ft->units_per_EM ? ft->units_per_EM : 2048;
  face->maxAdvance = ft->max_advance_width;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
    face->winAscent = os2->usWinAscent;
    face->winDescent = os2->usWinDescent;
    face->avgWidth = os2->xAvgCharWidth;
  }
  // Fonts without usable OS/2 extents fall back to the general ones, where the descender is
  // negative below the baseline.
  if (face->winAscent + face->winDescent <= 0) {
    face->winAscent = ft->ascender;
    face->winDescent = -ft->descender;
  }
  if (face->avgWidth <= 0) face->avgWidth = face->unitsPerEm / 2;
  face->cairo = cairo_ft_font_face_create_for_ft_face(ft, 0);
  // The cache keeps ownership and drops no entry, so the raw pointer stays good after the lock is
  // released.
  LoadedFace* raw = face.get();
  cache[key] = std::move(face);
  return raw;
}

LONG roundPixels(double v) { return static_cast<LONG>(std::lround(v)); }

// Metrics come from the height alone, whatever its sign, unless a width is given: height 16 gives
// cells 8 wide, an ascent of 12 and a descent of 4. No cairo font is made.
void realiseTestFace(FontFace& f, const LOGFONTA& lf) {
  f.fixedTest = true;
  f.family = kFixedTestFace;
  LONG h = lf.lfHeight ? std::abs(lf.lfHeight) : kDefaultCellHeight;
  f.cellWidth = lf.lfWidth > 0 ? lf.lfWidth : std::max<LONG>(1, h / 2);
  f.descent = h / 4;
  f.ascent = h - f.descent;
  f.em = h;
  f.aveWidth = f.maxWidth = f.cellWidth;
  f.antialias = false;
}

bool realiseInstalled(FontFace& f, const LOGFONTA& lf) {
  const char* family = substitute(lf);
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  LoadedFace* face = loadFace(family ? family : name, lf.lfWeight >= 600, lf.lfItalic != 0);
  if (!face) return false;
  double cell = (face->winAscent + face->winDescent) / face->unitsPerEm;
  // A negative height is the em size itself; a positive one is the whole cell and is divided by
  // the cell's share of the em. With extents of 1854 and 434 over 2048 units, height 16 gives an
  // em of about 14.32, an ascent of 13 and a descent of 3.
  double em = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight ? lf.lfHeight : kDefaultCellHeight) / cell;
  // Scales the width so that the average character comes out as asked: with an average of 1024 in
  // 2048 units, width 7 gives a scale of 14. Without a width the scale matches the em.
  double sx = lf.lfWidth > 0 ? lf.lfWidth * face->unitsPerEm / face->avgWidth : em;
  f.family = face->family;
  f.file = face->file;
  f.em = roundPixels(em);
  f.ascent = roundPixels(face->winAscent * em / face->unitsPerEm);
  f.descent = roundPixels(face->winDescent * em / face->unitsPerEm);
  f.internalLeading = std::max<LONG>(0, f.height() - f.em);
  f.aveWidth = roundPixels(face->avgWidth * sx / face->unitsPerEm);
  f.maxWidth = roundPixels(face->maxAdvance * sx / face->unitsPerEm);
  f.antialias = lf.lfQuality != NONANTIALIASED_QUALITY;
  cairo_matrix_t matrix, ctm;
  cairo_matrix_init_scale(&matrix, sx, em);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_antialias(options, f.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  f.scaled = cairo_scaled_font_create(face->cairo, &matrix, &ctm, options);
  cairo_font_options_destroy(options);
  // On an error cairo still returns an object, which the FontFace destructor releases.
  return cairo_scaled_font_status(f.scaled) == CAIRO_STATUS_SUCCESS;
}

// Bytes that are not UTF-8 are read as Latin-1.
std::string utf8(const char* text, int length) {
  std::string s(text, length);
  int need = 0;
  bool valid = true;
  for (unsigned char c : s) {
    if (need) {
      if ((c & 0xC0) != 0x80) { valid = false; break; }
      --need;
    } else if (c >= 0x80) {
      if ((c & 0xE0) == 0xC0) need = 1;
      else if ((c & 0xF0) == 0xE0) need = 2;
      else if ((c & 0xF8) == 0xF0) need = 3;
      else { valid = false; break; }
    }
  }
  // A sequence still waiting for bytes at the end also counts as invalid. The whole text is then
  // read as Latin-1, where E9 becomes C3 A9.
  if (valid && !need) return s;
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) out += static_cast<char>(c);
    else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

FontFace::~FontFace() {
  if (scaled) cairo_scaled_font_destroy(scaled);
}

// Measures a glyph once and caches its rounded advance and its ink box relative to the origin. It
// needs the scaled font, which the test face does not have, so layOut handles that face before
// asking for advances.
FontFace::Metrics FontFace::metrics(unsigned long glyph) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = metrics_.find(glyph);
  if (it != metrics_.end()) return it->second;
  cairo_glyph_t g{glyph, 0, 0};
  cairo_text_extents_t e;
  cairo_scaled_font_glyph_extents(scaled, &g, 1, &e);
  Metrics m{roundPixels(e.x_advance), {e.x_bearing, e.y_bearing, e.x_bearing + e.width, e.y_bearing + e.height}};
  metrics_[glyph] = m;
  return m;
}

LONG FontFace::advance(unsigned long glyph) { return metrics(glyph).advance; }

GlyphInk FontFace::ink(unsigned long glyph) { return metrics(glyph).ink; }

bool FontFace::laidOut(const std::string& text, TextLine& line) {
  std::lock_guard<std::mutex> lock(keptLock_);
  auto it = lines_.find(text);
  if (it == lines_.end()) return false;
  line = it->second;
  return true;
}

// At 512 lines the whole cache is emptied rather than the oldest line dropped. Callers hold copies
// from laidOut, so clearing does not affect them.
void FontFace::keepLaidOut(const std::string& text, const TextLine& line) {
  constexpr size_t kKeptLines = 512;
  std::lock_guard<std::mutex> lock(keptLock_);
  if (lines_.size() >= kKeptLines) lines_.clear();
  lines_.emplace(text, line);
}

const GlyphImage* FontFace::image(unsigned long glyph) {
  std::lock_guard<std::mutex> lock(keptLock_);
  auto it = images_.find(glyph);
  return it == images_.end() ? nullptr : it->second.get();
}

// The first image stored for a glyph wins. A second caller that drew the same glyph gets the kept
// one, so pointers handed out earlier are not replaced.
const GlyphImage* FontFace::keepImage(unsigned long glyph, GlyphImage image) {
  std::lock_guard<std::mutex> lock(keptLock_);
  auto& kept = images_[glyph];
  if (!kept) kept = std::make_unique<GlyphImage>(std::move(image));
  return kept.get();
}

// Heights and widths past this many pixels are taken as it: a description from a file or a host
// may ask for any size, and metrics of a larger font would pass the coordinate range.
constexpr LONG kLargestFontPixels = 4096;

FontFace* RealiseFont(const LOGFONTA& description) {
  LOGFONTA lf = description;
  lf.lfHeight = std::clamp<LONG>(lf.lfHeight, -kLargestFontPixels, kLargestFontPixels);
  lf.lfWidth = std::clamp<LONG>(lf.lfWidth, -kLargestFontPixels, kLargestFontPixels);
  auto f = std::make_unique<FontFace>();
  char name[LF_FACESIZE + 1] = {};
  std::memcpy(name, lf.lfFaceName, LF_FACESIZE);
  if (lower(name) == lower(kFixedTestFace)) realiseTestFace(*f, lf);
  else if (!realiseInstalled(*f, lf)) return nullptr;
  f->weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  f->italic = lf.lfItalic;
  f->underline = lf.lfUnderline;
  f->strikeOut = lf.lfStrikeOut;
  f->pitchAndFamily = lf.lfPitchAndFamily;
  f->charSet = lf.lfCharSet;
  // Tenths of a degree become degrees: 900 is 90.
  f->escapement = lf.lfEscapement / 10.0;
  return f.release();
}

namespace {

// The faces of the last fonts made, kept alive: a dialog's font goes with the dialog, and the
// next one of the same description would lay out and draw every glyph afresh.
constexpr size_t kFacesKept = 8;

struct KeptFace {
  LOGFONTA description;
  std::shared_ptr<FontFace> face;
};

// Compares raw bytes, including those after the name's NUL. Descriptions that differ there count
// as different, which costs a second face but gives no wrong match.
bool sameDescription(const LOGFONTA& a, const LOGFONTA& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// A hit moves to the back of the list, so the front entry, dropped when eight are kept, is the one
// unused for longest. Dropping it gives up this list's share, and fonts that hold the face keep it
// alive. The lock covers realisation as well, so simultaneous requests for one description build
// one face.
std::shared_ptr<FontFace> SharedFace(const LOGFONTA& description) {
  static std::mutex* lock = new std::mutex;
  static auto* kept = new std::vector<KeptFace>;  // the latest last
  std::lock_guard<std::mutex> hold(*lock);
  for (size_t i = 0; i < kept->size(); ++i)
    if (sameDescription((*kept)[i].description, description)) {
      KeptFace found = std::move((*kept)[i]);
      kept->erase(kept->begin() + static_cast<std::ptrdiff_t>(i));
      kept->push_back(std::move(found));
      return kept->back().face;
    }
  std::shared_ptr<FontFace> face(RealiseFont(description));
  if (!face) return face;
  if (kept->size() >= kFacesKept) kept->erase(kept->begin());
  kept->push_back(KeptFace{description, face});
  return face;
}

FontFace* DeviceFace(DC& dc) {
  if (!dc.font) return nullptr;
  const LOGFONTA& lf = dc.font->logical;
  if (!dc.mapping.scaled()) return dc.font->face.get();
  LONG h = dc.mapping.height(lf.lfHeight), w = dc.mapping.width(lf.lfWidth);
  // The sign must match the logical height, because realiseInstalled reads a negative height as
  // the em and a positive one as the cell.
  if (lf.lfHeight < 0) h = -h;
  if (h == lf.lfHeight && w == lf.lfWidth) return dc.font->face.get();
  // The DC remembers one mapped face, valid for the same font, height and width; a change in any
  // of them asks SharedFace again.
  if (dc.mappedFace && dc.mappedFor == dc.font && dc.mappedHeight == h && dc.mappedWidth == w)
    return dc.mappedFace.get();
  LOGFONTA scaled = lf;
  scaled.lfHeight = h;
  scaled.lfWidth = w;
  std::shared_ptr<FontFace> face = SharedFace(scaled);
  // Falls back to the unmapped face, so text is still drawn, at its logical size.
  if (!face) return dc.font->face.get();
  dc.mappedFace = std::move(face);
  dc.mappedFor = dc.font;
  dc.mappedHeight = h;
  dc.mappedWidth = w;
  return dc.mappedFace.get();
}

namespace {

// The test face skips UTF-8 continuation bytes, giving one cell to a character, and a space
// advances without a cell. With cells 8 wide, "a b" has cells at 0 and 16 and a width of 24.
TextLine layOut(FontFace& face, const std::string& s) {
  TextLine line;
  if (face.fixedTest) {
    LONG x = 0;
    for (unsigned char c : s) {
      if ((c & 0xC0) == 0x80) continue;
      if (c != ' ') line.cells.push_back(x);
      x += face.cellWidth;
    }
    line.width = x;
    return line;
  }
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(face.scaled, 0, 0, s.data(), static_cast<int>(s.size()), &glyphs, &count,
                                       nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
    return line;
  LONG x = 0;
  line.glyphs.reserve(count);
  for (int i = 0; i < count; ++i) {
    // Places glyphs by the sum of their rounded advances, not at the positions cairo returned, so
    // each starts on a whole pixel and the line width agrees with the advances.
    line.glyphs.push_back({glyphs[i].index, static_cast<double>(x), 0});
    x += face.advance(glyphs[i].index);
  }
  cairo_glyph_free(glyphs);
  line.width = x;
  return line;
}

}  // namespace

// Null or empty text gives an empty line. The cache key is the text as passed, so a hit skips the
// UTF-8 conversion as well as the layout.
TextLine LayoutText(FontFace& face, const char* text, int length) {
  TextLine line;
  if (!text || length <= 0) return line;
  std::string s(text, length);
  if (face.laidOut(s, line)) return line;
  line = layOut(face, utf8(text, length));
  face.keepLaidOut(s, line);
  return line;
}

}  // namespace gdi

using namespace gdi;

HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::shared_ptr<FontFace> face = SharedFace(*lf);
  if (!face) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  auto* f = new Font;
  // Keeps the description as the caller gave it, not the clamped copy used for realising;
  // DeviceFace maps sizes from this one.
  f->logical = *lf;
  f->face = std::move(face);
  return Register(f);
}

namespace {

// A non-null answer also shows that the handle names a DC, which logicalW and logicalH rely on
// without testing.
FontFace* selectedFace(HDC hdc) {
  DC* dc = LookupDC(hdc);
  return dc && dc->font ? DeviceFace(*dc) : nullptr;
}

// Device lengths back in logical units.
LONG logicalW(HDC hdc, LONG w) { return LookupDC(hdc)->mapping.logicalWidth(w); }
LONG logicalH(HDC hdc, LONG h) { return LookupDC(hdc)->mapping.logicalHeight(h); }

}  // namespace

// Null text is accepted with length 0, which gives no width but the full line height. The height
// comes from the font, not from the characters.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, SIZE* size) {
  FontFace* face = selectedFace(hdc);
  if (!face || !size || length < 0 || (length && !text)) return FALSE;
  size->cx = logicalW(hdc, LayoutText(*face, text, length).width);
  size->cy = logicalH(hdc, face->height());
  return TRUE;
}

BOOL GetTextExtentPointA(HDC hdc, LPCSTR text, int length, SIZE* size) {
  return GetTextExtentPoint32A(hdc, text, length, size);
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
  FontFace* f = selectedFace(hdc);
  if (!f || !tm) return FALSE;
  *tm = TEXTMETRICA{};
  tm->tmAscent = logicalH(hdc, f->ascent);
  tm->tmDescent = logicalH(hdc, f->descent);
  // Summed from the converted parts, so that height equals ascent plus descent even after
  // rounding.
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  tm->tmInternalLeading = logicalH(hdc, f->internalLeading);
  tm->tmAveCharWidth = logicalW(hdc, f->aveWidth);
  tm->tmMaxCharWidth = logicalW(hdc, f->maxWidth);
  tm->tmWeight = f->weight;
  tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = f->italic;
  tm->tmUnderlined = f->underline;
  tm->tmStruckOut = f->strikeOut;
  // The low bit set means a variable pitch, as the call reports it.
  bool fixed = f->fixedTest || f->family.find("Mono") != std::string::npos;
  tm->tmPitchAndFamily = static_cast<BYTE>((f->pitchAndFamily & 0xF0) | (fixed ? 0 : 1));
  tm->tmCharSet = f->charSet;
  return TRUE;
}

// Reports the family actually found, not the one asked for. A null buffer asks for the size with
// its NUL: "Liberation Sans" needs 16. A buffer of 8 receives seven characters and a NUL, and the
// answer is 8.
int GetTextFaceA(HDC hdc, int size, LPSTR name) {
  FontFace* f = selectedFace(hdc);
  if (!f) return 0;
  int n = static_cast<int>(f->family.size()) + 1;
  if (!name) return n;
  if (size <= 0) return 0;
  std::strncpy(name, f->family.c_str(), size - 1);
  name[size - 1] = 0;
  return std::min(n, size);
}

int GetFontFileA(HDC hdc, int size, LPSTR path) {
  FontFace* f = selectedFace(hdc);
  if (!f) return 0;
  int n = static_cast<int>(f->file.size()) + 1;
  if (!path) return n;
  if (size <= 0) return 0;
  std::strncpy(path, f->file.c_str(), size - 1);
  path[size - 1] = 0;
  return std::min(n, size);
}
