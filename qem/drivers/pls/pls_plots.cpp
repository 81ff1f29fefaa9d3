// The PLS driver's plot entries of a run: those every factor regression shows, with the NIPALS
// scores and loadings under each Y.
#include "qem/drivers/pls/pls_alg.h"

namespace {

constexpr ULONG kNipalsLoadingsView = 5;

}  // namespace

bool PLSAlg::MakeAlgPlots(AlgResultID* id) {
  return BuildRunPlots(id, [this, id](ULONG y, const char* folder, ULONG factors) {
    return BuildNipalsScoresPlot(id, y, folder) &&
           GenLoadingsViewInfo(id, "GetNipalsLoadings", factors, "Nipals Loadings", folder, y, kNipalsLoadingsView,
                               nullptr);
  });
}
