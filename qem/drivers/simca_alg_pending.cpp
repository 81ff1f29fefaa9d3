// The SIMCA driver's prediction and reload, until they are built: each answers
// failure.
#include "qem/drivers/simca_alg.h"

AlgResultID* SIMCAAlg::Predict(AlgContext*) { return nullptr; }
bool SIMCAAlg::BuildPdtItems(AlgResultID*) { return false; }
bool SIMCAAlg::CompleteLoading(AlgResultID*, AlgContext*) { return false; }
bool SIMCAAlg::ReloadEngine(AlgResultID*, AlgContext*, ISimcaRun*) { return false; }
