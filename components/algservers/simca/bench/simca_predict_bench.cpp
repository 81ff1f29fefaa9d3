// A SIMCA prediction of 1000 new samples by 100 variables against a model of 2000 training
// samples in four classes of 500, ten factors, autoscaled per class: the class residual
// distances, probabilities, ranked classes and scores of every new sample. With
// SIMCA_BENCH_TABLES set to a folder the training table, its class values and the new samples
// are written there (raw doubles, row after row, after two 64-bit counts) for the reference
// runner of scripts/bench.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "components/algservers/simca/simca_numerics.h"
#include "components/algservers/simca/simca_predict.h"

namespace {

constexpr Eigen::Index kRows = 2000, kCols = 100, kClasses = 4, kNew = 1000;
constexpr unsigned kFactors = 10;

// Each class its own centre and a few dominant directions, plus noise; the new samples are drawn
// the same way, a quarter from each class.
void Classes(std::mt19937_64& gen, Eigen::Index rows, Eigen::MatrixXd& x, Eigen::VectorXd& classes,
             const std::vector<Eigen::MatrixXd>& shapes, const std::vector<Eigen::RowVectorXd>& centres) {
  std::normal_distribution<double> normal;
  auto random = [&](Eigen::Index r, Eigen::Index c) {
    return Eigen::MatrixXd(Eigen::MatrixXd::NullaryExpr(r, c, [&]() { return normal(gen); }));
  };
  const Eigen::Index per = rows / kClasses;
  x.resize(rows, kCols);
  classes.resize(rows);
  Eigen::VectorXd d(8);
  for (int a = 0; a < 8; ++a) d(a) = 6.0 * std::pow(0.7, a);
  for (Eigen::Index c = 0; c < kClasses; ++c) {
    x.middleRows(c * per, per) = random(per, 8) * d.asDiagonal() * shapes[size_t(c)] + 0.3 * random(per, kCols);
    x.middleRows(c * per, per).rowwise() += centres[size_t(c)];
    classes.segment(c * per, per).setConstant(double(c + 1));
  }
}

void Tables(Eigen::MatrixXd& train, Eigen::VectorXd& classes, Eigen::MatrixXd& fresh) {
  std::mt19937_64 gen(20261218);
  std::normal_distribution<double> normal;
  std::vector<Eigen::MatrixXd> shapes;
  std::vector<Eigen::RowVectorXd> centres;
  for (Eigen::Index c = 0; c < kClasses; ++c) {
    shapes.push_back(Eigen::MatrixXd::NullaryExpr(8, kCols, [&]() { return normal(gen); }));
    centres.push_back(2.0 * Eigen::RowVectorXd::NullaryExpr(kCols, [&]() { return normal(gen); }));
  }
  Eigen::VectorXd freshClasses;
  Classes(gen, kRows, train, classes, shapes, centres);
  Classes(gen, kNew, fresh, freshClasses, shapes, centres);
}

void Write(const Eigen::MatrixXd& x, const std::string& name) {
  const char* folder = std::getenv("SIMCA_BENCH_TABLES");
  if (!folder || !*folder) return;
  std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
  const uint64_t shape[2] = {uint64_t(x.rows()), uint64_t(x.cols())};
  out.write(reinterpret_cast<const char*>(shape), sizeof shape);
  const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> rows = x;
  out.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size() * sizeof(double)));
}

// The stored model of a run at F factors, every class at F, as the prediction server keeps it.
simca::SimcaPredictModel ModelOf(const simca::Run& run) {
  simca::SimcaPredictModel model;
  model.scaling = run.settings.scaling;
  model.scope = run.settings.scope;
  model.factors = run.factors;
  model.columns.assign(size_t(run.Variables()), true);
  for (simca::ClassModel c : run.classes) {
    c.x.resize(0, 0);
    c.optimal = kFactors;
    model.classes.push_back(std::move(c));
  }
  return model;
}

void BM_SimcaPredict1000(benchmark::State& state) {
  Eigen::MatrixXd train, fresh;
  Eigen::VectorXd classes;
  Tables(train, classes, fresh);
  Write(train, "simca_predict_train.bin");
  Write(classes, "simca_predict_classes.bin");
  Write(fresh, "simca_predict_new.bin");
  simca::Run run;
  std::string error;
  if (!simca::FitSimca(train, classes, {SCALING_AUTOSCALE, kFactors, 0.95f, SCOPE_LOCAL}, run, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const simca::SimcaPredictModel model = ModelOf(run);
  const Adjustment none;
  for (auto _ : state) {
    simca::SimcaPrediction done;
    if (!simca::PredictRows(model, none, fresh, 0.95f, false, done, error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(done.distances.data());
  }
}

}  // namespace

BENCHMARK(BM_SimcaPredict1000)->Unit(benchmark::kMillisecond)->UseRealTime();
