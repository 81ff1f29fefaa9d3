#pragma once
// A chart: one window under the host's client window showing a root plot (or, enlarged, one of
// its sub-plots). The chart set holds it; closing its window takes it out of the set.
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class DataType;
class MvName;
class MvWindow;
class MvPlot;
class ViewVerbInfo;
class WindowDescriptor;

class QEM_API MvChart : public Element {
 public:
  // The chart owns the root plot and opens its window as the descriptor says.
  MvChart(WindowDescriptor* window, MvPlot* root);
  ~MvChart() override;
  MvChart(const MvChart&) = delete;
  MvChart& operator=(const MvChart&) = delete;

  MvPlot* GetRootPlot() const { return root_; }
  MvPlot* GetShowingPlot() const { return showing_ ? showing_ : root_; }
  HWND GetWindowHandle() const;
  // The window the chart's plots draw into.
  MvWindow* GetPaneWindow() const;
  // Plot dragging: 1 normal, 2 grab armed, 3 dragging.
  ULONG GetCursorMode() const { return cursorMode_; }
  void SetCursorMode(ULONG mode) { cursorMode_ = mode; }
  const char* GetCaption() const;
  // The plot shows alone in the chart; 0.
  ULONG EnlargePlot(MvPlot* plot);
  // Destroys a sub-plot; a group left with one sub-plot gives way to it.
  bool RemoveSubPlot(MvPlot* plot);
  void SetFocus();
  // A picture of the chart's window on the clipboard.
  void XfrImageToClipboard();
  // The verb reaches the chart's view; the answer (null here) is the caller's to shake.
  virtual DataType* DoVerb(const char* verb, ViewVerbInfo* info);
  // The printer set-up for this chart; 0 while charts have no printer of their own.
  virtual int PrintSetup();
  // The verbs received, each with the text of the packet it carried ("" for none).
  struct Received {
    std::string verb;
    std::string packetText;
  };
  const std::vector<Received>& ReceivedVerbs() const { return received_; }
  // Called by its window on the way out: leaves the chart set and drops the set's reference.
  void WindowClosing();

 private:
  class Frame;
  std::unique_ptr<Frame> frame_;
  MvPlot* root_;
  MvPlot* showing_;
  std::vector<Received> received_;
  ULONG cursorMode_ = 1;
};
