/*
 * Times Adjustment::Fit against hand-written Eigen decompositions on one shared pair of random
 * blocks. The blocks are built on first use, before the timed loop starts. Both sides solve for
 * the correction and then apply it to the transfer rows, so the pairs of timings cover the same
 * work.
 */
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/QR>

#include <algorithm>
#include <string>

#include "components/algservers/common/adjustment.h"

// Direct and piecewise standardisation of 50 transfer rows over 1,000 variables, each beside the
// same solve written as Eigen complete orthogonal decompositions with the same tolerance: the
// transfer matrix fitted and the transfer rows corrected.
namespace {

// Fewer rows than variables sends the direct fit down the wide branch of PseudoInverseSolve, while
// the piecewise windows of at most 31 columns take the tall one.
constexpr Eigen::Index kRows = 50;
constexpr Eigen::Index kVars = 1000;
constexpr Eigen::Index kWindow = 15;
constexpr double kTolerance = 1e-4;

struct Blocks {
  Eigen::MatrixXd model, transfer;
  // Model values lie between 1 and 3; the transfer rows are 5% larger plus noise of at most 0.01.
  // The fixed seed keeps the blocks the same for both sides.
  Blocks() {
    std::srand(7);
    model = Eigen::MatrixXd::Random(kRows, kVars).array() + 2.0;
    transfer = model * 1.05 + Eigen::MatrixXd::Random(kRows, kVars) * 0.01;
  }
};

const Blocks& blocks() {
  static const Blocks b;
  return b;
}

void Fit(benchmark::State& state, MvADJUST type) {
  const Blocks& b = blocks();
  AdjustmentInput in;
  in.type = type;
  in.model = &b.model;
  in.transfer = &b.transfer;
  in.window = unsigned(kWindow);
  in.tolerance = kTolerance;
  std::string error;
  for (auto _ : state) {
    // A new object per iteration, so the timing includes its allocations.
    Adjustment adjustment;
    if (!adjustment.Fit(in, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(adjustment.Corrected().data());
  }
}

void BM_DirectStandardisation(benchmark::State& state) { Fit(state, MvADJUST_DIRECT); }
BENCHMARK(BM_DirectStandardisation)->Unit(benchmark::kMillisecond);

void BM_DirectEigenCOD(benchmark::State& state) {
  const Blocks& b = blocks();
  for (auto _ : state) {
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod;
    // Must precede compute, which uses the threshold to settle the rank.
    cod.setThreshold(kTolerance);
    cod.compute(b.transfer);
    const Eigen::MatrixXd f = cod.solve(b.model);
    Eigen::MatrixXd corrected = b.transfer * f;
    benchmark::DoNotOptimize(corrected.data());
  }
}
BENCHMARK(BM_DirectEigenCOD)->Unit(benchmark::kMillisecond);

void BM_PiecewiseStandardisation(benchmark::State& state) { Fit(state, MvADJUST_PIECEWISE); }
BENCHMARK(BM_PiecewiseStandardisation)->Unit(benchmark::kMillisecond);

void BM_PiecewiseEigenCOD(benchmark::State& state) {
  const Blocks& b = blocks();
  for (auto _ : state) {
    Eigen::MatrixXd corrected(kRows, kVars);
    for (Eigen::Index j = 0; j < kVars; ++j) {
      // The same clipped windows as Adjustment::Fit: 16 columns at j = 0, 31 in the middle.
      const Eigen::Index first = std::max<Eigen::Index>(0, j - kWindow);
      const Eigen::Index width = std::min<Eigen::Index>(kVars - 1, j + kWindow) - first + 1;
      Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod;
      cod.setThreshold(kTolerance);
      cod.compute(b.transfer.middleCols(first, width));
      const Eigen::VectorXd c = cod.solve(b.model.col(j));
      corrected.col(j).noalias() = b.transfer.middleCols(first, width) * c;
    }
    benchmark::DoNotOptimize(corrected.data());
  }
}
BENCHMARK(BM_PiecewiseEigenCOD)->Unit(benchmark::kMillisecond);

}  // namespace
