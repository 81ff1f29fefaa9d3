// What the PCR and PLS prediction servers take in from a model file: a data-store file of kind
// 4 read from the bytes, every regression model record in it loaded as the servers load it
// (with an adjustment to its own spectra when it keeps them), asked to predict a fixed table
// with every model Y matched, and to answer every prediction matrix. A refused model says why;
// an accepted one answers with a matrix of a known shape or a text.
#include <algorithm>
#include <cmath>
#include <string>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "components/algservers/regression/regression_predictor.h"
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "shared/model_fb_reg.h"

namespace {

// Wider models are read but not predicted: the table would only make the run long.
constexpr ULONG kMaxPredictedVars = 256;
constexpr ULONG kRows = 5;

NVectorFloat* Table(ULONG vars, ULONG samples) {
  auto* b = new NVectorFloat(2, vars, samples);
  for (ULONG v = 0; v < vars; ++v)
    for (ULONG j = 0; j < samples; ++j) b->Set(float(std::sin(0.7 * (j + 1.0) * (v + 1.0)) + j % 3), v, j);
  return b;
}

void AskEverything(const RegressionPredictor& predictor, ULONG ys, ULONG vars) {
  for (unsigned which = 0; which <= 12; ++which)
    for (ULONG y = 0; y <= ys; ++y)
      for (unsigned k : {0u, 1u, 2u, 255u}) {
        Eigen::MatrixXd out;
        std::string error;
        if (FAILED(predictor.Matrix(which, y, k, out, error))) {
          fuzz::Require(!error.empty(), "a refused request says why");
          continue;
        }
        fuzz::Require(y < ys || which == 8, "no Y beyond the model's is answered");
        fuzz::Require(out.rows() == Eigen::Index(kRows) || out.rows() <= 8 || out.cols() <= Eigen::Index(vars),
                      "rows of the samples, or a summary");
      }
}

void Predict(ModelFBReg& record) {
  const ULONG algo = record.GetModelType();
  RegressionPredictor predictor(algo, algo == kAlgoPLS ? "PLS" : "PCR");
  std::string error;
  if (FAILED(predictor.LoadRecord(&record, 0, 0, 1e-4f, 0, nullptr, error))) {
    fuzz::Require(!error.empty(), "a refused model says why");
    return;
  }
  // The adjustment to the model's own spectra, when it keeps them.
  if (NVectorFloat* spectra = record.GetMember(kFBRegAdjustSpectra); spectra && spectra->NumDimensions() == 2) {
    Eigen::MatrixXd rows(spectra->DimensionSize(1), spectra->DimensionSize(0));
    for (Eigen::Index r = 0; r < rows.rows(); ++r)
      for (Eigen::Index c = 0; c < rows.cols(); ++c) rows(r, c) = spectra->Get(ULONG(c), ULONG(r));
    ULONG cols = 0, count = 0;
    SAFEARRAY* block = MatrixToSafeArray(rows, &cols, &count);
    for (ULONG type = 1; block && type <= 4; ++type) {
      error.clear();
      if (FAILED(predictor.LoadRecord(&record, type, 2, 1e-4f, count, block, error)))
        fuzz::Require(!error.empty(), "a refused adjustment says why");
    }
    if (block) SafeArrayDestroy(block);
  }
  const ULONG vars = std::max<ULONG>(1, record.GetXVarsTotal()), ys = record.GetNumYs();
  if (vars > kMaxPredictedVars) return;
  SubsetTR subset;
  subset.SetDataRef(1, Table(vars, kRows));
  subset.SetDimRef(1, ExclusionMarks(vars, {}));
  subset.SetDataRef(3, Table(2, kRows));
  Eigen::VectorXd match = Eigen::VectorXd::Ones(ys);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* array = ys ? MatrixToSafeArray(match, &cols, &rows) : nullptr;
  error.clear();
  if (FAILED(predictor.PredictSubset(&subset, 0.95f, array, error)))
    fuzz::Require(!error.empty(), "a refused prediction says why");
  else
    AskEverything(predictor, ys, vars);
  if (array) SafeArrayDestroy(array);
}

void walk(DetachedNode& node) {
  if (node.record && node.record->GetType() == kTypeModelFBReg) Predict(*static_cast<ModelFBReg*>(node.record));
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
