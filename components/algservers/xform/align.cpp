/*
 * Finds peaks near expected positions and stretches a row piecewise linearly so that they land on
 * target positions. Positions are 1-based and may be fractional; matrix indices are 0-based, hence
 * the shifts by one.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "components/algservers/xform/transforms.h"

namespace xform {

namespace {

// The row's value at a 1-based position between its columns, by linear interpolation.
double ValueAt(const Eigen::RowVectorXd& row, double position) {
  const Eigen::Index n = row.size();
  const double s = std::min(std::max(position, 1.0), double(n));
  const Eigen::Index left = Eigen::Index(std::floor(s));
  // At the last position there is no right neighbour to read. Elsewhere, position 2.25 gives 0.75
  // of the second value plus 0.25 of the third.
  if (left >= n) return row(n - 1);
  const double frac = s - double(left);
  return row(left - 1) * (1.0 - frac) + row(left) * frac;
}

}  // namespace

double PeakPosition(const Eigen::Ref<const Eigen::RowVectorXd>& row, double centre, Eigen::Index window) {
  const Eigen::Index n = row.size(), half = window / 2;
  const Eigen::Index c = Eigen::Index(std::lround(centre));
  const Eigen::Index lo = std::max<Eigen::Index>(1, c - half), hi = std::min<Eigen::Index>(n, c + half);
  if (lo > hi) return centre;
  Eigen::Index best = lo;
  // The strict comparison keeps the leftmost of equal maxima.
  for (Eigen::Index p = lo + 1; p <= hi; ++p)
    if (row(p - 1) > row(best - 1)) best = p;
  if (best <= 1 || best >= n) return double(best);
  const double left = row(best - 2), mid = row(best - 1), right = row(best);
  const double curvature = left - 2.0 * mid + right;
  // Vertex of the parabola through three points: 1, 3, 2 give curvature -3 and a shift of +0.17.
  // Without a downward curve there is no maximum to refine.
  return curvature < 0.0 ? double(best) + 0.5 * (left - right) / curvature : double(best);
}

bool WarpRow(Eigen::RowVectorXd& row, const Eigen::RowVectorXd& found, const Eigen::RowVectorXd& targets) {
  const Eigen::Index n = row.size();
  std::vector<std::pair<double, double>> knots;  // (target, found)
  knots.reserve(size_t(found.size()) + 2);
  for (Eigen::Index k = 0; k < found.size(); ++k) knots.emplace_back(targets(k), found(k));
  std::sort(knots.begin(), knots.end());
  // The row's ends stay fixed, so anchors must lie strictly between them.
  knots.insert(knots.begin(), {1.0, 1.0});
  knots.emplace_back(double(n), double(n));
  for (size_t k = 1; k < knots.size(); ++k)
    if (!(knots[k].first > knots[k - 1].first) || !(knots[k].second > knots[k - 1].second)) return false;
  // Later positions still read values that this loop overwrites. With n = 10 and a peak found at 6
  // for target 5, position 3 reads from 3.5 and position 5 from 6.
  const Eigen::RowVectorXd original = row;
  size_t seg = 0;
  for (Eigen::Index q = 1; q <= n; ++q) {
    while (seg + 2 < knots.size() && double(q) > knots[seg + 1].first) ++seg;
    const auto& a = knots[seg];
    const auto& b = knots[seg + 1];
    const double source = a.second + (double(q) - a.first) * (b.second - a.second) / (b.first - a.first);
    row(q - 1) = ValueAt(original, source);
  }
  return true;
}

}  // namespace xform
