// The PCR driver's plot entries of a prediction, those every factor regression shows.
#include "qem/drivers/pcr/pcr_alg.h"

bool PCRAlg::BuildPdtItems(AlgResultID* id) { return BuildPdtPlots(id); }
