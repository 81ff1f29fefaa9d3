#include "ondrel/selection/duplex.h"

#include <Eigen/Core>
#include <memory>
#include <vector>

#include "velmar/numerics/tri_matrix.h"
#include "ondrel/selection/selection_errors.h"
#include "velmar/numerics/matrix.h"

namespace ondrel {
namespace {

constexpr char kSource[] = "SelectDuplex";

// One growing set: its members in order, and every sample's distance to its nearest member,
// kept as members join so that each choice costs one pass over the samples.
struct Set {
  std::vector<ULONG> members;
  std::vector<float> nearest;
};

class Duplex {
 public:
  explicit Duplex(const Eigen::MatrixXf& d) : d_(d), n_(static_cast<ULONG>(d.rows())), free_(n_, true) {
    cal_.nearest.assign(n_, 1e38f);
    val_.nearest.assign(n_, 1e38f);
  }

  void SeedPairs() {
    ULONG i = 0, j = 0;
    farthestPair(false, i, j);
    add(cal_, i);
    add(cal_, j);
    if (farthestPair(true, i, j)) {
      add(val_, i);
      add(val_, j);
    }
  }

  // The free sample farthest from its nearest member joins; false when none is free.
  bool Grow(Set& s) {
    ULONG best = n_;
    for (ULONG h = 0; h < n_; ++h)
      if (free_[h] && (best == n_ || s.nearest[h] > s.nearest[best])) best = h;
    if (best == n_) return false;
    add(s, best);
    return true;
  }

  Set cal_, val_;

 private:
  // The most distant free pair, the larger number first. Ties go to the first pair reached,
  // scanning by the larger number (calibration) or by the smaller one (validation).
  bool farthestPair(bool bySmaller, ULONG& i, ULONG& j) {
    float best = -1;
    for (ULONG outer = 0; outer < n_; ++outer)
      for (ULONG inner = 0; inner < n_; ++inner) {
        const ULONG p = bySmaller ? inner : outer, q = bySmaller ? outer : inner;
        if (q < p && free_[p] && free_[q] && d_(p, q) > best) best = d_(p, q), i = p, j = q;
      }
    return best >= 0;
  }

  void add(Set& s, ULONG h) {
    free_[h] = false;
    s.members.push_back(h);
    for (ULONG k = 0; k < n_; ++k)
      if (d_(k, h) < s.nearest[k]) s.nearest[k] = d_(k, h);
  }

  const Eigen::MatrixXf& d_;
  ULONG n_;
  std::vector<bool> free_;
};

Eigen::MatrixXf squareDistances(Matrix& X) {
  TriMatrix tri;
  const Eigen::Index n = X.GetRows();
  Eigen::MatrixXf d = Eigen::MatrixXf::Zero(n, n);
  if (!tri.FastDistance(X)) return Eigen::MatrixXf();
  float** rows = nullptr;
  ULONG last = 0;
  if (!tri.GetDataAddress(&rows, &last)) return Eigen::MatrixXf();
  for (Eigen::Index i = 1; i < n; ++i)
    for (Eigen::Index j = 0; j < i; ++j) d(i, j) = d(j, i) = rows[i][j];
  TriMatrix::KillDataAddress(rows);
  return d;
}

}  // namespace

Matrix* SelectDuplex(Matrix* X, unsigned a, unsigned b) {
  if (!X) return nullptr;
  const ULONG n = X->GetRows();
  if (n <= 3) {
    DeclareSelectionRefusal(kSource, "Duplex requires at least 4 samples be supplied.");
    return nullptr;
  }
  if (a <= 1 || b <= 1) {
    DeclareSelectionRefusal(kSource, "Duplex requires that at least 2 cal & 2 val samples be ranked.");
    return nullptr;
  }
  const Eigen::MatrixXf d = squareDistances(*X);
  if (d.rows() != Eigen::Index(n)) return nullptr;
  Duplex duplex(d);
  duplex.SeedPairs();
  bool grew = true;
  while (grew && duplex.cal_.members.size() + duplex.val_.members.size() < size_t(a) + b) {
    grew = false;
    if (duplex.cal_.members.size() < a) grew = duplex.Grow(duplex.cal_);
    if (duplex.val_.members.size() < b) grew = duplex.Grow(duplex.val_) || grew;
  }
  auto result = std::make_unique<Matrix>(2, n);
  const Set* sets[] = {&duplex.cal_, &duplex.val_};
  for (ULONG c = 1; c <= 2; ++c)
    for (size_t r = 0; r < sets[c - 1]->members.size(); ++r)
      result->Set(c, static_cast<ULONG>(r + 1), static_cast<float>(sets[c - 1]->members[r] + 1));
  return result.release();
}

}  // namespace ondrel
