// The ALS driver's run: the server run on the written run options, and the result set made
// from its answers.
#include <string>

#include "interfaces/algservers/als.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/drivers/als/als_alg.h"
#include "qem/drivers/als/als_options.h"
#include "qem/drivers/als/als_results.h"
#include "qem/charts/charts_functions.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "shared/run_options_tr.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"

namespace {

constexpr char kSection[] = "ALS_Options";
constexpr char kRunSource[] = "ALSAlg::Run";
constexpr char kExtractSource[] = "ALSAlg::ExtractResults";

// Null when the value is null, is not a RunValue or carries no engine. ExtractResults uses the
// pointer without releasing it.
IUALSRun* engineOf(AlgResultID* made) {
  auto* run = dynamic_cast<RunValue*>(made);
  return run ? static_cast<IUALSRun*>(run->EngineInterface()) : nullptr;
}

// An engine answer as a new item (the caller's), or null; the array is destroyed either way.
DataType* fromArray(HRESULT hr, SAFEARRAY* values, VarType kind, ULONG cols, ULONG rows) {
  DataType* item = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, kind, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return item;
}

// The count is the number of sources the matrix is wanted for. Callers here pass the chosen number
// for profiles and amounts, and 0 for the eigenvalues, lack of fit, scores and loadings.
DataType* engineMatrix(IUALSRun* engine, BYTE which, BYTE count) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = engine->GetResultMatrix(which, count, &cols, &rows, &values);
  return fromArray(hr, values, DT_Matrix, cols, rows);
}

// A vector becomes an item of one column with count rows. The arguments are taken after the
// request has returned, so callers store hr in a statement of its own before they pass values.
DataType* engineVector(HRESULT hr, SAFEARRAY* values) {
  ULONG count = 0;
  if (SUCCEEDED(hr) && values) platform::SafeArrayIsVectorOf(values, VT_R4, &count);
  return fromArray(hr, values, DT_Vector, 1, count);
}

// An item whose engine request failed is left out without a word.
bool addItem(ULONG root, const char* name, DataType* item) {
  // A null item answers true, so the && chains in ExtractResults go on to the next item; false
  // means that qemAddDatum refused one.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return !item || qemAddDatum(root, name, item, nullptr, true);
}

// Without a preference set (or with a damaged entry) the defaults hold, never the readers'
// failure values, which would ask the server for four billion iterations.
void readRunPrefs(ULONG& maxIterations, float& tolerance) {
  maxIterations = qemUserPrefUIntGet(kSection, "Max Iterations", "60/60/60");
  tolerance = qemUserPrefFloatGet(kSection, "Tolerance", "0.100000/0.100000/0.100000");
  if (maxIterations == kPrefUIntFailed) maxIterations = RunOptionsALS::kDefaultMaxIterations;
  // Without a preference set the float reader answers its own no-store value, not the failure one.
  if (tolerance == kPrefFloatFailed || tolerance == kPrefsNoFloat || !(tolerance >= 0))
    tolerance = RunOptionsALS::kDefaultTolerance;
}

}  // namespace

// Gets an engine, reads the limits and leaves the sequence to RunOnOptionsNode, which receives
// three steps: writing the options node, running the engine on it and storing the align anchor.
// The value returned is what ExtractResults later takes as made and gets its engine from.
AlgResultID* ALSAlg::Run(AlgContext* context) {
  ShowRunStatus(1017);
  auto* engine = static_cast<IUALSRun*>(GetCOMInterface(CLSID_ALSRun, IID_IUALSRun, false));
  if (!engine) return nullptr;
  ULONG maxIterations = 0;
  float tolerance = 0;
  readRunPrefs(maxIterations, tolerance);
  AlgResultID* made = RunOnOptionsNode(
      engine, IID_IUALSRun, kRunSource,
      [&](STOR_VANE_ID& node) { return PutRunOptions(context, qemSvInterface(), maxIterations, tolerance, node); },
      [&](STOR_VANE_ID node) { return engine->RunNode(node, 0); },
      [&](STOR_VANE_ID node) { StoreAlignAnchor(context, node); });
  // Gives up the reference obtained above, whether or not the run produced a value.
  engine->Release();
  return made;
}

// Builds the result in stages: the record is filled from the current options, the result set is
// created, the engine's answers are filed under its root, and then the set is committed and
// plotted. Null is returned on failure, and once the set exists a failure also discards it.
AlgResultID* ALSAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  auto* run = dynamic_cast<RunValue*>(made);
  IUALSRun* engine = engineOf(made);
  ALSOptions* o = Current();
  if (!engine || !context || !o) {
    err_Declare(kExtractSource, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, "There is no ALS run to extract.");
    return nullptr;
  }
  Counted<ALSRes> result = Counted<ALSRes>::Hold(new ALSRes(false));
  if (NoMemoryFor(result.get(), kExtractSource) || !result->GetAlgResTR()) return nullptr;
  ALSResTR* r = result->GetAlgResTR();
  // The record takes the settings from the options, with each flag reduced to 0 or 1 because an
  // option may hold another non-zero value for "on".
  r->SetComponents(o->GetComponents());
  r->SetNonNegativityOfAmounts(o->GetNonNegativityOfAmounts() ? 1 : 0);
  r->SetNonNegativityOfProfiles(o->GetNonNegativityOfProfiles() ? 1 : 0);
  r->SetUnimodalityOfAmounts(o->GetUnimodalityOfAmounts() ? 1 : 0);
  r->SetUnimodalityOfProfiles(o->GetUnimodalityOfProfiles() ? 1 : 0);
  r->SetClosureChoice(o->GetClosureChoice());
  r->SetInitialEstimatesSource(o->GetInitialEstimatesSource());
  r->SetScaling(o->GetScaling());
  // Up to here the counted holder is enough to clean up. Once the id exists, a failing path has to
  // call DiscardResultSet.
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  SAFEARRAY* values = nullptr;
  // INFO goes in as an empty name and gets its text after the commit. The engine is filed with the
  // result too, as "IDoAlgRun".
  bool added = addItem(root, "INFO", new MvName) && qemAddDatum(root, "IDoAlgRun", run->Engine(), nullptr, false);
  HRESULT hr = engine->GetResultVector(ALS_VEC_OFFSET, &values);
  added = added && addItem(root, "ALSOffset", engineVector(hr, values));
  // The pointer is cleared before it is used again, because engineVector destroys the array and
  // cannot reset the caller's copy.
  hr = engine->GetResultVector(ALS_VEC_FACTOR, &(values = nullptr));
  added = added && addItem(root, "ALSFactor", engineVector(hr, values)) &&
          addItem(root, "ALSEigenval", engineMatrix(engine, ALS_MAT_EIGENVALUES, 0)) &&
          addItem(root, "ALSLackOfFit", engineMatrix(engine, ALS_MAT_LACK_OF_FIT, 0)) &&
          addItem(root, "ALSScore", engineMatrix(engine, ALS_MAT_SCORES, 0)) &&
          addItem(root, "ALSLoading", engineMatrix(engine, ALS_MAT_LOADINGS, 0));
  ULONG optimal = 0, iterations = 0;
  float convergence = 0;
  // The chosen number has to be known before the padded profiles and amounts are requested below,
  // since it is their count.
  engine->GetOptimalSources(&optimal);
  engine->GetIterations(&iterations);
  engine->GetConvergence(&convergence);
  r->SetThingySetting(static_cast<BYTE>(optimal));
  r->SetIterations(iterations);
  r->SetConvergence(convergence);
  ULONG maxIterations = 0;
  float tolerance = 0;
  // Run keeps its limits in local variables, so the preferences are read again for the record.
  // ReloadEngine takes them from there, and GetConvergenceText compares the iterations with the
  // limit.
  readRunPrefs(maxIterations, tolerance);
  r->SetMaxIterations(maxIterations);
  r->SetTolerance(tolerance);
  hr = engine->GetPureIndices(&(values = nullptr));
  added = added && addItem(root, "ALSPureIndices", engineVector(hr, values)) &&
          addItem(root, "ALSProfilesPadded", engineMatrix(engine, ALS_MAT_PROFILES, BYTE(optimal))) &&
          addItem(root, "ALSAmountsPadded", engineMatrix(engine, ALS_MAT_AMOUNTS, BYTE(optimal)));
  if (added) {
    StoreTrnOptsVectors(context, root);
    SetBestI(id, optimal, nullptr);
  }
  // A failure anywhere, before the commit or in it, leaves no half-made result behind.
  if (!added || !qemCommitAlgResults(id, false)) {
    DiscardResultSet(id);
    return nullptr;
  }
  // GetAlgInfo finds its result through this handle, so it is set before the INFO text is
  // composed.
  context->hResult = root;
  if (auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(context, info);
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  const bool plotted = MakeAlgPlots(id);
  // The status is reset before the outcome is tested, so it does not stay up when the plots fail.
  ShowRunStatus(0);
  if (!plotted) {
    DiscardResultSet(id);
    return nullptr;
  }
  return id;
}

namespace {

// A stored item as an array for the engine, or null when the result lacks it.
SAFEARRAY* storedArray(AlgResultID* id, const char* item, VarType kind) {
  // The array belongs to the caller; ReloadEngine destroys those it gets.
  DataType* d = qemGetAlgResult(id, item, nullptr);
  return d ? GenSAFromDatatype(d, kind) : nullptr;
}

}  // namespace

// Brings a new engine to the state of a stored result without running it again. The options are
// rebuilt from the record and written to a temporary node, and the engine gets that node, the
// stored arrays and the chosen number of sources. True means that ReloadResults succeeded.
bool ALSAlg::ReloadEngine(AlgResultID* id, IUnknown* engine, AlgContext* context) {
  auto* res = id ? dynamic_cast<ALSRes*>(id->GetBaseRes()) : nullptr;
  ALSResTR* r = res ? res->GetAlgResTR() : nullptr;
  if (!r || !engine || !context) return false;
  ALSOptions stored;
  stored.SetScaling(r->GetScaling());
  stored.SetComponents(r->GetComponents());
  stored.SetNonNegativityOfAmounts(r->GetNonNegativityOfAmounts());
  stored.SetNonNegativityOfProfiles(r->GetNonNegativityOfProfiles());
  stored.SetUnimodalityOfAmounts(r->GetUnimodalityOfAmounts());
  stored.SetUnimodalityOfProfiles(r->GetUnimodalityOfProfiles());
  stored.SetClosureChoice(r->GetClosureChoice());
  stored.SetInitialEstimatesSource(r->GetInitialEstimatesSource());
  const ULONG chosen = GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  IShareData* store = qemSvInterface();
  STOR_VANE_ID node = 0;
  // From here on the node exists and has to outlive the ReloadResults call; the DeleteNode at the
  // end is reached whether the reload worked or not.
  if (!WriteRunOptions(&stored, context, store, r->GetMaxIterations(), r->GetTolerance(), node)) return false;
  IUALSReload* reload = nullptr;
  bool done = false;
  if (SUCCEEDED(engine->QueryInterface(IID_IUALSReload, reinterpret_cast<void**>(&reload))) && reload) {
    SAFEARRAY* arrays[5] = {storedArray(id, "ALSOffset", DT_Vector), storedArray(id, "ALSFactor", DT_Vector),
                            storedArray(id, "ALSPureIndices", DT_Vector), storedArray(id, "ALSProfilesPadded", DT_Matrix),
                            storedArray(id, "ALSAmountsPadded", DT_Matrix)};
    // The last three arrays are optional and are passed as null when the result lacks them.
    // CompleteLoading asks the reloaded engine for missing padded matrices afterwards.
    done = SUCCEEDED(reload->ReloadResults(node, &arrays[0], &arrays[1], arrays[2] ? &arrays[2] : nullptr,
                                           arrays[3] ? &arrays[3] : nullptr, arrays[4] ? &arrays[4] : nullptr,
                                           chosen));
    // The error is fetched while the interface is still held, so this comes before the Release.
    if (!done) ProcessCOMErrorBSTR(reload, IID_IUALSReload);
    for (SAFEARRAY* a : arrays)
      if (a) SafeArrayDestroy(a);
    reload->Release();
  }
  store->DeleteNode(node);
  return done;
}

bool ALSAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  auto* res = id ? dynamic_cast<ALSRes*>(id->GetBaseRes()) : nullptr;
  ALSResTR* r = res ? res->GetAlgResTR() : nullptr;
  if (!r || !context) return false;
  const ULONG chosen = r->GetThingySetting();
  // The record's number goes to the chosen-factor store first, because ReloadEngine asks
  // GetOptimalComponents, which looks there before it turns to the record.
  SetBestI(id, chosen, nullptr);
  auto* engine = static_cast<IUALSRun*>(GetCOMInterface(CLSID_ALSRun, IID_IUALSRun, false));
  if (!engine) return false;
  const ULONG root = id->GetAlgResRootHDtm();
  Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(engine)));
  // The order matters: the engine is filed with the result, then reloaded, then the transform
  // options are checked, and the first failure stops the rest. The matrices below need an engine
  // that has been reloaded.
  bool ok = kept && qemAddDatum(root, "IDoAlgRun", kept.get(), nullptr, false) && ReloadEngine(id, engine, context) &&
            TrnOptsValidForLoad(context->hXcl, root);
  if (ok && !qemAlgResAvailable(id, "ALSProfilesPadded", nullptr))
    addItem(root, "ALSProfilesPadded", engineMatrix(engine, ALS_MAT_PROFILES, BYTE(chosen)));
  if (ok && !qemAlgResAvailable(id, "ALSAmountsPadded", nullptr))
    addItem(root, "ALSAmountsPadded", engineMatrix(engine, ALS_MAT_AMOUNTS, BYTE(chosen)));
  engine->Release();
  return ok;
}

// Not a plain getter, as it also brings the result into line with the store. With 3 in the store
// and 2 in the record it passes 3 to the result and returns 3; with 0 in the store it returns the
// record's 2. The second parameter is not used.
ULONG ALSAlg::GetOptimalComponents(ULONG resultHandle, ULONG) {
  char* key = ComposeBestIKey(resultHandle, nullptr);
  ULONG n = key ? qemSSMGetBestI(key) : 0;
  delete[] key;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(resultHandle, nullptr, nullptr));
  AlgResTR* record = result ? result->GetAlgResTR() : nullptr;
  // Without a chosen-factor store entry the record's mirror stands.
  if (n == 0 && record) return record->GetThingySetting();
  if (result) result->ThingySetting_Set(n);
  return n;
}
