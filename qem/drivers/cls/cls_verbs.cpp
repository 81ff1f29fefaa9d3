// The CLS driver's verbs (plot data on demand, always at the chosen baseline) and the baseline a
// script forces.
#include <string>

#include "interfaces/algservers/cls.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/charts_functions.h"
#include "qem/drivers/cls/cls_alg.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "grafon/plot/ref_line_table.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kVerbSource[] = "CLSAlg::DoAlgVerb";

// Returns the matrix that the result itself holds, so callers read it or copy it and do not
// release it. An absent item and one of another type both give null.
Matrix* storedMatrix(AlgResultID* id, const char* item) {
  return qemAlgResAvailable(id, item, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, item, nullptr)) : nullptr;
}

// A copy of the first columns of a stored matrix (all when columns is 0), or null.
DataType* storedCopy(AlgResultID* id, const char* item, ULONG columns = 0) {
  Matrix* m = storedMatrix(id, item);
  if (!m) return nullptr;
  // For a matrix of 4 columns, a request for 1 gives 1, while 0 or 9 gives all 4.
  const ULONG cols = columns && columns < m->GetCols() ? columns : m->GetCols();
  auto* copy = new Matrix(cols, m->GetRows());
  if (NoMemoryFor(copy, kVerbSource)) return nullptr;
  for (ULONG c = 1; c <= cols; ++c)
    for (ULONG r = 1; r <= m->GetRows(); ++r) copy->Set(c, r, m->Get(c, r));
  return copy;
}

// Takes over the matrix it is given: the original is let go once the transpose exists. Null, or
// anything that is not a matrix, comes back as it was.
DataType* transposed(DataType* made) {
  auto* m = dynamic_cast<Matrix*>(made);
  if (!m) return made;
  Counted<Matrix> held = Counted<Matrix>::Hold(m);
  return m->GenTrueTranspose();
}

}  // namespace

// Asks the run server or the prediction server for one matrix, which becomes the caller's. which
// has to come from the family that belongs to the flag, CLS_PDT_ for a prediction and CLS_RES_
// otherwise.
DataType* CLSAlg::ServerMatrix(AlgResultID* id, bool prediction, ULONG which, ULONG argument, ULONG baseline) {
  // The static_casts below rest on this call getting the same flag, since the two interfaces are
  // unrelated types to them.
  IUnknown* server = id ? GetEngineObject(id, prediction) : nullptr;
  if (!server) return nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr =
      prediction ? static_cast<IUCLSPredict*>(server)->GetResult(BYTE(which), argument, baseline, &cols, &rows, &values)
                 : static_cast<IUCLSRun*>(server)->GetResult(BYTE(which), argument, baseline, &cols, &rows, &values);
  DataType* made = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, DT_Matrix, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return made;
}

// Puts the outlier limits of the chosen baseline on the plot as reference lines. A run uses the
// stored thresholds if they cover that baseline; a prediction, or a result without them, asks the
// server.
DataType* CLSAlg::ReferenceLinesVerb(AlgResultID* id, bool prediction) {
  const ULONG c = GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  float t[kDiagnostics] = {};
  bool known = false;
  Matrix* stored = prediction ? nullptr : storedMatrix(id, "OutlierDiagThresholds");
  if (stored && c <= stored->GetRows() && stored->GetCols() >= kDiagnostics) {
    // The stored matrix has diagnostics as columns and baselines as rows; the server's answer
    // below has the diagnostics down its first column, hence the swapped indices.
    for (ULONG k = 1; k <= kDiagnostics; ++k) t[k - 1] = stored->Get(k, c);
    known = true;
  } else {
    Counted<DataType> answer = Counted<DataType>::Hold(
        ServerMatrix(id, prediction, prediction ? ULONG(CLS_PDT_THRESHOLDS) : ULONG(CLS_RES_THRESHOLDS), 0, c));
    auto* m = dynamic_cast<Matrix*>(answer.get());
    if (m && m->GetCols() >= 1 && m->GetRows() >= kDiagnostics) {
      for (ULONG k = 1; k <= kDiagnostics; ++k) t[k - 1] = m->Get(1, k);
      known = true;
    }
  }
  RefLineTable* lines = known ? GenThresholdLines(t, kDiagnostics) : nullptr;
  // Refused lines still belong to this function and are deleted here; accepted ones are left to
  // the plot stack.
  if (lines && !qemPDStackSetRefLines(lines)) delete lines;
  // The 1 reports that the verb ran, even when no thresholds were found and no lines were set.
  auto* done = new Ulong(1);
  return NoMemoryFor(done, kVerbSource) ? nullptr : done;
}

DataType* CLSAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG a, ULONG) {
  if (!id) return nullptr;
  // A lambda, so the baseline is looked up just for the verbs that need it.
  auto chosen = [&] { return GetOptimalComponents(id->GetAlgResRootHDtm(), 0); };
  switch (verb) {
    case 0: {
      const ULONG c = chosen();
      // With validation the residuals come from the result, where names count from 0: baseline 1
      // is "XresVal0". Without it no such item was stored, and the server is asked with the number
      // from 1.
      if (GetValidation(id->GetBaseRes()) != VALIDATING_NONE)
        return storedCopy(id, ("XresVal" + std::to_string(c - 1)).c_str());
      return ServerMatrix(id, false, CLS_RES_X_RESIDUALS, 0, c);
    }
    case 1: return ServerMatrix(id, false, CLS_RES_Y_FIT, a, chosen());
    case 2: return ServerMatrix(id, false, CLS_RES_BOUNDED_PURE, a, chosen());
    case 3: return transposed(ServerMatrix(id, false, CLS_RES_ERRORS, 0, chosen()));
    case 4: return ServerMatrix(id, false, CLS_RES_REGRESSION, a, chosen());
    case 5: return ServerMatrix(id, false, CLS_RES_OUTLIERS, a, chosen());
    // Column 1 alone is plotted; the other columns of the item are left out of the copy.
    case 6: return storedCopy(id, "ModelResidualEtc", 1);
    case 11: return ReferenceLinesVerb(id, false);
    case 12:
      return qemAlgResAvailable(id, "CLSPredBaselineSelect", nullptr)
                 ? qemGetAlgResult(id, "CLSPredBaselineSelect", nullptr)
                 : nullptr;
    case 13: {
      auto* done = new Ulong(1);
      return NoMemoryFor(done, kVerbSource) ? nullptr : done;
    }
    case 14: return ServerMatrix(id, true, CLS_PDT_X_RESIDUALS, 0, chosen());
    case 15: return ServerMatrix(id, true, CLS_PDT_PREDICTIONS, 0, chosen());
    case 17: return ServerMatrix(id, true, CLS_PDT_ERRORS, 0, chosen());
    case 18: return ServerMatrix(id, true, CLS_PDT_Y_FIT, a, chosen());
    case 19: return ServerMatrix(id, true, CLS_PDT_OUTLIERS, a, chosen());
    case 20: return ReferenceLinesVerb(id, true);
    // Numbers without a case, such as 7 to 10 and 16, end here.
    default: return nullptr;
  }
}

// Makes another baseline the chosen one and returns 1, or returns 0 and changes nothing.
ULONG CLSAlg::ForceScriptBestI(AlgResultID* id, ULONG baseline) {
  CLSResTR* r = id ? RecordOf(id->GetBaseRes()) : nullptr;
  if (!r) return 0;
  // Tested before the range, so asking for the current choice succeeds without a call to the
  // server.
  if (baseline == GetOptimalComponents(id->GetAlgResRootHDtm(), 0)) return 1;
  if (baseline < 1 || baseline > kBaselines) return 0;
  // The matrix serves as a probe: a baseline for which the server has no thresholds is refused
  // before anything is changed.
  Counted<DataType> thresholds = Counted<DataType>::Hold(ServerMatrix(id, false, CLS_RES_THRESHOLDS, 0, baseline));
  if (!thresholds) return 0;
  SetBestI(id, baseline, nullptr);
  // Both places must change together, because CompleteLoading rebuilds the best baseline from this
  // setting, which counts from 0.
  r->SetThingySetting(static_cast<BYTE>(baseline - 1));
  return 1;
}
