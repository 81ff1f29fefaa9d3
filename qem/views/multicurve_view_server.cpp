/*
 * Connects the line plot to a COM component that does the drawing. Component binds it on demand,
 * and CanShowData, SetMvPlot and SetPlotData go through that path; the other calls use
 * GetComponent and do nothing across the interface if none is bound yet. One of those three
 * therefore has to come before InitPlot for the plot record, colours and selections to arrive.
 * Settings live in record_, which is archived and sent again after a change, and DoCommand routes
 * the verbs to these steps. Archive blocks are freed here after the component's call returns.
 */
#include "qem/views/multicurve_view_server.h"

#include <cstdint>
#include <cstring>

#include "grafon/drawing/mv_dc.h"
#include "grafon/plot/point_graph.h"
#include "grafon/windows/mv_window.h"
#include "interfaces/lendrow.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/frame_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_verbs.h"
#include "velmar/com/com_access.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/system/sys_layer.h"

namespace {

// The order must follow MulticurveVerb from MCV_ZoomTool to MCV_SelectClass, because the
// constructor places each name by its offset from the first.
const char* const kToolVerbs[] = {"ZoomTool", "InfoTool", "SelectTool", "RngSelectTool",
                                  "BlankTool", "StrobeTool", "SelectMulti", "SelectClass"};

MvDC* dcOf(ViewVerbInfo* info) { return info ? info->GetMvDC() : nullptr; }

DataType* newUlong(ULONG value) { return new Ulong(value); }

// A verb's answer is new and unheld, as the sender expects.
DataType* unheld(DataType* answer) {
  if (answer) answer->DecRef();
  return answer;
}

void askHost(const char* topic) {
  MvApplication* app = qemApp();
  if (!app) return;
  char text[32];
  // strncpy writes no terminator when the text fills the space, so the last byte is set by hand; a
  // topic over 31 characters is cut.
  std::strncpy(text, topic, sizeof text - 1);
  text[sizeof text - 1] = '\0';
  app->Update(text, nullptr);
}

// The active chart's print; true when it printed.
bool PrintActiveChart() {
  MvChart* chart = qemGetActiveChart();
  return chart && chart->DoPrint() != 0;
}

}  // namespace

MulticurveViewServer::MulticurveViewServer(MvPlot* plot) : MatrixViewServerMS(plot) {
  // A size of 121 makes room for offsets 0 to 120. The tool names go to offsets 113 to 120 from
  // the table's base index, and are left out if the table is missing or cannot grow.
  if (MvNames* verbs = VerbNames(); verbs && verbs->Resize(kMulticurveVerbCount))
    for (ULONG k = 0; k < sizeof kToolVerbs / sizeof *kToolVerbs; ++k)
      verbs->Set(verbs->GetBaseIndex() + MCV_ZoomTool + k, kToolVerbs[k]);
  AllowMetafileCapture();
}

MulticurveViewServer::~MulticurveViewServer() {
  if (IMvViewServer* component = GetComponent()) component->Release();
  // The base keeps a plain pointer, so it is cleared before the base destructor runs.
  SetComponent(nullptr);
}

IMvViewServer* MulticurveViewServer::Component() {
  // A failed bind leaves the pointer null, so the next call tries again.
  if (!GetComponent())
    SetComponent(static_cast<IMvViewServer*>(GetCOMInterface(CLSID_MCurveServer, IID_IMvViewServer, false)));
  return GetComponent();
}

bool MulticurveViewServer::CanShowData(ViewInfo* view) {
  IMvViewServer* component = Component();
  if (component && view) component->ViewInfoShare(view->VDTRFetch());
  // The answer does not depend on the component; the call serves to hand it the view's record.
  return true;
}

void MulticurveViewServer::GetLimits(RPOINT& lower, RPOINT& upper) {
  IMvViewServer* component = GetComponent();
  if (!component) return;
  // The array goes in filled with the caller's limits, laid out as lower x, y, z and then upper x,
  // y, z. Only x and y are taken back, so the caller's z values stay as they were.
  double limits[6] = {lower.x, lower.y, lower.z, upper.x, upper.y, upper.z};
  component->GetAxisLimits(reinterpret_cast<BYTE*>(limits));
  lower.x = limits[0], lower.y = limits[1];
  upper.x = limits[3], upper.y = limits[4];
}

void MulticurveViewServer::SetLimits(RPOINT lower, RPOINT upper) {
  IMvViewServer* component = GetComponent();
  if (!component) return;
  const double corners[6] = {lower.x, lower.y, lower.z, upper.x, upper.y, upper.z};
  // The component receives a bare byte pointer with no length, so the size of the six doubles is
  // checked at compile time.
  static_assert(sizeof corners == kZoomCornersSize);
  component->PushZoom(reinterpret_cast<const BYTE*>(corners));
}

MvNames* MulticurveViewServer::GetPlotInfo() {
  if (!GetVSPlot()) return nullptr;
  const char* kind = qemLangStr(10583);
  return GetBasicPlotInfo(kind ? kind : "", 0);
}

// Without the component there is nobody to answer; the reserved calls answer as the base does.
int MulticurveViewServer::ForwardSlot28() {
  IMvViewServer* component = GetComponent();
  return component ? component->Reserved28() : 0;
}

void MulticurveViewServer::ForwardSlot29(int value) {
  if (IMvViewServer* component = GetComponent()) component->Reserved29(value);
}

void MulticurveViewServer::ForwardSlot30(void* pointer) {
  // The component's slot takes a 32-bit word and does nothing with it: the address's low word.
  if (IMvViewServer* component = GetComponent())
    component->Reserved30(static_cast<INT>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer))));
}

int MulticurveViewServer::AttachWindow(ViewVerbInfo* info) {
  MvWindow* window = info ? info->GetWindow() : nullptr;
  // The record holds the handle as a 32-bit value, with 0 standing for no window. It has to be set
  // before RebuildRecord sends the record.
  record_.window = window ? static_cast<uint32_t>(window->GetWindowHandle()) : 0;
  RebuildRecord();
  SendColors(qemCSGet());
  // The view counts as ready only after the record and the colours have been sent.
  SetReady(true);
  UpdateClientRect();
  return 1;
}

int MulticurveViewServer::InitPlot(ViewVerbInfo* info) {
  int answer = AttachWindow(info);
  // AttachWindow is virtual: this class's version returns 1, but an override may return 0 and so
  // skip the selections and Create.
  if (answer) {
    SendSelections(false);
    if (IMvViewServer* component = GetComponent()) component->Create();
  }
  return answer;
}

void MulticurveViewServer::SetMvPlot(MvPlot* plot) {
  SetVSPlot(plot);
  IMvViewServer* component = Component();
  // The view info is fetched after the new plot is in place, not before.
  ViewInfo* view = ViewInfoRef();
  if (component && view) component->ViewInfoShare(view->VDTRFetch());
}

void MulticurveViewServer::SetPlotData() {
  if (IMvViewServer* component = Component()) component->SetApplication(qemAppAccessInterface());
  // This runs without a component too, since it also refreshes the exclusions and names kept in
  // the view.
  SendYData();
}

void MulticurveViewServer::Draw(MvDC* dc) {
  IMvViewServer* component = GetComponent();
  // Print sets the printing flag, which keeps screen drawing out while the chart prints. PrintDraw
  // does not test the flag and so still works then.
  if (IsPrinting() || !component || !dc) return;
  SysBeginWait();
  if (unsigned char* block = dc->Archive(nullptr)) {
    component->Draw(block);
    MvDC::FreeArchive(block);
  }
  SysEndWait();
}

void MulticurveViewServer::Print(ViewVerbInfo*) {
  SetPrinting(true);
  if (PrintActiveChart() && GetVSPlot()) GetVSPlot()->InvalidatePlotRect();
  SetPrinting(false);
}

void MulticurveViewServer::CopyWindowTitle() {
  MvPlot* plot = GetVSPlot();
  MvName* title = plot ? plot->GenPlotWindowTitle() : nullptr;
  // Without a plot the title is the word Title; a plot that yields no title gives an empty one.
  // The text belongs to the name object, so it is passed on before the Release.
  record_.SetTitle(plot ? (title ? title->Text() : "") : "Title");
  if (title) title->Release();
}

// Having no component counts as success, so callers carry on with their repaint; false means only
// that the archive failed.
bool MulticurveViewServer::SendRecord(bool update) {
  IMvViewServer* component = GetComponent();
  if (!component) return true;
  ULONG length = 0;
  BYTE* block = record_.Archive(length);
  if (!block) return false;
  if (update) component->UpdateViewSpecs(block);
  else component->SetViewSpecs(block);
  i_free(block);
  return true;
}

void MulticurveViewServer::RunTool(UINT command, bool invalidate) {
  IMvViewServer* component = GetComponent();
  if (!component) return;
  // The command runs even when there is no plot; just the cursor and the repaint need one. The
  // cursor mode is set afterwards, once the tool has changed.
  component->Execute(command);
  MvPlot* plot = GetVSPlot();
  if (!plot) return;
  plot->SetPlotCursorMode();
  if (invalidate) plot->InvalidatePlotRect();
}

void MulticurveViewServer::SetAxisLabelType(ULONG type) {
  // The type is stored in the view first, because the record is filled from the view's settings
  // and would otherwise go out with the old one.
  if (ViewInfo* view = ViewInfoRef()) view->AxisLabelTypeLinePSet(type);
  RebuildRecord();
  if (GetVSPlot()) GetVSPlot()->Invalidate();
}

DataType* MulticurveViewServer::PrintDraw(ViewVerbInfo* info) {
  IMvViewServer* component = GetComponent();
  MvDC* dc = dcOf(info);
  if (!component || !dc) return nullptr;
  unsigned char* block = dc->Archive(nullptr);
  if (!block) return nullptr;
  MvPlot* plot = GetVSPlot();
  MvName* title = plot ? plot->GenPlotWindowTitle() : nullptr;
  // The component is given an empty string when there is no title or it has no text.
  component->DrawWithTitle(block, title && title->Text() ? title->Text() : "");
  if (title) title->Release();
  MvDC::FreeArchive(block);
  return nullptr;
}

// An answer is either a new object or null, and null is also what verbs that merely act return.
// Numbers without a case here, MCV_SelectClass among them, go to the base class.
DataType* MulticurveViewServer::DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) {
  ViewInfo* view = ViewInfoRef();
  MvPlot* plot = GetVSPlot();
  switch (n) {
    case VV_CreateExclude: CreateExclude(false); return nullptr;
    case VV_CreateInclude: CreateExclude(true); return nullptr;
    case VV_GetBestSize: {
      if (!info) return nullptr;
      const _IRC& r = info->RefRect();
      return newUlong(DisplaySizeFor(r.left, r.top, r.right, r.bottom));
    }
    case VV_GetDataColExcludes: return unheld(view ? view->ExclusionsCurveColGenRef() : nullptr);
    case VV_GetDataRowExcludes: return unheld(view ? view->ExclusionsCurveRowGenRef() : nullptr);
    case VV_GetEnabled: return info ? newUlong(IsEnabled(info->GetMenuID()) ? 1 : 0) : nullptr;
    case VV_Help: DoHelp(static_cast<MvHelpType>(1)); return nullptr;
    case VV_NameLabel: SetAxisLabelType(1); return nullptr;
    case VV_NumLabel: SetAxisLabelType(2); return nullptr;
    case VV_PrintDraw: return PrintDraw(info);
    case VV_ReloadColorSequence:
      SendColors(qemCSGet());
      if (plot) plot->Invalidate();
      return nullptr;
    case VV_ReloadPrefs:
      ReadPreferences();
      CopyWindowTitle();
      // The preferences and title must be in the record before it is sent. If the archive fails,
      // the colours and the repaint are skipped too.
      if (SendRecord(true)) {
        SendColors(qemCSGet());
        if (plot) plot->Invalidate();
      }
      return nullptr;
    case VV_SetDisplaySize:
      if (IMvViewServer* component = GetComponent(); component && info) {
        // The base's copy and the component's size change together; without a component or info
        // neither does.
        MatrixViewServerMS::SetDisplaySize(info->GetViewSize());
        component->SetDisplaySize(static_cast<ViewSize>(info->GetViewSize()));
      }
      return nullptr;
    case VV_EnableRibbonItem: return nullptr;
    case VV_GetPrintSize:
      if (info && plot) {
        // The rectangle is a local copy, so the extra 10 units at the bottom affect the print size
        // and not the plot: a bottom of 300 is reported as 310.
        _IRC r = plot->GetRect();
        r.bottom += 10;
        info->SetRect(r);
      }
      return nullptr;
    case VV_GetPrintPages:
      if (info) info->SetNumPages(1);
      return nullptr;
    case VV_SetLimits: askHost("SetLimits"); return nullptr;
    case VV_ModifyPlotSettings:
      CopyWindowTitle();
      if (SendRecord(true) && plot) plot->Invalidate();
      return nullptr;
    case MCV_ZoomTool: RunTool(kCmdZoomTool, false); return nullptr;
    case MCV_InfoTool: RunTool(kCmdInfoTool, false); return nullptr;
    case MCV_SelectTool: RunTool(kCmdSelectTool, false); return nullptr;
    case MCV_RngSelectTool: RunTool(kCmdRangeSelectTool, false); return nullptr;
    // Blanking and strobe are the two tools that ask for a repaint at once; the others only switch
    // the tool and the cursor.
    case MCV_BlankTool: RunTool(kCmdBlanking, true); return nullptr;
    case MCV_StrobeTool: RunTool(kCmdStrobe, true); return nullptr;
    case MCV_SelectMulti: askHost("SelectCurvesDlg"); return nullptr;
    default: return ViewServerMS::DoCommand(n, verb, info);
  }
}
