/*
 * Stores a shape twice: as data values with their columns, and as the pixels worked out from them
 * for one plot. The setters fill the data side, DeterminePlotParams decides whether and in which
 * order the columns fit, InitDraw fills the pixel side from two axes, and Draw reads the pixels.
 * After a change of limits or axis position InitDraw has to run again, or the old pixels are
 * drawn. Pen and font are plain pointers that this class does not delete, so they must outlive
 * their use here.
 */
#pragma once
// A reference shape drawn over a plot in data coordinates: a line through a point at an angle,
// a rectangle or an oval. It belongs to a pair of data columns and shows only on plots of that
// pair, in either order.
#include "grafon/grafon_api.h"
#include "grafon/drawing/font.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/drawing/mv_point.h"
#include "grafon/drawing/pen.h"
#include "velmar/data/ref_class.h"

class PlotAxis;

// Fits any column, but for lines only: CalculateRectParams compares the column numbers as they
// are.
constexpr UINT kAnyColumn = 0xFFFFFFFF;
enum RefLineKind { kRefLine = 0, kRefRectangle = 1, kRefOval = 2 };

// White, width 1, shared by every new shape; re-coloured by RefLineTable::SetAllColors.
GRAFON_API Pen& ReferencePen();

class GRAFON_API RefLine : public RefClass {
 public:
  RefLine() = default;
  RefLine(const _IPT& point, float angle);

  void SetFlags(UINT flags) {
    labelFlag_ = (flags & 1) != 0;
    secondFlag_ = (flags & 2) != 0;
  }
  void SetLine(float x, float y, float angle);
  void SetRectangle(float x1, float y1, float x2, float y2);
  void SetOval(float cx, float cy, float rx, float ry);
  void SetColumns(UINT xColumn, UINT yColumn) {
    xColumn_ = xColumn;
    yColumn_ = yColumn;
  }
  void SetPen(Pen* pen) { pen_ = pen; }
  Pen* GetPen() const { return pen_; }
  void SetFont(Font* font) { font_ = font; }
  void SetRect(const tagRECT& rect) { plotRect_ = rect; }
  RefLineKind GetKind() const { return kind_; }
  UINT GetXColumn() const { return xColumn_; }
  UINT GetYColumn() const { return yColumn_; }
  void CopyShape(const RefLine& other);

  void DeterminePlotParams(UINT xColumn, UINT yColumn);
  void CalculateLineParams(UINT xColumn, UINT yColumn);
  void CalculateRectParams(UINT xColumn, UINT yColumn);
  bool WillShow() const { return shows_; }
  bool IsSwapped() const { return swapped_; }

  void GetRefPoint(float& x, float& y) const;
  float GetRefAngle() const;
  void GetRefRectangle(float& left, float& top, float& right, float& bottom) const;
  void GetRefOvalExtremes(float& xmin, float& xmax, float& ymin, float& ymax) const;

  void InitDraw(PlotAxis& x, PlotAxis& y);
  void InitLine(PlotAxis& x, PlotAxis& y);
  void InitRect(PlotAxis& x, PlotAxis& y);
  void InitOval(PlotAxis& x, PlotAxis& y);
  void ScaleAngle(float xScale, float yScale);
  float GetScreenAngle() const { return screenAngle_; }
  _IPT GetPoint1() const { return point1_; }
  _IPT GetPoint2() const { return point2_; }
  float GetRadiusX() const { return radiusX_; }
  float GetRadiusY() const { return radiusY_; }

  void Draw(MvDC dc);
  void DrawLines(MvDC& dc);
  void DrawRectangle(MvDC& dc);
  void DrawOval(MvDC& dc);
  void DrawTextA(MvDC& dc);

 private:
  bool labelFlag_ = false, secondFlag_ = false;
  RefLineKind kind_ = kRefLine;
  Pen* pen_ = nullptr;
  Font* font_ = nullptr;
  char label_[80] = {};
  // The meaning depends on kind_: x, y for a line; x1, y1, x2, y2 for a rectangle; centre x, y and
  // then the two radii for an oval.
  float values_[4] = {0, 0, 0, 0};
  float angle_ = 0;
  UINT xColumn_ = 0, yColumn_ = 0;
  // Both stay false until DeterminePlotParams runs, so RefLineTable::Draw passes over a new shape.
  bool shows_ = false, swapped_ = false;
  tagRECT plotRect_{0, 0, 0, 0};
  float screenAngle_ = 0;
  _IPT point1_{0, 0}, point2_{0, 0};
  float radiusX_ = 0, radiusY_ = 0;
};
