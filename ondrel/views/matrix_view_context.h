#pragma once
// The view context of a curve plot: one curve per column of the view data's Y matrix, drawn
// against the vertex position along X. It lays out and scales the two axes, keeps the zoom
// history in the shared view-settings record, turns mouse gestures into zooms and selections,
// finds curves under the pointer and maps vertex positions to data rows.
#include "ondrel/plot/plot_axis.h"
#include "ondrel/views/comp_rect.h"
#include "ondrel/views/view_context.h"
#include "platform/user/cursor.h"

namespace ondrel {

class MvDrag;

// Drawing roles of the plot; a role the context does not keep answers null, or 0xFFFFFF.
enum PlotComponent : UINT {
  PC_INTERIOR = 0,        // brush
  PC_BORDER = 1,          // pen
  PC_PEN2 = 2,            // pen
  PC_AXIS_LABEL = 3,      // font and colour
  PC_SELECTED_RANGE = 4,  // colour
  PC_EXCLUDED_RANGE = 5,  // colour
  PC_SELECTED_TOO = 6,    // role 4's colour, read only
  PC_COLOR7 = 7,          // colour
  PC_COLOR8 = 8,          // colour
  PC_FONT9 = 9,           // font
  PC_LINE_LABEL = 11,     // font of the point information
  PC_TITLE = 12,          // font and colour
};

// Whose names an axis shows.
enum LabelNamesType : ULONG { LN_OWN = 0, LN_SAMPLE = 1, LN_VARIABLE = 2 };

// A derived context's description of a curve: the event records it holds.
struct CurveDescriptor {
  MvEvent* events = nullptr;  // new[]
  ULONG count = 0;
};

// The cursors a derived context loads; the arrow is the shared system one.
struct ToolCursors {
  HCURSOR select = 0, arrow = 0, zoom = 0, info = 0, range = 0, tool5 = 0, rangeLimit = 0;
};

// While on, every draw writes its vertex map to the log folder; off at load.
ONDREL_API void SetDrawTrace(bool on);
ONDREL_API bool IsDrawTraceOn();

class ONDREL_API MatrixViewContext : public ViewContext {
 public:
  static constexpr int kHitTolerance = 3;
  static constexpr LONG kMissingPixel = 0x7FFFFFFF;
  enum Command : UINT {
    kCmdZoom = 32780,
    kCmdSelect = 32773,
    kCmdRange = 32772,
    kCmdInfo = 32781,
    kCmdTool5 = 32795,
    kCmdBlanking = 32779,
    kCmdStrobe = 32782,
  };

  MatrixViewContext();
  ~MatrixViewContext() override;

  void Create() override {}
  void RemapUserSelections(CUIntArray*, CUIntArray*) {}
  void SetClientRect(const MvRect& r) override;
  MvRect GetPlotRect() const { return plotRect_; }
  // For a derived context that places the plot itself.
  void SetPlotRect(const MvRect& r) { plotRect_ = r; }
  PlotAxis* GetXAxis() const { return xAxis_; }
  PlotAxis* GetYAxis() const { return yAxis_; }
  void SetPlotTitle(const char* text);
  const char* GetPlotTitle() const;
  bool ShouldDrawTitle() const { return drawTitle_; }
  void SetInfoBoxText(const char* text) { infoBox_.SetText(text); }
  CompRect& GetInfoBox() { return infoBox_; }
  void SetDisplaySize(ViewSize size);
  ViewSize GetDisplaySize() const { return displaySize_; }
  bool StrobePlot();
  ULONG GetStrobeDelay() const { return strobeDelay_; }
  void SetViewState(ULONG v) { viewState_ = v; }
  ULONG GetViewState() const { return viewState_; }
  // The caller gives it back with ReturnDC.
  MvDC* GetDC() const;
  void ReturnDC(MvDC* dc) const;
  int GetFontHeight(PlotComponent role, UINT index) const;
  void InvalidateAxes();
  void InvalidateZooms();
  float GetDataMin() const;
  float GetDataMax() const;
  int GetXPad() const { return 2; }
  int GetYPad() const { return 2; }
  // Null-terminated; freed with FreePenColorSequence.
  MvPen** GetPenColorSequence(int width) const;
  static void FreePenColorSequence(MvPen** pens);
  COLORREF GetCurveColor(ULONG curve) const;
  char* GetCurveLabel(ULONG curve) const;
  virtual CurveDescriptor* GetCurveDescription(CurveDescriptor* descriptor, UINT index);
  static void FreeCurveDescription(CurveDescriptor* descriptor);
  void SetToolCursors(const ToolCursors& cursors);
  HCURSOR GetToolCursor() const { return toolCursor_; }
  HCURSOR GetShownCursor() const { return shownCursor_; }

  // Roles of the plot, and the view-context roles forwarded.
  bool SetPen(PlotComponent role, LOGPEN* description, UINT index);
  bool SetFont(PlotComponent role, LOGFONTA* description, UINT index);
  bool SetBrush(PlotComponent role, LOGBRUSH* description, UINT index);
  ULONG SetColor(PlotComponent role, COLORREF colour, UINT index);
  MvPen* GetPen(PlotComponent role, UINT index) const;
  MvFont* GetFont(PlotComponent role, UINT index) const;
  MvBrush* GetBrush(PlotComponent role, UINT index) const;
  COLORREF GetColor(PlotComponent role, UINT index) const;
  bool SetPen(VsComponent r, LOGPEN* d, UINT i) { return ViewContext::SetPen(r, d, i); }
  bool SetFont(VsComponent r, LOGFONTA* d, UINT i) { return ViewContext::SetFont(r, d, i); }
  bool SetBrush(VsComponent r, LOGBRUSH* d, UINT i) { return ViewContext::SetBrush(r, d, i); }
  ULONG SetColor(VsComponent r, COLORREF c, UINT i) { return ViewContext::SetColor(r, c, i); }
  MvPen* GetPen(VsComponent r, UINT i) const { return ViewContext::GetPen(r, i); }
  MvFont* GetFont(VsComponent r, UINT i) const { return ViewContext::GetFont(r, i); }
  MvBrush* GetBrush(VsComponent r, UINT i) const { return ViewContext::GetBrush(r, i); }
  COLORREF GetColor(VsComponent r, UINT i) const { return ViewContext::GetColor(r, i); }

  void SetViewSpecs(ViewSpecifications* specs) override;
  virtual void UpdateViewSpecs(ViewSpecifications* specs);
  void PrepareToDraw();
  void LayoutPlot();
  void ScalePlot();

  // Tools, mouse and zoom.
  void Execute(UINT command) override;
  bool IsEnabled(UINT command) override;
  void EvLButtonDown(MvEvent& event) override;
  void EvLButtonUp(MvEvent& event) override;
  void EvMouseMove(MvEvent& event) override;
  void EvRButtonDown(MvEvent& event) override;
  void EvLButtonDClick(MvEvent& event) override;
  virtual void ShowPointInfo(const MvPoint&) {}
  MvDrag* GetActiveDrag() const { return drag_; }
  bool IsNearRangeEdge() const { return nearRangeEdge_; }
  // The edges of the selected runs nearest to x; both 0 without a range selection.
  void FindNearestRangeEdges(int x, int& left, int& right) const;
  void Zoom(MvDrag* drag);
  void ZoomToRect(const MvRect& r);
  void PushZoom(const double first[3], const double second[3]);
  int GetZoom(double first[3], double second[3]) const;

  // Selections, curve finding and point information.
  DataBitmap* BuildSelectionBM(MvDrag* drag, ULONG curve);
  DataBitmap* BuildRangeSelectionBM(MvDrag* drag);
  void IncorporateModifiers(DataBitmap* bitmap, MvDrag* drag);
  void IncorporateRangeModifiers(DataBitmap* bitmap, MvDrag* drag);
  bool CanIgnoreClick(MvDrag* drag, ULONG& curve);
  bool SetSelectionBitmap(const char* name, DataBitmap* bitmap) override;
  DataBitmap* GetCurveSelections() const { return curveSelections_; }
  DataBitmap* GetRangeSelections() const { return rangeSelections_; }
  const char* GetSelectID(ULONG type) const;
  bool TraceIsCurrentlyShown(ULONG curve) const;
  bool IsCurveVisible(ULONG curve) const;
  bool IsPointVisible(ULONG position) const;
  void FillInfoDragPack(_DragStructTag* pack) override;
  void ShowInfoInOptionPlot(MvDC& dc, ULONG curve, ULONG position);
  static bool IsPointInRect(const MvPoint& p, const MvRect& r);
  double GetXIndexFromPixel(const MvPoint& p, bool whole) const;
  // The positions (1..n) whose pixels cover the span from x pixel a to b.
  void GetVertexRange(int a, int b, ULONG& first, ULONG& last) const;
  // The pixel of position i on curve c; y is kMissingPixel for a position without a value.
  MvPoint GetVertexPoint(ULONG curve, ULONG position) const;
  static bool IsPointNearSegment(const MvPoint& a, const MvPoint& b, const MvPoint& p, int tolerance);
  bool IsCurveUnderPoint(ULONG curve, const MvPoint& p) const;
  bool IsCurveInRect(ULONG curve, const MvRect& r) const;
  // 0 when no visible curve lies within reach.
  ULONG FindNearestCurve(const MvPoint& p) const;

  // Reference lines and the vertex map.
  ULONG GetMaxNumPlotVertices() const;
  Vector* GetVertexMap() const { return vertexMap_; }
  void GetPlottedDataVertexRange(ULONG& first, ULONG& last) const;
  bool ComputeRefLine(RefLine* line, MvPoint& first, MvPoint& second) const;
  LabelNamesType GetHorizontalAxisType() const;
  LabelNamesType GetVerticalAxisType() const;

 protected:
  void buildVertexMap();
  LONG vertexPixel(ULONG position) const { return xAxis_->ScaleCoord(static_cast<double>(position)); }
  bool withinVertices(const MvPoint& p) const;
  static void storeSelection(DataBitmap*& slot, DataBitmap* bitmap);
  void incorporate(DataBitmap* stored, DataBitmap* bitmap, MvDrag* drag);
  bool pan(ZoomStackTR* stack);
  void invalidateErasing();
  MvFont* fontOf(const LOGFONTA* description) const { return description ? new MvFont(description) : nullptr; }
  LOGFONTA** plotFontSlot(PlotComponent role);
  COLORREF* plotColourSlot(PlotComponent role);

  Vector* vertexMap_ = nullptr;
  ULONG viewState_ = 0;
  MvRect plotRect_{0, 0, 0, 0};
  CompRect infoBox_;
  MvName* title_ = nullptr;
  bool drawTitle_ = true;
  bool nearRangeEdge_ = false;
  bool strobe_ = false;
  LOGBRUSH* interiorBrush_ = nullptr;
  LOGPEN* plotPen2_ = nullptr;
  LOGPEN* borderPen_ = nullptr;
  LOGFONTA* titleFont_ = nullptr;
  LOGFONTA* axisFont_ = nullptr;
  LOGFONTA* lineFont_ = nullptr;
  LOGFONTA* font9_ = nullptr;
  PlotAxis* xAxis_;
  PlotAxis* yAxis_;
  COLORREF colour8_ = 0xFFFF, colour12_ = 0xFFFFFF, colour3_ = 0xFFFFFF, colour4_ = 128;
  COLORREF colour5_ = 0xC0C0C0, spareColour_ = 128, colour7_ = 0xFF00;
  ULONG strobeDelay_ = 5;
  MvDrag* drag_ = nullptr;
  ToolCursors cursors_;
  HCURSOR shownCursor_ = 0;
  HCURSOR toolCursor_ = 0;
  ViewSize displaySize_ = 3;
};

}  // namespace ondrel
