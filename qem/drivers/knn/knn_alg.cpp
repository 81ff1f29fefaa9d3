// The KNN driver's run, extraction, reload, verbs and options.
#include "qem/drivers/knn/knn_alg.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "interfaces/algservers/knn.h"
#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/algorithms/option_texts.h"
#include "qem/algorithms/run_value.h"
#include "qem/drivers/knn/knn_options.h"
#include "qem/drivers/knn/knn_results.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/charts/charts_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kRunSource[] = "KNNAlg::Run";
constexpr char kPutSource[] = "KNNAlg::PutRunOptions";
constexpr char kExtractSource[] = "KNNAlg::ExtractResults";
constexpr char kSection[] = "KNN_Options";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;

// Posts one error whose only parameter is the text; the source says which method raised it.
void declare(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, text);
}

// The cast is unchecked, so the run has to carry a KNN run server; a null run gives null.
IUKNNRun* serverOf(RunValue* run) { return run ? static_cast<IUKNNRun*>(run->EngineInterface()) : nullptr; }

// A null result and a result of another algorithm both give null, so callers need to test only the
// record.
KNNResTR* recordOf(BaseRes* result) {
  auto* res = dynamic_cast<KNNRes*>(result);
  return res ? res->GetAlgResTR() : nullptr;
}

KNNResTR* recordOf(AlgResultID* id) { return id ? recordOf(id->GetBaseRes()) : nullptr; }

// A null item gives false before the tree is touched. Callers can therefore pass a getter's result
// straight in, and a failed getter ends their && chain.
bool add(ULONG root, const char* name, DataType* item, bool flag = true) {
  return item && qemAddDatum(root, name, item, nullptr, flag);
}

// A new vector holding a copy of column c of m (a plain Vector(m, c) only views m).
Vector* columnCopy(Matrix* m, ULONG c) {
  Vector view(m, c);
  return new Vector(&view);
}

// The smallest class size of a class table (column 2); 0 without one.
ULONG smallestClass(Matrix* info) {
  // Matrix indexes are 1-based with the column first. Sizes 12, 4 and 7 give 4, which is enough
  // for the class fit items that ExtractResults stores only above 3.
  if (!info || info->GetRows() == 0 || info->GetCols() < 2) return 0;
  float m = info->Get(2, 1);
  for (ULONG r = 2; r <= info->GetRows(); ++r) m = std::min(m, info->Get(2, r));
  return m > 0 ? static_cast<ULONG>(m) : 0;
}

// A one-row matrix of the run's thresholds at 0.95.
Matrix* thresholdRow(IUKNNRun* server) {
  SAFEARRAY* a = nullptr;
  // The COM error is posted here, unlike in GetRunMatrix and GetRunVector, which stay silent. A
  // null array counts as a failure even with a success code.
  if (!server || FAILED(server->GetClassFitThresholds(0.95f, &a)) || !a) {
    if (server) ProcessCOMErrorBSTR(server, IID_IUKNNRun);
    return nullptr;
  }
  const ULONG n = a->rgsabound[0].cElements;
  Matrix* m = GenMatrixFromSA(a, n, 1);
  SafeArrayDestroy(a);
  return m;
}

}  // namespace

KNNAlg::KNNAlg() : AlgorithmServer(kAlgoID) {
  if (MvNames* verbs = VerbList()) {
    // A name's position is the verb number that DoAlgVerb switches on, so the empty entries must
    // stay: without the two after the second name, "ReBuildMissesVec" would no longer be verb 4.
    const char* names[] = {"BuildMisClass", "BuildPdtClassPredicted", "", "", "ReBuildMissesVec",
                           "BuildClassFitAkaGoodness", "", "BuildPdtClassFitAkaGoodness", "ComputeXPreprocessed"};
    for (ULONG k = 0; k < sizeof names / sizeof names[0]; ++k)
      if (*names[k]) verbs->Set(k, names[k]);
  }
}

KNNAlg::~KNNAlg() {}

AlgorithmServer* NewKNNAlg() { return new KNNAlg; }

KNNOptions* KNNAlg::Current() const { return dynamic_cast<KNNOptions*>(CurrentOptions()); }

DataType* KNNAlg::InstVar(VarType type) { return type == DT_AlgResults ? new KNNRes : nullptr; }
const char* KNNAlg::ShortName() { return "KNN"; }
ALGO_ID KNNAlg::GetAlgoID() { return kAlgoID; }
bool KNNAlg::CanSaveObject() { return true; }
// The caller gets a separate object. For a prediction, the probability limit, the adjustment
// settings and the class mean choice are replaced by the current preferences; the other settings
// stay as copied.
Options* KNNAlg::CopyOptions(bool prediction) {
  auto* copy = new KNNOptions;
  if (NoMemoryFor(copy, "KNNAlg::CopyOptions")) return nullptr;
  copy->Copy(Current());
  if (prediction) {
    copy->SetPdtProbLimit(static_cast<float>(GetPdtClassificationProb()));
    copy->SetAdjustType(static_cast<ULONG>(GetPdtClassificationAdjustType()));
    copy->SetAdjustWindow(GetPdtClassificationAdjustWindow());
    copy->SetUseClassMean(GetClassificationMeanChoice() ? 1 : 0);
    // The preference's name comes without a reference of ours: the copy takes the only one.
    if (MvName* mask = GetPdtClassificationAdjustMaskVarName()) copy->SetAdjustMaskName(mask);
  }
  return copy;
}

// Options of another kind are refused with nothing changed. Otherwise the values are copied into
// the driver's own object, made on first use, so the given one is not kept.
bool KNNAlg::SetOptions(Options* options) {
  auto* given = dynamic_cast<KNNOptions*>(options);
  if (!given) return false;
  if (!Current()) {
    auto* made = new KNNOptions;
    if (NoMemoryFor(made, "KNNAlg::SetOptions")) return false;
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

// A result matches only if it was made with the same adjustment flag, scaling and neighbour count
// and for the class variable that is active now. A missing record or foreign options give false.
bool KNNAlg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<KNNOptions*>(options);
  KNNResTR* r = context ? recordOf(context->result) : nullptr;
  return o && r && r->GetCalibTransfer() == (o->GetStoreAdjustInfo() != 0) && r->GetScaling() == o->GetScaling() &&
         r->GetComponents() == o->GetComponents() && r->GetClassVarIndex() == qemACGet();
}

ULONG KNNAlg::GetMaxComponents(BaseRes* result) {
  KNNResTR* r = recordOf(result);
  return r ? r->GetComponents() : 0;
}

// Not a plain getter: a choice found in the store is also written into the result, so that the two
// agree. DoAlgVerb calls it for this effect alone before it hands out the misses.
ULONG KNNAlg::GetOptimalComponents(ULONG resultHandle, ULONG) {
  auto* res = dynamic_cast<BaseRes*>(qemGetAlgResult(resultHandle, nullptr, nullptr));
  const ULONG k = GetBestI(resultHandle, 0);
  // A store that holds no choice for the result leaves the record's own.
  if (k == 0) {
    KNNResTR* r = recordOf(res);
    return r ? r->GetThingySetting() : 0;
  }
  if (res) res->ThingySetting_Set(k);
  return k;
}

bool KNNAlg::GetCalibTransfer(BaseRes* result) {
  KNNResTR* r = recordOf(result);
  return r && r->GetCalibTransfer();
}

SCALING KNNAlg::GetScaling(BaseRes* result) {
  KNNResTR* r = recordOf(result);
  return r ? r->GetScaling() : static_cast<SCALING>(0);
}

// The same level at which thresholdRow asks the server for its class fit thresholds.
float KNNAlg::GetProbThreshold(BaseRes*) { return 0.95f; }

ULONG KNNAlg::GetClassVarIndex(BaseRes* result) {
  KNNResTR* r = recordOf(result);
  return r ? r->GetClassVarIndex() : 0;
}

// A count from 1 to the record's neighbour count is written to both the store and the record. Any
// other count changes nothing and returns 0.
ULONG KNNAlg::ForceScriptBestI(AlgResultID* id, ULONG count) {
  KNNResTR* r = recordOf(id);
  if (!r || count < 1 || count > r->GetComponents()) return 0;
  SetBestI(id, count, nullptr);
  r->SetThingySetting(static_cast<BYTE>(count));
  return count;
}

// With a smallest class size m the start is 2m - 1, cut to 10 when above 9: m = 4 gives 7, m = 5
// gives 9, m = 6 gives 10. Without one (m = 0) the sample count decides: n = 5 gives 4, n = 8
// gives 3, n = 20 gives 10.
ULONG KNNAlg::SuggestNeighbors(ULONG n, ULONG m) {
  ULONG k;
  if (m != 0)
    k = 2 * m - 1 > 9 ? 10 : 2 * m - 1;
  else if (n <= 5)
    k = n > 0 ? n - 1 : 0;
  else if (n <= 9)
    k = n / 2 - 1;
  else
    k = 10;
  // Limits k to n - 1 but never below 1: n = 7 with m = 4 turns 7 into 6, and n = 0 or 1 gives 1.
  if (k == 0 || k + 1 > n) k = n <= 1 ? 1 : n - 1;
  return k;
}

MvNames* KNNAlg::GenClassNames(AlgResultID* id) {
  KNNResTR* r = recordOf(id);
  const ULONG n = r ? r->GetNumClasses() : 0;
  auto* names = new MvNames;
  if (NoMemoryFor(names, "KNNAlg::GenClassNames")) return nullptr;
  names->AddRef();
  auto* info = id && qemAlgResAvailable(id, "ClassInfo", nullptr)
                   ? dynamic_cast<Matrix*>(qemGetAlgResult(id, "ClassInfo", nullptr))
                   : nullptr;
  for (ULONG i = 0; i < n; ++i) {
    char text[32];
    if (info && i < info->GetRows())
      std::snprintf(text, sizeof text, "Class%i", static_cast<int>(info->Get(1, i + 1)));
    else
      std::snprintf(text, sizeof text, "Class??");
    names->Add(text);
  }
  return names;
}

Matrix* KNNAlg::GetRunMatrix(IUKNNRun* server, BYTE which, BYTE k) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // A success code with a null array is treated as a failure too. The array belongs to this method
  // and is destroyed once the matrix has been built from it.
  if (!server || FAILED(server->GetResultMatrix(which, k, &cols, &rows, &a)) || !a) return nullptr;
  Matrix* m = GenMatrixFromSA(a, cols, rows);
  SafeArrayDestroy(a);
  return m;
}

Vector* KNNAlg::GetRunVector(IUKNNRun* server, BYTE which) {
  SAFEARRAY* a = nullptr;
  if (!server || FAILED(server->GetResultVector(which, &a)) || !a) return nullptr;
  const ULONG n = a->rgsabound[0].cElements;
  Matrix* m = GenMatrixFromSA(a, 1, n);
  SafeArrayDestroy(a);
  if (!m) return nullptr;
  // The matrix is released when this method returns, so the vector has to be a copy of its column;
  // a view would point into freed data.
  Counted<Matrix> held = Counted<Matrix>::Hold(m);
  return columnCopy(m, 1);
}

bool KNNAlg::PutRunOptions(AlgContext* context, IShareData* store, STOR_VANE_ID& node, SCALING scaling,
                           ULONG neighbors) {
  // The node is 0 whenever this method returns false, so a caller never has a node to delete after
  // a failure.
  node = 0;
  if (!context || !store) {
    declare(kPutSource, "The KNN run has no data store to run with.");
    return false;
  }
  bool failed = false;
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  // A null without the failed flag is a valid answer: the run then has no transforms.
  if (!transforms && failed) return false;  // that step declared its own error
  auto* record = new RunOptionsKNN;
  if (NoMemoryFor(record, kPutSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  record->Init(scaling, neighbors);
  record->TrnOpts_Share(transforms);
  // The record has been given the transforms by now, so the reference obtained above is dropped.
  if (transforms) transforms->ShakeTag();
  // The order matters, since the type and the record need the node. If a later step fails, the
  // node already made is deleted, so no half-written options stay in the store.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare(kPutSource, "The run options could not be written to the data store.");
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}

AlgResultID* KNNAlg::Run(AlgContext* context) {
  ShowRunStatus(1017);
  KNNOptions* o = Current();
  auto* server = static_cast<IUKNNRun*>(GetCOMInterface(CLSID_KNNRun, IID_IUKNNRun, false));
  if (!server) return nullptr;
  AlgResultID* made = nullptr;
  if (!o) {
    declare(kRunSource, "The KNN run has no options.");
  } else {
    // The KNN part of the run is three callbacks: write the options node, start the server on it
    // with the active class variable, and store the alignment anchor for it.
    made = RunOnOptionsNode(
        server, IID_IUKNNRun, kRunSource,
        [&](STOR_VANE_ID& node) {
          return PutRunOptions(context, qemSvInterface(), node, o->GetScaling(), o->GetComponents());
        },
        [&](STOR_VANE_ID node) { return server->RunNode(node, qemACGet(), 0); },
        [&](STOR_VANE_ID node) { StoreAlignAnchor(context, node); });
  }
  // Drops the reference taken above, whether or not the run worked. ExtractResults reaches the
  // server again through the returned value.
  server->Release();
  return made;
}

AlgResultID* KNNAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  ShowRunStatus(1018);
  // The argument is what Run returned, which has to be a RunValue here and not a finished result;
  // anything else is refused with an error.
  auto* run = dynamic_cast<RunValue*>(made);
  KNNOptions* o = Current();
  IUKNNRun* server = serverOf(run);
  if (!server || !context || !o) {
    declare(kExtractSource, "There is no KNN run to extract.");
    return nullptr;
  }
  Counted<KNNRes> result = Counted<KNNRes>::Hold(new KNNRes(false));
  if (NoMemoryFor(result.get(), kExtractSource) || !result->GetAlgResTR()) return nullptr;
  KNNResTR* r = result->GetAlgResTR();
  // The record keeps the settings of this run, because CompareOptions and ReloadEngine later read
  // them from it and not from the current options.
  r->SetScaling(o->GetScaling());
  r->SetComponents(o->GetComponents());
  r->SetCalibTransfer(o->GetStoreAdjustInfo() != 0);
  r->SetClassVarIndex(qemACGet());
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // Kept in a variable because the class count, the smallest class and BestOrder need it later. If
  // it is null, the add below fails and info is not dereferenced.
  Matrix* info = GetRunMatrix(server, KNN_MAT_CLASS_INFO, 0);
  // The chain stops at its first failure, so later matrices are not even requested, and the
  // cleanup below handles the whole set at once.
  bool ok = add(root, "INFO", new MvName) && add(root, "IDoAlgRun", run->Engine(), false) &&
            add(root, "MissV", GetRunMatrix(server, KNN_MAT_MISSES, 0)) &&
            add(root, "ClassVals", GetRunMatrix(server, KNN_MAT_CLASS_VALUES, 0)) && add(root, "ClassInfo", info) &&
            add(root, "VoteM", GetRunMatrix(server, KNN_MAT_VOTES, 0)) &&
            add(root, "Offset", GetRunVector(server, KNN_VEC_OFFSET)) &&
            add(root, "Factor", GetRunVector(server, KNN_VEC_FACTOR));
  BYTE best = 0;
  ok = ok && SUCCEEDED(server->GetOptimalNeighbors(&best));
  const ULONG smallest = ok ? smallestClass(info) : 0;
  if (ok) {
    r->SetNumClasses(info->GetRows());
    r->SetThingySetting(best);
  }
  // Class fit and near distances are stored only if the smallest class has at least 4 samples;
  // with 3 they are left out and the run still succeeds.
  if (ok && smallest > 3) {
    Matrix* near = GetRunMatrix(server, KNN_MAT_NEAR_DISTANCES, 0);
    // This matrix is not stored itself. Its first two columns are copied out as mean and standard
    // deviation, and it is released at the end of the block.
    Counted<Matrix> nearHeld = Counted<Matrix>::Hold(near);
    ok = near && add(root, "ClassFitAkaGoodness", GetRunMatrix(server, KNN_MAT_CLASS_FIT, 0)) &&
         add(root, "ModelNearDistMean", columnCopy(near, 1)) &&
         add(root, "ModelNearDistStdDev", columnCopy(near, 2));
  }
  // The transformed X data must be stored before BestOrder runs, because BestOrder reads it back
  // from the result.
  ok = ok && StoreTrnOptsVectors(context, root) &&
       add(root, "TransformedXData", GetRunMatrix(server, KNN_MAT_TRANSFORMED_X, 0));
  if (ok && o->GetStoreAdjustInfo()) ok = add(root, "BestOrderOfSamples", BestOrder(id, context, info));
  if (ok && smallest > 3) ok = add(root, "ClassFitThresholds", thresholdRow(server));
  // The matrix getters post nothing themselves, so a failed step is reported here from the server.
  // A failed commit skips that report, and either way the result set is discarded.
  if (!ok || !qemCommitAlgResults(id, false)) {
    if (!ok) ProcessCOMErrorBSTR(server, IID_IUKNNRun);
    return DiscardResultSet(id);
  }
  // The record received this choice before the commit; now the store gets it too, which is where
  // GetOptimalComponents looks first.
  SetBestI(id, best, nullptr);
  context->hResult = root;
  // "INFO" was added empty as a placeholder. Its text is composed now that the context points at
  // the new result.
  if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(context, text);
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  MakeAlgPlots(id);
  ShowRunStatus(0);
  return id;
}

Matrix* KNNAlg::BestOrder(AlgResultID* id, AlgContext* context, Matrix* info) {
  ULONG limit = GetPdtModAdjustSmpLimit();
  // 0 counts as 1; an answer outside the preference's range (none could be read) as its default.
  if (limit == 0 || limit > 1000) limit = 1;
  const ULONG classes = info ? info->GetRows() : 0;
  auto* order = new Matrix(classes, limit);
  if (NoMemoryFor(order, kExtractSource)) return nullptr;
  order->Set(0.0f);
  Counted<Matrix> block = Counted<Matrix>::Hold(qemGenIncludedCBlock(context->hXcl));
  auto* x = dynamic_cast<Matrix*>(qemGetAlgResult(id, "TransformedXData", nullptr));
  const ULONG column = qemACGet();
  // Missing input gives the zero-filled table and not null, since a null would make the caller's
  // add fail and discard the whole result.
  if (!block || !x || column < 1 || column > block->GetCols()) return order;
  for (ULONG c = 1; c <= classes; ++c) {
    const float value = info->Get(1, c);
    std::vector<ULONG> samples;
    // Row j of the class block must be the same sample as row j of the transformed data, because
    // the number found here is used to index both. The class value is compared exactly.
    for (ULONG j = 1; j <= block->GetRows(); ++j)
      if (block->Get(column, j) == value) samples.push_back(j);
    if (samples.empty()) continue;
    Counted<Matrix> rows = Counted<Matrix>::Hold(new Matrix(x->GetCols(), ULONG(samples.size())));
    if (!rows) continue;
    // Gathers the class's rows into a matrix of their own, so the selection below answers with
    // positions within the class.
    for (ULONG k = 0; k < samples.size(); ++k)
      for (ULONG v = 1; v <= x->GetCols(); ++v) rows->Set(v, k + 1, x->Get(v, samples[k]));
    Vector* picked = PdtSampleSelectPrefs(rows.get());
    Counted<Vector> pickedHeld = Counted<Vector>::Hold(picked);
    for (ULONG k = 1; picked && k <= picked->Size() && k <= limit; ++k) {
      const auto at = static_cast<ULONG>(picked->Get(k));
      // Turns a position within the class into a sample number: for samples 2, 5 and 9, pick 3
      // stores 9. A pick outside the class leaves its cell at 0.
      if (at >= 1 && at <= samples.size()) order->Set(c, k, static_cast<float>(samples[at - 1]));
    }
  }
  return order;
}

bool KNNAlg::ReloadEngine(AlgResultID* id, AlgContext* context, IUKNNRun* server) {
  KNNResTR* r = recordOf(id);
  IShareData* store = qemSvInterface();
  if (!r || !server || !store) return false;
  // Reads the neighbour choice through the store, so CompleteLoading has to put it there before
  // calling this method.
  const ULONG k = GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
  STOR_VANE_ID node = 0;
  // Scaling and neighbour count come from the loaded record, since the current options may belong
  // to another run.
  if (!PutRunOptions(context, store, node, r->GetScaling(), r->GetComponents())) return false;
  // A missing item becomes a null array, which is passed on as it is; the reload call decides
  // whether it can do without it.
  auto matrixSA = [&](const char* name) -> SAFEARRAY* {
    auto* m = qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
    return m ? GenSAFromMatrix(m) : nullptr;
  };
  auto vectorSA = [&](const char* name) -> SAFEARRAY* {
    DataType* v = qemAlgResAvailable(id, name, nullptr) ? qemGetAlgResult(id, name, nullptr) : nullptr;
    return v ? GenSAFromDatatype(v, DT_Vector) : nullptr;
  };
  // The order is that of the ReloadResults arguments below, which are passed by position.
  SAFEARRAY* arrays[5] = {matrixSA("ClassVals"), matrixSA("ClassInfo"), matrixSA("VoteM"), vectorSA("Offset"),
                          vectorSA("Factor")};
  IUKNNReload* reload = nullptr;
  bool ok = SUCCEEDED(server->QueryInterface(IID_IUKNNReload, reinterpret_cast<void**>(&reload))) && reload;
  if (ok && FAILED(reload->ReloadResults(node, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4],
                                         r->GetNumClasses(), static_cast<BYTE>(k)))) {
    ProcessCOMErrorBSTR(reload, IID_IUKNNReload);
    ok = false;
  }
  // Reached after success and failure alike: the arrays, the reload interface and the temporary
  // options node are needed only for the call above.
  for (SAFEARRAY* a : arrays)
    if (a) SafeArrayDestroy(a);
  if (reload) reload->Release();
  store->DeleteNode(node);
  return ok;
}

bool KNNAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  KNNResTR* r = recordOf(id);
  // The class variable recorded with the run must still exist: with 2 class variables, a recorded
  // index of 0 or 3 stops the loading.
  if (!r || !context || r->GetClassVarIndex() < 1 || r->GetClassVarIndex() > qemGetNumClassVars()) return false;
  // Copies the record's choice into the store first, because ReloadEngine asks for it there.
  SetBestI(id, r->GetThingySetting(), nullptr);
  if (!qemAlgResAvailable(id, "Offset", nullptr) || !qemAlgResAvailable(id, "Factor", nullptr)) return false;
  auto* server = static_cast<IUKNNRun*>(GetCOMInterface(CLSID_KNNRun, IID_IUKNNRun, false));
  if (!server) return false;
  const ULONG root = id->GetAlgResRootHDtm();
  bool ok = TrnOptsValidForLoad(context->hXcl, root);
  if (ok) {
    // The server is stored under the name that ExtractResults uses, so a loaded result offers its
    // engine in the same place as a fresh one.
    Counted<DataValueType> value = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(server)));
    ok = value && add(root, "IDoAlgRun", value.get(), false) && ReloadEngine(id, context, server);
  }
  // Missing thresholds are computed again only if "ModelNearDistMean" exists. ExtractResults
  // stores both under the same class size test, so without the mean there are no thresholds to
  // expect.
  if (ok && !qemAlgResAvailable(id, "ClassFitThresholds", nullptr) &&
      qemAlgResAvailable(id, "ModelNearDistMean", nullptr))
    ok = add(root, "ClassFitThresholds", thresholdRow(server));
  // Has to follow ReloadEngine, since the server can give this matrix only after it has its
  // results back.
  if (ok) ok = add(root, "TransformedXData", GetRunMatrix(server, KNN_MAT_TRANSFORMED_X, 0), false);
  server->Release();
  return ok;
}

DataType* KNNAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG, ULONG) {
  // The server may be null here; GetRunMatrix then returns null, so the verbs that read stored
  // items still work without an engine.
  auto* server = static_cast<IUKNNRun*>(GetEngineObject(id, false));
  switch (verb) {
    // The table is built for the neighbour count chosen now, so it follows a changed choice.
    case 0: {
      const ULONG k = id ? GetOptimalComponents(id->GetAlgResRootHDtm(), 0) : 0;
      return GetRunMatrix(server, KNN_MAT_CONFUSION, static_cast<BYTE>(k));
    }
    case 1:
    case 2: return new Ulong(1);
    case 4:
      if (id) GetOptimalComponents(id->GetAlgResRootHDtm(), 0);
      return qemAlgResAvailable(id, "MissV", nullptr) ? qemGetAlgResult(id, "MissV", nullptr) : nullptr;
    case 5:
    case 7:
      // This is the stored item itself, whereas verbs 0, 1, 2 and 8 create a new object.
      return qemAlgResAvailable(id, "ClassFitAkaGoodness", nullptr) ? qemGetAlgResult(id, "ClassFitAkaGoodness", nullptr)
                                                                     : nullptr;
    case 8: return GetRunMatrix(server, KNN_MAT_PREPROCESSED_X, 0);
    default: return nullptr;
  }
}
