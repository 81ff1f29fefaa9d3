// The run of a factor regression with a driver table: the run options into the data store, the
// regression's run server run on them, and the server's matrices of every Y turned into the
// result's items in the order the table gives; a failure leaves no result set behind.
#include <algorithm>
#include <string>

#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/n_vector_float.h"
#include "shared/run_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;
constexpr BYTE kMaxByte = 255;

// Clamps where a plain cast would wrap: 300 becomes 255, not 44.
BYTE asByte(ULONG n) { return n > kMaxByte ? kMaxByte : static_cast<BYTE>(n); }

void declare(const std::string& source, const std::string& text) {
  err_Declare(source.c_str(), ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text.c_str());
}

// Adds an item the result holds from now on; a null item (a failed request) is left out.
bool addItem(ULONG root, const char* name, DataType* item, const char* sub = nullptr, bool flag = true) {
  // The hold lasts only for this call. A caller that still needs the item afterwards must hold it
  // too, as ExtractInto does with the transformed X.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return item && qemAddDatum(root, name, item, sub, flag);
}

// The included samples' values of the active class variable; null without one.
NVectorFloat* validationClasses(ULONG xclHandle, const std::string& source) {
  // Null also stands for a class variable that could not be generated or for lack of memory.
  // AddRunOptionsToSv then writes the options without class values and does not fail.
  if (qemACGet() == 0) return nullptr;
  Counted<Vector> classes = Counted<Vector>::Hold(qemGenClassVar(xclHandle, 0));
  if (!classes) return nullptr;
  const ULONG n = classes->Size();
  auto* record = new NVectorFloat(1, n);
  if (NoMemoryFor(record, source.c_str())) return nullptr;
  // The vector counts from 1 and the record from 0, so sample 1 lands at index 0.
  for (ULONG i = 0; i < n; ++i) record->Set(classes->Get(i + 1), i);
  return record;
}

// Consumes the array: it is destroyed whether or not the conversion worked, so the caller must not
// touch it again. A null array gives null.
DataType* fromArray(SAFEARRAY* values, VarType kind, ULONG cols, ULONG rows) {
  DataType* made = values ? GenDatatypeFromSA(values, kind, cols, rows) : nullptr;
  if (values) SafeArrayDestroy(values);
  return made;
}

// Column 1 of the eigenvalue table as a vector.
Vector* firstColumn(Matrix* m, const std::string& source) {
  if (!m || !m->GetCols()) return nullptr;
  auto* v = new Vector(m->GetRows(), 0);
  if (NoMemoryFor(v, source.c_str())) return nullptr;
  // Matrix indices are column first, then row.
  for (ULONG r = 1; r <= m->GetRows(); ++r) v->Set(r, m->Get(1, r));
  return v;
}

// Reads as 0 without a vector or past its end, so a request the server failed gives zeros in the
// record and does not stop the extraction.
float entry(const Vector* v, ULONG i) { return v && i <= v->Size() ? v->Get(i) : 0.0f; }

std::string sourceOf(const FactorRegTable& t, const char* operation) {
  return std::string(t.className) + "::" + operation;
}

}  // namespace

AlgResultID* FactorBasedReg::WrapEngine(IUnknown* server, const char* source) {
  return WrapRunEngine(server, source);
}

// --- run options ---

FactorRunSettings FactorBasedReg::SettingsOf(const CALOptions* o) {
  // Without options the settings stay as FactorRunSettings constructs them.
  FactorRunSettings s;
  if (!o) return s;
  s.scaling = o->GetScaling();
  s.components = o->GetComponents();
  s.probThreshold = o->GetProbThreshold();
  s.validation = o->GetValidation();
  s.leaveOut = o->GetLeaveOut();
  s.oscComponents = o->GetOSCComponents();
  s.oscTolerance = o->GetOSCTolerance();
  return s;
}

// On success the caller owns the node and has to delete it when done, as RestoreStoredRun does. On
// failure node is 0 and nothing is left in the store.
bool FactorBasedReg::AddRunOptionsToSv(AlgContext* context, const FactorRunSettings& s, STOR_VANE_ID& node,
                                       bool classFlag) {
  const FactorRegTable& t = Table();
  const std::string source = SourceOf("AddRunOptionsToSv");
  node = 0;
  IShareData* store = qemSvInterface();
  if (!context || !store) {
    declare(source, std::string("The ") + t.shortName + " run has no data store to run with.");
    return false;
  }
  // A null from GenRunTrnOptsTR has two meanings: with failed unset there are simply no transforms
  // and the run goes on; with failed set it is an error.
  bool failed = false;
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  if (!transforms && failed) return false;  // the step declared its own error
  RunOptionsCalib* record = t.newRunOptions();
  if (NoMemoryFor(record, source.c_str())) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  record->Init(record->GetType(), s.scaling, s.components, s.probThreshold, s.validation, s.leaveOut,
               s.oscComponents, s.oscTolerance);
  // The record takes its own share of the transforms, so the local reference is dropped right
  // after. The class values below are handled the same way.
  record->TrnOpts_Share(transforms);
  if (transforms) transforms->ShakeTag();
  // Class values are written only for validation by class, and only if the caller asked for them.
  if (classFlag && s.validation == VALIDATING_CLASS)
    if (NVectorFloat* classes = validationClasses(context->hXcl, source)) {
      record->ValClassVar_Share(classes);
      classes->ShakeTag();
    }
  // The order matters: the node must exist before it can be given a type and a record. The chain
  // stops at the first failure, and a node already created is then deleted.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) || !node ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    declare(source, "Could not populate the Storvane");
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}

// A regression whose Ys come from a class variable gets no validation classes in its node; the
// others do when they validate by class.
bool FactorBasedReg::AddRunOptionsToSv(AlgContext* context, const FactorRunSettings& settings, STOR_VANE_ID& node) {
  return AddRunOptionsToSv(context, settings, node, !Table().classYs);
}

// --- run ---

AlgResultID* FactorBasedReg::RunEngine(AlgContext* context) {
  const FactorRegTable& t = Table();
  ShowRunStatus(1017);
  auto* server = static_cast<IUnknown*>(GetCOMInterface(t.runClass, t.runInterface, false));
  if (!server) return nullptr;
  CALOptions* o = Current();
  // Stays 0 for a regression whose Ys are not taken from a class variable. For one whose Ys are, 0
  // means none was selected, and the run is refused before any node is made.
  const ULONG classVar = t.classYs && o ? o->GetClassVarIndexForYs() : 0;
  if (t.classYs && classVar == 0) {
    declare("DoAlgRun", "No class variable selected");
    server->Release();
    return nullptr;
  }
  // The three steps handed over are filling the options node, running the server on it and storing
  // the align anchor. They capture local variables by reference, so they can be used only during
  // this call.
  AlgResultID* made = RunOnOptionsNode(
      server, t.runInterface, SourceOf("Run").c_str(),
      [&](STOR_VANE_ID& node) { return AddRunOptionsToSv(context, SettingsOf(o), node); },
      [&](STOR_VANE_ID node) { return t.servers->RunNode(server, node, classVar); },
      [&](STOR_VANE_ID node) { StoreAlignAnchor(context, node); });
  // Drops this method's own reference whether or not the run succeeded. ExtractRun reaches the
  // server through the engine wrapped in the returned value.
  server->Release();
  return made;
}

// Fetches one matrix, chosen by which. y counts from 0, and count is a number of factors, passed
// as 0 where the item does not depend on one. Null covers a missing server, a refused request and
// a failed conversion, so callers test just the pointer.
Matrix* FactorBasedReg::RunServerItem(const FactorRegServers& calls, IUnknown* server, ULONG which, ULONG y,
                                      ULONG count) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr;
  if (!server || FAILED(calls.ResultMatrix(server, asByte(which), y, asByte(count), &cols, &rows, &values))) {
    // A failed call may still have set the array, so it is freed here as well.
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Matrix*>(fromArray(values, DT_Matrix, cols, rows));
}

// yBlock selects the vector of the Y block over that of the X block. Vectors need no shape, hence
// the zeros for columns and rows.
Vector* FactorBasedReg::RunScalingVector(const FactorRegServers& calls, IUnknown* server, ULONG which, bool yBlock) {
  SAFEARRAY* values = nullptr;
  if (!server || FAILED(calls.ScalingVector(server, asByte(which), yBlock, &values))) {
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Vector*>(fromArray(values, DT_Vector, 0, 0));
}

// ExtractY reads entry i of this vector as the number of factors chosen for Y i.
Vector* FactorBasedReg::RunOptimalFactors(const FactorRegServers& calls, IUnknown* server) {
  SAFEARRAY* values = nullptr;
  if (!server || FAILED(calls.OptimalFactors(server, &values))) {
    if (values) SafeArrayDestroy(values);
    return nullptr;
  }
  return static_cast<Vector*>(fromArray(values, DT_Vector, 0, 0));
}

// Builds a table with one column per diagnostic and one row per number of factors. Each row takes
// a request of its own: for k = 3, the first column of the server's matrix is written across row
// 3.
Matrix* FactorBasedReg::RunOutlierThresholds(const FactorRegTable& t, IUnknown* server, ULONG y, ULONG components) {
  auto* table = new Matrix(kCalibDiagnostics, components);
  if (NoMemoryFor(table, sourceOf(t, "ExtractResults").c_str())) return nullptr;
  for (ULONG k = 1; k <= components; ++k) {
    Counted<Matrix> m = Counted<Matrix>::Hold(RunServerItem(*t.servers, server, t.items.outlierThresholds, y, k));
    // A request that fails or returns too few rows is skipped, and its row stays as the
    // constructor left it, while the other rows are still filled.
    if (!m || m->GetCols() < 1 || m->GetRows() < kCalibDiagnostics) continue;
    for (ULONG j = 1; j <= kCalibDiagnostics; ++j) table->Set(j, k, m->Get(1, j));
  }
  return table;
}

// --- results ---

AlgResultID* FactorBasedReg::ExtractRun(AlgResultID* made, AlgContext* context) {
  // Supplies the Ys from the included Y block and passes them to the general overload. A null
  // context is let through with no Ys, because that overload declares the error.
  Counted<Matrix> y = Counted<Matrix>::Hold(context ? qemGenIncludedYBlock(context->hXcl) : nullptr);
  Counted<MvNames> yNames = Counted<MvNames>::Hold(context ? qemGenInclDependentNames(context->hXcl) : nullptr);
  RunYs ys;
  ys.count = y ? y->GetCols() : 0;
  // The callback refers to the local y and yNames, so ys must not be kept beyond this method.
  ys.describeY = [&y, &yNames](ULONG i, CALIBRes* sub, CalibSubResTR* s) {
    float lo = 0, hi = 0;
    for (ULONG r = 1; y && i <= y->GetCols() && r <= y->GetRows(); ++r) {
      const float v = y->Get(i, r);
      // The first row sets both limits, so the starting zeros never count: values 3, 1, 5 give lo
      // 3, 1, 1 and hi 3, 3, 5. Without rows both stay 0.
      lo = r == 1 ? v : std::min(lo, v);
      hi = r == 1 ? v : std::max(hi, v);
    }
    s->SetYIndex(i);
    s->SetYMin(lo);
    s->SetYMax(hi);
    const char* yName = yNames && i <= yNames->Size() ? yNames->Ref(yNames->GetBaseIndex() + i - 1) : nullptr;
    Counted<MvName> name = Counted<MvName>::Hold(new MvName(yName ? yName : "", 0));
    if (name) sub->YName_Share(name.get());
  };
  return ExtractRun(made, context, ys);
}

// Checks everything it can before the result ID exists, then lets ExtractInto fill the result. ys
// says how many Ys there are and can describe the set and each Y, which lets regressions with
// different sources of Y share this method.
AlgResultID* FactorBasedReg::ExtractRun(AlgResultID* made, AlgContext* context, const RunYs& ys) {
  const FactorRegTable& t = Table();
  const std::string source = SourceOf("ExtractResults");
  ShowRunStatus(1018);
  // A value that is not a RunValue gives a null server and ends in the same error as no run at
  // all.
  auto* run = dynamic_cast<RunValue*>(made);
  IUnknown* server = run ? run->EngineInterface() : nullptr;
  CALOptions* o = Current();
  if (!server || !context || !o) {
    declare(source, std::string("There is no ") + t.shortName + " run to extract.");
    return nullptr;
  }
  Counted<CALIBSETRes> result = Counted<CALIBSETRes>::Hold(t.newResultSet(false));
  if (NoMemoryFor(result.get(), source.c_str())) return nullptr;
  CalibResTR* r = result->GetAlgResTR();
  if (!r) return nullptr;
  // Here missing is the text of an error, set when the Ys could not be obtained. It is tested
  // before the ID is created, so there is nothing to discard.
  if (ys.missing) {
    declare(source, ys.missing);
    return nullptr;
  }
  r->SetNumYs(ys.count);
  r->SetScaling(o->GetScaling());
  r->SetValidation(o->GetValidation());
  r->SetLeaveOut(o->GetLeaveOut());
  r->SetComponents(o->GetComponents());
  r->SetProbThreshold(o->GetProbThreshold());
  if (ys.describeSet) ys.describeSet(r);
  r->SetOSCComponents(o->GetOSCComponents());
  // Without OSC the record keeps no tolerance.
  r->SetOSCTolerance(o->GetOSCComponents() > 0 ? o->GetOSCTolerance() : 0.0f);
  result->CalibTransfer_Set(t.calibTransfer && o->GetCalibTransfer() != 0);
  AlgResultID* id = CreateAlgResultID(result.get(), context->hXcl);
  if (!id) return nullptr;
  // Once the ID exists, a failure has to go through DiscardResultSet; a plain return would leave a
  // half-filled result.
  if (!ExtractInto(server, run->Engine(), context, id, ys)) return DiscardResultSet(id);
  // The options become preferences only after a complete extraction. The outcome of MakeAlgPlots
  // is not checked, so the result is returned even if plots fail.
  SaveOptionsAsPrefs();
  ShowRunStatus(1019);
  MakeAlgPlots(id);
  ShowRunStatus(0);
  return id;
}

// Only the notes item, the engine, each Y's sub-result and the final commit are required. Other
// matrices and vectors are left out when the server cannot give them.
bool FactorBasedReg::ExtractInto(IUnknown* server, DataType* engine, AlgContext* context, AlgResultID* id,
                                 const RunYs& ys) {
  const FactorRegTable& t = Table();
  const FactorRegServers& calls = *t.servers;
  const std::string source = SourceOf("ExtractResults");
  CALOptions* o = Current();
  auto* result = static_cast<CALIBSETRes*>(id->GetBaseRes());
  CalibResTR* r = result ? result->GetAlgResTR() : nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  // Added while still empty and kept in hand, because ComposeAlgInfo writes into this same object
  // as the last step.
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  if (!r || !info || !qemAddDatum(root, "INFO", info.get(), nullptr, true)) return false;
  if (!engine || !qemAddDatum(root, "IDoAlgRun", engine, nullptr, false)) return false;
  if (!t.classYs) {
    Counted<Matrix> x = Counted<Matrix>::Hold(RunServerItem(calls, server, t.items.preprocessedX, 0, 0));
    const double sum = x ? x->SumOfSquaresD() : 0.0;
    // The ceiling is tested before the narrowing to float, so a larger sum is stored as the
    // ceiling. A smaller one keeps only float precision.
    r->SetSumOfSquares(sum >= kSumOfSquaresCeiling ? kSumOfSquaresCeiling : double(float(sum)));
  }
  addItem(root, "xMeans", RunScalingVector(calls, server, t.items.meansVector, false));
  addItem(root, "xNorms", RunScalingVector(calls, server, t.items.normsVector, false));
  Vector* yMeans = RunScalingVector(calls, server, t.items.meansVector, true);
  Vector* yNorms = RunScalingVector(calls, server, t.items.normsVector, true);
  // Held to the end of the method because ExtractY reads both vectors for every Y after they have
  // been added.
  Counted<Vector> heldMeans = Counted<Vector>::Hold(yMeans), heldNorms = Counted<Vector>::Hold(yNorms);
  if (yMeans) qemAddDatum(root, "yMeans", yMeans, nullptr, true);
  if (yNorms) qemAddDatum(root, "yNorms", yNorms, nullptr, true);
  StoreTrnOptsVectors(context, root);
  if (!t.classYs && o->GetValidation() == VALIDATING_CLASS && qemACGet() > 0) {
    Counted<MvNames> classes = Counted<MvNames>::Hold(qemGenMainClassNames());
    // The active class variable counts from 1, so with base 0 and variable 3 active the name is
    // read at index 2.
    const char* name = classes ? classes->Ref(classes->GetBaseIndex() + qemACGet() - 1) : nullptr;
    auto* held = name ? new MvName(name, 0) : nullptr;
    // The result holds the name; the context borrows it.
    if (held && !NoMemoryFor(held, source.c_str()) && addItem(root, "ValClassVarName", held))
      context->valClassVarName = held;
  }
  if (t.calibTransfer && o->GetCalibTransfer()) {
    Matrix* x = RunServerItem(calls, server, t.items.transformedX, 0, 0);
    // This second hold keeps x alive after addItem lets go of its own, since PdtSampleSelectPrefs
    // still reads it. The sample order is added only if the matrix was.
    Counted<Matrix> held = Counted<Matrix>::Hold(x);
    if (addItem(root, "TransformedXData", x, nullptr, false)) addItem(root, "BestOrderOfSamples", PdtSampleSelectPrefs(x));
  }
  // If this request fails, every Y gets 0 chosen factors.
  Counted<Vector> best = Counted<Vector>::Hold(RunOptimalFactors(calls, server));
  // The first Y that fails ends the extraction, and ExtractRun then discards the whole set.
  for (ULONG i = 1; i <= r->GetNumYs(); ++i)
    if (!ExtractY(server, id, i, best.get(), yMeans, yNorms, ys)) return false;
  if (!qemCommitAlgResults(id, false)) return false;
  // Set after the commit and before the notes are composed, so ComposeAlgInfo is called with a
  // context that already points to the new result.
  context->hResult = root;
  ComposeAlgInfo(context, info.get());
  return true;
}

// i counts from 1 and names the folder, while the server is asked for Y i - 1. Only a missing
// record or a refused sub-result fails; items missing below it do not.
bool FactorBasedReg::ExtractY(IUnknown* server, AlgResultID* id, ULONG i, const Vector* best, const Vector* yMeans,
                              const Vector* yNorms, const RunYs& ys) {
  const std::string source = SourceOf("ExtractResults");
  CALOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  auto* sub = new CALIBRes(false);
  if (NoMemoryFor(sub, source.c_str())) return false;
  Counted<CALIBRes> held = Counted<CALIBRes>::Hold(sub);
  CalibSubResTR* s = sub->GetAlgResTR();
  // Negative entries are raised to 0 first, because converting a negative float to an unsigned
  // type is undefined. The fraction is cut off, so 2.9 gives 2.
  const ULONG chosen = ULONG(std::max(0.0f, entry(best, i)));
  s->SetScaling(o->GetScaling());
  s->SetYMean(entry(yMeans, i));
  s->SetYNorm(entry(yNorms, i));
  s->SetThingySetting(asByte(chosen));
  if (ys.describeY) ys.describeY(i, sub, s);
  const std::string digits = std::to_string(i);
  const char* folder = digits.c_str();
  // The sub-result goes in before its items, which are added under the same folder name.
  if (!qemAddDatum(root, folder, sub, nullptr, true)) return false;
  AddYItems(server, id, i - 1, folder);
  SetBestI(id, chosen, folder);
  return true;
}

// Walks the table from first to last, so the table's order is the order of the items in the
// result.
void FactorBasedReg::AddYItems(IUnknown* server, AlgResultID* id, ULONG y, const char* folder) {
  const FactorRegTable& t = Table();
  CALOptions* o = Current();
  const ULONG root = id->GetAlgResRootHDtm();
  const bool validated = o->GetValidation() != VALIDATING_NONE, osc = o->GetOSCComponents() > 0;
  for (size_t k = 0; k < t.yItemCount; ++k) {
    const FactorRegYItem& item = t.yItems[k];
    // Skipped before the server is asked, so validation and OSC matrices are not requested from a
    // run that had neither.
    if ((item.when == FactorRegYItem::kValidated && !validated) || (item.when == FactorRegYItem::kWithOSC && !osc))
      continue;
    // Handled ahead of the single request below, because this table is put together from one
    // request per number of factors.
    if (item.kind == FactorRegYItem::kThresholds) {
      addItem(root, item.name, RunOutlierThresholds(t, server, y, o->GetComponents()), folder, item.flag);
      continue;
    }
    Matrix* m = RunServerItem(*t.servers, server, item.which, y, 0);
    if (item.kind == FactorRegYItem::kMatrix) {
      addItem(root, item.name, m, folder, item.flag);
      continue;
    }
    // The remaining kind gives two items with fixed names, the eigenvalue table and its first
    // column as a vector. The hold keeps m readable for firstColumn after addItem; with a null m,
    // neither item is added.
    Counted<Matrix> heldEigen = Counted<Matrix>::Hold(m);
    addItem(root, "Eigenvalues Matrix", m, folder, item.flag);
    addItem(root, "Eigenvalues Vector", firstColumn(m, SourceOf("ExtractResults")), folder, item.flag);
  }
}
