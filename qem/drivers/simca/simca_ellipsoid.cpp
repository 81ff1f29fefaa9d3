/*
 * Turns a class's scores into the points of three outlines around it. The scores are mean-centred
 * and split by an SVD, and the spread along each principal axis, times a factor k from the F
 * distribution, becomes a semi-axis. The outlines are built in the frame of those axes, stacked in
 * one matrix, then turned by V transposed and shifted by the means. The turn has to come before
 * the shift, because the means are in score coordinates.
 */
#include "qem/drivers/simca/simca_ellipsoid.h"

#include <algorithm>
#include <cmath>

#include "qem/algorithms/counted.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/svd.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr char kSource[] = "GenClassEllipsoid";

// A new object handed to the caller with no reference held.
Matrix* Handed(Counted<Matrix>& held) {
  Matrix* m = held.Release();
  // The reference is dropped here, so the caller must take its own, as Outline does with Hold.
  m->DecRef();
  return m;
}

// 1 - the given terms, where a term divided by a zero semi-axis has no value; a root term without
// a value, or within 1e-6 below 0, counts as 0.
double RootTerm(double r) {
  if (!std::isfinite(r)) return 0;
  return r < 0 && r > -1e-6 ? 0 : r;
}

Matrix* NewMatrix(ULONG cols, ULONG rows) {
  auto* m = new Matrix(cols, rows);
  return NoMemoryFor(m, kSource) ? nullptr : m;
}

// Every one of rows points at the centre (the column means of scores).
Matrix* CentreOnly(Matrix* scores, ULONG rows) {
  const ULONG cols = scores->GetCols(), n = scores->GetRows();
  Matrix* out = NewMatrix(cols, rows);
  if (!out) return nullptr;
  for (ULONG c = 1; c <= cols; ++c) {
    double sum = 0;
    for (ULONG r = 1; r <= n; ++r) sum += scores->Get(c, r);
    const auto mean = float(sum / double(n));
    for (ULONG r = 1; r <= rows; ++r) out->Set(c, r, mean);
  }
  return out;
}

// The outline with columns a and b exchanged afterwards (0: none).
bool Outline(float a1, float a2, float a3, ULONG n, ULONG swapA, ULONG swapB, Matrix* into, ULONG at) {
  Counted<Matrix> e = Counted<Matrix>::Hold(GenEllipsePoints(a1, a2, a3, n));
  if (!e) return false;
  if (swapA && !e->SwapColumns(swapA, swapB)) return false;
  return n == 0 || into->CopyRows(e.get(), 1, n, at);
}

}  // namespace

Matrix* GenEllipsePoints(float a, float b, float c, ULONG n) {
  Counted<Matrix> out = Counted<Matrix>::Hold(NewMatrix(3, n));
  if (!out) return nullptr;
  out->Set(0.0f);
  const ULONG h = n / 2;
  double g = -1;
  // Rows 1..h run along one half from x = -a and rows h+1..2h come back along the other, so the
  // points follow the outline in order. With a = 2 and n = 8, h is 4 and g takes -1, -0.5, 0 and
  // 0.5, so x is -2, -1, 0, 1 and then 2, 1, 0, -1.
  for (ULONG i = 1; i <= h; ++i) {
    const auto x = float(a * g);
    g += 2.0 / double(h);
    out->Set(1, i, x);
    out->Set(1, h + i, -x);
    float y = 0;
    if (b > 0) {
      y = float(b * std::sqrt(RootTerm(1.0 - double(x) * x / (double(a) * a))));
      out->Set(2, i, y);
      out->Set(2, h + i, -y);
    }
    if (c > 0) {
      // When b is positive, y has already used up what x leaves, so r is only float rounding and
      // may come out just below 0; RootTerm absorbs that. With b at 0 the last term is 0/0, and z
      // becomes 0.
      const double r = RootTerm(1.0 - double(x) * x / (double(a) * a) - double(y) * y / (double(b) * b));
      if (r < 0) return nullptr;
      const auto z = float(c * std::sqrt(r));
      out->Set(3, i, z);
      out->Set(3, h + i, -z);
    }
  }
  return Handed(out);
}

Matrix* GenClassEllipsoid(Matrix* scores, ULONG n, float p) {
  if (!scores || scores->GetRows() == 0 || scores->GetCols() == 0) return nullptr;
  const ULONG samples = scores->GetRows();
  if (samples <= 2) return CentreOnly(scores, 3 * n);
  Counted<Matrix> centred = Counted<Matrix>::Hold(new Matrix(scores));
  Counted<Vector> means = Counted<Vector>::Hold(new Vector), spread = Counted<Vector>::Hold(new Vector);
  Counted<Vector> sd = Counted<Vector>::Hold(new Vector);
  if (NoMemoryFor(centred.get(), kSource) || NoMemoryFor(means.get(), kSource) ||
      NoMemoryFor(spread.get(), kSource) || NoMemoryFor(sd.get(), kSource))
    return nullptr;
  if (!ColScaleData(SCALING_MEAN_CENTER, centred.get(), means.get(), spread.get())) return nullptr;
  // Centring takes away one degree of freedom, so 3 samples give 2 axes and 4 or more give 3.
  const ULONG d = std::min<ULONG>(samples - 1, 3);
  SVD svd(centred.get(), d);
  if (!svd.Run(true)) return nullptr;
  Counted<Matrix> u = Counted<Matrix>::Hold(svd.GenU()), s = Counted<Matrix>::Hold(svd.GenS());
  Counted<Matrix> v = Counted<Matrix>::Hold(svd.GenV());
  if (!u || !s || !v || !u->Mul(u.get(), s.get()) || !u->ColStdDev(sd.get())) return nullptr;
  const auto count = float(samples);
  const auto f = float(FTabl(2, samples - 2, p));
  // For 10 samples and an F value of 4, k = sqrt(4 * 2 * 99 / 80), about 3.15.
  const double k = std::sqrt(double(f) * 2.0 * (double(count) * count - 1) / (double(count) * (double(count) - 2)));
  const auto a1 = float(k * sd->Get(1)), a2 = d >= 2 ? float(k * sd->Get(2)) : 0.0f,
             a3 = d == 3 ? float(k * sd->Get(3)) : 0.0f;
  Counted<Matrix> stacked = Counted<Matrix>::Hold(NewMatrix(3, 3 * n));
  // The swaps put each semi-axis back in its own column: E1 lies in axes 1 and 2, E2 in 1 and 3,
  // E3 in 3 and 2.
  if (!stacked || !Outline(a1, a2, a3, n, 0, 0, stacked.get(), 1) ||
      !Outline(a1, a3, a2, n, 2, 3, stacked.get(), n + 1) || !Outline(a3, a2, a1, n, 1, 3, stacked.get(), 2 * n + 1))
    return nullptr;
  // With d = 2, a3 is 0 and column 3 holds zeros in all three outlines, so dropping it loses
  // nothing and leaves the width that V needs.
  if (!stacked->LimitColumns(d) || !stacked->maT(stacked.get(), v.get()) || !stacked->InvColMeanCenter(means.get()))
    return nullptr;
  return Handed(stacked);
}
