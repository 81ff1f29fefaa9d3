// What the PLS-DA servers take in: a model file (a data-store file of kind 4 read from the
// bytes) whose PLS-DA records are loaded as the prediction server loads them and asked to
// predict a fixed table with a class column holding model classes, a class the model lacks and
// a missing value; and a class column made of the first bytes, coded and run as the run server
// and its reload code it. A refusal says why; an answer has the shape of its table.
#include <algorithm>
#include <cmath>
#include <string>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "components/algservers/pls/plsda_predictor.h"
#include "components/algservers/pls/plsda_run.h"
#include "components/storvane/store_file.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/sound_store_header.h"
#include "interfaces/algservers/pls.h"
#include "shared/model_fb_reg.h"

namespace {

constexpr ULONG kMaxPredictedVars = 256;
constexpr ULONG kRows = 6;

double Cell(ULONG v, ULONG j) { return std::sin(0.7 * (j + 1.0) * (v + 1.0)) + j % 3; }

NVectorFloat* Table(ULONG vars, ULONG samples) {
  auto* b = new NVectorFloat(2, vars, samples);
  for (ULONG v = 0; v < vars; ++v)
    for (ULONG j = 0; j < samples; ++j) b->Set(float(Cell(v, j)), v, j);
  return b;
}

SAFEARRAY* Array(const Eigen::MatrixXd& m) {
  ULONG cols = 0, rows = 0;
  return MatrixToSafeArray(m, &cols, &rows);
}

// Both class tables at the chosen counts, at 1 and at a count no model has.
template <class Ask>
void AskTables(Eigen::Index classes, Eigen::Index samples, bool unmodelled, Ask ask) {
  for (double k : {0.0, 1.0, 255.0})
    for (unsigned which : {0u, 1u}) {
      Eigen::MatrixXd out;
      std::string error;
      if (!ask(which, Eigen::VectorXd::Constant(classes, k), out, error)) {
        fuzz::Require(!error.empty(), "a refused table says why");
        continue;
      }
      if (which == 0)
        fuzz::Require(out.rows() == samples && out.cols() == 2, "a best and next best class per sample");
      else
        fuzz::Require(out.rows() == classes + (unmodelled ? 1 : 0) && out.cols() == classes + 1,
                      "actual classes by predicted classes and no match");
    }
}

void Predict(ModelFBReg& record) {
  plsda::PlsDaPredictor predictor;
  std::string error;
  if (FAILED(predictor.Load(&record, error))) {
    fuzz::Require(!error.empty(), "a refused model says why");
    return;
  }
  const ULONG vars = std::max<ULONG>(1, record.GetXVarsTotal());
  if (vars > kMaxPredictedVars) return;
  SubsetTR subset;
  subset.SetDataRef(1, Table(vars, kRows));
  subset.SetDimRef(1, ExclusionMarks(vars, {}));
  Eigen::VectorXd column(kRows);
  column << record.GetCNameLong(1), 9, plsda::kNoClass, record.GetCNameLong(1), 0, -3;
  SAFEARRAY* classes = Array(column);
  for (SAFEARRAY* given : {classes, static_cast<SAFEARRAY*>(nullptr)}) {
    error.clear();
    if (FAILED(predictor.Predict(&subset, given, 0.95f, error))) {
      fuzz::Require(!error.empty(), "a refused prediction says why");
      continue;
    }
    for (unsigned which = 0; which <= 12; ++which)
      for (unsigned long c = 0; c <= (unsigned long)predictor.Classes(); ++c) {
        Eigen::MatrixXd out;
        error.clear();
        if (FAILED(predictor.Matrix(which, c, 0, out, error))) fuzz::Require(!error.empty(), "a refusal says why");
      }
    AskTables(predictor.Classes(), kRows, true, [&](unsigned which, const Eigen::VectorXd& k, Eigen::MatrixXd& out,
                                                    std::string& why) {
      SAFEARRAY* factors = Array(k);
      const HRESULT hr = predictor.Table(which == 0 ? PLSDA_PDT_CLASS_PREDICTED : PLSDA_PDT_MISCLASSIFICATION,
                                         factors, out, why);
      if (factors) SafeArrayDestroy(factors);
      return SUCCEEDED(hr);
    });
  }
  if (classes) SafeArrayDestroy(classes);
}

void walk(DetachedNode& node) {
  if (node.record && node.record->GetType() == kTypeModelFBReg) Predict(*static_cast<ModelFBReg*>(node.record));
  for (DetachedNode& child : node.children) walk(child);
}

// The first bytes as the class column of a run on a fixed table: 0xFF a missing value, else the
// byte mod 5.
void Run(const uint8_t* data, size_t size) {
  const Eigen::Index n = Eigen::Index(std::min<size_t>(size, 12));
  if (n < 2) return;
  RunInput input;
  input.x.resize(n, 4);
  input.classes.resize(n, 1);
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index v = 0; v < 4; ++v) input.x(i, v) = Cell(ULONG(v), ULONG(i)) + 0.1 * (data[i] % 7);
    input.classes(i, 0) = data[i] == 0xFF ? plsda::kNoClass : double(data[i] % 5);
  }
  plsda::DaRun run;
  std::string error;
  const pls::Settings settings{SCALING_MEAN_CENTER, 3, 0.95f, VALIDATING_NONE, 1};
  if (!plsda::FitDaRun(input, input.x, 1, settings, run, error)) {
    fuzz::Require(!error.empty() && run.Empty(), "a refused run says why and holds nothing");
    return;
  }
  fuzz::Require(run.classes.values.size() >= 2 && run.classes.sizes.sum() == double(n), "every sample in a class");
  AskTables(run.classes.values.size(), n, false,
            [&](unsigned which, const Eigen::VectorXd& k, Eigen::MatrixXd& out, std::string& why) {
              return plsda::DaClassTable(
                  run, which == 0 ? PLSDA_TABLE_CLASS_PREDICTED : PLSDA_TABLE_MISCLASSIFICATION, k, out, why);
            });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  Run(data, size);
  Bytes input = fuzz::WithSoundStoreHeader(data, size);
  ULONG kind = 0;
  DetachedNode tree;
  if (!DecodeStoreFile(input.data(), input.size(), &kind, &tree) || kind != kSvFileBinaryModel) return 0;
  walk(tree);
  return 0;
}
