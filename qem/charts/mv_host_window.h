#pragma once
// A chart's frame: the MDI child with caption, icons and border that holds the chart's pane in
// its chart rectangle, the client area less one pixel right and bottom.
#include <string>

#include "grafon/windows/mv_window.h"
#include "qem/qem_api.h"

class MvChart;
class MvName;
class WindowDescriptor;

constexpr unsigned kChartFrameStyle = 0x56CF0000;  // child, visible, clipping, caption, sizing, boxes
constexpr unsigned kMaximisedStyle = 0x01000000;

class QEM_API MvHostWindow final : public MvWindow {
 public:
  MvHostWindow(MvChart* chart, HINSTANCE module);
  // The size from the [Charts] preferences, the frame style, then the window with the title.
  void Enact(WindowDescriptor* descriptor, MvName* title);
  MvRect GetChartPaneRect() const { return chartRect_; }
  void AssignPanelSizes();
  // The caption as the window shows it now (the plots retitle the window directly).
  const char* CurrentCaption();
  void AssignChartRect(const MvRect& rect) { chartRect_ = rect; }
  // The chart is gone: nothing is passed on any more.
  void Forget() { chart_ = nullptr; }

  void Paint(MvDC&) override {}
  void SetSize(MvSize& size) override;
  int PointerEvt(MvPointerEvent&) override { return 1; }
  int TextEvt(MvTextEvent& event) override;
  void ScrollEvt(MvScrollEvent&) override {}
  void Timer(MvDC&) override {}
  void Activated() override;
  void Deactivated() override;
  void WindowClosing() override;
  void SetupWindow() override;
  int LButtonDown(MvPointerEvent&) { return 1; }
  int LButtonUp(MvPointerEvent&) { return 1; }
  int MouseMove(MvPointerEvent&) { return 1; }

 private:
  MvChart* chart_;
  MvRect chartRect_{0, 0, 0, 0};
  HINSTANCE module_;
  std::string caption_;
};
