#pragma once
// The line plot's record for the multi-curve component: title, rectangle, window, four label
// texts, and a 368-byte block of flags, x range, delays, colours and fonts. The component restores
// the same layout field for field, so every offset here is fixed.
#include <cstddef>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

// Each text field holds 255 characters and its NUL.
constexpr size_t kLinePlotTextField = 256;
// Bytes from the grid switch to the end, copied unchanged into the archive.
constexpr size_t kLinePlotBlockOffset = 1300;
constexpr size_t kLinePlotBlockSize = 368;

class QEM_API MatrixPlotSpecifications {
 public:
  MatrixPlotSpecifications();
  void Reset();
  // A new block (i_free it) and its length; null when the block cannot be had.
  BYTE* Archive(ULONG& length) const;
  // Copies text into the title, cut at 255 characters.
  void SetTitle(const char* text);
  static void CopyText(char* field, const char* text);

  char title[kLinePlotTextField];
  int32_t rect[4];  // left, top, right, bottom
  uint32_t window;
  char sampleText[kLinePlotTextField];
  char responseText[kLinePlotTextField];
  char upperLine[kLinePlotTextField];
  char lowerLine[kLinePlotTextField];
  int16_t gridOn;  // -1 on, 0 off
  int16_t value1302;
  float xUpper;
  float xLower;
  uint32_t redrawDelay;
  uint32_t xAxisLabels;
  COLORREF borderColor;
  COLORREF exteriorColor;
  COLORREF titleColor;
  COLORREF axisLabelColor;
  COLORREF tickLabelColor;
  COLORREF interiorColor;
  COLORREF gridColor;
  uint32_t value1348;
  COLORREF factorTextColor;
  COLORREF selectedRangeColor;
  COLORREF excludedRangeColor;
  COLORREF backgroundColor;
  LOGFONTA axisLabelFont;
  LOGFONTA tickLabelFont;
  LOGFONTA factorTextFont;
  LOGFONTA titleFont;
  LOGFONTA curveLabelFont;
};
