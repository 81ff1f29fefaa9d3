#pragma once
// The drawing object behind the dendrogram view: the tree of a cluster analysis's merge list,
// laid out in panes (similarity strip, colour bar, leaf labels, zoom pane, overview and
// information area), a similarity cursor that cuts the tree into numbered clusters, and the
// painting of it all.
#include <cstdint>
#include <vector>

#include "grafon/drawing/brush.h"
#include "grafon/drawing/font.h"
#include "grafon/drawing/pen.h"
#include "grafon/plot/plot_axis.h"
#include "grafon/plot/point_graph.h"
#include "qem/qem_api.h"
#include "qem/views/dg_node.h"

class ClusterDataSet;
class InvID;
class MvName;
struct MvPointerEvent;
struct MvTextEvent;
class MvNames;
class PlotDescriptor;
class ViewInfo;

enum VIEWSIZE : int { kViewSizeNone = 0, kViewSizeOutline = 1, kViewSizeSmall = 2, kViewSizeFull = 3 };

// The settings block: font kinds, colours (0x00BBGGRR) and the character and pane sizes the
// layout counts in.
struct QEM_API DendrPlotInfo {
  ULONG tickFontKind = 7, infoFontKind = 2, leafFontKind = 2;
  ULONG tickColor = 0x00FFFF, infoColor = 0xFFFF00, frameColor = 0xFFFF00, monoColor = 0xFFFF00;
  ULONG treeColor = 0xFFFF00, zoomedColor = 0xFF00FF, markerColor = 0xFFFFFF, backColor = 0x800000;
  ULONG printBlack = 0, printWhite = 0xFFFFFF;
  ULONG selectColor = 0, cursorColor = 0;
  ULONG tickCharWidth = 7, tickCharHeight = 10;
  ULONG infoCharWidth = 7, infoCharHeight = 12;
  ULONG leafCharWidth = 7, leafLineHeight = 12;
  ULONG handleHalfWidth = 5, upNodeWidth = 5, belowOverview = 120, margin = 5;
  ULONG markStripWidth = 3, markHeight = 3;
};
static_assert(sizeof(DendrPlotInfo) == 27 * sizeof(ULONG), "the settings block is 27 words");

// The three fonts every dendrogram draws with, made when the library loads.
struct QEM_API DendrogramFonts {
  Font info{2, 0xFFFF00, 7, 12, 0, 1};
  Font tick{7, 0x00FFFF, 7, 10, 0, 1};
  Font leaf{2, 0, 7, 12, 0, 1};
};
QEM_API DendrogramFonts& qemDendrogramFonts();

class QEM_API Dendrogram : public ImGraph {
 public:
  enum Axis { kZoomX = 0, kZoomY = 1, kOverX = 2, kOverY = 3, kSimilarity = 4 };

  Dendrogram(ClusterDataSet* clusters, MvNames* names, tagRECT r, HINSTANCE module, PlotDescriptor* descriptor,
             ViewInfo* view);
  ~Dendrogram() override;

  UINT PointsInRect(tagRECT&) override { return 0; }
  void DrawPlot(MvDC&) override {}
  void DrawZoom(MvDC&, RPOINT, RPOINT) override {}
  void SelectPoints(MvDC& dc, tagRECT r, int add, int toggle) override;

  // Settings.
  void SetColor(const DendrPlotInfo& info) { info_ = info; }
  DendrPlotInfo GetPlotInfo() const { return info_; }
  void SetColorMap();
  void SetInfoFont(const Font& font);
  void SetLeafFont(const Font& font);
  void SetTickFont(const Font& font);
  void SetDspSize(int size) { dspSize_ = size; }
  int GetDspSize() const { return dspSize_; }
  int GetBestSize(int left, int top, int right, int bottom);
  void SetLinkMethod(ULONG method) { linkMethod_ = method; }
  static const char* LinkMethodName(ULONG method);
  void SetCursorMode(int mode) { cursorMode_ = mode; }
  int GetCursorMode() const { return cursorMode_; }

  // Mouse and keys; each answers 1 when it handled the event.
  enum CursorMode { kModeNone = 0, kModeInfo = 1, kModeSelect = 2, kModeDragSim = 3, kModeNode = 4, kModeUpNode = 5 };
  int LButtonDown(MvPointerEvent& e);
  int LButtonUp(MvPointerEvent& e);
  int LButtonDblClk(MvPointerEvent& e);
  int MouseMove(MvPointerEvent& e);
  int RButtonDown(MvPointerEvent&) { return 0; }
  int RButtonUp(MvPointerEvent&) { return 0; }
  int RButtonDblClk(MvPointerEvent&) { return 0; }
  int KbdChar(MvTextEvent& e);
  void InfoTool() { useMode(kModeInfo); }
  void SelectTool() { useMode(kModeSelect); }
  void DragSimTool() { useMode(kModeDragSim); }
  void SetCrndTool() { useMode(kModeNode); }
  void UpNodeTool() { useMode(kModeUpNode); }
  void LocateCursor(MvPointerEvent& e);
  int GetDragRegion(tagPOINT p) const { return p.x > zoomPane_.right ? 2 : 1; }
  HCURSOR ModeCursor(int mode) const { return mode >= 1 && mode <= 5 ? cursors_[mode - 1] : 0; }
  bool IsDragging() const { return dragging_; }
  // The node nearest p on the zoom or the overview axes, or none outside both panes.
  DgNode* NodeAt(tagPOINT p);
  void PickNode(MvDC& dc, tagPOINT p);
  void DisplayInfo(MvDC& dc, tagPOINT p);
  ULONG ShownLeaf() const { return shownLeaf_; }
  // Makes n the zoom node and redraws the panes.
  void ZoomTo(MvDC& dc, DgNode* n);

  // The selection mirrored from the workspace and the ids that invalidate the view.
  void SetSelectionName(MvName* name);
  MvName* GetSelectionName() const { return selName_; }
  void SetInvalidateID(InvID* ids);
  // A change notice: 1 when the view must rebuild the dendrogram.
  int SelChange(const char* name, HWND window);

  // Printing.
  void SetExpanded(bool on) { expanded_ = on; }
  bool IsExpanded() const { return expanded_; }
  void SetPrinting(bool on) { printing_ = on; }
  tagRECT PrintSize();
  ULONG PageCount() const { return pageCount_; }
  ULONG PageStep() const { return pageStep_; }
  LONG PageEnd(ULONG page);
  void PrintPage(MvDC& dc, ULONG page, const char* title);
  void RestoreRect();
  bool IsSaved() const { return saved_; }
  void SetCursor(float x) { cursor_ = x; }
  float GetCursor() const { return cursor_; }

  // Layout of the view's plot rectangle; false only when the cluster table cannot be made.
  bool Layout(tagRECT r, bool keepCursor = false);
  void SetAxes();
  void Paint(MvDC& dc);
  // The preference preview: frame, panes and selection marks at full size.
  void PaintPreview(MvDC& dc) {
    drawFrame(dc, kViewSizeFull);
    drawPanes(dc, kViewSizeFull);
    DrawSelectionMarks(dc);
  }
  // Cluster numbers at the cursor, one per leaf by leaf number.
  void NumberClusters();
  unsigned ClusterOf(ULONG leaf) const { return leaf < clusters_.size() ? clusters_[leaf] : 0; }
  ULONG LeafColor(ULONG leaf) const;
  // Creates the class variable of the clusters; 0 before the first layout.
  int CreateClassVariable();

  // The tree.
  ULONG LeafCount() const { return static_cast<ULONG>(leaves_.size()); }
  DgNode* Root() const { return root_; }
  DgNode* Leaf(ULONG i) const { return i < leaves_.size() ? leaves_[i] : nullptr; }
  DgNode* ZoomNode() const { return zoom_; }
  void SetZoomNode(DgNode* node) { zoom_ = node; }
  DgNode* CurrentNode() const { return current_; }
  static DgNode* FirstLeaf(DgNode* n);
  static DgNode* LastLeaf(DgNode* n);
  float Similarity(const DgNode* n) const;
  float NodeX(const DgNode* n) const { return 1.0f - Similarity(n); }
  DgNode* LowestNode(DgNode* n) const;
  ULONG Descendants(const DgNode* n) const;
  // Pixels of a node through the zoom or the overview axes.
  void UseOverviewAxes(bool on) { overviewAxes_ = on; }
  tagPOINT NodePixel(const DgNode* n) const;

  // Panes.
  const tagRECT& Whole() const { return whole_; }
  const tagRECT& Strip() const { return strip_; }
  const tagRECT& ColorBar() const { return colorBar_; }
  const tagRECT& Labels() const { return labels_; }
  const tagRECT& Zoom() const { return zoomPane_; }
  const tagRECT& Overview() const { return overview_; }
  const tagRECT& Information() const { return information_; }
  const tagRECT& SelectionZone() const { return selectZone_; }
  const tagRECT& LeafInfoZone() const { return leafInfo_; }
  const tagRECT& ZoomUpNode() const { return zoomUpNode_; }
  const tagRECT& OverviewUpNode() const { return overUpNode_; }
  tagRECT Interior(const tagRECT& pane) const;
  PlotAxis& GetAxis(int i) { return axes_[i]; }

  // Selection, one bit per leaf by leaf number.
  bool IsSelected(ULONG leaf) const { return leaf < selected_.size() && selected_[leaf]; }
  void SetSelected(ULONG leaf, bool on) {
    if (leaf < selected_.size()) selected_[leaf] = on;
  }

  // Stores the selection under the selection name and tells every chart.
  void StoreSelection();

  // Drawing steps, public for the view and its tests.
  void DrawBranches(MvDC& dc, DgNode* n, ULONG colour);
  void DrawColorBar(MvDC& dc);
  void DrawSelectionMarks(MvDC& dc);
  bool LabelsFit() const;
  void DrawLabels(MvDC& dc);
  void DrawSimilarityAxis(MvDC& dc);
  void DrawMarker(MvDC& dc, const DgNode* n);
  void MoveMarker(MvDC& dc, DgNode* to);
  void DrawInformation(MvDC& dc, bool nodePart);
  // The cursor line of one pane by exclusive or; drawing it twice leaves the pixels as they were.
  void DrawCursorLine(MvDC& dc, bool overview);
  void PlaceCursor(MvDC& dc, float x, bool withOverview);
  // Moves the cursor to pixel x of the zoom pane or the overview.
  void MoveCursorTo(MvDC& dc, int x);
  const tagRECT& ZoomHandle() const { return zoomHandle_; }
  const tagRECT& OverviewHandle() const { return overHandle_; }
  bool CursorDrawn(bool overview) const { return overview ? !overNotDrawn_ : !zoomNotDrawn_; }
  int CursorPixel(bool overview) const { return overview ? cursorOverPx_ : cursorZoomPx_; }

 private:
  void buildTree();
  // The height a printed page's title takes above its lines.
  LONG titleRoom() const { return 2 * static_cast<LONG>(info_.infoCharHeight); }
  // The leaves printed on pages 1 to page, and the top of the label of leaf k in drawing order.
  ULONG leavesThrough(ULONG page);
  LONG labelTop(ULONG k);
  void numberFrom(DgNode* n, unsigned& counter);
  void fill(MvDC& dc, tagRECT r, ULONG colour);
  void line(MvDC& dc, int x1, int y1, int x2, int y2);
  void drawFrame(MvDC& dc, int size);
  void drawPanes(MvDC& dc, int size, bool filled = false);
  void cursorPixels();
  void useMode(int mode);
  void moveCursorInDrag(MvDC& dc, tagPOINT p);
  DgNode* nearest(DgNode* top, tagPOINT p) const;
  bool readStoredSelection();
  void printFrame(MvDC& dc);
  void printPanes(MvDC& dc);
  void printColorBar(MvDC& dc);
  void setHandles();

  ClusterDataSet* data_ = nullptr;
  MvNames* names_ = nullptr;
  PlotDescriptor* descriptor_ = nullptr;
  ULONG linkMethod_ = 0;
  std::vector<DgNode*> nodes_;  // every node, leaves first, for the teardown
  std::vector<DgNode*> leaves_;  // by leaf number
  DgNode* root_ = nullptr;
  DgNode* zoom_ = nullptr;
  DgNode* current_ = nullptr;
  std::vector<uint16_t> clusters_;
  bool clustersMade_ = false;
  float cursor_ = 1.0f;
  int cursorZoomPx_ = 0, cursorOverPx_ = 0;
  bool zoomNotDrawn_ = true, overNotDrawn_ = true;
  int dspSize_ = kViewSizeFull;
  std::vector<ULONG> colorMap_;
  PlotAxis axes_[5];
  bool overviewAxes_ = false;
  tagRECT whole_{}, strip_{}, colorBar_{}, labels_{}, zoomPane_{}, overview_{}, information_{};
  tagRECT selectZone_{}, leafInfo_{}, zoomUpNode_{}, overUpNode_{}, zoomHandle_{}, overHandle_{};
  Brush brush_;
  Pen framePen_, markerPen_, treePen_, zoomedPen_;
  DendrPlotInfo info_;
  int cursorMode_ = 0;
  bool printing_ = false, expanded_ = true;
  std::vector<bool> selected_;
  ULONG selBase_ = 1;
  HCURSOR cursors_[5] = {};
  bool dragging_ = false;
  int dragPane_ = 1;
  bool lastShift_ = false, lastControl_ = false;
  ULONG shownLeaf_ = 0;
  MvName* selName_ = nullptr;
  InvID* invId_ = nullptr;
  ULONG pageStep_ = 0, pageCount_ = 1;
  LONG leftMargin_ = 0, topMargin_ = 0;
  tagRECT savedRect_{};
  bool saved_ = false;
};
