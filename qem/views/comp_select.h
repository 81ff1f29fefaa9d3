#pragma once
// The graphic of the factor-selection plot: the statistics of a factor-based run as curves
// against the factor number, the chosen number of factors marked with a small diamond, and a
// click near the curve choosing another number, which is stored in the selection sets and
// announced to every chart.
#include <memory>

#include "grafon/drawing/font.h"
#include "grafon/drawing/mv_dc.h"
#include "qem/qem_api.h"
#include "qem/views/mv_plot_data.h"

class BackRect;
class DataType;
class MappedMatrix;
class MvName;
class PlotDescriptor;

class QEM_API CompSelect : public MvPlotData {
 public:
  // The marker's square and its centre.
  static constexpr int kMarkerSide = 9, kMarkerHalf = 4;

  CompSelect(const tagRECT& rect, HINSTANCE module, PlotDescriptor* descriptor);
  ~CompSelect() override;
  CompSelect(const CompSelect&) = delete;
  CompSelect& operator=(const CompSelect&) = delete;

  bool BeginSelectDrag(tagPOINT p) override;
  bool BeginSelectDrag(MvDC& dc, tagPOINT p) override;
  void UpdateSelectDrag(MvDC& dc, tagPOINT p) override;
  void EndSelectDrag(MvDC& dc, tagPOINT p, int add, int toggle) override;
  void DrawPlot(MvDC& dc) override;
  void DrawZoom(MvDC& dc, RPOINT minimum, RPOINT maximum) override;
  // The second matrix is the plot data, the first the factor number of each of its rows.
  int SetPlotData(MappedMatrix* numbers, MappedMatrix* data) override;
  void DefineLimits() override;
  // The id is kept; a count stored in the exclusion set under it becomes the chosen factor.
  // False without an id.
  bool SetSelection(MvName* id, DataType* selection = nullptr) override;
  void SetInfoMode() override;
  void SetSelectMode() override;
  void SetSize(int left, int top, int right, int bottom) override;
  void BeginInfo(MvDC dc, tagPOINT p, ULONG keys) override;
  void UpdateInfo(MvDC dc, tagPOINT p, ULONG keys) override;
  void EndInfo(MvDC dc, tagPOINT p, ULONG keys) override;
  using ImPlot::SetPlotData;
  using MvPlotData::DrawZoom;
  using MvPlotData::SetSize;

  void SetXCaption(MvName* name);
  void SetYCaption(MvName* name);
  void SetChosenFactor(ULONG n) { chosen_ = n; }
  ULONG GetChosenFactor() const { return chosen_; }
  // The curve the select tool picks from (a column of the data, from 1).
  void SetYColumn(ULONG column) { SetColumns(0, column); }
  // True when the name is one of the graph's invalidating ids; a change of the stored count of
  // the graph's own selection id moves the marker.
  bool ModifySelections(MvDC* dc, const char* name);
  void SetMarkerBitmapsReady(bool ready) { bitmapsReady_ = ready ? 1 : 0; }
  bool MarkerBitmapsReady() const { return bitmapsReady_ != 0; }
  bool IsBroadcasting() const { return broadcasting_ != 0; }
  float LimitMarginY() const { return limitMarginY_; }

  // The marker bitmaps for the DC in the colour, and their end.
  void MakeMarkerBitmaps(MvDC& dc, ULONG colour);
  void DeleteMarkerBitmaps();
  HDC MaskDC() const { return maskDC_.GetHDC(); }
  HDC ColourDC() const { return colourDC_.GetHDC(); }
  // Whether pixel (x, y) of the square is on the diamond's outline.
  static bool OnDiamond(int x, int y);
  // The chosen factor's marker, XORed onto the DC within the plot rectangle.
  void DrawMarker(MvDC& dc);
  // Nearest by pixel distance, the earlier one winning a tie: the row of the select tool's
  // curve (0 for none), and the curve and row over all curves ({0, 0} for none).
  ULONG NearestFactor(tagPOINT p);
  void NearestPoint(tagPOINT p, UINT& curve, UINT& row);
  // The information box's text for curve c.
  const char* InfoText(UINT curve);
  // Shows the box of curve c, point i, at the point.
  void ShowPointInfo(MvDC& dc, UINT curve, UINT row);

 private:
  bool InAxisSpans(tagPOINT p) const;
  bool PixelOf(UINT curve, UINT row, int& x, int& y);
  void ChooseAt(MvDC& dc, tagPOINT p);
  void Store();
  void Broadcast();
  void RestoreMarkerBackground(MvDC& dc);
  // Builds the bitmaps when they are missing; true when this call built them.
  bool EnsureBitmaps(MvDC& dc);
  ULONG Exclude() const;

  PlotDescriptor* descriptor_ = nullptr;
  ULONG chosen_ = 0;
  MvDC maskDC_, colourDC_;
  HBITMAP maskBitmap_ = 0, colourBitmap_ = 0;
  HGDIOBJ maskOld_ = 0, colourOld_ = 0;
  BYTE bitmapsReady_ = 0;
  std::unique_ptr<BackRect> background_;
  UINT shownCurve_ = 0, shownRow_ = 0;
  BYTE broadcasting_ = 0;
  float limitMarginY_ = 0;
  Font boxFont_{3, 0x00FFFF, 5, 9, 0, 1};
  Font shownFont_;
};
