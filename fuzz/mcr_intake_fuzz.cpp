// What the MCR servers take in from stored results and models: a run's eight arrays for the
// reload, and a model's preprocessing, bounds and normalized loadings for a prediction, of any
// type, shape and length. A refused intake says why and keeps nothing; an accepted one answers
// every request with a matrix of its shape or a text.
#include <algorithm>
#include <cstring>

#include "components/algservers/common/server_arrays.h"
#include "components/algservers/mcr/mcr_predict.h"
#include "components/algservers/mcr/mcr_run.h"
#include "fuzz/array_bytes.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/mcr_intake_format.h"
#include "interfaces/algservers/mcr.h"

namespace {

namespace fmt = mcr_intake_format;

// The cursor and the length left go by reference, so each call can take up the input where the one
// before it stopped.
SAFEARRAY* ArrayAt(const uint8_t*& data, size_t& size) {
  return fuzz::ArrayFromBytes(data, size, fmt::kMaxElements);
}

void Destroy(SAFEARRAY* a) { fuzz::DestroyArray(a); }

void Reload(const Eigen::MatrixXd& x, SAFEARRAY* const* g, unsigned position) {
  mcr::McrRun run;
  std::string error;
  if (!mcr::ReloadFromArrays(x, {g[0], g[1], g[2], g[3], g[4], g[5], g[6], g[7]}, position, run, error)) {
    fuzz::Require(!error.empty() && run.Empty(), "a refused reload says why and keeps nothing");
    return;
  }
  fuzz::Require(run.optimal >= 1 && run.optimal <= kMCRPositions, "the chosen position fits the band");
  for (unsigned which = 0; which <= 11; ++which)
    for (unsigned arg : {0u, 1u, 2u, 11u, 21u, 22u}) {
      Eigen::MatrixXd out;
      // Cleared before each request: a text left by an earlier refusal would otherwise satisfy the
      // check that this one says why.
      error.clear();
      if (!mcr::RunMatrix(run, which, arg, arg, out, error)) {
        fuzz::Require(!error.empty(), "a refused request says why");
        continue;
      }
      fuzz::Require(out.rows() == x.rows() || out.rows() == x.cols() || out.rows() <= 4,
                    "an answer has rows of the samples, the variables, the sources or the bounds");
    }
}

// A null array gives false without a conversion, so a model short of one of its arrays ends
// Predict early; the conversion's own text is dropped.
bool Matrix(SAFEARRAY* a, ULONG cols, ULONG rows, Eigen::MatrixXd& out) {
  std::string error;
  return a && SUCCEEDED(SafeArrayToMatrix(a, cols, rows, out, error));
}

void Predict(Eigen::Index m, SAFEARRAY* const* g, unsigned position) {
  mcr::McrModelData model;
  Eigen::MatrixXd off, fac;
  // Columns come before rows in these calls: one by m for offset and factor, two by four for the
  // bounds, two by m for the loadings. The slots differ from Reload's, where slot 2 holds the
  // eigenvalues.
  if (!Matrix(g[0], 1, ULONG(m), off) || !Matrix(g[1], 1, ULONG(m), fac) || !Matrix(g[2], 2, 4, model.bounds) ||
      !Matrix(g[3], 2, ULONG(m), model.nLoadings))
    return;
  model.offset = off.col(0).transpose();
  model.factor = fac.col(0).transpose();
  model.columns.assign(size_t(m), true);
  model.best = position;
  std::string error;
  if (!mcr::CheckModel(model, error)) {
    fuzz::Require(!error.empty(), "a refused model says why");
    return;
  }
  mcr::McrPrediction p;
  // The rows to predict need the model's m variables; the seven samples are a fixed choice that
  // the shape checks below repeat.
  if (!mcr::PredictRows(model, fmt::Data(7, m), p, error)) {
    fuzz::Require(!error.empty(), "a refused prediction says why");
    return;
  }
  fuzz::Require(p.nScores.rows() == 7 && p.nScores.cols() == 2, "two normalized scores per sample");
  for (unsigned q : {0u, 1u, 21u, 22u}) {
    Eigen::MatrixXd amounts;
    error.clear();
    if (mcr::PredictedAmounts(model, p, q, amounts, error))
      fuzz::Require(amounts.rows() == 7 && amounts.cols() == 2, "two amounts per sample");
    else
      fuzz::Require(!error.empty(), "a refused position says why");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size < fmt::kHeader) return 0;
  // The remainders keep samples in 2..24 and variables in 2..16: a first byte of 22 gives 24
  // samples, and 23 wraps round to 2.
  const Eigen::Index n = 2 + data[0] % (fmt::kMaxSamples - 1), m = 2 + data[1] % (fmt::kMaxVariables - 1);
  const unsigned position = data[2];
  const uint8_t mask = data[3], mode = data[4] & 1;
  data += fmt::kHeader;
  size -= fmt::kHeader;
  SAFEARRAY* given[fmt::kArrays] = {};
  // Only the arrays given take bytes, so a mask of 5 puts the first array read in slot 0 and the
  // second in slot 2.
  for (int a = 0; a < fmt::kArrays; ++a)
    if (mask & (1 << a)) given[a] = ArrayAt(data, size);
  if (mode == 0)
    Reload(fmt::Data(n, m), given, position);
  else
    Predict(m, given, position);
  // Reload and Predict only borrow the arrays and return early on a refusal, so the freeing
  // belongs here, after both.
  for (SAFEARRAY* a : given) Destroy(a);
  return 0;
}
