// What qem asks of the frame: its topics and messages, and the openers of the dialogs they ask
// for. Each opener gives its dialog the frame as parent and the frame's module.
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/frame/mv_application.h"
#include "qem/workspace/main_table_functions.h"
#include "solvarine/dialogs/convert_slv_file_dlg.h"
#include "solvarine/dialogs/fill_with_val_dlg.h"
#include "solvarine/dialogs/find_miss_vals_dlg.h"
#include "solvarine/dialogs/goto_dlg.h"
#include "solvarine/dialogs/sort_dlg.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/chart_verb.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/text_string.h"
#include "velmar/data/ulong.h"

namespace {

// A name list the chart answers, with the caller's reference; null for anything else.
MvNames* chartNames(const char* verb) {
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

constexpr ULONG kRefreshKind = 2;

}  // namespace

void TLocaleFrame::AppAction(const char* topic, AppUpdateInfo* info) {
  const char* name = topic ? topic : "";
  const struct {
    const char* topic;
    void (TLocaleFrame::*open)();
  } openers[] = {{"EditSort", &TLocaleFrame::DoSortDlg},
                 {"FillWithValue", &TLocaleFrame::DoFillValueDlg},
                 {"FindMissingValsDlg", &TLocaleFrame::DoFindMissValsDlg},
                 {"EditGoto", &TLocaleFrame::DoGotoDlg},
                 {"SetLimits", &TLocaleFrame::DoSetLimits},
                 {"SelectMultiDlg", &TLocaleFrame::DoSelectMulti},
                 {"SelectCurvesDlg", &TLocaleFrame::DoSelectCurves}};
  for (const auto& o : openers)
    if (std::strcmp(name, o.topic) == 0) {
      (this->*o.open)();
      return;
    }
  if (std::strcmp(name, "Select2AxisDlg") == 0 || std::strcmp(name, "Select3AxisDlg") == 0) {
    DoSelect3Dlg(name[6] == '3');
    return;
  }
  ObjectManager* manager = GetObjectManager();
  if (std::strcmp(name, "DataChange") == 0) {
    if (manager) {
      AppUpdateInfo refresh{kRefreshKind, nullptr};
      manager->DoAction("COMMAND", &refresh);
    }
    UpdateTitle();
  } else if (manager) {
    manager->DoAction(name, info);
  }
}

DataType* TLocaleFrame::AppMessage(const char* message, DataType* data) {
  if (message && std::strcmp(message, "ConvertOldSlvMessage") == 0) return DoConvertSlvFileDlg(data);
  return nullptr;
}

DataType* TLocaleFrame::DoConvertSlvFileDlg(DataType* data) {
  auto* text = data && data->IsType(DT_TextString) ? dynamic_cast<TextString*>(data) : nullptr;
  if (!text) return nullptr;
  auto* message = new MvName(text->Text() ? text->Text() : "", 0);
  message->AddRef();
  int answer = ConvertSlvFileDlg(message, this, GetResModule()).Execute();
  message->Release();
  return new Ulong(answer == IDOK ? 1 : 0);
}

void TLocaleFrame::DoGotoDlg() {
  // With Shift held no position is prepared, so nothing is gone to.
  if (GetKeyState(VK_SHIFT) < 0) return;
  MvNames* rowNames = chartNames("GetRowNames");
  MvNames* columnNames = chartNames("GetColumnNames");
  MvNames* rowNumbers = chartNames("GetRowNumbers");
  MvNames* columnNumbers = chartNames("GetColumnNumbers");
  ULONG pair[2] = {0, 0};
  int answer = GotoDlg(pair, rowNames, columnNames, rowNumbers, columnNumbers, this, GetResModule()).Execute();
  for (MvNames* names : {rowNames, columnNames, rowNumbers, columnNumbers}) release(names);
  if (answer != IDOK) return;
  focusChart();
  SlvEditGoto(pair[0], pair[1]);
}

void TLocaleFrame::DoSortDlg() {
  Ulong* sorts = SlvGetSorts();
  if (!sorts) return;
  if (sorts->Get() != 0 && SortDlg(sorts, this, GetResModule()).Execute() == IDOK) {
    focusChart();
    SlvEditSort(sorts);
  }
  sorts->Release();
}

void TLocaleFrame::DoFillValueDlg() {
  float value = 0;
  if (FillWithValDlg(&value, this, GetResModule()).Execute() != IDOK) return;
  focusChart();
  SlvFillWithValue(value);
}

void TLocaleFrame::DoFindMissValsDlg() {
  BitArray2* cells = qemMissingValueFind();
  MvNames* columnNames = chartNames("GetColumnNames");
  MvNames* rowNames = chartNames("GetRowNames");
  ULONG pair[2] = {0, 0};
  int answer = FindMissValsDlg(pair, cells, columnNames, rowNames, this, GetResModule()).Execute();
  release(columnNames);
  release(rowNames);
  if (answer != IDOK) return;
  focusChart();
  SlvEditGoto(pair[0], pair[1]);
}

void TLocaleFrame::DoSelect3Dlg(bool) {}

void TLocaleFrame::DoSetLimits() {}

void TLocaleFrame::DoSelectMulti() {}

void TLocaleFrame::DoSelectCurves() {}
