#include "components/algservers/knn/knn_numerics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <cblas.h>

#include "velmar/numerics/distributions.h"

namespace knn {

namespace {

constexpr double kMissing = 1e38;
// Rows of a distance tile: 256 x 256 doubles stay in the cache beside the two row blocks.
constexpr Eigen::Index kTile = 256;
// Candidates kept beyond k, measured directly: the screening's rounding then rarely leaves a
// row whose true neighbours it cannot vouch for (such a row is measured against all).
constexpr int kSpare = 4;

// Per row a short list of candidates ordered by (squared distance, position), and per class the
// nearest one. Which candidates a row keeps does not depend on the order they are offered in.
class Collector {
 public:
  // members: each class's row count among the reference rows; own: each row's class when the
  // rows are the reference rows themselves (leave-one-out), else empty.
  Collector(Eigen::Index rows, int keep, const Eigen::VectorXd& members, const std::vector<int>& own)
      : members_(members.cast<int>()), keep_(keep), d_(size_t(rows * keep)), id_(size_t(rows * keep)), count_(size_t(rows), 0),
        nearD_(size_t(rows * members.size()), kMissing), second_(size_t(rows * members.size()), kMissing),
        gate_(size_t(rows * members.size()), kMissing), nearId_(size_t(rows * members.size()), -1),
        classes_(members.size()) {
    // A class with no row for a row's search can change nothing of it.
    for (Eigen::Index r = 0; r < rows; ++r)
      for (Eigen::Index c = 0; c < classes_; ++c)
        if (Reach(c, own.empty() ? -1 : own[size_t(r)]) == 0) gate_[size_t(r * classes_ + c)] = -kOpen;
  }

  // Row r (squared norm rn) is offered rows first, first + 1, ... (squared norms on[0], ...)
  // through their products p[0], p[stride], ... with it: squared distances by the product form,
  // never below 0. The row's own position, when among them, is passed as self and skipped, and own is the
  // row's class when it is a reference row itself (-1 otherwise). Most offers lie above the
  // row's last candidate and every class's two nearest and are passed over at once.
  void OfferRun(Eigen::Index r, double rn, const float* p, Eigen::Index stride, const double* on, Eigen::Index count,
                int first, const int* cls, int own, Eigen::Index self = -1) {
    if (stride == 1)
      Offer<1>(r, rn, p, 1, on, count, first, cls, own, self);
    else
      Offer<0>(r, rn, p, stride, on, count, first, cls, own, self);
  }

  int Count(Eigen::Index r) const { return count_[size_t(r)]; }
  int Keep() const { return keep_; }
  Eigen::Index Classes() const { return classes_; }
  // The screened value of the last candidate kept, and of each class's nearest and next member.
  double Worst(Eigen::Index r) const { return d_[size_t(r * keep_ + keep_ - 1)]; }
  double NearestValue(Eigen::Index r, Eigen::Index cls) const { return nearD_[size_t(r * classes_ + cls)]; }
  double SecondValue(Eigen::Index r, Eigen::Index cls) const { return second_[size_t(r * classes_ + cls)]; }
  int Candidate(Eigen::Index r, int c) const { return id_[size_t(r * keep_ + c)]; }
  int NearestOf(Eigen::Index r, Eigen::Index cls) const { return nearId_[size_t(r * classes_ + cls)]; }

 private:
  template <int Unit>
  void Offer(Eigen::Index r, double rn, const float* p, Eigen::Index stride, const double* on, Eigen::Index count,
             int first, const int* cls, int own, Eigen::Index self) {
    double* d = &d_[size_t(r * keep_)];
    int* id = &id_[size_t(r * keep_)];
    int& n = count_[size_t(r)];
    double* nd = &nearD_[size_t(r * classes_)];
    double* nd2 = &second_[size_t(r * classes_)];
    int* nid = &nearId_[size_t(r * classes_)];
    double worst = n == keep_ ? d[keep_ - 1] : kOpen;
    int worstId = n == keep_ ? id[keep_ - 1] : std::numeric_limits<int>::max();
    double* gate = &gate_[size_t(r * classes_)];
    constexpr Eigen::Index kChunk = 8;
    double x[kChunk];
    for (Eigen::Index t0 = 0; t0 < count; t0 += kChunk) {
      const Eigen::Index m = std::min(kChunk, count - t0);
      bool any = false;
      for (Eigen::Index u = 0; u < m; ++u) {
        x[u] = std::max(0.0, rn + on[t0 + u] - 2.0 * double(p[(t0 + u) * (Unit ? 1 : stride)]));
        const int c = cls[first + t0 + u];
        any |= x[u] <= worst || (c >= 0 && x[u] <= gate[c]);
      }
      if (!any) continue;
      for (Eigen::Index u = 0; u < m; ++u) {
        const Eigen::Index t = t0 + u;
        if (t == self) continue;
        Take(d, id, n, nd, nd2, gate, nid, x[u], first + int(t), cls, own, worst, worstId);
      }
    }
  }

  // Above every distance while a row's list is still filling.
  static constexpr double kOpen = std::numeric_limits<double>::infinity();
  static bool Before(double v, int j, double w, int k) { return v < w || (v == w && j < k); }
  // Rows of class c a row of class own can meet.
  int Reach(Eigen::Index c, int own) const { return members_(c) - (c == own ? 1 : 0); }
  // Row position j at squared distance x into the row's list and its class's two nearest.
  void Take(double* d, int* id, int& n, double* nd, double* nd2, double* gate, int* nid, double x, int j,
            const int* cls, int own, double& worst, int& worstId) const {
    if (const int c = cls[j]; c >= 0 && x <= gate[c]) {
      if (nid[c] < 0 || Before(x, j, nd[c], nid[c]))
        nd2[c] = nd[c], nd[c] = x, nid[c] = j;
      else
        nd2[c] = x;
      gate[c] = Reach(c, own) >= 2 ? nd2[c] : nd[c];
    }
    if (!Before(x, j, worst, worstId)) return;
    int at = n < keep_ ? n++ : n - 1;
    while (at > 0 && Before(x, j, d[at - 1], id[at - 1])) {
      d[at] = d[at - 1], id[at] = id[at - 1];
      --at;
    }
    d[at] = x, id[at] = j;
    if (n == keep_) worst = d[keep_ - 1], worstId = id[keep_ - 1];
  }

  Eigen::VectorXi members_;
  int keep_;
  std::vector<double> d_;
  std::vector<int> id_;
  std::vector<int> count_;
  std::vector<double> nearD_;
  std::vector<double> second_;
  std::vector<double> gate_;
  std::vector<int> nearId_;
  Eigen::Index classes_;
};

std::vector<int> ClassRows(const Eigen::VectorXd& classes, const ClassTable& table) {
  std::vector<int> rows(static_cast<size_t>(classes.size()));
  for (Eigen::Index i = 0; i < classes.size(); ++i) rows[i] = static_cast<int>(table.Find(classes(i)));
  return rows;
}

using Floats = Eigen::MatrixXf;

// The rows a search screens: centred on the reference rows' mean (distances do not change, the
// norms the product form cancels become small) and in single precision, whose products run at
// twice the rate; squared norms of the single values in double.
struct Screened {
  Floats rows;
  Eigen::VectorXd norms;
  double largest = 0;  // the largest norm (not squared)
  Screened(const Eigen::MatrixXd& x, const Eigen::RowVectorXd& mean)
      : rows((x.rowwise() - mean).cast<float>()), norms(rows.cast<double>().rowwise().squaredNorm()),
        largest(norms.size() ? std::sqrt(norms.maxCoeff()) : 0.0) {}
};

// The products of a tile: rows b0.. of b against rows a0.. of a, one column per row of a; one
// BLAS call that writes the tile without clearing it first.
void Tile(const Screened& b, Eigen::Index b0, Eigen::Index br, const Screened& a, Eigen::Index a0, Eigen::Index ar,
          Floats& product) {
  product.resize(br, ar);
  cblas_sgemm(CblasColMajor, CblasNoTrans, CblasTrans, int(br), int(ar), int(a.rows.cols()), 1.0f,
              b.rows.data() + b0, int(b.rows.rows()), a.rows.data() + a0, int(a.rows.rows()), 0.0f, product.data(),
              int(br));
}

// How far a screened squared distance of a row of norm a from one of norm at most b can lie from
// the exact one: the rounding of the rows to single precision, of the single-precision dot
// product over m terms and of the double sums, doubled for safety.
double ScreenError(double a, double b, Eigen::Index m) {
  constexpr double u = 0x1.0p-24;
  const double gamma = double(m + 2) * u / (1 - double(m + 2) * u);
  const double s = a + b;
  return 2 * (2 * gamma * a * b + 4 * u * s * s + 1e-14 * s * s);
}

// Every row's candidates and class nearest measured directly, each squared distance summed in
// column order, column by column over all rows so that each column of the reference rows is
// read while it is in the cache: column r of the result holds row r's candidates (as many as it
// has) and then its nearest of each class.
Eigen::MatrixXd Measure(const Eigen::MatrixXd& queries, const Eigen::MatrixXd& ref, const Collector& c) {
  const Eigen::Index n = queries.rows(), classes = c.Classes(), width = c.Keep() + classes;
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(width, n);
  std::vector<int> ids(size_t(width * n), -1);
  for (Eigen::Index r = 0; r < n; ++r) {
    for (int t = 0; t < c.Count(r); ++t) ids[size_t(r * width + t)] = c.Candidate(r, t);
    for (Eigen::Index k = 0; k < classes; ++k) ids[size_t(r * width + c.Keep() + k)] = c.NearestOf(r, k);
  }
  for (Eigen::Index col = 0; col < queries.cols(); ++col) {
    const double* q = queries.col(col).data();
    const double* b = ref.col(col).data();
    for (Eigen::Index r = 0; r < n; ++r) {
      const double x = q[r];
      const int* id = &ids[size_t(r * width)];
      double* sum = &out(0, r);
      for (Eigen::Index t = 0; t < width; ++t)
        if (id[t] >= 0) {
          const double e = x - b[id[t]];
          sum[t] += e * e;
        }
    }
  }
  return out;
}

// What a search hands back, filled row by row.
struct Results {
  Neighbours& out;
  Eigen::MatrixXd& nearest;
  int k;
  Eigen::Index classes;
};

// Row r measured against every reference row but self, exactly: the rows whose screening
// could not be trusted.
void Exhaustive(const Eigen::MatrixXd& q, Eigen::Index r, const Eigen::MatrixXd& ref, Eigen::Index self, const std::vector<int>& cls,
                Results& res) {
  // Column by column over every reference row, each sum in column order as Measure takes it.
  Eigen::VectorXd sums = Eigen::VectorXd::Zero(ref.rows());
  for (Eigen::Index c = 0; c < ref.cols(); ++c) {
    const double x = q(r, c);
    const double* b = ref.col(c).data();
    for (Eigen::Index j = 0; j < ref.rows(); ++j) sums(j) += (x - b[j]) * (x - b[j]);
  }
  std::vector<std::pair<double, int>> all;
  all.reserve(size_t(ref.rows()));
  for (Eigen::Index j = 0; j < ref.rows(); ++j)
    if (j != self) all.emplace_back(sums(j), int(j));
  std::partial_sort(all.begin(), all.begin() + res.k, all.end());
  for (int t = 0; t < res.k; ++t) {
    res.out.index(r, t) = all[size_t(t)].second;
    res.out.distance(r, t) = std::sqrt(all[size_t(t)].first);
  }
  for (const auto& [d, j] : all)
    if (const int c = cls[size_t(j)]; c >= 0) res.nearest(r, c) = std::min(res.nearest(r, c), d);
  for (Eigen::Index c = 0; c < res.nearest.cols(); ++c)
    if (res.nearest(r, c) < kMissing) res.nearest(r, c) = std::sqrt(res.nearest(r, c));
}

// Row r's candidates measured directly, ordered by (distance, position), the first k kept;
// false, with nothing written, when a row the screening left out could still be nearer than
// the k-th or than a class's nearest (within error of the screened values).
bool Resolve(const Eigen::MatrixXd& measured, Eigen::Index r, const Collector& c, double error,
             std::vector<std::pair<double, int>>& list, std::vector<double>& near, Results& res) {
  list.clear();
  for (int t = 0; t < c.Count(r); ++t) {
    const int j = c.Candidate(r, t);
    list.emplace_back(measured(t, r), j);
  }
  std::sort(list.begin(), list.end());
  const bool full = c.Count(r) == c.Keep();
  if (full && !(list[size_t(res.k - 1)].first < c.Worst(r) - error)) return false;
  const Eigen::Index classes = res.nearest.cols();
  near.assign(size_t(classes), kMissing);
  for (Eigen::Index cls = 0; cls < classes; ++cls) {
    const int j = c.NearestOf(r, cls);
    if (j >= 0) near[size_t(cls)] = measured(c.Keep() + cls, r);
    // Another member of the class screened at or above the next value.
    if (j >= 0 && c.SecondValue(r, cls) < kMissing && !(near[size_t(cls)] < c.SecondValue(r, cls) - error)) return false;
  }
  for (int t = 0; t < res.k; ++t) {
    res.out.index(r, t) = list[size_t(t)].second;
    res.out.distance(r, t) = std::sqrt(list[size_t(t)].first);
  }
  for (Eigen::Index cls = 0; cls < classes; ++cls) res.nearest(r, cls) = near[size_t(cls)] < kMissing ? std::sqrt(near[size_t(cls)]) : kMissing;
  return true;
}

// Every row of q resolved from the screening, or measured exhaustively where it fails; self(r)
// is the reference position row r must not count (-1 for none).
template <class Self>
void Settle(const Eigen::MatrixXd& queries, const Eigen::MatrixXd& ref, const Collector& c, const Screened& sq,
            const Screened& sr, const std::vector<int>& cls, Self self, Results& res) {
  const Eigen::Index n = queries.rows(), classes = res.classes;
  const Eigen::MatrixXd measured = Measure(queries, ref, c);
  res.out.index.resize(n, res.k);
  res.out.distance.resize(n, res.k);
  res.nearest.setConstant(n, classes, kMissing);
  std::vector<std::pair<double, int>> list;
  std::vector<double> near;
  for (Eigen::Index r = 0; r < n; ++r) {
    const double error = ScreenError(std::sqrt(sq.norms(r)), sr.largest, queries.cols());
    if (!Resolve(measured, r, c, error, list, near, res)) Exhaustive(queries, r, ref, self(r), cls, res);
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
  const std::vector<int> cls = ClassRows(classes, table);
  Collector c(n, keep, table.counts, cls);
  const Screened sx(x, x.colwise().mean());
  const double* norms = sx.norms.data();
  Floats g;
  for (Eigen::Index i0 = 0; i0 < n; i0 += kTile) {
    const Eigen::Index ir = std::min(kTile, n - i0);
    for (Eigen::Index j0 = i0; j0 < n; j0 += kTile) {
      const Eigen::Index jr = std::min(kTile, n - j0);
      // Column j holds row j0 + j against rows i0..; each pair is offered to both its rows.
      Tile(sx, i0, ir, sx, j0, jr, g);
      for (Eigen::Index j = 0; j < jr; ++j)
        c.OfferRun(j0 + j, norms[j0 + j], &g(0, j), 1, norms + i0, ir, int(i0), cls.data(), cls[size_t(j0 + j)],
                   j0 == i0 ? j : -1);
      if (j0 == i0) continue;
      for (Eigen::Index i = 0; i < ir; ++i)
        c.OfferRun(i0 + i, norms[i0 + i], &g(i, 0), ir, norms + j0, jr, int(j0), cls.data(), cls[size_t(i0 + i)]);
    }
  }
  Results res{out, nearest, kmax, table.Size()};
  Settle(x, x, c, sx, sx, cls, [](Eigen::Index r) { return r; }, res);
}

void QueryNeighbours(const Eigen::MatrixXd& train, const Eigen::VectorXd& classes, const ClassTable& table,
                     const Eigen::MatrixXd& queries, int k, Neighbours& out, Eigen::MatrixXd& nearest) {
  const Eigen::Index n = train.rows(), q = queries.rows();
  const int keep = static_cast<int>(std::min<Eigen::Index>(k + kSpare, n));
  const std::vector<int> cls = ClassRows(classes, table);
  Collector c(q, keep, table.counts, {});
  const Eigen::RowVectorXd mean = train.colwise().mean();
  const Screened st(train, mean), sq(queries, mean);
  Floats g;
  for (Eigen::Index i0 = 0; i0 < q; i0 += kTile) {
    const Eigen::Index ir = std::min(kTile, q - i0);
    for (Eigen::Index j0 = 0; j0 < n; j0 += kTile) {
      const Eigen::Index jr = std::min(kTile, n - j0);
      Tile(st, j0, jr, sq, i0, ir, g);
      for (Eigen::Index i = 0; i < ir; ++i)
        c.OfferRun(i0 + i, sq.norms(i0 + i), &g(0, i), 1, st.norms.data() + j0, jr, int(j0), cls.data(), -1);
    }
  }
  Results res{out, nearest, k, table.Size()};
  Settle(queries, train, c, sq, st, cls, [](Eigen::Index) { return Eigen::Index(-1); }, res);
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
