#include "velmar/numerics/sample_selection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "velmar/numerics/distances.h"
#include "velmar/numerics/tri_matrix.h"
#include "velmar/numerics/vector.h"
#include "velmar/errors/no_memory.h"

namespace {

// The row nearest (first among equals) to the column means.
ULONG nearestToMean(Matrix& X) {
  const ULONG m = X.GetRows(), p = X.GetCols();
  std::vector<double> mean(p);
  for (ULONG c = 0; c < p; ++c) mean[c] = X.ColMean(c + 1);
  Vector distance(m, 0);
  for (ULONG r = 0; r < m; ++r) {
    double s = 0;
    for (ULONG c = 0; c < p; ++c) {
      const double d = X.Column(c)[r] - mean[c];
      s += d * d;
    }
    distance.Set(r + 1, static_cast<float>(std::sqrt(s)));
  }
  return distance.IndexOfMin();
}

float distanceOf(TriMatrix& T, ULONG a, ULONG b) { return a == b ? 0.0f : a > b ? T.Get(a, b) : T.Get(b, a); }

// The lower index of the most distant pair (1 when every distance is 0).
ULONG mostDistant(TriMatrix& T, ULONG m) {
  float best = 0;
  ULONG lower = 1;
  for (ULONG i = 1; i <= m; ++i)
    for (ULONG j = i + 1; j <= m; ++j) {
      const float d = T.Get(j, i);
      if (d > best) {
        best = d;
        lower = i;
      }
    }
  return lower;
}

// The largest squared row length below which a centred row counts as zero: the float resolution
// scaled by the larger dimension, relative to the whole table's squared length.
double zeroLength(Matrix& Y) {
  double total = 0;
  for (ULONG r = 1; r <= Y.GetRows(); ++r) total += Y.RowSumSquare(r);
  const double scale = std::max(Y.GetRows(), Y.GetCols()) * static_cast<double>(kFloatTolerance);
  return std::max<double>(kZeroTolerance, scale * scale * total);
}

// Removes from every row of Y its part along row d, which becomes zero.
void removeDirection(Matrix& Y, ULONG d, double s) {
  const ULONG m = Y.GetRows(), p = Y.GetCols();
  std::vector<double> x(p);
  for (ULONG c = 0; c < p; ++c) {
    x[c] = Y.Column(c)[d - 1];
    Y.Column(c)[d - 1] = 0;
  }
  for (ULONG r = 0; r < m; ++r) {
    double dot = 0;
    for (ULONG c = 0; c < p; ++c) dot += x[c] * Y.Column(c)[r];
    const double along = dot / s;
    for (ULONG c = 0; c < p; ++c) Y.Column(c)[r] = static_cast<float>(Y.Column(c)[r] - along * x[c]);
  }
}

}  // namespace

Vector* SelectKS(Matrix* X, unsigned n) {
  if (!X) return nullptr;
  const ULONG m = X->GetRows(), picks = std::min<ULONG>(n, m);
  auto* result = new Vector(picks, 0);
  if (NoMemoryFor(result, "SelectKS") || picks == 0) return result;
  Matrix work(X);
  if (picks == 1) {
    result->Set(1, static_cast<float>(nearestToMean(work)));
    return result;
  }
  TriMatrix T;
  if (!T.Distance(work)) {
    delete result;
    return nullptr;
  }
  std::vector<bool> selected(m + 1, false);
  std::vector<float> nearest(m + 1, std::numeric_limits<float>::infinity());
  ULONG pick = mostDistant(T, m);
  for (ULONG c = 1;; ++c) {
    result->Set(c, static_cast<float>(pick));
    selected[pick] = true;
    if (c == picks) break;
    ULONG next = 0;
    for (ULONG i = 1; i <= m; ++i) {
      if (selected[i]) continue;
      nearest[i] = std::min(nearest[i], distanceOf(T, pick, i));
      if (next == 0 || nearest[i] > nearest[next]) next = i;
    }
    pick = next;
  }
  return result;
}

Vector* SelectLEV(Matrix* X, unsigned n) {
  if (!X) return nullptr;
  const ULONG m = X->GetRows(), picks = std::min<ULONG>(n, m);
  auto* result = new Vector(picks, 0);
  if (NoMemoryFor(result, "SelectLEV") || picks == 0) return result;
  Matrix Y(X);
  Y.ColMeanCenter(nullptr);
  const double zero = zeroLength(Y);
  for (ULONG c = 1; c <= picks; ++c) {
    ULONG d = 1;
    float best = static_cast<float>(Y.RowSumSquare(1));
    for (ULONG r = 2; r <= m; ++r) {
      const float leverage = static_cast<float>(Y.RowSumSquare(r));
      if (leverage > best) {
        best = leverage;
        d = r;
      }
    }
    const double s = Y.RowSumSquare(d);
    // Past the rank every row is zero and has no direction to remove.
    if (s <= zero) {
      result->LimitSize(c - 1);
      break;
    }
    result->Set(c, static_cast<float>(d));
    removeDirection(Y, d, s);
  }
  return result;
}
