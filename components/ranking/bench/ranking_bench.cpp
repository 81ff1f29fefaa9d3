/*
 * Times the sample and variable selections on generated tables that are the same on every run,
 * since the generator starts from fixed seeds. The Kennard-Stone and Duplex runs share one table,
 * and the velmar run first copies it into that library's own matrix. The Fisher run builds a
 * separate table with three classes.
 */
#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <cstdint>
#include <memory>

#include "components/ranking/sample_selection.h"
#include "components/ranking/variable_selection.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/sample_selection.h"
#include "velmar/numerics/vector.h"

// Sample selection among 2,000 samples of 100 variables (a large spectral set), beside velmar's
// single-precision Kennard-Stone on the same values; Fisher weights for 20 of 1,000 variables.
namespace {

Eigen::MatrixXd table(int rows, int cols, std::uint32_t seed) {
  Eigen::MatrixXd X(rows, cols);
  for (int c = 0; c < cols; ++c)
    for (int r = 0; r < rows; ++r) {
      // Unsigned arithmetic wraps, so the sequence is well defined. The top 24 bits divided by
      // 2^24 give a value from 0 up to but not including 1, and each column is then shifted by
      // 0.01 times its index.
      seed = seed * 1664525u + 1013904223u;
      X(r, c) = static_cast<double>(seed >> 8) / 16777216.0 + 0.01 * c;
    }
  return X;
}

const Eigen::MatrixXd& samples() {
  static const Eigen::MatrixXd X = table(2000, 100, 7);
  return X;
}

void BM_KennardStone50(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ranking::SelectKS(samples(), 50).positions.data());
}

void BM_VelmarKennardStone50(benchmark::State& state) {
  const Eigen::MatrixXd& X = samples();
  // Matrix takes the column first and counts from 1. It is filled before the timed loop, so the
  // conversion is not measured.
  Matrix m(static_cast<ULONG>(X.cols()), static_cast<ULONG>(X.rows()));
  for (Eigen::Index c = 0; c < X.cols(); ++c)
    for (Eigen::Index r = 0; r < X.rows(); ++r)
      m.Set(static_cast<ULONG>(c + 1), static_cast<ULONG>(r + 1), static_cast<float>(X(r, c)));
  for (auto _ : state) {
    // Each iteration owns its result and frees it, so repeated runs do not pile up memory.
    std::unique_ptr<Vector> v(SelectKS(&m, 50));
    benchmark::DoNotOptimize(v.get());
  }
}

void BM_Duplex100And100(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ranking::SelectDuplex(samples(), 100, 100).positions.data());
}

void BM_FisherWeights20Of1000(benchmark::State& state) {
  const Eigen::MatrixXd X = table(500, 1000, 3);
  Eigen::VectorXd y(500);
  // Classes 0, 1 and 2 in turn: 167, 167 and 166 of the 500 rows.
  for (int i = 0; i < 500; ++i) y(i) = i % 3;
  // SelectFeatureWeight takes X by value and changes its copy, so every iteration starts from the
  // same table and the copying is part of the time.
  for (auto _ : state) benchmark::DoNotOptimize(ranking::SelectFeatureWeight(X, y, 20, 0).positions.data());
}

}  // namespace

BENCHMARK(BM_KennardStone50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VelmarKennardStone50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Duplex100And100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FisherWeights20Of1000)->Unit(benchmark::kMillisecond);
