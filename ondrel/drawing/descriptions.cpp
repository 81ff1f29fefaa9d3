/*
 * Turns a small table of faces into complete LOGFONTA templates and builds heap-allocated pen,
 * brush and font descriptions from plain parameters. Font descriptions start as a copy of a
 * template, so the shared table is never changed through them.
 */
#include "ondrel/drawing/descriptions.h"

#include <cstring>

namespace ondrel {

namespace {

struct Face {
  const char* name;
  LONG weight;
  BYTE charSet;
  BYTE pitchAndFamily;
};

// A face's index is its position here, so moving a row changes the font that existing callers get.
constexpr Face kFaces[kFontFaces] = {
    {"Courier", 400, 0, 0},   {"Helv", 400, 255, 0},    {"Modern", 400, 0, 0},   {"Roman", 400, 0, 0},
    {"Script", 400, 0, 0},    {"MS Sans Serif", 400, 0, 0}, {"System", 400, 0, 0}, {"Tms Rmn", 400, 0, 0},
    {"Courier", 0, 255, 48},  {"Modern", 0, 255, 48},   {"Roman", 0, 255, 48},   {"Script", 0, 255, 32},
    {"System", 0, 255, 32},   {"Courier", 700, 0, 0},
};

struct Templates {
  LOGFONTA fonts[kFontFaces];
  Templates() {
    for (int i = 0; i < kFontFaces; ++i) {
      fonts[i] = LOGFONTA{};
      fonts[i].lfWeight = kFaces[i].weight;
      fonts[i].lfCharSet = kFaces[i].charSet;
      fonts[i].lfPitchAndFamily = kFaces[i].pitchAndFamily;
      // The record was zeroed above and at most LF_FACESIZE - 1 characters are copied, so the name
      // stays terminated.
      std::strncpy(fonts[i].lfFaceName, kFaces[i].name, LF_FACESIZE - 1);
    }
  }
};

}  // namespace

const LOGFONTA* FontFaceTemplate(int face) {
  // Built on the first call and kept until the program ends, so callers may hold the pointer but
  // must not delete it.
  static const Templates templates;
  return face >= 0 && face < kFontFaces ? &templates.fonts[face] : nullptr;
}

LOGPEN* GenPenDesc(UINT style, int width, COLORREF colour) {
  // LOGPEN carries its width in the x of a POINT; y is not used.
  return new LOGPEN{style, POINT{width, 0}, colour};
}

LOGBRUSH* GenBrushDesc(COLORREF colour, UINT style, ULONG hatch) { return new LOGBRUSH{style, colour, hatch}; }

LOGFONTA* GenFontDesc(int face, int width, int height, int escapement, int orientation) {
  const LOGFONTA* t = FontFaceTemplate(face);
  if (!t) return nullptr;
  auto* d = new LOGFONTA(*t);
  d->lfWidth = width;
  d->lfHeight = height;
  d->lfEscapement = escapement;
  d->lfOrientation = orientation;
  return d;
}

}  // namespace ondrel
