// The part of completing a stored factor regression result that every regression with a driver
// table shares: a new run server kept in the result and handed the stored matrices through its
// reload interface, so the plots and verbs answer as after the run, and the Y names of the data.
#include <initializer_list>
#include <string>

#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"

namespace {

// A null item makes this return false, so a caller that chains on the result treats a matrix the
// server could not give as a failure.
bool add(ULONG root, const char* name, DataType* item, const char* sub, bool flag) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, sub, flag);
}

// Null both when the item is absent and when it is not a matrix.
Matrix* stored(AlgResultID* id, const char* name, const char* sub) {
  return qemAlgResAvailable(id, name, sub) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, sub)) : nullptr;
}

// An item as the array a server takes (kind DT_Vector or DT_Matrix); null without the item.
SAFEARRAY* arrayOf(AlgResultID* id, const char* name, const char* sub, VarType kind) {
  if (!qemAlgResAvailable(id, name, sub)) return nullptr;
  return GenSAFromDatatype(qemGetAlgResult(id, name, sub), kind);
}

// Null entries are skipped because optional items, such as the OSC matrices, leave their array
// null.
void destroy(std::initializer_list<SAFEARRAY*> arrays) {
  for (SAFEARRAY* a : arrays)
    if (a) SafeArrayDestroy(a);
}

}  // namespace

IUnknown* FactorBasedReg::NewRunServer() {
  return static_cast<IUnknown*>(GetCOMInterface(Table().runClass, Table().runInterface, false));
}

// The server goes into the result under "IDoAlgRun", the same name ExtractInto gives the engine of
// a fresh run, so later lookups need not tell the two apart. It is added before the reload, and a
// failed reload returns false with the item still in place.
bool FactorBasedReg::AttachStoredRun(AlgResultID* id, IUnknown* server, AlgContext* context) {
  const ULONG root = id->GetAlgResRootHDtm();
  bool ok = add(root, "IDoAlgRun", new DataValueType(server), nullptr, false) && RestoreStoredRun(id, server, context);
  // Has to come after RestoreStoredRun, since the server is asked for a matrix of the run it has
  // just been handed. Here a missing matrix fails the call, whereas ExtractInto simply leaves the
  // item out.
  if (ok && Table().calibTransfer && GetCalibTransfer(id->GetBaseRes()))
    ok = add(root, "TransformedXData", RunServerItem(*Table().servers, server, Table().items.transformedX, 0, 0),
             nullptr, false);
  return ok;
}

// Rebuilds the server's state in a fixed order: an options node from the stored record, the
// scaling vectors, the matrices of each Y, then the validation matrices if the run was validated.
// The node is temporary and is deleted on each path that created it.
bool FactorBasedReg::RestoreStoredRun(AlgResultID* id, IUnknown* server, AlgContext* context) {
  const FactorRegTable& t = Table();
  CalibResTR* r = id ? RecordOf(id->GetBaseRes()) : nullptr;
  IShareData* store = qemSvInterface();
  if (!r || !server || !store || !context) return false;
  FactorRunSettings settings;
  settings.scaling = r->GetScaling();
  settings.components = r->GetComponents();
  settings.probThreshold = r->GetProbThreshold();
  settings.validation = r->GetValidation();
  // The other settings are read from the stored record; leave-out is passed as 0.
  settings.leaveOut = 0;
  settings.oscComponents = r->GetOSCComponents();
  settings.oscTolerance = r->GetOSCTolerance();
  STOR_VANE_ID node = 0;
  // The false keeps the values of the currently active class variable out of the node, even when
  // the record says the validation was by class.
  if (!AddRunOptionsToSv(context, settings, node, false)) return false;
  IUnknown* reload = nullptr;
  // The node exists from here on, so a return added below must delete it first, as this one does.
  if (FAILED(server->QueryInterface(t.reloadInterface, reinterpret_cast<void**>(&reload))) || !reload) {
    store->DeleteNode(node);
    return false;
  }
  SAFEARRAY* xMeans = arrayOf(id, "xMeans", nullptr, DT_Vector);
  SAFEARRAY* xNorms = arrayOf(id, "xNorms", nullptr, DT_Vector);
  SAFEARRAY* yMeans = arrayOf(id, "yMeans", nullptr, DT_Vector);
  SAFEARRAY* yNorms = arrayOf(id, "yNorms", nullptr, DT_Vector);
  // The arrays go in by address and are destroyed after the call whether or not it succeeded, so
  // what is freed is whatever the variables hold once the server is done.
  bool ok = SUCCEEDED(
      t.servers->ReloadScaling(reload, node, r->GetClassVarIndexForYs(), &xMeans, &xNorms, &yMeans, &yNorms));
  destroy({xMeans, xNorms, yMeans, yNorms});
  const ULONG root = id->GetAlgResRootHDtm();
  const bool osc = r->GetOSCComponents() > 0;
  // Item names count Ys from 1 and the server counts from 0: the matrices stored under "1" are
  // reloaded as Y 0. Testing ok first stops the loop at the first refused Y.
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
    // The choice comes from the result, not from a new calculation. It travels as one byte, so 12
    // arrives as 12, and only 0 to 255 pass the mask unchanged.
    const BYTE chosen = static_cast<BYTE>(GetOptimalComponents(root, i) & 0xFFu);
    ok = SUCCEEDED(t.servers->ReloadY(reload, i - 1, &u, &s, &v, &uy, &errors, &eigen, &weights, &loadings, chosen));
    destroy({u, s, v, uy, errors, eigen, weights, loadings});
  }
  // Entered only when the scaling and all Ys were accepted and the run was validated.
  for (ULONG j = 1; ok && r->GetValidation() != VALIDATING_NONE && j <= r->GetNumYs(); ++j) {
    const std::string digits = std::to_string(j);
    const char* sub = digits.c_str();
    Matrix* predicted = stored(id, "PredVal", sub);
    SAFEARRAY* values = arrayOf(id, "PredVal", sub, DT_Matrix);
    SAFEARRAY* ess = arrayOf(id, "ESSValidated", sub, DT_Matrix);
    SAFEARRAY* mahal = arrayOf(id, "MahalDistValidated", sub, DT_Matrix);
    const BYTE components = static_cast<BYTE>(r->GetComponents() & 0xFFu);
    // The row count is taken from the stored predictions and is 0 when there are none.
    ok = SUCCEEDED(t.servers->ReloadValidation(reload, j - 1, components, predicted ? predicted->GetRows() : 0, &values,
                                               &ess, &mahal));
    destroy({values, ess, mahal});
  }
  // Success and failure in the loops both arrive here, which is why they set ok and do not return:
  // leaving early would keep the interface and the node.
  reload->Release();
  store->DeleteNode(node);
  return ok;
}

// i counts from 1. False means that there is no sub-result for this Y or no memory for the name.
bool FactorBasedReg::RenameStoredY(AlgResultID* id, ULONG i, MvNames* names) {
  const std::string digits = std::to_string(i);
  const char* sub = digits.c_str();
  auto* y = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, sub, nullptr));
  CalibSubResTR* s = y ? y->GetAlgResTR() : nullptr;
  if (!s) return false;
  // The names have their own base index: with base 0, Y 2 is read at 0 + 2 - 1 = 1. A missing name
  // becomes an empty one and is not an error.
  const char* text = names && i <= names->Size() ? names->Ref(names->GetBaseIndex() + i - 1) : nullptr;
  Counted<MvName> name = Counted<MvName>::Hold(new MvName(text ? text : "", 0));
  if (NoMemoryFor(name.get(), SourceOf("CompleteLoading").c_str())) return false;
  y->YName_Share(name.get());
  // Puts the factor choice kept in the sub-result's record back in force for this Y.
  SetBestI(id, s->GetThingySetting(), sub);
  return true;
}
