// The multiplot's construction and preferences, its sub-plots, the showable variables and the
// scatter matrix it builds from them, with the label lists along its edges.
#include "qem/views/array_plot.h"

#include <cstdio>

#include "grafon/plot/info_rect.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/view_info.h"
#include "qem/views/view_server_ms.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_vector_int.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

// LoadPrefs writes the axis-label font in here, so preferences loaded by one multiplot reach the
// others too.
ArrayPlotShared shared;

constexpr const char kSection[] = "Multiplot";

struct Place {
  ULONG n;
  const char* verb;
};
// The numbers are offsets from the verb list's base index. The highest is 117, hence the 118
// entries of kVerbCount.
constexpr Place kOwnVerbs[] = {{ArrayPlot::kVerbSelectMulti, "SelectMulti"},
                               {ArrayPlot::kVerbSelectClass, "SelectClass"},
                               {ArrayPlot::kVerbZoomTool, "ZoomTool"},
                               {ArrayPlot::kVerbSelectTool, "SelectTool"},
                               {ArrayPlot::kVerbInfoTool, "InfoTool"}};

void release(MvNames*& names) {
  if (names) names->Release();
  names = nullptr;
}

bool isLinePlot(MvPlot* plot) { return plot->GetViewID() == 1; }

}  // namespace

ArrayPlotShared& qemArrayPlotShared() { return shared; }

// The inherited verb list is grown before the multiplot's own verbs go in, since a Set at offset
// 117 needs 118 entries. PostConstruct called from here reaches ArrayPlot's own empty body, not a
// derived class's.
ArrayPlot::ArrayPlot(MvPlot* plot) : ViewServer(plot) {
  titleFont_ = &shared.title;
  AllowMetafileCapture();
  if (MvNames* verbs = VerbNames()) {
    if (verbs->Size() < kVerbCount) verbs->Resize(kVerbCount);
    for (const Place& p : kOwnVerbs) verbs->Set(verbs->GetBaseIndex() + p.n, p.verb);
  }
  axisFont_ = &shared.axisLabels;
  PostConstruct();
  LoadPrefs();
}

ArrayPlot::~ArrayPlot() {
  delete infoBox_;
  release(columnLabels_);
  release(rowLabels_);
  if (MvPlot* plot = GetVSPlot()) plot->FreeAllSubPlots();
  if (cells_) cells_->Release();
}

void ArrayPlot::LoadPrefs() {
  border_ = qemUserPrefColRefGet(kSection, "Border Color", 0);
  highlight_ = qemUserPrefColRefGet(kSection, "Highlight Color", 255);
  background_ = qemUserPrefColRefGet(kSection, "Background Color", 0xC0C0C0);
  Font font;
  if (qemUserPrefFontGet(kSection, "Axis Labels", "0, 0, 255, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial",
                         &font))
    shared.axisLabels.Set(font);
  // A failed read answers a number outside the bounds; the columns then stay as they were.
  ULONG columns = qemUserPrefUIntGet(kSection, "Subplot Columns", "4/1/20");
  if (columns >= 1 && columns <= 20) subplotColumns_ = columns;
}

// A view without a plot or view info counts as an array. A true answer means view info exists,
// which InitPlot relies on when it uses ViewInfoRef unchecked.
bool ArrayPlot::IsScatterMatrix() const {
  ViewInfo* view = GetVSPlot() ? ViewInfoRef() : nullptr;
  return view && view->ClassGet() != 1;
}

ULONG ArrayPlot::Count() const { return GetVSPlot() ? GetVSPlot()->NumSubPlots() : 0; }

MvPlot* ArrayPlot::Sub(LONG index) const {
  return index >= 0 && GetVSPlot() ? GetVSPlot()->GetSubPlot(static_cast<ULONG>(index)) : nullptr;
}

DataType* ArrayPlot::Forward(const char* verb, ViewVerbInfo* info) {
  MvPlot* plot = Expanded();
  return plot ? plot->DoVerb(verb, info) : nullptr;
}

void ArrayPlot::SendAll(const char* verb, ViewVerbInfo* info) {
  for (ULONG k = 0; k < Count(); ++k)
    if (DataType* answer = Sub(static_cast<LONG>(k))->DoVerb(verb, info)) answer->Shake();
}

// Only records the rectangle and marks the layout as stale; the sub-plots are not moved here.
// BuildScatterMatrix later lays out over the recorded rectangle.
int ArrayPlot::SetSize(int left, int top, int right, int bottom, int invalidate) {
  plotRect_ = _IRC{left, top, right, bottom};
  SetRect(left, top, right, bottom);
  if (invalidate && GetVSPlot()) GetVSPlot()->InvalidatePlotRect();
  layoutDirty_ = 1;
  return 1;
}

int ArrayPlot::ScrollEvt(MvScrollEvent& event) {
  MvPlot* plot = Expanded();
  return plot ? plot->ScrollEvt(event) : 0;
}

// More than a question: accepting a class 2 view also takes the axis label type from this view's
// own info, not from the argument, and sets the argument's array display mode to 0.
bool ArrayPlot::CanShowData(ViewInfo* view) {
  if (!view) return false;
  ULONG kind = view->ClassGet();
  if (kind != 1 && kind != 2) return false;
  if (kind == 2) {
    if (ViewInfo* own = ViewInfoRef()) axisLabelType_ = own->AxisLabelTypeMultiP();
    view->DspModeArrySet(0);
  }
  return true;
}

void ArrayPlot::SetMvPlot(MvPlot* plot) {
  SetVSPlot(plot);
  ViewInfo* view = ViewInfoRef();
  if (view && view->ClassGet() == 2) {
    axisLabelType_ = view->AxisLabelTypeMultiP();
    view->DspModeArrySet(0);
  }
}

bool ArrayPlot::SetPlotData() {
  LoadPrefs();
  return true;
}

const char* ArrayPlot::GetModuleIconID() { return IsScatterMatrix() ? "MULTI_ICON_REGULAR" : "ARRAY_ICON_REGULAR"; }

const char* ArrayPlot::GetModuleSmallIconID() { return IsScatterMatrix() ? "MULTI_ICON_SMALL" : "ARRAY_ICON_SMALL"; }

MvNames* ArrayPlot::GetPlotInfo() {
  if (!GetVSPlot()) return nullptr;
  MvApplication* app = qemApp();
  return GetBasicPlotInfo(app ? app->GetStr(10581) : "", 0);
}

MvPlot* ArrayPlot::GetShowingPlot() {
  if (MvPlot* plot = Expanded()) return plot->GetShowingPlot();
  return GetVSPlot();
}

// The expanded sub-plot, those with view id 1 and those without a ViewServer are left as they are.
// Show skips the same ones.
void ArrayPlot::Hide() {
  for (ULONG k = 0; k < Count(); ++k) {
    MvPlot* plot = Sub(static_cast<LONG>(k));
    if (static_cast<LONG>(k) == expanded_ || isLinePlot(plot)) continue;
    if (ViewServer* s = plot->GetViewObjectPtrForThisPlot()) s->Hide();
  }
}

void ArrayPlot::Show() {
  for (ULONG k = 0; k < Count(); ++k) {
    MvPlot* plot = Sub(static_cast<LONG>(k));
    if (static_cast<LONG>(k) == expanded_ || isLinePlot(plot)) continue;
    if (ViewServer* s = plot->GetViewObjectPtrForThisPlot()) s->Show();
  }
}

// A scatter matrix only refreshes its showable list here; its cells come from BuildScatterMatrix.
// An array passes the call to the expanded sub-plot alone or, with none expanded, to all of them.
int ArrayPlot::InitPlot(ViewVerbInfo* info) {
  // Events wait for the drawing that follows, which clears the flag.
  SetBusy(1);
  if (IsScatterMatrix()) {
    ViewInfoRef()->OrientRowPermit(false);
    RecomputeShowable();
    return 1;
  }
  auto init = [info](MvPlot* plot) {
    if (ViewServer* s = plot->GetViewObjectPtrForThisPlot()) s->InitPlot(info);
    else if (ViewServerMS* ms = plot->GetViewObjectPtrMSForThisPlot()) ms->InitPlot(info);
  };
  if (MvPlot* plot = Expanded()) {
    init(plot);
  } else {
    for (ULONG k = 0; k < Count(); ++k) init(Sub(static_cast<LONG>(k)));
  }
  return 1;
}

// Builds the showable vector only when the view info has none, so an existing choice of variables
// survives. An entry's size is the 1-based variable number, and a positive sign means it is shown.
void ArrayPlot::RecomputeShowable() {
  ViewInfo* view = ViewInfoRef();
  if (!view) return;
  if (!view->SubplotsShowableIdxMultiP_Ref()) {
    view->ColumnIndexMapShowable_Make(GetHEXCLUDE());
    NVectorInt* map = view->ColumnIndexMapShowable_Ref();
    ULONG n = map ? map->NumElements() : 0;
    // The map of original data counts its columns from 0, the map of own names from 1.
    const int32_t base = view->OriginalData() ? 1 : 0;
    NVectorInt* shown = new NVectorInt(1, n);
    for (ULONG k = 0; k < n; ++k) {
      int32_t v = map->Get(k) + base;
      // One variable more than the column count stays positive, because n shown variables make n -
      // 1 grid columns. With 4 columns and an original-data map of 0 to 6, the entries become 1,
      // 2, 3, 4, 5, -6, -7.
      if (k >= subplotColumns_ + 1 && v > 0) v = -v;
      shown->Set(v, k);
    }
    view->SubplotsShowableIdxMultiP_Share(shown);
    shown->ShakeTag();
  }
  // Counted even when the vector was already there, since its signs may have changed.
  shownVars_ = static_cast<LONG>(ShownVariables().size());
}

std::vector<LONG> ArrayPlot::ShownVariables() const {
  std::vector<LONG> out;
  ViewInfo* view = ViewInfoRef();
  NVectorInt* shown = view ? view->SubplotsShowableIdxMultiP_Ref() : nullptr;
  for (ULONG k = 0; shown && k < shown->NumElements(); ++k)
    if (shown->Get(k) > 0) out.push_back(shown->Get(k));
  return out;
}

// Entry v - 1 gives variable v's 1-based position among the columns not excluded, or 0 for an
// excluded one. With columns 2 and 4 of 5 left out, the map is 1, 0, 2, 0, 3. For the view's own
// names it is simply 1 to n.
std::vector<ULONG> ArrayPlot::IncludedVariableMap() const {
  ViewInfo* view = ViewInfoRef();
  std::vector<ULONG> map;
  if (!view) return map;
  if (view->OriginalData()) {
    DataBitmap* left = qemXSMColBitmap(GetHEXCLUDE());
    ULONG n = left ? left->NumBits() : qemGetNumVariables();
    ULONG position = 0;
    for (ULONG v = 0; v < n; ++v) {
      bool out = left && left->IsBit(left->GetBaseIndex() + v) && left->TestBit(left->GetBaseIndex() + v);
      map.push_back(out ? 0 : ++position);
    }
    return map;
  }
  MvNames* names = view->AxisNamesXGenRef();
  ULONG n = names ? names->Size() : 0;
  for (ULONG i = 1; i <= n; ++i) map.push_back(i);
  if (names) names->Release();
  return map;
}

// The n shown variables need only n - 1 columns and rows. Shown A, B, C, D give column labels A,
// B, C and row labels D, C, B: the row list runs backwards from the last matrix row, whose y
// variable is D. Fewer than two shown variables give empty lists.
void ArrayPlot::BuildLabelLists() {
  release(columnLabels_);
  release(rowLabels_);
  ViewInfo* view = ViewInfoRef();
  if (!view) return;
  std::vector<LONG> v = ShownVariables();
  std::vector<std::string> labels;
  MvNames* own = view->OriginalData() ? qemGetMainVarNames() : view->AxisNamesXGenRef();
  for (LONG variable : v) {
    char number[16];
    std::snprintf(number, sizeof number, "%u", static_cast<unsigned>(variable));
    const char* text = number;
    if (axisLabelType_ != 2 && own) {
      const char* name = own->Ref(own->GetBaseIndex() + static_cast<ULONG>(variable - 1));
      text = name ? name : "";
    }
    // Copied inside the loop, because text may point into number, which ends with this pass, or
    // into names released below.
    labels.push_back(text);
  }
  // AxisNamesXGenRef hands over a reference to give back; the main table's names are only
  // borrowed.
  if (own && !view->OriginalData()) own->Release();
  ULONG n = static_cast<ULONG>(labels.size());
  ULONG cells = n > 1 ? n - 1 : 0;
  columnLabels_ = new MvNames(cells, 1u);
  rowLabels_ = new MvNames(cells, 1u);
  columnLabels_->AddRef();
  rowLabels_->AddRef();
  for (ULONG j = 1; j <= cells; ++j) {
    columnLabels_->Set(j, labels[j - 1].c_str());
    rowLabels_->Set(j, labels[n - j].c_str());
  }
}

// Pairs the shown variables into a triangle: row j holds cells 1 to j, with x from v[i - 1] and y
// from v[j]. Four shown variables give a 3 by 3 grid with 6 cells in use, and cell 2 of row 3
// plots the second variable against the fourth.
void ArrayPlot::BuildScatterMatrix() {
  MvPlot* plot = GetVSPlot();
  ViewInfo* view = ViewInfoRef();
  if (!plot || !view) return;
  plot->FreeAllSubPlots();
  RecomputeShowable();
  std::vector<LONG> v = ShownVariables();
  std::vector<ULONG> m = IncludedVariableMap();
  // Turns a 1-based variable number into its included position, with 0 for one excluded or beyond
  // the map. With the map 1, 0, 2, variable 3 gives 2 and variable 4 gives 0.
  auto mapped = [&m](LONG variable) {
    ULONG at = static_cast<ULONG>(variable - 1);
    return at < m.size() ? m[at] : 0;
  };
  ULONG n = static_cast<ULONG>(v.size());
  columns_ = rows_ = n > 1 ? n - 1 : 0;
  TriangleMatrix(n > 1 ? n * (n - 1) / 2 : 0);
  const char* name = plot->GetPlotDatum() ? plot->GetPlotDatum()->GetName() : "";
  ULONG k = 0;
  for (ULONG j = 1; j < n; ++j)
    for (ULONG i = 1; i <= j; ++i, ++k) {
      cells_->Set(i, j, static_cast<float>(k));
      ViewInfo* cell = new ViewInfo(2);
      // This hold is given back on both paths below: once the descriptor has the info, or when no
      // descriptor could be copied.
      cell->AddRef();
      if (view->OriginalData()) cell->OriginalDataMark();
      cell->AxisLabelsDisplay(false);
      cell->IdxAxisXScat_Set(mapped(v[i - 1]));
      cell->IdxAxisYScat_Set(mapped(v[j]));
      cell->AxisNamesXShare(view->AxisNamesXRef());
      cell->AxisNamesYShare(view->AxisNamesYRef());
      cell->NamesTypeXSet(view->NamesTypeX());
      cell->NamesTypeYSet(view->NamesTypeY());
      cell->PtLabelTypeScat_Set(view->PtLabelTypeScat());
      PlotDescriptor* pd = plot->PDGenCopy();
      if (!pd) {
        cell->Release();
        continue;
      }
      pd->SetViewID(4);
      pd->SetViewInfo(cell);
      cell->Release();
      Datum* node = new Datum(pd, name);
      MvName* label = new MvName(name, 0);
      label->AddRef();
      qemDSMAdd(node, pd, label);
      label->Release();
      plot->AddSubPlot_forMP(node);
    }
  for (ULONG s = 0; s < Count(); ++s) {
    MvPlot* sub = Sub(static_cast<LONG>(s));
    if (ViewServer* server = sub->GetViewObjectPtrForThisPlot()) server->InitPlot(nullptr);
    else if (ViewServerMS* ms = sub->GetViewObjectPtrMSForThisPlot()) ms->InitPlot(nullptr);
  }
  // Uses the rectangle last given to SetSize, with no device context at hand.
  CellMatrixLayout(plotRect_, nullptr);
  EnableSubFocus();
  UpdateScalingMenu();
}
