// The PLS driver's predictions and the completion of stored results need the PLS prediction
// server and the reload interface of the run server, which are not built yet: until then each
// refuses with a declared error, and the prediction builders find no prediction server.
#include "qem/algorithms/alg_context.h"
#include "qem/drivers/pls_alg.h"
#include "velmar/errors/error_manager.h"

namespace {

void refuse(const char* source, const char* text) { err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

}  // namespace

AlgResultID* PLSAlg::Predict(AlgContext*) {
  refuse("PLSAlg :: DoPredictions", "PLS predictions are not available yet.");
  return nullptr;
}

bool PLSAlg::BuildPdtItems(AlgResultID*) { return false; }

bool PLSAlg::CompleteLoading(AlgResultID*, AlgContext*) {
  refuse("PLSAlg::CompleteLoading", "Stored PLS results cannot be completed yet.");
  return false;
}

bool PLSAlg::RestoreEngineState(AlgResultID*, IUPLSRun*, AlgContext*) { return false; }

Matrix* PLSAlg::GetPdtItem(AlgResultID*, ULONG, ULONG, ULONG) { return nullptr; }
