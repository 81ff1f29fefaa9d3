// The PCA driver's verbs (plot data on demand), its reference lines, the chosen count and the
// answers it gives about a result from the record.
#include <algorithm>
#include <new>

#include "grafon/plot/ref_line.h"
#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/pca.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/option_texts.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/pca/pca_alg.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/drivers/pca/pca_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kVerbSource[] = "PCAAlg::DoAlgVerb";
// 510 is twice 255, which lets MaxComponentsAllowed pass from halving to the fixed cap without a
// jump.
constexpr ULONG kMaxCount = 255;
constexpr ULONG kHalvingLimit = 510;

// Null for a null result, a result of another algorithm or one without a PCA record, which lets
// field fall back to its default.
PCAResTR* recordOf(BaseRes* result) {
  auto* res = dynamic_cast<PCARes*>(result);
  return res ? res->GetPCAResTR() : nullptr;
}

// One field of the record, read while holding a tag on it.
template <class T, class Get>
T field(BaseRes* result, T none, Get get) {
  // The value is copied out before the tag is removed, so get should return plain values and not
  // pointers into the record.
  PCAResTR* r = recordOf(result);
  if (!r) return none;
  const ULONG tag = r->Tag();
  T value = get(r);
  r->UnTag(tag);
  return value;
}

// A copy of a stored item (count 0, the caller's), as every verb answers; null when missing.
DataType* itemCopy(AlgResultID* id, const char* item) {
  // Verbs hand out a copy so that the receiver cannot change the stored item. An item that is no
  // matrix counts as missing.
  auto* m = id && qemAlgResAvailable(id, item, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, nullptr))
                                                        : nullptr;
  Matrix* copy = m ? new Matrix(m) : nullptr;
  return m && NoMemoryFor(copy, kVerbSource) ? nullptr : copy;
}

}  // namespace

// --- verbs ---

DataType* PCAAlg::RunMatrixAt(AlgResultID* id, ULONG which, ULONG count) {
  // The false flag asks for the run's engine, which the unchecked cast relies on. Without an
  // engine the verb has no data and answers null.
  auto* server = static_cast<IPcaRun*>(GetEngineObject(id, false));
  return server ? GenATLAlgRunResultMatrix(server, which, count) : nullptr;
}

// Same as RunMatrixAt for a prediction; GetPdtMatrix also refuses numbers above 255.
DataType* PCAAlg::PdtMatrixAt(AlgResultID* id, ULONG which, ULONG count) {
  auto* server = static_cast<IUPCAPredict*>(GetEngineObject(id, true));
  return server ? GetPdtMatrix(server, which, count) : nullptr;
}

// Sets the columns of hLambda and Error side by side. With 3 and 2 columns the table has 5,
// matching the names for a validated run. Without Error only the hLambda columns appear; without
// hLambda there is no table. The id must not be null, which DoAlgVerb has checked.
DataType* PCAAlg::FactorSelectTable(AlgResultID* id) {
  auto* lambda = qemAlgResAvailable(id, "hLambda", nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, "hLambda", nullptr))
                                                           : nullptr;
  auto* error = qemAlgResAvailable(id, "Error", nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, "Error", nullptr))
                                                         : nullptr;
  if (!lambda) return nullptr;
  const ULONG rows = lambda->GetRows(), a = lambda->GetCols(), b = error ? error->GetCols() : 0;
  auto* table = new Matrix(a + b, rows);
  if (NoMemoryFor(table, kVerbSource)) return nullptr;
  for (ULONG r = 1; r <= rows; ++r) {
    for (ULONG c = 1; c <= a; ++c) table->Set(c, r, lambda->Get(c, r));
    // Error may have fewer rows than hLambda; the rows beyond its end are marked missing. Without
    // Error b is 0, so the null pointer is not reached.
    for (ULONG c = 1; c <= b; ++c) table->Set(a + c, r, r <= error->GetRows() ? error->Get(c, r) : kMissing);
  }
  return table;
}

// Fetches the thresholds at the chosen factor count and turns each into a pair of lines. The
// caller owns the table. Null means no id, no thresholds or no memory.
RefLineTable* PCAAlg::GenOutlierRefLines(AlgResultID* id, bool prediction) {
  if (!id) return nullptr;
  const ULONG best = GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  // The prediction's thresholds come as one row, the run's as one column.
  Counted<DataType> t = Counted<DataType>::Hold(prediction ? PdtMatrixAt(id, PCA_PDT_THRESHOLDS, best)
                                                           : RunMatrixAt(id, PCA_MAT_THRESHOLDS, best));
  auto* thresholds = dynamic_cast<Matrix*>(t.get());
  if (!thresholds) return nullptr;
  auto* lines = new (std::nothrow) RefLineTable;
  if (NoMemoryFor(lines, kVerbSource)) return nullptr;
  const ULONG count = prediction ? thresholds->GetCols() : thresholds->GetRows();
  for (ULONG i = 1; i <= count; ++i) {
    const float value = prediction ? thresholds->Get(i, 1) : thresholds->Get(1, i);
    // The scatter plot can show any diagnostic on either axis, so each threshold is drawn twice:
    // upright at x = value for column i across, and level at y = value for column i upwards. Five
    // thresholds give ten lines.
    lines->add(value, 0.0f, 90.0f, i, kAnyColumn);
    lines->add(0.0f, value, 0.0f, kAnyColumn, i);
  }
  return lines;
}

// Maps a verb number to its data, which the caller owns. Run verbs go to the run engine,
// prediction verbs to the prediction server, and the rest copy stored items. An unknown verb or a
// null id gives null.
DataType* PCAAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG, ULONG a) {
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // Reading the count also writes it into the result's record, through GetOptimalComponents. That
  // is why some cases below call best and drop its answer.
  auto best = [&] { return GetOptimalComponents(root, 0); };
  switch (verb) {
    case 0: return RunMatrixAt(id, PCA_MAT_RESIDUALS, best());
    case 1: return RunMatrixAt(id, PCA_MAT_MODELLING_POWER, best());
    case 2: return RunMatrixAt(id, PCA_MAT_DIAGNOSTICS, best());
    case 3: return RunMatrixAt(id, PCA_MAT_ERROR_CONTRIBUTION, best());
    case 4:
    case 13: {
      RefLineTable* lines = GenOutlierRefLines(id, verb == 13);
      // The table changes hands only when the call accepts it; a refused one is deleted here. The
      // verb answers 1 even when there were no lines, so a plot without thresholds is still drawn.
      if (lines && !qemPDStackSetRefLines(lines)) delete lines;
      return new Ulong(1);
    }
    // Preprocessing comes before the factors, so the count passed is 0.
    case 5: return RunMatrixAt(id, PCA_MAT_PREPROCESSED_X, 0);
    case 6: return PdtMatrixAt(id, PCA_PDT_PREPROCESSED_X, 0);
    case 7: return RunMatrixAt(id, PCA_MAT_RECONSTRUCTED, best());
    case 8: return PdtMatrixAt(id, PCA_PDT_ERROR_CONTRIBUTION, best());
    case 9: best(); return itemCopy(id, "Standard Errors");
    case 10: return PdtMatrixAt(id, PCA_PDT_RESIDUALS, best());
    case 11: return PdtMatrixAt(id, PCA_PDT_RECONSTRUCTED, best());
    case 12: return PdtMatrixAt(id, PCA_PDT_DIAGNOSTICS, best());
    case 14: best(); return FactorSelectTable(id);
    case 15: best(); return itemCopy(id, "hVEigen");
    // Here the caller's argument picks the factor, unlike the total in verb 18, which uses the
    // chosen count.
    case 16: return RunMatrixAt(id, PCA_MAT_FACTOR_CONTRIBUTION, a);
    case 17: return PdtMatrixAt(id, PCA_PDT_FACTOR_CONTRIBUTION, a);
    case 18: return RunMatrixAt(id, PCA_MAT_SCORE_CONTRIBUTION, best());
    case 19: return PdtMatrixAt(id, PCA_PDT_SCORE_CONTRIBUTION, best());
    case 20: return itemCopy(id, "hLc");
    case 21: return itemCopy(id, "hVLoading");
    case 22: return itemCopy(id, "hLs");
    case 23: return itemCopy(id, "hVScore");
    case 24: return itemCopy(id, "hLs");
    default: return nullptr;
  }
}

// --- the chosen count and the limits ---

ULONG PCAAlg::GetOptimalComponents(ULONG resultHandle, ULONG) {
  // The workspace's best count is the source, and the record is brought into line on every call,
  // so later readers of the record see the same number. The second argument is not used.
  const ULONG best = GetBestI(resultHandle, 0);
  if (auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(resultHandle, nullptr, nullptr)))
    result->ThingySetting_Set(best);
  return best;
}

// Sets the workspace's count and the record's together, so the two cannot drift apart. Nothing
// happens when there is no record or it already holds this number; the answer is 1 in every case.
ULONG PCAAlg::ForceScriptBestI(AlgResultID* id, ULONG factors) {
  PCAResTR* r = id ? recordOf(id->GetBaseRes()) : nullptr;
  if (!r || factors == r->GetThingySetting()) return 1;
  SetBestI(id, factors, nullptr);
  if (auto* result = id->GetBaseRes()) result->ThingySetting_Set(factors);
  return 1;
}

// Half the samples, capped at what one byte holds: 20 samples allow 10 factors, 509 allow 254, and
// 510 or more allow 255.
ULONG PCAAlg::MaxComponentsAllowed(ULONG samples) { return samples < kHalvingLimit ? samples / 2 : kMaxCount; }

// Works out how many factors the data can carry under the current options. Without options, no
// samples are left out and the scaling counts as 0. Either output pointer may be null.
void PCAAlg::MaxComponentsForValidation(int samples, ULONG xVars, int* limit, int* reduction, void*) {
  PCAOptions* o = Current();
  const long leaveOut = o && o->GetValidation() != VALIDATING_NONE ? long(o->GetLeaveOut()) : 0;
  // Signed arithmetic with a floor of 0, so leaving out more samples than there are gives 0 and
  // not a huge count.
  const long m = std::max(0L, long(samples) - leaveOut);
  const long p = long(xVars);
  const SCALING s = o ? o->GetScaling() : static_cast<SCALING>(0);
  const bool centred = s == 1 || s == 2 || s == 5;
  if (limit) *limit = int(std::min(m, p));
  // Centring takes one dimension from the samples, which matters only when they are the tighter
  // limit. With 20 samples, 1 left out and 100 variables, the limit is 19 and the reduction 1;
  // with 10 variables they are 10 and 0.
  if (reduction) *reduction = centred && p >= m ? 1 : 0;
}

bool PCAAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                        ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  // The model uses only X columns, so the base check gets the range cut at the last one. With 50 X
  // variables, columns 40 to 60 are tested as 40 to 50, and a range starting at 51 skips that
  // check. Transforms may use columns beyond X, so they are tested with the full range.
  const ULONG xVars = qemGetNumIndepVars();
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}

// --- the record's answers ---

ULONG PCAAlg::GetMaxComponents(BaseRes* result) {
  // The plot builders take their factor count from here; 0 means there is no PCA record.
  return field(result, ULONG(0), [](PCAResTR* r) { return r->GetComponents(); });
}
bool PCAAlg::GetCalibTransfer(BaseRes* result) {
  return field(result, false, [](PCAResTR* r) { return r->GetCalibTransfer(); });
}
ULONG PCAAlg::GetLeaveOut(BaseRes* result) {
  return field(result, ULONG(0), [](PCAResTR* r) { return ULONG(r->GetLeaveOut()); });
}
SCALING PCAAlg::GetScaling(BaseRes* result) {
  return field(result, static_cast<SCALING>(0), [](PCAResTR* r) { return r->GetScaling(); });
}
// A missing record reads as no validation, so the callers need no separate test.
VALIDATING PCAAlg::GetValidation(BaseRes* result) {
  return field(result, VALIDATING_NONE, [](PCAResTR* r) { return r->GetValidation(); });
}
float PCAAlg::GetProbThreshold(BaseRes* result) {
  return field(result, 0.0f, [](PCAResTR* r) { return r->GetProbThreshold(); });
}
ROTATING PCAAlg::GetRotationType(BaseRes* result) {
  return field(result, ROTATING_NONE, [](PCAResTR* r) { return r->GetRotationType(); });
}
ULONG PCAAlg::GetRotateNum(BaseRes* result) {
  return field(result, ULONG(0), [](PCAResTR* r) { return ULONG(r->GetRotateNum()); });
}
bool PCAAlg::GetQthreshFlag(BaseRes* result) {
  return field(result, false, [](PCAResTR* r) { return r->GetQthreshFlag(); });
}

// Counted from the result's exclusion set at the time of the call, not from the record. 0 stands
// for no result, no exclusion set or a failed count.
ULONG PCAAlg::GetNumIncludedSamples(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? samples : 0;
}

// Same source and same fallback to 0 as the sample count above.
ULONG PCAAlg::GetNumIncludedXVars(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? xVars : 0;
}

void PCAAlg::InitPredictionPrefs() { InitPdtClassificationPrefs(); }
