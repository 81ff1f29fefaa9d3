/*
 * Fills a PLS model from its linked result, works out whether that result can feed a Guided Wave
 * file, and passes the model to the text writer. UpdateAlgLinked runs in a fixed order:
 * calibration data, best components and limits, the Guided Wave flag, then the matrices of each Y.
 */
#include "qem/models/pls_model.h"

#include "qem/workspace/result_functions.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"

PlsModel::PlsModel(const char* name, ModelFBReg* record) : CalModel(name, kAlgoPLS, record) {}

bool PlsModel::CanSaveType(ULONG type) { return RecordRuleCanSave(type); }

bool PlsModel::WriteAsciiModel(FILE* file) {
  if (!file) return false;
  if (UsesNewTransforms()) {
    err_Declare("PlsModel::WriteAsciiModel", ERR_ERROR, kMsgModelText, 1, ERR_PARAM_STRING,
                "Model not saved. It contains new transforms.");
    return false;
  }
  return DoASCIIModelWrite(file, false);
}

bool PlsModel::WriteAsciiEnhancedModel(FILE* file) { return file && DoASCIIModelWrite(file, true); }

float PlsModel::GetModRes(ULONG i) { return CalModel::GetModRes(i, GetBestComponent(i)); }

bool PlsModel::UpdateAlgLinked() {
  if (!UpdateCal()) return false;
  TakeBestAndLimits(nullptr);
  // Leaving here keeps the Guided Wave flag and the matrices from the earlier update.
  if (IsUpdated()) return true;
  ULONG h = GetAlgResultSource();
  bool eigen = qemAlgResAvailable(h, "Eigenvalues Matrix", "1");
  bool ess = qemAlgResAvailable(h, "ESSValidated", "1");
  bool validated = GetValidationMethod() != VALIDATING_NONE;
  bool centred = GetScalingMethod() == SCALING_MEAN_CENTER;
  bool products = qemAlgResAvailable(h, "Loading Nipals", "1") && qemAlgResAvailable(h, "Scores Nipals", "1") &&
                  qemAlgResAvailable(h, "PredVal", "1");
  // One missing condition clears the flag: a validated run with all three products but autoscaled
  // data gives 0, because only mean centring counts.
  guidedWave_ = validated && centred && ess && products ? 1 : 0;
  for (ULONG i = 0; i < GetDpVarTotal(); ++i) {
    SetDpVarData(i, ResultMatrix("V", i), ResultMatrix("S", i), ResultMatrix("UY", i));
    if (IsAtOrAfterVersion(kModelVersionInitial)) {
      SetTrainingSetScores(ResultMatrix("Score", i), i);
      SetStdErrorVec(i, ResultMatrix("Errors", i));
      // A residual that can't be taken ends the update, with the earlier Ys already filled.
      if (!TakeModelResidual(i, validated && ess)) return false;
    } else {
      TakeModelResidual(i, false);
      SetStdErrorVec(i, ResultMatrix("Errors", i));
    }
    TakeOSCAndEigenvalues(i, eigen);
  }
  return true;
}
