/*
 * Carries the state a plot fills in by stages before an axis can be drawn: data limits, ticks,
 * pixel end points and grid extent, then Calc and Draw. ImPlot::Open follows that order for its x
 * and y axis, and defines the ticks a second time because the limits may be extended in between.
 * Pens and fonts are reached through pointers, so both axes of a plot can share one pen.
 */
#pragma once
// One axis of a two-dimensional plot: end points, data limits, the value <-> pixel mapping and
// the axis decorations. Ticks fall on a round step anchored at a value with few significant
// digits, chosen from the decimal digit strings of the limits.
#include "grafon/grafon_api.h"
#include "grafon/drawing/font.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/drawing/mv_point.h"
#include "grafon/drawing/pen.h"

class MvNames;

enum RescaleOpts { kRescaleNone0 = 0, kRescaleExpand = 1, kRescaleScroll = 2, kRescaleNone = 3 };

// Pixels far off the plot map to these instead of overflowing the coordinate arithmetic.
constexpr int32_t kPixelClampLow = static_cast<int32_t>(0xE0000000u);
// The two clamps are not mirror images: low is -536870912 and high is 536870911. A test against
// -kPixelClampHigh therefore already shuts out the low clamp.
constexpr int32_t kPixelClampHigh = 0x1FFFFFFF;

// Working values of the tick choice, kept together so that the axis can hold the finished result.
// A default object has no ticks yet and bounds of 4 and 6 on their number.
struct GRAFON_API TickDefinition {
  float low = 0, high = 0, first = 0, last = 0, step = 0;
  int32_t ticks = 0, exponent = 0;
  int32_t mode = 1, intMode = 0;
  int32_t minTicks = 4, maxTicks = 6;
  float range = 0;
  int32_t pointPos = 0, decimals = 0;
};

class GRAFON_API PlotAxis {
 public:
  PlotAxis() { Init(); }
  PlotAxis(_IPT p1, _IPT p2) {
    Init();
    SetAxis(p1, p2);
  }
  // Copying is written out because a memberwise copy would leave a pointer to one of the axis's
  // own pens or fonts aimed into the source object.
  PlotAxis(const PlotAxis& other);
  PlotAxis& operator=(const PlotAxis& other);
  ~PlotAxis();

  void Init();
  int SetAxis(_IPT p1, _IPT p2);
  void SetAxisPen(ULONG colour, UINT width, UINT style);
  // Stores the pointer without copying the pen, so the pen has to stay alive as long as the axis
  // may draw with it. The other pointer setters for pens and fonts work the same way.
  void SetAxisPen(Pen* pen) { axisPen_ = pen; }
  void SetTickPen(ULONG colour, UINT width, UINT style);
  void SetTickPen(Pen* pen) { tickPen_ = pen; }
  void SetGridPen(ULONG colour, UINT width, UINT style);
  void SetGridPen(Pen* pen) { gridPen_ = pen; }
  void SetTickFont(ULONG colour, UINT face, UINT width, UINT height);
  void SetTickFont(Font* font) { tickFont_ = font; }
  void SetLabelFont(ULONG colour, UINT face, UINT width, UINT height);
  void SetLabelFont(Font* font) { labelFont_ = font; }
  Pen* GetAxisPen() const { return axisPen_; }
  Pen* GetTickPen() const { return tickPen_; }
  Pen* GetGridPen() const { return gridPen_; }
  Font* GetTickFont() const { return tickFont_; }
  Font* GetLabelFont() const { return labelFont_; }
  void SetLabel(const char* text);
  const char* GetLabel() const { return label_; }
  void SetLabelTicksIndent(int indent) { endIndent_ = indent; }
  void SetFlags(UINT flags);
  void SetIntegerLabels(bool on) { integerLabels_ = on; }

  void SetLimits(float min, float max);
  // Sets only the first tick and the step; the limits, the tick count and the defined flag stay as
  // they were.
  void SetTickLimits(float first, float step) {
    first_ = first;
    step_ = step;
  }
  void SetTickPrecision(UINT decimals) { ticks_.decimals = static_cast<int32_t>(decimals); }
  void SetTickNames(MvNames* names);
  void DefineTicks();
  bool IsDefined() const { return ticksDefined_; }
  // Drops only the flag and keeps the old numbers. ImPlot::GetBestSize asks IsDefined and, if
  // either axis says no, derives the limits and ticks of both again.
  void InvalidateDefinition() { ticksDefined_ = false; }
  int GetPrecision() const { return ticks_.pointPos; }

  void Calc(MvDC& dc);
  void ComputeScaleFactor();
  void DetermineOrientation();
  void ComputeTickDimensions(MvDC& dc);

  int ScaleCoord(float v) const;
  int ScaleCoordNoLimit(float v) const;
  float UnscaleCoord(int pixel) const;

  int GetLabelHeight(MvDC& dc);
  int GetLabelWidth(MvDC& dc);
  int GetTickLabelHeight(MvDC& dc);
  int GetTickLabelWidth(MvDC& dc);
  int GetTickLength(MvDC& dc);
  void UpdateFontSizes(MvDC& dc);

  void Draw(MvDC& dc);
  void AxisLineDraw(MvDC& dc);
  void TicksDraw(MvDC& dc, int skipRepeats);
  void TickLabelsDraw(MvDC& dc);
  void AxisLabelDraw(MvDC& dc);
  void GridDraw(MvDC& dc, int skipRepeats);
  void OriginDraw(MvDC& dc);
  void DrawExtentLine(MvDC& dc, UINT tick, int force);
  void DrawDottedLine(MvDC& dc, UINT tick, int force, int skipRepeats);
  // The mask keeps the phase within 0 to 3 even when the subtraction goes negative: phase 1 less 3
  // is -2, which becomes 2.
  void ResetGridOffset(int n) { gridPhase_ = (gridPhase_ - n) & 3; }
  // The extent runs across the axis, not along it: the x axis is given vertical pixels, from the
  // plot's bottom to its top, and the y axis horizontal ones.
  void SetGridExtent(int from, int to) {
    gridFrom_ = from;
    gridTo_ = to;
  }

  const char* TickString(float value) const;
  // The full axis label text, with the exponent suffix when the labels are scaled.
  void AxisLabelText(char* out, size_t size) const;

  void ShiftLimits(int pixels);
  void OffsetScale(float centre);
  static float ComputeShift(int a, int b);
  // The maximum comes first here, while SetLimits takes the minimum first.
  void SetExtend(bool atMax, bool atMin) {
    extendMax_ = atMax;
    extendMin_ = atMin;
  }
  void AdjustExtendLimits();
  void SetRescale(RescaleOpts option) { rescale_ = option; }
  RescaleOpts GetRescale() const { return rescale_; }
  bool WillRescale(float v) const;
  bool Rescale(float v);

  float GetMin() const { return min_; }
  float GetMax() const { return max_; }
  float GetFirstTick() const { return first_; }
  float GetTickStep() const { return step_; }
  float GetScale() const { return scale_; }
  int GetExponent() const { return exponent_; }
  bool HasExponent() const { return hasExponent_; }
  int GetDecimals() const { return ticks_.decimals; }
  // Ticks enclose one interval fewer than their number, so 6 ticks give 5; before any ticks exist
  // the result is -1.
  int GetTickIntervals() const { return ticks_.ticks - 1; }
  int GetOrientation() const { return orientation_; }
  int GetTickLen() const { return tickLength_; }
  bool IsVertical() const { return vertical_; }

 private:
  void CopyFrom(const PlotAxis& other);
  void TakeDrawingObjects(const PlotAxis& other);
  // The pixel of the first end point, measured along the axis direction.
  int Origin() const { return vertical_ ? p1_.y : p1_.x; }
  int TickPixel(float value) const;
  float ValueWidth(int pixels) const;
  int LastTickIndex() const;
  bool TickVisible(float value) const;

  bool reserveTickRoom_ = false, alternate_ = false, ticksOn_ = false, bit9_ = false;
  int endIndent_ = 1;
  bool axisLabelOn_ = false, side_ = true, gridOn_ = false, originOn_ = false;
  UINT flags_ = 0;
  bool extendMax_ = false, extendMin_ = false, integerLabels_ = false;
  RescaleOpts rescale_ = kRescaleNone0;
  Pen* axisPen_ = nullptr;
  Pen* tickPen_ = nullptr;
  Pen* gridPen_ = nullptr;
  Font* tickFont_ = nullptr;
  Font* labelFont_ = nullptr;
  Pen ownAxisPen_, ownTickPen_, ownGridPen_, originPen_;
  Font ownTickFont_, ownLabelFont_;
  ULONG gridColour_ = 0xC0C0C0;
  float lastTick_[2] = {0, 0}, lastGrid_[2] = {0, 0};
  // Room for 127 characters and the terminating zero.
  char label_[128] = {};
  bool vertical_ = false, ticksDefined_ = false;
  _IPT p1_{0, 0}, p2_{0, 0};
  int length_ = 0, start_ = 0, end_ = 0;
  float scrollFraction_ = 0.25f, margin_ = 0, lowMargin_ = 0, highMargin_ = 20;
  int exponent_ = 0;
  bool hasExponent_ = false;
  float factor_ = 1.0f;
  TickDefinition ticks_;
  int orientation_ = 0;
  float max_ = 0, min_ = 0, first_ = 0, step_ = 0, scale_ = 1.0f;
  int tickLength_ = 0, labelMode_ = 0;
  MvNames* tickNames_ = nullptr;
  int gridFrom_ = 0, gridTo_ = 0, gridPhase_ = 0;
};
