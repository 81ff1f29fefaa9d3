// The PLS driver's verbs (plot data on demand): those every factor regression has, and its own
// NIPALS builders 29 to 32; its outlier-threshold lines and the factor count a script chooses.
#include <string>

#include "interfaces/algservers/pls.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/pls/pls_alg.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr ULONG kMatrixViewClass = 2;

// The values run on from 29, so the last three are 30, 31 and 32; they must match the positions in
// the driver's verb list.
enum OwnVerb : ULONG { kGetNipalsScores = 29, kGetNipalsLoadings, kBuildNipalsXRes, kBuildNipalsXResPlotDesc };

// The answer of a verb that sets up a view and has no data to return: the number 1, or null when
// memory runs out.
DataType* one() {
  auto* u = new Ulong(1);
  return NoMemoryFor(u, "PLSAlg::DoAlgVerb") ? nullptr : u;
}

}  // namespace

// For the NIPALS verbs a is the Y, counted from 1. StoredOrRun answers from the stored item and
// turns to the run server only when there is none, asking at the optimal factor count of that Y.
DataType* PLSAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG a, ULONG b) {
  if (!id) return nullptr;
  switch (verb) {
    case kGetNipalsScores:
      return StoredOrRun(id, "Scores Nipals", PLS_MAT_NIPALS_SCORES, a, GetOptimalFactors(id, a));
    case kGetNipalsLoadings:
      return StoredOrRun(id, "Loading Nipals", PLS_MAT_NIPALS_LOADINGS, a, GetOptimalFactors(id, a));
    // Answers 1 even when the view was left as it was.
    case kBuildNipalsXResPlotDesc: SetNipalsXResViewInfo(id); return one();
    // 31 gives nothing.
    default: return RegressionVerb(verb, id, a, b);
  }
}

// View information that already exists is kept, so a repeated call changes nothing. Missing
// variable or sample names leave that axis without names, but its name type is still set.
void PLSAlg::SetNipalsXResViewInfo(AlgResultID* id) {
  if (!id || qemPDViewInfo()) return;
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(kMatrixViewClass));
  if (NoMemoryFor(view.get(), "PLSAlg::SetNipalsXResViewInfo")) return;
  Counted<MvNames> variables = Counted<MvNames>::Hold(qemGenInclXVarNames(id->GetHXcl()));
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
  if (variables) view->AxisNamesXShareContents(variables.get());
  view->NamesTypeXSet(LNT_Variables);
  if (samples) view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  view->EditPermitted(false);
  qemPDViewInfoUpdate(view.get());
}

RefLineTable* PLSAlg::GenOutlierThresholdLines(AlgResultID* id, ULONG y, bool prediction) {
  return RegressionThresholdLines(id, y, prediction);
}

ULONG PLSAlg::ForceScriptBestI(AlgResultID* id, ULONG factors) { return ForceBestFactors(id, factors); }
