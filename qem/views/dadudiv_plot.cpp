/*
 * Presents a matrix plot through an external 3-D renderer: it loads the library, resolves its
 * functions into a table and passes window sizes, input, data, settings and commands to it. Calls
 * go through Send, which supplies the renderer context and answers zero when there is none, so a
 * view whose load failed stays inert. Commands arrive at DoCommand, which answers queries, changes
 * the scaling, labels or thread state, and hands the remaining numbers to DoToolCommand. Label and
 * cursor settings live in the ViewInfo as well as in the renderer, and InitPlot replays the label
 * settings from there. The context has to be destroyed while the library is still loaded.
 */
#include "qem/views/dadudiv_plot.h"

#include <cstring>
#include <string>

#include "grafon/drawing/mv_dc.h"
#include "grafon/windows/mv_event.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/module.h"
#include "platform/kernel/proc_address.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/frame_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_verbs.h"
#include "qem/views/view_menu_state.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_functions.h"
#include "shared/n_string.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/mapped_matrix.h"

namespace {

constexpr ULONG kErrRendererMissing = 10299;
// One more than the highest place in kOwnVerbs: places run from 0, so 131 needs a table of 132.
constexpr ULONG kVerbPlaces = 132;
// Information and select have a second value each, chosen when the mode before was above spin.
constexpr ULONG kModeInfo = 0, kModeSelect = 1, kModeSpin = 2, kModeZoom = 3, kModeInfoHigh = 4, kModeSelectHigh = 5;
// The same step serves all six spin verbs; the direction comes from the sign in kSpinAxes, so this
// stays positive.
constexpr float kSpinStep = 0.01f;

// n is an offset from the verb table's base index, not an absolute index; FillVerbTable adds the
// base.
struct Place {
  ULONG n;
  const char* verb;
};
// These numbers are the case labels of DoToolCommand, so a verb moved here has to move there too.
// Places 120, 121 and 130 are named here, but DoToolCommand returns false for them and DoCommand
// answers with TryBaseClass.
constexpr Place kOwnVerbs[] = {{113, "DefaultTool"},  {114, "InfoTool"},      {115, "SelectTool"},
                               {116, "ZoomTool"},     {117, "BlankTool"},     {118, "SpinTool"},
                               {119, "TextTool"},     {120, "BrushTool"},     {121, "AxisSelection"},
                               {122, "SphereDrag"},   {123, "CylinderDrag"},  {124, "SpinUp"},
                               {125, "SpinDown"},     {126, "SpinLeft"},      {127, "SpinRight"},
                               {128, "SpinClockwise"}, {129, "SpinCtrClockwise"}, {130, "SelectClass"},
                               {131, "Select3Axis"}};

// The axis each spin verb (124 to 129) turns about.
struct Axis {
  double x, y, z;
};
// Indexed by n - 124, so the order must follow the verb places: SpinRight is 127, giving index 3
// and the axis (0, 1, 0). Neighbouring entries are opposite turns about one axis.
constexpr Axis kSpinAxes[] = {{1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}};

// Does nothing when there is no application object. Update takes a non-const pointer, hence the
// cast; the topics passed are string literals and must not be written to.
void AskHost(const char* topic) {
  if (MvApplication* app = qemApp()) app->Update(const_cast<char*>(topic), nullptr);
}

}  // namespace

// When the renderer fails to load, construction stops early: metafile capture is not allowed and
// the view's own verbs are not entered in the table. The object remains usable, with context_
// null.
DadudivPlot::DadudivPlot(MvPlot* plot) : MatrixViewServer(plot) {
  if (!LoadRenderer()) return;
  AllowMetafileCapture();
  FillVerbTable();
}

// The renderer counts only when every entry is there: a gap would be called through later.
bool DadudivPlot::LoadRenderer() {
  library_ = LoadLibraryA(kLibraryName);
  if (library_) {
    SetMappedMatrix(nullptr);
    DWORD initError = 0;
    // The lambda resolves one export at a time, and the result is true only if the whole table
    // could be filled. GetLastError is read straight after the failed lookup because a later API
    // call may overwrite it; only a missing _SHWInit is recorded.
    bool complete = DadudivBindEntryPoints(entries_, [&](const char* name) {
      FARPROC address = GetProcAddress(library_, name);
      if (!address && std::strcmp(name, "_SHWInit") == 0) initError = GetLastError();
      return address;
    });
    if (initError) {
      std::string line = "GetLastError returns " + std::to_string(initError);
      err_PostMessage(line.c_str());
    }
    // The context is allocated only for a complete table, so a non-null context_ also means that
    // every entry can be called. Send relies on this and tests the context alone.
    if (complete) context_ = static_cast<DadudivContext*>(i_malloc(kContextBytes, 0));
    // Covers both an incomplete table and a failed allocation. Releasing sets library_ to zero,
    // which leads into the error branch below, so those cases are reported just like a library
    // that could not be loaded.
    if (!context_) ReleaseLibrary();
  }
  if (!library_) {
    err_Declare("DadudivPlot::DadudivPlot", ERR_ERROR, kErrRendererMissing, 1, ERR_PARAM_STRING, kLibraryName);
    return false;
  }
  SetIndependentOnly(false);
  // Called directly rather than through Send, since context_ is known to be set here. It comes
  // before any other renderer call, as the constructor does nothing else until LoadRenderer
  // returns.
  entries_.SHWInit(context_);
  return true;
}

// Clears the entry table before unloading so that no pointer into the unmapped module is left
// behind. Zeroing the handle makes a second call harmless, which the destructor needs after a
// failed load has already released the library.
void DadudivPlot::ReleaseLibrary() {
  entries_ = DadudivEntryPoints{};
  if (library_) FreeLibrary(library_);
  library_ = 0;
}

void DadudivPlot::FillVerbTable() {
  MvNames* verbs = VerbNames();
  if (!verbs) return;
  // Only grows the table; one that is already larger keeps its size and its other names.
  if (verbs->Size() < kVerbPlaces) verbs->Resize(kVerbPlaces);
  for (const Place& p : kOwnVerbs) verbs->Set(verbs->GetBaseIndex() + p.n, p.verb);
}

// The order matters: the renderer destroys its state while the context memory and its code both
// exist, then the memory is freed, then the matrix it was given is dropped, and the library is
// unloaded last.
DadudivPlot::~DadudivPlot() {
  if (context_) {
    entries_.SHWDestroy(context_);
    i_free(context_);
    context_ = nullptr;
  }
  SetMappedMatrix(nullptr);
  ReleaseLibrary();
}

// Records the rectangle in the view first, repaints it only if asked and if there is a plot, then
// informs the renderer. It returns 1 even without a renderer.
int DadudivPlot::SetSize(int left, int top, int right, int bottom, int invalidate) {
  SetRect(left, top, right, bottom);
  if (invalidate)
    if (MvPlot* plot = GetVSPlot()) plot->InvalidateARect(_IRC{left, top, right, bottom});
  Send(&DadudivEntryPoints::SHWSetSize, left, top, right, bottom);
  return 1;
}

int DadudivPlot::PointerEvt(MvPointerEvent& event) {
  // Also turns events away when there is no renderer, because Send then answers 0.
  if (!Send(&DadudivEntryPoints::SHWIsShown)) return 0;
  using Entry = int32_t (*DadudivEntryPoints::*)(DadudivContext*, MvPointerEvent*);
  // Indexed by event.kind, so the order must match the numbering of the kinds: 0 is left button
  // down, 6 is mouse move, 7 is set cursor. A kind of 8 or more is rejected below before the table
  // is read.
  static const Entry kByKind[] = {&DadudivEntryPoints::SHWLButtonDown,   &DadudivEntryPoints::SHWLButtonUp,
                                  &DadudivEntryPoints::SHWLButtonDblClk, &DadudivEntryPoints::SHWRButtonDown,
                                  &DadudivEntryPoints::SHWRButtonUp,     &DadudivEntryPoints::SHWRButtonDblClk,
                                  &DadudivEntryPoints::SHWMouseMove,     &DadudivEntryPoints::SHWSetCursor};
  if (event.kind >= sizeof(kByKind) / sizeof(kByKind[0])) return 0;
  return Send(kByKind[event.kind], &event);
}

// System keys share the handlers of ordinary keys; other kinds return 0 as not handled.
int DadudivPlot::TextEvt(MvTextEvent& event) {
  switch (event.kind) {
    case kTextKeyDown:
    case kTextSysKeyDown: return Send(&DadudivEntryPoints::SHWKbdKeyDown, &event);
    case kTextKeyUp:
    case kTextSysKeyUp: return Send(&DadudivEntryPoints::SHWKbdKeyUp, &event);
    default: return 0;
  }
}

bool DadudivPlot::CanShowData(ViewInfo* view) { return view && view->ClassGet() == 2; }

// Gives null without a plot; without an application object the text passed on is empty.
MvNames* DadudivPlot::GetPlotInfo() {
  if (!GetVSPlot()) return nullptr;
  MvApplication* app = qemApp();
  return GetBasicPlotInfo(app ? app->GetStr(10587) : "", 0);
}

void DadudivPlot::ShowOptionPlot(MvDC& dc) { Send(&DadudivEntryPoints::SHWDrawOptionDisplayDadudiv, &dc, 0); }

// Replays the label settings kept in the ViewInfo, so a newly initialised renderer shows what the
// view had before. The axis label type is sent ahead of the captions that belong to it. A null
// info is accepted and passes a null drawing context.
int DadudivPlot::InitPlot(ViewVerbInfo* info) {
  Send(&DadudivEntryPoints::SHWInitPlot, info ? info->GetMvDC() : nullptr);
  if (ViewInfo* view = ViewInfoRef()) {
    Send(&DadudivEntryPoints::SHWSetPointLabelState, static_cast<int32_t>(view->PtLabelTypeSpnr()));
    ULONG type = view->AxisLabelTypeSpnr();
    Send(&DadudivEntryPoints::SHWSetAxisLabelType, static_cast<int32_t>(type));
    SetAxisNames(type);
  }
  return 1;
}

// A failed build keeps the matrix the renderer has.
bool DadudivPlot::SetPlotData() {
  MappedMatrix* m = GenMappedMatrix();
  if (!m) return false;
  m->SetTransposed(false);
  SetMappedMatrix(m);
  ViewInfo* view = ViewInfoRef();
  PlotDescriptor* pd = GetVSPlot() ? GetVSPlot()->GetPlotDescriptor() : nullptr;
  // The view keeps the matrix through SetMappedMatrix before the renderer gets the bare pointer.
  // The descriptor is null when the view has no plot. The linkage flag and cursors follow once the
  // data is in place.
  Send(&DadudivEntryPoints::SHWSetPlotData, pd, m);
  Send(&DadudivEntryPoints::SHWSetYNamesLinkageProperty, static_cast<int32_t>(view && view->NamesTypeY() != 0));
  Send(&DadudivEntryPoints::SHWLoadCursors);
  return true;
}

void DadudivPlot::SetAxisNames(ULONG labelType) {
  // Without a renderer nobody would use the captions, so they are not generated.
  if (!context_) return;
  NStringChar* texts = GenAxisLabelNames(labelType, true);
  if (!texts) return;
  Send(&DadudivEntryPoints::SHWSetAxisNames, texts);
  // Comes after the Send because the renderer reads the texts during that call.
  texts->ShakeTag();
}

void DadudivPlot::Draw(MvDC* dc) {
  if (dc) Send(&DadudivEntryPoints::SHWDraw, dc);
}

ULONG DadudivPlot::CurrentMode() {
  ViewInfo* view = ViewInfoRef();
  return view ? view->CursorModeSpnr() : kModeSpin;
}

// Keeps the two copies of the mode in step: the view's setting, which CurrentMode reads back, and
// the renderer's cursor. Without a ViewInfo only the renderer is told, and CurrentMode goes on
// answering 2.
void DadudivPlot::SetMode(ULONG mode) {
  if (ViewInfo* view = ViewInfoRef()) view->CursorModeSpnr_Set(mode);
  Send(&DadudivEntryPoints::SHWSetPlotCursor, static_cast<int32_t>(mode));
}

void DadudivPlot::CursorMode() {
  if (MvPlot* plot = GetVSPlot()) plot->SetPlotCursorMode();
}

void DadudivPlot::InvalidatePlot() {
  if (MvPlot* plot = GetVSPlot()) plot->InvalidatePlotRect();
}

// The selection a broadcast names: the unmarshalled set when the view shows names of the main
// table, otherwise the exclusion set's own.
DataType* DadudivPlot::Selection(const char* name) {
  ViewInfo* view = ViewInfoRef();
  if (view && view->NamesTypeY() != 0) return name ? qemSSMUnmarshalledSel(name) : nullptr;
  return qemSELGet(GetHEXCLUDE(), name, GetSampleMap());
}

// Offers a broadcast selection to the renderer, whose answer decides whether the plot data is
// rebuilt. The changed flag goes in with the view's current state, may be altered by the renderer,
// and is written back at the end whether or not a reload happened. Without a renderer the answer
// is 0, so nothing is reloaded and the flag keeps its value.
void DadudivPlot::ModifySelections(ViewVerbInfo* info) {
  ViewInfo* view = ViewInfoRef();
  if (!info || !view) return;
  BroadcastPacket* packet = info->GetBroadcast();
  MvName* name = packet ? packet->GetText() : nullptr;
  const char* n = name ? name->Text() : nullptr;
  int32_t changed = view->SelectionsChanged() ? 1 : 0;
  DataType* selection = Selection(n);
  bool reload = Send(&DadudivEntryPoints::SHWNewSelectionBroadcast, info->GetMvDC(), name, &changed, selection) != 0;
  if (selection) selection->Shake();
  // A reload needs a named selection, and ClassVarActivated is excluded by name even if the
  // renderer asks for one.
  if (reload && n && std::strcmp(n, "ClassVarActivated") != 0) {
    if (view->NamesXModAllowed()) {
      DataType* named = qemSELGet(GetHEXCLUDE(), n, GetSampleMap());
      // Only a selection holding a single number can tag the X axis name; for null or another type
      // the cast gives null and the tagging is skipped. The tag is set before SetPlotData, so the
      // rebuild happens with the new name in place.
      if (Ulong* value = dynamic_cast<Ulong*>(named)) {
        MvNames* names = view->AxisNamesXGenRef();
        TagAxisName(names, name, value->Get());
        if (names) names->Shake();
      }
      if (named) named->Shake();
    }
    SetPlotData();
  }
  view->SelectionsChangedMark(changed != 0);
}

// Raises the printing flag first, so that VV_Draw does not paint the plot on screen meanwhile, and
// ends the renderer's thread before the chart prints. The flag must be lowered on every path, as
// screen drawing stays off while it is set.
void DadudivPlot::Print(ViewVerbInfo*) {
  SetPrinting(true);
  Send(&DadudivEntryPoints::SHWTerminateThread);
  if (MvChart* chart = qemGetActiveChart())
    if (chart->DoPrint()) {
      Send(&DadudivEntryPoints::SHWRestorePrintSize);
      InvalidatePlot();
    }
  SetPrinting(false);
}

RECT DadudivPlot::GetCopyRect(HWND window) {
  // Through Send a missing renderer would give an empty rectangle, so the base class supplies one
  // instead.
  if (!context_) return ViewServer::GetCopyRect(window);
  _IRC r = Send(&DadudivEntryPoints::SHWGetCopyRect);
  return RECT{r.left, r.top, r.right, r.bottom};
}

void DadudivPlot::PrintPreview(ViewVerbInfo*) {
  SetPrinting(true);
  Send(&DadudivEntryPoints::SHWTerminateThread);
  // Switches the renderer to its print size and yields the rectangle the preview uses. The size
  // stays in force until SHWRestorePrintSize below, which is called even when there is no active
  // chart.
  _IRC r = Send(&DadudivEntryPoints::SHWSetPrintSize);
  if (MvChart* chart = qemGetActiveChart()) chart->DoPrintPreview(r, 1);
  SetPrinting(false);
  Send(&DadudivEntryPoints::SHWRestorePrintSize);
  InvalidatePlot();
}

// The result tells the caller what happened: a Ulong answers a query, null means the command was
// carried out, and TryBaseClass leaves it to the base class. info may be null, and dc and view may
// then be null too, so cases that read from info test it first.
DataType* DadudivPlot::DoCommand(ULONG n, const char*, ViewVerbInfo* info) {
  using E = DadudivEntryPoints;
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  ViewInfo* view = ViewInfoRef();
  auto flag = [](bool on) { return new Ulong(on ? 1 : 0); };
  // Type 0 is data scaling and 1 is range scaling. The type must be set before the points are
  // rescaled, and the plot is updated last so that it shows the new positions.
  auto scale = [&](int32_t type) {
    Send(&E::SHWSetScalingType, type);
    Send(&E::SHWScaleData, view);
    Send(&E::SHWUpdatePlot, dc);
  };
  auto scalePoints = [&](int32_t which) {
    Send(&E::SHWSetScalingPoints, which);
    Send(&E::SHWScaleData, view);
    Send(&E::SHWUpdatePlot, dc);
  };
  // Besides updating the renderer it stores the type in the view, which is where InitPlot finds it
  // again. The captions are replaced before the update so that type and text change together on
  // screen.
  auto axisLabels = [&](ULONG type) {
    Send(&E::SHWSetAxisLabelType, static_cast<int32_t>(type));
    SetAxisNames(type);
    Send(&E::SHWUpdatePlot, dc);
    if (view) view->AxisLabelTypeSpnr_Set(type);
  };
  auto pointLabels = [&](int32_t type) { Send(&E::SHWChangePtLabelType, dc, type, view); };
  switch (n) {
    case VV_CanDataScale: return flag(context_ && Send(&E::SHWGetScalingType) != 0);
    // The context_ test is needed here: without a renderer Send answers 0, and 0 != 1 would offer
    // range scaling. A scaling is offered only while it is not the current one.
    case VV_CanRangeScale: return flag(context_ && Send(&E::SHWGetScalingType) != 1);
    case VV_CanScaleAllPts: return flag(context_ && Send(&E::SHWGetScalingPoints) != 0);
    case VV_CanScaleIncPts: return flag(context_ && Send(&E::SHWGetScalingPoints) != 1);
    case VV_Destroy:
      // The thread is ended first, then the base class still gets the command to do its own part.
      Send(&E::SHWTerminateThread);
      return new TryBaseClass;
    case VV_DataScaling: scale(0); break;
    case VV_RangeScaling: scale(1); break;
    case VV_ScaleAllPts: scalePoints(0); break;
    case VV_ScaleIncPts: scalePoints(1); break;
    case VV_Draw:
      // A minimised window gets the view's icon instead of the plot. Otherwise the plot is drawn
      // unless printing is under way; output for the printer comes through VV_PrintDraw.
      if (dc && dc->GetHWND() && IsIconic(dc->GetHWND())) DrawIcon(dc->GetHDC(), 2, 2, LoadIcon("SCAT3_ICON_REGULAR"));
      else if (!IsPrinting()) Draw(dc);
      break;
    case VV_Expand:
      if (context_ && !Send(&E::SHWIsExpanded)) {
        // Expands before the thread resumes, while VV_Shrink suspends the thread before shrinking,
        // so the thread is not set running until the expansion is done.
        Send(&E::SHWExpand);
        Send(&E::SHWResumeThread, dc);
      }
      break;
    case VV_Shrink:
      if (Send(&E::SHWIsExpanded)) {
        Send(&E::SHWSuspendThread);
        Send(&E::SHWShrink);
      }
      return new Ulong(1);
    case VV_GetBestSize: {
      if (!info) return new Ulong(0);
      const _IRC& r = info->RefRect();
      return new Ulong(Send(&E::SHWGetBestSize, r.left, r.top, r.right, r.bottom));
    }
    case VV_GetEnabled: return new Ulong(info ? GetEnabled(info->GetMenuID()) : 0);
    case VV_Help: DoHelp(static_cast<MvHelpType>(1)); break;
    case VV_NameLabel: axisLabels(1); break;
    case VV_NumLabel: axisLabels(2); break;
    case VV_NamePtLabel: pointLabels(3); break;
    case VV_NumPtLabel: pointLabels(4); break;
    case VV_ClassPtLabel: pointLabels(5); break;
    case VV_NoPtLabel: {
      ULONG t = view ? view->PtLabelTypeSpnr() : 0;
      // Turning labels off keeps a trace of the kind shown: 4 becomes 1, 5 becomes 2 and anything
      // else becomes 0. All three results are at most 2, the range in which CommandEnabled reports
      // NoPtLabel as disabled.
      pointLabels(t == 4 ? 1 : t == 5 ? 2 : 0);
      break;
    }
    case VV_PrintDraw:
      // Tested here so that no title is generated when there is nothing to print it; the title is
      // released after the renderer has used it.
      if (context_) {
        MvName* title = GetVSPlot() ? GetVSPlot()->GenPlotWindowTitle() : nullptr;
        Send(&E::SHWPrint, dc, title);
        if (title) title->Release();
      }
      break;
    case VV_ReloadColorSequence:
      // The new sequence has to be set before the points are assigned from the matrix again, and
      // the repaint comes last.
      Send(&E::SHWSetColorSequence, qemCSGet());
      Send(&E::SHWAssignPoints, GetMappedMatrix());
      Send(&E::SHWInvalidate, dc);
      break;
    case VV_ReloadPrefs:
      Send(&E::SHWSetColorPrefs);
      InvalidatePlot();
      break;
    case VV_SetDisplaySize:
      if (info) Send(&E::SHWSetDspSize, static_cast<int32_t>(info->GetViewSize()));
      break;
    case VV_SelChange: ModifySelections(info); break;
    case VV_GetPrintSize:
      if (info) {
        _IRC r = Send(&E::SHWSetPrintSize);
        info->SetRect(r);
      }
      break;
    case VV_GetPrintPages:
      if (info) info->SetNumPages(1);
      break;
    default:
      if (DoToolCommand(n, dc)) break;
      return new TryBaseClass;
  }
  return nullptr;
}

// The tools, the rotation schemes, the spin buttons and the axis dialog (places 113 to 131);
// false for the places left to the base.
bool DadudivPlot::DoToolCommand(ULONG n, MvDC* dc) {
  using E = DadudivEntryPoints;
  ViewInfo* view = ViewInfoRef();
  switch (n) {
    case 113:
      SetMode(kModeSpin);
      Send(&E::SHWDefaultTool);
      CursorMode();
      break;
    case 114:
      // The old mode is read before SetMode replaces it. From zoom (3) this picks 4, from spin (2)
      // it picks 0, and from 4 or 5 it stays in the high pair. SelectTool below follows the same
      // rule with 5 and 1.
      SetMode(CurrentMode() > kModeSpin ? kModeInfoHigh : kModeInfo);
      Send(&E::SHWInfoPoints);
      CursorMode();
      break;
    case 115:
      SetMode(CurrentMode() > kModeSpin ? kModeSelectHigh : kModeSelect);
      Send(&E::SHWSlctPoints);
      CursorMode();
      break;
    case 116:
      SetMode(kModeZoom);
      Send(&E::SHWZoomPoints, dc);
      CursorMode();
      break;
    case 117: Send(&E::SHWBlankPoints, dc, view); break;
    case 118:
      SetMode(kModeSpin);
      Send(&E::SHWSpinPoints, dc);
      CursorMode();
      break;
    case 119: Send(&E::SHWTogglePtLabelType, dc, view); break;
    case 122: Send(&E::SHWSetRotScheme, 1); break;
    case 123: Send(&E::SHWSetRotScheme, 0); break;
    case 124:
    case 125:
    case 126:
    case 127:
    case 128:
    case 129:
      if (context_) {
        const Axis& a = kSpinAxes[n - 124];
        // Sent directly instead of through SetMode, so the renderer switches to the spin cursor
        // while the mode stored in the view stays as it was. The turn itself is requested last,
        // once spinning is selected.
        Send(&E::SHWSetPlotCursor, static_cast<int32_t>(kModeSpin));
        Send(&E::SHWSpinPoints, dc);
        CursorMode();
        Send(&E::SHWCommandMove, a.x, a.y, a.z, kSpinStep, dc);
      }
      break;
    case 131: AskHost("Select3AxisDlg"); break;
    default: return false;
  }
  return true;
}

// Reports a verb as enabled when choosing it would change something, so the current label or
// scaling choice is disabled. known separates a real "disabled" from a verb this view does not
// decide: Exclude returns false with known true, while an unlisted verb returns false with known
// false.
bool DadudivPlot::CommandEnabled(const char* verb, bool& known) {
  known = true;
  ViewInfo* view = ViewInfoRef();
  ULONG point = view ? view->PtLabelTypeSpnr() : 0;
  int32_t axis = Send(&DadudivEntryPoints::SHWGetAxisLabelType);
  int32_t scale = Send(&DadudivEntryPoints::SHWGetScalingType);
  int32_t points = Send(&DadudivEntryPoints::SHWGetScalingPoints);
  auto is = [verb](const char* name) { return std::strcmp(verb, name) == 0; };
  if (is("NamePtLabel")) return point != 3;
  if (is("NumPtLabel")) return point != 4;
  if (is("ClassPtLabel")) return point != 5;
  if (is("NoPtLabel")) return point > 2;
  if (is("NameLabel")) return axis != 1;
  if (is("NumLabel")) return axis != 2;
  if (is("RangeScaling")) return scale != 1;
  if (is("DataScaling")) return scale != 0;
  if (is("ScaleAllPts")) return points != 0;
  if (is("ScaleIncPts")) return points != 1;
  if (is("CreateExclude"))
    return view && Send(&DadudivEntryPoints::SHWIsExcludeOK, static_cast<int32_t>(view->NamesTypeY())) != 0;
  if (is("NoClass")) return qemACGet() != 0;
  if (is("EditCopyEMF") || is("EditCopyEMFFile")) return IsMetafileCaptureAllowed();
  if (is("Exclude")) return false;
  known = false;
  return false;
}

ULONG DadudivPlot::GetEnabled(ULONG menuId) {
  // The lambda passes CommandEnabled on as the callback that decides by verb name, including its
  // known answer.
  return ViewMenuIdEnabled(menuId, [this](const char* verb, bool& known) { return CommandEnabled(verb, known); });
}
