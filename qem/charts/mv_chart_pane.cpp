/*
 * Builds the root plot from a descriptor handle, creates the window around it and answers window
 * events by sending named verbs to that plot. Enact comes first: without a root plot, drawing,
 * sizing and scrolling do nothing. Queries that need a device context go through withLentDC and
 * DoVerb, which borrow a client DC for one call, while painting, timer and print drawing hand on
 * the DC they were given through toRoot. cursorMode_ decides whether the pointer feeds the plot or
 * drives a drag, running from normal to armed to dragging and back. The library's activeChart is
 * shared with the other charts.
 */
#include "qem/charts/mv_chart_pane.h"

#include <cstdlib>

#include "grafon/printing/mv_printer.h"
#include "grafon/windows/window_descriptor.h"
#include "platform/user/cursor.h"
#include "platform/user/destroy_cursor.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_host_window.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/mv_accelerator.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_drop_source.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr char kGrabCursorName[] = "GRABOBJ";
constexpr ULONG kFirstFunctionKey = 112, kLastFunctionKey = 123;  // F1 .. F12
constexpr ULONG kNoChartHandle = static_cast<ULONG>(-1);

// A line for the log only: the record is cleared at once so nobody reads it as an error.
void logLine(const char* text) {
  if (void* record = err_PostMessage(text)) err_Clear(record);
}

// Doubles as a type test: a missing node, another data type or a failed cast all give null.
PlotDescriptor* descriptorOf(Datum* node) {
  return node && node->GetDataType() == DT_PlotDescriptor ? dynamic_cast<PlotDescriptor*>(node->GetData()) : nullptr;
}

// Looks at direct children only; one plot descriptor among them makes Enact build a group instead
// of a single plot.
bool hasPlotChildren(Datum* node) {
  for (ULONG k = 0; k < node->NumChildren(); ++k)
    if (descriptorOf(node->Child(k))) return true;
  return false;
}

// The generated title arrives with a reference that is given back here, so its text is copied into
// the string before the release. A missing plot, title or text gives an empty string.
std::string titleOf(MvPlot* plot) {
  MvName* title = plot ? plot->GenPlotWindowTitle() : nullptr;
  std::string text = title && title->Text() ? title->Text() : "";
  if (title) title->Release();
  return text;
}

}  // namespace

// Stores its arguments and nothing more; the plot and the window wait for Enact. The printer is
// borrowed from qemPrinter and is not deleted with the pane.
MvChartPane::MvChartPane(MvHostWindow* frame, MvChart* chart, ULONG windowHandle)
    : MvWindow(frame), chart_(chart), windowDescriptor_(windowHandle), printer_(qemPrinter()), frame_(frame) {}

// The root plot goes before the descriptor copy, because the plot was built on the copy's nodes.
// The drop target is keyed by the window handle saved in Enact.
MvChartPane::~MvChartPane() {
  if (grabCursor_) DestroyCursor(grabCursor_);
  delete dropSource_;
  HWND window = paneWindow_;
  delete root_;
  root_ = nullptr;
  dropCopy();
  if (DNDSetManager* zones = qemDNDSMGet())
    zones->RemoveDropTarget(DropID{kChartDropID, static_cast<ULONG>(window), kChartDropTarget});
}

void MvChartPane::keepCopy(Datum* copy) {
  copy_ = copy;
  if (copy_) copy_->AddRef();
}

// The copy of the descriptor tree is the pane's: it leaves the workspace with the pane.
void MvChartPane::dropCopy() {
  if (!copy_) return;
  // Removed from the workspace only while the handle still leads to this very node, so another
  // node found under that handle is left alone. The pane's own reference is dropped either way.
  if (qemDSMGet(copy_->GetHandle()) == copy_) qemDSMRemove(copy_, true);
  copy_->Release();
  copy_ = nullptr;
}

// The order matters: the plot is built first because the caption comes from its title, then the
// window is created, and InitPlot runs last because it borrows a DC from that window.
bool MvChartPane::Enact(ULONG plotHandle) {
  grabCursor_ = LoadCursor(qemAppHInstance(), kGrabCursorName);
  cursorMode_ = kCursorNormal;
  Datum* node = qemDSMGet(plotHandle);
  MvPlot* plot = descriptorOf(node) ? new MvPlot(hasPlotChildren(node) ? kPlotGroup : kPlotSingle, node) : nullptr;
  if (plot) {
    plot->SetParentWindow(this);
    bool built = plot->Build(true, false);
    // Build may swap the plot's node for a copy. This is noted before the result is checked, so
    // that a failed build also has its copy dropped below.
    if (plot->GetPlotDatum() != node) keepCopy(plot->GetPlotDatum());
    if (!built) {
      delete plot;
      plot = nullptr;
      dropCopy();
    }
  }
  if (!plot) {
    // A failed pane forgets its chart and both handles, and root_ stays null, which is how the
    // other methods recognise it.
    chart_ = nullptr;
    descriptor_ = kNoChartHandle;
    windowDescriptor_ = kNoChartHandle;
    return false;
  }
  root_ = plot;
  qemLibraryState().activeChart = chart_;
  descriptor_ = plotHandle;
  Datum* windowNode = qemDSMGet(windowDescriptor_);
  WindowDescriptor* d = windowNode ? dynamic_cast<WindowDescriptor*>(windowNode->GetData()) : nullptr;
  MvName* caption = new MvName(titleOf(root_).c_str(), 0);
  caption->AddRef();
  CreateClassWindow(d, caption);
  // This reference kept the caption alive across the window's creation; the pane needs it no
  // longer.
  caption->Release();
  SetStyle(kChartPaneStyle);
  paneWindow_ = GetWindowHandle();
  root_->SetWindowHandle(paneWindow_);
  ViewVerbInfo init;
  init.SetFetchDCFlag(true);
  init.SetWindow(this);
  if (DataType* answer = DoVerb("InitPlot", &init)) answer->Shake();
  serial_ = 0;
  return true;
}

// A few verbs are settled by the pane itself, and they work without a root plot being checked
// first; the rest go to the root plot. Verb names are matched exactly, including case.
DataType* MvChartPane::DoVerb(const char* verb, ViewVerbInfo* info) {
  std::string v = verb ? verb : "";
  if (v == "GrabObjectCursor") {
    // A toggle: armed goes back to normal, and any other mode, dragging included, becomes armed.
    cursorMode_ = cursorMode_ == kCursorGrabArmed ? kCursorNormal : kCursorGrabArmed;
    return nullptr;
  }
  if (v == "DeletePlot") {
    qemDeletePlotObject(chart_, GetShowingPlot());
    return nullptr;
  }
  if (v == "RenameExclude" || v == "RenameAlgRes") {
    if (chart_) chart_->RenameChart(verb, info);
    return nullptr;
  }
  if (v == "GetShowingPlot") {
    logLine("calling m_ChartMvPlot->GetShowingPlot ()");
    return root_ ? root_->GetShowingPlot() : nullptr;
  }
  if (!root_) return nullptr;
  // The flag asks for a DC for this one call. A caller that brings its own DC leaves the flag
  // unset, otherwise its DC in the record would be replaced here and cleared afterwards.
  bool lend = info && info->GetFetchDCFlag();
  if (lend) SetDefaultVerbInfo(info);
  DataType* answer = root_->DoVerb(verb, info);
  if (lend) ReleaseDefaultVerbInfo(info);
  return answer;
}

// Each call must be paired with ReleaseDefaultVerbInfo, which returns the window's DC and frees
// the wrapper allocated here.
void MvChartPane::SetDefaultVerbInfo(ViewVerbInfo* info) {
  if (!info) return;
  MvDC* dc = new MvDC;
  dc->Clear();
  HWND window = GetWindowHandle();
  dc->Set(window, GetDC(window), 1);
  info->SetMvDC(dc);
  info->SetWindow(this);
}

void MvChartPane::ReleaseDefaultVerbInfo(ViewVerbInfo* info) {
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  // With no DC in the record there is nothing to give back, so a second release after the first
  // does nothing.
  if (!dc) return;
  ReleaseDC(dc->GetHWND(), dc->GetHDC());
  delete dc;
  info->SetMvDC(nullptr);
}

// Sets the flag that makes DoVerb borrow the DC. Results written into the record can still be read
// after the call, but its DC is gone by then.
DataType* MvChartPane::withLentDC(const char* verb, ViewVerbInfo& info) {
  info.SetFetchDCFlag(true);
  info.SetWindow(this);
  return DoVerb(verb, &info);
}

MvPlot* MvChartPane::GetShowingPlot() const { return root_ ? root_->GetShowingPlot() : nullptr; }

ULONG MvChartPane::EnlargePlot(MvPlot* plot) {
  ViewVerbInfo info;
  info.SetPlot(plot);
  if (DataType* answer = withLentDC("ExpandMiscPlot", info)) answer->Shake();
  return 0;
}

// Deletes the plot and folds away a group left with one member. With root R holding A and B,
// removing A makes B the root and deletes R. With R holding A and G, and G holding B and C,
// removing B puts C at the end of R's list and deletes G. The root itself is refused.
bool MvChartPane::RemoveSubPlot(MvPlot* plot) {
  if (!root_ || !plot || plot == root_) return false;
  // Taken now because root_ may change below; whichever plot ends up as root gets the same
  // rectangle.
  _IRC rect = root_->GetRect();
  MvPlot* showing = root_->GetShowingPlot();
  ULONG index = 0;
  MvPlot* parent = root_->FindParent(plot, index);
  if (!parent) return false;
  // The showing plot is about to be deleted, so the view is shrunk back while that plot still
  // exists.
  if (plot == showing) {
    ViewVerbInfo info;
    if (DataType* answer = withLentDC("ShrinkSubPlot", info)) answer->Shake();
  }
  // Detached before deletion, since the plot's destructor does not remove it from its parent's
  // list and a dangling pointer would stay there.
  parent->DetachSubPlot(plot);
  delete plot;
  if (parent->NumSubPlots() == 1) {
    MvPlot* last = parent->GetSubPlot(0);
    // Enlarged while it still hangs under the old root, because the verb travels through root_.
    if (parent == root_) EnlargePlot(last);
    // The survivor must leave the group first: deleting the group frees every sub-plot still in
    // its list.
    parent->DetachSubPlot(last);
    if (parent == root_) {
      last->SetParent(nullptr);
      root_ = last;
      RenameChart(titleOf(root_).c_str());
    } else {
      ULONG at = 0;
      MvPlot* above = root_->FindParent(parent, at);
      if (above) {
        above->DetachSubPlot(parent);
        above->AddSubPlot(last);
        ViewVerbInfo info;
        if (DataType* answer = withLentDC("ShrinkSubPlot", info)) answer->Shake();
      }
    }
    delete parent;
  }
  root_->SetSize(rect, 0);
  return true;
}

// The frame and the pane each carry a caption, and both are kept the same.
void MvChartPane::RenameChart(const char* text) {
  if (frame_) frame_->SetCaption(text);
  SetCaption(text);
}

DtObjectEnum* MvChartPane::EnumeratePlots(DtObject* parent) {
  return root_ ? root_->EnumerateSubPlotsInArray(parent) : nullptr;
}

// Charts match when their root plots' titles are equal, so two empty titles also match. A pane
// without a root plot matches nothing.
bool MvChartPane::isCongruent(const MvChartPane* other) const {
  return other && root_ && other->root_ && titleOf(root_) == titleOf(other->root_);
}

void MvChartPane::SerializeName(ULONG n) {
  MvName* name = GenCurrentChartWindowText();
  name->MakeSerialName(n);
  RenameChart(name->Text());
  name->Release();
}

// Reads the caption the frame shows at this moment. The name is returned with a reference that the
// caller must release, as SerializeName does.
MvName* MvChartPane::GenCurrentChartWindowText() const {
  const char* caption = frame_ ? frame_->CurrentCaption() : nullptr;
  MvName* name = new MvName(caption ? caption : "", 0);
  name->AddRef();
  return name;
}

int MvChartPane::DoPrint() { return printer_ ? printer_->Print(this) : 0; }

void MvChartPane::DoPrintPreview(_IRC rect, unsigned pages) {
  if (printer_) printer_->PrintPreview(this, rect, pages);
}

void MvChartPane::PrintSetup() {
  if (printer_) printer_->Setup(this);
}

// Lends no DC: the caller has already put one in the record.
DataType* MvChartPane::toRoot(const char* verb, ViewVerbInfo& info) {
  return root_ ? root_->DoVerb(verb, &info) : nullptr;
}

void MvChartPane::Paint(MvDC& dc) {
  ViewVerbInfo info;
  info.SetMvDC(&dc);
  info.SetWindow(this);
  if (DataType* answer = toRoot("Draw", info)) answer->Shake();
}

void MvChartPane::Paint() {
  logLine("unexpectedly in MvChartPane :: Paint ( void )");
  MvDC dc;
  dc.Create(GetWindowHandle());
  Paint(dc);
  dc.Destroy();
}

void MvChartPane::Timer(MvDC& dc) {
  ViewVerbInfo info;
  info.SetMvDC(&dc);
  info.SetWindow(this);
  if (DataType* answer = toRoot("Timer", info)) answer->Shake();
}

void MvChartPane::Print(MvDC& dc, unsigned page) {
  // Ties the pane's window to the print DC, keeping the handle and bind flag it came with.
  dc.Set(GetWindowHandle(), dc.GetHDC(), dc.GetBindFlag());
  ViewVerbInfo info;
  info.SetMvDC(&dc);
  info.SetWindow(this);
  info.SetPage(page);
  if (DataType* answer = toRoot("PrintDraw", info)) answer->Shake();
}

void MvChartPane::GetPrintSize(_IRC& rect) {
  ViewVerbInfo info;
  if (DataType* answer = withLentDC("GetPrintSize", info)) answer->Shake();
  // The plot leaves its answer in the record's rectangle; the verb's return value is not used for
  // it.
  rect = info.RefRect();
}

void MvChartPane::GetPrintPages(unsigned& count) {
  ViewVerbInfo info;
  if (DataType* answer = withLentDC("GetPrintPages", info)) answer->Shake();
  count = static_cast<unsigned>(info.GetNumPages());
}

void MvChartPane::Activated() {
  qemLibraryState().activeChart = chart_;
  if (root_) root_->UpdateRibbon();
  ViewVerbInfo info;
  if (DataType* answer = withLentDC("Activate", info)) answer->Shake();
}

void MvChartPane::Deactivated() {
  LibraryState& s = qemLibraryState();
  // Another chart may have become active before this one hears of its deactivation, and that newer
  // entry must not be wiped.
  if (s.activeChart == chart_) s.activeChart = nullptr;
  ViewVerbInfo info;
  if (DataType* answer = withLentDC("Deactivate", info)) answer->Shake();
}

void MvChartPane::SetSize(MvSize& size) {
  if (root_) root_->SetSize(_IRC{size.left, size.top, size.right, size.bottom}, 1);
}

void MvChartPane::ScrollEvt(MvScrollEvent& event) {
  if (root_) root_->ScrollEvt(event);
}

void MvChartPane::Notify(unsigned code) {
  if (code == 1) qemDataChangedSet(true);
}

int MvChartPane::TextEvt(MvTextEvent& event) {
  bool functionKey = event.key >= kFirstFunctionKey && event.key <= kLastFunctionKey;
  // Characters are offered to the accelerators, and so are key-downs from F1 to F12; F5, code 116,
  // falls in the range 112 to 123. Other key-downs go straight to the root plot.
  bool offer = event.kind == kTextChar || ((event.kind == kTextKeyDown || event.kind == kTextSysKeyDown) && functionKey);
  if (offer) {
    MvAccelerator* accelerator = new MvAccelerator(static_cast<char>(event.key), event.keyFlags, functionKey ? 1 : 0);
    accelerator->AddRef();
    qemCheckAccelerator(accelerator);
    // Read before the release, which may free the accelerator.
    bool taken = accelerator->WasTranslated() != 0;
    accelerator->Release();
    if (taken) return 1;
  }
  if (!root_) return 0;
  // The plot gets its own copy of the event, carrying a DC made for the pane's window.
  MvTextEvent copy;
  copy.kind = event.kind;
  copy.key = event.key;
  copy.repeatCount = event.repeatCount;
  copy.keyFlags = event.keyFlags;
  copy.window = event.window;
  copy.dc.Create(GetWindowHandle());
  return root_->TextEvt(copy);  // the copy gives its DC back as it goes
}

// In normal mode the plot sees every pointer event. Otherwise the pane keeps left button, move and
// cursor queries for the drag, and the plot gets the remaining kinds.
int MvChartPane::PointerEvt(MvPointerEvent& event) {
  if (cursorMode_ == kCursorNormal) return root_ ? root_->PointerEvt(event) : 0;
  switch (event.kind) {
    case kPointerLeftDown:
      return LButtonDown(event);
    case kPointerLeftUp:
      return LButtonUp(event);
    case kPointerMove:
      return MouseMove(event);
    case kPointerCursorQuery:
      return event.hitTest == 1 ? 1 : 0;
    default:
      return root_ ? root_->PointerEvt(event) : 0;
  }
}

int MvChartPane::LButtonDown(MvPointerEvent& event) {
  pressX_ = event.x;
  pressY_ = event.y;
  buttonDown_ = 1;
  // Capture keeps moves and the button release coming here after the pointer leaves the pane,
  // which a drag out of the chart depends on.
  SetCapture(GetWindowHandle());
  return 1;
}

POINT MvChartPane::onScreen(const MvPointerEvent& event) const {
  POINT p{event.x, event.y};
  ClientToScreen(GetWindowHandle(), &p);
  return p;
}

int MvChartPane::MouseMove(MvPointerEvent& event) {
  MvApplication* app = qemApp();
  RECT screen = app ? app->GetScreenRect() : RECT{0, 0, 0, 0};
  if (cursorMode_ == kCursorGrabArmed) {
    LONG dx = std::labs(event.x - pressX_), dy = std::labs(event.y - pressY_);
    // Five pixels or fewer on both axes is not yet a drag. Pressed at (100, 100), a move to (105,
    // 103) stays armed, while (106, 100) starts dragging.
    if (!buttonDown_ || (dx <= static_cast<LONG>(kGrabDistance) && dy <= static_cast<LONG>(kGrabDistance))) {
      if (grabCursor_) SetCursor(grabCursor_);
      return 1;
    }
    cursorMode_ = kCursorDragging;
    delete dropSource_;
    dropSource_ = new MvDropSource(qemDNDSMGet());
    dropSource_->LoadCursors(qemAppHInstance());
    dropSource_->BeginDrag(GetWindowHandle());
  }
  // Also reached by the move that started the drag, so the drop source gets its first position at
  // once. Positions are passed in screen coordinates.
  if (cursorMode_ == kCursorDragging && dropSource_) dropSource_->UpdateDrag(onScreen(event), screen);
  return 1;
}

int MvChartPane::LButtonUp(MvPointerEvent& event) {
  ReleaseCapture();
  buttonDown_ = 0;
  // A release before the drag has started leaves the pane armed, so the user can try again.
  if (cursorMode_ == kCursorDragging) endDrag(event);
  return 1;
}

void MvChartPane::endDrag(MvPointerEvent& event) {
  MvApplication* app = qemApp();
  RECT screen = app ? app->GetScreenRect() : RECT{0, 0, 0, 0};
  DropID target = dropSource_ ? dropSource_->EndDrag(onScreen(event), screen) : DropID{kNoDropClass, 0, 0};
  delete dropSource_;
  dropSource_ = nullptr;
  // The drag is fully wound up before the drop is acted on, so the pane is in normal mode whatever
  // the action does to the chart.
  cursorMode_ = kCursorNormal;
  if (target.dropClass != kNoDropClass) qemActOnPlotDrag(GetShowingPlot(), target);
}
