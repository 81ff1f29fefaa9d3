// RankVariables: the X variables of a subset node ranked by the method of the options.
#include <cstring>
#include <new>

#include "components/ranking/rank_servers.h"
#include "components/ranking/ranking_server.h"
#include "components/ranking/variable_selection.h"
#include "interfaces/ranking.h"

namespace ranking {
namespace {

// The Slatz limits arrive as 32-bit words holding the bits of a float. Copying the bytes keeps the
// pattern, so 0x3F800000 becomes 1.0, where a plain conversion would give 1065353216.
float floatBits(uint32_t word) {
  float f;
  std::memcpy(&f, &word, sizeof f);
  return f;
}

// This must agree with rank: a method that reads data.classes there has to be listed here too,
// because the answer is passed to the read before rank runs.
bool usesClasses(uint32_t method) { return method == VARSEL_FISHER_WEIGHT || method == VARSEL_VARIANCE_WEIGHT; }

Ranking rank(const SubsetData& data, const udtVariableSelectOptions& o) {
  const int count = RequestedCount(o.number, o.isPercent, data.X.cols());
  switch (o.method) {
    case VARSEL_STD_DEV_RANK: return SelectStdDevRank(data.X, count);
    // The last argument chooses the weight: 0 for Fisher, 1 for variance. The table is passed by
    // value, so removing picked columns leaves data.X as it was.
    case VARSEL_FISHER_WEIGHT: return SelectFeatureWeight(data.X, data.classes, count, 0);
    case VARSEL_VARIANCE_WEIGHT: return SelectFeatureWeight(data.X, data.classes, count, 1);
    case VARSEL_SLATZ: return SelectSlatz(data.X, floatBits(o.slatzLo), floatBits(o.slatzHi), count);
    default: return Ranking::Failed("The variable selection method is not known.");
  }
}

class RankVariables final : public RankingServer<IRankVariables, IID_IRankVariables> {
 public:
  HRESULT Select(STOR_VANE_ID subset, const udtVariableSelectOptions* options, SAFEARRAY** positions) override {
    if (!options || !positions) return E_POINTER;
    *positions = nullptr;
    SubsetData data;
    // A failed read returns its own code, and the caller's array pointer is already null by then.
    if (HRESULT hr = ReadForRanking(IID_IRankVariables, subset, usesClasses(options->method), data); FAILED(hr))
      return hr;
    const Ranking r = rank(data, *options);
    // Failures of the method itself, such as fewer than two classes, go back with their text
    // through Fail.
    if (!r.ok()) return Fail(IID_IRankVariables, r.failure);
    *positions = PositionsArray(r.positions);
    return *positions ? S_OK : E_OUTOFMEMORY;
  }
};

}  // namespace

IUnknown* NewRankVariables() { return static_cast<IRankVariables*>(new (std::nothrow) RankVariables); }

}  // namespace ranking
