// The KNN driver's predictions: the model into the data store, the prediction server's votes
// and class fit, the misclassification table against the data's own class values.
#include <algorithm>
#include <string>

#include "interfaces/algservers/knn.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/engine_run.h"
#include "qem/drivers/knn/knn_alg.h"
#include "qem/drivers/knn/knn_options.h"
#include "qem/drivers/knn/knn_results.h"
#include "qem/library/library_functions.h"
#include "qem/models/knn_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/scalar.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kSource[] = "KNNAlg :: DoPredictions";
// Models older than this version get no "MissClass" table, since their class variable name is not
// used.
constexpr ULONG kMissClassVersion = 270;

void declareText(const char* text) { err_Declare(kSource, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

// Fetches one of the server's result matrices as a Matrix, or null when the call fails or yields
// no array. The SAFEARRAY belongs to this function and is destroyed once it has been converted.
Matrix* predictMatrix(IUKNNPredict* server, BYTE which) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  if (FAILED(server->GetPredictMatrix(which, 0, &cols, &rows, &a)) || !a) return nullptr;
  Matrix* m = GenMatrixFromSA(a, cols, rows);
  SafeArrayDestroy(a);
  return m;
}

Scalar* scalar(float value) { return new Scalar(value); }

// A null item counts as failure, so callers can pass a fresh allocation or a predictMatrix call
// straight in. In an && chain the later items are then not even created.
bool add(ULONG root, const char* name, DataType* item) { return item && qemAddDatum(root, name, item, nullptr, true); }

// The row of classInfo whose value is v (1-based), or 0.
ULONG rowOf(Matrix* info, float v) {
  // Class values are compared exactly as floats, and the first matching row wins. Rows start at 1,
  // which leaves 0 free to mean "not found".
  for (ULONG r = 1; r <= info->GetRows(); ++r)
    if (info->Get(1, r) == v) return r;
  return 0;
}

}  // namespace

MvModel* KNNAlg::CreateModel(MvName* name, ModelBase* stored) {
  // The type is checked before the static_cast below. A null stored model is allowed and passes
  // through as null.
  if (stored && stored->GetType() != kTypeModelKNN) return nullptr;
  return new KnnModel(name ? name->Text() : nullptr, static_cast<ModelKNN*>(stored));
}

// Counts samples with the predicted class as column and the actual class as row. With model
// classes 1, 2 and 3, a sample predicted as 2 whose actual value is 9 adds one to column 2, row 4.
// The caller receives a new matrix, or null when an input is missing or memory is short.
Matrix* KNNAlg::MissClassTable(Matrix* info, Vector* actual, Vector* predicted) {
  if (!info || !actual || !predicted) return nullptr;
  const ULONG k = info->GetRows();
  auto* table = new Matrix(k, k + 1);
  if (NoMemoryFor(table, kSource)) return nullptr;
  table->Set(0.0f);
  // Samples beyond the shorter vector are not counted.
  const ULONG n = std::min(actual->Size(), predicted->Size());
  for (ULONG s = 1; s <= n; ++s) {
    const ULONG d = rowOf(info, predicted->Get(s));
    if (d == 0) continue;  // not one of the model's classes: no column to count it in
    ULONG e = rowOf(info, actual->Get(s));
    // The extra row collects actual values that are not among the model's classes.
    if (e == 0) e = k + 1;
    table->Set(d, e, table->Get(d, e) + 1.0f);
  }
  return table;
}

// Checks the options and model, prepares the transfer samples if a model adjustment is chosen,
// creates the result and lets PredictInto fill it. CommitPrediction then receives the outcome,
// including a failed one or a null id.
AlgResultID* KNNAlg::Predict(AlgContext* context) {
  KNNOptions* o = Current();
  auto* model = context ? dynamic_cast<KnnModel*>(context->model) : nullptr;
  if (!o || !model || !model->GetRecord()) {
    declareText("There is no KNN model to predict with.");
    return nullptr;
  }
  SAFEARRAY* block = nullptr;
  SAFEARRAY* classVector = nullptr;
  int perClass = 0;
  ULONG rows = 0;
  // Without an adjustment both arrays stay null and rows stays 0, and they go to the server like
  // that. With one, having no transfer rows ends the prediction before a result is created.
  if (o->GetAdjustType() != 0) {
    rows = PrepareForTOCPatRec(context, model, &block, &classVector, &perClass);
    if (rows == 0) return nullptr;
  }
  Counted<KNNRes> result = Counted<KNNRes>::Hold(new KNNRes(true));
  AlgResultID* id = nullptr;
  if (!NoMemoryFor(result.get(), kSource) && result->GetAlgResTR()) {
    KNNResTR* r = result->GetAlgResTR();
    r->SetScaling(static_cast<SCALING>(model->GetRecord()->m_uScaling));
    r->SetNumClasses(model->GetClassTotal());
    r->SetClassVarIndex(0);
    r->SetThingySetting(static_cast<BYTE>(model->Get_kBest()));
    id = CreateAlgResultID(result.get(), model->GetRecord()->GetModelName(), context->hXcl);
  }
  bool ok = id && PredictInto(id, context, o, rows, &block, &classVector, perClass);
  // The arrays were passed on by address, so whatever is still set after PredictInto is destroyed
  // here, whether it succeeded or not.
  if (block) SafeArrayDestroy(block);
  if (classVector) SafeArrayDestroy(classVector);
  // No half-made prediction stays behind, committed or not.
  return CommitPrediction(*this, id, ok);
}

bool KNNAlg::PredictInto(AlgResultID* id, AlgContext* context, KNNOptions* o, ULONG rows, SAFEARRAY** block,
                         SAFEARRAY** classVector, int perClass) {
  // Predict has already checked the model's type with a dynamic_cast.
  auto* model = static_cast<KnnModel*>(context->model);
  const ULONG root = id->GetAlgResRootHDtm();
  // Stored empty first; the text is composed at the end, when the other items it may draw on are
  // in place.
  if (!add(root, "INFO", new MvName)) return false;
  AddModelItems(root, model);
  const float tolerance = qemUserPrefFloatGet("Prediction Options", "Classification PInv Tolerance",
                                              "0.0001/0.0001/0.0001");
  auto* server = LoadPredictServer<IUKNNPredict>(
      *this, model->GetRecord(), CLSID_KNNPredict, IID_IUKNNPredict, "IUKNNPredict", kSource,
      [&](IUKNNPredict* s, STOR_VANE_ID node) {
        return s->LoadModel(node, o->GetAdjustType(), o->GetAdjustWindow(), tolerance, rows, block, classVector,
                            o->GetUseClassMean() ? VARIANT_TRUE : VARIANT_FALSE);
      },
      [&](IUKNNPredict* s) { return s->PredictNode(context->svNode, o->GetPdtProbLimit()); });
  // From here to the Release below there must be no return: failures are gathered in ok so that
  // the server reference is dropped on every path.
  if (!server) return false;
  Matrix* votes = predictMatrix(server, KNN_PDT_VOTES);
  // The result holds the votes once they are added, which keeps the pointer usable for the
  // misclassification table further down. If adding fails, the function returns before that use.
  bool ok = add(root, "TestVote", votes) && add(root, "ClassInfo", model->GenModClassInfo());
  if (ok && model->HasClassFitInfo()) {
    Matrix* thresholds = predictMatrix(server, KNN_PDT_THRESHOLDS);
    // The server gives a single column with a row per class, while the plots expect a single row
    // with a column per class. Three classes therefore turn from 1 column by 3 rows into 3 columns
    // by 1 row.
    Matrix* row = thresholds ? new Matrix(thresholds->GetRows(), 1) : nullptr;
    for (ULONG c = 1; row && c <= thresholds->GetRows(); ++c) row->Set(c, 1, thresholds->Get(1, c));
    if (thresholds) thresholds->AddRef(), thresholds->Release();
    ok = add(root, "ClassFitAkaGoodness", predictMatrix(server, KNN_PDT_CLASS_FIT)) && add(root, "ClassFitThresholds", row);
  }
  ok = ok && add(root, "PredProbLimit", scalar(o->GetPdtProbLimit())) &&
       add(root, "AdjustType", new Ulong(o->GetAdjustType())) &&
       add(root, "AdjustNumberPerClass", new Ulong(perClass < 0 ? 0 : ULONG(perClass))) &&
       add(root, "AdjustPiecewiseWindowPts", new Ulong(o->GetAdjustWindow()));
  // A missing adjusted block does not fail the prediction; only failing to store one that exists
  // does.
  if (ok && o->GetAdjustType() != 0)
    if (Matrix* adjusted = predictMatrix(server, KNN_PDT_ADJUSTED_X)) ok = add(root, "AdjustedTransformedXBlock", adjusted);
  server->Release();
  if (!ok) return false;

  // Against the data's own class values, for models that name their class variable.
  auto* res = dynamic_cast<KNNRes*>(id->GetBaseRes());
  const char* cvar = model->GetClassVarName();
  MvName* cvarName = model->IsAtOrAfterVersion(kMissClassVersion) && cvar ? new MvName(cvar, 0) : nullptr;
  Counted<MvName> heldName = Counted<MvName>::Hold(cvarName);
  if (cvarName) {
    // The model's class variable is looked up by name in the data being predicted. When it is not
    // there the column is 0, no block is generated and the table is left out without an error.
    const ULONG column = ClassNameIndex(cvarName, context->hXcl);
    Counted<Matrix> block = Counted<Matrix>::Hold(column ? qemGenIncludedCBlock(context->hXcl) : nullptr);
    auto* info = dynamic_cast<Matrix*>(qemGetAlgResult(id, "ClassInfo", nullptr));
    if (block && info && column <= block->GetCols()) {
      Counted<Vector> actual = Counted<Vector>::Hold(new Vector(block.get(), column));
      // The first column of the votes supplies the predicted class of each sample.
      Counted<Vector> predicted = Counted<Vector>::Hold(new Vector(votes, 1));
      if (!add(root, "MissClass", MissClassTable(info, actual.get(), predicted.get()))) return false;
    }
  }
  if (res) res->SetPdtCVarName(cvarName);
  SetBestI(id, model->Get_kBest(), nullptr);
  // The information text from a context of the model and this prediction's adjustment; with
  // class means the number per class is shown as 0 ("Mean").
  AlgContext info;
  info.hResult = root;
  info.hXcl = context->hXcl;
  ContextFromModel(&info, model);
  info.adjustType = o->GetAdjustType();
  info.adjustNumberPerClass = o->GetUseClassMean() ? 0 : ULONG(perClass < 0 ? 0 : perClass);
  info.adjustPiecewiseWindowPts = o->GetAdjustWindow();
  info.predProbLimit = o->GetPdtProbLimit();
  // The cast alone proves nothing, so the type is tested before the transform options are shared
  // with the information context.
  if (auto* xf = static_cast<TransformOptionsTR*>(model->GetRecord()->m_pXFOptions))
    if (xf->GetType() == kTypeTransformOptionsTR) info.TrnOpts_Share(xf);
  if (auto* text = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr))) ComposeAlgInfo(&info, text);
  // The caller's context points to the new result only after every step has succeeded.
  context->hResult = root;
  return true;
}
