/*
 * Connects a 2-D scatter graphic to the plot that hosts it. SetMvPlot builds the graphic and seeds
 * it from the settings kept in the view info; SetPlotData and LoadPlotData then give it labels,
 * matrix, colours and selection, so SetMvPlot has to come first. Commands arrive as numbers in
 * DoCommand, which changes the graphic and redraws or invalidates where needed, while
 * CommandEnabled answers menu state from the same graphic. Label types and the blank state live in
 * both the graphic and the view info, and their setters here write both so a rebuilt graphic
 * starts from the current choice.
 */
#include "qem/views/scatter_gram_plot.h"

#include <cstring>

#include "grafon/drawing/mv_dc.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/scatter_gram.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_menu_state.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "shared/n_string.h"
#include "velmar/errors/error_manager.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/mapped_matrix.h"

namespace {

// Marks a column index that was never chosen. Being the largest ULONG, it also passes a plain
// "greater than 1" test, which SetMvPlot relies on when there is one column.
constexpr ULONG kUnset = 0xFFFFFFFF;

// The verbs this view adds to the table, by place.
struct Place {
  ULONG n;
  const char* verb;
};
// The numbers are positions counted from the verb table's base index, and DoCommand switches on
// the same numbers: 113 is stored as ZoomTool here and calls SetZoomMode there. Change both
// together.
constexpr Place kOwnVerbs[] = {{113, "ZoomTool"},   {114, "InfoTool"},  {115, "TextTool"},
                               {116, "SelectTool"}, {117, "BlankTool"}, {118, "BrushTool"},
                               {119, "Select2Axis"}, {120, "SelectClass"}};

// Passes a topic to the application object and does nothing when there is none. The cast is there
// because Update takes a non-const pointer.
void AskHost(const char* topic) {
  if (MvApplication* app = qemApp()) app->Update(const_cast<char*>(topic), nullptr);
}

}  // namespace

ScatterGramPlot::ScatterGramPlot(MvPlot* plot) : MatrixViewServer(plot) {
  AllowMetafileCapture();
  SetIndependentOnly(false);
  if (MvNames* verbs = VerbNames()) {
    verbs->Set(verbs->GetBaseIndex() + 102, "SetLimits");
    // The highest place written below is 120, so 121 entries are needed; a table that is already
    // longer keeps its length.
    if (verbs->Size() < 121) verbs->Resize(121);
    for (const Place& p : kOwnVerbs) verbs->Set(verbs->GetBaseIndex() + p.n, p.verb);
  }
}

ScatterGramPlot::~ScatterGramPlot() {
  // The base class is told to forget the graphic before it is deleted, so it is not left holding a
  // dangling pointer. SetMvPlot keeps the same order when it replaces one.
  SetGraph(nullptr);
  delete graph_;
  SetMappedMatrix(nullptr);
}

// An empty zoom stack is filled first so there is a top entry to read. Without a graphic both
// output points stay untouched, so callers should initialise them.
void ScatterGramPlot::GetLimits(RPOINT& lower, RPOINT& upper) {
  if (!graph_) return;
  if (graph_->ZoomEmpty()) graph_->InitZooms();
  graph_->GetZoomTop(lower, upper);
}

// Pushes a new zoom level rather than overwriting the present one; GetLimits then reads it back as
// the top.
void ScatterGramPlot::SetLimits(RPOINT lower, RPOINT upper) {
  if (graph_) graph_->PushZoom(lower, upper);
}

bool ScatterGramPlot::CanShowData(ViewInfo* view) { return view && view->ClassGet() == 2; }

MvNames* ScatterGramPlot::GetPlotInfo() {
  if (!GetVSPlot()) return nullptr;
  MvApplication* app = qemApp();
  return GetBasicPlotInfo(app ? app->GetStr(10589) : "", 0);
}

int ScatterGramPlot::InitPlot(ViewVerbInfo*) {
  ViewInfo* view = ViewInfoRef();
  if (!graph_ || !view) return 1;
  // Restores the cursor tool remembered in the view; a value other than 1, 2 or 4 leaves the
  // graphic's mode as it is. The result is 1 on every path.
  switch (view->CursorModeScat()) {
    case 1: graph_->SetZoomMode(); break;
    case 2: graph_->SetSelectMode(); break;
    case 4: graph_->SetInfoMode(); break;
    default: break;
  }
  return 1;
}

// Replaces the graphic with one sized to the plot's rectangle. The settings are copied from the
// view on the first call that finds one; initialized_ then stops later calls from repeating that
// part. A null plot is recorded, but the present graphic is kept.
void ScatterGramPlot::SetMvPlot(MvPlot* plot) {
  SetVSPlot(plot);
  if (!plot) return;
  PlotDescriptor* pd = plot->GetPlotDescriptor();
  ViewInfo* view = pd ? pd->GetViewInfo() : nullptr;
  const _IRC& r = plot->GetRect();
  SetGraph(nullptr);
  delete graph_;
  graph_ = new ScatterGram(tagRECT{r.left, r.top, r.right, r.bottom}, 0, pd, view);
  SetGraph(graph_);
  if (initialized_ || !view) return;
  MvNames* columns = nullptr;
  MvNames* rows = nullptr;
  // For original data the names are generated under the descriptor's exclude; otherwise the view
  // supplies its own axis names. Either list may be null, and a null column list counts as 0
  // columns.
  if (view->OriginalData()) {
    columns = qemGenDisplayableColNamesForOriginalData(pd->GetExclude(), false, false);
    rows = qemGenInclSampleNames(pd->GetExclude());
  } else {
    columns = view->AxisNamesXGenRef();
    rows = view->AxisNamesYGenRef();
  }
  graph_->SetColNames(columns);
  graph_->SetRowNames(rows);
  ULONG n = columns ? columns->Size() : 0;
  ULONG x = view->IdxAxisXScat(), y = view->IdxAxisYScat();
  // Column 0 stands for the row number, so a single column can only be plotted against it: with
  // both indexes unset, x becomes 0 and y becomes 1. With any other column count, one unset index
  // resets both, so x = 3 with y unset gives 1 and 2.
  if (n == 1) {
    // An unset index reads as the largest number, so it moves too.
    if (x > 1) x = 0;
    if (y > 1) y = 1;
  } else if (x == kUnset || y == kUnset) {
    x = 1, y = 2;
  }
  // The corrected indexes go back to the view, so it agrees with what the graphic plots.
  view->IdxAxisXScat_Set(x);
  view->IdxAxisYScat_Set(y);
  graph_->SetXColumn(x);
  graph_->SetYColumn(y);
  graph_->SetAxisLabelsHidden(!view->AxisLabelsDisplayFlag());
  graph_->SetPointLabelType(view->PtLabelTypeScat());
  graph_->SetScaleType(view->ScalingTypeScat());
  graph_->SetPointScaling(view->ScalingPointsScat());
  graph_->SetTickNames(rows);
  // Must follow the row names and both column indexes, because it reads them to choose tick names.
  // The null info suppresses the redraw.
  SetAxisLabelType(view->AxisLabelTypeScat(), nullptr);
  // The graph keeps its own references.
  if (columns) columns->Shake();
  if (rows) rows->Shake();
  initialized_ = 1;
}

// Looks up the selection under this plot's id, or returns null when there is no id. The names-type
// flag picks the unmarshalled form; otherwise the lookup goes through the exclude and the sample
// map. The caller gives back a non-null result with Shake.
DataType* ScatterGramPlot::OwnSelection() {
  if (!selectionId_ || !selectionId_->Text()) return nullptr;
  if (graph_ && graph_->GetNamesTypeFlag()) return qemSSMUnmarshalledSel(selectionId_->Text());
  return qemSELGet(GetHEXCLUDE(), selectionId_->Text(), GetSampleMap());
}

// Refreshes ids, blank state, sample map and point labels, then loads the matrix. The selection id
// must be set before LoadPlotData, which uses it to fetch the selection. Returns false without a
// graphic or view, or when loading fails.
bool ScatterGramPlot::SetPlotData() {
  ViewInfo* view = ViewInfoRef();
  if (!graph_ || !view) return false;
  selectionId_ = GetSelID(SEL_SAMPLES);
  graph_->SetInvalidateID(GetInvalidateID(SEL_SAMPLES));
  graph_->SetBlankState(static_cast<int>(view->BlankStateScat()));
  graph_->SetSampleMap(GetSampleMap());
  graph_->SetInfoBoxName(GetInfoBoxID());
  graph_->ShowSelectionNumber(GetInfoBoxID(), GetHEXCLUDE());
  MvNames* labels = nullptr;
  // Point labels follow what the rows stand for: sample names, variable names, or the row names
  // the graphic already holds. Only the sample case also supplies class data.
  switch (view->NamesTypeY()) {
    case LNT_Samples:
      labels = qemGenInclSampleNames(GetHEXCLUDE());
      graph_->SetClassVar(qemGenClassData(0, nullptr));
      break;
    case LNT_Variables: labels = qemGenInclVarNames(GetHEXCLUDE()); break;
    default: labels = graph_->GetRowNames(); break;
  }
  graph_->SetPointLabels(labels);
  return LoadPlotData();
}

bool ScatterGramPlot::LoadPlotData() {
  // The previous matrix is let go before a new one is generated, so a failure here leaves the plot
  // with no matrix rather than an outdated one.
  SetMappedMatrix(nullptr);
  MappedMatrix* m = GenMappedMatrix();
  if (!m) return false;
  SetMappedMatrix(m);
  m->SetTransposed(false);
  if (RefLineTable* lines = GetRefLines()) graph_->RefLines().Replace(lines);
  ApplyPrefs();
  // The colour sequence is set before AssignPoints, the same order command 65 uses when the
  // sequence changes.
  graph_->SetColorSequence(qemCSGet());
  ViewInfo* view = ViewInfoRef();
  if (graph_ && initialized_) {
    graph_->SetScatterData(m);
    // Has to precede OwnSelection below, which reads this flag to decide how the selection is
    // looked up.
    graph_->SetNamesTypeFlag(view && view->NamesTypeY() != 0);
    graph_->AssignPoints(m, 1);
    if (selectionId_) {
      DataType* selection = OwnSelection();
      bool ok = graph_->SetSelection(selectionId_, selection);
      if (selection) selection->Shake();
      if (!ok) return false;
    }
  }
  // An axis on column 0 shows row numbers, so its labels are whole numbers; any other column may
  // hold fractions.
  graph_->AxisX().SetIntegerLabels(graph_->GetXColumn() == 0);
  graph_->AxisY().SetIntegerLabels(graph_->GetYColumn() == 0);
  return true;
}

void ScatterGramPlot::Draw(MvDC* dc) {
  if (!dc) return;
  // A minimised window gets the icon alone, and this works even before a graphic exists.
  if (dc->GetHWND() && IsIconic(dc->GetHWND())) {
    DrawIcon(dc->GetHDC(), 2, 2, LoadIcon("SCAT2_ICON_REGULAR"));
    return;
  }
  if (!graph_) return;
  // Label visibility and captions are read from the view again on each draw, so changes made there
  // appear without a reload. Redraw skips this step.
  if (ViewInfo* view = ViewInfoRef()) {
    graph_->SetAxisLabelsHidden(!view->AxisLabelsDisplayFlag());
    SetAxisCaptions(view->AxisLabelTypeScat());
  }
  graph_->DrawPlot(*dc);
}

void ScatterGramPlot::Redraw(MvDC* dc) {
  if (dc && graph_) graph_->DrawPlot(*dc);
}

void ScatterGramPlot::CursorMode() {
  if (MvPlot* plot = GetVSPlot()) plot->SetPlotCursorMode();
}

void ScatterGramPlot::SetAxisCaptions(ULONG labelType) {
  if (!graph_) return;
  NStringChar* texts = GenAxisLabelNames(labelType, false);
  if (!texts) return;
  // Text 0 is the x caption and text 1 the y caption; the list is released once both are handed
  // over. When no list is generated, the earlier captions stay.
  graph_->SetAxisCaptions(texts->Ref(0UL), texts->Ref(1UL));
  texts->ShakeTag();
}

void ScatterGramPlot::SetAxisLabelType(ULONG type, ViewVerbInfo* info) {
  if (!graph_) return;
  graph_->SetAxisLabelType(type);
  if (ViewInfo* view = ViewInfoRef()) view->AxisLabelTypeScat_Set(type);
  // Only an axis showing row numbers (column 0) is touched: type 1 gives its ticks the row names,
  // and any other type passes null to remove them. With x = 0 and y = 2, only the x axis changes.
  for (PlotAxis* axis : {&graph_->AxisX(), &graph_->AxisY()}) {
    bool index = axis == &graph_->AxisX() ? graph_->GetXColumn() == 0 : graph_->GetYColumn() == 0;
    if (index) axis->SetTickNames(type == 1 ? graph_->GetRowNames() : nullptr);
  }
  SetAxisCaptions(type);
  if (info) Draw(info->GetMvDC());
}

void ScatterGramPlot::SetPointLabelType(MvDC* dc, ULONG type) {
  if (ViewInfo* view = ViewInfoRef()) view->PtLabelTypeScat_Set(type);
  if (graph_) graph_->SetPointLabelType(type);
  Redraw(dc);
}

// Flips between a visible kind and its hidden partner, three lower: 4 goes to 1 and 1 back to 4,
// so numbers return as numbers. A value outside 0 to 5 becomes 0.
void ScatterGramPlot::TogglePointLabels(MvDC* dc) {
  if (!graph_) return;
  ULONG t = graph_->GetPointLabelType();
  ULONG next = t == 3 ? 0 : t == 0 ? 3 : t == 4 ? 1 : t == 1 ? 4 : t == 5 ? 2 : t == 2 ? 5 : 0;
  SetPointLabelType(dc, next);
}

void ScatterGramPlot::ToggleBlanks(MvDC* dc) {
  if (!graph_) return;
  graph_->ToggleBlanks();
  // The state is read back after the toggle, so the view stores what the graphic settled on.
  if (ViewInfo* view = ViewInfoRef()) view->BlankStateScat_Set(static_cast<ULONG>(graph_->GetBlankState()));
  Redraw(dc);
}

// Reacts to a selection broadcast. The graphic decides whether the broadcast name concerns it; if
// so, the plot data is loaded again. The changed flag starts from the view, may be altered by the
// graphic, and is stored back at the end.
void ScatterGramPlot::ModifySelections(ViewVerbInfo* info) {
  ViewInfo* view = ViewInfoRef();
  if (!graph_ || !info || !view) return;
  BroadcastPacket* packet = info->GetBroadcast();
  const char* n = packet && packet->GetText() ? packet->GetText()->Text() : nullptr;
  ULONG changed = view->SelectionsChanged() ? 1 : 0;
  DataType* selection = OwnSelection();
  bool invalidated = graph_->ModifySelections(info->GetMvDC(), n, changed, selection);
  if (selection) selection->Shake();
  if (invalidated) {
    // Apart from ClassVarActivated, the broadcast name is also tried as a selection key. If it
    // yields a number and the view allows it, the column names are retagged with that number
    // before the reload below.
    if (n && std::strcmp(n, "ClassVarActivated") != 0 && view->NamesXModAllowed()) {
      DataType* named = qemSELGet(GetHEXCLUDE(), n, GetSampleMap());
      if (Ulong* c = dynamic_cast<Ulong*>(named)) {
        MvNames* names = graph_->GetColNames();
        if (!names) err_PostMessage("Bad pXNames pointer in ScatterGramPlot::ModifySelections.");
        else RetagAxisNames(names, c->Get());
      }
      if (named) named->Shake();
    }
    SetPlotData();
  }
  view->SelectionsChangedMark(changed != 0);
}

void ScatterGramPlot::Print(ViewVerbInfo* info) {
  if (!graph_) return;
  // The printing flag is held only around DoPrint, and the print rectangle is restored only when
  // DoPrint reports success. The redraw afterwards needs an info to supply the device context.
  SetPrinting(true);
  if (MvChart* chart = qemGetActiveChart())
    if (chart->DoPrint()) graph_->RestorePrintRect();
  SetPrinting(false);
  if (info) Draw(info->GetMvDC());
}

void ScatterGramPlot::PrintPreview(ViewVerbInfo*) {
  if (!graph_) return;
  tagRECT r = graph_->GetPrintRect();
  if (MvChart* chart = qemGetActiveChart()) chart->DoPrintPreview(_IRC{r.left, r.top, r.right, r.bottom}, 1);
  graph_->RestorePrintRect();
  if (MvPlot* plot = GetVSPlot()) plot->InvalidatePlotRect();
}

// Runs a command by number. Null means it was carried out here, a Ulong carries an answer, and
// TryBaseClass hands the command on.
DataType* ScatterGramPlot::DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) {
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  auto flag = [](bool on) { return new Ulong(on ? 1 : 0); };
  // These cases only answer questions and cope with a missing graphic by answering 0. Cases 2 to 5
  // tell whether a setting would change: once command 17 has set scale type 0, case 2 answers 0
  // and case 3 answers 1.
  switch (n) {
    case 2: return flag(graph_ && graph_->GetScaleType() != 0);
    case 3: return flag(graph_ && graph_->GetScaleType() != 1);
    case 4: return flag(graph_ && graph_->GetPointScaling() != 0);
    case 5: return flag(graph_ && graph_->GetPointScaling() != 1);
    case 45: return new Ulong(info ? GetEnabled(info->GetMenuID()) : 0);
    case 94: return new Ulong(graph_ ? static_cast<ULONG>(graph_->GetDspSize()) : 0);
    case 39:
      if (!graph_ || !dc || !info) return new Ulong(0);
      return new Ulong(static_cast<ULONG>(graph_->GetBestSize(*dc, info->RefRect())));
    default: break;
  }
  // Everything below acts on the graphic, so without one the command goes to the base class.
  if (!graph_) return new TryBaseClass;
  switch (n) {
    case 17: graph_->SetScaleType(0), Draw(dc); break;
    case 64: graph_->SetScaleType(1), Draw(dc); break;
    case 68: graph_->SetPointScaling(0), Draw(dc); break;
    case 69: graph_->SetPointScaling(1), Draw(dc); break;
    case 33: graph_->EnablePrintTitle(); break;
    case 84: graph_->DisablePrintTitle(); break;
    case 56: if (graph_->GetAxisLabelType() != 1) SetAxisLabelType(1, info); break;
    case 60: if (graph_->GetAxisLabelType() != 2) SetAxisLabelType(2, info); break;
    case 57: SetPointLabelType(dc, 3), CursorMode(); break;
    case 61: SetPointLabelType(dc, 4), CursorMode(); break;
    case 112: SetPointLabelType(dc, 5), CursorMode(); break;
    // Hides the labels but keeps their kind: 4 becomes 1, 5 becomes 2 and names become 0, which
    // lets TogglePointLabels bring the same kind back.
    case 59: {
      ULONG t = graph_->GetPointLabelType();
      SetPointLabelType(dc, t == 4 ? 1 : t == 5 ? 2 : 0);
      CursorMode();
      break;
    }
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
    case 83: ModifySelections(info); break;
    case 92:
      if (info) {
        tagRECT r = graph_->GetPrintRect();
        info->SetRect(r.left, r.top, r.right, r.bottom);
      }
      break;
    case 93: if (info) info->SetNumPages(1); break;
    case 102: {
      // The zoom stack needs an entry before its top is read. The top is fetched after the host
      // call, so limits pushed through SetLimits by then are the ones drawn.
      if (graph_->ZoomEmpty()) graph_->InitZooms();
      AskHost("SetLimits");
      RPOINT lo, hi;
      graph_->GetZoomTop(lo, hi);
      if (dc) graph_->DrawZoom(*dc, lo, hi);
      break;
    }
    case 113: graph_->SetZoomMode(), CursorMode(); break;
    case 114: graph_->SetInfoMode(), CursorMode(); break;
    case 115: TogglePointLabels(dc), CursorMode(); break;
    case 116: graph_->SetSelectMode(), CursorMode(); break;
    case 117: ToggleBlanks(dc), CursorMode(); break;
    case 119: AskHost("Select2AxisDlg"); break;
    default: (void)verb; return new TryBaseClass;
  }
  return nullptr;
}

// Tells whether a menu verb is enabled, mostly by disabling the one that matches the current
// state. known turns false for a verb not handled here, and the returned false then carries no
// meaning. Without a graphic the states read as 0.
bool ScatterGramPlot::CommandEnabled(const char* verb, bool& known) {
  known = true;
  const ScatterGram* g = graph_;
  ULONG point = g ? g->GetPointLabelType() : 0, axis = g ? g->GetAxisLabelType() : 0;
  ULONG scale = g ? g->GetScaleType() : 0, points = g ? g->GetPointScaling() : 0;
  auto is = [verb](const char* name) { return std::strcmp(verb, name) == 0; };
  if (is("NamePtLabel")) return point != 3;
  if (is("NumPtLabel")) return point != 4;
  if (is("ClassPtLabel")) return point != 5;
  // Types 0 to 2 are already hidden, so there is something to hide only from 3 upwards.
  if (is("NoPtLabel")) return point > 2;
  if (is("NameLabel")) return axis != 1;
  if (is("NumLabel")) return axis != 2;
  if (is("RangeScaling")) return scale != 1;
  if (is("DataScaling")) return scale != 0;
  if (is("ScaleAllPts")) return points != 0;
  if (is("ScaleIncPts")) return points != 1;
  if (is("CreateExclude")) {
    ViewInfo* view = ViewInfoRef();
    return graph_ && view && graph_->CanCreateExclude(view->NamesTypeY());
  }
  if (is("NoClass")) return qemACGet() != 0;
  if (is("EditCopyEMF") || is("EditCopyEMFFile")) return IsMetafileCaptureAllowed();
  if (is("Exclude")) return false;
  known = false;
  return false;
}

ULONG ScatterGramPlot::GetEnabled(ULONG menuId) {
  return ViewMenuIdEnabled(menuId, [this](const char* verb, bool& known) { return CommandEnabled(verb, known); });
}

void ScatterGramPlot::ApplyPrefs() {
  if (graph_) ApplyPrefsTo(graph_);
}

void ScatterGramPlot::ApplyPrefsTo(ScatterGram* g) {
  static const char kSection[] = "2D Plot";
  ULONG colours[MvPlotData::kColors];
  // Starts from the graphic's current colours, so entries without a preference below survive
  // SetColors. Colour ids count from 1 and the array from 0, hence the minus one throughout.
  for (int e = 1; e <= MvPlotData::kColors; ++e) colours[e - 1] = g->GetColor(e);
  auto colour = [&](const char* key, COLORREF def) { return qemUserPrefColRefGet(kSection, key, def); };
  colours[MvPlotData::kBorderColor - 1] = colour("Border Color", 0x808080);
  colours[MvPlotData::kTickColor - 1] = colour("Border Color", 0x808080);
  ULONG grid = colour("Grid Color", 0x808080);
  ULONG interior = colour("Interior Color", 0xFFFFFF);
  colours[MvPlotData::kInteriorColor - 1] = interior;
  colours[MvPlotData::kExteriorColor - 1] = colour("Exterior Color", 0xC0C0C0);
  colours[MvPlotData::kRefLineColor - 1] = colour("Threshold Color", 0x00FF00);
  // A grid that is switched off is given the interior colour, so its lines merge with the
  // background; with the default preferences that is 0xFFFFFF.
  colours[MvPlotData::kGridColor - 1] = qemUserPrefBoolGet(kSection, "Grid On/Off", false) ? grid : interior;
  Font font;
  if (qemUserPrefFontGet(kSection, "Axis Labels", "0, 0, 128, -16, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial",
                         &font)) {
    colours[MvPlotData::kAxisLabelColor - 1] = font.GetColor();
    g->SetAxisLabelFont(font);
  }
  Font point;
  // Unlike the other three fonts, this one is applied whatever the read returns, and its colour
  // stays in the font instead of going into the colour array.
  qemUserPrefFontGet(kSection, "Point Labels", "255, 255, 0, -12, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", &point);
  g->SetPointLabelFont(point);
  Font tick;
  if (qemUserPrefFontGet(kSection, "Tick Labels", "0, 0, 128, -13, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial",
                         &tick)) {
    colours[MvPlotData::kTickLabelColor - 1] = tick.GetColor();
    g->SetTickLabelFont(tick);
  }
  Font info;
  if (qemUserPrefFontGet(kSection, "Factor Select Text",
                         "0, 128, 128, -8, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", &info)) {
    colours[MvPlotData::kInfoBoxColor - 1] = info.GetColor();
    g->SetInfoBoxFont(info);
  }
  // Comes after the font reads, since axis label, tick label and info box colours are taken from
  // those fonts.
  g->SetColors(colours);
  // A failed read answers a number far outside the bounds; the size then stays as it was.
  ULONG size = qemUserPrefUIntGet(kSection, "Point Size", "9/2/201");
  if (size >= 2 && size <= 201) g->SetPointSize(size);
  g->SetBitmapPointUsage(qemUserPrefBoolGet(kSection, "Point Drawing Style", false) ? 1 : 0);
}
