/*
 * Decomposes a matrix into U, singular values on the diagonal of W, and V, then answers rank,
 * pseudo-inverse, scores and projections from them. The constructor takes a working copy; Run
 * reduces it to bidiagonal form, accumulates both sets of vectors, diagonalises, sorts and cuts to
 * the kept factors. U overwrites the copy, so an object runs once. The methods that read the
 * factors test fitted_ first, and GetPInv starts the run itself if needed. Eigen serves only the
 * products after the fit.
 */
#include "velmar/numerics/svd.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "shared/n_vector_float.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/vector.h"
#include "velmar/errors/no_memory.h"

// The two limits mirror each other: at a condition number of 1e12 the smallest singular value is
// 1e-12 of the largest, the lowest ratio GetRank works with.
const float kSvdConditionLimit = 1e12f;
const float kSvdDefaultRankTolerance = 1.0f / kSvdConditionLimit;

namespace {

const char kRunSource[] = "SVD::Run";
constexpr ULONG kMaxSweeps = 100;
constexpr double kZero = 1e-24;

bool isZero(double x) { return std::fabs(x) <= kZero; }

// Takes the larger magnitude out of the root so that squaring cannot overflow: for 3 and 4 it
// computes 4 * sqrt(1 + 0.75 * 0.75) = 5.
double pythag(double a, double b) {
  double p = std::fabs(a), q = std::fabs(b);
  if (p > q) return p * std::sqrt(1.0 + (q / p) * (q / p));
  if (q != 0) return q * std::sqrt(1.0 + (p / q) * (p / q));
  return 0;
}

// A zero b counts as positive, so Sweep can divide by f + signOf(g, f) even when f is 0.
double signOf(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

// The split and cancellation tests ask whether x is lost beside anorm in extended precision.
bool negligible(float anorm, double x) {
  long double a = anorm;
  return a + std::fabs(static_cast<long double>(x)) == a;
}

// The columns of a matrix held in this module's own (column-major) stores, addressed 1-based.
struct Columns {
  // Holds raw pointers into the matrix's storage, so the matrix must not be resized or released
  // while these are in use.
  explicit Columns(Matrix* m) {
    for (ULONG c = 0; c < m->GetCols(); ++c) p.push_back(m->Column(c).p);
  }
  float& operator()(ULONG r, ULONG c) { return p[c - 1][r - 1]; }
  float* col(ULONG c) { return p[c - 1]; }
  std::vector<float*> p;
};

// The inner loops get a wider-vector version where the processor has one; both give the same
// results, as neither contracts a multiply and an add.
#ifndef SOLVARINE_KERNEL
#define SOLVARINE_KERNEL
#endif
#define SVD_KERNEL SOLVARINE_KERNEL

// Σ a_r b_r in double over four running sums, so the additions overlap.
SVD_KERNEL double dot(const float* a, const float* b, ULONG n) {
  double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  ULONG r = 0;
  // The test is r + 4 <= n because n - 4 would wrap for a small unsigned n. With n = 10, two
  // rounds take entries 0 to 7 and the tail adds 8 and 9 to s0.
  for (; r + 4 <= n; r += 4) {
    s0 += static_cast<double>(a[r]) * b[r];
    s1 += static_cast<double>(a[r + 1]) * b[r + 1];
    s2 += static_cast<double>(a[r + 2]) * b[r + 2];
    s3 += static_cast<double>(a[r + 3]) * b[r + 3];
  }
  for (; r < n; ++r) s0 += static_cast<double>(a[r]) * b[r];
  return (s0 + s1) + (s2 + s3);
}

// y += f x, each result stored as a float.
SVD_KERNEL void axpy(float* __restrict y, const float* __restrict x, double f, size_t n) {
  for (size_t r = 0; r < n; ++r) y[r] = static_cast<float>(y[r] + f * x[r]);
}

SVD_KERNEL void axpy(float* __restrict y, const double* __restrict x, double f, size_t n) {
  for (size_t r = 0; r < n; ++r) y[r] = static_cast<float>(y[r] + f * x[r]);
}

SVD_KERNEL void accumulate(double* __restrict y, const float* __restrict x, double f, size_t n) {
  for (size_t r = 0; r < n; ++r) y[r] += x[r] * f;
}

// Rotates columns a and b (rows 1..n) by (c, s), in double.
void rotate(float* a, float* b, ULONG n, double c, double s) {
  for (ULONG r = 0; r < n; ++r) {
    double y = a[r], z = b[r];
    a[r] = static_cast<float>(y * c + z * s);
    b[r] = static_cast<float>(z * c - y * s);
  }
}

// The rotations of one QR sweep, rotation t acting on columns first + t and first + t + 1.
// None of them depends on the columns, so the chain is applied after the sweep, a block of rows
// at a time with the shared column carried between rotations; every element sees the same
// operations in the same order as rotation by rotation, each result still stored as a float.
struct RotationChain {
  void clear(ULONG from) {
    first = from;
    c.clear();
    s.clear();
  }
  void add(double cv, double sv) {
    c.push_back(cv);
    s.push_back(sv);
  }
  void apply(std::vector<float*>& cols, ULONG rows) const {
    // n rotations touch n + 1 columns, from first to first + n.
    if (!c.empty()) applyChain(cols.data() + first - 1, rows, c.data(), s.data(), c.size());
  }
  SVD_KERNEL static void applyChain(float* const* cols, size_t rows, const double* c, const double* s, size_t n) {
    constexpr size_t kBlock = 64;
    float carry[kBlock];
    for (size_t r0 = 0; r0 < rows; r0 += kBlock) {
      size_t len = std::min(kBlock, rows - r0);
      const float* start = cols[0] + r0;
      for (size_t r = 0; r < len; ++r) carry[r] = start[r];
      // With two rotations on columns A, B and C, the first writes A and leaves the new B in
      // carry, the second writes B from carry and C, and the loop after them stores carry into C.
      for (size_t t = 0; t < n; ++t) {
        float* __restrict out = cols[t] + r0;
        const float* __restrict next = cols[t + 1] + r0;
        double ct = c[t], st = s[t];
        for (size_t r = 0; r < len; ++r) {
          double y = carry[r], z = next[r];
          out[r] = static_cast<float>(y * ct + z * st);
          carry[r] = static_cast<float>(z * ct - y * st);
        }
      }
      float* last = cols[n] + r0;
      for (size_t r = 0; r < len; ++r) last[r] = carry[r];
    }
  }
  ULONG first = 1;
  std::vector<double> c, s;
};

using MatD = Eigen::MatrixXd;

// Rows x columns in use, in double.
MatD toDouble(Matrix* m) {
  MatD d(m->GetRows(), m->GetCols());
  for (ULONG c = 0; c < m->GetCols(); ++c) {
    MatrixColumn col = m->Column(c);
    for (ULONG r = 0; r < m->GetRows(); ++r) d(r, c) = col[r];
  }
  return d;
}

void storeInto(Matrix* m, const MatD& d) {
  for (Eigen::Index c = 0; c < d.cols(); ++c) {
    MatrixColumn col = m->Column(static_cast<ULONG>(c));
    for (Eigen::Index r = 0; r < d.rows(); ++r) col[static_cast<ULONG>(r)] = static_cast<float>(d(r, c));
  }
}

// Matrix takes columns before rows and Eigen the reverse, hence the turned arguments. The caller
// owns the result.
Matrix* fromDouble(const MatD& d) {
  auto* m = new Matrix(static_cast<ULONG>(d.cols()), static_cast<ULONG>(d.rows()));
  if (NoMemoryFor(m, "SVD")) return nullptr;
  storeInto(m, d);
  return m;
}

bool sizesMatch(Eigen::Index a, Eigen::Index b, const char* source) {
  if (a == b) return true;
  DeclareNumericError(source, kErrSizeMismatch);
  return false;
}

}  // namespace

// The margin is relative to the larger magnitude, so rounding noise does not count: against y = 1,
// an x of 1.000001 fails and 1.000002 passes.
bool DefinitelyGreater(double x, double y) {
  return x > y + 1.1920929e-6 * std::max(std::fabs(x), std::fabs(y));
}

SVD::SVD()
    : kept_(0), k_(0), rows_(0), columns_(0), transposed_(false), ran_(false), fitted_(false), totalVar_(0),
      u_(nullptr), v_(nullptr), w_(nullptr) {}

SVD::SVD(Matrix* X, ULONG kept) : SVD() {
  if (!X) return;
  kept_ = kept;
  // Work needs at least as many rows as columns, so a wide X is decomposed as its transpose and
  // Run exchanges U and V afterwards.
  transposed_ = X->GetRows() < X->GetCols();
  u_ = new Matrix();
  u_->AddRef();
  // The working copy keeps only the part in use.
  if (u_->Copy(X, transposed_)) u_->Resize(u_->GetCols(), u_->GetRows());
  rows_ = u_->GetRows();
  columns_ = u_->GetCols();
}

SVD::~SVD() {
  for (Matrix* m : {u_, v_, w_})
    if (m) m->Release();
}

// The working state of one decomposition of the m x n (m >= n) matrix a into a (U), w and v.
class SVD::Work {
 public:
  // The vectors have one extra element because they are indexed from 1, like the columns.
  Work(Matrix* left, Matrix* right, ULONG rows, ULONG cols)
      : a(left), v(right), m(rows), n(cols), w(cols + 1), e(cols + 1), s(rows + 1) {}

  // Householder reduction to bidiagonal form; false on an overflow scaling back a row.
  bool Bidiagonalise() {
    double g = 0, scale = 0;
    for (ULONG i = 1; i <= n; ++i) {
      ULONG l = i + 1;
      // e_i belongs to the row step of the round before, so it is stored before reduceColumn
      // replaces g and scale. In the first round both are 0, which makes e_1 zero.
      e[i] = static_cast<float>(scale * g);
      g = reduceColumn(i, l, scale);
      w[i] = static_cast<float>(scale * g);
      g = 0;
      scale = 0;
      if (i <= m && i != n && !reduceRow(i, l, g, scale)) {
        DeclareNumericError("SVD::BidiagonalForm", kErrOverflow);
        return false;
      }
      // anorm becomes the yardstick for the later negligible tests.
      anorm = std::max(anorm, static_cast<float>(std::fabs(w[i]) + std::fabs(e[i])));
    }
    lastG = static_cast<float>(g);
    return true;
  }

  // Builds V from the row reflections left in a, last row first, so that each one touches only the
  // part of V already built. Inside the loop g is e_l, and a zero there means row i has no
  // reflection to apply.
  void AccumulateRight() {
    double g = lastG;
    ULONG l = n + 1;
    std::vector<float> row(n + 1);
    for (ULONG i = n; i >= 1; --i) {
      if (i < n) {
        if (!isZero(g)) {
          for (ULONG c = l; c <= n; ++c) row[c] = a(i, c);
          double pivot = row[l];
          float* vi = v.col(i);
          // Two divisions in turn, because the product pivot * g could underflow.
          for (ULONG c = l; c <= n; ++c) vi[c - 1] = static_cast<float>((row[c] / pivot) / g);
          for (ULONG j = l; j <= n; ++j) {
            float* vj = v.col(j);
            double sum = dot(&row[l], vj + l - 1, n - l + 1);
            axpy(vj + l - 1, vi + l - 1, sum, n - l + 1);
          }
        }
        for (ULONG j = l; j <= n; ++j) v(i, j) = v(j, i) = 0;
      }
      v(i, i) = 1;
      g = e[i];
      l = i;
    }
  }

  // Turns the column reflections stored in a into U in place, last column first.
  void AccumulateLeft() {
    for (ULONG i = n; i >= 1; --i) {
      ULONG l = i + 1;
      double g = w[i];
      for (ULONG c = l; c <= n; ++c) a(i, c) = 0;
      float* ai = a.col(i);
      if (!isZero(g)) {
        g = 1 / g;
        for (ULONG j = l; j <= n; ++j) {
          float* aj = a.col(j);
          double sum = dot(ai + l - 1, aj + l - 1, m - l + 1);
          double f = (sum / ai[i - 1]) * g;
          axpy(aj + i - 1, ai + i - 1, f, m - i + 1);
        }
        for (ULONG r = i; r <= m; ++r) ai[r - 1] = static_cast<float>(ai[r - 1] * g);
      } else {
        // Without a reflection the column is zero from row i down, and the 1 added below makes
        // that part a unit vector.
        for (ULONG r = i; r <= m; ++r) ai[r - 1] = 0;
      }
      a(i, i) = static_cast<float>(a(i, i) + 1.0);
    }
  }

  void Diagonalise() {
    // Values are settled from the last to the first; the cap on sweeps bounds the work for each k.
    for (ULONG k = n; k >= 1; --k)
      for (ULONG sweep = 1; sweep <= kMaxSweeps; ++sweep)
        if (Sweep(k)) break;
  }

  Columns a, v;
  ULONG m, n;
  std::vector<float> w, e;
  float anorm = 0;

 private:
  // Step 2 of the reduction for column i; answers g.
  double reduceColumn(ULONG i, ULONG l, double& scale) {
    double g = 0, sum = 0;
    scale = 0;
    float* ai = a.col(i);
    // Dividing by the sum of magnitudes keeps the squares in range; the last loop multiplies it
    // back.
    for (ULONG r = i; r <= m; ++r) scale += std::fabs(ai[r - 1]);
    if (isZero(scale)) return 0;
    for (ULONG r = i; r <= m; ++r) ai[r - 1] = static_cast<float>(ai[r - 1] / scale);
    sum = dot(ai + i - 1, ai + i - 1, m - i + 1);
    double f = ai[i - 1];
    // g takes the sign opposite to f, so f - g cannot cancel. For a column (3, 4) the scale is 7,
    // f is 3/7, g is -5/7, and w_i becomes -5, the column's length up to sign.
    g = -signOf(std::sqrt(sum), f);
    // h is minus half the squared length of the reflection vector, so adding dot / h times that
    // vector reflects the other columns.
    double h = f * g - sum;
    ai[i - 1] = static_cast<float>(f - g);
    if (i != n)
      for (ULONG j = l; j <= n; ++j) {
        float* aj = a.col(j);
        double fj = dot(ai + i - 1, aj + i - 1, m - i + 1) / h;
        axpy(aj + i - 1, ai + i - 1, fj, m - i + 1);
      }
    for (ULONG r = i; r <= m; ++r) ai[r - 1] = static_cast<float>(ai[r - 1] * scale);
    return g;
  }

  // Step 4 for row i: sets g and scale; false on an overflow scaling the row back.
  bool reduceRow(ULONG i, ULONG l, double& g, double& scale) {
    for (ULONG c = l; c <= n; ++c) scale += std::fabs(a(i, c));
    if (isZero(scale)) return true;
    double sum = 0;
    for (ULONG c = l; c <= n; ++c) {
      a(i, c) = static_cast<float>(a(i, c) / scale);
      sum += static_cast<double>(a(i, c)) * a(i, c);
    }
    double f = a(i, l);
    g = -signOf(std::sqrt(sum), f);
    double h = f * g - sum;
    a(i, l) = static_cast<float>(f - g);
    // e serves as scratch space here; Bidiagonalise writes the real e_c when its round c begins.
    for (ULONG c = l; c <= n; ++c) e[c] = static_cast<float>(a(i, c) / h);
    // Each row's dot product with row i is summed over the columns in order, as row by row, but
    // the columns are walked contiguously.
    if (i != m) {
      std::fill(s.begin() + l, s.end(), 0.0);
      for (ULONG c = l; c <= n; ++c) {
        const float* ac = a.col(c);
        accumulate(&s[l], ac + l - 1, ac[i - 1], m - l + 1);
      }
      for (ULONG c = l; c <= n; ++c) {
        axpy(a.col(c) + l - 1, &s[l], e[c], m - l + 1);
      }
    }
    for (ULONG c = l; c <= n; ++c) {
      double back = scale * a(i, c);
      // The bound lies below the largest float, about 3.4e38, so the cast after it stays in range.
      if (back > 1e38 || back < -1e38) return false;
      a(i, c) = static_cast<float>(back);
    }
    return true;
  }

  // One QR sweep on the block ending at k; true when w_k has converged.
  bool Sweep(ULONG k) {
    // e_1 is always 0, so the search ends at row 1 at the latest, even on values that compare
    // with nothing (NaN).
    ULONG l = k;
    // cancel stays true only when the search stops at a negligible w_(l-1). A negligible e_l
    // already splits the matrix, and l = 1 has no earlier w to rotate against.
    bool cancel = true;
    for (; l > 1; --l) {
      if (negligible(anorm, e[l])) {
        cancel = false;
        break;
      }
      if (negligible(anorm, w[l - 1])) break;
    }
    if (l == 1) cancel = false;
    if (cancel) Cancel(l, k);
    double z = w[k];
    if (l == k) {
      // Singular values are kept nonnegative; turning the sign of V's column as well leaves the
      // product unchanged.
      if (z < 0) {
        w[k] = static_cast<float>(-z);
        float* vk = v.col(k);
        for (ULONG r = 0; r < n; ++r) vk[r] = -vk[r];
      }
      return true;
    }
    double x = w[l], y = w[k - 1], g = e[k - 1], h = e[k];
    // Computes the shift from the lower corner of the block. The search went past e_k, w_(k-1) and
    // w_l because none was negligible, and all three are divisors here.
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
    g = pythag(f, 1.0);
    f = ((x - z) * (x + z) + h * ((y / (f + signOf(g, f))) - h)) / x;
    double c = 1, s = 1;
    rightChain.clear(l);
    leftChain.clear(l);
    // Each step pushes a stray entry one place down the band with a right rotation and then a left
    // one. f and x carry over to the next step, so w and e change in this order, while the columns
    // of V and U can wait for the chains.
    for (ULONG j = l; j < k; ++j) {
      ULONG i = j + 1;
      g = e[i];
      y = w[i];
      h = s * g;
      g = c * g;
      z = pythag(f, h);
      e[j] = static_cast<float>(z);
      c = f / z;
      s = h / z;
      f = x * c + g * s;
      g = g * c - x * s;
      h = y * s;
      y *= c;
      rightChain.add(c, s);
      z = pythag(f, h);
      w[j] = static_cast<float>(z);
      // If z is zero, c and s keep the right rotation's values, as any rotation will do there.
      if (!isZero(z)) {
        z = 1.0 / z;
        c = f * z;
        s = h * z;
      }
      f = c * g + s * y;
      x = c * y - s * g;
      leftChain.add(c, s);
    }
    rightChain.apply(v.p, n);
    leftChain.apply(a.p, m);
    // The first step stored its z in e_l, which links to nothing inside the block, so it is
    // cleared.
    e[l] = 0;
    e[k] = static_cast<float>(f);
    w[k] = static_cast<float>(x);
    return false;
  }

  // Zeroes e_l by rotations against w_(l-1), which is negligible.
  void Cancel(ULONG l, ULONG k) {
    // Starting from c = 0 and s = 1 moves all of e_l into f; each rotation passes what remains to
    // the next row until it is negligible.
    double c = 0, s = 1;
    for (ULONG i = l; i <= k; ++i) {
      double f = s * e[i];
      e[i] = static_cast<float>(c * e[i]);
      if (negligible(anorm, f)) break;
      double g = w[i];
      double h = pythag(f, g);
      w[i] = static_cast<float>(h);
      h = 1.0 / h;
      c = g * h;
      s = -f * h;
      rotate(a.col(l - 1), a.col(i), m, c, s);
    }
  }

  float lastG = 0;
  std::vector<double> s;
  RotationChain rightChain, leftChain;
};

bool SVD::Run(bool checkCondition) {
  if (!u_ || ran_) return false;
  // Set before any work, because the run overwrites u_ and even a failed one cannot be repeated.
  ran_ = true;
  if (u_->IsInvariant(kZeroTolerance)) {
    err_Declare(kRunSource, ERR_ERROR, kErrSvdInvariant, 1, ERR_PARAM_FLOAT, static_cast<double>(u_->Get(1, 1)));
    return false;
  }
  if (!Decompose() || !SortValues()) return false;
  // A 3 x 5 matrix was worked on as 5 x 3. The exchange makes u_ 3 x 3 and v_ 5 x 3 again, and
  // must come before the resizes, which use the original row and column counts.
  if (transposed_) {
    std::swap(rows_, columns_);
    std::swap(u_, v_);
  }
  // Summed before the cut, so it covers all k_ values and not just the kept ones.
  totalVar_ = w_->SumOfSquaresD();
  if (totalVar_ == kDoubleFailure) return false;
  if (kept_ == 0 || kept_ > k_) kept_ = k_;
  u_->Resize(kept_, rows_);
  v_->Resize(kept_, columns_);
  w_->Resize(kept_, kept_);
  // Set before the condition test, so the factors stay readable when that test makes Run answer
  // false.
  fitted_ = true;
  if (checkCondition && GetConditionNumber() > kSvdConditionLimit) {
    char text[96];
    std::snprintf(text, sizeof text, "Matrix is close to singular; condition number > %.2e",
                  static_cast<double>(kSvdConditionLimit));
    err_Declare(kRunSource, ERR_ERROR, kErrSvdIllConditioned, 1, ERR_PARAM_STRING, text);
    return false;
  }
  return true;
}

bool SVD::Decompose() {
  k_ = std::min(rows_, columns_);
  v_ = new Matrix(k_, k_);
  v_->AddRef();
  w_ = new Matrix(k_, k_);
  w_->AddRef();
  Work work(u_, v_, rows_, columns_);
  if (!work.Bidiagonalise()) return false;
  // The order matters: AccumulateRight reads row reflections that AccumulateLeft clears, and both
  // need w and e as the reduction left them, before Diagonalise changes them.
  work.AccumulateRight();
  work.AccumulateLeft();
  work.Diagonalise();
  for (ULONG i = 1; i <= k_; ++i) w_->Set(i, i, work.w[i]);
  return true;
}

// Singular values descending (the merge sort keeps equal ones in order), U and V columns after.
bool SVD::SortValues() {
  if (k_ < 2) return true;
  Vector values(k_, 0);
  for (ULONG i = 1; i <= k_; ++i) values.Set(i, w_->Get(i, i));
  std::vector<ULONG> idx(k_ + 1);
  if (values.Size() != k_ || !values.SortPlusIdx(SortDescending, idx.data())) return false;
  // at[p]: the original column now at position p; where[o]: the position of original column o.
  std::vector<ULONG> at(k_ + 1), where(k_ + 1);
  for (ULONG p = 1; p <= k_; ++p) at[p] = where[p] = p;
  // Earlier swaps may have moved the wanted column, so where finds it. For values 1, 3, 2 the
  // index is 2, 3, 1: positions 1 and 2 are swapped, then 2 and 3, and the third is already right.
  for (ULONG p = 1; p <= k_; ++p) {
    w_->Set(p, p, values.Get(p));
    ULONG want = idx[p];
    if (at[p] == want) continue;
    ULONG q = where[want];
    u_->SwapColumns(p, q);
    v_->SwapColumns(p, q);
    std::swap(at[p], at[q]);
    where[at[p]] = p;
    where[at[q]] = q;
  }
  return true;
}

float SVD::GetConditionNumber() {
  ULONG n = fitted_ ? w_->GetCols() : 0;
  if (n == 0) return kMissingFloat;
  double last = w_->Get(n, n);
  if (last <= kZero) return kMissingFloat;
  return static_cast<float>(w_->Get(1, 1) / last);
}

ULONG SVD::GetRank(float tol) {
  if (!fitted_) return 0;
  // A tol below the default is raised to it. Since the values descend, the last index that passes
  // is the count: 4, 2, 0 give ratios 1, 0.5, 0 and rank 2 at a tol of 0.1.
  double used = DefinitelyGreater(tol, kSvdDefaultRankTolerance) ? tol : kSvdDefaultRankTolerance;
  double first = w_->Get(1, 1);
  if (first <= kZero) return 0;
  ULONG rank = 0;
  for (ULONG i = 1; i <= w_->GetCols(); ++i)
    if (DefinitelyGreater(static_cast<float>(w_->Get(i, i) / first), used)) rank = i;
  return rank;
}

float SVD::GetTotalVar() const { return totalVar_ >= 1e38 ? kMissingFloat : static_cast<float>(totalVar_); }

Matrix* SVD::GenU() { return fitted_ ? new Matrix(u_) : nullptr; }
Matrix* SVD::GenV() { return fitted_ ? new Matrix(v_) : nullptr; }
Matrix* SVD::GenS() { return fitted_ ? new Matrix(w_) : nullptr; }

// Multiplies V, the inverted singular values and U transposed. Values past the rank keep an
// inverse of 0, so 4, 2, 0 become 0.25, 0.5, 0 and near-zero values do not swamp the result.
Matrix* SVD::GetPInv(float tol) {
  if (!fitted_ && !Run(false)) return nullptr;
  ULONG r = GetRank(tol);
  Eigen::VectorXd inverse = Eigen::VectorXd::Zero(kept_);
  for (ULONG i = 1; i <= r && i <= kept_; ++i) {
    double s = w_->Get(i, i);
    if (DefinitelyGreater(s, kZero)) inverse(i - 1) = 1.0 / s;
  }
  return fromDouble(toDouble(v_) * inverse.asDiagonal() * toDouble(u_).transpose());
}

Matrix* SVD::GetBestiScores(ULONG n) {
  if (!fitted_) return nullptr;
  n = factors(n);
  auto* t = new Matrix(n, rows_);
  if (NoMemoryFor(t, "SVD::GetBestiScores (unsigned long)")) return nullptr;
  for (ULONG i = 0; i < n; ++i) {
    double s = w_->Get(i + 1, i + 1);
    MatrixColumn from = u_->Column(i), into = t->Column(i);
    for (ULONG r = 0; r < rows_; ++r) into[r] = static_cast<float>(s * from[r]);
  }
  return t;
}

// Overwrites X with what the first n factors leave unexplained. X must have the size of the
// decomposed matrix, and a mismatch leaves it untouched.
bool SVD::GetBestiRes(Matrix* X, ULONG n) {
  const char source[] = "SVD::GetBestiRes (Matrix *, unsigned long)";
  if (!fitted_ || !X) return false;
  n = factors(n);
  std::unique_ptr<Matrix> t(GetBestiScores(n));
  MatD x = toDouble(X);
  if (!sizesMatch(x.rows(), rows_, source) || !sizesMatch(x.cols(), columns_, source)) return false;
  x -= toDouble(t.get()) * toDouble(v_).leftCols(n).transpose();
  storeInto(X, x);
  return true;
}

// Squares the kept singular values and leaves the choice to MalTest; 0 before a fit.
ULONG SVD::GetBesti(SCALING scaling, double level, bool flag) {
  if (!fitted_) return 0;
  Vector squares(kept_, 0);
  for (ULONG i = 1; i <= kept_; ++i) {
    double s = w_->Get(i, i);
    squares.Set(i, static_cast<float>(s * s));
  }
  return MalTest(rows_, columns_, scaling, level, squares, flag);
}

// Projects the rows of X on the first n columns of V. Only the column count must match, so X may
// hold other rows than the decomposed matrix.
Matrix* SVD::GetBestiSRes(Matrix* X, ULONG n) {
  if (!fitted_ || !X) return nullptr;
  n = factors(n);
  MatD x = toDouble(X);
  if (!sizesMatch(x.cols(), columns_, "SVD::GetBestiSRes (Matrix *, unsigned long)")) return nullptr;
  MatD vn = toDouble(v_).leftCols(n);
  return fromDouble(x * vn * vn.transpose());
}

// The result has one row per kept factor and one column per column of Y.
Matrix* SVD::GetUY(Matrix* Y) {
  if (!fitted_ || !Y) return nullptr;
  MatD y = toDouble(Y);
  if (!sizesMatch(y.rows(), rows_, "SVD::GetUY (Matrix *)")) return nullptr;
  return fromDouble(toDouble(u_).transpose() * y);
}

// The result has one column per kept factor; for the decomposed matrix itself it equals U times W,
// up to rounding.
Matrix* SVD::Getyh(Matrix* X) {
  if (!fitted_ || !X) return nullptr;
  MatD x = toDouble(X);
  if (!sizesMatch(x.cols(), columns_, "SVD::Getyh (Matrix *)")) return nullptr;
  return fromDouble(x * toDouble(v_));
}
