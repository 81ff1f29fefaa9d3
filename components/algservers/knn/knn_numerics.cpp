#include "components/algservers/knn/knn_numerics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <cblas.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "velmar/numerics/distributions.h"

namespace knn {

namespace {

constexpr double kMissing = 1e38;
// Rows of a distance tile: 256 x 256 single values stay in the cache beside the two row blocks.
constexpr Eigen::Index kTile = 256;
// Candidates kept beyond k, measured directly: the screening's rounding then rarely leaves a
// row whose true neighbours it cannot vouch for (such a row is measured against all).
constexpr int kSpare = 4;

// A single-precision value at or above v: raised by more than the rounding can lower it.
float Above(double v) { return float(v > 0 ? v * (1 + 0x1.0p-22) : v * (1 - 0x1.0p-22)); }

// Per search row a short list of candidates ordered by (squared distance, position), and per
// class the nearest one; candidates are named by their positions among the reference rows.
// Which candidates a row keeps does not depend on the order they are offered in.
class Collector {
 public:
  // members: each class's row count among the reference rows; cls: each reference row's class
  // by position; own: each search row's class when the search rows are the reference rows
  // themselves (leave-one-out), else empty.
  Collector(Eigen::Index rows, int keep, const Eigen::VectorXd& members, const int* cls, const std::vector<int>& own)
      : members_(members.cast<int>()), cls_(cls), own_(own.empty() ? std::vector<int>(size_t(rows), -1) : own),
        rows_(rows), keep_(keep), classes_(members.size()),
        gated_(classes_ <= kTrackedClasses ? classes_ : 1), d_(size_t(rows * keep)), id_(size_t(rows * keep)),
        count_(size_t(rows), 0), nearD_(size_t(rows * classes_), kMissing), second_(size_t(rows * classes_), kMissing),
        gate_(size_t(rows * classes_), kMissing), nearId_(size_t(rows * classes_), -1),
        worstAbove_(size_t(rows), std::numeric_limits<float>::infinity()),
        gateAbove_(size_t((gated_ + 1) * rows), -std::numeric_limits<float>::infinity()) {
    // A class with no row for a row's search can change nothing of it.
    for (Eigen::Index r = 0; r < rows; ++r) {
      for (Eigen::Index c = 0; c < classes_; ++c) {
        if (Reach(c, own_[size_t(r)]) == 0) gate_[size_t(r * classes_ + c)] = -kOpen;
        if (!Lagging()) gateAbove_[size_t(c * rows + r)] = Above(gate_[size_t(r * classes_ + c)]);
      }
      Refresh(r);
    }
  }

  // No offer of a reference row of class cls to search row r can change anything of it above
  // both WorstAbove()[r] (at or above the row's last candidate) and GatesAbove(cls)[r] (at or
  // above the class's gate; -infinity for cls -1; with many classes, at or above every gate as
  // last refreshed). Both only ever come down.
  const float* WorstAbove() const { return worstAbove_.data(); }
  const float* GatesAbove(int cls) const {
    return &gateAbove_[size_t((cls < 0 ? gated_ : Lagging() ? 0 : cls) * rows_)];
  }
  // Row r's bound on its last candidate brought down to bound, above which lie at least Keep()
  // reference rows' values, so that none above it can ever be a candidate.
  void Seed(Eigen::Index r, float bound) { worstAbove_[size_t(r)] = std::min(worstAbove_[size_t(r)], bound); }
  // Whether the gates' bounds lag behind, so that Refresh is worth calling between tiles.
  bool Lagging() const { return gated_ != classes_; }
  // Row r's one bound over all gates brought down to them as they stand (with many classes).
  void Refresh(Eigen::Index r) {
    if (!Lagging()) return;
    const double* gate = &gate_[size_t(r * classes_)];
    double top = -kOpen;
    for (Eigen::Index c = 0; c < classes_; ++c) top = std::max(top, gate[c]);
    gateAbove_[size_t(r)] = Above(top);
  }

  // Reference row j at screened squared distance x into row r's list and its class's two
  // nearest, where it belongs there.
  void Offer(Eigen::Index r, double x, int j) {
    double* d = &d_[size_t(r * keep_)];
    int* id = &id_[size_t(r * keep_)];
    int& n = count_[size_t(r)];
    if (const int c = cls_[j]; c >= 0 && x <= gate_[size_t(r * classes_ + c)]) TakeNearest(r, c, x, j);
    if (n == keep_ && !Before(x, j, d[keep_ - 1], id[keep_ - 1])) return;
    int at = n < keep_ ? n++ : n - 1;
    while (at > 0 && Before(x, j, d[at - 1], id[at - 1])) {
      d[at] = d[at - 1], id[at] = id[at - 1];
      --at;
    }
    d[at] = x, id[at] = j;
    if (n == keep_) worstAbove_[size_t(r)] = std::min(worstAbove_[size_t(r)], Above(d[keep_ - 1]));
  }

  int Count(Eigen::Index r) const { return count_[size_t(r)]; }
  int Keep() const { return keep_; }
  Eigen::Index Classes() const { return classes_; }
  // The screened value of the last candidate kept (above every value while the list fills),
  // and of each class's next member after its nearest.
  double Worst(Eigen::Index r) const { return count_[size_t(r)] == keep_ ? d_[size_t(r * keep_ + keep_ - 1)] : kOpen; }
  double SecondValue(Eigen::Index r, Eigen::Index cls) const { return second_[size_t(r * classes_ + cls)]; }
  int Candidate(Eigen::Index r, int c) const { return id_[size_t(r * keep_ + c)]; }
  double CandidateValue(Eigen::Index r, int c) const { return d_[size_t(r * keep_ + c)]; }
  int NearestOf(Eigen::Index r, Eigen::Index cls) const { return nearId_[size_t(r * classes_ + cls)]; }

 private:
  // Above every distance while a row's list is still filling.
  static constexpr double kOpen = std::numeric_limits<double>::infinity();
  // Up to this many classes each gate has a bound of its own, which follows it at once;
  // beyond, one bound over all gates follows them from one Refresh to the next.
  static constexpr Eigen::Index kTrackedClasses = 16;
  static bool Before(double v, int j, double w, int k) { return (v < w) | ((v == w) & (j < k)); }
  // Rows of class c a row of class own can meet.
  int Reach(Eigen::Index c, int own) const { return members_(c) - (c == own ? 1 : 0); }
  // Row j of class c at x (at or under the class's gate) among the class's two nearest of row r.
  void TakeNearest(Eigen::Index r, int c, double x, int j) {
    double* nd = &nearD_[size_t(r * classes_)];
    double* nd2 = &second_[size_t(r * classes_)];
    int* nid = &nearId_[size_t(r * classes_)];
    if (nid[c] < 0 || Before(x, j, nd[c], nid[c]))
      nd2[c] = nd[c], nd[c] = x, nid[c] = j;
    else
      nd2[c] = x;
    const double gate = Reach(c, own_[size_t(r)]) >= 2 ? nd2[c] : nd[c];
    gate_[size_t(r * classes_ + c)] = gate;
    if (!Lagging()) gateAbove_[size_t(c * rows_ + r)] = Above(gate);
  }

  Eigen::VectorXi members_;
  const int* cls_;
  std::vector<int> own_;
  Eigen::Index rows_;
  int keep_;
  Eigen::Index classes_;
  Eigen::Index gated_;  // classes whose gates have bounds of their own: all of them, or one for all
  std::vector<double> d_;
  std::vector<int> id_;
  std::vector<int> count_;
  std::vector<double> nearD_;
  std::vector<double> second_;
  std::vector<double> gate_;
  std::vector<int> nearId_;
  std::vector<float> worstAbove_;
  std::vector<float> gateAbove_;  // (gated_ + 1) x rows: per class, then -infinity for rows of no class
};

std::vector<int> ClassRows(const Eigen::VectorXd& classes, const ClassTable& table) {
  std::vector<int> rows(static_cast<size_t>(classes.size()));
  for (Eigen::Index i = 0; i < classes.size(); ++i) rows[i] = static_cast<int>(table.Find(classes(i)));
  return rows;
}

// Positions by class (stably), so that a tile's reference rows fall into runs of one class,
// each screened against one bound.
std::vector<int> ByClass(const std::vector<int>& cls) {
  std::vector<int> order(cls.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cls[size_t(a)] < cls[size_t(b)]; });
  return order;
}

using Floats = Eigen::MatrixXf;

// The rows a search screens, in the order given (empty: as they are): centred on the reference
// rows' mean (distances do not change, the norms the product form cancels become small) and in
// single precision, whose products run at twice the rate; squared norms of the single values in
// double.
struct Screened {
  Floats rows;
  Eigen::VectorXd norms;
  Eigen::VectorXf normsSingle;  // the squared norms rounded to single precision
  double largest = 0;  // the largest norm (not squared)
  Screened(const Eigen::MatrixXd& x, const Eigen::RowVectorXd& mean, const std::vector<int>& order)
      : rows(x.rows(), x.cols()) {
    for (Eigen::Index c = 0; c < x.cols(); ++c) {
      const double* from = x.col(c).data();
      float* to = rows.col(c).data();
      for (Eigen::Index i = 0; i < x.rows(); ++i) to[i] = float(from[order.empty() ? i : order[size_t(i)]] - mean(c));
    }
    norms = rows.cast<double>().rowwise().squaredNorm();
    normsSingle = norms.cast<float>();
    largest = norms.size() ? std::sqrt(norms.maxCoeff()) : 0.0;
  }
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

// The screened reference rows of a search: their positions in the order screened, and the
// class of each in that order.
struct Reference {
  const std::vector<int>& position;
  std::vector<int> cls;
  Reference(const std::vector<int>& position, const std::vector<int>& classes) : position(position), cls(position.size()) {
    for (size_t i = 0; i < cls.size(); ++i) cls[i] = classes[size_t(position[i])];
  }
};

// Which of eight screened values (bit u for value u) may lie at or under their bounds, as far
// as single precision tells: x[u] = (rn[u] + cn) - 2 p[u] against colBound, and (Mirrored) also
// against the larger of rowWorst[u] and rowGate[u], all with the bounds raised by margin, which
// covers the rounding of the norms and of the sums.
template <bool Mirrored>
unsigned Under(const float* p, const float* rn, float cn, float colBound, const float* rowWorst, const float* rowGate,
               float margin) {
#if defined(__SSE2__)
  const __m128 c = _mm_set1_ps(cn), bound = _mm_set1_ps(colBound + margin), raise = _mm_set1_ps(margin);
  unsigned bits = 0;
  for (int h = 0; h < 8; h += 4) {
    const __m128 q = _mm_loadu_ps(p + h);
    const __m128 x = _mm_sub_ps(_mm_add_ps(_mm_loadu_ps(rn + h), c), _mm_add_ps(q, q));
    __m128 hit = _mm_cmple_ps(x, bound);
    if constexpr (Mirrored) {
      const __m128 row = _mm_max_ps(_mm_loadu_ps(rowWorst + h), _mm_loadu_ps(rowGate + h));
      hit = _mm_or_ps(hit, _mm_cmple_ps(x, _mm_add_ps(row, raise)));
    }
    bits |= unsigned(_mm_movemask_ps(hit)) << h;
  }
  return bits;
#else
  unsigned bits = 0;
  for (int u = 0; u < 8; ++u) {
    const float x = (rn[u] + cn) - (p[u] + p[u]);
    bool hit = x <= colBound + margin;
    if constexpr (Mirrored) hit |= x <= std::max(rowWorst[u], rowGate[u]) + margin;
    bits |= unsigned(hit) << u;
  }
  return bits;
#endif
}

// Groups a seed takes the smallest of, each its own: one bound can only stand for as many
// candidates as there are groups.
constexpr int kSeedGroups = 16;

// A single-precision bound at or above the exact value of at least kSeedGroups of the values
// (rn[i] + cn) - 2 p[i], i < count but for self: the largest of the smallest of each group of
// every kSeedGroups-th value, raised by margin (which covers each value's rounding) and by as
// much again, so that a value screened above it lies exactly above all those. Infinity when
// the values are too few.
float SeedBound(const float* p, const float* rn, float cn, Eigen::Index count, Eigen::Index self, float margin) {
  const Eigen::Index whole = count / kSeedGroups * kSeedGroups;
  if (whole == 0 || (self >= 0 && whole == kSeedGroups)) return std::numeric_limits<float>::infinity();
  float least[kSeedGroups];
  for (int u = 0; u < kSeedGroups; ++u) least[u] = std::numeric_limits<float>::infinity();
  for (Eigen::Index i0 = 0; i0 < whole; i0 += kSeedGroups)
    for (int u = 0; u < kSeedGroups; ++u) {
      const Eigen::Index i = i0 + u;
      const float x = (rn[i] + cn) - (p[i] + p[i]);
      least[u] = i == self ? least[u] : std::min(least[u], x);
    }
  float top = least[0];
  for (int u = 1; u < kSeedGroups; ++u) top = std::max(top, least[u]);
  return (top + 2 * margin) * (1 + 0x1.0p-20f) + 1e-30f;
}

// Offers the pairs of a tile to the collector: column j of g holds the products of search row
// cols + j (squared norms sc) with screened reference rows rows + i (sr), offered as squared
// distances by the product form in double, never below 0. Mirrored: the search rows are the
// screened reference rows, and search row rows + i is offered reference row cols + j in turn.
// diagonal: the tile pairs each row with itself, which is skipped (and cols == rows). Most
// values lie above their bounds and are passed over in runs of eight by a single-precision test.
template <bool Mirrored>
void Scan(Collector& c, const Floats& g, const Reference& ref, const Screened& sr, Eigen::Index rows,
          const Screened& sc, Eigen::Index cols, bool diagonal, bool first) {
  constexpr Eigen::Index kRun = 8;
  const Eigen::Index ir = g.rows();
  const double* rn = sr.norms.data() + rows;
  const float* rnSingle = sr.normsSingle.data() + rows;
  const double largest = sr.largest * sr.largest;
  const float* worst = c.WorstAbove();
  // The tile's runs of one class: run t spans rows runs[t] .. runs[t + 1] - 1.
  std::vector<Eigen::Index> runs{0};
  for (Eigen::Index i = 1; i <= ir; ++i)
    if (i == ir || ref.cls[size_t(rows + i)] != ref.cls[size_t(rows + i - 1)]) runs.push_back(i);
  for (Eigen::Index j = 0; j < g.cols(); ++j) {
    const float* p = g.col(j).data();
    const double nj = sc.norms(cols + j);
    // Each single-precision rounding errs by at most 2^-24 of (rn + nj) or of the value; eight
    // times that and a little more, with the double value's own rounding, covers them all.
    const float margin = float(0x1.0p-21 * (nj + largest) * (1 + 0x1.0p-10) + 1e-30);
    const Eigen::Index self = diagonal ? j : -1;
    const float* rowGate = Mirrored ? c.GatesAbove(ref.cls[size_t(cols + j)]) + rows : nullptr;
    const int colPosition = Mirrored ? ref.position[size_t(cols + j)] : -1;
    // The first tile a search row meets seeds its bound, so that its list fills with near rows.
    if (first && c.Keep() <= kSeedGroups) c.Seed(cols + j, SeedBound(p, rnSingle, float(nj), ir, self, margin));
    // Value i of column j in double, offered to each of its rows whose bounds it is under.
    auto offer = [&](Eigen::Index i, float colBound) {
      const double v = rn[i] + nj - 2.0 * double(p[i]);
      const double x = v > 0.0 ? v : 0.0;
      if (i != self && x <= colBound) c.Offer(cols + j, x, ref.position[size_t(rows + i)]);
      if constexpr (Mirrored)
        if (x <= std::max(worst[rows + i], rowGate[i])) c.Offer(rows + i, x, colPosition);
    };
    for (size_t t = 0; t + 1 < runs.size(); ++t) {
      const Eigen::Index a = runs[t], b = runs[t + 1];
      const float* colGate = c.GatesAbove(ref.cls[size_t(rows + a)]) + cols + j;
      Eigen::Index i0 = a;
      for (; i0 + kRun <= b; i0 += kRun)
        for (unsigned bits = Under<Mirrored>(p + i0, rnSingle + i0, float(nj), std::max(worst[cols + j], *colGate),
                                             worst + rows + i0, Mirrored ? rowGate + i0 : nullptr, margin);
             bits; bits &= bits - 1)
          offer(i0 + __builtin_ctz(bits), std::max(worst[cols + j], *colGate));
      for (; i0 < b; ++i0) offer(i0, std::max(worst[cols + j], *colGate));
    }
  }
}

// Brings the bounds of rows first .. first + count - 1 down to their gates where they lag.
void Refresh(Collector& c, Eigen::Index first, Eigen::Index count) {
  if (c.Lagging())
    for (Eigen::Index r = first; r < first + count; ++r) c.Refresh(r);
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

// Every search row's first needed[s] candidates and its class nearest measured directly, each
// squared distance summed in column order as Exhaustive sums it: search row s is row query[s]
// of queries. Column by column over a block of search rows at a time, so that the block's sums
// stay in the cache while each column of the reference rows is read. Column s of the result
// holds search row s's candidates (the first needed[s]) and then its nearest of each class,
// which is mostly a candidate already and then copied.
Eigen::MatrixXd Measure(const Eigen::MatrixXd& queries, const std::vector<int>& query, const Eigen::MatrixXd& ref,
                        const Collector& c, const std::vector<int>& needed) {
  constexpr Eigen::Index kBlock = 256;
  const Eigen::Index n = Eigen::Index(query.size()), classes = c.Classes(), keep = c.Keep(), width = keep + classes;
  // Per search row the reference rows to measure (count[s] of them) and where each class's
  // nearest stands among them.
  Eigen::MatrixXi ids(width, n), at(classes, n);
  std::vector<int> count(static_cast<size_t>(n));
  for (Eigen::Index s = 0; s < n; ++s) {
    const int first = needed[size_t(s)];
    int m = first;
    for (int t = 0; t < first; ++t) ids(t, s) = c.Candidate(s, t);
    for (Eigen::Index k = 0; k < classes; ++k) {
      const int j = c.NearestOf(s, k);
      int t = 0;
      while (j >= 0 && t < first && ids(t, s) != j) ++t;
      if (j >= 0 && t == first) ids(m++, s) = j;
      at(k, s) = j < 0 ? -1 : t < first ? t : m - 1;
    }
    count[size_t(s)] = m;
  }
  Eigen::MatrixXd sums = Eigen::MatrixXd::Zero(width, n);
  for (Eigen::Index s0 = 0; s0 < n; s0 += kBlock) {
    const Eigen::Index s1 = std::min(n, s0 + kBlock);
    for (Eigen::Index v = 0; v < queries.cols(); ++v) {
      const double* q = queries.col(v).data();
      const double* b = ref.col(v).data();
      for (Eigen::Index s = s0; s < s1; ++s) {
        const double x = q[query[size_t(s)]];
        const int* id = &ids(0, s);
        double* sum = &sums(0, s);
        for (int t = 0; t < count[size_t(s)]; ++t) {
          const double e = x - b[id[t]];
          sum[t] += e * e;
        }
      }
    }
  }
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(width, n);
  for (Eigen::Index s = 0; s < n; ++s) {
    out.col(s).head(needed[size_t(s)]) = sums.col(s).head(needed[size_t(s)]);
    for (Eigen::Index k = 0; k < classes; ++k)
      if (at(k, s) >= 0) out(keep + k, s) = sums(at(k, s), s);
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

// How many of search row s's candidates (in screened order) could be among its first k by
// exact distance: those screened within twice the error above the k-th; a candidate further
// up lies exactly above every one of them.
int Needed(const Collector& c, Eigen::Index s, int k, double error) {
  const int count = c.Count(s);
  int t = std::min(k, count);
  if (t == 0) return 0;
  const double reach = c.CandidateValue(s, t - 1) + 2 * error;
  while (t < count && c.CandidateValue(s, t) <= reach) ++t;
  return t;
}

// Search row s (row r of the results) from its needed candidates measured directly, ordered by
// (distance, position), the first k kept; false, with nothing written, when a row the
// screening left out could still be nearer than the k-th or than a class's nearest (within
// error of the screened values).
bool Resolve(const Eigen::MatrixXd& measured, Eigen::Index s, int needed, Eigen::Index r, const Collector& c,
             double error, std::vector<std::pair<double, int>>& list, std::vector<double>& near, Results& res) {
  list.clear();
  for (int t = 0; t < needed; ++t) list.emplace_back(measured(t, s), c.Candidate(s, t));
  std::sort(list.begin(), list.end());
  const bool full = c.Count(s) == c.Keep();
  if (full && !(list[size_t(res.k - 1)].first < c.Worst(s) - error)) return false;
  const Eigen::Index classes = res.nearest.cols();
  near.assign(size_t(classes), kMissing);
  for (Eigen::Index cls = 0; cls < classes; ++cls) {
    const int j = c.NearestOf(s, cls);
    if (j >= 0) near[size_t(cls)] = measured(c.Keep() + cls, s);
    // Another member of the class screened at or above the next value.
    if (j >= 0 && c.SecondValue(s, cls) < kMissing && !(near[size_t(cls)] < c.SecondValue(s, cls) - error)) return false;
  }
  for (int t = 0; t < res.k; ++t) {
    res.out.index(r, t) = list[size_t(t)].second;
    res.out.distance(r, t) = std::sqrt(list[size_t(t)].first);
  }
  for (Eigen::Index cls = 0; cls < classes; ++cls) res.nearest(r, cls) = near[size_t(cls)] < kMissing ? std::sqrt(near[size_t(cls)]) : kMissing;
  return true;
}

// Every search row resolved from the screening, or measured exhaustively where it fails:
// search row s is row query[s] of queries (screened as row s of sq); self(r) is the reference
// position row r must not count (-1 for none).
template <class Self>
void Settle(const Eigen::MatrixXd& queries, const std::vector<int>& query, const Eigen::MatrixXd& ref,
            const Collector& c, const Screened& sq, const Screened& sr, const std::vector<int>& cls, Self self,
            Results& res) {
  const Eigen::Index n = queries.rows(), classes = res.classes;
  std::vector<double> error(query.size());
  std::vector<int> needed(query.size());
  for (Eigen::Index s = 0; s < n; ++s) {
    error[size_t(s)] = ScreenError(std::sqrt(sq.norms(s)), sr.largest, queries.cols());
    needed[size_t(s)] = Needed(c, s, res.k, error[size_t(s)]);
  }
  const Eigen::MatrixXd measured = Measure(queries, query, ref, c, needed);
  res.out.index.resize(n, res.k);
  res.out.distance.resize(n, res.k);
  res.nearest.setConstant(n, classes, kMissing);
  std::vector<std::pair<double, int>> list;
  std::vector<double> near;
  for (Eigen::Index s = 0; s < n; ++s) {
    const Eigen::Index r = query[size_t(s)];
    if (!Resolve(measured, s, needed[size_t(s)], r, c, error[size_t(s)], list, near, res))
      Exhaustive(queries, r, ref, self(r), cls, res);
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
  // The rows are searched and screened in class order.
  const std::vector<int> order = ByClass(cls);
  const Reference ref(order, cls);
  Collector c(n, keep, table.counts, cls.data(), ref.cls);
  const Screened sx(x, x.colwise().mean(), order);
  Floats g;
  for (Eigen::Index i0 = 0; i0 < n; i0 += kTile) {
    const Eigen::Index ir = std::min(kTile, n - i0);
    for (Eigen::Index j0 = i0; j0 < n; j0 += kTile) {
      const Eigen::Index jr = std::min(kTile, n - j0);
      // Column j holds row j0 + j against rows i0..; each pair is offered to both its rows.
      Tile(sx, i0, ir, sx, j0, jr, g);
      Refresh(c, i0, ir);
      Refresh(c, j0, jr);
      if (j0 == i0)
        Scan<false>(c, g, ref, sx, i0, sx, j0, true, i0 == 0);
      else
        Scan<true>(c, g, ref, sx, i0, sx, j0, false, i0 == 0);
    }
  }
  Results res{out, nearest, kmax, table.Size()};
  Settle(x, order, x, c, sx, sx, cls, [](Eigen::Index r) { return r; }, res);
}

void QueryNeighbours(const Eigen::MatrixXd& train, const Eigen::VectorXd& classes, const ClassTable& table,
                     const Eigen::MatrixXd& queries, int k, Neighbours& out, Eigen::MatrixXd& nearest) {
  const Eigen::Index n = train.rows(), q = queries.rows();
  const int keep = static_cast<int>(std::min<Eigen::Index>(k + kSpare, n));
  const std::vector<int> cls = ClassRows(classes, table);
  // The training rows are screened in class order, the queries as they are.
  const std::vector<int> order = ByClass(cls);
  const Reference ref(order, cls);
  std::vector<int> query(static_cast<size_t>(q));
  for (Eigen::Index i = 0; i < q; ++i) query[size_t(i)] = int(i);
  Collector c(q, keep, table.counts, cls.data(), {});
  const Eigen::RowVectorXd mean = train.colwise().mean();
  const Screened st(train, mean, order), sq(queries, mean, {});
  Floats g;
  for (Eigen::Index i0 = 0; i0 < q; i0 += kTile) {
    const Eigen::Index ir = std::min(kTile, q - i0);
    for (Eigen::Index j0 = 0; j0 < n; j0 += kTile) {
      const Eigen::Index jr = std::min(kTile, n - j0);
      // Column i holds query i0 + i against training rows j0..
      Tile(st, j0, jr, sq, i0, ir, g);
      Refresh(c, i0, ir);
      Scan<false>(c, g, ref, st, j0, sq, i0, false, j0 == 0);
    }
  }
  Results res{out, nearest, k, table.Size()};
  Settle(queries, query, train, c, sq, st, cls, [](Eigen::Index) { return Eigen::Index(-1); }, res);
}

namespace {

// The classes among a row's first neighbours with their counts and summed distances, taken one
// neighbour at a time, and the class they vote for.
class Tally {
 public:
  void Add(double value, double distance) {
    size_t at = 0;
    while (at < kinds_.size() && kinds_[at].value != value) ++at;
    if (at == kinds_.size()) kinds_.push_back({value, 0.0, 0});
    kinds_[at].count += 1, kinds_[at].sum += distance;
  }
  // The most frequent class, ties to the smallest summed distance and then the smaller value.
  double Voted() const {
    size_t best = 0;
    for (size_t t = 1; t < kinds_.size(); ++t) {
      const Kind& a = kinds_[t];
      const Kind& b = kinds_[best];
      if (a.count > b.count || (a.count == b.count && (a.sum < b.sum || (a.sum == b.sum && a.value < b.value))))
        best = t;
    }
    return kinds_[best].value;
  }
  void Clear() { kinds_.clear(); }

 private:
  struct Kind {
    double value, sum;
    int count;
  };
  std::vector<Kind> kinds_;
};

}  // namespace

double Vote(const Neighbours& nb, Eigen::Index r, int k, const Eigen::VectorXd& classes) {
  Tally tally;
  for (int t = 0; t < k; ++t) tally.Add(classes(nb.index(r, t)), nb.distance(r, t));
  return tally.Voted();
}

Eigen::MatrixXd VoteTable(const Neighbours& nb, int kmax, const Eigen::VectorXd& classes) {
  // Each k's vote from the tally of the first k neighbours, which the next one extends.
  Eigen::MatrixXd votes(nb.index.rows(), kmax);
  Tally tally;
  for (Eigen::Index r = 0; r < votes.rows(); ++r) {
    tally.Clear();
    for (int k = 1; k <= kmax; ++k) {
      tally.Add(classes(nb.index(r, k - 1)), nb.distance(r, k - 1));
      votes(r, k - 1) = tally.Voted();
    }
  }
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
