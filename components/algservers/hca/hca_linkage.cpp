/*
 * Turns the rows of a matrix into a list of merges. Agglomerate picks the algorithm for the
 * linkage: single linkage works straight from the objects, the others from a condensed triangle of
 * distances that their join routine updates through LanceWilliams and overwrites. The joins found
 * name arbitrary members of the two groups, so LabelJoins replays them through a union-find, after
 * sorting where the algorithm does not find them in height order, to give representatives and
 * sizes.
 */
#include "components/algservers/hca/hca_linkage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace hca {

bool UsesSquaredDistances(Linkage linkage) {
  return linkage == kIncremental || linkage == kCentroid || linkage == kMedian;
}

double LanceWilliams(Linkage linkage, double dki, double dkj, double dij, double ni, double nj, double nk) {
  switch (linkage) {
    case kSingle:
      return std::min(dki, dkj);
    case kComplete:
      return std::max(dki, dkj);
    case kGroupAverage:
      return (ni * dki + nj * dkj) / (ni + nj);
    case kFlexible:
      // The weights 0.625, 0.625 and -0.25 sum to 1.
      return 0.625 * (dki + dkj) - 0.25 * dij;
    case kIncremental:
      // Takes squared distances: with sizes 1, 1, 1 and dki 4, dkj 4, dij 1 it gives (8 + 8 - 1) /
      // 3 = 5.
      return ((ni + nk) * dki + (nj + nk) * dkj - nk * dij) / (ni + nj + nk);
    case kCentroid: {
      const double s = ni + nj;
      // Gives the squared distance to the joined centroid: for points 0 and 2 and k at 5, (25 + 9)
      // / 2 - 4 / 4 = 16, which is (5 - 1) squared.
      return (ni * dki + nj * dkj) / s - ni * nj * dij / (s * s);
    }
    case kMedian:
      // The centroid formula with both groups weighted equally, whatever their sizes.
      return 0.5 * (dki + dkj) - 0.25 * dij;
    default:
      return std::numeric_limits<double>::quiet_NaN();
  }
}

std::vector<double> CondensedDistances(const Eigen::MatrixXd& objects, bool squared) {
  const size_t n = static_cast<size_t>(objects.rows());
  std::vector<double> d(n < 2 ? 0 : n * (n - 1) / 2);
  // Each object a contiguous column.
  const Eigen::MatrixXd t = objects.transpose();
  const Eigen::Index len = t.rows();
  // at runs in the order of TriangleIndex: for n 4 the pairs 01, 02, 03, 12, 13, 23 fill 0 to 5.
  size_t at = 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    const double* a = t.col(static_cast<Eigen::Index>(i)).data();
    for (size_t j = i + 1; j < n; ++j) {
      const double* b = t.col(static_cast<Eigen::Index>(j)).data();
      const double s = SquaredDistance(a, b, len);
      d[at++] = squared ? s : std::sqrt(s);
    }
  }
  return d;
}

size_t WorkBytes(size_t n, size_t d, Linkage linkage) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  // Dividing the limit instead of multiplying the sizes keeps the test itself from overflowing; 16
  // is two doubles per value, for the objects and their copy.
  if (n > 0 && d > kMax / n / 16) return kMax;
  const size_t objects = 2 * n * d * sizeof(double);  // the objects and their transposed copy
  const size_t perObject = 64 * n;                    // chains, lists, heaps and labels
  if (linkage == kSingle) return objects + perObject;
  if (n > 0 && (n - 1) / 2 > kMax / n / sizeof(double)) return kMax;
  // For 2000 objects this is 1999000 distances, 15992000 bytes.
  const size_t triangle = n * (n - 1) / 2 * sizeof(double);
  if (triangle > kMax - objects - perObject) return kMax;
  return triangle + objects + perObject;
}

namespace {

// Union-find over object ids; each root knows its smallest member and its size.
class Groups {
 public:
  explicit Groups(size_t n) : parent_(n), least_(n), size_(n, 1) {
    std::iota(parent_.begin(), parent_.end(), 0u);
    std::iota(least_.begin(), least_.end(), 0u);
  }
  // Each step points x at its grandparent, which shortens the path for later calls without
  // changing the root.
  uint32_t Find(uint32_t x) {
    while (parent_[x] != x) x = parent_[x] = parent_[parent_[x]];
    return x;
  }
  // The larger group's root stays on top to keep paths short, so a root need not be the smallest
  // member and least_ is kept apart. Joining {0, 3} with {1} returns high 2, low 1 and size 3.
  Merge Join(uint32_t a, uint32_t b, double height) {
    uint32_t ra = Find(a), rb = Find(b);
    if (size_[ra] < size_[rb]) std::swap(ra, rb);
    parent_[rb] = ra;
    const uint32_t la = least_[ra], lb = least_[rb];
    least_[ra] = std::min(la, lb);
    size_[ra] += size_[rb];
    return Merge{std::max(la, lb) + 1, std::min(la, lb) + 1, size_[ra], height};
  }

 private:
  std::vector<uint32_t> parent_, least_, size_;
};

}  // namespace

std::vector<Merge> LabelJoins(std::vector<Join> joins, size_t n, bool orderByKey) {
  // Sorting has to come before the replay, since sizes and representatives depend on the merges
  // already made. Stability matters because a join can carry the same key as the join that made
  // one of its parts, and must stay after it.
  if (orderByKey)
    std::stable_sort(joins.begin(), joins.end(), [](const Join& x, const Join& y) { return x.key < y.key; });
  Groups groups(n);
  std::vector<Merge> merges;
  merges.reserve(joins.size());
  for (const Join& j : joins) merges.push_back(groups.Join(j.a, j.b, j.height));
  return merges;
}

std::vector<Merge> Agglomerate(const Eigen::MatrixXd& objects, Linkage linkage) {
  const size_t n = static_cast<size_t>(objects.rows());
  // The join routines reserve or size by n - 1, which would wrap for n 0.
  if (n < 2 || linkage >= kLinkageCount) return {};
  if (linkage == kSingle) return LabelJoins(PrimJoins(objects), n, true);
  std::vector<double> triangle = CondensedDistances(objects, UsesSquaredDistances(linkage));
  // These joins already come in merge order, and sorting by height could put a join before the
  // ones that made its parts.
  if (linkage == kCentroid || linkage == kMedian || linkage == kFlexible) return LabelJoins(GenericJoins(triangle, n, linkage), n, false);
  return LabelJoins(ChainJoins(triangle, n, linkage), n, true);
}

}  // namespace hca
