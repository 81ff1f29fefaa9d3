// The PLS-DA driver's predictions and the completion of stored results; for now every step
// refuses, so a PLS-DA model predicts nothing and a stored PLS-DA result is not completed.
#include "qem/drivers/plsda_alg.h"

#include "velmar/errors/error_manager.h"

namespace {

bool refuse(const char* source) {
  err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "PLS-DA predictions are not available yet.");
  return false;
}

}  // namespace

AlgResultID* PLSDAalg::Predict(AlgContext*) {
  refuse("PLSDAalg :: DoPredictions");
  return nullptr;
}

bool PLSDAalg::BuildPdtItems(AlgResultID*) { return false; }

bool PLSDAalg::CompleteLoading(AlgResultID*, AlgContext*) { return refuse("PLSDAalg::CompleteLoading"); }

bool PLSDAalg::RestoreEngineState(AlgResultID*, IUPLSDARun*, AlgContext*) { return false; }

Matrix* PLSDAalg::GenPdtYPredAll(AlgResultID*) { return nullptr; }

Matrix* PLSDAalg::GenPdtFactorSelect(CalModel*, ULONG) { return nullptr; }

Matrix* PLSDAalg::GetPdtItem(AlgResultID*, ULONG, ULONG, ULONG) { return nullptr; }
