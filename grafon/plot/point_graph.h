#pragma once
// The base of every plot that draws points inside a rectangle of a window: geometry, point
// symbols, blank state, the zoom history kept in the view settings, and the select and zoom
// drags. Concrete graphs supply the point search, the drawing and the selection.
#include "grafon/grafon_api.h"
#include <memory>

#include "grafon/drawing/brush.h"
#include "grafon/plot/color_points.h"
#include "grafon/plot/comp_rect.h"
#include "grafon/plot/info_rect.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/plot/rect_cursor.h"
#include "shared/view_data_tr.h"

struct GRAFON_API RPOINT {
  double x, y, z;
};

enum BlankStates : int { kBlankNone = 0, kBlankSelected = 1, kBlankUnselected = 2 };

typedef ULONG VIEWID;

class ColorBuffer;
class MappedMatrix;
class MvNames;
class Vector;

class GRAFON_API ImGraph {
 public:
  ImGraph(ViewDataTR* viewData, VIEWID viewId);
  ImGraph(const ImGraph&) = delete;
  ImGraph& operator=(const ImGraph&) = delete;
  virtual ~ImGraph();

  virtual bool BeginSelectDrag(tagPOINT p);
  virtual bool BeginSelectDrag(MvDC& dc, tagPOINT p);
  virtual void UpdateSelectDrag(MvDC& dc, tagPOINT p);
  virtual void EndSelectDrag(MvDC& dc, tagPOINT p, int add, int toggle);
  virtual UINT PointsInRect(tagRECT& r) = 0;
  virtual void DrawPlot(MvDC& dc) = 0;
  virtual void DrawZoom(MvDC& dc, RPOINT minimum, RPOINT maximum) = 0;
  virtual void SelectPoints(MvDC& dc, tagRECT r, int add, int toggle) = 0;

  // Rectangles.
  void SetSize(tagRECT& r);
  bool isSized() const { return sized_; }
  void SetDisplayRect(tagRECT& r) { displayRect_ = r; }
  const tagRECT& GetDisplayRect() const { return displayRect_; }
  const tagRECT& GetPlotRect() const { return plotRect_; }
  void SetSubRegion(tagRECT r) { subRegion_ = r; }
  void SetDrawSubRegion(int on) { drawSubRegion_ = on; }
  void SetMinDimensions(unsigned width, unsigned height) { minWidth_ = width, minHeight_ = height; }
  bool InPlotRect(tagPOINT p) const;
  bool CanDraw() const;
  static tagRECT RECTtoIRECT(tagRECT r) { return r; }

  // Brushes: the graph's own ones, or the caller's.
  void SetClientRectBrush(ULONG colour, unsigned style, unsigned hatch);
  void SetDrawRectBrush(ULONG colour, unsigned style, unsigned hatch);
  void SetClientRectBrush(Brush* brush) { clientBrush_ = brush; }
  void SetDrawRectBrush(Brush* brush) { plotBrush_ = brush; }
  ULONG GetClientRectColor() const { return clientBrush_->GetColor(); }
  ULONG GetDrawRectColor() const { return plotBrush_->GetColor(); }
  Brush* GetGraphBrush() { return clientBrush_; }
  Brush* GetPlotBrush() { return plotBrush_; }

  // Zoom base limits.
  void SetLimitsX(float minimum, float maximum) { zoomMin_.x = minimum, zoomMax_.x = maximum; }
  void SetLimitsY(float minimum, float maximum) { zoomMin_.y = minimum, zoomMax_.y = maximum; }
  void SetLimitsZ(float minimum, float maximum) { zoomMin_.z = minimum, zoomMax_.z = maximum; }
  void SetLimits(RPOINT r);

  // Colours.
  void SetPtColor(ULONG colour) { ptColor_ = colour; }
  ULONG GetPtColor() const { return ptColor_; }
  void SetBackColor(ULONG colour) { backColor_ = colour; }
  ULONG GetBackColor() const { return backColor_; }
  void SetColorSequence(ColorBuffer* colours);
  ColorBuffer* GetColorSequence() const { return colours_; }
  void SetClassVar(Vector* classes);
  void SetBaseColors() { useClassColors_ = false; }
  // New colour groups, one slot per mapped row (column when transposed), by class or by number.
  bool AssignPoints(MappedMatrix* matrix, int byClass);
  ColorPoints* GetColorPoints() const { return colorPoints_.get(); }

  // Names and labels; each held object keeps one reference from the graph.
  void SetRowNames(MvNames* names);
  MvNames* GetRowNames() const { return rowNames_; }
  void SetColNames(MvNames* names);
  MvNames* GetColNames() const { return colNames_; }
  void SetPointLabels(MvNames* labels);
  MvNames* GetPointLabels() const { return ptLabels_; }
  void SetPtLabeling(int mode) { ptLabeling_ = mode; }
  int GetPtLabeling() const { return ptLabeling_; }
  void SetPtLabelFont(Font* font) { labelBox_.SetFont(font); }
  void SetInfoRectLimit(tagRECT& r) { labelBox_.SetLimit(r); }
  InfoRect& LabelBox() { return labelBox_; }
  void SetSampleMap(Vector* map);
  Vector* GetSampleMap() const { return sampleMap_; }
  // The sample map's entry n (truncated), or n itself without a map.
  unsigned MapPoint(unsigned n) const;

  // Info box in the plot rectangle's bottom-right corner.
  void SetInfoBoxText(const char* text);
  void SetInfoBoxFont(Font* font) { infoBox_.SetFont(font); }
  void ShowInfoBoxRect(MvDC& dc);
  CompRect& InfoBox() { return infoBox_; }

  // Sets the wanted cursor unless it is already the one shown.
  void SetCursorToShow(HCURSOR cursor) { cursor_toShow_ = cursor; }
  void UpdateCursor();

  // Point labels: "#n: text" in one buffer shared by every graph.
  static const char* MakePointInfo(unsigned n, const char* text);
  // Moves p so that text drawn from p stays inside r with a 2-pixel margin.
  static void SetLabelInRectPos(MvDC& dc, const char* text, tagPOINT& p, const tagRECT& r);

  // Blanks.
  int GetBlankState() const { return blankState_; }
  void SetBlankState(int state) { blankState_ = state; }
  void ToggleBlanks();

  // Point drawing.
  void SetBitmapPointUsage(int on);
  void SetPointSize(unsigned size);
  unsigned GetPointSize() const { return ptSize_; }
  void CreatePtBitmaps(MvDC& dc);
  void DestroyBitmaps();
  void DestroyMemDC();
  void CreatePointSymbols();
  void SelectPtBitmap(const unsigned char* mask, ULONG colour);
  void DrawPt(MvDC& dc, tagPOINT p);
  void DrawSelPt(MvDC& dc, tagPOINT p);
  void BrushPt(MvDC& dc, tagPOINT p);
  void BrushSelPt(MvDC& dc, tagPOINT p);
  bool GetPtBitmapsCreated() const { return ptBitmapsCreated_; }
  // The operations in use for unselected and selected points.
  void DrawPoint(MvDC& dc, tagPOINT p) { (this->*drawPt_)(dc, p); }
  void DrawSelectedPoint(MvDC& dc, tagPOINT p) { (this->*drawSelPt_)(dc, p); }
  // Whether the blank state shows a point of this selection.
  bool PointShown(bool selected) const;
  const unsigned char* PointMask() const { return ptMask_; }
  const unsigned char* SelPointMask() const { return selPtMask_; }

  // Zoom.
  void InitZooms();
  bool ZoomEmpty();
  void PushZoom(RPOINT minimum, RPOINT maximum);
  bool PopZoom(MvDC& dc);
  void BaseZoom(MvDC& dc);
  void DrawZoom(MvDC& dc);
  int DoZoom(MvDC& dc, tagRECT r);
  void GetZoomTop(RPOINT& minimum, RPOINT& maximum);
  void GetZoomBase(RPOINT& minimum, RPOINT& maximum);
  ULONG ZoomCount();
  // Whether x and y limits still differ within their first six significant digits.
  static bool ZoomAccepted(const RPOINT& minimum, const RPOINT& maximum);
  bool BeginZoomDrag(tagPOINT p);
  void UpdateZoomDrag(MvDC& dc, tagPOINT p) { cursor_.Update(dc, p); }
  int EndZoomDrag(MvDC& dc, tagPOINT p);

  // Draw timer.
  void SetBenchMarking(int on) { benchMarking_ = on; }
  void MarkTime();
  void RecordTime();
  ULONG TimedDraws() const { return timedDraws_; }
  ULONG LastElapsed() const { return lastElapsed_; }
  ULONG TotalTime() const { return totalTime_; }

  ViewDataTR* ViewData() const { return viewData_; }

 protected:
  ZoomStackTR* Zooms();
  tagRECT& PlotRect() { return plotRect_; }

  ViewDataTR* viewData_;
  ULONG userTag_ = 0;
  VIEWID viewId_;
  void (ImGraph::*drawPt_)(MvDC&, tagPOINT) = &ImGraph::BrushPt;
  void (ImGraph::*drawSelPt_)(MvDC&, tagPOINT) = &ImGraph::BrushSelPt;
  tagRECT displayRect_{0, 0, 0, 0};
  tagRECT plotRect_{0, 0, 0, 0};
  tagRECT subRegion_{0, 0, 0, 0};
  int drawSubRegion_ = 0;
  Brush ownClientBrush_, ownPlotBrush_;
  Brush* clientBrush_ = &ownClientBrush_;
  Brush* plotBrush_ = &ownPlotBrush_;
  bool sized_ = false;
  unsigned minWidth_ = 50, minHeight_ = 50;
  RPOINT zoomMin_{0, 0, 0}, zoomMax_{0, 0, 0};
  int blankState_ = kBlankNone;
  int bitmapPoints_ = 1;
  unsigned ptSize_ = 3;
  bool ptBitmapsCreated_ = false;
  HDC ptDC_ = 0;
  HBITMAP ptBitmap_ = 0;
  HGDIOBJ ptOldBitmap_ = 0;
  unsigned char* ptMask_ = nullptr;
  unsigned char* selPtMask_ = nullptr;
  ULONG ptColor_ = 0x00FFFF;
  ULONG backColor_ = 0;
  BYTE flags_ = 0;
  RectCursor cursor_;
  tagPOINT lastBitmapPoint_{0, 0};
  MvNames* rowNames_ = nullptr;
  MvNames* colNames_ = nullptr;
  MvNames* ptLabels_ = nullptr;
  int ptLabeling_ = 0;
  Vector* sampleMap_ = nullptr;
  InfoRect labelBox_;
  CompRect infoBox_;
  HCURSOR cursor_toShow_ = 0, cursorSet_ = 0;
  Vector* classes_ = nullptr;
  ColorBuffer* colours_ = nullptr;
  std::unique_ptr<ColorPoints> colorPoints_;
  bool useClassColors_ = false;
  int benchMarking_ = 0;
  DWORD markTime_ = 0;
  ULONG lastElapsed_ = 0, timedDraws_ = 0, totalTime_ = 0;
};
