#pragma once
// The graphic of the 2-D scatter plot: one point per row of a result matrix, x from one column
// and y from another (or the row number), with point labels, reference shapes, zoom, the
// information tool and rubber-band selections shared through the selection store.
#include <vector>

#include "grafon/plot/point_grid.h"
#include "qem/qem_api.h"
#include "qem/views/mv_plot_data.h"
#include "qem/workspace/selection_functions.h"

class DataType;
class MappedMatrix;
class MvName;
class PlotDescriptor;

class QEM_API ScatterGram : public MvPlotData {
 public:
  // Point label types: 0..2 hidden (remembering the kind), 3 names, 4 numbers, 5 class values.
  enum : ULONG { kLabelNames = 3, kLabelNumbers = 4, kLabelClasses = 5 };

  ScatterGram(const tagRECT& rect, HINSTANCE module, PlotDescriptor* descriptor, ViewInfo* view);
  ~ScatterGram() override;

  void DrawPlot(MvDC& dc) override;
  void DrawZoom(MvDC& dc, RPOINT minimum, RPOINT maximum) override;
  void SelectPoints(MvDC& dc, tagRECT r, int add, int toggle) override;
  void DefineLimits() override;
  void InvalidateAxes() override;
  void SetSize(int left, int top, int right, int bottom) override;
  void BeginInfo(MvDC dc, tagPOINT p, ULONG keys) override;
  void UpdateInfo(MvDC dc, tagPOINT p, ULONG keys) override;
  void EndInfo(MvDC dc, tagPOINT p, ULONG keys) override;
  void DrawLabels(MvDC& dc) override;
  using MvPlotData::DrawZoom;
  using MvPlotData::SetSize;

  void SetScatterData(MappedMatrix* matrix);
  void SetAxisCaptions(const char* x, const char* y);
  void SetXColumn(ULONG column) { xColumn_ = column, gridStale_ = true; }
  void SetYColumn(ULONG column) { yColumn_ = column, gridStale_ = true; }
  ULONG GetXColumn() const { return xColumn_; }
  ULONG GetYColumn() const { return yColumn_; }
  void SetPointLabelType(ULONG type) { pointLabelType_ = type; }
  ULONG GetPointLabelType() const { return pointLabelType_; }
  void SetAxisLabelType(ULONG type) { axisLabelType_ = type; }
  ULONG GetAxisLabelType() const { return axisLabelType_; }
  void SetNamesTypeFlag(bool on) { namesType_ = on; }
  bool GetNamesTypeFlag() const { return namesType_; }
  void SetAxisLabelsHidden(bool hidden) { axisLabelsHidden_ = hidden; }
  void SetScaleType(ULONG type);
  ULONG GetScaleType() const { return scaleType_; }
  void SetPointScaling(ULONG mode);
  ULONG GetPointScaling() const { return pointScaling_; }
  void SetTickNames(MvNames* names);
  void SetRowLabelsName(MvName* name);
  MvName* GetRowLabelsName() const { return rowLabelsName_; }
  MvName* GetXCaption() const { return xCaption_; }
  MvName* GetYCaption() const { return yCaption_; }

  void ClearSelection();
  // True when the broadcast name is one of the graph's invalidating ids.
  bool ModifySelections(MvDC* dc, const char* name, ULONG& changed, DataType* selection);
  bool CanCreateExclude(ULONG namesType);

  // The margin added below the minimum and above the maximum of each axis.
  float LimitMarginX() const { return marginLimitX_; }
  float LimitMarginY() const { return marginLimitY_; }
  // The plotted row (from 1) nearest the pixel among the points not blanked; 0 when none.
  UINT NearestPoint(tagPOINT p);
  // The sample number of plotted row i and whether the blank state shows it.
  ULONG SampleOf(UINT i) const;
  bool Shown(UINT i) const;

 private:
  // The points the limits show, each set's symbol stamped; point by point when printing or
  // drawing the symbols as lines.
  void PlotScatterPoints(MvDC& dc);
  void RebuildGrid();
  // On a metafile each colour's points are recorded as polygons, never a bitmap a point.
  void RecordPolygons(MvDC& dc);
  bool RectHasPoints(const tagRECT& r);
  // Marks the points inside in the second bitmap and updates the selection by the keys.
  void MarkPoints(const tagRECT& r, int add, int toggle);
  const std::vector<ULONG>& RowColors();
  // The place of every row's colour set in the drawing order.
  const std::vector<UINT>& RowSets();
  // The plotted rows whose pixels may lie in the pixel rectangle, by the grid; f(row, x, y).
  template <class F>
  void VisitPixels(const tagRECT& r, F f);
  void ShowPointInfo(MvDC& dc, UINT i);
  void Publish(bool replace, DataBitmap* hit);
  void Broadcast();
  void InvalidateOwnRect(MvDC* dc);
  const char* LabelText(UINT i, Vector* classes, char* buffer, size_t size);

  PlotDescriptor* descriptor_ = nullptr;
  ULONG pointLabelType_ = kLabelNames;
  ULONG axisLabelType_ = 1;
  MvName* xCaption_ = nullptr;
  MvName* yCaption_ = nullptr;
  MvName* rowLabelsName_ = nullptr;
  bool namesType_ = false;
  bool axisLabelsHidden_ = false;
  ViewInfo* view_ = nullptr;
  ULONG scaleType_ = 0, originScaling_ = 1, pointScaling_ = 0;
  float marginLimitX_ = 0, marginLimitY_ = 0;
  SelectionType selectionType_ = SELECT_REPLACE;
  PointGrid grid_;
  bool gridStale_ = true;
  std::vector<ULONG> rowColors_;
  struct ColoursKey {
    unsigned long serial;
    UINT points;
    ULONG colour;
    bool operator==(const ColoursKey& o) const {
      return serial == o.serial && points == o.points && colour == o.colour;
    }
  };
  ColoursKey coloursKey_{~0ul, 0, 0}, setsKey_{~0ul, 0, 0};
  std::vector<UINT> rowSets_;
};
