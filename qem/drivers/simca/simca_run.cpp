// The SIMCA driver's run: the run options written for the server, the run, and the result set
// made from the server's answers with its percent variances and threshold tables.
#include <algorithm>
#include <string>

#include "interfaces/algservers/simca.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/algorithms/run_value.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/drivers/simca/simca_options.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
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

constexpr char kRunSource[] = "SIMCAAlg::Run";
constexpr char kPutSource[] = "SIMCAAlg::AddRunOptionsToSv";
constexpr char kExtractSource[] = "SIMCAAlg::ExtractResults";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;

// This only posts the error with its text as a string parameter. The caller still has to return
// its own failure value.
void declare(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, text);
}

// The factor count the records and the server keep in one byte.
ULONG capped(ULONG factors) { return std::min(factors, SIMCAAlg::kMostFactors); }

// Adds an item the result holds from now on; a null item (a failed request) is not added.
bool add(ULONG parent, const char* name, DataType* item, bool flag = true) {
  // The hold is taken before the add, so an item the result refuses loses its last reference on
  // return and is freed. Callers can therefore pass a fresh object or a server answer directly and
  // forget it.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  // A null item returns false, so a caller that needs the part reads a refused request and a
  // failed add the same way, while a caller that ignores the return simply leaves the part out.
  return item && qemAddDatum(parent, name, item, nullptr, flag);
}

// A server vector (a VT_R4 array) as a new Vector; null on a refusal. The array is destroyed.
Vector* vectorOf(HRESULT hr, SAFEARRAY* a) {
  // The element type is checked before the conversion, which also yields the length n. An array of
  // another type gives null.
  ULONG n = 0;
  Vector* v = nullptr;
  if (SUCCEEDED(hr) && a && platform::SafeArrayIsVectorOf(a, VT_R4, &n))
    v = dynamic_cast<Vector*>(GenDatatypeFromSA(a, DT_Vector, 1, n));
  // The array is destroyed even when hr is a failure, so callers must not touch their pointer
  // again after this call.
  if (a) SafeArrayDestroy(a);
  return v;
}

// A one-dimensional VT_R4 array of the counts, or null when memory is short.
SAFEARRAY* countsArray(Vector* counts) {
  const ULONG n = counts ? counts->Size() : 0;
  SAFEARRAY* a = SafeArrayCreateVector(VT_R4, 0, n);
  if (!a) return nullptr;
  float* data = nullptr;
  // The data must be unlocked before anyone can destroy the array, which is why a failed access
  // destroys it at once and a successful one is paired with the unaccess below.
  if (FAILED(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)))) {
    SafeArrayDestroy(a);
    return nullptr;
  }
  // The array counts from 0 and the Vector from 1.
  for (ULONG k = 0; k < n; ++k) data[k] = counts->Get(k + 1);
  SafeArrayUnaccessData(a);
  return a;
}

// The values of the active class variable over the included samples; a new vector, null when
// there is no active class variable or the set has none of its columns.
Vector* activeClassVariable(ULONG xclHandle) {
  // Column 0 means that no class variable is active. In that case the block is not generated at
  // all, and the null block ends the function below.
  const ULONG column = qemACGet();
  Counted<Matrix> block = Counted<Matrix>::Hold(column ? qemGenIncludedCBlock(xclHandle) : nullptr);
  if (!block || column > block->GetCols()) return nullptr;
  Vector view(block.get(), column);
  // The column is copied into a vector of its own because the block is let go when this function
  // returns.
  auto* copy = new Vector(&view);
  return NoMemoryFor(copy, kExtractSource) ? nullptr : copy;
}

}  // namespace

// --- the server's answers ---

ISimcaRun* SIMCAAlg::GetRunEngine(AlgResultID* id) { return static_cast<ISimcaRun*>(GetEngineObject(id, false)); }

// Sends one matrix request to the server and converts the answer. Without counts the request goes
// out with a null parameter; with them they travel as a float array. Null covers a missing engine,
// a refusal and a failed conversion alike, and both arrays are destroyed here on every path that
// made them.
Matrix* SIMCAAlg::GetRunMatrix(ISimcaRun* engine, BYTE item, BYTE classIndex, Vector* counts) {
  if (!engine) return nullptr;
  SAFEARRAY* param = counts ? countsArray(counts) : nullptr;
  // A null param is normal when no counts were given. When they were given it means memory ran
  // out, and going on would ask the server a different question, one without its parameter.
  if (counts && !param) return nullptr;
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  const HRESULT hr = engine->GetMatrix(item, classIndex, param, &cols, &rows, &a);
  if (param) SafeArrayDestroy(param);
  Matrix* m = SUCCEEDED(hr) && a ? GenMatrixFromSA(a, cols, rows) : nullptr;
  if (a) SafeArrayDestroy(a);
  return m;
}

// Asks for an item at one factor count by wrapping the count in a vector of length one: count 3 is
// sent as the array {3.0}. The vector is held only for the duration of the request.
Matrix* SIMCAAlg::GetRunMatrixAt(ISimcaRun* engine, BYTE item, BYTE classIndex, ULONG count) {
  Counted<Vector> counts = Counted<Vector>::Hold(new Vector(1, 0));
  if (NoMemoryFor(counts.get(), "SIMCAAlg::GetRunMatrixAt")) return nullptr;
  counts->Set(1, float(count));
  return GetRunMatrix(engine, item, classIndex, counts.get());
}

Vector* SIMCAAlg::GetRunVector(ISimcaRun* engine, BYTE item, BYTE classIndex) {
  if (!engine) return nullptr;
  SAFEARRAY* a = nullptr;
  // GetVector takes the class index first and the item second, the reverse of GetMatrix. Both are
  // bytes, so the compiler would not notice a swap.
  const HRESULT hr = engine->GetVector(classIndex, item, &a);
  return vectorOf(hr, a);
}

// Builds a table with one column per class and one row per factor count by asking the server once
// for each count. With 3 classes and 5 factors it makes 5 requests, and the answer for count 2
// fills cells (1,2), (2,2) and (3,2) from the rows of its first column. The number of classes is
// read from the record, so it must be set there beforehand.
Matrix* SIMCAAlg::GenDistanceThresholds(ISimcaRun* engine, SIMResTR* r) {
  if (!r) return nullptr;
  const ULONG classes = r->GetNumClasses(), factors = capped(r->GetComponents());
  auto* table = new Matrix(classes, factors);
  if (NoMemoryFor(table, "SIMCAAlg::GenDistanceThresholds")) return nullptr;
  // A refused count is skipped and a short answer fills only part of its row, so the cells not
  // reached must already hold zero.
  table->Set(0.0f);
  for (ULONG k = 1; k <= factors; ++k) {
    Counted<Matrix> row = Counted<Matrix>::Hold(GetRunMatrixAt(engine, SIMCA_ITEM_THRESHOLDS, 0, k));
    if (!row || row->GetCols() < 1) continue;
    for (ULONG c = 1; c <= classes && c <= row->GetRows(); ++c) table->Set(c, k, row->Get(1, c));
  }
  return table;
}

// Works like GenDistanceThresholds but for a single class i, with three columns for the
// diagnostics and one row per factor count. Refused counts stay zero rather than failing the
// table, so null means a bad class index or no memory.
Matrix* SIMCAAlg::GenOutlierDiagThresholds(ISimcaRun* engine, ULONG maxFactors, ULONG i) {
  const ULONG factors = capped(maxFactors);
  // The index is checked before it is narrowed to a byte below. An index of 256 would become 0,
  // which the other requests use for the whole set rather than for a class.
  if (i == 0 || i > kMostFactors) return nullptr;
  auto* table = new Matrix(3, factors);
  if (NoMemoryFor(table, "SIMCAAlg::GenOutlierDiagThresholds")) return nullptr;
  table->Set(0.0f);
  for (ULONG k = 1; k <= factors; ++k) {
    Counted<Matrix> row = Counted<Matrix>::Hold(GetRunMatrixAt(engine, SIMCA_ITEM_OUTLIER_THRESHOLDS, BYTE(i), k));
    if (!row || row->GetCols() < 1) continue;
    for (ULONG c = 1; c <= 3 && c <= row->GetRows(); ++c) table->Set(c, k, row->Get(1, c));
  }
  return table;
}

// --- the run ---

bool SIMCAAlg::AddRunOptionsToSv(AlgContext* context, IShareData* store, STOR_VANE_ID& node, SCALING scaling,
                                 ULONG maxFactors, float probability, SCOPE scope) {
  // Clearing the node first means that every failure hands back 0, and that the cleanup below can
  // tell whether CreateNode got as far as making one.
  node = 0;
  if (!context || !store) {
    declare(kPutSource, "The SIMCA run has no data store to run with.");
    return false;
  }
  // Only a refusal this step declared ends the run; an older pending error does not.
  bool failed = false;
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  // A null record without the failed flag just means that the run has no transforms, and the
  // options are then written without them.
  if (!transforms && failed) return false;
  auto* record = new RunOptionsSIMCA;
  if (NoMemoryFor(record, kPutSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  record->Init(scaling, capped(maxFactors), probability, scope);
  // The record takes its share before this function lets its own go with ShakeTag. The no-memory
  // path above has to do the same, since it returns before reaching this point.
  record->TrnOpts_Share(transforms);
  if (transforms) transforms->ShakeTag();
  // The three calls stop at the first refusal. The order matters because the type and the record
  // are both put on the node that the first call creates.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare(kPutSource, "The run options could not be written to the data store.");
    // Removes a node that was created but not completed, so no partial options node stays under
    // the context's node.
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}

// Runs the engine through RunOnOptionsNode, which is given three steps: write the options to a
// node, run the engine on that node with the active class variable, and store the alignment anchor
// for it. No results are read here; ExtractResults does that from the value returned.
AlgResultID* SIMCAAlg::Run(AlgContext* context) {
  ShowRunStatus(1017);
  SIMCAOptions* o = Current();
  auto* engine = static_cast<ISimcaRun*>(GetCOMInterface(CLSID_SimcaRun, IID_ISimcaRun, false));
  if (!engine) return nullptr;
  AlgResultID* made = nullptr;
  // The options are checked inside the branch instead of returning early, so the engine is
  // released below in this case too.
  if (!o) {
    declare(kRunSource, "The SIMCA run has no options.");
  } else {
    made = RunOnOptionsNode(
        engine, IID_ISimcaRun, kRunSource,
        [&](STOR_VANE_ID& node) {
          return AddRunOptionsToSv(context, qemSvInterface(), node, o->GetScaling(), o->GetComponents(),
                                   o->GetModPro(), o->GetScope());
        },
        [&](STOR_VANE_ID node) { return engine->RunNode(node, LONG(qemACGet()), 0); },
        [&](STOR_VANE_ID node) { StoreAlignAnchor(context, node); });
  }
  engine->Release();
  return made;
}

// --- the extraction ---

AlgResultID* SIMCAAlg::ExtractResults(AlgResultID* made, AlgContext* context) {
  // Turns a finished run into a committed result set. The record is filled from the current
  // options first, because ExtractInto reads the scope, scaling, factor count and calibration
  // transfer from it rather than from the options.
  ShowRunStatus(1018);
  // The engine is reached through the run value that the run step returned, so any other kind of
  // result ends here with an error.
  auto* run = dynamic_cast<RunValue*>(made);
  auto* engine = run ? static_cast<ISimcaRun*>(run->EngineInterface()) : nullptr;
  SIMCAOptions* o = Current();
  if (!engine || !context || !o) {
    declare(kExtractSource, "There is no SIMCA run to extract.");
    return nullptr;
  }
  Counted<SIMSETRes> result = Counted<SIMSETRes>::Hold(new SIMSETRes(nullptr, false));
  if (NoMemoryFor(result.get(), kExtractSource) || !result->GetAlgResTR()) return nullptr;
  SIMResTR* r = result->GetAlgResTR();
  r->SetScope(o->GetScope());
  r->SetScaling(o->GetScaling());
  r->SetComponents(capped(o->GetComponents()));
  r->SetValidation(o->GetValidation());
  r->SetProbThreshold(o->GetModPro());
  r->SetCalibTransfer(o->GetCalibTransfer() ? 1 : 0);
  r->SetClassVarIndex(qemACGet());
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  // A failure anywhere, before the commit or in it, leaves no half-made result behind.
  if (!ExtractInto(id, context, engine, run->Engine(), r) || !qemCommitAlgResults(id, false))
    return DiscardResultSet(id);
  const ULONG root = id->GetAlgResRootHDtm();
  // The handle goes into the context before the context is passed on to compose the information
  // text.
  context->hResult = root;
  // INFO was added empty by ExtractInto and is filled only now, after the commit. If it cannot be
  // fetched the text is skipped and the run still counts as successful.
  if (auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(context, info);
  // Reached only after a successful commit, so a failed run does not change the saved preferences.
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  MakeAlgPlots(id);
  ShowRunStatus(0);
  return id;
}

// Fills the result set in dependency order: the items of the root, the global projection, one
// folder per class, the parts for calibration transfer, and last the distance thresholds. The
// first missing required part returns false and leaves the cleanup to ExtractResults.
bool SIMCAAlg::ExtractInto(AlgResultID* id, AlgContext* context, ISimcaRun* engine, DataValueType* value,
                           SIMResTR* r) {
  const ULONG root = id->GetAlgResRootHDtm();
  const bool global = r->GetScope() == SCOPE_GLOBAL;
  Vector* classes = activeClassVariable(context->hXcl);
  Counted<Vector> classesHeld = Counted<Vector>::Hold(classes);
  // The table has one row per class, with the class value in column 1 and its sample count in
  // column 2. Its row number is the class index used from here on.
  Counted<Matrix> info = Counted<Matrix>::Hold(classes ? GetSlvClassInfo(classes) : nullptr);
  if (!classes || !info || info->GetRows() == 0) {
    declare(kExtractSource, "The SIMCA run has no classes over the included samples.");
    return false;
  }
  // The result gets its own copy of the class variable, while the original stays held here for the
  // matching of samples further down.
  if (!add(root, "INFO", new MvName) || !add(root, "SimcaActiveClassVar", new Vector(classes))) return false;
  // GenDistanceThresholds takes its column count from this field, so it has to be set before the
  // end of this function.
  r->SetNumClasses(info->GetRows());
  // Keeping the run value in the result is what lets the verbs ask the server for more matrices
  // later.
  if (!qemAddDatum(root, "IDoAlgRun", value, nullptr, false)) return false;
  // With global scope the offset and factor belong to the whole set and are asked with class index
  // 0. With local scope AddClassResult stores a pair in each class folder instead.
  if (global && (!add(root, "Offset", GetRunVector(engine, SIMCA_VEC_OFFSET, 0)) ||
                 !add(root, "Factor", GetRunVector(engine, SIMCA_VEC_FACTOR, 0))))
    return false;
  if (!StoreTrnOptsVectors(context, root)) return false;
  SAFEARRAY *offset = nullptr, *factor = nullptr, *loadings = nullptr;
  ULONG cols = 0, rows = 0;
  HRESULT hr = engine->GetGlobalProjection(&offset, &factor, &cols, &rows, &loadings);
  Matrix* projection = SUCCEEDED(hr) && loadings ? GenMatrixFromSA(loadings, cols, rows) : nullptr;
  if (loadings) SafeArrayDestroy(loadings);
  Vector* globalOffset = vectorOf(hr, offset);
  Vector* globalFactor = vectorOf(hr, factor);
  // Each add takes its item, so all three are tried.
  const bool loadingsAdded = add(root, "GlobalPCALoadings", projection);
  const bool offsetAdded = add(root, "GlobalPCAOffset", globalOffset);
  const bool factorAdded = add(root, "GlobalPCAFactor", globalFactor);
  if (!loadingsAdded || !offsetAdded || !factorAdded) {
    ProcessCOMErrorBSTR(engine, IID_ISimcaRun);
    return false;
  }
  SAFEARRAY* a = nullptr;
  hr = engine->GetClassVariances(&a);
  Counted<Vector> variances = Counted<Vector>::Hold(vectorOf(hr, a));
  // The pointer is reset because vectorOf has already destroyed the array it named. A refused call
  // that left it untouched would otherwise have the same array destroyed twice.
  hr = engine->GetOptimalFactors(&(a = nullptr));
  Counted<Vector> optimal = Counted<Vector>::Hold(vectorOf(hr, a));
  const ULONG n = info->GetRows();
  // Both vectors are indexed by class below, so each needs at least n values. Longer ones are
  // accepted and the surplus is ignored.
  if (!variances || !optimal || variances->Size() < n || optimal->Size() < n) {
    ProcessCOMErrorBSTR(engine, IID_ISimcaRun);
    return false;
  }
  for (ULONG i = 1; i <= n; ++i) {
    const float k = optimal->Get(i);
    // The range is tested on the float before the cast: 2.7 becomes 2, while 0.4, a negative
    // value, one above the limit or a NaN becomes 0.
    const ULONG count = k >= 1 && k <= float(kMostFactors) ? ULONG(k) : 0;
    if (!AddClassResult(id, engine, r, info.get(), i, variances->Get(i), count))
      return false;
  }
  if (r->GetCalibTransfer()) {
    // The pointer is still used after the add, which is sound because the result holds the matrix
    // once the add has succeeded.
    Matrix* transformed = GetRunMatrix(engine, SIMCA_ITEM_TRANSFORMED_X, 0, nullptr);
    if (!add(root, "TransformedXData", transformed, false)) {
      ProcessCOMErrorBSTR(engine, IID_ISimcaRun);
      return false;
    }
    for (ULONG i = 1; i <= n; ++i) {
      const ULONG sub = qemGetAlgResSubFolder(root, i);
      // A class without matching samples gives a null order, which add refuses, so the extraction
      // fails instead of leaving that class without one.
      if (!add(sub, "BestOrderOfSamples", BestOrderOfClass(transformed, classes, info->Get(1, i)))) return false;
    }
  }
  // A null table is simply left out, but a table that was made and could not be stored fails the
  // extraction.
  Matrix* thresholds = GenDistanceThresholds(engine, r);
  if (thresholds && !add(root, "DistanceThresholds", thresholds)) return false;
  return true;
}

bool SIMCAAlg::AddClassResult(AlgResultID* id, ISimcaRun* engine, SIMResTR* r, Matrix* info, ULONG i, float variance,
                              ULONG optimal) {
  const ULONG root = id->GetAlgResRootHDtm();
  auto* res = new SIMRes(nullptr, false);
  if (NoMemoryFor(res, kExtractSource)) return false;
  Counted<SIMRes> held = Counted<SIMRes>::Hold(res);
  SIMSubResTR* c = res->GetAlgResTR();
  if (!c) return false;
  const float value = info->Get(1, i), size = info->Get(2, i);
  c->SetClassIndex(i);
  // Adding one half before the cast rounds to the nearest whole number, so 2.9999 is stored as 3
  // rather than 2. Zero and negative values are stored as 0.
  c->SetClassValue(value > 0 ? ULONG(value + 0.5f) : 0);
  c->SetClassSize(size > 0 ? ULONG(size + 0.5f) : 0);
  // The caller has already limited the count to kMostFactors, so it fits the byte.
  c->SetThingySetting(BYTE(optimal));
  c->SetClassStat(double(variance));
  c->SetScaling(r->GetScaling());
  res->SetXclHandle(id->GetHXcl());
  res->MarkRegistered();
  // The folder is named by the class index in decimal, such as "2". The verbs build the same name
  // to find the items of a class.
  const std::string name = std::to_string(i);
  if (!qemAddDatum(root, name.c_str(), res, nullptr, true)) return false;
  // The subfolder can be looked up only after the class result has been added to the root.
  const ULONG sub = qemGetAlgResSubFolder(root, i);
  const BYTE cls = BYTE(i);
  Matrix* s = GetRunMatrix(engine, SIMCA_ITEM_S, cls, nullptr);
  // S is needed again for the percent variances. Without this hold, an add that failed would free
  // it before that line.
  Counted<Matrix> sHeld = Counted<Matrix>::Hold(s);
  // A part the server does not give is left out; only the class's global scores are required.
  add(sub, "U", GetRunMatrix(engine, SIMCA_ITEM_U, cls, nullptr));
  if (s) add(sub, "S", s);
  add(sub, "V", GetRunMatrix(engine, SIMCA_ITEM_LOADINGS, cls, nullptr));
  const ULONG factors = capped(r->GetComponents());
  add(sub, "PerCentVariancePerFactor", GenPerCentVariance(s, double(variance), factors), false);
  add(sub, "OutlierDiagThresholds", GenOutlierDiagThresholds(engine, factors, i));
  if (r->GetScope() == SCOPE_LOCAL) {
    add(sub, "Offset", GetRunVector(engine, SIMCA_VEC_OFFSET, cls));
    add(sub, "Factor", GetRunVector(engine, SIMCA_VEC_FACTOR, cls));
  }
  if (!add(sub, "GlobalPCAScores", GetRunMatrix(engine, SIMCA_ITEM_CLASS_GLOBAL_SCORES, cls, nullptr))) {
    ProcessCOMErrorBSTR(engine, IID_ISimcaRun);
    return false;
  }
  SetBestI(id, optimal, name.c_str());
  return true;
}

// Copies the rows of x whose class equals value into a matrix of their own and has the sample
// order chosen from them. For classes 1, 2, 1 and value 1, rows 1 and 3 become rows 1 and 2.
Vector* SIMCAAlg::BestOrderOfClass(Matrix* x, Vector* classes, float value) {
  if (!x || !classes) return nullptr;
  ULONG count = 0;
  // This pass only counts, because the matrix needs its row number when it is made. The copying
  // loop must keep the same bounds and the same test, or it would write a different number of
  // rows.
  for (ULONG j = 1; j <= x->GetRows() && j <= classes->Size(); ++j)
    if (classes->Get(j) == value) ++count;
  if (count == 0) return nullptr;
  Counted<Matrix> rows = Counted<Matrix>::Hold(new Matrix(x->GetCols(), count));
  if (NoMemoryFor(rows.get(), kExtractSource)) return nullptr;
  ULONG at = 0;
  for (ULONG j = 1; j <= x->GetRows() && j <= classes->Size(); ++j) {
    if (classes->Get(j) != value) continue;
    ++at;
    for (ULONG v = 1; v <= x->GetCols(); ++v) rows->Set(v, at, x->Get(v, j));
  }
  return PdtSampleSelectPrefs(rows.get());
}
