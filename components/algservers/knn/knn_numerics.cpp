#include "components/algservers/knn/knn_numerics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "velmar/numerics/distributions.h"

namespace knn {

namespace {

constexpr double kMissing = 1e38;
// Rows of a distance tile: 256 x 256 doubles stay in the cache beside the two row blocks.
constexpr Eigen::Index kTile = 256;
// Candidates kept beyond k so that rounding of the product form cannot push a true neighbour
// out; the kept ones are then measured directly.
constexpr int kSpare = 4;

// Per row a short list of candidates ordered by (squared distance, position), and per class the
// nearest one.
class Collector {
 public:
  Collector(Eigen::Index rows, int keep, Eigen::Index classes)
      : keep_(keep), d_(rows * keep), id_(rows * keep), count_(rows, 0),
        nearD_(rows * classes, kMissing), nearId_(rows * classes, -1), classes_(classes) {}

  void Offer(Eigen::Index r, double v, int j, int cls) {
    double* d = &d_[r * keep_];
    int* id = &id_[r * keep_];
    int& n = count_[r];
    if (n == keep_ && !Before(v, j, d[n - 1], id[n - 1])) {
      OfferClass(r, v, j, cls);
      return;
    }
    int at = n < keep_ ? n++ : n - 1;
    while (at > 0 && Before(v, j, d[at - 1], id[at - 1])) {
      d[at] = d[at - 1], id[at] = id[at - 1];
      --at;
    }
    d[at] = v, id[at] = j;
    OfferClass(r, v, j, cls);
  }

  int Count(Eigen::Index r) const { return count_[r]; }
  int Candidate(Eigen::Index r, int c) const { return id_[r * keep_ + c]; }
  int NearestOf(Eigen::Index r, Eigen::Index cls) const { return nearId_[r * classes_ + cls]; }

 private:
  static bool Before(double v, int j, double w, int k) { return v < w || (v == w && j < k); }
  void OfferClass(Eigen::Index r, double v, int j, int cls) {
    if (cls < 0) return;
    const Eigen::Index at = r * classes_ + cls;
    if (nearId_[at] < 0 || Before(v, j, nearD_[at], nearId_[at])) nearD_[at] = v, nearId_[at] = j;
  }

  int keep_;
  std::vector<double> d_;
  std::vector<int> id_;
  std::vector<int> count_;
  std::vector<double> nearD_;
  std::vector<int> nearId_;
  Eigen::Index classes_;
};

std::vector<int> ClassRows(const Eigen::VectorXd& classes, const ClassTable& table) {
  std::vector<int> rows(static_cast<size_t>(classes.size()));
  for (Eigen::Index i = 0; i < classes.size(); ++i) rows[i] = static_cast<int>(table.Find(classes(i)));
  return rows;
}

// Squared distances of a tile by the product form, never below 0.
void Tile(const Eigen::MatrixXd& a, const Eigen::VectorXd& an, Eigen::Index a0, Eigen::Index ar,
          const Eigen::MatrixXd& b, const Eigen::VectorXd& bn, Eigen::Index b0, Eigen::Index br, Eigen::MatrixXd& g) {
  g.noalias() = a.middleRows(a0, ar) * b.middleRows(b0, br).transpose();
  for (Eigen::Index j = 0; j < br; ++j)
    for (Eigen::Index i = 0; i < ar; ++i) g(i, j) = std::max(0.0, an(a0 + i) + bn(b0 + j) - 2.0 * g(i, j));
}

// The candidates measured directly, ordered by (distance, position), the first k kept.
void Finish(const Eigen::MatrixXd& queries, const Eigen::MatrixXd& ref, const Collector& c, int k, Eigen::Index classes,
            Neighbours& out, Eigen::MatrixXd& nearest) {
  const Eigen::Index n = queries.rows();
  out.index.resize(n, k);
  out.distance.resize(n, k);
  nearest.setConstant(n, classes, kMissing);
  std::vector<std::pair<double, int>> list;
  for (Eigen::Index r = 0; r < n; ++r) {
    list.clear();
    for (int t = 0; t < c.Count(r); ++t) {
      const int j = c.Candidate(r, t);
      list.emplace_back((queries.row(r) - ref.row(j)).squaredNorm(), j);
    }
    std::sort(list.begin(), list.end());
    for (int t = 0; t < k; ++t) {
      out.index(r, t) = list[t].second;
      out.distance(r, t) = std::sqrt(list[t].first);
    }
    for (Eigen::Index cls = 0; cls < classes; ++cls)
      if (const int j = c.NearestOf(r, cls); j >= 0) nearest(r, cls) = (queries.row(r) - ref.row(j)).norm();
  }
}

}  // namespace

Eigen::Index ClassTable::Find(double value) const {
  const double* begin = values.data();
  const double* end = begin + values.size();
  const double* at = std::lower_bound(begin, end, value);
  return at != end && *at == value ? at - begin : -1;
}

bool MakeClassTable(const Eigen::VectorXd& classes, ClassTable& table, std::string& error) {
  std::vector<double> v(classes.data(), classes.data() + classes.size());
  for (size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i]) || std::fabs(v[i]) >= 1e37 || v[i] != std::floor(v[i])) {
      char text[112];
      std::snprintf(text, sizeof text, "Sample %zu has no whole class value; every included sample needs one.", i + 1);
      error = text;
      return false;
    }
  std::sort(v.begin(), v.end());
  std::vector<double> values, counts;
  for (double x : v) {
    if (values.empty() || values.back() != x) values.push_back(x), counts.push_back(0);
    counts.back() += 1;
  }
  table.values = Eigen::Map<Eigen::VectorXd>(values.data(), Eigen::Index(values.size()));
  table.counts = Eigen::Map<Eigen::VectorXd>(counts.data(), Eigen::Index(counts.size()));
  return true;
}

void LeaveOneOutNeighbours(const Eigen::MatrixXd& x, const Eigen::VectorXd& classes, const ClassTable& table,
                           int kmax, Neighbours& out, Eigen::MatrixXd& nearest) {
  const Eigen::Index n = x.rows();
  const int keep = static_cast<int>(std::min<Eigen::Index>(kmax + kSpare, n - 1));
  Collector c(n, keep, table.Size());
  const std::vector<int> cls = ClassRows(classes, table);
  const Eigen::VectorXd norms = x.rowwise().squaredNorm();
  Eigen::MatrixXd g;
  for (Eigen::Index i0 = 0; i0 < n; i0 += kTile) {
    const Eigen::Index ir = std::min(kTile, n - i0);
    for (Eigen::Index j0 = i0; j0 < n; j0 += kTile) {
      const Eigen::Index jr = std::min(kTile, n - j0);
      Tile(x, norms, i0, ir, x, norms, j0, jr, g);
      for (Eigen::Index j = 0; j < jr; ++j)
        for (Eigen::Index i = 0; i < ir; ++i) {
          const Eigen::Index a = i0 + i, b = j0 + j;
          if (b <= a) continue;
          c.Offer(a, g(i, j), int(b), cls[b]);
          c.Offer(b, g(i, j), int(a), cls[a]);
        }
    }
  }
  Finish(x, x, c, kmax, table.Size(), out, nearest);
}

void QueryNeighbours(const Eigen::MatrixXd& train, const Eigen::VectorXd& classes, const ClassTable& table,
                     const Eigen::MatrixXd& queries, int k, Neighbours& out, Eigen::MatrixXd& nearest) {
  const Eigen::Index n = train.rows(), q = queries.rows();
  const int keep = static_cast<int>(std::min<Eigen::Index>(k + kSpare, n));
  Collector c(q, keep, table.Size());
  const std::vector<int> cls = ClassRows(classes, table);
  const Eigen::VectorXd tn = train.rowwise().squaredNorm(), qn = queries.rowwise().squaredNorm();
  Eigen::MatrixXd g;
  for (Eigen::Index i0 = 0; i0 < q; i0 += kTile) {
    const Eigen::Index ir = std::min(kTile, q - i0);
    for (Eigen::Index j0 = 0; j0 < n; j0 += kTile) {
      const Eigen::Index jr = std::min(kTile, n - j0);
      Tile(queries, qn, i0, ir, train, tn, j0, jr, g);
      for (Eigen::Index j = 0; j < jr; ++j)
        for (Eigen::Index i = 0; i < ir; ++i) c.Offer(i0 + i, g(i, j), int(j0 + j), cls[j0 + j]);
    }
  }
  Finish(queries, train, c, k, table.Size(), out, nearest);
}

double Vote(const Neighbours& nb, Eigen::Index r, int k, const Eigen::VectorXd& classes) {
  struct Tally {
    double value, sum;
    int count;
  };
  Tally tally[kTile];
  int kinds = 0;
  for (int t = 0; t < k; ++t) {
    const double v = classes(nb.index(r, t)), d = nb.distance(r, t);
    int at = 0;
    while (at < kinds && tally[at].value != v) ++at;
    if (at == kinds) tally[kinds++] = {v, 0.0, 0};
    tally[at].count += 1, tally[at].sum += d;
  }
  int best = 0;
  for (int t = 1; t < kinds; ++t) {
    const Tally& a = tally[t];
    const Tally& b = tally[best];
    if (a.count > b.count || (a.count == b.count && (a.sum < b.sum || (a.sum == b.sum && a.value < b.value))))
      best = t;
  }
  return tally[best].value;
}

Eigen::MatrixXd VoteTable(const Neighbours& nb, int kmax, const Eigen::VectorXd& classes) {
  Eigen::MatrixXd votes(nb.index.rows(), kmax);
  for (Eigen::Index r = 0; r < votes.rows(); ++r)
    for (int k = 1; k <= kmax; ++k) votes(r, k - 1) = Vote(nb, r, k, classes);
  return votes;
}

Eigen::VectorXd Misses(const Eigen::MatrixXd& votes, const Eigen::VectorXd& actual) {
  Eigen::VectorXd misses = Eigen::VectorXd::Zero(votes.cols());
  for (Eigen::Index k = 0; k < votes.cols(); ++k)
    for (Eigen::Index r = 0; r < votes.rows(); ++r) misses(k) += votes(r, k) != actual(r) ? 1 : 0;
  return misses;
}

int OptimalK(const Eigen::VectorXd& misses) {
  Eigen::Index best = 0;
  for (Eigen::Index k = 1; k < misses.size(); ++k)
    if (misses(k) < misses(best)) best = k;
  return static_cast<int>(best + 1);
}

Eigen::MatrixXd ConfusionTable(const Eigen::VectorXd& voted, const Eigen::VectorXd& actual, const ClassTable& table) {
  Eigen::MatrixXd t = Eigen::MatrixXd::Zero(table.Size(), table.Size());
  for (Eigen::Index r = 0; r < voted.size(); ++r) {
    const Eigen::Index a = table.Find(actual(r)), v = table.Find(voted(r));
    if (a >= 0 && v >= 0) t(a, v) += 1;
  }
  return t;
}

Eigen::MatrixXd NearDistanceStats(const Eigen::MatrixXd& nearest, const Eigen::VectorXd& classes,
                                  const ClassTable& table) {
  Eigen::MatrixXd stats = Eigen::MatrixXd::Constant(table.Size(), 2, kMissing);
  for (Eigen::Index c = 0; c < table.Size(); ++c) {
    std::vector<double> d;
    for (Eigen::Index r = 0; r < classes.size(); ++r)
      if (classes(r) == table.values(c) && nearest(r, c) < kMissing) d.push_back(nearest(r, c));
    if (d.size() < 2) continue;
    double mean = 0;
    for (double v : d) mean += v;
    mean /= double(d.size());
    double ss = 0;
    for (double v : d) ss += (v - mean) * (v - mean);
    stats(c, 0) = mean;
    stats(c, 1) = std::sqrt(ss / double(d.size() - 1));
  }
  return stats;
}

Eigen::MatrixXd ClassFit(const Eigen::MatrixXd& nearest, const Eigen::MatrixXd& stats) {
  Eigen::MatrixXd fit(nearest.rows(), nearest.cols());
  for (Eigen::Index c = 0; c < nearest.cols(); ++c) {
    const double mean = stats(c, 0), sd = stats(c, 1);
    const bool usable = sd > 0 && sd < kMissing && mean < kMissing;
    for (Eigen::Index r = 0; r < nearest.rows(); ++r)
      fit(r, c) = usable && nearest(r, c) < kMissing ? (nearest(r, c) - mean) / sd : kMissing;
  }
  return fit;
}

Eigen::VectorXd ClassFitThresholds(const ClassTable& table, unsigned scaling, float p) {
  Eigen::VectorXd t(table.Size());
  const unsigned less = scaling == 1 || scaling == 2 ? 1 : 0;
  for (Eigen::Index c = 0; c < table.Size(); ++c) {
    const auto n = static_cast<unsigned>(table.counts(c));
    t(c) = n > less ? Ttabl(n - less, p) : kMissing;
  }
  return t;
}

}  // namespace knn
