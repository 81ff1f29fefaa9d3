#pragma once
// The two-dimensional plot frame: a point graph with an x and a y axis, a title, curves broken
// at excluded vertices, points coloured by group, rubber-band selection and a layout whose
// decorations shrink with the space available.
#include "grafon/grafon_api.h"
#include <vector>

#include "grafon/drawing/font.h"
#include "grafon/drawing/mv_rect.h"
#include "grafon/drawing/pen.h"
#include "grafon/plot/plot_axis.h"
#include "grafon/plot/point_graph.h"
#include "grafon/plot/point_seq.h"
#include "grafon/plot/ref_line_table.h"

class DataBitmap;
class Matrix;

enum VIEWSIZE : int { kSizeNone = 0, kSizeTooSmall = 1, kSizeSmall = 2, kSizeFull = 3 };
enum ScaleType : int { kScaleEqual = 0, kScaleIndependent = 1 };
enum OriginScalingMode : int { kOriginGrowOnly = 0, kOriginFree = 1 };
enum PointScalingMode : int { kPointsAll = 0, kPointsIncluded = 1 };

struct GRAFON_API PlotRanges {
  float xMin, xMax, yMin, yMax;
};

class GRAFON_API ImPlot : public ImGraph {
 public:
  // Plot flag bits; bits 2 and 3 belong to the derived plots.
  enum : UINT { kFlagTitle = 0x1, kFlagFrame = 0x2, kFlagMask = 0xF };
  static constexpr UINT kAxisFlagsSmall = 0x3000, kAxisFlagsFullX = 0x3E80, kAxisFlagsFullY = 0x3680;

  ImPlot(ViewDataTR* viewData, VIEWID viewId);
  ~ImPlot() override;

  UINT PointsInRect(tagRECT&) override { return 0; }
  void DrawZoom(MvDC& dc, RPOINT minimum, RPOINT maximum) override;
  void SelectPoints(MvDC& dc, tagRECT r, int add, int toggle) override;
  virtual int SetPlotData(MappedMatrix* y, MappedMatrix* x);
  virtual UINT GetCurveColor(unsigned column, unsigned fallback);
  virtual void DoSelect(tagRECT r, int x, int y, unsigned curve, unsigned point, int add, int toggle);
  // Sets the axis limits of the data; runs when an axis has no ticks defined.
  virtual void DefineLimits() = 0;
  using ImGraph::DrawZoom;

  // Title.
  void SetTitle(const char* text, ULONG colour, unsigned face, unsigned width, unsigned height);
  void SetTitle(const char* text);
  const char* GetTitle() const { return title_; }
  int GetTitleHeight(MvDC& dc);
  Font& TitleFont() { return titleFont_; }
  const tagRECT& GetTitleRect() const { return titleRect_; }

  // Pens and brushes; tick, axis and grid settings reach both axes.
  void SetBorderPen(ULONG colour, unsigned width, unsigned style);
  void SetBorderPen(Pen* pen) { borderPen_ = pen; }
  void SetTickPen(ULONG colour, unsigned width, unsigned style);
  void SetAxesPen(ULONG colour, unsigned width, unsigned style);
  void SetGridPen(ULONG colour, unsigned width, unsigned style);
  void SetFrameBrush(ULONG colour, unsigned style, unsigned hatch);
  void SetFrameBrush(Brush* brush) { frameBrush_ = brush; }
  void SetTickPen(Pen* pen) { x_.SetTickPen(pen), y_.SetTickPen(pen); }
  void SetAxesPen(Pen* pen) { x_.SetAxisPen(pen), y_.SetAxisPen(pen); }
  void SetGridPen(Pen* pen) { x_.SetGridPen(pen), y_.SetGridPen(pen); }
  void SetTickFont(ULONG colour, unsigned face, unsigned width, unsigned height);
  void SetTickFontColor(ULONG colour);
  void SetLabelFontColor(ULONG colour);
  void AddCurvePen(ULONG colour, unsigned width, unsigned style, int word);
  void AddRefLine(float x, float y, float angle);
  void AddRefRectangle(float x1, float y1, float x2, float y2);
  RefLineTable& RefLines() { return refLines_; }
  // More than one symbol stands for the points, and the curves are then not drawn.
  PointSeq& PointSymbols() { return pointSymbols_; }

  // Flags.
  void SetFlagsX(unsigned flags);
  void SetFlagsY(unsigned flags);
  UINT GetFlagsX() const { return flagsX_; }
  UINT GetFlagsY() const { return flagsY_; }
  void SetFlags(UINT flags) { plotFlags_ = flags & kFlagMask; }
  UINT GetFlags() const { return plotFlags_; }
  void SetExtendLimits(unsigned bits) { extendBits_ = bits; }
  void ExtendLimits();
  void SetColumns(unsigned x, unsigned y) { xColumn_ = x, yColumn_ = y; }

  // Data.
  int SetPlotData(Matrix* y, Matrix* x);
  void ResetData();
  void SetXAxisBitMap(DataBitmap* bitmap);
  DataBitmap* GetXAxisBitMap() const { return xAxisBitmap_; }
  MappedMatrix* GetYData() const { return yData_; }
  MappedMatrix* GetXData() const { return xData_; }
  UINT GetNumCurves() const { return numCurves_; }
  UINT GetNumPoints() const { return numPoints_; }
  DataBitmap* GetSelection(UINT curve) const { return curve < sel_.size() ? sel_[curve] : nullptr; }
  DataBitmap* GetInRect(UINT curve) const { return curve < inRect_.size() ? inRect_[curve] : nullptr; }

  // Layout and drawing.
  VIEWSIZE GetBestSize(MvDC& dc, _IRC r);
  void SetDspSizeAndAdjustFlags(VIEWSIZE size);
  VIEWSIZE GetDspSize() const { return dspSize_; }
  bool Open(MvDC& dc);
  bool IsUsable() const { return usable_; }
  bool IsOpened() const { return opened_; }
  void OutlineClient(MvDC& dc);
  void PlotCurve(MvDC& dc, DataBitmap* bitmap);
  void PlotPoints(MvDC& dc);
  void PlotPoints(MvDC& dc, unsigned curve);
  void SetPlotPenColors();
  void FreePens();
  void SetPrinting(bool on) { printing_ = on; }
  PlotRanges CalcPlotRanges(ScaleType scale, OriginScalingMode origin, PointScalingMode xPoints,
                            PointScalingMode yPoints, int fixX, float xValue, int fixY, float yValue);
  PlotAxis& AxisX() { return x_; }
  PlotAxis& AxisY() { return y_; }

  // Selection.
  bool RectContainsPoints(tagRECT r);
  void ClearAllPointSelections();
  bool PointSelectionsAlreadyExist() const;

 protected:
  // The pixel position of mapped row i (1-based); false when it reaches the axis clamp.
  bool PointPixel(UINT i, int& x, int& y);
  bool PointPixel(UINT curve, UINT i, int& x, int& y);
  void LayoutRects(MvDC& dc);
  // Reference shapes that show keep their extent inside the ranges.
  void WidenByShapes(float& xMin, float& xMax, float& yMin, float& yMax);
  ULONG GroupColor(UINT ordinal) const;

  bool usable_ = false, opened_ = false;
  char title_[128] = {};
  tagRECT titleRect_{0, 0, 0, 0};
  Brush ownFrameBrush_;
  Brush* frameBrush_ = nullptr;
  Font titleFont_;
  Pen ownBorderPen_;
  Pen* borderPen_ = nullptr;
  std::vector<Pen*> curvePens_;
  std::vector<int> curveWords_;
  UINT extendBits_ = 0, xColumn_ = 0, yColumn_ = 0;
  UINT plotFlags_ = 0, flagsX_ = 0, flagsY_ = 0;
  RefLineTable refLines_;
  PointSeq pointSymbols_;
  std::vector<DataBitmap*> sel_, inRect_;
  PlotAxis x_, y_;
  bool printing_ = false;
  VIEWSIZE dspSize_ = kSizeFull;
  DataBitmap* xAxisBitmap_ = nullptr;
  MappedMatrix* yData_ = nullptr;
  MappedMatrix* xData_ = nullptr;
  UINT numCurves_ = 0, numPoints_ = 0, bitmapSize_ = 0;
};
