// What the CLS servers take in from stored results and models: a run's pure spectra, model
// residual and validation arrays for the reload, and a model's spectra, residual, Y means and
// covariance for a prediction, of any type, shape and length. A refused intake says why and
// keeps nothing; an accepted one answers every request with a matrix of its shape or a text.
#include <algorithm>
#include <array>
#include <cstring>

#include "components/algservers/cls/cls_predict.h"
#include "components/algservers/cls/cls_run.h"
#include "components/algservers/common/server_arrays.h"
#include "fuzz/cls_intake_format.h"
#include "fuzz/array_bytes.h"
#include "fuzz/fuzz_support.h"
#include "interfaces/algservers/cls.h"

namespace {

namespace fmt = cls_intake_format;

// Moves data and size past the array it reads, so successive calls take successive arrays; with
// fewer than four bytes left it gives null and uses up the rest.
SAFEARRAY* ArrayAt(const uint8_t*& data, size_t& size) {
  return fuzz::ArrayFromBytes(data, size, fmt::kMaxElements);
}

// Needed in place of a plain SafeArrayDestroy because the dimension count came from the input; the
// helper sets it back to 1 first and accepts null.
void Destroy(SAFEARRAY* a) { fuzz::DestroyArray(a); }

// False for an array that was not given as well as for one the conversion refuses; the error text
// is dropped. Columns come before rows in the arguments.
bool Matrix(SAFEARRAY* a, Eigen::Index cols, Eigen::Index rows, Eigen::MatrixXd& out) {
  std::string error;
  return a && SUCCEEDED(SafeArrayToMatrix(a, ULONG(cols), ULONG(rows), out, error));
}

// Every request of every baseline answers a matrix of one of the run's shapes, or says why not.
void Answers(const cls::ClsRun& run, Eigen::Index n, Eigen::Index m) {
  // The ranges run past what exists on purpose: y takes four values while the run has two Ys, so
  // refusals are exercised along with answers.
  for (unsigned which = 0; which <= 13; ++which)
    for (unsigned baseline : {0u, 1u, 3u, 5u, 6u})
      for (unsigned y : {0u, 1u, 2u, 3u}) {
        Eigen::MatrixXd out;
        std::string error;
        if (!cls::RunResult(run, which, y, baseline, out, error)) {
          fuzz::Require(!error.empty(), "a refused request says why");
          continue;
        }
        fuzz::Require(out.rows() == n || out.rows() == m || out.rows() <= 5, "an answer has rows of the run");
      }
}

// Slots of g: 0 pures, 1 model residual, 2 to 6 validated estimates, 7 to 11 validated residuals.
void Reload(Eigen::Index n, Eigen::Index m, SAFEARRAY* const* g, unsigned baseline) {
  Eigen::MatrixXd x, c, k, residual;
  fmt::Data(n, m, x, c);
  if (!Matrix(g[0], m, fmt::kPures, k) || !Matrix(g[1], 1 + fmt::kPures, cls::kBaselines, residual)) return;
  cls::ClsRun run;
  std::string error;
  if (!cls::ReloadRun(x, c, fmt::Positions(m), 0.95f, k, residual, baseline, run, error)) {
    fuzz::Require(!error.empty() && run.Empty(), "a refused reload says why and keeps nothing");
    return;
  }
  std::array<Eigen::MatrixXd, cls::kBaselines> estimates, residuals;
  bool whole = true;
  // The first array that fails to convert stops further conversions and skips the validation, but
  // the run is still asked for its answers below.
  for (int d = 0; d < cls::kBaselines; ++d)
    whole = whole && Matrix(g[2 + d], fmt::kPures, n, estimates[size_t(d)]) && Matrix(g[7 + d], m, n, residuals[size_t(d)]);
  if (whole && !cls::ReloadValidation(run, fmt::kPures, unsigned(m), unsigned(n), estimates, residuals, error))
    fuzz::Require(!error.empty() && !run.fit.validated, "a refused validation says why and keeps none");
  Answers(run, n, m);
}

void Predict(Eigen::Index m, SAFEARRAY* const* g, unsigned baseline) {
  cls::ClsModelData model;
  Eigen::MatrixXd residual, means;
  if (!Matrix(g[0], m, fmt::kPures, model.k) || !Matrix(g[1], 1 + fmt::kPures, cls::kBaselines, residual) ||
      !Matrix(g[2], 1, fmt::kPures, means) || !Matrix(g[3], fmt::kPures, fmt::kPures, model.yCovariance))
    return;
  // Column 0 of the residual holds one value per baseline; the other columns go unused here.
  model.ess = residual.col(0);
  model.yMeans = means.col(0).transpose();
  model.samples = 10;
  model.best = baseline;
  model.columns.assign(size_t(m), true);
  std::string error;
  if (!cls::PrepareModel(model, 1e-4, error)) {
    fuzz::Require(!error.empty(), "a refused model says why");
    return;
  }
  cls::ClsPrediction p;
  Eigen::MatrixXd c;
  fmt::Data(7, m, p.x, c);
  p.measured = c;
  p.match = {2, 0};
  for (unsigned which = 0; which <= 7; ++which)
    for (unsigned b : {0u, 1u, 5u, 6u})
      for (unsigned y : {0u, 1u, 2u, 3u}) {
        Eigen::MatrixXd out;
        // Cleared for each request, or the text of an earlier refusal would satisfy the check
        // below.
        error.clear();
        if (cls::PredictResult(model, p, which, y, b, Eigen::MatrixXd(), out, error))
          fuzz::Require(out.rows() == 7 || out.rows() <= 8, "an answer has a row per sample or per figure");
        else
          fuzz::Require(!error.empty(), "a refused request says why");
      }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size < fmt::kHeader) return 0;
  // n falls in 4 to 24 and m in 3 to 20; a first byte of 25 gives 4 + 25 % 21 = 8 samples.
  const Eigen::Index n = 4 + data[0] % (fmt::kMaxSamples - 3), m = 3 + data[1] % (fmt::kMaxVariables - 2);
  const unsigned baseline = data[2];
  // One byte serves twelve arrays: its low four bits are repeated as bits 8 to 11. 0x85 becomes
  // 0x585, giving arrays 0, 2, 7, 8 and 10.
  const uint16_t mask = uint16_t(data[3]) | uint16_t(data[3] & 0x0F) << 8;
  const uint8_t mode = data[4] & 1;
  data += fmt::kHeader;
  size -= fmt::kHeader;
  SAFEARRAY* given[fmt::kArrays] = {};
  // An array not given stays null and takes no bytes, so the next one given starts right there.
  for (int a = 0; a < fmt::kArrays; ++a)
    if (mask & (1u << a)) given[a] = ArrayAt(data, size);
  if (mode == 0)
    Reload(n, m, given, baseline);
  else
    Predict(m, given, baseline);
  // The arrays stay owned here; Reload and Predict only read them, whichever way they return.
  for (SAFEARRAY* a : given) Destroy(a);
  return 0;
}
