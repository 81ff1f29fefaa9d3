// The operations the prediction drivers share: the model's identity into the run context and the
// prediction's result set, the model's record into the data store, the model's classes and Y
// variables looked up in the current data, and the masked transfer samples of a model adjustment.
#include <cmath>
#include <cstring>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/option_texts.h"
#include "qem/algorithms/toc_check_patrec.h"
#include "qem/algorithms/toc_check_regress.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/view_kinds.h"
#include "qem/library/library_functions.h"
#include "qem/models/mv_model.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/subset_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/sample_selection.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr ULONG kSvModelHolder = 8;
constexpr ULONG kSvModelRecord = 9;
constexpr ULONG kSvNodeId = 3;
constexpr ULONG kMsgText = 20000;
constexpr ULONG kMsgNoNode = 20063;
constexpr ULONG kMsgNotSubset = 20064;
constexpr ULONG kModelPCA = 2;
constexpr float kMissing = 1e38f;
constexpr float kMissingWithin = 1e-24f;
constexpr char kSubsetSource[] = "AlgorithmServer::GetSubsetTR";
constexpr char kNotSubset[] = "Subset data is NULL or not of type MVXTR_TYPE_DATASUBSET";

void declareText(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, kMsgText, 1, ERR_PARAM_STRING, text);
}

// Neighbouring floats near 1e38 lie about 1e31 apart, so this tolerance lets only the exact marker
// through; a marker changed by arithmetic or rounding counts as data. A NaN is not missing either,
// as the comparison is false for it.
bool isMissing(float v) { return std::fabs(v - kMissing) < kMissingWithin; }

// col counts from 1. A column beyond the matrix is not complete, while a matrix without rows
// passes, since no value is missing.
bool columnComplete(Matrix* m, ULONG col) {
  if (col > m->GetCols()) return false;
  for (ULONG r = 1; r <= m->GetRows(); ++r)
    if (isMissing(m->Get(col, r))) return false;
  return true;
}

// Positions run from 1 to n. IsBit is asked before TestBit, so positions the bitmap does not have
// count as unset, and a null bitmap gives 0.
ULONG setBitsUpTo(DataBitmap* bits, ULONG n) {
  ULONG set = 0;
  for (ULONG i = 1; bits && i <= n; ++i) set += bits->IsBit(i) && bits->TestBit(i) ? 1 : 0;
  return set;
}

// A new name item, added under the result set; false when it could not be.
bool addName(ULONG resultSet, const char* item, const char* text) {
  MvName* name = new MvName(text ? text : "", 0);
  if (NoMemoryFor(name, "AlgorithmServer::AddModelItems")) return false;
  if (qemAddDatum(resultSet, item, name, nullptr, false)) return true;
  name->Shake();
  return false;
}

// Takes over data: when the result set refuses it, it is dropped here, so the caller must not use
// it after false.
bool addItem(ULONG resultSet, const char* item, DataType* data) {
  if (!data) return false;
  if (qemAddDatum(resultSet, item, data, nullptr, false)) return true;
  data->Shake();
  return false;
}

// The data-subset record of the context's node, or null (declared with the caller's source).
SubsetTR* contextSubset(AlgContext* context, const char* source) {
  IShareData* store = qemSvInterface();
  TagRef* record = nullptr;
  // The type is compared before the cast below because the store answers the common TagRef;
  // another kind of record would be misread as a subset. No reference is added here.
  if (!store || !context->svNode || FAILED(store->GetRecord(context->svNode, &record)) || !record ||
      record->GetType() != MVXTR_TYPE_DATASUBSET) {
    declareText(source, kNotSubset);
    return nullptr;
  }
  return static_cast<SubsetTR*>(record);
}

// The included X of the subset as samples-by-variables rows.
Matrix* subsetX(SubsetTR* subset) {
  NVectorFloat* x = subset->GetSubset(1);
  return x ? new Matrix(x, false) : nullptr;
}

SAFEARRAY* arrayOf(DataType* data, VarType kind) { return data ? GenSAFromDatatype(data, kind) : nullptr; }

void destroyArrays(SAFEARRAY* a, SAFEARRAY* b) {
  if (a) SafeArrayDestroy(a);
  if (b) SafeArrayDestroy(b);
}

// The inputs every preparation reads: the class block of the included samples and the class
// names; false (declared) when either is missing.
struct ClassInputs {
  Counted<Matrix> block;
  Counted<MvNames> names;
  // The members are filled in the order of their declaration, block first. One message at most is
  // declared: a missing block hides missing names.
  ClassInputs(ULONG xcl, const char* source)
      : block(Counted<Matrix>::Hold(qemGenIncludedCBlock(xcl))),
        names(Counted<MvNames>::Hold(qemGenMainClassNames())) {
    if (!block) declareText(source, "qemGenCBlockInclRows returned NULL.");
    else if (!names) declareText(source, "qemGenMainClassNames returned NULL.");
  }
  bool ok() const { return block && names; }
};

// An item that is absent or of another type reads as 0, which AdjustDescription turns into "None"
// for the type and "Mean" for the number per class.
ULONG unsignedItem(AlgResultID* id, const char* item) {
  auto* value = dynamic_cast<Ulong*>(qemGetAlgResult(id, item, nullptr));
  return value ? value->Get() : 0;
}

// The settings of the adjusted X block: the model's columns by name, the included samples, no
// editing; null when memory is short.
ViewInfo* adjustedXView(AlgResultID* id) {
  ViewInfo* view = new ViewInfo(VCL_Matrix);
  if (NoMemoryFor(view, "AlgorithmServer::AddAdjustedXBlockItem")) return nullptr;
  view->AddRef();
  auto* model = dynamic_cast<DataBitmap*>(qemGetAlgResult(id, "ModelColBitmap", nullptr));
  Counted<MvNames> variables = Counted<MvNames>::Hold(qemGenInclXVarNamesFromModelBM(model));
  Counted<MvNames> samples = Counted<MvNames>::Hold(qemGenInclSampleNames(id->GetHXcl()));
  if (model) view->ExclusionsModelXVarShareContents(model);
  view->AxisNamesXShareContents(variables.get());
  view->NamesTypeXSet(LNT_Variables);
  view->AxisNamesYShareContents(samples.get());
  view->NamesTypeYSet(LNT_Samples);
  view->EditPermitted(false);
  return view;
}

MvName* xclNameOf(AlgContext* context) {
  const char* text = qemXSMXclName(context->hXcl);
  return new MvName(text ? text : "", 0);
}

}  // namespace

// Null has two meanings: an argument or the record is missing and context is unchanged, or the
// three names were stored and the model has no xcl name.
const char* AlgorithmServer::ContextFromModel(AlgContext* context, MvModel* model) {
  ModelBase* record = model ? model->GetModelBase() : nullptr;
  if (!context || !record) return nullptr;
  context->modelName = record->GetModelName();
  context->sourceFileName = record->GetSourceFile();
  context->modelXclName = record->GetXclName();
  return context->modelXclName;
}

// The outcome of the single items is not reported, so a set may lack some of them. The information
// lines look items up by the same names, for example InfoSourceSet reads ModelXclName, so a rename
// has to be made on both sides.
void AlgorithmServer::AddModelItems(ULONG resultSet, MvModel* model) {
  ModelBase* record = model ? model->GetModelBase() : nullptr;
  if (!record) return;
  if (DataBitmap* bitmap = model->GenColumnBitmap()) addItem(resultSet, "ModelColBitmap", bitmap);
  addName(resultSet, "ModelName", record->GetModelName());
  addName(resultSet, "SourceFileName", record->GetSourceFile());
  addName(resultSet, "ModelXclName", record->GetXclName());
  TransformOptions* options = new TransformOptions(record->GetXFOptions());
  if (NoMemoryFor(options, "AlgorithmServer::AddModelItems")) return;
  options->Validate();
  addItem(resultSet, "TransformOptions", options);
}

// Builds a holder node at the top of the store with the record node below it. out receives the
// inner node, and whoever removes the model has to delete its parent, as LoadPredictServer does.
bool AlgorithmServer::AddModelToSv(ModelBase* record, STOR_VANE_ID* out) {
  IShareData* store = qemSvInterface();
  if (!store || !record || !out) return false;
  STOR_VANE_ID root = 0, child = 0;
  // Each step needs the node made before it, and the chain stops at the first failure. Deleting
  // root is then enough, as the child hangs below it.
  bool ok = SUCCEEDED(store->CreateNode(0, kSvNodeId, &root)) && root &&
            SUCCEEDED(store->SetNodeType(root, kSvModelHolder)) &&
            SUCCEEDED(store->CreateNode(root, kSvNodeId, &child)) && child &&
            SUCCEEDED(store->SetNodeType(child, kSvModelRecord)) && SUCCEEDED(store->PutRecord(child, record));
  if (!ok) {
    if (root) store->DeleteNode(root);
    return false;
  }
  *out = child;
  return true;
}

// Null comes with different traces: a zero node, an empty record and a record of another type each
// declare their own message, while a missing store or a failed GetRecord declares nothing here.
SubsetTR* AlgorithmServer::GetSubsetTR(STOR_VANE_ID node) {
  if (!node) {
    err_Declare(kSubsetSource, ERR_ERROR, kMsgNoNode, 0);
    return nullptr;
  }
  IShareData* store = qemSvInterface();
  TagRef* record = nullptr;
  if (!store || FAILED(store->GetRecord(node, &record))) return nullptr;
  if (!record) {
    err_Declare(kSubsetSource, ERR_ERROR, kTocMsgMissingObject, 1, ERR_PARAM_STRING, "The Subset data");
    return nullptr;
  }
  if (record->GetType() != MVXTR_TYPE_DATASUBSET) {
    err_Declare(kSubsetSource, ERR_ERROR, kMsgNotSubset, 0);
    return nullptr;
  }
  return static_cast<SubsetTR*>(record);
}

// The bitmaps mark what is excluded, so set bits are subtracted: 100 variables with 12 set bits
// give 88. A missing bitmap excludes nothing, and either output may be null.
void AlgorithmServer::CountIncluded(AlgContext* context, int* xVars, unsigned* samples) {
  const ULONG xcl = context ? context->hXcl : kNoHandle;
  const ULONG x = qemGetNumIndepVars(), n = qemGetNumSamples();
  if (xVars) *xVars = static_cast<int>(x - setBitsUpTo(qemXSMColBitmap(xcl), x));
  if (samples) *samples = n - setBitsUpTo(qemXSMRowBitmap(xcl), n);
}

// Finds the position of the class name, counted from 1, and confirms that the included samples use
// it. The position is also the column of the class block, so the third name is checked in column
// 3. Answers 0 for an unknown name and for a class without a value among these samples.
ULONG AlgorithmServer::ClassNameIndex(MvName* name, ULONG xclHandle) {
  Counted<MvNames> names = Counted<MvNames>::Hold(qemGenMainClassNames());
  if (!name || !name->Text() || !names) return 0;
  ULONG position = 0;
  for (ULONG k = 0; k < names->Size() && !position; ++k) {
    const char* text = names->Ref(names->GetBaseIndex() + k);
    if (text && std::strcmp(text, name->Text()) == 0) position = k + 1;
  }
  Counted<Matrix> block = Counted<Matrix>::Hold(position ? qemGenIncludedCBlock(xclHandle) : nullptr);
  if (!block || position > block->GetCols()) return 0;
  for (ULONG r = 1; r <= block->GetRows(); ++r)
    if (!isMissing(block->Get(position, r))) return position;
  return 0;
}

// The position counts the independent variables first and i, from 1, behind them: with 100 of
// them, i = 2 is position 102, which is the base index plus 101.
const char* AlgorithmServer::MainVarName(ULONG i) {
  MvNames* names = qemGetMainVarNames();
  const ULONG position = qemGetNumIndepVars() + i;
  if (!names || i == 0 || position > names->Size()) return nullptr;
  return names->Ref(names->GetBaseIndex() + position - 1);
}

// The array holds the count n, then n entries, then the n columns read here: for n = 2 and i = 2
// the index is 1 + 2 + 1 = 4. The column is copied out before the array is freed; 0 stands for an
// i out of range.
ULONG AlgorithmServer::DepVarColumn(ULONG xclHandle, ULONG i) {
  ULONG* dep = qemGenDepIndices(xclHandle);
  if (!dep) return 0;
  const ULONG n = dep[0];
  const ULONG column = i >= 1 && i <= n ? dep[1 + n + (i - 1)] : 0;
  i_free(dep);
  return column;
}

// Gives one entry per name of a: its position in b from 1, or 0 for no match. Names A, B against
// B, C, A give 3, 1. With m, a match also needs a column without missing values, so an incomplete
// column is passed over and a later duplicate may match.
Vector* AlgorithmServer::GenNameMatchVector(MvNames* a, MvNames* b, Matrix* m) {
  if (!a) return nullptr;
  Vector* out = new Vector(a->Size(), 0);
  if (NoMemoryFor(out, "AlgorithmServer::GenNameMatchVector")) return nullptr;
  for (ULONG k = 0; k < a->Size(); ++k) {
    const char* wanted = a->Ref(a->GetBaseIndex() + k);
    ULONG found = 0;
    for (ULONG j = 0; wanted && b && j < b->Size() && !found; ++j) {
      const char* text = b->Ref(b->GetBaseIndex() + j);
      if (text && std::strcmp(text, wanted) == 0 && (!m || columnComplete(m, j + 1))) found = j + 1;
    }
    out->Set(k + 1, static_cast<float>(found));
  }
  return out;
}

Vector* AlgorithmServer::PdtSampleSelectPrefs(Matrix* x) {
  if (!x || x->GetRows() == 0) return nullptr;
  const bool kennardStone = GetPdtSampleSelectAlg();
  // The preference is clamped to 1 and then to the rows at hand: 1000 with 40 rows selects 40. The
  // row test above keeps the result at 1 or more.
  ULONG n = GetPdtModAdjustSmpLimit();
  if (n < 1) n = 1;
  if (n > x->GetRows()) n = x->GetRows();
  return kennardStone ? SelectKS(x, n) : SelectLEV(x, n);
}

bool AlgorithmServer::AddAdjustedXBlockItem(AlgResultID* id) {
  constexpr char kSource[] = "AlgorithmServer::AddAdjustedXBlockItem";
  if (!id) return false;
  // AdjustDescription hands over a reference, so it is adopted; Hold would add a second one that
  // nobody drops.
  Counted<MvName> description = Counted<MvName>::Adopt(
      AdjustDescription(unsignedItem(id, "AdjustType"), unsignedItem(id, "AdjustNumberPerClass"),
                        unsignedItem(id, "AdjustPiecewiseWindowPts")));
  std::string title = "X Transferred ";
  title += description && description->Text() ? description->Text() : "";
  ViewInfo* view = adjustedXView(id);
  if (!view) return false;
  PlotInfo* info = new PlotInfo(VID_LinePlot, VCL_Matrix, view, id->GetHXcl());
  // Gives back the reference from adjustedXView before the test, so that it is dropped also when
  // info could not be made.
  view->Release();
  if (NoMemoryFor(info, kSource)) return false;
  info->AddRef();
  info->SetOMDisplay(title.c_str(), "OM_MATRIX");
  const bool pushed = qemPDStackAdd(info);
  info->Release();
  if (!pushed) return false;
  Datum* root = id->GetAlgResRootDatum();
  bool ok = qemPDStackSetDataDatum(root, "AdjustedTransformedXBlock", nullptr);
  ok = qemPDStackSetNameParts(title.c_str(), nullptr, nullptr) && ok;
  ok = ok && qemPDStackSetSelectionID("Sample", 0) && qemPDStackSetSelectionID("Variable", 1);
  Counted<MvNames> invalidation = Counted<MvNames>::Hold(ok ? new MvNames(0u, 1u) : nullptr);
  if (invalidation) invalidation->Add("ClassVarActivated");
  ok = ok && invalidation && qemPDStackSetInvalidateNames(invalidation.get());
  // The descriptor leaves the stack on every path, as every builder's does.
  Datum* filed = qemPDStackCommit(root);
  return ok && filed;
}

// Answers the rows of the masked X, or 0 with both outputs untouched; after success the arrays
// belong to the caller. Once checker is made there is no early return: each step hangs on the
// pointer before it, so the delete at the end is reached. A new return in between would leak it.
ULONG AlgorithmServer::PrepareForTOCRegress(AlgContext* context, MvModel* model, SAFEARRAY** xOut,
                                            SAFEARRAY** yOut) {
  constexpr char kSource[] = "PrepareForTOCRegress";
  if (!context || !model || !xOut || !yOut) return 0;
  Counted<MvName> xclName = Counted<MvName>::Hold(xclNameOf(context));
  Counted<MvName> maskName = Counted<MvName>::Hold(GetPdtRegressionAdjustMaskVarName());
  TOCcheck_regress* checker = new TOCcheck_regress(xclName.get(), maskName.get(), qemMissingValue());
  if (NoMemoryFor(checker, kSource)) return 0;
  ULONG rows = 0;
  ClassInputs classes(context->hXcl, kSource);
  // Y names are asked for only with both class inputs, and the Y block only with its names, so
  // just the first missing input is declared.
  Counted<MvNames> yNames = Counted<MvNames>::Hold(classes.ok() ? qemGenInclDependentNames(context->hXcl) : nullptr);
  Counted<Matrix> y = Counted<Matrix>::Hold(yNames ? qemGenIncludedYBlock(context->hXcl) : nullptr);
  if (classes.ok() && !yNames) declareText(kSource, "qemGenMappedDepVarNames returned NULL.");
  else if (yNames && !y) declareText(kSource, "qemGenIncludedYBlock returned NULL.");
  SubsetTR* subset = nullptr;
  // CheckData comes first because GenMaskedY takes no data of its own and depends on what was
  // checked.
  if (y && checker->CheckData(classes.names.get(), classes.block.get(), yNames.get(), y.get(), model))
    subset = contextSubset(context, kSource);
  if (subset) {
    Counted<Matrix> x = Counted<Matrix>::Hold(subsetX(subset));
    Counted<Matrix> maskedX = Counted<Matrix>::Hold(x ? checker->GenMaskedX(x.get()) : nullptr);
    Counted<Matrix> maskedY = Counted<Matrix>::Hold(checker->GenMaskedY());
    SAFEARRAY* xa = arrayOf(maskedX.get(), DT_Matrix);
    SAFEARRAY* ya = arrayOf(maskedY.get(), DT_Matrix);
    // Both arrays or neither: a lone one is destroyed below instead of being handed out.
    if (xa && ya) {
      *xOut = xa;
      *yOut = ya;
      rows = maskedX->GetRows();
    } else {
      destroyArrays(xa, ya);
      declareText(kSource, "The masked X and Y blocks could not be made.");
    }
  }
  delete checker;
  return rows;
}

// Works as PrepareForTOCRegress does, with class values in place of Y. For a model of type
// kModelPCA no classes are made, and classesOut and countOut stay untouched and may be null. For
// other models both are required, or the X array is destroyed again and 0 comes back.
ULONG AlgorithmServer::PrepareForTOCPatRec(AlgContext* context, MvModel* model, SAFEARRAY** xOut,
                                           SAFEARRAY** classesOut, int* countOut) {
  constexpr char kSource[] = "PrepareForTOCPatRec";
  if (!context || !model || !xOut) return 0;
  Counted<MvName> xclName = Counted<MvName>::Hold(xclNameOf(context));
  Counted<MvName> maskName = Counted<MvName>::Hold(GetPdtClassificationAdjustMaskVarName());
  TOCcheck_patrec* checker = new TOCcheck_patrec(xclName.get(), maskName.get(), qemMissingValue());
  if (NoMemoryFor(checker, kSource)) return 0;
  ULONG rows = 0;
  ClassInputs classes(context->hXcl, kSource);
  SubsetTR* subset = nullptr;
  if (classes.ok() && checker->CheckData(classes.names.get(), classes.block.get(), model))
    subset = contextSubset(context, kSource);
  if (subset) {
    const bool withClasses = model->GetModelType() != kModelPCA;
    Counted<Matrix> x = Counted<Matrix>::Hold(subsetX(subset));
    Counted<Matrix> maskedX = Counted<Matrix>::Hold(x ? checker->GenMaskedX(x.get()) : nullptr);
    Counted<Vector> maskedClasses = Counted<Vector>::Hold(withClasses ? checker->GenMaskedClasses() : nullptr);
    SAFEARRAY* xa = arrayOf(maskedX.get(), DT_Matrix);
    SAFEARRAY* ca = withClasses ? arrayOf(maskedClasses.get(), DT_Vector) : nullptr;
    if (xa && (!withClasses || (ca && classesOut && countOut))) {
      *xOut = xa;
      if (withClasses) {
        *classesOut = ca;
        *countOut = static_cast<int>(checker->SmallestClassCount());
      }
      rows = maskedX->GetRows();
    } else {
      destroyArrays(xa, ca);
      declareText(kSource, "The masked X block or class values could not be made.");
    }
  }
  delete checker;
  return rows;
}
