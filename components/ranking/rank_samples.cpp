// RankSamples: the samples of a subset node picked by the method of the options.
#include <chrono>
#include <new>

#include "components/ranking/rank_servers.h"
#include "components/ranking/ranking_server.h"
#include "components/ranking/sample_selection.h"
#include "interfaces/ranking.h"

namespace ranking {
namespace {

// The clock supplies the seed, so repeated random selections normally differ.
std::uint64_t calendarSeed() {
  return static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

// The result's layout depends on the method. Duplex returns two entries per row of X, calibration
// picks in the first half and validation picks in the second, with zeros filling the unused
// places; the others return just the picked rows.
Ranking pick(const Eigen::MatrixXd& X, const udtSampleSelectOptions& o) {
  const int count = RequestedCount(o.number, o.isPercent, X.rows());
  switch (o.method) {
    case SMPSEL_KENNARD_STONE: return SelectKS(X, count);
    case SMPSEL_ORTHOGONAL_LEVERAGE: return SelectLEV(X, count);
    case SMPSEL_PCA_HYPERGRID: return SelectPCA_hyperblock(X, count);
    case SMPSEL_RANDOM: return SelectRandom(X, count, calendarSeed());
    // The validation count follows the same isPercent flag as the calibration count and is also
    // taken from all rows, not from those left over.
    case SMPSEL_DUPLEX: return SelectDuplex(X, count, RequestedCount(o.validation, o.isPercent, X.rows()));
    default: return Ranking::Failed("The sample selection method is not known.");
  }
}

class RankSamples final : public RankingServer<IRankSamples, IID_IRankSamples> {
 public:
  HRESULT Select(STOR_VANE_ID subset, const udtSampleSelectOptions* options, SAFEARRAY** positions) override {
    if (!options || !positions) return E_POINTER;
    *positions = nullptr;
    SubsetData data;
    // The flag is false because no method in pick reads class values.
    if (HRESULT hr = ReadForRanking(IID_IRankSamples, subset, false, data); FAILED(hr)) return hr;
    const Ranking r = pick(data.X, *options);
    if (!r.ok()) return Fail(IID_IRankSamples, r.failure);
    *positions = PositionsArray(r.positions);
    // By now the selection has succeeded, so a null array is reported as lack of memory.
    return *positions ? S_OK : E_OUTOFMEMORY;
  }
};

}  // namespace

// A failed allocation gives null, which the cast passes on unchanged.
IUnknown* NewRankSamples() { return static_cast<IRankSamples*>(new (std::nothrow) RankSamples); }

}  // namespace ranking
