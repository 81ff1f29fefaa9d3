/*
 * Runs a factor-selection plot by owning a CompSelect graph, feeding it the matrix the base class
 * generates, and turning numbered commands into calls on it. SetMvPlot creates the graph, InitPlot
 * configures it once and then loads the data through SetPlotData, and Draw paints only when
 * graph_, configured_ and loaded_ are all set. The base server is given the same graph pointer, so
 * it is cleared there before the graph is deleted. Preference and colour commands rework the
 * existing graph, while a broadcast that invalidates the data makes SetPlotData load it again.
 */
#include "qem/views/comp_selection_view.h"

#include <cstring>

#include "grafon/drawing/mv_dc.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/frame_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/comp_select.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_menu_state.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/main_table_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/mapped_matrix.h"

namespace {

constexpr SEL_TYPE kFactorCount = static_cast<SEL_TYPE>(2);
constexpr ULONG kVerbPlaces = 120;

// The verbs this view adds to the table, by place.
struct Place {
  // An offset from the verb table's base index, and also the number DoCommand switches on:
  // "ZoomTool" at 113 arrives there as case 113. Change both together.
  ULONG n;
  const char* verb;
};
constexpr Place kOwnVerbs[] = {{113, "ZoomTool"},      {114, "InfoTool"},    {115, "SelectTool"},
                               {116, "InitSelection"}, {117, "GetSelection"}, {118, "SelectMulti"},
                               {119, "SelectClass"}};

// One reference for the scope.
template <class T>
struct Held {
  // Takes over a reference the caller already has and adds none; a null object is accepted and
  // released as nothing.
  explicit Held(T* object) : p(object) {}
  ~Held() {
    if (p) p->Release();
  }
  // A copy would release the same single reference twice.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* p;
};

}  // namespace

CompSelectionView::CompSelectionView(MvPlot* plot) : MatrixViewServer(plot) {
  SetIndependentOnly(true);
  AllowMetafileCapture();
  if (MvNames* verbs = VerbNames()) {
    // The highest offset written is 119, so 120 places are enough. A table that is already longer
    // keeps its size, because cutting it would drop entries.
    if (verbs->Size() < kVerbPlaces) verbs->Resize(kVerbPlaces);
    for (const Place& p : kOwnVerbs) verbs->Set(verbs->GetBaseIndex() + p.n, p.verb);
  }
}

CompSelectionView::~CompSelectionView() {
  // The base must let go of the pointer first, or it would be left pointing at a deleted graph.
  SetGraph(nullptr);
  delete graph_;
  SetMappedMatrix(nullptr);
}

MvNames* CompSelectionView::GetPlotInfo() {
  if (!GetVSPlot()) return nullptr;
  MvApplication* app = qemApp();
  // The application's own string 10591 wins; the language string is the fallback, and an empty
  // text the last resort.
  const char* kind = app ? app->GetStr(10591) : nullptr;
  if (!kind) kind = qemLangStr(10591);
  return GetBasicPlotInfo(kind ? kind : "", 0);
}

void CompSelectionView::SetMvPlot(MvPlot* plot) {
  SetVSPlot(plot);
  if (!plot) return;
  const _IRC& r = plot->GetRect();
  // An earlier graph is detached and deleted before its successor is built over the plot's present
  // rectangle. A null plot has already returned above, leaving the current graph in place.
  SetGraph(nullptr);
  delete graph_;
  graph_ = new CompSelect(tagRECT{r.left, r.top, r.right, r.bottom}, qemHInstance(), plot->GetPlotDescriptor());
  SetGraph(graph_);
  if (ViewInfo* view = ViewInfoRef()) view->CursorModeCompSSet(graph_->GetCursorMode());
}

int CompSelectionView::InitPlot(ViewVerbInfo*) {
  ViewInfo* view = ViewInfoRef();
  // Runs once, and only when both view info and graph exist; otherwise configured_ stays 0 and a
  // later call tries again.
  if (!configured_ && view && graph_) {
    view->OrientRowPermit(false);
    Held<MvNames> names(view->AxisNamesXGenRef());
    graph_->SetColNames(names.p);
    graph_->SetPointLabels(names.p);
    graph_->SetSelectMode();
    graph_->AxisX().SetTickNames(nullptr);
    graph_->AxisX().SetIntegerLabels(true);
    ApplyPrefs();
    graph_->SetColorSequence(qemCSGet());
    graph_->SetYColumn(1);
    configured_ = 1;
  }
  // Must follow the block above, since SetPlotData fills the graph only when configured_ is set.
  // Its result is not passed on: InitPlot returns 1 even if no data came, and loaded_ holds the
  // outcome.
  SetPlotData();
  if (view && graph_) {
    // Brings back the stored tool after the set-up above chose the select tool. Values other than
    // 1 and 4 leave the graph's mode as it is.
    switch (view->CursorModeCompS()) {
      case 1: graph_->SetZoomMode(); break;
      case 4: graph_->SetInfoMode(); break;
      default: break;
    }
  }
  return 1;
}

const char* CompSelectionView::YCaption(DataBitmap* shown, MvNames* names) {
  static const char kResponse[] = "Response";
  if (!shown) return kResponse;
  // A set bit hides a curve. With bits 1, 1, 0, 1 there are 4 bits and 3 set, so one curve is
  // shown and k = 3 supplies the caption.
  ULONG clear = shown->NumBits() - shown->TotalSet();
  if (clear != 1) return kResponse;
  // The copy is toggled so that the view's own bitmap stays unchanged.
  DataBitmap inverted(*shown);
  inverted.ToggleAll();
  ULONG base = shown->GetBaseIndex();
  for (ULONG k = 1; k <= shown->NumBits(); ++k) {
    if (!inverted.TestBit(base + k - 1)) continue;
    // Bitmap and names each count from their own base index, so k is converted separately for
    // both. The text may belong to names, so the caller keeps names held while using it.
    const char* name = names ? names->Ref(names->GetBaseIndex() + k - 1) : nullptr;
    return name ? name : "";
  }
  return kResponse;
}

bool CompSelectionView::SetPlotData() {
  // The old matrix is dropped before a new one is generated, so after a failure the server holds
  // none rather than a stale one.
  SetMappedMatrix(nullptr);
  MappedMatrix* m = GenMappedMatrix();
  if (!m) {
    loaded_ = 0;
    return false;
  }
  SetMappedMatrix(m);
  ViewInfo* view = ViewInfoRef();
  if (configured_ && graph_ && view) {
    MappedMatrix* numbers = GenIndexMatrix(m);
    // This reference is the one heldNumbers gives back at the end of the block. The two Held
    // objects further down get no AddRef, as their calls already return a reference.
    if (numbers) numbers->AddRef();
    Held<MappedMatrix> heldNumbers(numbers);
    graph_->SetPlotData(numbers, m);
    graph_->AssignPoints(m, 1);
    MvName x(view->AxisLabelXCompS_Ref() ? view->AxisLabelXCompS_Ref() : "", 0);
    Held<DataBitmap> shown(view->TracesShownCompS_GenRef());
    Held<MvNames> names(view->AxisNamesXGenRef());
    MvName y(YCaption(shown.p, names.p), 0);
    graph_->SetXCaption(&x);
    graph_->SetYCaption(&y);
    // Without an id there is nowhere to keep the chosen count, so the plot counts as not loaded
    // and Draw paints nothing.
    if (!graph_->SetSelection(GetSelID(kFactorCount))) {
      loaded_ = 0;
      return false;
    }
    // A broadcast of this id makes ModifySelections return true, which leads DoCommand back to
    // this method.
    graph_->SetInvalidateID(GetInvalidateID(SEL_SAMPLES));
    loaded_ = 1;
  }
  return true;
}

void CompSelectionView::Draw(MvDC* dc) {
  // These messages only report; execution goes on, which is why the same three conditions are
  // tested again before DrawPlot.
  if (!graph_) err_PostMessage("into CompSelectionView :: Draw, m_pCompData is NULL!");
  if (!configured_) err_PostMessage("into CompSelectionView :: Draw, m_bSpecsOK is false!");
  if (!loaded_) err_PostMessage("into CompSelectionView :: Draw, m_bDataOK is false!");
  if (!dc) return;
  if (dc->GetHWND() && IsIconic(dc->GetHWND())) {
    DrawIcon(dc->GetHDC(), 2, 2, LoadIcon("CMPS_ICON_REGULAR"));
    return;
  }
  if (graph_ && configured_ && loaded_) graph_->DrawPlot(*dc);
}

// Makes the plot take up the cursor of a tool just set on the graph, so it is called after the
// mode change.
void CompSelectionView::CursorMode() {
  if (MvPlot* plot = GetVSPlot()) plot->SetPlotCursorMode();
}

void CompSelectionView::Print(ViewVerbInfo*) {
  if (!graph_) return;
  SetPrinting(true);
  MvChart* chart = qemGetActiveChart();
  // The print rectangle is restored and the plot invalidated only if the chart reports that it
  // printed.
  if (chart && chart->DoPrint()) {
    graph_->RestorePrintRect();
    if (MvPlot* plot = GetVSPlot()) plot->InvalidatePlotRect();
  }
  SetPrinting(false);
}

void CompSelectionView::PrintPreview(ViewVerbInfo*) {
  if (!graph_) return;
  tagRECT r = graph_->GetPrintRect();
  if (MvChart* chart = qemGetActiveChart()) chart->DoPrintPreview(_IRC{r.left, r.top, r.right, r.bottom}, 1);
  SetPrinting(false);
  graph_->RestorePrintRect();
  if (MvPlot* plot = GetVSPlot()) plot->InvalidatePlotRect();
}

// Returns a new object for a command with an answer, null for one that is finished, and a
// TryBaseClass for one not handled here. The first switch holds the commands that can run without
// a graph.
DataType* CompSelectionView::DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) {
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  switch (n) {
    case 45: return new Ulong(info ? GetEnabled(info->GetMenuID()) : 0);
    case 39:
      if (!graph_ || !dc || !info) return new Ulong(0);
      return new Ulong(static_cast<ULONG>(graph_->GetBestSize(*dc, info->RefRect())));
    case 43:
    case 75:
    case 117: return nullptr;
    case 52: DoHelp(static_cast<MvHelpType>(1)); return nullptr;
    case 93:
      if (info) info->SetNumPages(1);
      return nullptr;
    case 118:
      if (MvApplication* app = qemApp()) app->Update(const_cast<char*>("SelectMultiDlg"), nullptr);
      return nullptr;
    default: break;
  }
  // Everything below uses graph_ unchecked, so this test must stay ahead of the second switch.
  if (!graph_) return new TryBaseClass;
  switch (n) {
    case 33: graph_->EnablePrintTitle(); break;
    case 84: graph_->DisablePrintTitle(); break;
    case 63:
      if (dc) {
        MvName* title = GetVSPlot() ? GetVSPlot()->GenPlotWindowTitle() : nullptr;
        graph_->PrintDraw(*dc, title);
        if (title) title->Release();
      }
      break;
    case 65:
      graph_->SetColorSequence(qemCSGet());
      if (GetMappedMatrix()) graph_->AssignPoints(GetMappedMatrix(), 1);
      if (GetVSPlot()) GetVSPlot()->InvalidatePlotRect();
      break;
    case 66:
      ApplyPrefs();
      if (GetVSPlot()) GetVSPlot()->InvalidatePlotRect();
      break;
    case 77: if (info) graph_->SetDspSizeAndAdjustFlags(static_cast<VIEWSIZE>(info->GetViewSize())); break;
    case 83: {
      BroadcastPacket* packet = info ? info->GetBroadcast() : nullptr;
      const char* name = packet && packet->GetText() ? packet->GetText()->Text() : nullptr;
      // Only an invalidating id needs a reload; a changed factor count merely moves the marker
      // inside ModifySelections.
      if (graph_->ModifySelections(dc, name)) SetPlotData();
      break;
    }
    case 92:
      if (info) {
        tagRECT r = graph_->GetPrintRect();
        info->SetRect(r.left, r.top, r.right, r.bottom);
      }
      break;
    case 113: graph_->SetZoomMode(), CursorMode(); break;
    case 114: graph_->SetInfoMode(), CursorMode(); break;
    case 115: graph_->SetSelectMode(), CursorMode(); break;
    // Resets the number in the graph only; nothing here stores it or redraws.
    case 116: graph_->SetChosenFactor(0); break;
    default: (void)verb; return new TryBaseClass;
  }
  return nullptr;
}

ULONG CompSelectionView::GetEnabled(ULONG menuId) {
  return ViewMenuIdEnabled(menuId, [this](const char* verb, bool& known) {
    // Setting known to false hands the decision for that verb back to ViewMenuIdEnabled.
    known = true;
    if (std::strcmp(verb, "NoClass") == 0) return qemACGet() != 0;
    if (std::strcmp(verb, "EditCopyEMF") == 0 || std::strcmp(verb, "EditCopyEMFFile") == 0)
      return IsMetafileCaptureAllowed();
    known = false;
    return false;
  });
}

void CompSelectionView::ApplyPrefs() {
  if (!graph_) return;
  ApplyPrefsTo(graph_);
  // The marker bitmaps were made for the old colours, so they are marked for rebuilding.
  graph_->SetMarkerBitmapsReady(false);
}

void CompSelectionView::ApplyPrefsTo(CompSelect* g) {
  static const char kSection[] = "Factor Select";
  ULONG colours[MvPlotData::kColors];
  // Starts from the graph's present colours so that entries not set below survive SetColors.
  // Colour numbers count from 1 and the array from 0.
  for (int e = 1; e <= MvPlotData::kColors; ++e) colours[e - 1] = g->GetColor(e);
  auto colour = [&](const char* key, COLORREF def) { return qemUserPrefColRefGet(kSection, key, def); };
  colours[MvPlotData::kBorderColor - 1] = colour("Border Color", 0x000000);
  colours[MvPlotData::kTickColor - 1] = colour("Border Color", 0x000000);
  ULONG grid = colour("Grid Color", 0x808080);
  ULONG interior = colour("Interior Color", 0xFFFFFF);
  colours[MvPlotData::kInteriorColor - 1] = interior;
  colours[MvPlotData::kExteriorColor - 1] = colour("Exterior Color", 0xC0C0C0);
  // With the grid switched off its lines take the interior colour and so vanish into the
  // background.
  colours[MvPlotData::kGridColor - 1] = qemUserPrefBoolGet(kSection, "Grid On/Off", false) ? grid : interior;
  // The marker is XORed onto the plot, and XOR with white turns a colour into its complement:
  // 0xFFFFFF becomes 0x000000.
  colours[MvPlotData::kMarkerColor - 1] = 0xFFFFFF;
  Font axis, tick, line;
  bool axisRead = qemUserPrefFontGet(kSection, "Axis Labels",
                                     "0, 0, 128, -16, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", &axis);
  bool tickRead = qemUserPrefFontGet(kSection, "Tick Labels",
                                     "0, 0, 128, -13, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", &tick);
  bool lineRead = qemUserPrefFontGet(kSection, "Line Labels",
                                     "0, 0, 0, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", &line);
  // A font that cannot be read leaves that font and its colour as they were.
  if (axisRead) colours[MvPlotData::kAxisLabelColor - 1] = axis.GetColor();
  if (tickRead) colours[MvPlotData::kTickLabelColor - 1] = tick.GetColor();
  g->SetColors(colours);
  if (axisRead) g->SetAxisLabelFont(axis);
  if (tickRead) g->SetTickLabelFont(tick);
  if (lineRead) g->SetPointLabelFont(line);
}
