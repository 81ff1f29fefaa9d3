// The PCR driver's verbs (plot data on demand) of a calibration, the outlier-threshold lines and
// the factor count a script chooses.
#include <new>
#include <string>
#include <vector>

#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/pcr.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/pcr_alg.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kVerbSource[] = "PCRAlg::DoAlgVerb";

// The values are the verb numbers that DoAlgVerb receives. The unassigned names count up from 0,
// so kFetchXPreprocessed is 8 and kGetLoadings is 13. Inserting a name among them would renumber
// the ones after it.
enum Verb : ULONG {
  kBuildFacSel, kBuildYFit, kBuildOutD, kBuildXRes, kBuildRegression, kBuildXReconstructed,
  kBuildCorrelationSpectrum, kBuildModRes, kFetchXPreprocessed, kFetchPdtXPreprocessed, kFetchXScores,
  kBuildYFitPlotDesc, kBuildOutDPlotDesc, kGetLoadings, kBuildContributionScores = 25, kComputeXosc = 27
};

// A copy (count 0, the caller's) of Y y's stored matrix, as every verb answers; null when missing.
Matrix* storedCopy(AlgResultID* id, const char* item, ULONG y) {
  const std::string sub = std::to_string(y);
  // The sub-result's name is the Y number in decimal. Availability is tested before the fetch, and
  // the cast turns a stored item that is not a matrix into null.
  auto* m = id && qemAlgResAvailable(id, item, sub.c_str()) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, sub.c_str()))
                                                            : nullptr;
  Matrix* copy = m ? new Matrix(m) : nullptr;
  // Memory is checked only when there was something to copy, so a missing item gives null without
  // an out-of-memory error.
  return m && NoMemoryFor(copy, kVerbSource) ? nullptr : copy;
}

// Unlike storedCopy, this hands out the result's own matrix. Callers may read it but must not
// release or change it.
Matrix* stored(AlgResultID* id, const char* item, ULONG y) {
  const std::string sub = std::to_string(y);
  return id && qemAlgResAvailable(id, item, sub.c_str()) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, sub.c_str()))
                                                         : nullptr;
}

// Column 1 of m as a new vector of its own.
Vector* firstColumn(Matrix* m) {
  if (!m || m->GetCols() < 1) return nullptr;
  auto* v = new Vector(m->GetRows(), 0);
  if (NoMemoryFor(v, kVerbSource)) return nullptr;
  for (ULONG r = 1; r <= m->GetRows(); ++r) v->Set(r, m->Get(1, r));
  return v;
}

// Verbs that produce an effect instead of data answer with this value, because null would read as
// a failure.
DataType* one() {
  auto* u = new Ulong(1);
  return NoMemoryFor(u, kVerbSource) ? nullptr : u;
}

}  // namespace

// Callers number the Ys from 1 and the server from 0, so Y 2 is asked for as 1. Y 0 is refused
// first, since subtracting 1 from an unsigned zero would wrap to a huge index.
DataType* PCRAlg::RunItemAt(AlgResultID* id, ULONG which, ULONG y, ULONG count) {
  auto* server = static_cast<IUPCRRun*>(GetEngineObject(id, false));
  return server && y ? GetRunItem(server, which, y - 1, count) : nullptr;
}

// A stored copy takes precedence, and the engine is asked only when the result does not keep the
// item.
DataType* PCRAlg::StoredOrRun(AlgResultID* id, const char* item, ULONG which, ULONG y, ULONG count) {
  if (Matrix* copy = storedCopy(id, item, y)) return copy;
  return RunItemAt(id, which, y, count);
}

DataType* PCRAlg::OutlierLinesVerb(AlgResultID* id, ULONG y, bool prediction) {
  RefLineTable* lines = GenOutlierThresholdLines(id, y, prediction);
  // A table that the plot stack does not accept is deleted here.
  if (lines && !qemPDStackSetRefLines(lines)) delete lines;
  return lines || prediction ? one() : nullptr;
}

DataType* PCRAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG a, ULONG b) {
  if (!id) return nullptr;
  // The lookup is a lambda so that only the verbs needing the optimal factor count of Y a pay for
  // it. Stored items and the preprocessed X do without.
  auto factors = [&] { return GetOptimalFactors(id, a); };
  switch (verb) {
    case kBuildFacSel: return RunItemAt(id, PCR_MAT_FACTOR_SELECT, a, factors());
    case kBuildYFit: return RunItemAt(id, PCR_MAT_Y_FIT, a, factors());
    case kBuildOutD: return RunItemAt(id, PCR_MAT_OUTLIER_DIAGNOSTICS, a, factors());
    case kBuildXRes: return RunItemAt(id, PCR_MAT_X_RESIDUALS, a, factors());
    case kBuildRegression: return RunItemAt(id, PCR_MAT_REGRESSION, a, factors());
    case kBuildXReconstructed: return RunItemAt(id, PCR_MAT_X_RECONSTRUCTED, a, factors());
    case kBuildCorrelationSpectrum: return RunItemAt(id, PCR_MAT_CORRELATION, a, factors());
    // Y and count are fixed, so the caller's a has no effect on this verb.
    case kFetchXPreprocessed: return RunItemAt(id, PCR_MAT_PREPROCESSED_X, 1, 0);
    case kFetchXScores: return storedCopy(id, "Score", a);
    case kBuildYFitPlotDesc: return one();
    case kBuildOutDPlotDesc: return OutlierLinesVerb(id, a, false);
    case kGetLoadings: return storedCopy(id, "V", a);
    // The factor count comes from the caller's b here, not from the optimum.
    case kBuildContributionScores: return RunItemAt(id, PCR_MAT_CONTRIBUTION_SCORES, a, b);
    case kComputeXosc: return StoredOrRun(id, "DOSCcorrectedX", PCR_MAT_X_OSC, a, 0);
    // 7, 9, 16, 29 give nothing; the prediction builders wait for the prediction server.
    default: return nullptr;
  }
}

RefLineTable* PCRAlg::GenOutlierThresholdLines(AlgResultID* id, ULONG y, bool prediction) {
  if (!id || !y) return nullptr;
  const ULONG f = GetOptimalFactors(id, y);
  Counted<Vector> values;
  if (prediction) {
    return nullptr;  // no prediction server yet
  } else if (Matrix* table = stored(id, "OutlierDiagThresholds", y)) {
    // Rows of the stored table are factor counts from 1. With f = 3, the thresholds are Get(1, 3),
    // Get(2, 3) and so on across the row. A count outside the table gives no lines.
    if (f < 1 || f > table->GetRows()) return nullptr;
    values = Counted<Vector>::Hold(new Vector(table->GetCols(), 0));
    if (values)
      for (ULONG c = 1; c <= table->GetCols(); ++c) values->Set(c, table->Get(c, f));
  } else {
    // The server answers for one factor count, with the thresholds down a column, so column 1 is
    // read instead of a row.
    Counted<Matrix> item = Counted<Matrix>::Hold(static_cast<Matrix*>(RunItemAt(id, PCR_MAT_OUTLIER_THRESHOLDS, y, f)));
    values = Counted<Vector>::Hold(firstColumn(item.get()));
  }
  if (!values) return nullptr;
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, "PCRAlg::GenOutlierThresholdLines")) return nullptr;
  AddOutlierThresholdLines(lines, values.get(), prediction);
  return lines;
}

ULONG PCRAlg::ForceScriptBestI(AlgResultID* id, ULONG factors) {
  if (!id) return 0;
  // The answer is 1 for success and 0 for failure. When Y 1 already uses this count there is
  // nothing to change.
  if (factors == GetOptimalFactors(id, 1)) return 1;
  // The selection matrix itself is not used beyond the null test. The request is made so that the
  // server's optimum can be read afterwards.
  Counted<Matrix> select = Counted<Matrix>::Hold(static_cast<Matrix*>(RunItemAt(id, PCR_MAT_FACTOR_SELECT, 1, factors)));
  if (!select) return 0;
  auto* server = static_cast<IUPCRRun*>(GetEngineObject(id, false));
  Counted<Vector> best = Counted<Vector>::Hold(GetOptimalFactorVector(server));
  // The choice counts only if the server now reports it for Y 1. If 4 factors were asked for and
  // it reports 3, the answer is 0 and the stored count stays as it was.
  if (!best || best->Size() < 1 || ULONG(best->Get(1)) != factors) return 0;
  // The count is written both through SetBestI and into the sub-result of Y 1, so that the two
  // agree. Other Ys are not touched.
  SetBestI(id, factors, "1");
  if (auto* sub = dynamic_cast<BaseRes*>(qemGetAlgResult(id, "1", nullptr))) sub->ThingySetting_Set(factors);
  return 1;
}
