/*
 * Fills a discriminant model from its linked result, one Y per class, and turns down both text
 * forms with a declared error. UpdateAlgLinked stores the class sizes along with the best
 * components and limits, then on a first update copies the matrices of each class.
 */
#include "qem/models/plsda_model.h"

#include "qem/workspace/result_functions.h"
#include "shared/n_vector_float.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"
#include "velmar/numerics/vector.h"

namespace {

// Saying success for a file left empty would lose the model the user meant to keep.
bool refuseTextFile(const char* source) {
  err_Declare(source, ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING, "Model not saved. This model has no text file form.");
  return false;
}

}  // namespace

PlsDAModel::PlsDAModel(const char* name, ModelFBReg* record) : CalModel(name, kAlgoPLSDA, record) {}

bool PlsDAModel::CanSaveType(ULONG type) { return RecordRuleCanSave(type); }

bool PlsDAModel::WriteAsciiModel(FILE*) { return refuseTextFile("PlsDAModel::WriteAsciiModel"); }
bool PlsDAModel::WriteAsciiEnhancedModel(FILE*) { return refuseTextFile("PlsDAModel::WriteAsciiEnhancedModel"); }

void PlsDAModel::SetClassSize(Vector* sizes) {
  TagRef* copy = sizes && GetRecord() ? GenTagRefFromDatatype(sizes) : nullptr;
  // The type is checked before the cast. A copy the record did not take has no other owner, so it
  // is let go below.
  bool kept = copy && copy->GetType() == kTypeNVectorFloat &&
              GetRecord()->SetMember(kFBRegClassSizes, static_cast<NVectorFloat*>(copy));
  if (copy && !kept) copy->ShakeTag();
}

// Callers count classes from 0 and the record from 1, so i = 0 reads class 1. Without a record the
// answer is 0.
LONG PlsDAModel::GetClassNameAsLong(ULONG i) const { return GetRecord() ? GetRecord()->GetCNameLong(i + 1) : 0; }

bool PlsDAModel::UpdateAlgLinked() {
  if (!UpdateCal()) return false;
  ULONG h = GetAlgResultSource();
  bool validated = GetValidationMethod() != VALIDATING_NONE;
  bool ess = qemAlgResAvailable(h, "ESSValidated", "1");
  bool eigen = qemAlgResAvailable(h, "Eigenvalues Matrix", "1");
  Vector* sizes = new Vector(GetDpVarTotal(), 0);
  if (!sizes) return false;
  sizes->AddRef();
  // The vector has one entry per class and goes through this call before it is stored, so the two
  // calls can't change places. Both run before the updated check, so the sizes are stored on later
  // updates too.
  TakeBestAndLimits(sizes);
  SetClassSize(sizes);
  sizes->Release();
  if (IsUpdated()) return true;
  for (ULONG i = 0; i < GetDpVarTotal(); ++i) {
    SetDpVarData(i, ResultMatrix("V", i), ResultMatrix("S", i), ResultMatrix("UY", i));
    SetTrainingSetScores(ResultMatrix("Score", i), i);
    SetStdErrorVec(i, ResultMatrix("Errors", i));
    if (!TakeModelResidual(i, validated && ess)) return false;
    TakeOSCAndEigenvalues(i, eigen);
  }
  return true;
}
