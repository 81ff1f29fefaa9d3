/*
 * Points the plot descriptor at a child of the result root chosen by name, or adds the given data
 * when no child qualifies.
 */
#include "qem/algorithms/result_plot_data.h"

#include "qem/algorithms/alg_result_id.h"
#include "qem/charts/charts_functions.h"
#include "qem/workspace/datum.h"

bool AddResultPlotData(AlgResultID* id, DataType* data, const char* name) {
  Datum* root = id->GetAlgResRootDatum();
  for (ULONG k = 0; root && k < root->NumChildren(); ++k) {
    Datum* kept = root->Child(k);
    // A child of that name whose data is null is passed over and the search goes on.
    if (kept->AreYou(name) && kept->GetData()) return qemPDStackSetDataDatum(kept, nullptr, nullptr);
  }
  return qemPDStackAddData(data, id->GetAlgResRootHDtm(), name, 0, nullptr);
}
