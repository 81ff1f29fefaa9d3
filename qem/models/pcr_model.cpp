/*
 * Fills a PCR model from its linked result and hands it to the text writer in plain or enhanced
 * form. UpdateAlgLinked refreshes the calibration data first, then the best components and limits,
 * and on a first update copies each Y's matrices from the result. The setters and writers work on
 * that per-Y data, with Y counted from 0.
 */
#include "qem/models/pcr_model.h"

#include "qem/workspace/result_functions.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"

PcrModel::PcrModel(const char* name, ModelFBReg* record) : CalModel(name, kAlgoPCR, record) {}

bool PcrModel::CanSaveType(ULONG type) { return RecordRuleCanSave(type); }

bool PcrModel::WriteAsciiModel(FILE* file) {
  if (!file) return false;
  if (UsesNewTransforms()) {
    err_Declare("PcrModel::WriteAsciiModel", ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING,
                "Model not saved. It contains new transforms.");
    return false;
  }
  return DoASCIIModelWrite(file, false);
}

bool PcrModel::WriteAsciiEnhancedModel(FILE* file) { return file && DoASCIIModelWrite(file, true); }

float PcrModel::GetModRes(ULONG i) { return CalModel::GetModRes(i, GetBestComponent(i)); }

// SetDpVarData takes all three matrices together, so the one not being changed is read back and
// passed in again.
void PcrModel::SetVandS(ULONG i, Matrix* v, Matrix* s) { SetDpVarData(i, v, s, GetUY(i)); }

void PcrModel::SetUY(ULONG i, Matrix* uy) { SetDpVarData(i, GetV(i), GetS(i), uy); }

bool PcrModel::UpdateAlgLinked() {
  if (!UpdateCal()) return false;
  TakeBestAndLimits(nullptr);
  // An already updated model has its best components and limits taken again, but its matrices stay
  // as they are.
  if (IsUpdated()) return true;
  ULONG h = GetAlgResultSource();
  bool ess = qemAlgResAvailable(h, "ESSValidated", "1");
  bool eigen = qemAlgResAvailable(h, "Eigenvalues Matrix", "1");
  bool validated = GetValidationMethod() != VALIDATING_NONE;
  for (ULONG i = 0; i < GetDpVarTotal(); ++i) {
    SetDpVarData(i, ResultMatrix("V", i), ResultMatrix("S", i), ResultMatrix("UY", i));
    if (IsAfterVersion(kModelVersionInitial)) SetTrainingSetScores(ResultMatrix("Score", i), i);
    if (!TakeModelResidual(i, validated && ess)) return false;
    SetStdErrorVec(i, ResultMatrix("Errors", i));
    TakeOSCAndEigenvalues(i, eigen);
  }
  return true;
}
