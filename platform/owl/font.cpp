/*
 * Creates GDI fonts from a LOGFONTA and deletes each with its object. The gadget font fills that
 * description from a point size and two style flags, then uses the same path.
 */
#include "platform/owl/font.h"

#include <cstring>

namespace {

constexpr int kScreenPixelsPerInch = 96;

LOGFONTA gadgetFont(int pointSize, bool bold, bool italic) {
  // Zeroed first, so the face name stays terminated after strncpy. For 10 points the height is
  // -((960 + 36) / 72) = -13.
  LOGFONTA f{};
  // Rounded as MulDiv rounds; negative asks for the character height rather than the cell.
  f.lfHeight = -((pointSize * kScreenPixelsPerInch + 36) / 72);
  f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  f.lfItalic = italic ? 1 : 0;
  f.lfCharSet = DEFAULT_CHARSET;
  f.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::strncpy(f.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
  return f;
}

}  // namespace

TFont::TFont(const LOGFONTA& font) : handle_(CreateFontIndirectA(&font)) {}

TFont::~TFont() {
  if (handle_) DeleteObject(handle_);
}

bool TFont::GetObject(LOGFONTA& font) const {
  // False when the font was never created or GDI did not fill the whole structure.
  return handle_ && GetObjectA(handle_, sizeof font, &font) == static_cast<int>(sizeof font);
}

TGadgetWindowFont::TGadgetWindowFont(int pointSize, bool bold, bool italic)
    : TFont(gadgetFont(pointSize, bold, italic)) {}
