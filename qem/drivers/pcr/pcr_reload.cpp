// The PCR driver's completion of a result read back from a project: the stored results are
// checked, older files' single decomposition is copied to every Y, the items not stored are made
// again and a new run server is handed the stored matrices through its reload interface, so the
// plots and verbs answer as after the run.
#include <initializer_list>
#include <string>

#include "interfaces/algservers/pcr.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/pcr/pcr_alg.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kSource[] = "PCRAlg::CompleteLoading";
// Used when a stored record holds a probability threshold of 0.
constexpr float kDefaultProbability = 0.95f;
// An error table with exactly this many columns is taken as the old form and refused.
constexpr ULONG kOldErrorColumns = 5;

// Holds a reference during the call, so a new item that the workspace does not take is released on
// return. A null item gives false, which lets callers pass the result of a creation directly.
bool add(ULONG root, const char* name, DataType* item, const char* sub, bool flag) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, sub, flag);
}

// Gives null both when the item is absent and when it is not a Matrix. Callers here use the
// pointer without releasing it.
Matrix* stored(AlgResultID* id, const char* name, const char* sub) {
  return qemAlgResAvailable(id, name, sub) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, sub)) : nullptr;
}

// The eigenvalues of a result stored without them: the squares of S's diagonal.
Vector* eigenvaluesOf(Matrix* s) {
  // One value for each row of S, counted from 1. Rows beyond the last column get 0: a 3 x 2 matrix
  // with diagonal 3, 2 gives 9, 4, 0.
  auto* v = new Vector(s->GetRows(), 0);
  if (NoMemoryFor(v, kSource)) return nullptr;
  for (ULONG k = 1; k <= s->GetRows(); ++k) {
    const float d = k <= s->GetCols() ? s->Get(k, k) : 0.0f;
    v->Set(k, d * d);
  }
  return v;
}

void refuse(const char* source, const char* text) { err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// Copies by actual type, so each Y gets an item of its own rather than sharing Y 1's. Anything but
// a Matrix or Vector gives null, which add then turns into a failure.
DataType* copyOf(DataType* d) {
  if (auto* m = dynamic_cast<Matrix*>(d)) {
    auto* c = new Matrix(m);
    return NoMemoryFor(c, kSource) ? nullptr : c;
  }
  if (auto* v = dynamic_cast<Vector*>(d)) {
    auto* c = new Vector(v);
    return NoMemoryFor(c, kSource) ? nullptr : c;
  }
  return nullptr;
}

}  // namespace

bool PCRAlg::RestoreEngineState(AlgResultID* id, IUPCRRun* server, AlgContext* context) {
  return RestoreStoredRun(id, server, context);
}

// Looks only at Y 1, since CompleteYs can fill later Ys from it. The tests form a chain, so a
// single refusal is declared, for the first thing found lacking.
bool PCRAlg::CheckStoredResults(AlgResultID* id) {
  const char* lacking = nullptr;
  Matrix* errors = stored(id, "Errors", "1");
  if (!qemAlgResAvailable(id, "Score", "1")) lacking = "File lacks a PCR scores result.";
  else if (!qemAlgResAvailable(id, "ResSumSquares", "1")) lacking = "File lacks a PCR model residual.";
  else if (!errors || errors->GetCols() == kOldErrorColumns) lacking = "File contains an invalid PCR Error matrix.";
  if (lacking) refuse("AbortFileLoad", lacking);
  return lacking == nullptr;
}

// The order matters: the stored items are checked, each Y is completed, and only then is a server
// made and given the stored run. Items still missing are fetched from that server last. A failure
// returns false but does not remove items already added.
bool PCRAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  CalibResTR* r = id ? RecordOf(id->GetBaseRes()) : nullptr;
  if (!r || !context) return false;
  if (!CheckStoredResults(id)) {
    err_PostMessage("File load aborted due to misssing results");
    return false;
  }
  const ULONG root = id->GetAlgResRootHDtm();
  if (!TrnOptsValidForLoad(context->hXcl, root)) return false;
  // Zero counts as not set, so the record goes on with 0.95.
  if (r->GetProbThreshold() == 0) r->SetProbThreshold(kDefaultProbability);
  if (!CompleteYs(id, context)) return false;
  auto* server = static_cast<IUPCRRun*>(NewRunServer());
  if (!server) return false;
  // From here failures are carried in ok instead of returning at once, so the Release below is
  // reached on each path.
  bool ok = AttachStoredRun(id, server, context);
  // A placeholder text stands in when the result has no INFO item.
  if (ok && !qemAlgResAvailable(id, "INFO", nullptr)) ok = add(root, "INFO", new MvName("No info available", 0), nullptr, true);
  ok = ok && CompleteRunItems(id, server);
  server->Release();
  return ok;
}

bool PCRAlg::CompleteYs(AlgResultID* id, AlgContext* context) {
  CalibResTR* r = RecordOf(id->GetBaseRes());
  const ULONG root = id->GetAlgResRootHDtm();
  Counted<MvNames> names = Counted<MvNames>::Hold(qemGenInclDependentNames(context->hXcl));
  for (ULONG i = 1; i <= r->GetNumYs(); ++i) {
    // sub points into digits, so the string has to live through the whole pass.
    const std::string digits = std::to_string(i);
    const char* sub = digits.c_str();
    if (!RenameStoredY(id, i, names.get())) return false;
    // Done on the first pass because later passes may copy this vector from Y 1. Without a stored
    // S there is nothing to compute it from and loading fails.
    if (i == 1 && !qemAlgResAvailable(id, "Eigenvalues Vector", sub)) {
      Matrix* sv = stored(id, "S", sub);
      if (!sv || !add(root, "Eigenvalues Vector", eigenvaluesOf(sv), sub, true)) return false;
    }
    // A missing V marks a Y without its own decomposition. With OSC components that is refused;
    // otherwise the items it lacks are copied from Y 1, and those Y 1 lacks too are passed over.
    if (i > 1 && !qemAlgResAvailable(id, "V", sub)) {
      if (r->GetOSCComponents() > 0) {
        refuse("FinalizeLoad", "PCR results are invalid due to improper OSC implementation");
        return false;
      }
      // Older files keep one decomposition for all Ys.
      for (const char* name : {"V", "U", "S", "Score", "Eigenvalues Vector"})
        if (!qemAlgResAvailable(id, name, sub) && qemAlgResAvailable(id, name, "1") &&
            !add(root, name, copyOf(qemGetAlgResult(id, name, "1")), sub, true))
          return false;
    }
  }
  return true;
}

// Needs a server that already holds the stored run. It asks only for absent items, so stored ones
// are not replaced, and a matrix the server cannot give ends the loading.
bool PCRAlg::CompleteRunItems(AlgResultID* id, IUPCRRun* server) {
  CalibResTR* r = RecordOf(id->GetBaseRes());
  const ULONG root = id->GetAlgResRootHDtm();
  for (ULONG j = 1; j <= r->GetNumYs(); ++j) {
    const std::string digits = std::to_string(j);
    const char* sub = digits.c_str();
    // The sub-name counts Ys from 1 and the server from 0, hence j - 1.
    if (!qemAlgResAvailable(id, "Eigenvalues Matrix", sub) &&
        !add(root, "Eigenvalues Matrix", GetRunItem(server, PCR_MAT_EIGENVALUES, j - 1, 0), sub, false))
      return false;
  }
  // The component count is part of the loop condition, so a result without OSC asks for no scores.
  for (ULONG j = 1; r->GetOSCComponents() > 0 && j <= r->GetNumYs(); ++j) {
    const std::string digits = std::to_string(j);
    const char* sub = digits.c_str();
    if (!qemAlgResAvailable(id, "DOSCscores", sub) &&
        !add(root, "DOSCscores", GetRunItem(server, PCR_MAT_OSC_SCORES, j - 1, 0), sub, false))
      return false;
  }
  return true;
}
