/*
 * Times XtX and AB with Matrix and with Eigen on identical inputs. Both sides draw from the same
 * generator in the same order, so a shared seed gives equal tables, and Eigen runs once per
 * precision through the template argument.
 */
#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <cstdint>

#include "velmar/numerics/matrix.h"

// XtX and AB of a 2000-row x 1000-column table against Eigen's own product on the same values,
// in double and in float.
namespace {

constexpr ULONG kRows = 2000;
constexpr ULONG kCols = 1000;

// Yields values from -0.5 up to but not including 0.5 and advances the caller's seed, so
// successive calls continue one sequence.
float next(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
}

void fillTable(Matrix& m, uint32_t seed) {
  for (ULONG c = 0; c < m.GetCols(); ++c) {
    MatrixColumn col = m.Column(c);
    for (ULONG r = 0; r < m.GetRows(); ++r) col[r] = next(seed);
  }
}

// Must fill column by column like fillTable; another order would put the same numbers in different
// places.
template <class M>
M eigenTable(Eigen::Index rows, Eigen::Index cols, uint32_t seed) {
  M m(rows, cols);
  for (Eigen::Index c = 0; c < cols; ++c)
    for (Eigen::Index r = 0; r < rows; ++r) m(r, c) = next(seed);
  return m;
}

void BM_MatrixMTm(benchmark::State& state) {
  Matrix x(kCols, kRows, false), g(false);
  fillTable(x, 1);
  for (auto _ : state) {
    g.mTm(&x);
    benchmark::DoNotOptimize(g.Get(1, 1));
  }
}

void BM_MatrixMul(benchmark::State& state) {
  Matrix a(kCols, kRows, false), b(kCols, kCols, false), r(false);
  fillTable(a, 1);
  fillTable(b, 2);
  for (auto _ : state) {
    r.Mul(&a, &b);
    benchmark::DoNotOptimize(r.Get(1, 1));
  }
}

template <class M>
void BM_EigenXtX(benchmark::State& state) {
  M x = eigenTable<M>(kRows, kCols, 1), g(kCols, kCols);
  for (auto _ : state) {
    // noalias lets Eigen write straight into g without a temporary, which is valid because g does
    // not overlap x.
    g.noalias() = x.transpose() * x;
    benchmark::DoNotOptimize(g.data());
  }
}

template <class M>
void BM_EigenAB(benchmark::State& state) {
  M a = eigenTable<M>(kRows, kCols, 1), b = eigenTable<M>(kCols, kCols, 2), r(kRows, kCols);
  for (auto _ : state) {
    // A plain evaluation takes 2000 x 1000 x 1000 = 2 billion multiply-adds.
    r.noalias() = a * b;
    benchmark::DoNotOptimize(r.data());
  }
}

}  // namespace

BENCHMARK(BM_MatrixMTm)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_EigenXtX, Eigen::MatrixXd)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_EigenXtX, Eigen::MatrixXf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatrixMul)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_EigenAB, Eigen::MatrixXd)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_EigenAB, Eigen::MatrixXf)->Unit(benchmark::kMillisecond);
