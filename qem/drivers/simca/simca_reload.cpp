// The SIMCA driver's completion of a result read back from a project: the items not stored are
// made again and a new run server is primed with the stored class models, so the plots and verbs
// answer as after the run.
#include <string>

#include "interfaces/algservers/simca.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr float kDefaultProbability = 0.95f;

// Takes over the item's reference, and fails on a null item, as a generator returns when it has
// nothing to work on.
bool add(ULONG parent, const char* name, DataType* item, bool flag) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(parent, name, item, nullptr, flag);
}

SIMResTR* recordOf(AlgResultID* id) {
  auto* set = id ? dynamic_cast<SIMSETRes*>(id->GetBaseRes()) : nullptr;
  return set ? set->GetAlgResTR() : nullptr;
}

// An item as the array the server takes (kind DT_Vector or DT_Matrix); null without the item.
SAFEARRAY* arrayOf(AlgResultID* id, const char* name, const char* sub, VarType kind) {
  // The item is looked up first, so one that was not stored gives null and not an error. The
  // caller owns the array and has to destroy it.
  if (!qemAlgResAvailable(id, name, sub)) return nullptr;
  return GenSAFromDatatype(qemGetAlgResult(id, name, sub), kind);
}

void destroy(std::initializer_list<SAFEARRAY*> arrays) {
  for (SAFEARRAY* a : arrays)
    if (a) SafeArrayDestroy(a);
}

// The threshold of a result stored without one: its "Prob Threshold" item, or 0.95.
float storedProbability(AlgResultID* id) {
  auto* v = qemAlgResAvailable(id, "Prob Threshold", nullptr)
                ? dynamic_cast<Vector*>(qemGetAlgResult(id, "Prob Threshold", nullptr))
                : nullptr;
  // An item of another type and an empty vector are treated like a missing one.
  if (!v || v->Size() == 0) return kDefaultProbability;
  const float p = v->Get(1);
  // Older results stored the default negated.
  return p == -kDefaultProbability ? kDefaultProbability : p;
}

}  // namespace

// Hands the stored models to the run server through its reload interface: first the options and
// the projection, then the classes in order. The options travel in a temporary store node, which
// is deleted on every path after it has been filled.
bool SIMCAAlg::ReloadEngine(AlgResultID* id, AlgContext* context, ISimcaRun* engine) {
  SIMResTR* r = recordOf(id);
  IShareData* store = qemSvInterface();
  if (!r || !engine || !store || !context) return false;
  SAFEARRAY *offset = nullptr, *factor = nullptr, *loadings = nullptr;
  // The loadings decide for all three: without them the offset and factor are not read either, and
  // the server is given three nulls.
  if (qemAlgResAvailable(id, "GlobalPCALoadings", nullptr)) {
    offset = arrayOf(id, "GlobalPCAOffset", nullptr, DT_Vector);
    factor = arrayOf(id, "GlobalPCAFactor", nullptr, DT_Vector);
    loadings = arrayOf(id, "GlobalPCALoadings", nullptr, DT_Matrix);
  }
  STOR_VANE_ID node = 0;
  if (!AddRunOptionsToSv(context, store, node, r->GetScaling(), r->GetComponents(), r->GetProbThreshold(),
                         r->GetScope())) {
    destroy({offset, factor, loadings});
    return false;
  }
  ISimcaReload* reload = nullptr;
  // The interface obtained here is a reference of its own, released below, and does not affect the
  // caller's hold on the engine.
  if (FAILED(engine->QueryInterface(IID_ISimcaReload, reinterpret_cast<void**>(&reload))) || !reload) {
    destroy({offset, factor, loadings});
    store->DeleteNode(node);
    return false;
  }
  bool ok = SUCCEEDED(reload->BeginReload(node, LONG(r->GetClassVarIndex()), &offset, &factor, &loadings));
  destroy({offset, factor, loadings});
  // In global scope the offset and factor are read from the result itself; otherwise each class
  // folder has its own pair. U, S and V come from the class folder in both cases.
  const bool global = r->GetScope() == SCOPE_GLOBAL;
  const ULONG root = id->GetAlgResRootHDtm();
  // A failed start skips the loop altogether, and a class that is refused ends it, so no later
  // class is loaded after a gap.
  for (ULONG i = 1; ok && i <= r->GetNumClasses(); ++i) {
    SIMSubResTR* c = GetClassSubRes(id, i);
    if (!c || c->GetClassSize() == 0) {
      ok = false;
      break;
    }
    const std::string name = std::to_string(i);
    const char* sub = name.c_str();
    SAFEARRAY* u = arrayOf(id, "U", sub, DT_Matrix);
    SAFEARRAY* s = arrayOf(id, "S", sub, DT_Matrix);
    SAFEARRAY* v = arrayOf(id, "V", sub, DT_Matrix);
    SAFEARRAY* o = arrayOf(id, "Offset", global ? nullptr : sub, DT_Vector);
    SAFEARRAY* f = arrayOf(id, "Factor", global ? nullptr : sub, DT_Vector);
    ok = SUCCEEDED(reload->LoadClass(i, &u, &s, &v, &o, &f, r->GetComponents(), c->GetClassSize(),
                                     GetOptimalComponents(root, i), float(c->GetClassStat())));
    // The arrays are freed in each pass, whether or not the server accepted the class.
    destroy({u, s, v, o, f});
  }
  // The error has to be read before the interface is released.
  if (!ok) ProcessCOMErrorBSTR(reload, IID_ISimcaReload);
  reload->Release();
  store->DeleteNode(node);
  return ok;
}

// Checks that the result fits the present data, makes the missing class items, then starts and
// primes a server. The items that need the server's answers come last.
bool SIMCAAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  SIMResTR* r = recordOf(id);
  // The class variable's position must lie between 1 and the number of class variables there now:
  // with two of them, 0 and 3 are both refused.
  if (!r || !context || r->GetClassVarIndex() < 1 || r->GetClassVarIndex() > qemGetNumClassVars()) return false;
  const ULONG root = id->GetAlgResRootHDtm();
  if (!TrnOptsValidForLoad(context->hXcl, root)) return false;
  for (ULONG i = 1; i <= r->GetNumClasses(); ++i) {
    SIMSubResTR* c = GetClassSubRes(id, i);
    // A class with no chosen components cannot be completed, and the whole load fails.
    if (!c || c->GetThingySetting() == 0) return false;
    const std::string name = std::to_string(i);
    SetBestI(id, c->GetThingySetting(), name.c_str());
    auto* s = qemAlgResAvailable(id, "S", name.c_str()) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, "S", name.c_str()))
                                                         : nullptr;
    // The outcome is not tested: a class whose S matrix is missing loads without this item.
    add(qemGetAlgResSubFolder(root, i), "PerCentVariancePerFactor",
        GenPerCentVariance(s, c->GetClassStat(), r->GetComponents()), false);
  }
  // Zero stands for a threshold that was not stored. It must be replaced before ReloadEngine,
  // which passes the record's threshold on with the run options.
  if (r->GetProbThreshold() == 0) r->SetProbThreshold(storedProbability(id));
  auto* engine = static_cast<ISimcaRun*>(GetCOMInterface(CLSID_SimcaRun, IID_ISimcaRun, false));
  if (!engine) return false;
  // The server is stored in the result first, and the reload is tried only if that succeeded.
  bool ok = add(root, "IDoAlgRun", new DataValueType(static_cast<IUnknown*>(engine)), false) &&
            ReloadEngine(id, context, engine);
  if (ok && r->GetCalibTransfer())
    ok = add(root, "TransformedXData", GetRunMatrix(engine, SIMCA_ITEM_TRANSFORMED_X, 0, nullptr), false);
  // The thresholds are computed by the server, which can answer only after ReloadEngine has given
  // it the class models. Stored thresholds are kept as they are.
  if (ok && !qemAlgResAvailable(id, "DistanceThresholds", nullptr))
    ok = add(root, "DistanceThresholds", GenDistanceThresholds(engine, r), true);
  engine->Release();
  return ok;
}
