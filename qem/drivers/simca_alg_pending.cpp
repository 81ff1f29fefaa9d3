// The SIMCA driver's plots and verbs, until they are built: each answers
// failure.
#include "qem/drivers/simca_alg.h"

bool SIMCAAlg::MakeAlgPlots(AlgResultID*) { return false; }
DataType* SIMCAAlg::DoAlgVerb(ULONG, AlgResultID*, ULONG, ULONG) { return nullptr; }
