// The SIMCA driver's identity, result objects, record accessors, factor limits, percent
// variances and the edits a result survives.
#include "qem/drivers/simca/simca_alg.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/simca/simca_options.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/models/simca_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/held_record.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/scalar.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Answers questions about SIMCA results and decides which edits leave them usable. A result is a
// set whose record holds the run's settings, with one sub-result per class filed under "1", "2"
// and so on. Most accessors go through recordOf, which yields null for a missing result or one of
// another kind, and they then answer zero, false or null. The chosen factor count of a class is
// kept apart from its record and copied into it when read, so GetOptimalComponents and the vector
// built from it also write.
constexpr ULONG kRunKind = 6;
constexpr ULONG kPredictionKind = 8;

// The position here is the position in the driver's verb list, since the constructor copies the
// names in this order. Reordering or inserting an entry shifts the verbs after it, and a missing
// one would leave a null pointer at the end.
const char* const kVerbs[SIMCAAlg::kVerbCount] = {
    "BuildEigen", "BuildScores", "BuildXRes", "BuildModPow", "BuildDist", "BuildICR", "BuildICD", "BuildDiscPower",
    "BuildTotalModPower", "ComputeXPreprocessed", "GetLoadings", "BuildGPCAScores", "BuildDistPlotDesc",
    "BuildICRPlotDesc", "BuildICDPlotDesc", "BuildSelfPredMisClass", "BuildSelfPredMisClassPlotDesc",
    "BuildXReconstructed", "BuildAllDist", "BuildAllDistPlotDesc", "BuildSelfPredClass", "BuildPdtClassPredicted",
    "BuildPdtClassProb", "BuildPdtClassDist", "BuildPdtClassProj", "BuildPdtMisclassification",
    "BuildPdtClassScores", "GetPdtXResiduals", "GetPdtXRecon"};

SIMResTR* recordOf(BaseRes* result) {
  auto* res = dynamic_cast<SIMSETRes*>(result);
  return res ? res->GetAlgResTR() : nullptr;
}

BaseRes* resultAt(ULONG handle) { return dynamic_cast<BaseRes*>(qemGetAlgResult(handle, nullptr, nullptr)); }

// Some row of first..last is in the exclusion set's rows and included.
bool includesAnyRow(DataBitmap* rows, ULONG first, ULONG last) {
  if (!rows) return false;
  const ULONG base = rows->GetBaseIndex();
  // The bitmap belongs to the exclusion set, so its base index is changed only for the loop, to
  // let rows count from 1, and is put back before returning. An early return in between would
  // leave other readers off by the difference.
  rows->SetBaseIndex(1);
  bool any = false;
  // A set bit marks an excluded row, so a valid clear bit is enough. With rows 3 to 5 asked and 3
  // and 4 excluded, row 5 gives true. A first row of 0 starts at 1.
  for (ULONG r = first ? first : 1; r <= last && !any; ++r) any = rows->IsBit(r) && !rows->TestBit(r);
  rows->SetBaseIndex(base);
  return any;
}

}  // namespace

AlgorithmServer* NewSIMCAAlg() {
  auto* driver = new SIMCAAlg;
  return NoMemoryFor(driver, "NewSIMCAAlg") ? nullptr : driver;
}

// The driver holds its own reference on the dialog name until the destructor releases it.
SIMCAAlg::SIMCAAlg() : AlgorithmServer(kVerbCount), dialogName_(new MvName("SIMCA_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  if (MvNames* verbs = VerbList())
    for (ULONG v = 0; v < kVerbCount; ++v) verbs->Set(verbs->GetBaseIndex() + v, kVerbs[v]);
}

SIMCAAlg::~SIMCAAlg() {
  if (dialogName_) dialogName_->Release();
}

// Null when the current options are missing or of another kind, so callers need a fallback.
SIMCAOptions* SIMCAAlg::Current() const { return dynamic_cast<SIMCAOptions*>(CurrentOptions()); }

const char* SIMCAAlg::ShortName() { return "SIMCA"; }
ALGO_ID SIMCAAlg::GetAlgoID() { return kAlgoID; }
bool SIMCAAlg::CanSaveObject() { return true; }

// The set of a whole run and the result of one class are different types; other variable types
// give null.
DataType* SIMCAAlg::InstVar(VarType type) {
  DataType* made = nullptr;
  if (type == DT_AlgResults) made = new SIMSETRes;
  else if (type == DT_SubAlgResults) made = new SIMRes;
  else return nullptr;
  return NoMemoryFor(made, "SIMCAAlg::InstVar") ? nullptr : made;
}

MvModel* SIMCAAlg::CreateModel(MvName* name, ModelBase* stored) {
  // A stored record of another kind is not taken: the model then starts a record of its own.
  auto* record = stored && stored->GetType() == kTypeModelSIMCA ? static_cast<ModelSIMCA*>(stored) : nullptr;
  auto* model = new SimcaModel(name && name->Text() ? name->Text() : "", record);
  return NoMemoryFor(model, "SIMCAAlg::CreateModel") ? nullptr : model;
}

// The argument is ignored: calibration and prediction share these three names.
MvNames* SIMCAAlg::GenOutlierDiagNames(bool) {
  auto* names = new MvNames(3, 1);
  if (NoMemoryFor(names, "SIMCAAlg::GenOutlierDiagNames")) return nullptr;
  ULONG i = 1;
  for (const char* text : {"Mahalanobis Distance", "Sample Residual", "Probability"}) names->Set(i++, text);
  return names;
}

// --- record accessors ---

ULONG SIMCAAlg::GetMaxComponents(BaseRes* result) {
  SIMResTR* r = recordOf(result);
  return r ? r->GetComponents() : 0;
}

bool SIMCAAlg::GetCalibTransfer(BaseRes* result) {
  SIMResTR* r = recordOf(result);
  return r && r->GetCalibTransfer();
}

ULONG SIMCAAlg::GetNumSubModels(BaseRes* result) {
  SIMResTR* r = recordOf(result);
  return r ? r->GetNumClasses() : 0;
}

SCALING SIMCAAlg::GetScaling(BaseRes* result) {
  SIMResTR* r = recordOf(result);
  return r ? r->GetScaling() : static_cast<SCALING>(0);
}

float SIMCAAlg::GetProbThreshold(BaseRes* result) {
  SIMResTR* r = recordOf(result);
  return r ? r->GetProbThreshold() : 0.0f;
}

ULONG SIMCAAlg::GetClassVarIndex(BaseRes* result) {
  SIMResTR* r = recordOf(result);
  return r ? r->GetClassVarIndex() : 0;
}

SCOPE SIMCAAlg::GetScope(BaseRes* result) {
  SIMResTR* r = recordOf(result);
  return r ? r->GetScope() : static_cast<SCOPE>(0);
}

ULONG SIMCAAlg::GetNumIncludedSamples(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  // IncludedCountsOf fills the X variable count first and the sample count second; swapping them
  // would still compile, as both are ULONG.
  if (!result || result->GetXclHandle() == kNoHandle || !IncludedCountsOf(result->GetXclHandle(), xVars, samples))
    return 0;
  return samples;
}

ULONG SIMCAAlg::GetNumIncludedXVars(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  if (!result || result->GetXclHandle() == kNoHandle || !IncludedCountsOf(result->GetXclHandle(), xVars, samples))
    return 0;
  return xVars;
}

float SIMCAAlg::GetPredProbLimit(AlgResultID* id) {
  // Availability is asked before the fetch. A missing limit and one that is not a scalar both give
  // 0.
  auto* limit = qemAlgResAvailable(id, "PredProbLimit", nullptr)
                    ? dynamic_cast<Scalar*>(qemGetAlgResult(id, "PredProbLimit", nullptr))
                    : nullptr;
  return limit ? *limit->ValuePtr() : 0.0f;
}

const char* SIMCAAlg::GetClassVarName(ULONG resultHandle) {
  BaseRes* result = resultAt(resultHandle);
  SIMResTR* r = recordOf(result);
  if (!r) return nullptr;
  // A prediction finds the name through the reference in its own record, while other results look
  // up their class variable index among the current main variable names.
  if (result->ID_Translate() == kPredictionKind) return NameInSet(r->NameRef(), 0);
  return MainVarName(r->GetClassVarIndex());
}

SIMSubResTR* SIMCAAlg::GetClassSubRes(AlgResultID* id, ULONG i) {
  if (!id || i == 0) return nullptr;
  const std::string sub = std::to_string(i);
  auto* res = qemAlgResAvailable(id, nullptr, sub.c_str())
                  ? dynamic_cast<SIMRes*>(qemGetAlgResult(id, nullptr, sub.c_str()))
                  : nullptr;
  return res ? res->GetAlgResTR() : nullptr;
}

// A count kept by GetBestI wins and is copied into the class record; only when it is 0 does the
// record's own count answer. With 3 kept and 5 in the record, the call returns 3 and leaves 3 in
// the record.
ULONG SIMCAAlg::GetOptimalComponents(ULONG resultHandle, ULONG subModel) {
  const std::string sub = std::to_string(subModel);
  auto* res = subModel ? dynamic_cast<SIMRes*>(qemGetAlgResult(resultHandle, nullptr, sub.c_str())) : nullptr;
  const ULONG k = GetBestI(resultHandle, subModel);
  // Without a chosen count kept for the class the class record's own stands.
  if (k == 0) {
    SIMSubResTR* r = res ? res->GetAlgResTR() : nullptr;
    return r ? r->GetThingySetting() : 0;
  }
  if (res) res->ThingySetting_Set(k);
  return k;
}

Vector* SIMCAAlg::GenOptimalFactorsVector(AlgResultID* id) {
  SIMResTR* r = id ? recordOf(id->GetBaseRes()) : nullptr;
  if (!r) return nullptr;
  const ULONG n = r->GetNumClasses();
  auto* v = new Vector(n, 0);
  if (NoMemoryFor(v, "SIMCAAlg::GenOptimalFactorsVector")) return nullptr;
  for (ULONG i = 1; i <= n; ++i) v->Set(i, float(GetOptimalComponents(id->GetAlgResRootHDtm(), i)));
  return v;
}

ULONG SIMCAAlg::GetResultClassVarIndex(AlgResultID* id) { return id ? GetClassVarIndex(id->GetBaseRes()) : 0; }

// A missing sub-result gives 0, which cannot be told from a class whose value is 0.
int SIMCAAlg::GetSubModelClass(AlgResultID* id, ULONG subModel) {
  SIMSubResTR* r = GetClassSubRes(id, subModel);
  return r ? static_cast<int>(r->GetClassValue()) : 0;
}

void SIMCAAlg::InitPredictionPrefs() { InitPdtClassificationPrefs(); }

// --- factor limits and percent variances ---

ULONG SIMCAAlg::MaxComponentsAllowed(ULONG samples) { return samples / 2; }

// The smallest class sets the limit, because each class gets its own model. For class sizes 4, 3
// and 3 with 50 variables and mean centring, the limit is 3 and the reduction 1. Without a class
// table the limit is 0. The table arrives as an untyped pointer and must be a Matrix with the
// sizes in column 2.
void SIMCAAlg::MaxComponentsForValidation(int, ULONG xVars, int* limit, int* reduction, void* further) {
  auto* table = static_cast<Matrix*>(further);
  ULONG smallest = 0;
  if (table && table->GetCols() >= 2)
    for (ULONG r = 1; r <= table->GetRows(); ++r) {
      const float size = table->Get(2, r);
      // Negative sizes and NaN count as 0, since converting them to an unsigned type would be
      // undefined.
      const ULONG n = size > 0 ? static_cast<ULONG>(size) : 0;
      // The first row seeds the minimum; comparing it with the initial 0 would keep the result at
      // 0.
      smallest = r == 1 ? n : std::min(smallest, n);
    }
  const SCALING s = Current() ? Current()->GetScaling() : SCALING_MEAN_CENTER;
  const bool centres = s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER || s == SCALING_PARETO;
  const ULONG m = std::min(smallest, xVars);
  if (limit) *limit = static_cast<int>(std::min<ULONG>(m, 0x7FFFFFFF));
  // Centring costs one degree of freedom, which limits the factors only if the variables do not
  // already do so.
  if (reduction) *reduction = centres && xVars >= smallest ? 1 : 0;
}

// Squares the diagonal entries and relates them to the total variance: an entry of 3 with variance
// 12 gives 9 * 100 / 12 = 75 percent. A variance near zero is replaced by 1e-24 to avoid dividing
// by zero, and places beyond the diagonal get 0.
Vector* SIMCAAlg::GenPerCentVariance(Matrix* s, double variance, ULONG count) {
  if (std::fabs(variance) <= 1e-24) variance = 1e-24;
  auto* out = new Vector(count, 0);
  if (NoMemoryFor(out, "SIMCAAlg::GenPerCentVariance")) return nullptr;
  const ULONG diagonal = s ? std::min(s->GetCols(), s->GetRows()) : 0;
  for (ULONG k = 1; k <= count; ++k) {
    const double d = k <= diagonal ? double(s->Get(k, k)) : 0.0;
    out->Set(k, static_cast<float>(d * d * 100.0 / variance));
  }
  return out;
}

// --- edits a result survives ---

bool SIMCAAlg::AlgResOKWithCVarDelete(ULONG index, AlgContext* context) {
  SIMResTR* r = context ? recordOf(context->result) : nullptr;
  // The result survives only if its class variable lies before the deleted one. With class
  // variable 2, deleting 3 is fine; deleting 2 removes it and deleting 1 would shift it away from
  // the stored index.
  return r && r->GetClassVarIndex() < index;
}

bool SIMCAAlg::AlgResOKWithCVarInsert(ULONG index, AlgContext* context) {
  SIMResTR* r = context ? recordOf(context->result) : nullptr;
  // Strictly less here too, because an insertion at the class variable's own position pushes it up
  // by one.
  return r && r->GetClassVarIndex() < index;
}

bool SIMCAAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                          ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  const ULONG xVars = qemGetNumIndepVars();
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  BaseRes* result = id ? id->GetBaseRes() : nullptr;
  SIMResTR* r = recordOf(result);
  if (r && (result->ID_Translate() == kRunKind || r->GetClassVarIndex() != 0)) {
    // Class columns follow the X columns, so with 40 X variables class variable 1 is column 41. A
    // change there matters only if it touches a row the set includes.
    const ULONG classColumn = xVars + r->GetClassVarIndex();
    if (classColumn >= firstCol && classColumn <= lastCol &&
        includesAnyRow(qemXSMRowBitmap(id->GetHXcl()), firstRow, lastRow))
      return true;
  }
  // Last come the transforms, which may use values in the range even when the X data and the class
  // column do not.
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}
