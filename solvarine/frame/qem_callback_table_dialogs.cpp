// The callback object's openers of the data table's dialogs.
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/workspace/main_table_functions.h"
#include "solvarine/dialogs/fill_with_val_dlg.h"
#include "solvarine/dialogs/find_miss_vals_dlg.h"
#include "solvarine/dialogs/goto_dlg.h"
#include "solvarine/dialogs/sort_dlg.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/chart_verb.h"
#include "solvarine/frame/qem_callback.h"
#include "platform/owl/application.h"
#include "platform/owl/decorated_frame.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace {

// A name list the chart answers, with the caller's reference; null for anything else.
MvNames* chartNames(const char* verb) {
  // The chart's answer comes with a reference that passes to the caller, so each list obtained
  // here must be released once. An answer of another type is released on the spot.
  DataType* answer = SendChartVerb(verb, VerbRecordFill(), true);
  if (!answer) return nullptr;
  if (auto* names = dynamic_cast<MvNames*>(answer)) return names;
  answer->Release();
  return nullptr;
}

void release(MvNames* names) {
  if (names) names->Release();
}

void focusChart() {
  if (MvChart* chart = qemGetActiveChart()) chart->SetFocus();
}

}  // namespace

// The topic must not be null, since it is compared at once. True means that the topic was matched,
// even if the opener then found nothing to do.
bool SolvarineQEMCallBack::openTableDialog(const char* topic) {
  const struct {
    const char* topic;
    void (SolvarineQEMCallBack::*open)();
  } openers[] = {{"EditSort", &SolvarineQEMCallBack::DoSortDlg},
                 {"FillWithValue", &SolvarineQEMCallBack::DoFillValueDlg},
                 {"FindMissingValsDlg", &SolvarineQEMCallBack::DoFindMissValsDlg},
                 {"EditGoto", &SolvarineQEMCallBack::DoGotoDlg}};
  for (const auto& o : openers)
    if (std::strcmp(topic, o.topic) == 0) {
      (this->*o.open)();
      return true;
    }
  return false;
}

void SolvarineQEMCallBack::DoGotoDlg() {
  MvNames* rowNames = chartNames("GetRowNames");
  MvNames* columnNames = chartNames("GetColumnNames");
  MvNames* rowNumbers = chartNames("GetRowNumbers");
  MvNames* columnNumbers = chartNames("GetColumnNumbers");
  ULONG pair[2] = {0, 0};
  // The dialog writes the chosen position into the pair. Any of the four lists may be null, when
  // the chart did not answer with names.
  int answer = GotoDlg(pair, rowNames, columnNames, rowNumbers, columnNumbers, GetFrame(), GetApp()).Execute();
  // The lists are released before the answer is tested, so cancelling lets go of them too.
  for (MvNames* names : {rowNames, columnNames, rowNumbers, columnNumbers}) release(names);
  if (answer != IDOK) return;
  // The chart gets the focus back before the move is carried out.
  focusChart();
  SlvEditGoto(pair[0], pair[1]);
}

void SolvarineQEMCallBack::DoSortDlg() {
  Ulong* sorts = SlvGetSorts();
  if (!sorts) return;
  // With a count of 0 the test stops before the dialog is built, so nothing opens. Every path from
  // here reaches the release below.
  if (sorts->Get() != 0 && SortDlg(sorts, GetFrame(), GetApp()).Execute() == IDOK) {
    focusChart();
    SlvEditSort(sorts);
  }
  sorts->Release();
}

void SolvarineQEMCallBack::DoFillValueDlg() {
  float value = 0;
  // The value is used only after OK; a cancelled dialog leaves the table and the focus alone.
  if (FillWithValDlg(&value, GetFrame(), GetApp()).Execute() != IDOK) return;
  focusChart();
  SlvFillWithValue(value);
}

void SolvarineQEMCallBack::DoFindMissValsDlg() {
  BitArray2* cells = qemMissingValueFind();
  MvNames* columnNames = chartNames("GetColumnNames");
  MvNames* rowNames = chartNames("GetRowNames");
  ULONG pair[2] = {0, 0};
  // This dialog takes the column names before the row names, the reverse of GotoDlg. Both lists
  // have the same type, so the compiler would not notice a swap.
  int answer = FindMissValsDlg(pair, cells, columnNames, rowNames, GetFrame(), GetApp()).Execute();
  release(columnNames);
  release(rowNames);
  if (answer != IDOK) return;
  focusChart();
  // The pair is handed on in the same order as by the go-to command.
  SlvEditGoto(pair[0], pair[1]);
}
