// The servers' dense products as their code writes them (Eigen expressions, which the servers'
// build hands to the BLAS), each beside a plain one-thread dgemm of the same shapes: the
// distance tile of KNN, the thin products of the partial decomposition and a square product.
#include <benchmark/benchmark.h>

#include <cblas.h>

#include <Eigen/Dense>

#include "components/algservers/common/blas_threads.h"
#include "components/algservers/common/partial_decomposition.h"

namespace {

// (rows of a, inner, columns of b) of C = A B, or A B' where the code multiplies by a transpose.
struct Shape {
  Eigen::Index m, k, n;
  bool transposed;
};
constexpr Shape kShapes[] = {
    {256, 100, 256, true},     // KNN tile: a block of rows by a block of rows, transposed
    {2000, 1000, 22, false},   // a tall thin operand, the decomposition's block
    {1000, 1000, 1000, false}  // square
};

void Args(benchmark::internal::Benchmark* b) {
  for (int s = 0; s < int(std::size(kShapes)); ++s) b->Arg(s);
  b->Unit(benchmark::kMicrosecond);
}

void Label(benchmark::State& state, const Shape& s) {
  state.SetLabel(std::to_string(s.m) + "x" + std::to_string(s.k) + "x" + std::to_string(s.n) +
                 (s.transposed ? " (A B')" : "") + ", BLAS threads " + std::to_string(ServerBlasThreads()));
  state.counters["GFLOP/s"] = benchmark::Counter(2.0 * double(s.m * s.k * s.n), benchmark::Counter::kIsIterationInvariantRate,
                                                 benchmark::Counter::kIs1000);
}

void BM_ServerProduct(benchmark::State& state) {
  const Shape s = kShapes[state.range(0)];
  const Eigen::MatrixXd a = Eigen::MatrixXd::Random(s.m, s.k);
  const Eigen::MatrixXd b = s.transposed ? Eigen::MatrixXd::Random(s.n, s.k) : Eigen::MatrixXd::Random(s.k, s.n);
  Eigen::MatrixXd c(s.m, s.n);
  for (auto _ : state) {
    if (s.transposed)
      c.noalias() = a * b.transpose();
    else
      c.noalias() = a * b;
    benchmark::DoNotOptimize(c.data());
  }
  Label(state, s);
}
BENCHMARK(BM_ServerProduct)->Apply(Args);

void BM_PlainDgemm(benchmark::State& state) {
  const Shape s = kShapes[state.range(0)];
  const Eigen::MatrixXd a = Eigen::MatrixXd::Random(s.m, s.k);
  const Eigen::MatrixXd b = s.transposed ? Eigen::MatrixXd::Random(s.n, s.k) : Eigen::MatrixXd::Random(s.k, s.n);
  Eigen::MatrixXd c(s.m, s.n);
  const int m = int(s.m), k = int(s.k), n = int(s.n);
  for (auto _ : state) {
    cblas_dgemm(CblasColMajor, CblasNoTrans, s.transposed ? CblasTrans : CblasNoTrans, m, n, k, 1.0, a.data(), m,
                b.data(), int(b.rows()), 0.0, c.data(), m);
    benchmark::DoNotOptimize(c.data());
  }
  Label(state, s);
}
BENCHMARK(BM_PlainDgemm)->Apply(Args);

// The decomposition's thin product by blocks of rows, against one dgemm of the whole.
void BM_ServerThinProduct(benchmark::State& state) {
  const Eigen::MatrixXd x = Eigen::MatrixXd::Random(2000, 1000), v = Eigen::MatrixXd::Random(1000, 22);
  for (auto _ : state) benchmark::DoNotOptimize(ThinProduct(x, v).data());
  Label(state, kShapes[1]);
}
BENCHMARK(BM_ServerThinProduct)->Unit(benchmark::kMicrosecond);

}  // namespace
