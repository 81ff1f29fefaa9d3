#pragma once
// The multiplot view server (view 3): a grid of sub-plots, each drawn by its own view server.
// An array (view class 1) arranges the sub-plots its plot already holds; a scatter matrix (any
// other class) builds one 2-D scatter plot for every pair of shown variables and draws the
// variable labels once along the bottom and the left of the grid. One sub-plot at a time may be
// expanded over the whole view; it then takes the view's events and most of its verbs.
#include <string>
#include <vector>

#include "grafon/drawing/brush.h"
#include "grafon/drawing/font.h"
#include "grafon/drawing/mv_rect.h"
#include "qem/qem_api.h"
#include "qem/views/try_base_class.h"
#include "qem/views/view_server.h"

class InfoRect;
class Matrix;
class MvNames;
class NVectorInt;

// The objects every multiplot view shares, made when the library loads.
struct QEM_API ArrayPlotShared {
  Font title{2, 0, 7, 12, 0, 1};
  Font axisLabels{3, 0, 5, 8, 0, 1};
  Brush info{BS_SOLID, 0xFFFFFF, 0, TRANSPARENT};
};
QEM_API ArrayPlotShared& qemArrayPlotShared();

class QEM_API ArrayPlot : public ViewServer {
 public:
  static constexpr ULONG kVerbSelectMulti = 113, kVerbSelectClass = 114, kVerbZoomTool = 115,
                         kVerbSelectTool = 116, kVerbInfoTool = 117, kVerbCount = 118;
  // The mark of a cell of the cell matrix that shows no sub-plot.
  static constexpr float kEmptyCell = 4294967296.0f;
  static constexpr LONG kTitleSpacing = 12;
  static constexpr size_t kTitleChars = 127;

  explicit ArrayPlot(MvPlot* plot = nullptr);
  ~ArrayPlot() override;

  int SetSize(int left, int top, int right, int bottom, int invalidate) override;
  int PointerEvt(MvPointerEvent& event) override;
  int TextEvt(MvTextEvent& event) override;
  int ScrollEvt(MvScrollEvent& event) override;
  bool CanShowData(ViewInfo* view) override;
  MenuItemInfoBuf* EnumMenuItems() override;
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override;
  const char* GetModuleIconID() override;
  const char* GetModuleSmallIconID() override;
  MvNames* GetPlotInfo() override;
  void ShowOptionPlot(MvDC& dc) override;
  bool CanDropOnto() override;
  ULONG GetViewID() override { return 3; }
  const char* GetViewName() override { return "Multiplot"; }
  int InitPlot(ViewVerbInfo* info) override;
  void SetMvPlot(MvPlot* plot) override;
  bool SetPlotData() override;
  int SetSubFocus(MvPlot* plot) override;
  void EnableSubFocus() override;
  void Draw(MvDC* dc) override;
  DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) override;
  void Print(ViewVerbInfo*) override {}
  void Hide() override;
  void Show() override;
  void PrintPreview(ViewVerbInfo* info) override;
  void PostConstruct() override {}
  MvPlot* GetShowingPlot() override;

  // Focus, expansion and shrinking.
  bool SetFocusIndex(LONG index);
  bool ExpandSubPlot(MvDC* dc, LONG index, bool update);
  bool ShrinkSubPlot(MvDC* dc, bool update);
  bool ShrinkToThis(ViewVerbInfo* info);
  bool ExpandMiscPlot(ViewVerbInfo* info);
  void DrawFocusFrame(MvDC& dc, COLORREF colour, UINT width, UINT style);
  void DisableSubFocus() { subFocusEnabled_ = 0; }
  // The first sub-plot whose rectangle holds the point, edges included; -1 for none.
  LONG HitTest(LONG x, LONG y) const;
  // The hit sub-plot, or the deep hit inside it when it is an array and Shift is not held.
  MvPlot* DeepHitTest(LONG x, LONG y, bool shift) const;

  // Layout over a rectangle; the grid forms are public so a caller may lay out by rows and columns.
  void Layout(const _IRC& r, MvDC* dc);
  void GridLayout(const _IRC& r, LONG rows, LONG columns, MvDC* dc);
  void CellMatrixLayout(const _IRC& r, MvDC* dc);
  void BestRatioLayout(const _IRC& r, MvDC* dc);
  void HideAllSubPlots(MvDC* dc);
  void TriangleMatrix(ULONG cells);
  // The band left of and under a scatter matrix's grid; computed once, 0 for an array.
  LONG LabelBand(MvDC* dc);
  // The texts the scatter-matrix labels show over the rectangle: names, or numbers for all
  // columns (rows) when one of them does not fit.
  struct LabelTexts {
    std::vector<std::string> columns, rows;
  };
  LabelTexts PlanLabels(MvDC& dc, const _IRC& r);
  void DrawLabels(MvDC& dc, const _IRC& r);
  void BuildLabelLists();
  void BuildScatterMatrix();
  // The positive entries of the showable vector, in order.
  std::vector<LONG> ShownVariables() const;

  // The print rectangle (kept rectangle set to the plot's) and the printed drawing.
  _IRC PrintRect();
  void PrintDraw(MvDC& dc, const char* title);
  ULONG GetEnabled(ULONG menuId, ViewVerbInfo* info);
  // Loads the "Multiplot" preferences into the view and the shared axis-label font.
  void LoadPrefs();

  bool IsScatterMatrix() const;
  LONG GetExpandedIndex() const { return expanded_; }
  LONG GetFocusIndex() const { return focus_; }
  bool IsSubFocusEnabled() const { return subFocusEnabled_ != 0; }
  ULONG GetColumns() const { return columns_; }
  ULONG GetRows() const { return rows_; }
  Matrix* GetCellMatrix() const { return cells_; }
  LONG GetShownVariables() const { return shownVars_; }
  ULONG GetAxisLabelType() const { return axisLabelType_; }
  ULONG GetSubplotColumns() const { return subplotColumns_; }
  COLORREF GetBorderColor() const { return border_; }
  COLORREF GetHighlightColor() const { return highlight_; }
  COLORREF GetBackgroundColor() const { return background_; }
  MvNames* GetColumnLabels() const { return columnLabels_; }
  MvNames* GetRowLabels() const { return rowLabels_; }
  bool GetPrintTitle() const { return printTitle_ != 0; }
  const _IRC& GetPlotRect() const { return plotRect_; }
  bool IsInfoShowing() const { return infoShowing_ != 0; }
  const InfoRect* GetInfoBox() const { return infoBox_; }
  bool IsBusy() const { return GetBusy() != 0; }

 private:
  ULONG Count() const;
  MvPlot* Sub(LONG index) const;
  MvPlot* Expanded() const { return expanded_ >= 0 ? Sub(expanded_) : nullptr; }
  DataType* Forward(const char* verb, ViewVerbInfo* info);
  void SendAll(const char* verb, ViewVerbInfo* info);
  void GiveCell(MvPlot* plot, const _IRC& cell, bool invalidate);
  void Negotiate(const std::vector<_IRC>& cells, MvDC* dc);
  void RecomputeShowable();
  std::vector<ULONG> IncludedVariableMap() const;
  void FrameStrips(LONG index, LONG width);
  void Navigate(ULONG key);
  LONG ArrayStep(ULONG key, LONG f) const;
  LONG MatrixStep(ULONG key, LONG f) const;
  int ShowInfo(MvPointerEvent& e);
  int MoveInfo(MvPointerEvent& e);
  int HideInfo(MvPointerEvent& e);
  int KeyDown(MvTextEvent& e);
  int Character(MvTextEvent& e);
  void ScalingCommand(const char* verb, const char* capability, ViewVerbInfo* info);
  void UpdateScalingMenu();
  void SelChange(ViewVerbInfo* info);
  // The state the view gives a verb: -1 when it leaves it to others, else 0 or 1.
  int CommandState(const char* verb) const;
  ULONG ItemEnabled(MenuItemInfo* item, ViewVerbInfo* info);
  void EnableRibbonItem(ViewVerbInfo* info);
  void SetLabelType(ULONG from, ULONG to);
  void DrawSubPlot(MvPlot* plot, MvDC* dc);
  void DrawBackground(MvDC& dc, const _IRC& r);
  void DrawCells(MvDC& dc, bool frameAllowed);
  void TriangleLayout(ULONG mode, const _IRC& r, MvDC* dc);

  LONG shownVars_ = 0;
  ULONG axisLabelType_ = 0;
  LONG labelBand_ = 0;
  MvNames* columnLabels_ = nullptr;
  MvNames* rowLabels_ = nullptr;
  COLORREF border_ = 0;
  COLORREF highlight_ = 255;
  COLORREF background_ = 0xFFFFFF;
  Font* axisFont_ = nullptr;
  ULONG subplotColumns_ = 0;
  LONG expanded_ = -1;
  ULONG columns_ = 0;
  ULONG rows_ = 0;
  Matrix* cells_ = nullptr;
  LONG layoutDirty_ = 0;
  ULONG tooSmallHeight_ = 0;
  LONG focus_ = -1;
  ULONG subFocusEnabled_ = 0;
  LONG printing_ = 0;
  LONG titleSpacing_ = kTitleSpacing;
  Font* titleFont_ = nullptr;
  _IRC plotRect_{0, 0, 0, 0};
  _IRC savedRect_{0, 0, 0, 0};
  LONG printTitle_ = 1;
  LONG printMarginY_ = 0, printMarginX_ = 0;
  LONG drawing_ = 0;
  ULONG infoShowing_ = 0;
  InfoRect* infoBox_ = nullptr;
};
