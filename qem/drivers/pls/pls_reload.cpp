// The PLS driver's completion of a result read back from a project: the items not stored are made
// again and a new run server is handed the stored matrices through its reload interface, so the
// plots and verbs answer as after the run.
#include <string>

#include "interfaces/algservers/pls.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/pls/pls_alg.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kSource[] = "PLSAlg::CompleteLoading";
// Stands in for a stored probability threshold of 0, which CompleteLoading reads as never set.
constexpr float kDefaultProbability = 0.95f;
// Only an Errors matrix of exactly this width is handed to InsertValidatedCorrelation; any other
// width stays as stored.
constexpr ULONG kOldErrorColumns = 5;

// Accepts a null item and answers false, so a builder's result can be passed straight in. The item
// is held for the length of the call, so a new one is not left over when the add fails.
bool add(ULONG root, const char* name, DataType* item, const char* sub, bool flag) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, sub, flag);
}

// Null covers both an absent item and one that is not a matrix; callers treat the two alike.
Matrix* stored(AlgResultID* id, const char* name, const char* sub) {
  return qemAlgResAvailable(id, name, sub) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, sub)) : nullptr;
}

// The eigenvalues of a result stored without them: the column sums of squares of U S.
Vector* eigenvaluesOf(Matrix* u, Matrix* s) {
  auto* us = new Matrix(1, 1);
  if (NoMemoryFor(us, kSource)) return nullptr;
  Counted<Matrix> held = Counted<Matrix>::Hold(us);
  // One value is asked for per row of S. A failed product gives null, which add() turns into a
  // failed load.
  return us->Mul(u, s) ? us->GenEigVals(s->GetRows()) : nullptr;
}

}  // namespace

bool PLSAlg::RestoreEngineState(AlgResultID* id, IUPLSRun* server, AlgContext* context) {
  return RestoreStoredRun(id, server, context);
}

// The stored matrices are completed first because that needs no server. The server must have the
// stored run attached before CompleteRunItems asks it for matrices.
bool PLSAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  CalibResTR* r = id ? RecordOf(id->GetBaseRes()) : nullptr;
  if (!r || !context) return false;
  if (r->GetProbThreshold() == 0) r->SetProbThreshold(kDefaultProbability);
  if (!CompleteYs(id, context)) return false;
  const ULONG root = id->GetAlgResRootHDtm();
  if (!TrnOptsValidForLoad(context->hXcl, root)) return false;
  auto* server = static_cast<IUPLSRun*>(NewRunServer());
  if (!server) return false;
  bool ok = AttachStoredRun(id, server, context);
  // From here a failure is carried in ok instead of returned, so the Release below is reached on
  // every path.
  ok = ok && CompleteRunItems(id, server);
  if (ok && !qemAlgResAvailable(id, "INFO", nullptr)) ok = add(root, "INFO", new MvName("No info available", 0), nullptr, true);
  server->Release();
  return ok;
}

bool PLSAlg::CompleteYs(AlgResultID* id, AlgContext* context) {
  CalibResTR* r = RecordOf(id->GetBaseRes());
  const ULONG root = id->GetAlgResRootHDtm();
  Counted<MvNames> names = Counted<MvNames>::Hold(qemGenInclDependentNames(context->hXcl));
  for (ULONG i = 1; i <= r->GetNumYs(); ++i) {
    const std::string digits = std::to_string(i);
    const char* sub = digits.c_str();
    // Renaming comes before the eigenvalue test, so a Y that already has its eigenvalues is
    // renamed too.
    if (!RenameStoredY(id, i, names.get())) return false;
    if (qemAlgResAvailable(id, "Eigenvalues Vector", sub)) continue;
    Matrix* u = stored(id, "U", sub);
    Matrix* sv = stored(id, "S", sub);
    if (!u || !sv || !add(root, "Eigenvalues Vector", eigenvaluesOf(u, sv), sub, true)) return false;
  }
  return true;
}

// Two passes over the Ys: a missing ResSumSquares under any Y ends the load before the first
// eigenvalue matrix or OSC score is requested.
bool PLSAlg::CompleteRunItems(AlgResultID* id, IUPLSRun* server) {
  CalibResTR* r = RecordOf(id->GetBaseRes());
  const ULONG root = id->GetAlgResRootHDtm();
  for (ULONG j = 1; j <= r->GetNumYs(); ++j) {
    const std::string digits = std::to_string(j);
    const char* sub = digits.c_str();
    // Folders count Ys from 1 and the server from 0: folder "2" is asked for as Y 1.
    if (!qemAlgResAvailable(id, "Score", sub) && !add(root, "Score", GetRunItem(server, PLS_MAT_SCORES, j - 1, 0), sub, true))
      return false;
    // This item is not made again here, so its absence fails the load.
    if (!qemAlgResAvailable(id, "ResSumSquares", sub)) return false;
    Matrix* errors = stored(id, "Errors", sub);
    if (errors && errors->GetCols() == kOldErrorColumns && !InsertValidatedCorrelation(errors, id, j)) return false;
  }
  for (ULONG j = 1; j <= r->GetNumYs(); ++j) {
    const std::string digits = std::to_string(j);
    const char* sub = digits.c_str();
    if (!qemAlgResAvailable(id, "Eigenvalues Matrix", sub) &&
        !add(root, "Eigenvalues Matrix", GetRunItem(server, PLS_MAT_EIGENVALUES, j - 1, 0), sub, false))
      return false;
    if (r->GetOSCComponents() > 0 && !qemAlgResAvailable(id, "DOSCscores", sub) &&
        !add(root, "DOSCscores", GetRunItem(server, PLS_MAT_OSC_SCORES, j - 1, 0), sub, false))
      return false;
  }
  return true;
}
