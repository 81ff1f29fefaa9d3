// What the PCA run server's reloads take in: a stored result's arrays, of any type, shape and
// length, handed over with the data they are said to belong to. A refused intake says why and
// changes nothing; an accepted one answers every request with a matrix of its shape or a text.
#include <cstring>

#include "components/algservers/pca/pca_answers.h"
#include "components/algservers/pca/pca_reload.h"
#include "fuzz/array_bytes.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/pca_reload_format.h"
#include "interfaces/algservers/pca.h"

namespace {

namespace fmt = pca_reload_format;

SAFEARRAY* ArrayAt(const uint8_t*& data, size_t& size) {
  return fuzz::ArrayFromBytes(data, size, fmt::kMaxElements);
}

void Destroy(SAFEARRAY* a) { fuzz::DestroyArray(a); }

// Every answer of an accepted reload: a matrix of a sound shape, or a refusal with its text.
void AskEverything(const pca::PcaModel& model) {
  const Eigen::Index n = pca::Samples(model), m = pca::Variables(model);
  for (unsigned which = 0; which <= 21; ++which)
    for (unsigned k = 0; k <= unsigned(model.factors) + 1; ++k) {
      Eigen::MatrixXd out;
      std::string error;
      if (!pca::ResultMatrix(model, which, k, out, error)) {
        fuzz::Require(!error.empty(), "a refused request says why");
        continue;
      }
      fuzz::Require(k <= unsigned(model.factors), "no count beyond the factors is answered");
      fuzz::Require(out.rows() == n || out.rows() == m || out.rows() == model.factors || out.rows() == 5,
                    "an answer has rows of the data, the variables, the factors or the thresholds");
    }
  Eigen::VectorXd v;
  std::string error;
  if (pca::ResultVector(model, PCA_VEC_OFFSET, v, error)) fuzz::Require(v.size() == m, "one offset per variable");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size < fmt::kHeader) return 0;
  const Eigen::Index n = 2 + data[0] % (fmt::kMaxSamples - 1), m = 1 + data[1] % fmt::kMaxVariables;
  pca::Settings settings;
  settings.scaling = SCALING(data[2] % 6);
  settings.factors = data[5];
  const unsigned count = data[3];
  const uint8_t mask = data[4];
  Eigen::MatrixXd x = fmt::Data(n, m);
  if (data[6] & 1) x(n / 2, m / 2) = 1e38;
  data += fmt::kHeader;
  size -= fmt::kHeader;
  SAFEARRAY* given[fmt::kArrays] = {};
  for (int k = 0; k < fmt::kArrays; ++k)
    if (mask & (1 << k)) given[k] = ArrayAt(data, size);
  const pca::StoredArrays arrays{given[0], given[1], given[2], given[3], given[4], given[5], given[6]};
  pca::PcaModel model;
  model.factors = 300;  // a sentinel no reload makes
  std::string error;
  if (pca::ReloadPca(x, settings, arrays, count, model, error)) {
    fuzz::Require(model.factors >= 1 && model.factors <= std::min(n, m), "the factors fit the data");
    fuzz::Require(model.optimal >= 1 && model.optimal <= model.factors, "the chosen count fits the factors");
    AskEverything(model);
  } else {
    fuzz::Require(!error.empty() && model.factors == 300, "a refused reload says why and keeps nothing");
  }
  for (SAFEARRAY* a : given) Destroy(a);
  return 0;
}
