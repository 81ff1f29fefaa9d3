/*
 * Sends one verb to the active chart, with a record made for that call when a fill is given, and
 * settles the references on record and answer.
 */
#include "solvarine/frame/chart_verb.h"

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/views/view_verb_info.h"
#include "velmar/data/data_type.h"

DataType* SendChartVerb(const char* verb, const VerbRecordFill& fill, bool keepAnswer) {
  MvChart* chart = qemGetActiveChart();
  if (!chart) return nullptr;
  ViewVerbInfo* record = nullptr;
  if (fill) {
    record = new ViewVerbInfo;
    if (!record) return nullptr;
    record->AddRef();
    // Set before the fill runs, so a fill can still change it.
    record->SetFetchDCFlag(true);
    fill(*record);
  }
  DataType* answer = chart->DoVerb(verb, record);
  if (record) record->Release();
  if (!answer) return nullptr;
  if (keepAnswer) {
    answer->AddRef();
    return answer;
  }
  answer->Shake();
  return nullptr;
}
