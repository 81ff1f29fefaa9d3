// The PLS driver's plot entries of a prediction, those every factor regression shows.
#include "qem/drivers/pls/pls_alg.h"

bool PLSAlg::BuildPdtItems(AlgResultID* id) { return BuildPdtPlots(id); }
