/*
 * Builds GDI fonts from a stock table or a caller's LOGFONTA and applies them to a DC with their
 * colour and background mode. The setters store the request in logFont_ and re-make the handle
 * from it. Use selects the font, sets the DC state and measures it; Return puts the earlier state
 * back.
 */
#include "grafon/drawing/font.h"

#include <cstring>

namespace {

LOGFONTA stockFace(const char* name, LONG weight, BYTE charSet, BYTE pitchAndFamily) {
  LOGFONTA lf{};
  lf.lfWeight = weight;
  lf.lfCharSet = charSet;
  lf.lfPitchAndFamily = pitchAndFamily;
  std::strncpy(lf.lfFaceName, name, LF_FACESIZE - 1);
  return lf;
}

// The index is the face number, so the order must stay: 0 is Courier at weight 400, 13 the same
// face at 700.
const LOGFONTA kStock[kFontFaceCustom] = {
    stockFace("Courier", 400, 0, 0),    stockFace("Helv", 400, 255, 0),         stockFace("Modern", 400, 0, 0),
    stockFace("Roman", 400, 0, 0),      stockFace("Script", 400, 0, 0),         stockFace("MS Sans Serif", 400, 0, 0),
    stockFace("System", 400, 0, 0),     stockFace("Tms Rmn", 400, 0, 0),        stockFace("Courier", 0, 255, 0x30),
    stockFace("Modern", 0, 255, 0x30),  stockFace("Roman", 0, 255, 0x30),       stockFace("Script", 0, 255, 0x20),
    stockFace("System", 0, 255, 0x20),  stockFace("Courier", 700, 0, 0)};

}  // namespace

const LOGFONTA* Font::StockTemplate(UINT face) { return face < kFontFaceCustom ? &kStock[face] : nullptr; }

void Font::Set(UINT face, ULONG colour, UINT width, UINT height, UINT escapement, UINT bkMode) {
  face_ = face;
  colour_ = colour;
  width_ = width;
  height_ = height;
  escapement_ = escapement;
  bkMode_ = static_cast<int32_t>(bkMode);
  // Any face number outside the table keeps the LOGFONTA it has, as the custom face does.
  if (const LOGFONTA* t = StockTemplate(face)) logFont_ = *t;
  logFont_.lfHeight = static_cast<LONG>(height);
  logFont_.lfWidth = static_cast<LONG>(width);
  logFont_.lfEscapement = logFont_.lfOrientation = static_cast<LONG>(escapement);
  MakeFont();
}

void Font::Set(const Font& other) {
  // Copied first because a custom face has no template, and the call below then keeps this
  // LOGFONTA.
  logFont_ = other.logFont_;
  Set(other.face_, other.colour_, other.width_, other.height_, other.escapement_, static_cast<UINT>(other.bkMode_));
}

void Font::Set(const LOGFONTA* logFont, const ULONG* colour) {
  if (!logFont) return;
  face_ = kFontFaceCustom;
  width_ = static_cast<UINT>(logFont->lfWidth);
  // A negative height survives the unsigned field: -13 is held as 4294967283 and casts back to
  // -13.
  height_ = static_cast<UINT>(logFont->lfHeight);
  escapement_ = static_cast<UINT>(logFont->lfEscapement);
  if (colour) colour_ = *colour;
  logFont_ = *logFont;
  HFONT made = CreateFontIndirectA(&logFont_);
  // The new font is made before the old one is dropped, so a failure leaves the old handle in
  // place.
  if (!made) return;
  if (handle_ != made) Drop();
  Adopt(made);
}

void Font::MakeFont() {
  Drop();
  Adopt(CreateFontIndirectA(&logFont_));
}

void Font::Rotate(UINT escapement) {
  escapement_ = escapement;
  logFont_.lfEscapement = static_cast<LONG>(escapement);
  MakeFont();
}

void Font::SetSize(UINT width, UINT height) {
  width_ = width;
  height_ = height;
  logFont_.lfWidth = static_cast<LONG>(width);
  logFont_.lfHeight = static_cast<LONG>(height);
  MakeFont();
}

// Measures the font now selected in the DC. Only width_ and height_ change; logFont_ keeps the
// requested size.
UINT Font::SetSize(MvDC& dc) {
  SIZE s{0, 0};
  GetTextExtentPoint32A(dc.GetHDC(), "0", 1, &s);
  width_ = static_cast<UINT>(s.cx);
  height_ = static_cast<UINT>(s.cy);
  return height_;
}

void Font::MakeBold() {
  logFont_.lfWeight = FW_BOLD;
  MakeFont();
}

void Font::Use(MvDC& dc) {
  GraphObject::Use(dc);
  keptBkMode_ = SetBkMode(dc.GetHDC(), bkMode_);
  keptColour_ = SetTextColor(dc.GetHDC(), colour_);
  // Comes after the base's Use, which selects the font to be measured.
  SetSize(dc);
}

void Font::Return(MvDC& dc) {
  GraphObject::Return(dc);
  SetBkMode(dc.GetHDC(), keptBkMode_);
  SetTextColor(dc.GetHDC(), keptColour_);
}
