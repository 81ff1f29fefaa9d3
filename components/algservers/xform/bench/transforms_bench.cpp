#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Sparse>

#include <cstdint>
#include <vector>

#include "components/algservers/xform/transforms.h"

// SNV, the first derivative (window 11) and MSC of 10,000 samples by 1,000 variables, each beside
// the same arithmetic written as plain Eigen expressions, the way a user of Eigen would write it.
// Every iteration starts again from the same rows; the copy is not timed.
namespace {

constexpr int kRows = 10000;
constexpr int kCols = 1000;
constexpr int kWindow = 11;

const Eigen::MatrixXd& Spectra() {
  static const Eigen::MatrixXd x = [] {
    Eigen::MatrixXd m(kRows, kCols);
    uint32_t seed = 7;
    for (int c = 0; c < kCols; ++c)
      for (int r = 0; r < kRows; ++r) {
        seed = seed * 1664525u + 1013904223u;
        m(r, c) = 1.0 + 0.001 * c + double(seed >> 8) / 16777216.0;
      }
    return m;
  }();
  return x;
}

template <class Work>
void Timed(benchmark::State& state, Work work) {
  Eigen::MatrixXd x;
  for (auto _ : state) {
    state.PauseTiming();
    x = Spectra();
    state.ResumeTiming();
    work(x);
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}

void BM_Snv(benchmark::State& state) {
  Timed(state, [](Eigen::MatrixXd& x) { benchmark::DoNotOptimize(xform::Snv(x)); });
}

void BM_SnvPlainEigen(benchmark::State& state) {
  Timed(state, [](Eigen::MatrixXd& x) {
    const Eigen::VectorXd mean = x.rowwise().mean();
    x.colwise() -= mean;
    const Eigen::VectorXd sd = (x.rowwise().squaredNorm() / double(x.cols() - 1)).cwiseSqrt();
    x = x.array().colwise() / sd.array();
  });
}

void BM_FirstDerivative(benchmark::State& state) {
  Timed(state, [](Eigen::MatrixXd& x) { xform::SavitzkyGolay(x, kWindow, xform::SgOutput::First); });
}

// The interior of the same derivative: the centre weights k / Σk² of the quadratic fit, as a sum
// of shifted column blocks (the edges, 10 of 1,000 columns, left out).
void BM_FirstDerivativePlainEigen(benchmark::State& state) {
  const int h = kWindow / 2;
  double norm = 0;
  for (int k = -h; k <= h; ++k) norm += double(k * k);
  Timed(state, [&](Eigen::MatrixXd& x) {
    const Eigen::Index inner = x.cols() - 2 * h;
    Eigen::MatrixXd out = Eigen::MatrixXd::Zero(x.rows(), x.cols());
    for (int k = -h; k <= h; ++k)
      if (k != 0) out.middleCols(h, inner) += (double(k) / norm) * x.middleCols(h + k, inner);
    x.swap(out);
  });
}

// The same interior as one product with a banded sparse matrix of the weights.
void BM_FirstDerivativeSparseEigen(benchmark::State& state) {
  const int h = kWindow / 2;
  double norm = 0;
  for (int k = -h; k <= h; ++k) norm += double(k * k);
  std::vector<Eigen::Triplet<double>> weights;
  for (int j = h; j < kCols - h; ++j)
    for (int k = -h; k <= h; ++k)
      if (k != 0) weights.emplace_back(j + k, j, double(k) / norm);
  Eigen::SparseMatrix<double> band(kCols, kCols);
  band.setFromTriplets(weights.begin(), weights.end());
  Timed(state, [&](Eigen::MatrixXd& x) {
    Eigen::MatrixXd out = x * band;
    x.swap(out);
  });
}

void BM_Msc(benchmark::State& state) {
  const Eigen::RowVectorXd ideal = Spectra().colwise().mean();
  const std::vector<Eigen::Index> all;
  Timed(state, [&](Eigen::MatrixXd& x) { benchmark::DoNotOptimize(xform::Msc(x, ideal, all)); });
}

void BM_MscPlainEigen(benchmark::State& state) {
  const Eigen::RowVectorXd ideal = Spectra().colwise().mean();
  Timed(state, [&](Eigen::MatrixXd& x) {
    const Eigen::RowVectorXd centred = ideal.array() - ideal.mean();
    const Eigen::VectorXd b = x * centred.transpose() / centred.squaredNorm();
    const Eigen::VectorXd a = x.rowwise().mean() - b * ideal.mean();
    x = (x.colwise() - a).array().colwise() / b.array();
  });
}

// Linear in the row length: 100 rows of 1,000 and of 10,000 variables.
void BM_Whittaker(benchmark::State& state) {
  Eigen::MatrixXd rows = Spectra().topLeftCorner(100, 1000);
  if (state.range(0) > 1000) rows = rows.replicate(1, int(state.range(0) / 1000));
  Eigen::MatrixXd x;
  for (auto _ : state) {
    state.PauseTiming();
    x = rows;
    state.ResumeTiming();
    xform::WhittakerBaseline(x, 1e5, 0.01);
    benchmark::DoNotOptimize(x.data());
  }
}

BENCHMARK(BM_Snv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnvPlainEigen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstDerivative)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstDerivativePlainEigen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstDerivativeSparseEigen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Msc)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MscPlainEigen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Whittaker)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
