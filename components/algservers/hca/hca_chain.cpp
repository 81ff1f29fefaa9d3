// The nearest-neighbour chain for the reducible linkages: follow nearest neighbours until two
// groups are each other's nearest, join them, and keep the rest of the chain, which stays valid
// because a join never brings a group nearer to a third than the nearer of its parts.
#include <algorithm>
#include <cmath>
#include <limits>

#include "components/algservers/hca/hca_linkage.h"

namespace hca {

namespace {

// The live groups, each by the slot (an object id of it) that holds its row of the triangle.
class LiveSlots {
 public:
  explicit LiveSlots(size_t n) : slots_(n), place_(n) {
    for (size_t i = 0; i < n; ++i) slots_[i] = place_[i] = static_cast<uint32_t>(i);
  }
  const std::vector<uint32_t>& All() const { return slots_; }
  void Remove(uint32_t slot) {
    const uint32_t moved = slots_.back();
    slots_[place_[slot]] = moved;
    place_[moved] = place_[slot];
    slots_.pop_back();
  }

 private:
  std::vector<uint32_t> slots_, place_;
};

}  // namespace

std::vector<Join> ChainJoins(std::vector<double>& triangle, size_t n, Linkage linkage) {
  auto at = [&](uint32_t i, uint32_t j) -> double& {
    return i < j ? triangle[TriangleIndex(n, i, j)] : triangle[TriangleIndex(n, j, i)];
  };
  const bool squared = UsesSquaredDistances(linkage);
  LiveSlots live(n);
  std::vector<double> size(n, 1.0);
  // The order key of the join that made each slot's group: a join is ordered after the joins
  // that made its parts even where rounding puts its height a little below theirs.
  std::vector<double> made(n, -std::numeric_limits<double>::infinity());
  std::vector<uint32_t> chain;
  chain.reserve(n);
  std::vector<Join> joins;
  joins.reserve(n - 1);
  while (live.All().size() > 1) {
    const std::vector<uint32_t>& slots = live.All();
    if (chain.empty()) chain.push_back(slots[0]);
    uint32_t a = 0, b = 0;
    double best = 0;
    for (;;) {
      a = chain.back();
      // The group before a in the chain wins ties, so the chain ends at a mutual pair.
      b = chain.size() >= 2 ? chain[chain.size() - 2] : (slots[0] == a ? slots[1] : slots[0]);
      best = at(a, b);
      for (uint32_t k : slots) {
        if (k == a) continue;
        const double d = at(a, k);
        if (d < best) best = d, b = k;
      }
      if (chain.size() >= 2 && b == chain[chain.size() - 2]) break;
      chain.push_back(b);
    }
    chain.pop_back();
    chain.pop_back();
    const uint32_t keep = std::min(a, b), gone = std::max(a, b);
    const double na = size[a], nb = size[b];
    for (uint32_t k : slots)
      if (k != a && k != b) at(k, keep) = LanceWilliams(linkage, at(k, a), at(k, b), best, na, nb, size[k]);
    size[keep] = na + nb;
    live.Remove(gone);
    const double key = std::max({best, made[a], made[b]});
    made[keep] = key;
    joins.push_back(Join{a, b, squared ? std::sqrt(std::max(best, 0.0)) : best, key});
  }
  return joins;
}

}  // namespace hca
