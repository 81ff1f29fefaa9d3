// The PLS-DA driver's completion of a result read back from a project: the class variable and its
// classes are checked against the current data (class sizes a file lacks are counted again), and
// a new run server is handed the stored matrices through its reload interface, so the plots and
// verbs answer as after the run.
#include <cmath>
#include <initializer_list>
#include <string>

#include "interfaces/algservers/pls.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/plsda_alg.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

// Brings a stored PLS-DA result back to a state in which it can answer plots and verbs.
// CompleteLoading first has CompleteClasses check the class column and fill in sizes, names and
// chosen counts, then creates a run server, keeps it with the result and has RestoreEngineState
// load it. That load goes in a fixed order: options, scaling vectors, each class's matrices, then
// validation. Only a loaded server can supply the items that are still missing, so these come
// last. The first failure ends the work with false.
constexpr char kSource[] = "PLSDAalg::CompleteLoading";
// No class value of a sample is 0: 0 stands for a sample without a class.
constexpr double kZeroClass = 1e-24;
constexpr ULONG kRunEigenvalues = 0, kRunOSCScores = 25;

// Holding the item keeps a fresh one, with count 0, alive during the call and lets it go
// afterwards if nothing else took a reference. A null item, such as a failed server request, gives
// false.
bool add(ULONG root, const char* name, DataType* item, const char* sub, bool flag) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, sub, flag);
}

Matrix* stored(AlgResultID* id, const char* name, const char* sub) {
  return qemAlgResAvailable(id, name, sub) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, sub)) : nullptr;
}

// An item as the array a server takes (kind DT_Vector or DT_Matrix); null without the item.
SAFEARRAY* arrayOf(AlgResultID* id, const char* name, const char* sub, VarType kind) {
  if (!qemAlgResAvailable(id, name, sub)) return nullptr;
  return GenSAFromDatatype(qemGetAlgResult(id, name, sub), kind);
}

// The arrays are made for a single call, so each caller destroys them right after it, whether or
// not the server accepted them. Optional items leave null entries, which are skipped.
void destroy(std::initializer_list<SAFEARRAY*> arrays) {
  for (SAFEARRAY* a : arrays)
    if (a) SafeArrayDestroy(a);
}

// Sub-results are stored under the class number as text, so class 2 is found as "2". The optional
// second answer is the sub-result itself, which is needed to set its name.
CalibSubResTR* classRecord(AlgResultID* id, ULONG i, CALIBRes** sub = nullptr) {
  const std::string digits = std::to_string(i);
  auto* y = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, digits.c_str(), nullptr));
  if (sub) *sub = y;
  return y ? y->GetAlgResTR() : nullptr;
}

// Column k (from 1) of the set's included class block as a new vector (count 0), or null.
Vector* classColumn(ULONG xcl, ULONG k) {
  // The block is generated for this call and released on return, which is why the column is copied
  // out value by value.
  Counted<Matrix> block = Counted<Matrix>::Hold(qemGenIncludedCBlock(xcl));
  if (!block || k < 1 || k > block->GetCols()) return nullptr;
  auto* column = new Vector(block->GetRows(), 0);
  if (NoMemoryFor(column, kSource)) return nullptr;
  for (ULONG r = 1; r <= block->GetRows(); ++r) column->Set(r, block->Get(k, r));
  return column;
}

}  // namespace

bool PLSDAalg::RestoreEngineState(AlgResultID* id, IUPLSDARun* server, AlgContext* context) {
  CalibResTR* r = id ? RecordOf(id->GetBaseRes()) : nullptr;
  IShareData* store = qemSvInterface();
  if (!r || !server || !store || !context) return false;
  // The options are rebuilt from the stored record and not from the driver's current ones, which
  // may have changed since the run. Leave-out is sent as 0, and the stored validation matrices are
  // handed over later by ReloadClasses.
  PLSDARunSettings settings;
  settings.scaling = r->GetScaling();
  settings.components = r->GetComponents();
  settings.probThreshold = r->GetProbThreshold();
  settings.validation = r->GetValidation();
  settings.leaveOut = 0;
  settings.oscComponents = r->GetOSCComponents();
  settings.oscTolerance = r->GetOSCTolerance();
  STOR_VANE_ID node = 0;
  if (!AddRunOptionsToSv(context, settings, node)) return false;
  IUPLSDAReload* reload = nullptr;
  // The reload interface is a second reference to the same server, given back below even when a
  // later step fails.
  bool ok = SUCCEEDED(server->QueryInterface(IID_IUPLSDAReload, reinterpret_cast<void**>(&reload))) && reload;
  if (ok) {
    SAFEARRAY* xMeans = arrayOf(id, "xMeans", nullptr, DT_Vector);
    SAFEARRAY* xNorms = arrayOf(id, "xNorms", nullptr, DT_Vector);
    SAFEARRAY* yMeans = arrayOf(id, "yMeans", nullptr, DT_Vector);
    SAFEARRAY* yNorms = arrayOf(id, "yNorms", nullptr, DT_Vector);
    // The means and norms go in before any class does. An item the result does not hold is passed
    // as null.
    ok = SUCCEEDED(reload->ReloadScaling(node, r->GetClassVarIndexForYs(), &xMeans, &xNorms, &yMeans, &yNorms));
    destroy({xMeans, xNorms, yMeans, yNorms});
  }
  // The && keeps the classes from being loaded into a server that has refused its scaling.
  ok = ok && ReloadClasses(id, reload);
  if (reload) reload->Release();
  // The options node is the reload's only; it goes whatever the outcome.
  store->DeleteNode(node);
  return ok;
}

bool PLSDAalg::ReloadClasses(AlgResultID* id, IUPLSDAReload* reload) {
  CalibResTR* r = RecordOf(id->GetBaseRes());
  const ULONG root = id->GetAlgResRootHDtm();
  // Without OSC components the weights and loadings are not looked up and reach the server as
  // null.
  const bool osc = r->GetOSCComponents() > 0;
  bool ok = true;
  for (ULONG i = 1; ok && i <= r->GetNumYs(); ++i) {
    const std::string digits = std::to_string(i);
    const char* sub = digits.c_str();
    SAFEARRAY* u = arrayOf(id, "U", sub, DT_Matrix);
    SAFEARRAY* s = arrayOf(id, "S", sub, DT_Matrix);
    SAFEARRAY* v = arrayOf(id, "V", sub, DT_Matrix);
    SAFEARRAY* uy = arrayOf(id, "UY", sub, DT_Matrix);
    SAFEARRAY* errors = arrayOf(id, "Errors", sub, DT_Matrix);
    SAFEARRAY* eigen = arrayOf(id, "Eigenvalues Vector", sub, DT_Vector);
    SAFEARRAY* weights = osc ? arrayOf(id, "DOSCweights", sub, DT_Matrix) : nullptr;
    SAFEARRAY* loadings = osc ? arrayOf(id, "DOSCloadings", sub, DT_Matrix) : nullptr;
    // GetOptimalComponents also writes the count into the class's record, so record and server
    // start from the same choice.
    const BYTE chosen = static_cast<BYTE>(GetOptimalComponents(root, i) & 0xFFu);
    // Stored names count classes from 1 and the server from 0: the matrices under "1" go to index
    // 0.
    ok = SUCCEEDED(reload->ReloadY(i - 1, &u, &s, &v, &uy, &errors, &eigen, &weights, &loadings, chosen));
    destroy({u, s, v, uy, errors, eigen, weights, loadings});
  }
  // Validation follows in a second loop, so every class's model is already loaded when the first
  // validated matrices arrive. A result without validation skips it.
  for (ULONG j = 1; ok && r->GetValidation() != VALIDATING_NONE && j <= r->GetNumYs(); ++j) {
    const std::string digits = std::to_string(j);
    const char* sub = digits.c_str();
    Matrix* predicted = stored(id, "PredVal", sub);
    SAFEARRAY* values = arrayOf(id, "PredVal", sub, DT_Matrix);
    SAFEARRAY* ess = arrayOf(id, "ESSValidated", sub, DT_Matrix);
    SAFEARRAY* mahal = arrayOf(id, "MahalDistValidated", sub, DT_Matrix);
    const BYTE components = static_cast<BYTE>(r->GetComponents() & 0xFFu);
    // The row count is read from the stored matrix, since the array beside it is passed without
    // dimensions; a missing matrix counts as 0 rows.
    ok = SUCCEEDED(reload->ReloadValidation(j - 1, components, predicted ? predicted->GetRows() : 0, &values, &ess,
                                            &mahal));
    destroy({values, ess, mahal});
  }
  return ok;
}

bool PLSDAalg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  CalibResTR* r = id ? RecordOf(id->GetBaseRes()) : nullptr;
  if (!r || !context) return false;
  // The class check runs before a server is created, so a result that no longer fits the data
  // costs no engine. It also sets the chosen counts that ReloadClasses reads.
  if (!CompleteClasses(id, context)) return false;
  const ULONG root = id->GetAlgResRootHDtm();
  if (!TrnOptsValidForLoad(context->hXcl, root)) return false;
  auto* server = static_cast<IUPLSDARun*>(GetCOMInterface(CLSID_PLSDARun, IID_IUPLSDARun, false));
  if (!server) return false;
  // The server is kept with the result under this name before it is loaded, and a failed add stops
  // the loading.
  bool ok = add(root, "IDoAlgRun", new DataValueType(static_cast<IUnknown*>(server)), nullptr, false) &&
            RestoreEngineState(id, server, context);
  for (ULONG i = 1; ok && i <= r->GetNumYs(); ++i) {
    const std::string digits = std::to_string(i);
    const char* sub = digits.c_str();
    // Items the result already holds are left alone; the others are worked out by the server from
    // what was just reloaded.
    if (!qemAlgResAvailable(id, "Eigenvalues Matrix", sub))
      ok = add(root, "Eigenvalues Matrix", GetRunItem(server, kRunEigenvalues, i - 1, 0), sub, false);
    // The test of ok keeps a failure of the first item from being overwritten by a success of the
    // second.
    if (ok && r->GetOSCComponents() > 0 && !qemAlgResAvailable(id, "DOSCscores", sub))
      ok = add(root, "DOSCscores", GetRunItem(server, kRunOSCScores, i - 1, 0), sub, false);
  }
  // The reference from GetCOMInterface ends here on success and on failure.
  server->Release();
  return ok;
}

bool PLSDAalg::CompleteClasses(AlgResultID* id, AlgContext* context) {
  CalibResTR* r = RecordOf(id->GetBaseRes());
  const ULONG n = r->GetNumYs(), k = r->GetClassVarIndexForYs();
  // Class columns count from 1, so 0 means the record names none. An index beyond the current
  // columns means the table has changed since the run.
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
      // The column must still split into exactly the stored number of classes, and into more than
      // one. With three stored classes, a table of two or four rows is refused.
      if (!table || table->GetRows() == 1 || table->GetRows() != n) {
        err_PostMessage("Bad class info");
        return false;
      }
    }
    // Row i of the table is class i and column 2 its sample count: with 12, 9 and 15 there, class
    // 2 gets size 9.
    if (table && table->GetCols() >= 2) s->SetClassSize(static_cast<ULONG>(table->Get(2, i)));
    // The detour through LONG keeps the sign, so a class value of -1 held in an unsigned index
    // becomes -1 and not a number above four thousand million.
    Counted<MvName> name = Counted<MvName>::Adopt(ClassName(float(static_cast<LONG>(s->GetYIndex()))));
    if (name) sub->YName_Share(name.get());
    const std::string digits = std::to_string(i);
    // Here the record's count becomes the result's chosen one, the opposite direction to
    // GetOptimalComponents, so this has to run before anything reads the choice.
    SetBestI(id, s->GetThingySetting(), digits.c_str());
  }
  return true;
}
