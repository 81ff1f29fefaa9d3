#pragma once
// A chart: the chart set's member that owns a frame window (MvHostWindow) and the pane inside
// it (MvChartPane) holding the root plot. Every verb for the chart goes through the pane.
#include "grafon/drawing/mv_rect.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class DataType;
class Datum;
class DtObject;
class DtObjectEnum;
class MvChartPane;
class MvDC;
class MvHostWindow;
class MvName;
class MvPlot;
class MvWindow;
class ViewVerbInfo;
struct MvPointerEvent;
struct MvScrollEvent;
struct MvSize;
struct MvTextEvent;

class QEM_API MvChart : public Element {
 public:
  // From the window descriptor's and the plot descriptor's handles.
  MvChart(ULONG windowHandle, ULONG plotHandle);
  // Around the plot's descriptor (the plot itself stays its owner's).
  MvChart(ULONG windowHandle, MvPlot* plot);
  ~MvChart() override;
  MvChart(const MvChart&) = delete;
  MvChart& operator=(const MvChart&) = delete;

  // Null when the root plot could not be built: the chart set then discards the chart.
  MvChartPane* GetPane() const { return pane_; }
  MvHostWindow* GetFrame() const { return frame_; }
  virtual DataType* DoVerb(const char* verb, ViewVerbInfo* info);
  bool RemoveSubPlot(MvPlot* plot);
  ULONG EnlargePlot(MvPlot* plot);
  DtObjectEnum* EnumeratePlots(DtObject* parent);
  virtual MvPlot* GetRootPlot() const;
  virtual MvPlot* GetShowingPlot() const;
  MvName* GenCurrentChartWindowText() const;
  bool isCongruent(const MvChart* other) const;
  void SerializeName(ULONG n);
  int DoPrint();
  void DoPrintPreview(_IRC rect, unsigned pages);
  virtual int PrintSetup();
  void SetDefaultVerbInfo(ViewVerbInfo* info);
  void ReleaseDefaultVerbInfo(ViewVerbInfo* info);

  int PointerEvt(MvPointerEvent& event);
  int TextEvt(MvTextEvent& event);
  void ScrollEvt(MvScrollEvent& event);
  int LButtonDown(MvPointerEvent& event);
  int LButtonUp(MvPointerEvent& event);
  int MouseMove(MvPointerEvent& event);
  void Activated();
  void Deactivated();
  void Timer(MvDC& dc);
  void Print(MvDC& dc, unsigned page);
  void GetPrintSize(_IRC& rect);
  void GetPrintPages(unsigned& count);
  void MoveWindow(int, int) {}
  void Paint(MvDC& dc);
  void SetSize(MvSize& size);
  // Closing: leaves the chart set and drops the set's reference.
  void WindowClosing();
  void RenameChart(const char* text);
  void RenameChart(const char*, ViewVerbInfo*) {}
  void SetFocus();
  void SetupWindow(MvName*) {}
  void UpdateDropZone() {}
  void UpdateDropClass() {}
  void Report() {}

  // The frame's window, the pane object and its caption.
  HWND GetWindowHandle() const;
  MvWindow* GetPaneWindow() const;
  const char* GetCaption() const;
  ULONG GetCursorMode() const;
  void SetCursorMode(ULONG mode);
  ULONG GetDescriptorHandle() const;
  // A picture of the chart's pane on the clipboard.
  void XfrImageToClipboard();

  // The chain of recent charts (the chart set's): older and newer neighbours, -1 at the ends.
  INT previous = -1;
  INT next = -1;

 private:
  void build(ULONG windowHandle, ULONG plotHandle);

  MvHostWindow* frame_ = nullptr;
  MvChartPane* pane_ = nullptr;
  Datum* paneNode_ = nullptr;  // the "Chart" window descriptor, registered while the chart lives
};
