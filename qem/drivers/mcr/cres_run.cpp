// The MCR driver's run: the server run on the written run options, the result set made from its
// answers, and a stored result rebound to a new server.
#include "interfaces/algservers/mcr.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/drivers/mcr/cres_alg.h"
#include "qem/drivers/mcr/cres_options.h"
#include "qem/drivers/mcr/cres_results.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"

namespace {

constexpr char kRunSource[] = "CResAlg::Run";
constexpr char kExtractSource[] = "CResAlg::ExtractResults";

// Run hands back a RunValue in the guise of an AlgResultID; this unwraps it and gives null for
// anything else. The pointer is borrowed, and ExtractResults does not release it.
IUSMCRRun* engineOf(AlgResultID* made) {
  auto* run = dynamic_cast<RunValue*>(made);
  return run ? static_cast<IUSMCRRun*>(run->EngineInterface()) : nullptr;
}

// An engine answer as a new item (the caller's), or null; the array is destroyed either way.
DataType* fromArray(HRESULT hr, SAFEARRAY* values, VarType kind, ULONG cols, ULONG rows) {
  DataType* item = SUCCEEDED(hr) && values ? GenDatatypeFromSA(values, kind, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return item;
}

DataType* engineMatrix(IUSMCRRun* engine, BYTE which) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  const HRESULT hr = engine->GetBoundedResultMatrix(which, 0, 0, &cols, &rows, &values);
  return fromArray(hr, values, DT_Matrix, cols, rows);
}

DataType* engineVector(IUSMCRRun* engine, BYTE which) {
  SAFEARRAY* values = nullptr;
  const HRESULT hr = engine->GetResultVector(which, &values);
  ULONG count = 0;
  // A vector answer comes without a length, so the count is read from the array; the item becomes
  // one column of count rows.
  if (SUCCEEDED(hr) && values) platform::SafeArrayIsVectorOf(values, VT_R4, &count);
  return fromArray(hr, values, DT_Vector, 1, count);
}

// An item whose engine request failed is left out without a word.
bool addItem(ULONG root, const char* name, DataType* item) {
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return !item || qemAddDatum(root, name, item, nullptr, true);
}

struct EngineItem {
  const char* name;
  BYTE which;
  bool vector;
};
// The names are a contract: ReloadEngine reads the same eight items back, and the plots look up
// the eigenvalues and bounds by name. Renaming one here needs the same change there.
constexpr EngineItem kRunItems[] = {
    {"CurveResScore", MCR_MAT_SCORES, false},
    {"CurveResLoading", MCR_MAT_LOADINGS, false},
    {"CurveResEigenval", MCR_MAT_EIGENVALUES, false},
    {"CurveResNormalizedScore", MCR_MAT_NORMALIZED_SCORES, false},
    {"CurveResNormalizedScoreBounds", MCR_MAT_BOUNDS, false},
    {"CurveResNormalizedLoading", MCR_MAT_NORMALIZED_LOADINGS, false},
    {"CurveResOffset", MCR_VEC_OFFSET, true},
    {"CurveResFactor", MCR_VEC_FACTOR, true},
};

}  // namespace

// Yields no finished result yet: the three lambdas write the options node, run the server on it
// and store the alignment anchor, and the value made is for ExtractResults to unpack.
AlgResultID* CResAlg::Run(AlgContext* context) {
  ShowRunStatus(1017);
  CRESOptions* o = Current();
  if (!context || !o) return nullptr;
  auto* engine = static_cast<IUSMCRRun*>(GetCOMInterface(CLSID_MCRRun, IID_IUSMCRRun, false));
  if (!engine) return nullptr;
  AlgResultID* made = RunOnOptionsNode(
      engine, IID_IUSMCRRun, kRunSource,
      [&](STOR_VANE_ID& node) {
        // The scaling written here is 0, the value ExtractResults also puts in the record, so
        // ReloadEngine later writes the same scaling.
        return PutRunOptions(context, qemSvInterface(), static_cast<SCALING>(0), o->GetComponents(), node);
      },
      [&](STOR_VANE_ID node) { return engine->RunNode(node, 0); },
      [&](STOR_VANE_ID node) { StoreAlignAnchor(context, node); });
  engine->Release();
  return made;
}

// Works in a fixed order: record, engine items, commit, information text, plots. A failure once
// the set exists ends in DiscardResultSet and null.
AlgResultID* CResAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  auto* run = dynamic_cast<RunValue*>(made);
  IUSMCRRun* engine = engineOf(made);
  CRESOptions* o = Current();
  if (!engine || !context || !o) {
    err_Declare(kExtractSource, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, "There is no MCR run to extract.");
    return nullptr;
  }
  Counted<CRESRes> result = Counted<CRESRes>::Hold(new CRESRes(false));
  if (NoMemoryFor(result.get(), kExtractSource) || !result->GetAlgResTR()) return nullptr;
  MCRResTR* r = result->GetAlgResTR();
  r->SetComponents(o->GetComponents());
  r->SetScaling(static_cast<SCALING>(0));
  r->SetOptimalSolution(NumSolutionPositions);
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // The run server is filed under IDoAlgRun, the name CompleteLoading uses for the new server of a
  // stored result.
  bool added = addItem(root, "INFO", new MvName) && qemAddDatum(root, "IDoAlgRun", run->Engine(), nullptr, false);
  ULONG optimal = 0;
  engine->GetOptimalPosition(&optimal);
  // Kept in the record so that it is archived with the result; CompleteLoading reads it back to
  // set the position again.
  r->SetThingySetting(static_cast<BYTE>(optimal));
  // A failed add stops all further engine requests through &&, but a request that fails gives a
  // null item, which addItem accepts, so the loop goes on.
  for (const EngineItem& item : kRunItems)
    added = added && addItem(root, item.name, item.vector ? engineVector(engine, item.which)
                                                           : engineMatrix(engine, item.which));
  if (added) {
    StoreTrnOptsVectors(context, root);
    SetBestI(id, optimal, nullptr);
  }
  // A failure anywhere, before the commit or in it, leaves no half-made result behind.
  if (!added || !qemCommitAlgResults(id, false)) {
    DiscardResultSet(id);
    return nullptr;
  }
  // hResult is set before the context goes to ComposeAlgInfo, the order PredictInto keeps as well.
  context->hResult = root;
  if (auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(context, info);
  ShowRunStatus(1019);
  const bool plotted = MakeAlgPlots(id);
  // Shown before the outcome is tested, so a run whose plots fail also ends on this status.
  ShowRunStatus(0);
  // A result whose plots fail is taken back out rather than reported missing while it stays.
  if (!plotted) {
    DiscardResultSet(id);
    return nullptr;
  }
  return id;
}

namespace {

// A stored item as an array for the engine, or null when the result lacks it.
SAFEARRAY* storedArray(AlgResultID* id, const char* item, VarType kind) {
  DataType* d = qemAlgResAvailable(id, item, nullptr) ? qemGetAlgResult(id, item, nullptr) : nullptr;
  return d ? GenSAFromDatatype(d, kind) : nullptr;
}

}  // namespace

bool CResAlg::ReloadEngine(AlgResultID* id, IUnknown* engine, AlgContext* context) {
  auto* res = id ? dynamic_cast<CRESRes*>(id->GetBaseRes()) : nullptr;
  MCRResTR* r = res ? res->GetAlgResTR() : nullptr;
  if (!r || !engine || !context) return false;
  const ULONG chosen = GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  IShareData* store = qemSvInterface();
  STOR_VANE_ID node = 0;
  // From here on the node must be deleted; there is no return before DeleteNode, so a missing
  // interface and a refused reload both get there.
  if (!PutRunOptions(context, store, r->GetScaling(), r->GetComponents(), node)) return false;
  IUSMCRReload* reload = nullptr;
  bool done = false;
  if (SUCCEEDED(engine->QueryInterface(IID_IUSMCRReload, reinterpret_cast<void**>(&reload))) && reload) {
    // ReloadResults takes the arrays by position, in an order that differs from kRunItems: the
    // vectors first, loadings before scores. An item the result lacks leaves its slot null.
    SAFEARRAY* arrays[8] = {storedArray(id, "CurveResOffset", DT_Vector),
                            storedArray(id, "CurveResFactor", DT_Vector),
                            storedArray(id, "CurveResEigenval", DT_Matrix),
                            storedArray(id, "CurveResLoading", DT_Matrix),
                            storedArray(id, "CurveResScore", DT_Matrix),
                            storedArray(id, "CurveResNormalizedLoading", DT_Matrix),
                            storedArray(id, "CurveResNormalizedScore", DT_Matrix),
                            storedArray(id, "CurveResNormalizedScoreBounds", DT_Matrix)};
    done = SUCCEEDED(reload->ReloadResults(node, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4],
                                           &arrays[5], &arrays[6], &arrays[7], chosen));
    if (!done) ProcessCOMErrorBSTR(reload, IID_IUSMCRReload);
    // The arrays were made here and are destroyed here, whether the server took the results or
    // not.
    for (SAFEARRAY* a : arrays)
      if (a) SafeArrayDestroy(a);
    reload->Release();
  }
  store->DeleteNode(node);
  return done;
}

// Makes a restored result live again: the chosen position from the record, the check of the
// transforms, then a new server that is filed in the set and loaded with the stored arrays.
bool CResAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  auto* res = id ? dynamic_cast<CRESRes*>(id->GetBaseRes()) : nullptr;
  MCRResTR* r = res ? res->GetAlgResTR() : nullptr;
  if (!r || !context) return false;
  SetBestI(id, r->GetThingySetting(), nullptr);
  const ULONG root = id->GetAlgResRootHDtm();
  // Checked before a server is made, so a result whose transforms are refused costs nothing
  // further.
  if (!TrnOptsValidForLoad(context->hXcl, root)) return false;
  auto* engine = static_cast<IUSMCRRun*>(GetCOMInterface(CLSID_MCRRun, IID_IUSMCRRun, false));
  if (!engine) return false;
  Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(engine)));
  // The server is filed first and reloaded second; if filing fails, the reload is not tried.
  const bool ok =
      kept && qemAddDatum(root, "IDoAlgRun", kept.get(), nullptr, false) && ReloadEngine(id, engine, context);
  // Gives back the reference from GetCOMInterface on both outcomes.
  engine->Release();
  return ok;
}
