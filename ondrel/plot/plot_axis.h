#pragma once
// One axis of a matrix view: a horizontal one along the bottom of the plot or a vertical one along
// its left side. It maps data values to pixels and back, keeps its limits, geometry and drawing
// attributes, computes its ticks, draws itself and keeps a small archive (label mode, a zero
// byte, the label and its zero).
#include <cstddef>
#include <string>

#include "ondrel/drawing/mv_dc.h"
#include "ondrel/drawing/mv_point.h"
#include "ondrel/drawing/mv_rect.h"
#include "ondrel/plot/tick_scale.h"

class MvName;
class MvNames;

namespace ondrel {

class MvPen;

// With t = max(|a|, |b|) x 1.1920928955078125e-6.
ONDREL_API bool IsNearlyEqual(double a, double b);
ONDREL_API bool IsDefinitelyLess(double a, double b);
ONDREL_API bool IsDefinitelyGreater(double a, double b);
ONDREL_API bool IsLessOrNearlyEqual(double a, double b);

// 2 draws ticks and grid lines only.
typedef LONG ViewSize;

class ONDREL_API PlotAxis {
 public:
  static constexpr std::size_t kTickLabelChars = 31;
  static constexpr std::size_t kReportChars = 255;
  static constexpr LONG kLowClamp = static_cast<LONG>(0xE0000000);
  static constexpr LONG kHighClamp = 0x1FFFFFFF;

  enum StyleFlags : ULONG {
    kBit6 = 0x40,
    kHalveStep = 0x80,
    kWidest = 0x100,
    kWidestToo = 0x200,
    kAxisLabel = 0x400,
    kTickSide = 0x800,
    kGrid = 0x1000,
    kZeroLine = 0x2000,
  };

  PlotAxis() : PlotAxis(false) {}
  explicit PlotAxis(bool vertical);
  ~PlotAxis();
  PlotAxis(const PlotAxis&) = delete;
  PlotAxis& operator=(const PlotAxis&) = delete;

  // A null text gives the empty label.
  void SetLabel(const char* text);
  const char* GetLabel() const;
  void SetXAxisTickNames(MvNames* names);
  MvNames* GetXAxisTickNames() const { return tickNames_; }
  void SetDisplaySize(ViewSize size) { displaySize_ = size; }
  ViewSize GetDisplaySize() const { return displaySize_; }
  // 0 asks for the default of 5.
  void SetLabelCount(ULONG n) { labelCount_ = n ? n : 5; }
  ULONG GetLabelCount() const { return labelCount_; }
  void SetLabelMode(LONG mode) { labelMode_ = mode; }
  LONG GetLabelMode() const { return labelMode_; }
  void SetFlags(ULONG flags);
  ULONG GetFlags() const { return flags_; }
  bool HasFlag(ULONG bit) const;
  LONG GetTickMode() const { return tickMode_; }
  void SetCentreLabels(bool centre) { centreLabels_ = centre; }
  bool GetCentreLabels() const { return centreLabels_; }

  void SetGridColour(COLORREF c) { gridColour_ = c; }
  void SetTickLabelColour(COLORREF c) { tickLabelColour_ = c; }
  void SetAxisColour(COLORREF c) { axisColour_ = c; }
  COLORREF GetGridColour() const { return gridColour_; }
  COLORREF GetTickLabelColour() const { return tickLabelColour_; }
  COLORREF GetAxisColour() const { return axisColour_; }
  // Each keeps a copy; the caller keeps its own. Null drops the description.
  void SetAxisPen(const LOGPEN* pen);
  void SetGridPen(const LOGPEN* pen);
  void SetTickLabelFont(const LOGFONTA* font);
  // On a vertical axis the copy's escapement becomes 900.
  void SetLabelFont(const LOGFONTA* font);
  const LOGPEN* GetAxisPen() const { return axisPen_; }
  const LOGPEN* GetGridPen() const { return gridPen_; }
  const LOGFONTA* GetTickLabelFont() const { return tickFont_; }
  const LOGFONTA* GetLabelFont() const { return labelFont_; }

  void SetLabelStrip(const MvRect& r) { labelStrip_ = r; }
  const MvRect& GetLabelStrip() const { return labelStrip_; }
  void SetEndPoints(const MvPoint& first, const MvPoint& second);
  void GetAxisEndpoints(MvPoint& first, MvPoint& second) const;
  void GetPixelRange(int& lowest, int& highest, int& length) const;
  void SetGridExtent(int from, int to) { gridFrom_ = from, gridTo_ = to; }
  void GetGridExtent(int& from, int& to) const { from = gridFrom_, to = gridTo_; }
  void SetGridPhase(LONG phase) { gridPhase_ = phase; }
  LONG GetGridPhase() const { return gridPhase_; }
  double GetLastGridValue() const { return lastGridValue_; }

  void SetLimits(double low, double high, double margin);
  void SetBaseLimits(double low, double high) { baseLow_ = low, baseHigh_ = high; }
  void GetLimits(double& low, double& high, bool base) const;
  double GetMargin() const { return margin_; }
  bool IsVertical() const { return vertical_; }

  void MarkScaled() { scaled_ = true; }
  void InvalidateScale() { scaled_ = false; }
  bool IsScaled() const { return scaled_; }
  void ComputeScale(MvDC& dc);
  double GetScale() const { return scale_; }
  LONG GetTickSide() const { return tickSide_; }
  LONG GetTickLengthPixels() const { return tickLength_; }
  LONG ScaleCoord(double value) const;
  double UnscaleCoord(int pixel) const;

  int GetTickLength(MvDC& dc) const;
  int GetTickLabelHeight(MvDC& dc) const;
  int GetLabelHeight(MvDC& dc) const;
  int GetWidestTickLabel(MvDC& dc);
  void GetWholePositionRange(int& first, int& last) const;

  // Ticks, labels and drawing.
  void ComputeVerticalTicks();
  void ComputeHorizontalTicks(double a, double b, ULONG count, bool whole);
  static double NiceNumber(double x);
  // text holds kTickLabelChars + 1 characters.
  void FormatTickLabel(double v, char* text) const;
  void Draw(MvDC& dc);
  // The label with " (E +04)" and the like when a power of ten is taken out of the tick labels.
  std::string GetAxisLabelText() const;

  const TickScale& GetTickScale() const { return tickScale_; }
  void GetVerticalTicks(double& first, double& step, LONG& decimals) const;
  void GetHorizontalTicks(double& first, double& last, double& step, LONG& decimals) const;
  void GetVerticalExponent(bool& present, LONG& exponent, double& factor) const;
  void GetHorizontalExponent(bool& present, LONG& exponent, double& factor) const;

  void Report(const char* text) const;

  ULONG GetArchiveSize() const;
  // Into buffer, or a new block of the private heap when it is null; answers the block.
  unsigned char* Archive(unsigned char* buffer) const;
  // Null answers null and changes nothing; otherwise answers the position after the label.
  const unsigned char* Restore(const unsigned char* position);
  static void FreeArchive(unsigned char* block);

 private:
  int along(const MvPoint& p) const { return vertical_ ? p.y : p.x; }
  int textHeight(MvDC& dc, const LOGFONTA* font, const char* text) const;
  void drawHorizontal(MvDC& dc, MvPen* grid);
  void drawHorizontalLabels(MvDC& dc);
  void drawVertical(MvDC& dc, MvPen* grid);
  void drawVerticalLabels(MvDC& dc);
  void horizontalGridLine(MvDC& dc, MvPen* grid, int p);
  void verticalGridLine(MvDC& dc, MvPen* grid, int n);
  void drawZeroLine(MvDC& dc);
  void drawAxisLabel(MvDC& dc);
  void horizontalLabel(double v, char* text) const;

  MvRect labelStrip_;
  bool scaled_ = false;
  ViewSize displaySize_ = 3;
  COLORREF gridColour_ = 0xC0C0C0, tickLabelColour_ = 0xFFFFFF, axisColour_ = 0xFFFFFF;
  ULONG flags_ = 0;
  bool bit6_ = false, halveStep_ = false, widest_ = false, widestToo_ = false;
  bool axisLabel_ = false, tickSideSwitch_ = true, grid_ = false, zeroLine_ = false;
  bool centreLabels_ = true;
  LONG tickMode_ = 0;
  LOGPEN* axisPen_ = nullptr;
  LOGPEN* gridPen_ = nullptr;
  LOGPEN* zeroPen_ = nullptr;
  LOGFONTA* tickFont_ = nullptr;
  LOGFONTA* labelFont_ = nullptr;
  MvName* label_ = nullptr;
  bool vertical_;
  MvPoint first_, second_;
  int lowest_ = 0, highest_ = 0, length_ = 0;
  double margin_ = 0;
  double baseLow_ = 0, baseHigh_ = 0;
  double low_ = 0, high_ = 0;
  TickScale tickScale_{4, 6};
  LONG tickSide_ = 0;
  double vFirst_ = 0, vStep_ = 0;
  LONG vDecimals_ = 0;
  double scale_ = 0;
  LONG tickLength_ = 0;
  LONG labelMode_ = 0;
  MvNames* tickNames_ = nullptr;
  int gridFrom_ = 0, gridTo_ = 0;
  LONG gridPhase_ = 0;
  double lastGridValue_ = 0;
  ULONG labelCount_ = 5;
  double hFirst_ = 0, hLast_ = 0, hStep_ = 0;
  LONG hDecimals_ = 0;
  bool hExpPresent_ = false;
  LONG hExponent_ = 0;
  double hFactor_ = 1.0;
  bool vExpPresent_ = false;
  LONG vExponent_ = 0;
  double vFactor_ = 1.0;
};

}  // namespace ondrel
