/*
 * Joins a frame window, a pane inside it and a workspace node for the pane's descriptor into one
 * chart. The constructors run build, which makes the frame first and the pane last; if the pane
 * cannot show its plot, pane_ is null and the chart is of no use to the set. Most other methods
 * hand the call to the pane and give a neutral answer when there is none. Closing runs through
 * WindowClosing, which takes the chart out of the set and gives up the set's reference.
 */
#include "qem/charts/mv_chart.h"

#include "grafon/windows/window_descriptor.h"
#include "platform/owl/mdi.h"
#include "platform/user/window.h"
#include "qem/charts/chart_set_manager.h"
#include "qem/charts/mv_chart_pane.h"
#include "qem/charts/mv_host_window.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"

namespace {

WindowDescriptor* windowDescriptorOf(ULONG handle) {
  Datum* node = qemDSMGet(handle);
  return node ? dynamic_cast<WindowDescriptor*>(node->GetData()) : nullptr;
}

// The title of the descriptor, empty when it yields none.
MvName* titleFor(ULONG plotHandle) {
  // The node's type is checked before its data is cast. The result is never null and carries a
  // reference for the caller, which build releases after Enact.
  Datum* node = qemDSMGet(plotHandle);
  auto* pd = node && node->GetDataType() == DT_PlotDescriptor ? dynamic_cast<PlotDescriptor*>(node->GetData()) : nullptr;
  MvName* made = pd ? pd->GenPlotWindowTitle() : nullptr;
  MvName* title = new MvName(made && made->Text() ? made->Text() : "", 0);
  title->AddRef();
  if (made) made->Release();
  return title;
}

}  // namespace

MvChart::MvChart(ULONG windowHandle, ULONG plotHandle) { build(windowHandle, plotHandle); }

MvChart::MvChart(ULONG windowHandle, MvPlot* plot) {
  // A null plot turns into handle -1, so the failure shows up in the pane's Enact and not here.
  build(windowHandle, plot ? plot->GetPlotHandle() : static_cast<ULONG>(-1));
  if (void* record = err_PostMessage("leaving MvChart ctor")) err_Clear(record);
}

// The order matters: the pane takes its rectangle from the frame, and its constructor needs the
// handle that the workspace gives the descriptor node. When windowHandle names no window
// descriptor, the frame is not enacted, but the pane is still tried.
void MvChart::build(ULONG windowHandle, ULONG plotHandle) {
  frame_ = new MvHostWindow(this, qemHInstance());
  MvApplication* app = qemApp();
  WindowDescriptor* d = windowDescriptorOf(windowHandle);
  if (d) {
    MvName* title = titleFor(plotHandle);
    d->application = app ? app->GetApp() : nullptr;
    d->windowType = kMvWndMDIChild;
    d->style = 0;
    d->styleMode = kStyleKeep;
    // When the present child window is maximised, the new one opens maximised too.
    if (app && app->IsSubWindowZoomed()) {
      d->style = kMaximisedStyle;
      d->styleMode = kStyleAdd;
    }
    frame_->Enact(d, title);
    title->Release();
  }
  MvRect r = frame_->GetChartPaneRect();
  auto* paneDescriptor = new WindowDescriptor;
  // Init takes a width and a height, not corners: a rectangle from (0, 30) to (640, 480) gives 640
  // by 450.
  paneDescriptor->Init(r.Left(), r.Top(), r.Right() - r.Left(), r.Bottom() - r.Top(), app ? app->GetApp() : nullptr,
                       kMvWndChild);
  paneNode_ = new Datum(paneDescriptor, "Chart");
  // This reference lasts until the destructor, which can therefore still ask the node for its
  // handle after the workspace has dropped it.
  paneNode_->AddRef();
  paneDescriptor->SetDataSource(paneNode_);
  ULONG paneHandle = qemDSMAdd(paneNode_, paneDescriptor, nullptr);
  pane_ = new MvChartPane(frame_, this, paneHandle);
  // On failure the pane goes at once and pane_ stays null, which ChartSetManager::add reads as a
  // chart to drop. paneNode_ is left for the destructor, and the root plot below is touched only
  // on success.
  if (!pane_->Enact(plotHandle)) {
    delete pane_;
    pane_ = nullptr;
    return;
  }
  pane_->GetRootPlot()->SetHostWindowHandle(frame_->GetWindowHandle());
  // The new chart is the client's active child too, as a new MDI child is: else the client
  // still holds the child active before, and a click back on that one changes nothing.
  if (auto* child = dynamic_cast<TMDIChild*>(frame_->GetTWindow()))
    if (TMDIClient* client = child->GetClient()) client->Activate(child);
  pane_->Activated();
}

// Takes things down in the reverse order of build: the pane, then its node, then the frame that
// the pane was made with.
MvChart::~MvChart() {
  delete pane_;
  pane_ = nullptr;
  if (paneNode_) {
    // The node is removed only if its handle still leads to this very node; it may have left the
    // workspace already, and another node must not be removed in its place.
    if (qemDSMGet(paneNode_->GetHandle()) == paneNode_) qemDSMRemove(paneNode_, false);
    paneNode_->Release();
  }
  if (frame_) frame_->Forget();
  delete frame_;
}

DataType* MvChart::DoVerb(const char* verb, ViewVerbInfo* info) { return pane_ ? pane_->DoVerb(verb, info) : nullptr; }
bool MvChart::RemoveSubPlot(MvPlot* plot) { return pane_ && pane_->RemoveSubPlot(plot); }
ULONG MvChart::EnlargePlot(MvPlot* plot) { return pane_ ? pane_->EnlargePlot(plot) : 0; }
DtObjectEnum* MvChart::EnumeratePlots(DtObject* parent) { return pane_ ? pane_->EnumeratePlots(parent) : nullptr; }
MvPlot* MvChart::GetRootPlot() const { return pane_ ? pane_->GetRootPlot() : nullptr; }
MvPlot* MvChart::GetShowingPlot() const { return pane_ ? pane_->GetShowingPlot() : nullptr; }
MvName* MvChart::GenCurrentChartWindowText() const { return pane_ ? pane_->GenCurrentChartWindowText() : nullptr; }
// The set uses this answer to decide which charts share a run of serial numbers; a chart without a
// pane belongs to no group.
bool MvChart::isCongruent(const MvChart* other) const {
  return pane_ && other && pane_->isCongruent(other->pane_);
}
void MvChart::SerializeName(ULONG n) {
  if (pane_) pane_->SerializeName(n);
}
int MvChart::DoPrint() { return pane_ ? pane_->DoPrint() : 0; }
void MvChart::DoPrintPreview(_IRC rect, unsigned pages) {
  if (pane_) pane_->DoPrintPreview(rect, pages);
}
int MvChart::PrintSetup() {
  if (pane_) pane_->PrintSetup();
  return 0;
}
void MvChart::SetDefaultVerbInfo(ViewVerbInfo* info) {
  if (pane_) pane_->SetDefaultVerbInfo(info);
}
void MvChart::ReleaseDefaultVerbInfo(ViewVerbInfo* info) {
  if (pane_) pane_->ReleaseDefaultVerbInfo(info);
}

int MvChart::PointerEvt(MvPointerEvent& event) { return pane_ ? pane_->PointerEvt(event) : 0; }
int MvChart::TextEvt(MvTextEvent& event) { return pane_ ? pane_->TextEvt(event) : 0; }
void MvChart::ScrollEvt(MvScrollEvent& event) {
  if (pane_) pane_->ScrollEvt(event);
}
int MvChart::LButtonDown(MvPointerEvent& event) { return pane_ ? pane_->LButtonDown(event) : 0; }
int MvChart::LButtonUp(MvPointerEvent& event) { return pane_ ? pane_->LButtonUp(event) : 0; }
int MvChart::MouseMove(MvPointerEvent& event) { return pane_ ? pane_->MouseMove(event) : 0; }
void MvChart::Activated() {
  if (pane_) pane_->Activated();
}
void MvChart::Deactivated() {
  if (pane_) pane_->Deactivated();
}
void MvChart::Timer(MvDC& dc) {
  if (pane_) pane_->Timer(dc);
}
void MvChart::Print(MvDC& dc, unsigned page) {
  if (pane_) pane_->Print(dc, page);
}
void MvChart::GetPrintSize(_IRC& rect) {
  if (pane_) pane_->GetPrintSize(rect);
}
void MvChart::GetPrintPages(unsigned& count) {
  if (pane_) pane_->GetPrintPages(count);
}

// The pane paints with a DC of its own window.
void MvChart::Paint(MvDC&) {
  // The DC passed in is not used, and the one made here is given back before returning.
  if (!pane_) return;
  MvDC own;
  own.Create(pane_->GetWindowHandle());
  pane_->Paint(own);
  own.Destroy();
}

void MvChart::SetSize(MvSize&) {
  // Size events can come while one of the windows does not exist, so both are checked. The new
  // size is not read from the event but asked of the frame, which knows the area left for the
  // pane.
  if (!pane_ || !frame_ || !pane_->GetWindowHandle() || !frame_->GetWindowHandle()) return;
  pane_->MoveWindow(frame_->GetChartPaneRect());
  InvalidateRect(pane_->GetWindowHandle(), nullptr, TRUE);
}

// The pane hears of the closing first, while the chart is still in the set. The active chart is
// cleared next, so the library state does not keep a pointer to a chart about to go.
void MvChart::WindowClosing() {
  if (pane_) pane_->WindowClosing();
  LibraryState& s = qemLibraryState();
  if (s.activeChart == this) s.activeChart = nullptr;
  // The framework lets go of the frame before it says it is closing, so the chart leaves the set
  // whenever the set still holds it.
  bool held = s.chartSet && s.chartSet->DisconnectChart(GetHandle());
  if (frame_) frame_->Forget();
  // This must stay last, as it can delete the chart and frame_ is read just above. It gives up the
  // set's reference, so it runs only when this call took the chart out; a chart no longer in the
  // set is not released again.
  if (held) Release();
}

void MvChart::RenameChart(const char* text) {
  if (pane_) pane_->RenameChart(text);
}

void MvChart::SetFocus() {
  if (frame_) frame_->SetFocus();
}

HWND MvChart::GetWindowHandle() const { return frame_ ? frame_->GetWindowHandle() : 0; }
MvWindow* MvChart::GetPaneWindow() const { return pane_; }
const char* MvChart::GetCaption() const { return frame_ ? frame_->CurrentCaption() : nullptr; }
ULONG MvChart::GetCursorMode() const { return pane_ ? pane_->GetCursorMode() : kCursorNormal; }
void MvChart::SetCursorMode(ULONG mode) {
  if (pane_) pane_->SetCursorMode(mode);
}
// Without a pane the answer is -1, the same value the constructor uses for no plot.
ULONG MvChart::GetDescriptorHandle() const { return pane_ ? pane_->GetDescriptorHandle() : static_cast<ULONG>(-1); }

void MvChart::XfrImageToClipboard() {
  if (pane_) pane_->XfrImageToClipboard();
}
