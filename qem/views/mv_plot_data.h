#pragma once
// The library's point graph over the drawing library's plot frame: the zoom, select and
// information tools with their cursors and mouse handling, the colour record with the pens,
// brushes and fonts every graph starts from, black and white for printers without colour,
// printing with a title band and page-shaped margins, reference lines, and the identities that
// tie the graph to its plot. The 2-D scatter and the factor-selection graphs derive from it.
#include "grafon/drawing/brush.h"
#include "grafon/drawing/font.h"
#include "grafon/drawing/pen.h"
#include "grafon/plot/plot_frame.h"
#include "grafon/windows/mv_event.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class BackRect;
class ColorBuffer;
class DataType;
class InvID;
class MvName;
class ViewInfo;

// The pens, brushes and fonts made when the library loads; a graph points to them until its
// own colours are set. They are never changed through a graph.
struct QEM_API MvPlotGraphics {
  Font tickLabel{3, 0, 6, 8, 0, 1};
  Font axisLabel{3, 0, 5, 12, 0, 1};
  Font pointLabel{3, 0, 5, 12, 0, 1};
  Font title{2, 0, 5, 12, 0, 1};
  Font infoBox{3, 0, 5, 12, 0, 1};
  Pen border{0, 1, 0, 1};
  Pen axes{0, 1, 0, 1};
  Pen tick{0, 1, 0, 1};
  Pen outline{0, 1, 0, 1};
  Pen refLine{0x00FFFF, 1, 0, 1};
  Pen grid{0xC0C0C0, 1, 2, 1};
  Brush frame{BS_SOLID, 0, 0, 1};
  Brush interior{BS_SOLID, 0x800000, 0, 1};
  Brush exterior{BS_SOLID, 0xFFFFFF, 0, 1};
};
QEM_API MvPlotGraphics& qemPlotGraphics();

class QEM_API MvPlotData : public ImPlot {
 public:
  static constexpr int kColors = 15;
  // Entries of the colour record, from 1.
  enum ColorEntry : int {
    kTickLabelColor = 1,
    kBorderColor = 2,
    kAxesColor = 3,
    kTickColor = 4,
    kGridColor = 5,
    kFrameColor = 7,
    kInteriorColor = 8,
    kExteriorColor = 9,
    kMonoForeground = 10,
    kMonoBackground = 11,
    kAxisLabelColor = 12,
    kRefLineColor = 13,
    kInfoBoxColor = 14,
    kMarkerColor = 15,
  };
  enum CursorMode : ULONG { kModeNone = 0, kModeZoom = 1, kModeSelect = 2, kModeInfo = 4 };
  // Key-state bits of a pointer event.
  static constexpr ULONG kShiftKey = 4, kControlKey = 8;

  // The rectangle is the derived graph's; the view's settings record holds the zoom history.
  MvPlotData(const tagRECT& rect, HINSTANCE module, ViewInfo* view, VIEWID viewId);
  ~MvPlotData() override;

  virtual bool SetSelection(MvName* id, DataType* selection);
  virtual void InvalidateAxes() {}
  virtual void SetMonochromeSequence();
  virtual void Draw(MvDC& dc) { DrawPlot(dc); }
  virtual void SetZoomMode();
  virtual void SetInfoMode();
  virtual void SetSelectMode();
  virtual void SetSize(int left, int top, int right, int bottom);
  // The information tool of the derived graph; it sets the dragging flag when it keeps going.
  virtual void BeginInfo(MvDC dc, tagPOINT p, ULONG keys) = 0;
  virtual void UpdateInfo(MvDC dc, tagPOINT p, ULONG keys) = 0;
  virtual void EndInfo(MvDC dc, tagPOINT p, ULONG keys) = 0;
  virtual void DrawLabels(MvDC&) {}
  using ImGraph::SetSize;

  // Colours. Entries 1, 3, 7, 12 and 14 take effect through RestoreColors and the font setters.
  void SetColors(const ULONG colours[kColors]);
  void SetDefaultColors();
  ULONG GetColor(int entry) const { return entry >= 1 && entry <= kColors ? colors_[entry - 1] : 0; }
  void SetColorSequence(ColorBuffer* colours);
  void UseMonochrome();
  void RestoreColors();
  void SetRefLineColoring(bool on) { refLineColoring_ = on; }
  void SetInfoBoxColoring(bool on) { infoBoxColoring_ = on; }
  void SetAxisLabelColoring(bool on) { axisLabelColoring_ = on; }

  // Fonts, each rebuilt from the description.
  void SetAxisLabelFont(const Font& font);
  void SetTickLabelFont(const Font& font);
  void SetPointLabelFont(const Font& font);
  void SetInfoBoxFont(const Font& font);

  // What the graph hands to the frame, for the views and their tests.
  Pen* BorderPen() const { return use_.border; }
  Pen* AxesPen() const { return use_.axes; }
  Pen* TickPen() const { return use_.tick; }
  Pen* GridPen() const { return use_.grid; }
  Pen* OutlinePen() const { return use_.outline; }
  Pen* RefLinePen() const { return use_.refLine; }
  Brush* FrameBrush() const { return use_.frame; }
  Brush* InteriorBrush() const { return use_.interior; }
  Brush* ExteriorBrush() const { return use_.exterior; }
  Font* TickLabelFont() const { return use_.tickLabel; }
  Font* AxisLabelFont() const { return use_.axisLabel; }
  Font* PointLabelFont() const { return use_.pointLabel; }
  Font* InfoBoxFont() const { return use_.infoBox; }
  Font* PrintTitleFont() const { return use_.title; }

  void SetPlotRect(int left, int top, int right, int bottom);
  const tagRECT& GetRect() const { return rect_; }

  // Printing.
  void EnablePrintTitle();
  void DisablePrintTitle() { printTitle_ = 0; }
  bool PrintTitleOn() const { return printTitle_ != 0; }
  void SetTitleLineHeight(int height) { titleLine_ = height; }
  tagRECT GetPrintRect();
  void RestorePrintRect();
  void PrintDraw(MvDC& dc, MvName* title);
  void FramePlotRect(MvDC& dc);
  int MarginX() const { return marginX_; }
  int MarginY() const { return marginY_; }

  // Identities, each held counted.
  void SetInvalidateID(InvID* id);
  InvID* GetInvalidateID() const { return invalidateId_; }
  void SetInfoBoxName(MvName* name);
  MvName* GetInfoBoxName() const { return infoBoxId_; }
  MvName* GetSelectionID() const { return selectionId_; }
  void ShowSelectionNumber(MvName* selection, ULONG xclHandle);

  // Reference lines.
  void AddRefLine(float x, float y, float angle);
  void SetRefLineColors(ULONG colour) { refLines_.SetAllColors(colour); }
  void SetRefLineFonts(Font* font) { refLines_.SetAllFonts(font); }

  // Mouse handling by the current tool; 1 handled, 0 not.
  int LButtonDown(MvPointerEvent& e);
  int LButtonUp(MvPointerEvent& e);
  int LButtonDblClk(MvPointerEvent& e);
  int RButtonDown(MvPointerEvent&) { return 0; }
  int RButtonUp(MvPointerEvent& e);
  int RButtonDblClk(MvPointerEvent&) { return 0; }
  int MouseMove(MvPointerEvent& e);

  ULONG GetCursorMode() const { return cursorMode_; }
  bool IsDragging() const { return dragging_ != 0; }
  BackRect* GetBackRect() const { return backRect_; }

 protected:
  void SetDragging(bool on) { dragging_ = on ? 1 : 0; }
  // Puts the current pens, brushes and fonts into the frame and its axes.
  void ApplyGraphics();

  ULONG colors_[kColors] = {};
  ULONG refLineColoring_ = 0;
  ULONG infoBoxColoring_ = 0;
  ULONG axisLabelColoring_ = 0;
  ULONG derived1_ = 0, derived2_ = 0;
  int marginX_ = 0, marginY_ = 0;
  BackRect* backRect_ = nullptr;
  tagRECT rect_{0, 0, 0, 0};
  tagRECT savedRect_{0, 0, 0, 0};
  ColorBuffer* savedSequence_ = nullptr;
  ColorBuffer* monoSequence_ = nullptr;
  ULONG cursorMode_ = kModeNone;
  ULONG dragging_ = 0;
  ULONG printTitle_ = 1;
  ULONG reserved_ = 0;
  InvID* invalidateId_ = nullptr;
  MvName* selectionId_ = nullptr;
  MvName* infoBoxId_ = nullptr;
  HCURSOR zoomCursor_ = 0, infoCursor_ = 0, selectCursor_ = 0, arrowCursor_ = 0;
  // The graphic objects in use: the shared ones, or the graph's own once its colours are set.
  struct Slots {
    Font* tickLabel = nullptr;
    Pen *border = nullptr, *axes = nullptr, *tick = nullptr, *grid = nullptr, *outline = nullptr, *refLine = nullptr;
    Brush *frame = nullptr, *interior = nullptr, *exterior = nullptr;
    Font *axisLabel = nullptr, *pointLabel = nullptr, *infoBox = nullptr, *title = nullptr;
  } use_;
  int titleLine_ = 0;
  ULONG saved_ = 0;
  ULONG pointLabelColor_ = 0;

 private:
  // The graph's own objects, which its colours rebuild; the shared ones stay as they were made.
  struct Own {
    Font tickLabel, axisLabel, pointLabel, infoBox;
    Pen border, axes, tick, grid, refLine;
    Brush frame, interior, exterior;
  };
  void SetOwnPen(Pen& own, Pen*& slot, ULONG colour, UINT style);
  void SetOwnBrush(Brush& own, Brush*& slot, ULONG colour);
  void SetOwnFontColor(Font& own, Font*& slot, ULONG colour);
  void InvalidateBackRect();
  void Capture(MvPointerEvent& e);
  Own own_;
};
