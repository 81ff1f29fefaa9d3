// The PCR driver's predictions: the shared regression body over the PCR prediction server.
#include "interfaces/algservers/pcr.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/drivers/pcr/pcr_alg.h"

Matrix* PCRAlg::PredictItem(IUPCRPredict* server, ULONG which, ULONG y, ULONG factors) {
  return PredictServerItem(*Parts().servers, server, which, y, factors);
}

AlgResultID* PCRAlg::Predict(AlgContext* context) { return PredictWithModel(context); }
