#pragma once
// The window inside a chart's frame that holds the root plot: it turns window events into verbs,
// lends device contexts, prints, and lets the user drag the showing plot out of the chart.
#include "grafon/windows/mv_window.h"
#include "qem/qem_api.h"

class DataType;
class Datum;
class DtObject;
class DtObjectEnum;
class MvChart;
class MvDropSource;
class MvHostWindow;
class MvName;
class MvPlot;
class MvPrinter;
class ViewVerbInfo;

constexpr unsigned kChartPaneStyle = 0x54010020;  // child, visible, clipping siblings, tab stop
constexpr ULONG kChartDropID = 102;
constexpr ULONG kChartDropTarget = 13;
constexpr ULONG kGrabDistance = 5;  // pixels the pointer moves, either way, before a drag starts

enum ChartCursorMode : ULONG { kCursorNormal = 1, kCursorGrabArmed = 2, kCursorDragging = 3 };

class QEM_API MvChartPane final : public MvWindow {
 public:
  MvChartPane(MvHostWindow* frame, MvChart* chart, ULONG windowHandle);
  ~MvChartPane();

  // The root plot over a copy of the descriptor, then the window; false when no plot was built.
  bool Enact(ULONG plotHandle);
  DataType* DoVerb(const char* verb, ViewVerbInfo* info);
  // A client DC of the pane and the pane itself in the record, and taking them back.
  void SetDefaultVerbInfo(ViewVerbInfo* info);
  void ReleaseDefaultVerbInfo(ViewVerbInfo* info);

  bool RemoveSubPlot(MvPlot* plot);
  ULONG EnlargePlot(MvPlot* plot);
  DtObjectEnum* EnumeratePlots(DtObject* parent);
  MvPlot* GetRootPlot() const { return root_; }
  MvPlot* GetShowingPlot() const;
  bool isCongruent(const MvChartPane* other) const;
  void SerializeName(ULONG n);
  MvName* GenCurrentChartWindowText() const;
  int DoPrint();
  void DoPrintPreview(_IRC rect, unsigned pages);
  void PrintSetup();
  void RenameChart(const char* text);

  ULONG GetDescriptorHandle() const { return descriptor_; }
  ULONG GetWindowDescriptorHandle() const { return windowDescriptor_; }
  ULONG GetMark() const { return mark_; }
  ULONG GetSerialFlag() const { return serial_; }
  void SetSerialFlag(ULONG flag) { serial_ = flag; }
  ULONG GetCursorMode() const { return cursorMode_; }
  void SetCursorMode(ULONG mode) { cursorMode_ = mode; }
  bool IsButtonDown() const { return buttonDown_ != 0; }

  void Paint(MvDC& dc) override;
  void Paint();
  void Print(MvDC& dc, unsigned page) override;
  void GetPrintSize(_IRC& rect) override;
  void GetPrintPages(unsigned& count) override;
  void SetSize(MvSize& size) override;
  void MoveWindow(int, int) override {}
  void MoveWindow(MvRect rect) override { MvWindow::MoveWindow(rect); }
  int PointerEvt(MvPointerEvent& event) override;
  int TextEvt(MvTextEvent& event) override;
  void ScrollEvt(MvScrollEvent& event) override;
  void Timer(MvDC& dc) override;
  void Activated() override;
  void Deactivated() override;
  void WindowClosing() override {}
  void Notify(unsigned code) override;
  int LButtonDown(MvPointerEvent& event);
  int LButtonUp(MvPointerEvent& event);
  int MouseMove(MvPointerEvent& event);

 private:
  // A verb to the root plot with the pane's DC lent for the call when the flag says so.
  DataType* toRoot(const char* verb, ViewVerbInfo& info);
  DataType* withLentDC(const char* verb, ViewVerbInfo& info);
  void endDrag(MvPointerEvent& event);
  POINT onScreen(const MvPointerEvent& event) const;
  void keepCopy(Datum* copy);
  void dropCopy();

  MvChart* chart_;
  ULONG descriptor_ = static_cast<ULONG>(-1);
  ULONG windowDescriptor_;
  MvPlot* root_ = nullptr;
  ULONG mark_ = 1;
  ULONG serial_ = 0;
  ULONG cursorMode_ = kCursorNormal;
  MvDropSource* dropSource_ = nullptr;
  LONG pressX_ = 0, pressY_ = 0;
  HCURSOR grabCursor_ = 0;
  ULONG buttonDown_ = 0;
  MvPrinter* printer_;
  MvHostWindow* frame_;
  HWND paneWindow_ = 0;
  Datum* copy_ = nullptr;  // the registered copy of the descriptor tree the root plot was built on  // kept: the drop target goes by it after the window has gone
};
