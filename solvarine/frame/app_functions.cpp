/*
 * Passes requests from the main program on to qem and to the active chart. Many functions hand
 * their arguments straight to one qem function; the editing and printing verbs go through
 * SendChartVerb, with their values written into the verb's record by a small fill function. Print
 * set-up and the plot limits call the active chart directly and test for null on the way. Nothing
 * is cached here: the application, the object manager and the chart are looked up again at each
 * call.
 */
#include "solvarine/frame/app_functions.h"

#include "grafon/plot/point_graph.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "solvarine/frame/chart_verb.h"
#include "solvarine/frame/menu_model.h"
#include "solvarine/frame/qem_callback.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/ulong.h"

namespace {

// The object manager's "COMMAND" kinds.
constexpr ULONG kCommandRefresh = 2;

}  // namespace

MvApplication* SlvGetApp() { return qemApp(); }

const char* SlvGetStr(unsigned number) { return qemLangStr(number); }

ObjectManager* GetObjectManager() {
  // Another host's bridge holds no object manager.
  auto* callback = dynamic_cast<SolvarineQEMCallBack*>(SlvGetApp());
  // The cast gives null for a null application too, so a missing application and a foreign one end
  // the same way.
  return callback ? callback->GetObjectManager() : nullptr;
}

void UpdateObjectManager() {
  ObjectManager* manager = GetObjectManager();
  if (!manager) return;
  AppUpdateInfo info{kCommandRefresh, nullptr};
  manager->DoAction("COMMAND", &info);
}

void SlvCreateEmptyDataset() { qemCreateEmptyDataset(); }

void SlvActivateSoloClassVar() {
  // Class variables count from 1 here; 0 stands for none, as in SlvNoClass.
  if (qemGetNumClassVars() == 1) qemACActivate(1);
}

void SlvNoClass() {
  qemACActivate(0);
  SlvUpdateMenuStates();
}

ULONG SlvGetXclSetXVarTotal(const char* subsetName) { return subsetName ? qemGetNumIndepVarsIncluded(subsetName) : 0; }

ULONG SlvGetXclSetSmplTotal(const char* subsetName) { return subsetName ? qemGetNumSamplesIncluded(subsetName) : 0; }

ULONG SlvGetAlgOptsDlgNumCtrls(const char* alg) { return qemAlgOptGetDlgNumCtrls(alg); }

const ULONG* SlvGetAlgOptsDlgCtrlList(const char* alg) { return qemAlgOptGenDlgCtrlList(alg); }

bool SlvSetAlgOptData(const char* alg, ULONG control, DlgCtrlData* data) {
  return qemAlgOptSetData(alg, control, data);
}

void SlvUpdateAlgOptData(const char* alg, ULONG control, DlgCtrlData* data, ULONG first, ULONG second, int* enabled,
                         MvName* xclName) {
  qemAlgOptUpdateData(alg, control, data, first, second, enabled, xclName);
}

List* SlvAlgOptActionIndicated(const char* alg, ULONG control, ULONG value) {
  return qemGenAlgOptActionsIndicated(alg, control, value);
}

List* SlvAlgCtrlSelectAction(const char* alg, ULONG control, ULONG value, const char* text) {
  return qemGenAlgCtrlSelectAction(alg, control, value, text);
}

bool SlvSetAlgOptions(const char* alg, Options* options) { return qemAlgOptSet(alg, options); }

Options* SlvGetDebugAlgOptions(ULONG) { return nullptr; }

// Both numbers are cast to signed 32 bits, so (12, 3) travels as 12, 3, 0, 0 and 0xFFFFFFFF as -1.
void SlvEditGoto(ULONG first, ULONG second) {
  // The point travels in the first two values of the record's rectangle.
  SendChartVerb(
      "EditGoto",
      [first, second](ViewVerbInfo& r) { r.SetRect(static_cast<int32_t>(first), static_cast<int32_t>(second), 0, 0); },
      false);
}

void SlvFillWithValue(float value) {
  SendChartVerb("FillWithValue", [value](ViewVerbInfo& r) { r.SetFillValue(value); }, false);
}

Ulong* SlvGetSorts() {
  // The empty fill sends the verb with no record, and true keeps the answer, so this function
  // holds a reference that it must hand on or release.
  DataType* answer = SendChartVerb("GetSorts", VerbRecordFill(), true);
  if (!answer) return nullptr;
  // Anything but the view's sort word offers no sort.
  if (answer->IsType(DT_Ulong)) return static_cast<Ulong*>(answer);
  answer->Release();
  return nullptr;
}

void SlvEditSort(Ulong* sorts) {
  if (!sorts) return;
  // The value is read out first, so the fill captures a plain number and the caller's reference to
  // sorts is left as it was.
  ULONG type = sorts->Get();
  SendChartVerb("EditSort", [type](ViewVerbInfo& r) { r.SetSortType(type); }, false);
}

void SlvPrint() {
  // This fill does nothing but is not empty, so the verb still carries a record with its fetch
  // flag set, where SlvPrintPreview sends none.
  SendChartVerb("Print", [](ViewVerbInfo&) {}, false);
}

void SlvPrintPreview() { SendChartVerb("PrintPreview", VerbRecordFill(), false); }

int SlvPrintSetup() {
  MvChart* chart = qemGetActiveChart();
  return chart ? chart->PrintSetup() : 0;
}

bool SlvGetPlotLimits(RPOINT& lower, RPOINT& upper) {
  MvChart* chart = qemGetActiveChart();
  MvPlot* plot = chart ? chart->GetShowingPlot() : nullptr;
  if (!plot) return false;
  plot->GetLimits(lower, upper);
  return true;
}

void SlvSetPlotLimits(const RPOINT& lower, const RPOINT& upper) {
  MvChart* chart = qemGetActiveChart();
  // Without a chart or a showing plot the new limits are dropped silently.
  if (MvPlot* plot = chart ? chart->GetShowingPlot() : nullptr) plot->SetLimits(lower, upper);
}
