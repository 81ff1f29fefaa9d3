#include "qem/charts/mv_chart.h"

#include "grafon/windows/mv_window.h"
#include "qem/charts/chart_set_manager.h"
#include "qem/charts/mv_plot.h"
#include "qem/library/library_state.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/broadcast_packet.h"
#include "velmar/data/mv_name.h"

// The chart's window; it draws nothing and hands its close to the chart.
class MvChart::Frame final : public MvWindow {
 public:
  explicit Frame(MvChart* chart) : MvWindow(nullptr), chart_(chart) {}
  void Paint(MvDC&) override {}
  int PointerEvt(MvPointerEvent&) override { return 0; }
  int TextEvt(MvTextEvent&) override { return 0; }
  void ScrollEvt(MvScrollEvent&) override {}
  void Timer(MvDC&) override {}
  void Activated() override {}
  void Deactivated() override {}
  void WindowClosing() override {
    if (chart_) chart_->WindowClosing();
  }
  void Forget() { chart_ = nullptr; }

 private:
  MvChart* chart_;
};

MvChart::MvChart(WindowDescriptor* window, MvPlot* root) : frame_(new Frame(this)), root_(root), showing_(nullptr) {
  MvName* title = root_ ? root_->GenPlotWindowTitle() : nullptr;
  if (frame_) frame_->CreateClassWindow(window, title);
  if (title) title->Release();
}

MvChart::~MvChart() {
  if (frame_) frame_->Forget();
  frame_.reset();
  delete root_;
}

HWND MvChart::GetWindowHandle() const { return frame_ ? frame_->GetWindowHandle() : 0; }

MvWindow* MvChart::GetPaneWindow() const { return frame_.get(); }

const char* MvChart::GetCaption() const { return frame_ ? frame_->GetCaption() : nullptr; }

ULONG MvChart::EnlargePlot(MvPlot* plot) {
  if (root_ && root_->Contains(plot)) showing_ = plot;
  return 0;
}

bool MvChart::RemoveSubPlot(MvPlot* plot) {
  MvPlot* group = plot ? plot->GetParent() : nullptr;
  if (!root_ || plot == root_ || !group || !root_->Contains(plot)) return false;
  if (showing_ && plot->Contains(showing_)) showing_ = nullptr;
  group->DetachSubPlot(plot);
  delete plot;
  if (group->NumSubPlots() != 1) return true;
  MvPlot* last = group->GetSubPlot(0);
  group->DetachSubPlot(last);
  if (group == root_) {
    root_ = last;
    showing_ = nullptr;
    if (MvName* title = root_->GenPlotWindowTitle()) {
      if (frame_) frame_->SetCaption(title->Text());
      title->Release();
    }
  } else {
    MvPlot* above = group->GetParent();
    above->DetachSubPlot(group);
    above->AddSubPlot(last);
  }
  if (showing_ == group) showing_ = nullptr;
  delete group;
  return true;
}

void MvChart::SetFocus() {
  if (frame_) frame_->SetFocus();
}

void MvChart::XfrImageToClipboard() {
  if (frame_) frame_->XfrImageToClipboard();
}

DataType* MvChart::DoVerb(const char* verb, ViewVerbInfo* info) {
  BroadcastPacket* packet = info ? info->GetBroadcast() : nullptr;
  MvName* text = packet ? packet->GetText() : nullptr;
  received_.push_back({verb ? verb : "", text && text->Text() ? text->Text() : ""});
  return nullptr;
}

int MvChart::PrintSetup() { return 0; }

void MvChart::WindowClosing() {
  LibraryState& s = qemLibraryState();
  if (s.activeChart == this) s.activeChart = nullptr;
  bool held = s.chartSet && s.chartSet->DisconnectChart(GetHandle());
  if (held) Release();
}
