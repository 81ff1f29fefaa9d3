// The PLS-DA driver's completion of a result read back from a project: the class variable and its
// classes are checked against the current data (class sizes a file lacks are counted again), and
// a new run server is handed the stored matrices through its reload interface, so the plots and
// verbs answer as after the run.
#include <cmath>
#include <string>

#include "interfaces/algservers/pls.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/plsda/plsda_alg.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kSource[] = "PLSDAalg::CompleteLoading";
// No class value of a sample is 0: 0 stands for a sample without a class.
constexpr double kZeroClass = 1e-24;
constexpr ULONG kRunEigenvalues = 0, kRunOSCScores = 25;

bool add(ULONG root, const char* name, DataType* item, const char* sub, bool flag) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, sub, flag);
}

CalibSubResTR* classRecord(AlgResultID* id, ULONG i, CALIBRes** sub = nullptr) {
  const std::string digits = std::to_string(i);
  auto* y = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, digits.c_str(), nullptr));
  if (sub) *sub = y;
  return y ? y->GetAlgResTR() : nullptr;
}

// Column k (from 1) of the set's included class block as a new vector (count 0), or null.
Vector* classColumn(ULONG xcl, ULONG k) {
  Counted<Matrix> block = Counted<Matrix>::Hold(qemGenIncludedCBlock(xcl));
  if (!block || k < 1 || k > block->GetCols()) return nullptr;
  auto* column = new Vector(block->GetRows(), 0);
  if (NoMemoryFor(column, kSource)) return nullptr;
  for (ULONG r = 1; r <= block->GetRows(); ++r) column->Set(r, block->Get(k, r));
  return column;
}

}  // namespace

bool PLSDAalg::RestoreEngineState(AlgResultID* id, IUPLSDARun* server, AlgContext* context) {
  return RestoreStoredRun(id, server, context);
}

bool PLSDAalg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  CalibResTR* r = id ? RecordOf(id->GetBaseRes()) : nullptr;
  if (!r || !context) return false;
  if (!CompleteClasses(id, context)) return false;
  const ULONG root = id->GetAlgResRootHDtm();
  if (!TrnOptsValidForLoad(context->hXcl, root)) return false;
  auto* server = static_cast<IUPLSDARun*>(NewRunServer());
  if (!server) return false;
  bool ok = AttachStoredRun(id, server, context);
  for (ULONG i = 1; ok && i <= r->GetNumYs(); ++i) {
    const std::string digits = std::to_string(i);
    const char* sub = digits.c_str();
    if (!qemAlgResAvailable(id, "Eigenvalues Matrix", sub))
      ok = add(root, "Eigenvalues Matrix", GetRunItem(server, kRunEigenvalues, i - 1, 0), sub, false);
    if (ok && r->GetOSCComponents() > 0 && !qemAlgResAvailable(id, "DOSCscores", sub))
      ok = add(root, "DOSCscores", GetRunItem(server, kRunOSCScores, i - 1, 0), sub, false);
  }
  server->Release();
  return ok;
}

bool PLSDAalg::CompleteClasses(AlgResultID* id, AlgContext* context) {
  CalibResTR* r = RecordOf(id->GetBaseRes());
  const ULONG n = r->GetNumYs(), k = r->GetClassVarIndexForYs();
  if (k == 0 || k > qemGetNumClassVars()) {
    err_PostMessage("Alg run Cvar is bad; C index problems");
    return false;
  }
  Counted<Vector> column = Counted<Vector>::Hold(classColumn(context->hXcl, k));
  for (ULONG s = 1; column && s <= column->Size(); ++s)
    if (std::fabs(double(column->Get(s))) <= kZeroClass) {
      err_PostMessage("Alg run Cvar is bad; vector contains zero(es).");
      return false;
    }
  Counted<Matrix> table;
  for (ULONG i = 1; i <= n; ++i) {
    CALIBRes* sub = nullptr;
    CalibSubResTR* s = classRecord(id, i, &sub);
    if (!s) return false;
    // A file without the class sizes gets them from the class column, while its classes still
    // are the column's.
    if (i == 1 && s->GetClassSize() == 0) {
      table = Counted<Matrix>::Hold(column ? GetSlvClassInfo(column.get()) : nullptr);
      if (!table || table->GetRows() == 1 || table->GetRows() != n) {
        err_PostMessage("Bad class info");
        return false;
      }
    }
    if (table && table->GetCols() >= 2) s->SetClassSize(static_cast<ULONG>(table->Get(2, i)));
    Counted<MvName> name = Counted<MvName>::Adopt(ClassName(float(static_cast<LONG>(s->GetYIndex()))));
    if (name) sub->YName_Share(name.get());
    const std::string digits = std::to_string(i);
    SetBestI(id, s->GetThingySetting(), digits.c_str());
  }
  return true;
}
