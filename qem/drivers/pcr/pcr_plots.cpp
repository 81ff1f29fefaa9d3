// The PCR driver's plot entries of a run, those every factor regression shows.
#include "qem/drivers/pcr/pcr_alg.h"

bool PCRAlg::MakeAlgPlots(AlgResultID* id) { return BuildRunPlots(id); }
