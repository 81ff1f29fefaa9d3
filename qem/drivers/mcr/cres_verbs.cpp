// The MCR driver's verbs (plot data on demand) and the position a script forces.
#include "interfaces/algservers/mcr.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/mcr/cres_alg.h"
#include "qem/drivers/mcr/cres_results.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"

namespace {

// Null comes back for a null id and also for a base result that is not a CRESRes, so callers test
// one pointer before touching the record.
MCRResTR* recordOf(AlgResultID* id) {
  auto* res = id ? dynamic_cast<CRESRes*>(id->GetBaseRes()) : nullptr;
  return res ? res->GetAlgResTR() : nullptr;
}

// Availability is asked before the item is fetched, so an item the result lacks gives null.
DataType* storedItem(AlgResultID* id, const char* item) {
  return qemAlgResAvailable(id, item, nullptr) ? qemGetAlgResult(id, item, nullptr) : nullptr;
}

// The array is destroyed on every path, including a failed call that still handed one back, so
// callers must not use it afterwards.
DataType* matrixFrom(HRESULT hr, SAFEARRAY* values, ULONG cols, ULONG rows) {
  DataType* made = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return made;
}

// Row i of m holds (i - 1)/(m - 1) - 0.5: the positions from the inner to the outer bound
// centred on the mean.
DataType* solutionSelectCurve(ULONG m) {
  // Without positions there is no curve, and no matrix of zero rows is allocated.
  if (m == 0) return nullptr;
  auto* curve = new Matrix(1, m);
  if (NoMemoryFor(curve, "CResAlg::DoAlgVerb")) return nullptr;
  // With m = 21, row 1 gets -0.5, row 11 gets 0 and row 21 gets 0.5. A single position gets 0,
  // since m - 1 would divide by zero.
  for (ULONG i = 1; i <= m; ++i)
    curve->Set(1, i, m > 1 ? float(i - 1) / float(m - 1) - 0.5f : 0.0f);
  return curve;
}

}  // namespace

// The false asks for the run's engine, where PredictMatrixAt passes true for the prediction
// server. A result without that engine gives null here.
DataType* CResAlg::EngineMatrixAt(AlgResultID* id, ULONG which, ULONG source, ULONG count) {
  auto* engine = static_cast<IUSMCRRun*>(GetEngineObject(id, false));
  if (!engine) return nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = engine->GetBoundedResultMatrix(BYTE(which), source, count, &cols, &rows, &values);
  return matrixFrom(hr, values, cols, rows);
}

DataType* CResAlg::PredictMatrixAt(AlgResultID* id, ULONG which, ULONG count) {
  auto* server = static_cast<IUSMCRPredict*>(GetEngineObject(id, true));
  if (!server) return nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = server->GetPredictMatrix(BYTE(which), count, &cols, &rows, &values);
  return matrixFrom(hr, values, cols, rows);
}

DataType* CResAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG index, ULONG) {
  if (!id) return nullptr;
  // The record's position, not a pick stored under the chosen-factor key.
  auto chosen = [&] { return GetOptimalComponents(id->GetAlgResRootHDtm(), 0); };
  // Because chosen is a lambda, the position is looked up only for verbs 4, 5, 9 and 11, which
  // pass it on.
  switch (verb) {
    case 0: return storedItem(id, "CurveResEigenval");
    case 1: return storedItem(id, "CurveResLoading");
    case 2: return storedItem(id, "CurveResScore");
    case 3: return storedItem(id, "CurveResNormalizedScore");
    case 4: return EngineMatrixAt(id, MCR_MAT_PROFILES, 0, chosen());
    case 5: return EngineMatrixAt(id, MCR_MAT_AMOUNTS, 0, chosen());
    case 6: return solutionSelectCurve(GetOptimalSolution(id->GetBaseRes()));
    case 7: return EngineMatrixAt(id, MCR_MAT_BOUND_PROFILES, index, 0);
    // Only the two bound verbs read index, as the source; they pass 0 in place of a position.
    case 8: return EngineMatrixAt(id, MCR_MAT_BOUND_AMOUNTS, index, 0);
    case 9: return EngineMatrixAt(id, MCR_MAT_RESIDUALS, 0, chosen());
    case 10: return PredictMatrixAt(id, MCR_PDT_NORMALIZED_SCORES, 0);
    case 11: return PredictMatrixAt(id, MCR_PDT_AMOUNTS, chosen());
    default: return nullptr;
  }
}

// Returns 1 when the result stands at the position afterwards and 0 when nothing was changed.
ULONG CResAlg::ForceScriptBestI(AlgResultID* id, ULONG position) {
  MCRResTR* r = recordOf(id);
  if (!r) return 0;
  // This test comes before the engine is needed, so a result without a run engine can still
  // confirm its own position.
  if (position == r->GetThingySetting()) return 1;
  // Position 0 would be taken by the engine as its own optimal one; only 1 to the count are
  // positions a result can hold.
  if (position == 0 || position > r->GetOptimalSolution()) return 0;
  // The profiles serve only as a probe that the engine can deliver this position. The record is
  // changed after they arrive, so a failed fetch leaves the old position in place.
  Counted<DataType> profiles = Counted<DataType>::Hold(EngineMatrixAt(id, MCR_MAT_PROFILES, 0, position));
  if (!profiles) return 0;
  SetBestI(id, position, nullptr);
  r->SetThingySetting(BYTE(position));
  return 1;
}
