// What the SIMCA prediction server takes in from a model file: a data-store file of kind 4 read
// from the bytes, every SIMCA model record in it read as the server reads it, and an accepted
// model asked to predict a fixed table, with and without the augment, and to answer every
// prediction matrix, the misclassification table and a global projection. A refused model says
// why; an accepted one answers with a matrix of a known shape or a text.
#include <algorithm>
#include <string>

#include "components/algservers/simca/simca_predict.h"
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "interfaces/algservers/simca.h"
#include "shared/model_simca.h"

namespace {

// Wider models are read but not predicted: the table would only make the run long.
constexpr size_t kMaxPredictedVars = 256;
constexpr Eigen::Index kRows = 5;

Eigen::MatrixXd Table(Eigen::Index n, Eigen::Index m) {
  Eigen::MatrixXd x(n, m);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < m; ++j) x(i, j) = std::sin(0.7 * double(i + 1) * double(j + 1)) + double(i % 3);
  return x;
}

void Answers(const simca::SimcaPredictModel& model, const simca::SimcaPrediction& done) {
  const Adjustment none;
  const auto classes = unsigned(model.classes.size());
  for (unsigned item = 0; item <= 11; ++item)
    for (unsigned c : {0u, 1u, classes, classes + 1}) {
      Eigen::MatrixXd out;
      std::string error;
      if (!simca::PredictMatrix(model, done, none, item, c, out, error)) {
        fuzz::Require(!error.empty(), "a refused request says why");
        continue;
      }
      fuzz::Require(out.rows() == kRows || out.rows() == 2 || out.rows() == Eigen::Index(classes),
                    "rows of the samples, of the classes, or a summary");
    }
  Eigen::VectorXd actual(kRows);
  for (Eigen::Index i = 0; i < kRows; ++i) actual(i) = double(1 + i % 4);
  Eigen::MatrixXd table;
  std::string error;
  fuzz::Require(simca::Misclassifications(model, done, actual, table, error) && table.rows() == classes + 1 &&
                    table.sum() == double(kRows),
                "every sample counts once in the table");
  const Eigen::Index m = model.Variables();
  Eigen::MatrixXd projected, loadings = Eigen::MatrixXd::Identity(m, 3);
  fuzz::Require(simca::GlobalScores(done, Eigen::RowVectorXd::Zero(m), Eigen::RowVectorXd::Ones(m), loadings,
                                    projected, error) && projected.rows() == kRows,
                "the projection has a row per sample");
}

void Predict(const simca::SimcaPredictModel& model) {
  if (model.columns.size() > kMaxPredictedVars) return;
  Eigen::Index kept = 0;
  for (bool c : model.columns) kept += c ? 1 : 0;
  const Eigen::MatrixXd full = Table(kRows, Eigen::Index(model.columns.size()));
  Eigen::MatrixXd rows(kRows, kept);
  for (size_t v = 0, c = 0; v < model.columns.size(); ++v)
    if (model.columns[v]) rows.col(Eigen::Index(c++)) = full.col(Eigen::Index(v));
  for (bool augment : {false, true}) {
    simca::SimcaPrediction done;
    std::string error;
    if (!simca::PredictRows(model, Adjustment(), rows, 0.95f, augment, done, error)) {
      fuzz::Require(!error.empty(), "a refused prediction says why");
      continue;
    }
    Answers(model, done);
  }
}

void walk(DetachedNode& node) {
  if (node.record && node.record->GetType() == kTypeModelSIMCA) {
    simca::SimcaPredictModel model;
    std::string error;
    const auto& record = *static_cast<ModelSIMCA*>(node.record);
    if (simca::ReadPredictModel(record, model, error)) {
      Eigen::MatrixXd spectra;
      Eigen::VectorXd classes;
      simca::AdjustmentSpectra(record, model, spectra, classes);
      fuzz::Require(spectra.rows() == classes.size(), "one class value per adjustment row");
      Predict(model);
    } else {
      fuzz::Require(!error.empty(), "a refused model says why");
    }
  }
  for (DetachedNode& child : node.children) walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  Bytes input = fuzz::WithSoundStoreHeader(data, size);
  ULONG kind = 0;
  DetachedNode tree;
  if (!DecodeStoreFile(input.data(), input.size(), &kind, &tree) || kind != kSvFileBinaryModel) return 0;
  walk(tree);
  return 0;
}
