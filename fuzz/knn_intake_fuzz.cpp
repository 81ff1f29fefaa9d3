// What the KNN servers and driver take in from stored results and models: a run's arrays for
// the reload, a model's training set, classes and preprocessing for a prediction, of any type,
// shape and length; a result's archive from a project file; and a model file read into the data
// store, loaded by the prediction server and asked to predict. A refused intake says why and
// keeps nothing; an accepted one answers every request with a matrix of its shape or a text.
#include <algorithm>
#include <cstring>
#include <vector>

#include "components/algservers/common/server_arrays.h"
#include "components/algservers/knn/knn_predict.h"
#include "components/algservers/knn/knn_run.h"
#include "fuzz/array_bytes.h"
#include "fuzz/fuzz_support.h"
#include "components/algservers/knn/knn_servers.h"
#include "fuzz/knn_intake_format.h"
#include "fuzz/server_model_intake.h"
#include "interfaces/algservers/knn.h"
#include "qem/drivers/knn/knn_results.h"
#include "shared/alg_res_tr.h"
#include "shared/model_knn.h"
#include "shared/n_mark.h"
#include "velmar/data/mv_name.h"

namespace {

namespace fmt = knn_intake_format;

// Both parameters are references, so the next array is read from where this one ended.
SAFEARRAY* ArrayAt(const uint8_t*& data, size_t& size) {
  return fuzz::ArrayFromBytes(data, size, fmt::kMaxElements);
}

void Destroy(SAFEARRAY* a) { fuzz::DestroyArray(a); }

// Reloads a run over the made samples x. An entry of given is null where the input's mask left
// that array out. An accepted run is then asked for each matrix number from 0 to 10, and each
// request must give either a matrix or a reason.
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
  // The step visits 0, 1 and kmax + 1 only: for kmax 5 that is 0, 1 and 6, so one neighbour count
  // within the run and the values just outside both its ends.
  for (unsigned which = 0; which <= 10; ++which)
    for (unsigned kk = 0; kk <= kmax + 1; kk += (kk == 1 ? kmax : 1)) {
      Eigen::MatrixXd out;
      // Without this, the text of an earlier refusal would pass for the reason of the next one.
      error.clear();
      if (!knn::RunMatrix(run, which, kk, out, error)) {
        fuzz::Require(!error.empty(), "a refused request says why");
        continue;
      }
      fuzz::Require(out.rows() == x.rows() || out.rows() == run.table.Size() || out.rows() == run.kmax,
                    "an answer has rows of the samples, the classes or the neighbours");
    }
}

// A missing array counts as a failed conversion. The expected shape is given as columns first,
// then rows.
bool Matrix(SAFEARRAY* a, ULONG cols, ULONG rows, Eigen::MatrixXd& out) {
  std::string error;
  return a && SUCCEEDED(SafeArrayToMatrix(a, cols, rows, out, error));
}

// Builds a model straight from the arrays and predicts with it. All five are needed: the first
// that is missing or does not convert to its shape ends the input without a property being
// checked.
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
  // The class table has a row per class, with the class value in column 0 and its count in column
  // 1.
  model.table.values = info.col(0);
  model.table.counts = info.col(1);
  // Only tables with ascending class values go on to the model check; equal neighbours still pass
  // this test.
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
  // The seven made samples have m columns, the width the training set was converted to.
  if (knn::PredictRows(model, Adjustment(), fmt::Data(7, m), 0.95f, p, error)) {
    fuzz::Require(p.votes.size() == 7, "one vote per sample");
    for (Eigen::Index r = 0; r < p.votes.size(); ++r)
      fuzz::Require(model.table.Find(p.votes(r)) >= 0, "every vote is a model class");
  } else {
    fuzz::Require(!error.empty(), "a refused prediction says why");
  }
}

// Everything becomes a double so that two results compare as one vector. The result must hold a
// record, so this is called only after a restore that succeeded.
std::vector<double> FieldsOf(KNNRes* res) {
  KNNResTR* r = res->GetAlgResTR();
  return {double(r->GetNumClasses()), double(r->GetComponents()), double(r->GetThingySetting()),
          double(r->GetCalibTransfer()), double(r->GetScaling()), double(r->GetClassVarIndex())};
}

bool RestoreInto(KNNRes* res, const Bytes& bytes, size_t& used) {
  Bytes copy = bytes;  // exactly as long as the block, so a read past it shows
  unsigned char* end = res->Restore(copy.data(), ULONG(copy.size()));
  // The end address points into the local copy, so it is turned into a byte count before the copy
  // goes; a refusal gives 0.
  used = end ? size_t(end - copy.data()) : 0;
  return end != nullptr;
}

// The caller holds the one reference taken here and must release it.
KNNRes* FreshResult() {
  auto* res = new KNNRes;
  res->AddRef();
  res->OMFolderName_Share(new MvName("before", 0));
  return res;
}

// A result archive: one that restores archives again and comes back whole; a refused one drops
// its record.
void RestoreResult(const uint8_t* data, size_t size) {
  KNNRes* res = FreshResult();
  size_t used = 0;
  if (RestoreInto(res, Bytes(data, data + size), used)) {
    fuzz::Require(used <= size, "a restore answers an address inside its block");
    const std::vector<double> fields = FieldsOf(res);
    const Bytes archive = fuzz::ArchiveOf(res);
    fuzz::Require(!archive.empty(), "a restored result archives again");
    KNNRes* back = FreshResult();
    // Equality matters here: a restore that stopped short of the archive's end would have left
    // part of it unread.
    fuzz::Require(RestoreInto(back, archive, used) && used == archive.size(), "an archive restores whole");
    fuzz::Require(FieldsOf(back) == fields, "an archive restores its values");
    back->Release();
  } else {
    fuzz::Require(res->GetAlgResTR() == nullptr, "a refused archive drops the record");
  }
  res->Release();
}

// The X variables a model's samples carry: its column map's, else its training set's.
ULONG ModelWidth(const ModelKNN& model) {
  // A one-dimensional column map decides the width; failing that, the first dimension of the
  // training set does, and without either the width is 1.
  if (NMark* bitmap = model.GetColumnBitmap(); bitmap && bitmap->NumDimensions() == 1) return bitmap->DimensionSize(0);
  NVectorFloat* train = model.GetMember(kKnnTrainSet);
  return train && train->NumDimensions() >= 1 ? train->DimensionSize(0) : 1;
}

// Every KNN model of a model file loaded by the prediction server (with an adjustment when the
// type asks one) and asked to classify made samples.
void PredictFromFile(const uint8_t* header, const uint8_t* data, size_t size) {
  IShareData* sv = fuzz::ProcessStore();
  IUnknown* made = knn::NewKnnPredictServer();
  IUKNNPredict* server = nullptr;
  if (!sv || !made || FAILED(made->QueryInterface(IID_IUKNNPredict, reinterpret_cast<void**>(&server)))) {
    if (made) made->Release();
    return;
  }
  // The queried interface keeps its own reference, so the first one can go now; the failure path
  // above releases it as well.
  made->Release();
  const STOR_VANE_ID root = fuzz::ReadModelFile(sv, data, size);
  // Header byte 3 gives 1 to 6 adjustment rows: 13 gives 1 + 13 mod 6 = 2.
  const ULONG type = header[2] % 5, rows = 1 + header[3] % 6;
  if (root)
    fuzz::ForEachRecord(sv, root, kTypeModelKNN, 4, [&](STOR_VANE_ID node, TagRef* record) {
      // The cap is 64 columns, so a model that claims thousands does not make the samples huge.
      const ULONG width = std::min<ULONG>(ModelWidth(*static_cast<ModelKNN*>(record)), fmt::kMaxVariables * 8);
      NVectorFloat* train = static_cast<ModelKNN*>(record)->GetMember(kKnnTrainSet);
      // The adjustment block follows the training set, which can be narrower than the column map:
      // with a map of 10 and a training set of 6, samples are 10 wide and the block 6.
      const ULONG kept = train && train->NumDimensions() >= 1 ? std::min<ULONG>(train->DimensionSize(0), width) : 1;
      ULONG cols = 0, brows = 0;
      SAFEARRAY* block = MatrixToSafeArray(fmt::Data(Eigen::Index(rows), Eigen::Index(kept)), &cols, &brows);
      SAFEARRAY* classes = MatrixToSafeArray(fmt::Classes(Eigen::Index(rows)), &cols, &brows);
      const HRESULT loaded = server->LoadModel(node, type, 3, 1e-4f, rows, &block, &classes,
                                               header[4] & 1 ? VARIANT_TRUE : VARIANT_FALSE);
      // Both arrays are still owned here after the call, so they are destroyed before a failed
      // load returns.
      if (block) SafeArrayDestroy(block);
      if (classes) SafeArrayDestroy(classes);
      // This leaves only the lambda, for this record; the root and the server are still cleaned up
      // below.
      if (FAILED(loaded)) return;
      STOR_VANE_ID samples = 0;
      const STOR_VANE_ID subset = fuzz::PushSamples(sv, fmt::Data(5, Eigen::Index(width)), samples);
      // A refused prediction is accepted without a check. After a successful one the votes are
      // required, while a class fit is checked only if the server gives it.
      if (SUCCEEDED(server->PredictNode(subset, 0.95f))) {
        Eigen::MatrixXd votes, fit;
        fuzz::Require(fuzz::PredictMatrix(server, KNN_PDT_VOTES, votes) && votes.rows() == 5 && votes.cols() == 1,
                      "one vote per sample");
        if (fuzz::PredictMatrix(server, KNN_PDT_CLASS_FIT, fit))
          fuzz::Require(fit.rows() == 5, "a class fit per sample");
      }
      sv->DeleteNode(samples);
    });
  // The store is not released here, so the nodes made for this input have to be deleted one by
  // one.
  if (root) sv->DeleteNode(root);
  server->Release();
}

}  // namespace

// Splits the input into header and rest, then lets the mode choose. Modes 2 and 3 take the rest as
// one block; modes 0 and 1 cut it into arrays first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ErrorScope errors;
  if (size < fmt::kHeader) return 0;
  // The remainders keep n within 2 to 32 and m within 1 to 8: bytes 40 and 9 give 11 samples and 2
  // variables.
  const Eigen::Index n = 2 + data[0] % (fmt::kMaxSamples - 1), m = 1 + data[1] % fmt::kMaxVariables;
  // Only scaling is reduced, to 0 to 5. The other three keep their full byte range, so zero and
  // oversized counts reach the code under test.
  const unsigned scaling = data[2] % 6, kmax = data[3], classes = data[4], k = data[5];
  const uint8_t mask = data[6], mode = data[7] & 3;
  const uint8_t* header = data;
  data += fmt::kHeader;
  size -= fmt::kHeader;
  if (mode == 2) {
    RestoreResult(data, size);
    return 0;
  }
  if (mode == 3) {
    PredictFromFile(header, data, size);
    return 0;
  }
  SAFEARRAY* given[fmt::kArrays] = {};
  // Arrays lie in the input in bit order, and one whose bit is clear takes no bytes: mask 5 reads
  // the first array into given[0] and the next into given[2].
  for (int a = 0; a < fmt::kArrays; ++a)
    if (mask & (1 << a)) given[a] = ArrayAt(data, size);
  if (mode == 0)
    Reload(fmt::Data(n, m), given, scaling, kmax, classes, k);
  else
    Predict(n, m, given, scaling, classes, k);
  // Reload and Predict only borrow the arrays, so they are destroyed here whichever way those
  // returned.
  for (SAFEARRAY* a : given) Destroy(a);
  return 0;
}
