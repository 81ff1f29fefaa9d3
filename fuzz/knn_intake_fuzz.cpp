// What the KNN servers take in from stored results and models: a run's arrays for the reload,
// and a model's training set, classes and preprocessing for a prediction, of any type, shape
// and length. A refused intake says why and keeps nothing; an accepted one answers every
// request with a matrix of its shape or a text.
#include <algorithm>
#include <cstring>

#include "components/algservers/common/server_arrays.h"
#include "components/algservers/knn/knn_predict.h"
#include "components/algservers/knn/knn_run.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/knn_intake_format.h"

namespace {

namespace fmt = knn_intake_format;

SAFEARRAY* ArrayAt(const uint8_t*& data, size_t& size) {
  if (size < 4) {
    size = 0;
    return nullptr;
  }
  const VARTYPE types[] = {VT_R4, VT_R8, VT_I4};
  const VARTYPE vt = types[data[0] % 3];
  const USHORT dims = data[1];
  const ULONG count = std::min<ULONG>(ULONG(data[2]) | ULONG(data[3]) << 8, fmt::kMaxElements);
  data += 4;
  size -= 4;
  SAFEARRAY* a = SafeArrayCreateVector(vt, 0, count);
  if (!a) return nullptr;
  const size_t bytes = std::min<size_t>(size, size_t(count) * a->cbElements);
  if (bytes) std::memcpy(a->pvData, data, bytes);
  data += bytes;
  size -= bytes;
  a->cDims = dims;
  return a;
}

void Destroy(SAFEARRAY* a) {
  if (!a) return;
  a->cDims = 1;
  SafeArrayDestroy(a);
}

void Reload(const Eigen::MatrixXd& x, SAFEARRAY* const* given, unsigned scaling, unsigned kmax, unsigned classes,
            unsigned k) {
  knn::KnnRun run;
  std::string error;
  if (!knn::ReloadFromArrays(x, {given[0], given[1], given[2], given[3], given[4]}, classes, k, scaling, kmax, run,
                             error)) {
    fuzz::Require(!error.empty() && run.Empty(), "a refused reload says why and keeps nothing");
    return;
  }
  fuzz::Require(run.best >= 1 && run.best <= run.kmax, "the chosen k fits the run");
  for (unsigned which = 0; which <= 10; ++which)
    for (unsigned kk = 0; kk <= kmax + 1; kk += (kk == 1 ? kmax : 1)) {
      Eigen::MatrixXd out;
      error.clear();
      if (!knn::RunMatrix(run, which, kk, out, error)) {
        fuzz::Require(!error.empty(), "a refused request says why");
        continue;
      }
      fuzz::Require(out.rows() == x.rows() || out.rows() == run.table.Size() || out.rows() == run.kmax,
                    "an answer has rows of the samples, the classes or the neighbours");
    }
}

bool Matrix(SAFEARRAY* a, ULONG cols, ULONG rows, Eigen::MatrixXd& out) {
  std::string error;
  return a && SUCCEEDED(SafeArrayToMatrix(a, cols, rows, out, error));
}

void Predict(Eigen::Index n, Eigen::Index m, SAFEARRAY* const* given, unsigned scaling, unsigned classes, unsigned k) {
  knn::KnnModelData model;
  Eigen::MatrixXd cls, info, off, fac;
  if (!Matrix(given[0], 1, ULONG(n), cls) || !Matrix(given[1], 2, classes, info) ||
      !Matrix(given[2], ULONG(m), ULONG(n), model.train) || !Matrix(given[3], 1, ULONG(m), off) ||
      !Matrix(given[4], 1, ULONG(m), fac))
    return;
  model.k = int(k);
  model.scaling = scaling;
  model.classes = cls.col(0);
  model.table.values = info.col(0);
  model.table.counts = info.col(1);
  if (!std::is_sorted(model.table.values.data(), model.table.values.data() + model.table.values.size())) return;
  model.offset = off.col(0).transpose();
  model.factor = fac.col(0).transpose();
  model.columns.assign(size_t(m), true);
  std::string error;
  if (!knn::CheckModel(model, error)) {
    fuzz::Require(!error.empty(), "a refused model says why");
    return;
  }
  knn::KnnPrediction p;
  if (knn::PredictRows(model, Adjustment(), fmt::Data(7, m), 0.95f, p, error)) {
    fuzz::Require(p.votes.size() == 7, "one vote per sample");
    for (Eigen::Index r = 0; r < p.votes.size(); ++r)
      fuzz::Require(model.table.Find(p.votes(r)) >= 0, "every vote is a model class");
  } else {
    fuzz::Require(!error.empty(), "a refused prediction says why");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size < fmt::kHeader) return 0;
  const Eigen::Index n = 2 + data[0] % (fmt::kMaxSamples - 1), m = 1 + data[1] % fmt::kMaxVariables;
  const unsigned scaling = data[2] % 6, kmax = data[3], classes = data[4], k = data[5];
  const uint8_t mask = data[6], mode = data[7] & 1;
  data += fmt::kHeader;
  size -= fmt::kHeader;
  SAFEARRAY* given[fmt::kArrays] = {};
  for (int a = 0; a < fmt::kArrays; ++a)
    if (mask & (1 << a)) given[a] = ArrayAt(data, size);
  if (mode == 0)
    Reload(fmt::Data(n, m), given, scaling, kmax, classes, k);
  else
    Predict(n, m, given, scaling, classes, k);
  for (SAFEARRAY* a : given) Destroy(a);
  return 0;
}
