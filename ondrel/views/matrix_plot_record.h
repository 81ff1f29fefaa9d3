#pragma once
// What a matrix view draws around its curves: title, client rectangle and window, X range,
// redraw delay, label count, every colour of the frame and five fonts. The host fills the same
// 1668-byte layout and sends it as a flat archive; the server restores a record from it.
#include <cstddef>
#include <cstdint>

#include "ondrel/drawing/mv_rect.h"
#include "platform/gdi/gdi.h"

namespace ondrel {

// Whatever a view context takes as its view specification.
struct ViewSpecifications {};

#pragma pack(push, 1)
// Copied byte for byte into and out of the archive: the layout is binding.
struct MatrixPlotSettings {
  int16_t gridFlag;  // -1: grid lines drawn; anything else: none
  int16_t unused;
  float xUpper;
  float xLower;
  uint32_t redrawDelay;  // milliseconds between curves
  uint32_t xLabelCount;
  COLORREF borderColor;
  COLORREF exteriorColor;
  COLORREF titleColor;
  COLORREF axisLabelColor;  // also the axes
  COLORREF tickLabelColor;
  COLORREF interiorColor;  // also the info box background
  COLORREF gridColor;
  COLORREF role7Color;
  COLORREF infoTextColor;
  COLORREF selectedRangeColor;
  COLORREF excludedRangeColor;
  COLORREF backgroundColor;
  LOGFONTA axisLabelFont;
  LOGFONTA tickLabelFont;
  LOGFONTA infoFont;
  LOGFONTA titleFont;
  LOGFONTA lineLabelFont;  // also the point information text

  bool GridOn() const { return gridFlag == -1; }
};
#pragma pack(pop)

static_assert(sizeof(MatrixPlotSettings) == 368, "the settings block is 368 bytes");
static_assert(offsetof(MatrixPlotSettings, gridFlag) == 0, "layout");
static_assert(offsetof(MatrixPlotSettings, unused) == 2, "layout");
static_assert(offsetof(MatrixPlotSettings, xUpper) == 4, "layout");
static_assert(offsetof(MatrixPlotSettings, xLower) == 8, "layout");
static_assert(offsetof(MatrixPlotSettings, redrawDelay) == 12, "layout");
static_assert(offsetof(MatrixPlotSettings, xLabelCount) == 16, "layout");
static_assert(offsetof(MatrixPlotSettings, borderColor) == 20, "layout");
static_assert(offsetof(MatrixPlotSettings, exteriorColor) == 24, "layout");
static_assert(offsetof(MatrixPlotSettings, titleColor) == 28, "layout");
static_assert(offsetof(MatrixPlotSettings, axisLabelColor) == 32, "layout");
static_assert(offsetof(MatrixPlotSettings, tickLabelColor) == 36, "layout");
static_assert(offsetof(MatrixPlotSettings, interiorColor) == 40, "layout");
static_assert(offsetof(MatrixPlotSettings, gridColor) == 44, "layout");
static_assert(offsetof(MatrixPlotSettings, role7Color) == 48, "layout");
static_assert(offsetof(MatrixPlotSettings, infoTextColor) == 52, "layout");
static_assert(offsetof(MatrixPlotSettings, selectedRangeColor) == 56, "layout");
static_assert(offsetof(MatrixPlotSettings, excludedRangeColor) == 60, "layout");
static_assert(offsetof(MatrixPlotSettings, backgroundColor) == 64, "layout");
static_assert(offsetof(MatrixPlotSettings, axisLabelFont) == 68, "layout");
static_assert(offsetof(MatrixPlotSettings, tickLabelFont) == 128, "layout");
static_assert(offsetof(MatrixPlotSettings, infoFont) == 188, "layout");
static_assert(offsetof(MatrixPlotSettings, titleFont) == 248, "layout");
static_assert(offsetof(MatrixPlotSettings, lineLabelFont) == 308, "layout");

struct ONDREL_API MatrixPlotSpecifications : ViewSpecifications {
  static constexpr ULONG kTextBytes = 256;
  static constexpr ULONG kFixedArchiveBytes = 398;

  char title[kTextBytes];
  RECT clientRect;
  HWND window;
  char text1[kTextBytes];
  char text2[kTextBytes];
  char text3[kTextBytes];
  char text4[kTextBytes];
  MatrixPlotSettings settings;

  // Empty rectangle, texts and settings, window 0, background 0xFFFFFF.
  MatrixPlotSpecifications();

  // A new block of the private heap, freed with FreeArchive; length is set to its bytes.
  unsigned char* Archive(ULONG& length) const;
  // Fills every field from an archive Archive made. A text with no zero within its 256 bytes is
  // refused: false, and the record stays as it was.
  bool Restore(const unsigned char* archive);
  static void FreeArchive(unsigned char* block);
};

static_assert(sizeof(MatrixPlotSpecifications) == 1668, "the host's record is 1668 bytes");
static_assert(offsetof(MatrixPlotSpecifications, clientRect) == 256, "layout");
static_assert(offsetof(MatrixPlotSpecifications, window) == 272, "layout");
static_assert(offsetof(MatrixPlotSpecifications, text1) == 276, "layout");
static_assert(offsetof(MatrixPlotSpecifications, text4) == 1044, "layout");
static_assert(offsetof(MatrixPlotSpecifications, settings) == 1300, "layout");

}  // namespace ondrel
