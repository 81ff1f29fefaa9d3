/*
 * Declares a font that keeps its LOGFONTA next to the handle, so size, weight or angle can change
 * by re-making it. Colour and background mode belong to the DC and are applied by Use.
 */
#pragma once
// Fonts by face number from the stock table (0 to 13), or custom (14) from a LOGFONTA.
#include "grafon/grafon_api.h"
#include "grafon/drawing/graph_object.h"

constexpr UINT kFontFaceCustom = 14;

class GRAFON_API Font : public GraphObject {
 public:
  Font() = default;
  Font(UINT face, ULONG colour, UINT width, UINT height, UINT escapement, UINT bkMode) {
    Set(face, colour, width, height, escapement, bkMode);
  }
  void Set(UINT face, ULONG colour, UINT width, UINT height, UINT escapement, UINT bkMode);
  void Set(const Font& other);
  void Set(const LOGFONTA* logFont, const ULONG* colour);
  void MakeFont();
  void Rotate(UINT escapement);
  void SetSize(UINT width, UINT height);
  UINT SetSize(MvDC& dc);
  void MakeBold();
  void Use(MvDC& dc);
  void Return(MvDC& dc);
  // All three must be too large at once. The fields are unsigned, so a negative height alone
  // counts as huge but does not make the font corrupt.
  bool IsCorrupt() const { return width_ > 50000 && height_ > 50000 && escapement_ > 5000; }

  UINT GetFace() const { return face_; }
  UINT GetWidth() const { return width_; }
  UINT GetHeight() const { return height_; }
  UINT GetEscapement() const { return escapement_; }
  ULONG GetColor() const { return colour_; }
  // Needs no new handle; the colour takes effect at the next Use.
  void SetColor(ULONG colour) { colour_ = colour; }
  const LOGFONTA& GetLogFont() const { return logFont_; }
  // The template of a stock face (0 to 13), or null.
  static const LOGFONTA* StockTemplate(UINT face);

 private:
  UINT face_ = 0;
  // The requested width until Use replaces it with the measured one.
  UINT width_ = 0;
  UINT height_ = 0;
  UINT escapement_ = 0;
  int32_t bkMode_ = TRANSPARENT;
  int32_t keptBkMode_ = 0;
  COLORREF colour_ = 0;
  COLORREF keptColour_ = 0;
  LOGFONTA logFont_{};
};
