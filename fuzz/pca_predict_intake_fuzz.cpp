// What the PCA prediction server takes in from a model file: a data-store file of kind 4 read
// from the bytes, every PCA model record in it read as the server reads it, and an accepted
// model asked to predict a fixed table and answer every prediction matrix. A refused model says
// why; an accepted one answers with a matrix of a known shape or a text.
#include <algorithm>
#include <string>

#include "components/algservers/pca/pca_predict.h"
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "shared/model_pca.h"

namespace {

// Wider models are read but not predicted: the table would only make the run long.
constexpr size_t kMaxPredictedVars = 256;

Eigen::MatrixXd Table(Eigen::Index n, Eigen::Index m) {
  Eigen::MatrixXd x(n, m);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < m; ++j) x(i, j) = std::sin(0.7 * double(i + 1) * double(j + 1)) + double(i % 3);
  return x;
}

void Predict(const pca::PcaPredictModel& model) {
  if (model.columns.size() > kMaxPredictedVars) return;
  Eigen::Index kept = 0;
  for (bool c : model.columns) kept += c ? 1 : 0;
  const Eigen::MatrixXd full = Table(5, Eigen::Index(model.columns.size()));
  Eigen::MatrixXd rows(5, kept);
  for (size_t v = 0, c = 0; v < model.columns.size(); ++v)
    if (model.columns[v]) rows.col(Eigen::Index(c++)) = full.col(Eigen::Index(v));
  Adjustment none;
  pca::PcaPrediction done;
  std::string error;
  for (bool augment : {false, true}) {
    error.clear();
    if (!pca::PredictRows(model, none, rows, 0.95f, augment, done, error)) {
      fuzz::Require(!error.empty(), "a refused prediction says why");
      continue;
    }
    const Eigen::Index f = model.loadings.cols();
    for (unsigned which = 0; which <= 19; ++which)
      for (unsigned k : {0u, 1u, unsigned(f), unsigned(f) + 1}) {
        Eigen::MatrixXd out;
        error.clear();
        if (!pca::PredictMatrix(model, done, none, which, k, out, error)) {
          fuzz::Require(!error.empty(), "a refused request says why");
          continue;
        }
        fuzz::Require(out.rows() == 5 || out.rows() == 1 || out.rows() == 2, "rows of the samples, or a summary");
      }
  }
}

void walk(DetachedNode& node) {
  if (node.record && node.record->GetType() == kTypeModelPCA) {
    pca::PcaPredictModel model;
    std::string error;
    if (pca::ReadPredictModel(*static_cast<ModelPCA*>(node.record), model, error))
      Predict(model);
    else
      fuzz::Require(!error.empty(), "a refused model says why");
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
