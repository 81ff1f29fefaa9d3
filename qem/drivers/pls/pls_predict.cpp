// The PLS driver's predictions: the shared regression body over the PLS prediction server.
#include "interfaces/algservers/pls.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/drivers/pls/pls_alg.h"

Matrix* PLSAlg::PredictItem(IUPLSPredict* server, ULONG which, ULONG y, ULONG factors) {
  return PredictServerItem(*Parts().servers, server, which, y, factors);
}

AlgResultID* PLSAlg::Predict(AlgContext* context) { return PredictWithModel(context); }
