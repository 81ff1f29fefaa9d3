// A leave-one-out run of 2000 samples by 100 variables (4 classes, kmax 10) and 1000 predictions
// against those 2000. The reference is what a user would otherwise pick, scikit-learn's
// brute-force NearestNeighbors.kneighbors with numpy votes on the same data
// (scripts/bench_reference/knn_neighbours.py), on one thread.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <utility>

#include "components/algservers/knn/knn_numerics.h"
#include "components/algservers/knn/knn_run.h"

namespace {

// Four groups shifted along the first variable over uniform noise, from a 64-bit linear
// congruential generator the reference script repeats bit for bit.
Eigen::MatrixXd BenchData(Eigen::Index n, Eigen::Index d, uint64_t seed, Eigen::VectorXd& classes) {
  Eigen::MatrixXd x(n, d);
  classes.resize(n);
  uint64_t state = seed;
  for (Eigen::Index i = 0; i < n; ++i) {
    classes(i) = double(i % 4 + 1);
    for (Eigen::Index k = 0; k < d; ++k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      x(i, k) = static_cast<double>(state >> 11) * 0x1.0p-53 + (k == 0 ? 0.5 * double(i % 4) : 0.0);
    }
  }
  return x;
}

void BM_KnnRun(benchmark::State& state) {
  Eigen::VectorXd classes;
  const Eigen::MatrixXd x = BenchData(2000, 100, 12345, classes);
  const Eigen::RowVectorXd offset = Eigen::RowVectorXd::Zero(100), factor = Eigen::RowVectorXd::Ones(100);
  for (auto _ : state) {
    // The server moves its arrays into the run; the copies the benchmark needs are not timed.
    state.PauseTiming();
    Eigen::MatrixXd transformed = x, scaled = x;
    state.ResumeTiming();
    knn::KnnRun run;
    std::string error;
    benchmark::DoNotOptimize(
        knn::FitRun(std::move(transformed), std::move(scaled), offset, factor, classes, 0, 10, run, error));
  }
}
BENCHMARK(BM_KnnRun)->Unit(benchmark::kMillisecond);

void BM_KnnPredict(benchmark::State& state) {
  Eigen::VectorXd classes, unused;
  const Eigen::MatrixXd train = BenchData(2000, 100, 12345, classes);
  const Eigen::MatrixXd queries = BenchData(1000, 100, 777, unused);
  knn::ClassTable table;
  std::string error;
  knn::MakeClassTable(classes, table, error);
  for (auto _ : state) {
    knn::Neighbours nb;
    Eigen::MatrixXd nearest;
    knn::QueryNeighbours(train, classes, table, queries, 5, nb, nearest);
    Eigen::VectorXd votes(queries.rows());
    for (Eigen::Index r = 0; r < queries.rows(); ++r) votes(r) = knn::Vote(nb, r, 5, classes);
    benchmark::DoNotOptimize(votes.data());
  }
}
BENCHMARK(BM_KnnPredict)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
