// The PLS-DA driver's predictions: the model into the data store, the PLS-DA prediction server
// loaded with it and run on the context's data with the target's own column of the model's class
// variable (when the target has one), the result set of every model class and its plots; a
// failure at any step leaves no result set behind.
#include <cmath>
#include <cstring>
#include <string>

#include "interfaces/algservers/pls.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/drivers/plsda/plsda_alg.h"
#include "qem/library/library_functions.h"
#include "qem/models/plsda_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/model_fb_reg.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/scalar.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// A prediction starts from the model alone: a result set is filled with the model's settings, the
// server is loaded and run, and then each class gets its own folder of items. The descriptive text
// and the server itself are stored last, since they depend on a finished run. Classes count from 1
// in the result set and its folder names but from 0 in most of the model's getters and in server
// requests, hence the recurring i - 1.
constexpr char kSource[] = "PLSDAalg :: DoPredictions";
constexpr BYTE kMaxByte = 255;
// A target class value equals a model class value within this.
constexpr double kSameClass = 1e-24;
// The dummy limits of a predicted class: the membership cut.
constexpr float kPdtYLimit = 0.5f;
// Prediction-server items the driver keeps or hands on.
constexpr ULONG kPdtPredictedY = 0, kPdtScores = 1, kPdtScoreStats = 11;

void declareText(const char* text) { err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// Saturates instead of wrapping: 300 gives 255, where a plain cast would give 44.
BYTE asByte(ULONG n) { return n > kMaxByte ? kMaxByte : static_cast<BYTE>(n); }

// An item whose request failed is left out without a word.
bool addItem(ULONG root, const char* name, DataType* item, bool flag, const char* sub = nullptr) {
  // Holding a new item raises its count from 0, so it is freed on return unless the workspace has
  // taken a reference. A null item counts as success; only a refused add is a failure.
  Counted<DataType> held = Counted<DataType>::Hold(item);
  return !item || qemAddDatum(root, name, item, sub, flag);
}

DataType* count(ULONG n) {
  auto* u = new Ulong(n);
  return NoMemoryFor(u, kSource) ? nullptr : u;
}

// A copy of one of the model's objects, so the result does not share the model's working object.
DataType* copyOf(Matrix* m) {
  if (!m) return nullptr;
  auto* copy = new Matrix(m);
  return NoMemoryFor(copy, kSource) ? nullptr : copy;
}

// Positions count from 1. A missing vector or a position outside it gives 0 rather than a read out
// of bounds.
float entry(Vector* v, ULONG i) { return v && i >= 1 && i <= v->Size() ? v->Get(i) : 0.0f; }

// Against whole class values the tolerance amounts to equality: 3.0 matches 3, 3.5 does not.
// Without a column the loop never starts and the answer is false.
bool holds(const Vector* column, double value) {
  for (ULONG r = 1; column && r <= column->Size(); ++r)
    if (std::fabs(double(column->Get(r)) - value) <= kSameClass) return true;
  return false;
}

// The model's class variable among the main data's (1-based, case-sensitive), or 0.
ULONG classVarIndex(PlsDAModel* model) {
  const char* wanted = model->GetClassVarName();
  Counted<MvNames> names = Counted<MvNames>::Hold(qemGenMainClassNames());
  for (ULONG k = 1; wanted && names && k <= names->Size(); ++k) {
    // k counts from 1 while the list has its own base index, so k = 1 reads the entry at the base,
    // whatever that is. If a name occurs twice, the first one wins.
    const char* text = names->Ref(names->GetBaseIndex() + k - 1);
    if (text && std::strcmp(text, wanted) == 0) return k;
  }
  return 0;
}

// Column k of the target's included class block as a new vector (count 0); null without one.
Vector* classColumn(AlgContext* context, ULONG k) {
  Counted<Matrix> block = Counted<Matrix>::Hold(k ? qemGenIncludedCBlock(context->hXcl) : nullptr);
  // The index comes from the main data's names, so it is checked against the width of the target's
  // own block before use.
  if (!block || k > block->GetCols()) return nullptr;
  auto* column = new Vector(block->GetRows(), 0);
  if (NoMemoryFor(column, kSource)) return nullptr;
  for (ULONG r = 1; r <= block->GetRows(); ++r) column->Set(r, block->Get(k, r));
  return column;
}

}  // namespace

Matrix* PLSDAalg::GenPdtFactorSelect(CalModel* model, ULONG cls) {
  const ULONG k = model ? model->GetComponentTotal() : 0;
  auto* select = new Matrix(1, k);
  if (NoMemoryFor(select, kSource)) return nullptr;
  for (ULONG r = 1; r <= k; ++r) select->Set(1, r, 1.0f);
  Matrix* stored = model && cls >= 1 ? model->GetFactorSelect(cls - 1) : nullptr;
  // The model's getter counts classes from 0. Only rows present on both sides are replaced: with 5
  // components and 3 stored rows, rows 1 to 3 take the stored values and rows 4 and 5 stay 1.0.
  for (ULONG r = 1; stored && stored->GetCols() >= 1 && r <= k && r <= stored->GetRows(); ++r)
    select->Set(1, r, stored->Get(1, r));
  return select;
}

Matrix* PLSDAalg::GenPdtYPredAll(AlgResultID* id) {
  BaseRes* result = id ? id->GetBaseRes() : nullptr;
  const ULONG n = GetNumSubModels(result);
  ULONG cols = 0, rows = 0;
  if (!id || !qemXSMIncludedCounts(id->GetHXcl(), &cols, &rows)) return nullptr;
  auto* table = new Matrix(n, rows);
  if (NoMemoryFor(table, kSource)) return nullptr;
  // The holder frees the table on the early returns below.
  Counted<Matrix> held = Counted<Matrix>::Hold(table);
  for (ULONG i = 1; i <= n; ++i) {
    // Each class is read at its own optimal factor count, so neighbouring columns may come from
    // different model sizes. One class without an item fails the whole table.
    Counted<Matrix> item = Counted<Matrix>::Hold(GetPdtItem(id, kPdtPredictedY, i, GetOptimalFactors(id, i)));
    if (!item || item->GetCols() < 1) return nullptr;
    for (ULONG r = 1; r <= rows && r <= item->GetRows(); ++r) table->Set(i, r, item->Get(1, r));
  }
  // Release detaches the pointer so the holder's destructor leaves it alone, and DecRef takes the
  // count back to 0 without deleting the table.
  held.Release()->DecRef();  // handed out new, as the verbs answer
  return table;
}

AlgResultID* PLSDAalg::Predict(AlgContext* context) {
  auto* model = context ? dynamic_cast<PlsDAModel*>(context->model) : nullptr;
  // The steps below use the record and the current options without testing them again, so both
  // must be present here.
  if (!model || !model->GetRecord() || !Current()) {
    declareText("There is no PLS-DA model to predict with.");
    return nullptr;
  }
  AlgResultID* id = NewPdtResult(context, model);
  if (!id) return nullptr;
  auto* server = LoadPredictServer<IUPLSDAPredict>(
      *this, model->GetRecord(), CLSID_PLSDAPredict, IID_IUPLSDAPredict, "IUPLSDAPredict", kSource,
      [](IUPLSDAPredict* s, STOR_VANE_ID node) { return s->LoadModel(node); });
  const bool made = server && PredictInto(id, context, model, server);
  // This gives up only the reference obtained by loading. After a success the result set still
  // refers to the server through its "IDoAlgPredict" item.
  if (server) server->Release();
  // A prediction whose plots fail is taken back out of the workspace, not left behind a failure.
  return CommitPrediction(*this, id, made);
}

// Until the result ID exists, a failure simply returns null and the holders clean up. From then on
// the set is in the workspace, so a failure has to go through DiscardResultSet.
AlgResultID* PLSDAalg::NewPdtResult(AlgContext* context, PlsDAModel* model) {
  CALOptions* o = Current();
  ModelFBReg* stored = model->GetRecord();
  Counted<PLSDARes> result = Counted<PLSDARes>::Hold(new PLSDARes(true));
  if (NoMemoryFor(result.get(), kSource) || !result->GetAlgResTR()) return nullptr;
  CalibResTR* r = result->GetAlgResTR();
  r->SetNumYs(model->GetDpVarTotal());
  r->SetValidation(static_cast<VALIDATING>(stored->GetValidation()));
  r->SetScaling(static_cast<SCALING>(model->GetScalingMethod()));
  r->SetComponents(model->GetComponentTotal());
  r->SetOSCComponents(model->GetNumOSCcomps());
  r->SetOSCTolerance(model->GetOSCtolerance());
  // Zero means no class variable in the data; PredictInto writes the real index once it has looked
  // the name up.
  r->SetClassVarIndexForYs(0);
  // The name is kept in the record because GetClassVarName reads a prediction's class variable
  // from there, not from the main data.
  if (const char* classVar = model->GetClassVarName()) {
    Counted<MvName> name = Counted<MvName>::Hold(new MvName(classVar, 0));
    if (NoMemoryFor(name.get(), kSource)) return nullptr;
    result->ClassVarName_Share(name.get());
  }
  AlgResultID* id = CreateAlgResultID(result.get(), stored->GetModelName(), context->hXcl);
  if (!id) return nullptr;
  const ULONG root = id->GetAlgResRootHDtm();
  float p = o->GetPredProbLimit();
  // Added empty to reserve its place; DescribePrediction fetches it after the run and composes the
  // text.
  Counted<MvName> info = Counted<MvName>::Hold(new MvName);
  bool ok = !NoMemoryFor(info.get(), kSource) && qemAddDatum(root, "INFO", info.get(), nullptr, true);
  if (ok) AddModelItems(root, model);
  ok = ok && addItem(root, "PredProbLimit", new Scalar(p), true) &&
       addItem(root, "Model Version UINT", count(model->GetModelVersion()), true);
  return ok ? id : DiscardResultSet(id);
}

bool PLSDAalg::PredictInto(AlgResultID* id, AlgContext* context, PlsDAModel* model, IUPLSDAPredict* server) {
  const ULONG root = id->GetAlgResRootHDtm();
  const ULONG k = classVarIndex(model);
  RecordOf(id->GetBaseRes())->SetClassVarIndexForYs(k);
  Counted<Vector> column = Counted<Vector>::Hold(classColumn(context, k));
  // A target without the class variable is still predicted: the server then receives a null array.
  SAFEARRAY* sent = column ? GenSAFromDatatype(column.get(), DT_Vector) : nullptr;
  const HRESULT hr = server->PredictNode(context->svNode, sent, Current()->GetPredProbLimit());
  // Destroyed before the result is tested, so the failure path frees the array too.
  if (sent) SafeArrayDestroy(sent);
  if (FAILED(hr)) {
    ProcessCOMErrorBSTR(server, IID_IUPLSDAPredict);
    return false;
  }
  const ULONG n = model->GetDpVarTotal();
  Counted<Vector> match = Counted<Vector>::Hold(new Vector(n, 0));
  if (NoMemoryFor(match.get(), kSource)) return false;
  // One flag per model class, 1 when its value occurs in the target's column. Model classes 1, 2,
  // 3 against a column holding only 1 and 3 give 1, 0, 1; without a column every flag is 0.
  for (ULONG i = 1; i <= n; ++i) match->Set(i, holds(column.get(), model->GetClassNameAsLong(i - 1)) ? 1.0f : 0.0f);
  if (!qemAddDatum(root, "YVar Name Match", match.get(), nullptr, true)) return false;
  for (ULONG i = 1; i <= n; ++i)
    if (!PredictClass(id, model, server, i)) return false;
  return DescribePrediction(id, context, model, server);
}

bool PLSDAalg::PredictClass(AlgResultID* id, PlsDAModel* model, IUPLSDAPredict* server, ULONG i) {
  const ULONG root = id->GetAlgResRootHDtm();
  CalibResTR* record = RecordOf(id->GetBaseRes());
  Counted<CALIBRes> sub = Counted<CALIBRes>::Hold(new CALIBRes(true));
  CalibSubResTR* s = sub ? sub->GetAlgResTR() : nullptr;
  if (NoMemoryFor(sub.get(), kSource) || !s) return false;
  const LONG value = model->GetClassNameAsLong(i - 1);
  // ClassName returns a name that already carries a reference, so it is adopted; Hold would add a
  // second one that nobody drops.
  Counted<MvName> name = Counted<MvName>::Adopt(ClassName(float(value)));
  if (name) sub->YName_Share(name.get());
  const ULONG chosen = model->GetBestComponent(i - 1) & 0xFFu;
  // A negative class value keeps its bits: -1 is stored as 4294967295 and reads back as -1 when
  // cast to a signed integer.
  s->SetYIndex(static_cast<ULONG>(value));
  s->SetThingySetting(asByte(chosen));
  s->SetYMean(entry(model->GetMeansY(), i));
  s->SetYNorm(entry(model->GetNormsY(), i));
  s->SetScaling(record->GetScaling());
  // Both limits sit at the cut, whereas a fitted class stores 0 and 1.
  s->SetYMin(kPdtYLimit);
  s->SetYMax(kPdtYLimit);
  const std::string digits = std::to_string(i);
  const char* folder = digits.c_str();
  // The class folder must exist first, because the items below are added inside it.
  if (!qemAddDatum(root, folder, sub.get(), nullptr, true)) return false;
  const FactorRegServers& calls = *Parts().servers;
  if (!addItem(root, "ScoreStats", PredictServerItem(calls, server, kPdtScoreStats, i - 1, 0), false, folder))
    return false;
  SetBestI(id, chosen, folder);
  // The model's own matrices are copied, while the factor selection and the scores are already new
  // objects. The chain stops at the first refused add.
  return addItem(root, "Model Residual ESS Vector", copyOf(model->GetModelResidualESS(i - 1)), true, folder) &&
         addItem(root, "Factor Select", GenPdtFactorSelect(model, i), true, folder) &&
         addItem(root, "Eigenvalues Matrix", copyOf(model->GetEigenValsMat(i - 1)), false, folder) &&
         addItem(root, "Projected Scores", PredictServerItem(calls, server, kPdtScores, i - 1, chosen), true, folder);
}

bool PLSDAalg::DescribePrediction(AlgResultID* id, AlgContext* context, PlsDAModel* model,
                                  IUPLSDAPredict* server) {
  const ULONG root = id->GetAlgResRootHDtm();
  // A separate context gathers the model's settings for the text, so the caller's context is not
  // overwritten with them.
  AlgContext described;
  described.hResult = root;
  described.hXcl = context->hXcl;
  described.predProbLimit = Current()->GetPredProbLimit();
  if (TransformOptionsTR* xf = model->GetXFOptions())
    if (xf->GetType() == kTypeTransformOptionsTR) described.TrnOpts_Share(xf);
  ContextFromModel(&described, model);
  if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(&described, text);
  if (!addItem(root, "ModelNumSamps", count(model->GetNumSmps()), false)) return false;
  Counted<DataValueType> kept = Counted<DataValueType>::Hold(new DataValueType(static_cast<IUnknown*>(server)));
  if (NoMemoryFor(kept.get(), kSource) || !qemAddDatum(root, "IDoAlgPredict", kept.get(), nullptr, true)) return false;
  // Set last, so a failure in any earlier step leaves the caller's handle as it was.
  context->hResult = root;
  return true;
}
