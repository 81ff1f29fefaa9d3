// The PCR driver's predictions and the completion of stored results need the PCR prediction
// server and the reload interface of the run server wired in: until then each refuses with a
// declared error.
#include "qem/algorithms/alg_context.h"
#include "qem/drivers/pcr_alg.h"
#include "velmar/errors/error_manager.h"

namespace {

void refuse(const char* source, const char* text) { err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text); }

}  // namespace

AlgResultID* PCRAlg::Predict(AlgContext*) {
  refuse("PCRAlg :: DoPredictions", "PCR predictions are not available yet.");
  return nullptr;
}

bool PCRAlg::BuildPdtItems(AlgResultID*) { return false; }
