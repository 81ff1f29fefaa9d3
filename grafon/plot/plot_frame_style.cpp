/*
 * Passes appearance settings on to the plot's own objects or to both axes, and keeps the title,
 * curve pens and reference shapes. Overloads taking colours and sizes fill an object the plot or
 * axis owns. The pending limit extension is also applied here, when Open asks for it.
 */
#include "grafon/plot/plot_frame.h"

#include <cstring>

#include "grafon/drawing/drawing.h"

void ImPlot::SetTitle(const char* text, ULONG colour, unsigned face, unsigned width, unsigned height) {
  SetTitle(text);
  titleFont_.Set(face, colour, width, height, 0, TRANSPARENT);
}

void ImPlot::SetTitle(const char* text) {
  std::strncpy(title_, text ? text : "", sizeof title_ - 1);
  // strncpy writes no terminator when the text fills the space; titles are cut at 127 characters.
  title_[sizeof title_ - 1] = 0;
}

int ImPlot::GetTitleHeight(MvDC& dc) {
  titleFont_.Use(dc);
  int h = GetTextHt(dc, "0");
  titleFont_.Return(dc);
  // Adds half the text height as spacing: 14 becomes 21.
  return h * 3 / 2;
}

void ImPlot::SetBorderPen(ULONG colour, unsigned width, unsigned style) {
  ownBorderPen_.Set(colour, width, style, TRANSPARENT);
  // Repointing matters when an outside pen was set before.
  borderPen_ = &ownBorderPen_;
}

void ImPlot::SetTickPen(ULONG colour, unsigned width, unsigned style) {
  x_.SetTickPen(colour, width, style);
  y_.SetTickPen(colour, width, style);
}

void ImPlot::SetAxesPen(ULONG colour, unsigned width, unsigned style) {
  x_.SetAxisPen(colour, width, style);
  y_.SetAxisPen(colour, width, style);
}

void ImPlot::SetGridPen(ULONG colour, unsigned width, unsigned style) {
  x_.SetGridPen(colour, width, style);
  y_.SetGridPen(colour, width, style);
}

void ImPlot::SetFrameBrush(ULONG colour, unsigned style, unsigned hatch) {
  ownFrameBrush_.Set(style, colour, hatch, TRANSPARENT);
  frameBrush_ = &ownFrameBrush_;
}

void ImPlot::SetTickFont(ULONG colour, unsigned face, unsigned width, unsigned height) {
  x_.SetTickFont(colour, face, width, height);
  y_.SetTickFont(colour, face, width, height);
}

void ImPlot::SetTickFontColor(ULONG colour) {
  // The colour changes through the axis's pointer, so a font shared with another user changes
  // there as well.
  for (PlotAxis* axis : {&x_, &y_})
    if (Font* font = axis->GetTickFont()) font->SetColor(colour);
}

void ImPlot::SetLabelFontColor(ULONG colour) {
  for (PlotAxis* axis : {&x_, &y_})
    if (Font* font = axis->GetLabelFont()) font->SetColor(colour);
}

void ImPlot::AddCurvePen(ULONG colour, unsigned width, unsigned style, int word) {
  // The plot owns these pens until FreePens deletes them; the word list grows alongside, one entry
  // per pen.
  curvePens_.push_back(new Pen(colour, width, style, TRANSPARENT));
  curveWords_.push_back(word);
}

void ImPlot::AddRefLine(float x, float y, float angle) { refLines_.add(x, y, angle, kAnyColumn, kAnyColumn); }

// A rectangle shows only on its own pair of columns, so it takes the plot's.
void ImPlot::AddRefRectangle(float x1, float y1, float x2, float y2) {
  refLines_.AddRect(x1, y1, x2, y2, xColumn_, yColumn_);
}

void ImPlot::SetFlagsX(unsigned flags) {
  // The plot keeps its own copy because LayoutRects reads the bits to reserve margins.
  flagsX_ = flags;
  x_.SetFlags(flags);
}

void ImPlot::SetFlagsY(unsigned flags) {
  flagsY_ = flags;
  y_.SetFlags(flags);
}

// Works once per SetExtendLimits call: the bits are cleared at the end, so later openings do not
// widen the limits again. Bits 1 and 2 are the x maximum and minimum, 4 and 8 those of y; 9
// extends the x maximum and the y minimum. The new limits also go to the base graph before its
// zooms restart.
void ImPlot::ExtendLimits() {
  if (!extendBits_) return;
  x_.SetExtend(extendBits_ & 1, extendBits_ & 2);
  y_.SetExtend(extendBits_ & 4, extendBits_ & 8);
  x_.AdjustExtendLimits();
  y_.AdjustExtendLimits();
  SetLimitsX(x_.GetMin(), x_.GetMax());
  SetLimitsY(y_.GetMin(), y_.GetMax());
  InitZooms();
  extendBits_ = 0;
}
