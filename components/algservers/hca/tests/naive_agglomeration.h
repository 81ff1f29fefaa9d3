#pragma once
// A naive agglomeration to hold the server's merge lists against: the full matrix of distances,
// the Lance-Williams recurrence in its classic form with the published coefficients, and every
// live pair searched at each step.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace naive {

struct Record {
  uint32_t high, low, size;
  double height;
};

// Ward (3), centroid (1) and median (4) recur on squared distances.
inline bool Squared(int linkage) { return linkage == 1 || linkage == 3 || linkage == 4; }

// d(k, i+j) = ai d(k,i) + aj d(k,j) + b d(i,j) + g |d(k,i) - d(k,j)|.
inline double Recur(int linkage, double dki, double dkj, double dij, double ni, double nj, double nk) {
  double ai = 0.5, aj = 0.5, b = 0, g = 0;
  switch (linkage) {
    case 0: g = -0.5; break;
    case 2: g = 0.5; break;
    case 5: ai = ni / (ni + nj), aj = nj / (ni + nj); break;
    case 6: ai = aj = 0.625, b = -0.25; break;
    case 3: ai = (ni + nk) / (ni + nj + nk), aj = (nj + nk) / (ni + nj + nk), b = -nk / (ni + nj + nk); break;
    case 1: ai = ni / (ni + nj), aj = nj / (ni + nj), b = -ni * nj / ((ni + nj) * (ni + nj)); break;
    case 4: b = -0.25; break;
  }
  return ai * dki + aj * dkj + b * dij + g * std::fabs(dki - dkj);
}

class Agglomeration {
 public:
  Agglomeration(const Eigen::MatrixXd& objects, int linkage)
      : linkage_(linkage), n_(objects.rows()), d_(n_, n_), size_(n_, 1), live_(n_, true) {
    for (Eigen::Index i = 0; i < n_; ++i)
      for (Eigen::Index j = 0; j < n_; ++j) {
        const double s = (objects.row(i) - objects.row(j)).squaredNorm();
        d_(i, j) = Squared(linkage) ? s : std::sqrt(s);
      }
  }
  double Height(Eigen::Index i, Eigen::Index j) const {
    return Squared(linkage_) ? std::sqrt(std::max(d_(i, j), 0.0)) : d_(i, j);
  }
  bool Live(Eigen::Index i) const { return i >= 0 && i < n_ && live_[i]; }
  double Size(Eigen::Index i) const { return size_[i]; }
  // The least height over the live pairs, and one pair that gives it.
  double Least(Eigen::Index& bi, Eigen::Index& bj) const {
    double least = std::numeric_limits<double>::infinity();
    for (Eigen::Index i = 0; i < n_; ++i)
      for (Eigen::Index j = i + 1; j < n_; ++j)
        if (live_[i] && live_[j] && Height(i, j) < least) least = Height(i, j), bi = i, bj = j;
    return least;
  }
  // Joins the groups of slots lo < hi into slot lo (a group's slot is its smallest member).
  void Join(Eigen::Index lo, Eigen::Index hi) {
    for (Eigen::Index k = 0; k < n_; ++k)
      if (live_[k] && k != lo && k != hi)
        d_(k, lo) = d_(lo, k) = Recur(linkage_, d_(k, lo), d_(k, hi), d_(lo, hi), size_[lo], size_[hi], size_[k]);
    size_[lo] += size_[hi];
    live_[hi] = false;
  }

 private:
  int linkage_;
  Eigen::Index n_;
  Eigen::MatrixXd d_;
  std::vector<double> size_;
  std::vector<bool> live_;
};

// Each record names two live groups by their representatives, its size is the sum of theirs,
// and its height is the recurrence value of that pair and the least over all live pairs.
inline void ExpectFollows(const Eigen::MatrixXd& objects, int linkage, const std::vector<Record>& list, double dmax) {
  ASSERT_EQ(list.size(), static_cast<size_t>(objects.rows() - 1));
  Agglomeration a(objects, linkage);
  const double tol = 1e-5 * std::max(dmax, 1e-300);
  double top = 0;
  for (size_t r = 0; r < list.size(); ++r) {
    const Record& m = list[r];
    const Eigen::Index hi = Eigen::Index(m.high) - 1, lo = Eigen::Index(m.low) - 1;
    ASSERT_TRUE(a.Live(hi) && a.Live(lo) && hi > lo) << "merge " << r << ": " << m.high << ", " << m.low;
    EXPECT_EQ(m.size, a.Size(hi) + a.Size(lo)) << "merge " << r;
    Eigen::Index bi = 0, bj = 0;
    EXPECT_NEAR(m.height, a.Height(lo, hi), tol) << "merge " << r;
    EXPECT_NEAR(m.height, a.Least(bi, bj), tol) << "merge " << r;
    top = std::max(top, a.Height(lo, hi));
    a.Join(lo, hi);
  }
  EXPECT_NEAR(dmax, top, tol) << "the largest height";
}

// The naive run's own heights, in the order it makes them.
inline std::vector<double> OwnHeights(const Eigen::MatrixXd& objects, int linkage) {
  Agglomeration a(objects, linkage);
  std::vector<double> heights;
  for (Eigen::Index s = 0; s + 1 < objects.rows(); ++s) {
    Eigen::Index i = 0, j = 0;
    heights.push_back(a.Least(i, j));
    a.Join(i, j);
  }
  return heights;
}

// Builds the dendrogram's tree from the list (both ids take the new node) and answers the number
// of distinct leaves under the last node, or -1 when a merge names a slot out of range.
inline int LeavesUnderRoot(const std::vector<Record>& list) {
  const size_t n = list.size() + 1;
  struct Node { int first, second; };
  std::vector<Node> nodes(n, Node{-1, -1});
  std::vector<int> slot(n);
  for (size_t i = 0; i < n; ++i) slot[i] = static_cast<int>(i);
  for (const Record& m : list) {
    if (m.high < 1 || m.high > n || m.low < 1 || m.low > n) return -1;
    nodes.push_back(Node{slot[m.high - 1], slot[m.low - 1]});
    slot[m.high - 1] = slot[m.low - 1] = static_cast<int>(nodes.size() - 1);
  }
  std::vector<bool> seen(n, false);
  std::vector<int> stack{static_cast<int>(nodes.size() - 1)};
  int leaves = 0;
  while (!stack.empty()) {
    const int at = stack.back();
    stack.pop_back();
    if (at < static_cast<int>(n)) {
      if (!seen[at]) seen[at] = true, ++leaves;
      continue;
    }
    stack.push_back(nodes[at].first);
    stack.push_back(nodes[at].second);
  }
  return leaves;
}

}  // namespace naive
