// The PCR driver's verbs (plot data on demand), its outlier-threshold lines and the factor count
// a script chooses: those every factor regression has.
#include "qem/drivers/pcr/pcr_alg.h"

DataType* PCRAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG a, ULONG b) { return RegressionVerb(verb, id, a, b); }

RefLineTable* PCRAlg::GenOutlierThresholdLines(AlgResultID* id, ULONG y, bool prediction) {
  return RegressionThresholdLines(id, y, prediction);
}

ULONG PCRAlg::ForceScriptBestI(AlgResultID* id, ULONG factors) { return ForceBestFactors(id, factors); }
