// Single linkage as Prim's minimum spanning tree: the tree grows by the outside object nearest
// to it, each object's distance to the tree kept and lowered as the tree gains a member, so the
// distances are made once each, on the fly, and no triangle is held.
#include <cmath>
#include <limits>

#include "components/algservers/hca/hca_linkage.h"

namespace hca {

std::vector<Join> PrimJoins(const Eigen::MatrixXd& objects) {
  const size_t n = static_cast<size_t>(objects.rows());
  const Eigen::MatrixXd t = objects.transpose();
  const Eigen::Index len = t.rows();
  // The objects outside the tree with their squared distance to it and the member that gives it.
  std::vector<uint32_t> rest(n - 1), from(n - 1, 0);
  std::vector<double> best(n - 1, std::numeric_limits<double>::infinity());
  for (size_t r = 0; r < n - 1; ++r) rest[r] = static_cast<uint32_t>(r + 1);
  std::vector<Join> joins;
  joins.reserve(n - 1);
  uint32_t last = 0;
  while (!rest.empty()) {
    const double* a = t.col(last).data();
    size_t pick = 0;
    for (size_t r = 0; r < rest.size(); ++r) {
      const double* b = t.col(rest[r]).data();
      const double s = SquaredDistance(a, b, len);
      if (s < best[r]) best[r] = s, from[r] = last;
      if (best[r] < best[pick]) pick = r;
    }
    const double h = std::sqrt(best[pick]);
    last = rest[pick];
    joins.push_back(Join{from[pick], last, h, h});
    rest[pick] = rest.back(), from[pick] = from.back(), best[pick] = best.back();
    rest.pop_back(), from.pop_back(), best.pop_back();
  }
  return joins;
}

}  // namespace hca
