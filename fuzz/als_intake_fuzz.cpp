// What the ALS servers take in: a stored run's arrays, of any type, shape and length, handed
// over with the data they are said to belong to, the parts of a stored model that new samples
// are resolved against, and a model file read into the data store, loaded by the prediction
// server and asked to predict. A refused intake says why and keeps nothing; an accepted one
// answers every request with a matrix of its shape or a text.
#include <algorithm>
#include <cstring>

#include "components/algservers/als/als_prediction.h"
#include "components/algservers/als/als_reload.h"
#include "components/algservers/als/als_servers.h"
#include "components/algservers/common/server_arrays.h"
#include "fuzz/als_intake_format.h"
#include "fuzz/array_bytes.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/server_model_intake.h"
#include "interfaces/algservers/als.h"
#include "shared/model_als.h"
#include "shared/n_mark.h"

namespace {

namespace fmt = als_intake_format;

SAFEARRAY* ArrayAt(const uint8_t*& data, size_t& size) {
  return fuzz::ArrayFromBytes(data, size, fmt::kMaxElements);
}

void Destroy(SAFEARRAY* a) { fuzz::DestroyArray(a); }

void AskEverything(als::AlsRun& run) {
  const Eigen::Index n = run.x.rows(), m = run.x.cols(), max = run.settings.maxSources;
  for (unsigned which = 0; which <= 10; ++which)
    for (unsigned s = 0; s <= unsigned(max) + 1; ++s) {
      Eigen::MatrixXd out;
      std::string error;
      if (!als::ResultMatrix(run, which, s, out, error)) {
        fuzz::Require(!error.empty(), "a refused request says why");
        continue;
      }
      fuzz::Require(which <= 2 || which == 9 || s <= unsigned(max), "no count beyond the maximum is answered");
      fuzz::Require(out.rows() == n || out.rows() == m || out.rows() == max, "rows of the data or the sources");
      fuzz::Require(run.current >= 1 && run.current <= max, "the current count fits the run");
    }
}

// A model from the parts given, then the prediction of X.
void Predict(const Eigen::MatrixXd& x, uint8_t parts, const uint8_t*& data, size_t& size) {
  SAFEARRAY* given[fmt::kModelParts] = {};
  for (int k = 0; k < fmt::kModelParts; ++k)
    if (parts & (1 << k)) given[k] = ArrayAt(data, size);
  const ULONG m = ULONG(x.cols());
  const ULONG s = given[0] && given[0]->cDims == 1 ? std::max<ULONG>(1, given[0]->rgsabound[0].cElements / m) : 1;
  als::PredictionModel model;
  Eigen::MatrixXd offset, factor;
  std::string error;
  model.nonNegAmounts = parts & 8;
  model.closeAmounts = parts & 16;
  const bool read = SUCCEEDED(SafeArrayToMatrix(given[0], s, m, model.profiles, error)) &&
                    SUCCEEDED(SafeArrayToMatrix(given[1], 1, m, offset, error)) &&
                    SUCCEEDED(SafeArrayToMatrix(given[2], 1, m, factor, error));
  for (SAFEARRAY* a : given) Destroy(a);
  if (!read || !model.profiles.allFinite() || !offset.allFinite() || !factor.allFinite() ||
      (factor.array() == 0).any())
    return;
  model.offset = offset.col(0).transpose();
  model.factor = factor.col(0).transpose();
  Eigen::MatrixXd samples = x;
  if (!als::PreprocessForModel(model, samples, error)) {
    fuzz::Require(!error.empty(), "a refused prediction says why");
    return;
  }
  // Profiles beyond the single-precision range make no sense as a model; the solve must still
  // give one amount per sample and source.
  als::Prediction out;
  als::PredictAmounts(model, samples, out);
  fuzz::Require(out.amounts.rows() == x.rows() && out.amounts.cols() == model.profiles.cols(), "amounts per sample");
  if (model.nonNegAmounts && out.amounts.allFinite() && !model.closeAmounts)
    fuzz::Require(out.amounts.minCoeff() >= 0, "non-negative amounts");
}

// The X variables a model's samples carry: its column map's, else its profiles'.
ULONG ModelWidth(ModelALS& model) {
  if (NMark* bitmap = model.GetColumnBitmap(); bitmap && bitmap->NumDimensions() == 1) return bitmap->DimensionSize(0);
  NVectorFloat* p = model.GetMember(kAlsProfiles);
  return p && p->NumDimensions() == 2 ? p->DimensionSize(1) : 1;
}

// Every ALS model of a model file loaded by the prediction server and asked to resolve made
// samples: amounts, residuals and reconstruction of one row per sample.
void PredictFromFile(const uint8_t* data, size_t size) {
  IShareData* sv = fuzz::ProcessStore();
  IUnknown* made = als::NewAlsPredictServer();
  IUALSPredict* server = nullptr;
  if (!sv || !made || FAILED(made->QueryInterface(IID_IUALSPredict, reinterpret_cast<void**>(&server)))) {
    if (made) made->Release();
    return;
  }
  made->Release();
  const STOR_VANE_ID root = fuzz::ReadModelFile(sv, data, size);
  if (root)
    fuzz::ForEachRecord(sv, root, kTypeModelALS, 4, [&](STOR_VANE_ID node, TagRef* record) {
      if (FAILED(server->LoadModel(node))) return;
      auto& model = *static_cast<ModelALS*>(record);
      const Eigen::Index width = std::min<Eigen::Index>(ModelWidth(model), 4 * fmt::kMaxVariables);
      STOR_VANE_ID samples = 0;
      const STOR_VANE_ID subset = fuzz::PushSamples(sv, fmt::Data(6, width), samples);
      if (SUCCEEDED(server->PredictNode(subset))) {
        for (BYTE which = 0; which <= 2; ++which) {
          Eigen::MatrixXd out;
          fuzz::Require(fuzz::PredictMatrix(server, which, out) && out.rows() == 6, "a row per sample");
        }
      }
      sv->DeleteNode(samples);
    });
  if (root) sv->DeleteNode(root);
  server->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size < fmt::kHeader) return 0;
  const Eigen::Index n = 2 + data[0] % (fmt::kMaxSamples - 1), m = 1 + data[1] % fmt::kMaxVariables;
  als::RunSettings settings;
  settings.maxSources = data[2];
  const unsigned count = data[3];
  const uint8_t mask = data[4], flags = data[5], model = data[7];
  settings.fromColumns = flags & 1;
  settings.constraints = {bool(flags & 2), bool(flags & 4), bool(flags & 8), bool(flags & 16), (flags >> 5) % 3};
  settings.stop = {20, 0.1};
  Eigen::MatrixXd x = fmt::Data(n, m);
  if (data[6] & 1) x(n / 2, m / 2) = 1e38;
  const bool modelFile = data[6] & 2;
  data += fmt::kHeader;
  size -= fmt::kHeader;
  if (modelFile) {
    PredictFromFile(data, size);
    return 0;
  }
  SAFEARRAY* given[fmt::kReloadArrays] = {};
  for (int k = 0; k < fmt::kReloadArrays; ++k)
    if (mask & (1 << k)) given[k] = ArrayAt(data, size);
  als::AlsRun run;
  run.current = 300;  // a sentinel no reload makes
  std::string error;
  if (SUCCEEDED(als::ReloadFromArrays(x, settings, {given[0], given[1], given[2], given[3], given[4]}, count, run,
                                      error))) {
    fuzz::Require(run.settings.maxSources >= 1 && run.settings.maxSources <= std::min(n, m), "the sources fit the data");
    AskEverything(run);
  } else {
    fuzz::Require(!error.empty() && run.current == 300, "a refused reload says why and keeps nothing");
  }
  for (SAFEARRAY* a : given) Destroy(a);
  if (model & 0x80) Predict(x, model, data, size);
  return 0;
}
