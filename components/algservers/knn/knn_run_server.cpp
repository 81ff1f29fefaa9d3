/*
 * Serves leave-one-out KNN runs over COM. RunNode computes a run from a node's data and
 * ReloadResults restores one from arrays the caller passes; both end in the member run_, from
 * which the Get methods answer. Both read the node through ReadKnnRun and replace run_ only after
 * success, so a failed call leaves the previous results available. Until the first success run_ is
 * empty and the Get methods refuse.
 */
#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/knn/knn_run.h"
#include "components/algservers/knn/knn_servers.h"
#include "components/algservers/xform/run_preprocessing.h"
#include "interfaces/algservers/knn.h"
#include "velmar/com/com_access.h"

namespace knn {

namespace {

// On success options points to the object that input.Options() returned, so input has to stay
// alive while options is in use. The type is tested before the cast.
HRESULT ReadKnnRun(STOR_VANE_ID node, RunInput& input, const RunOptionsKNN*& options, std::string& error) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  HRESULT hr = ReadRunNode(store, node, input, error);
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  if (!input.Options() || input.Options()->GetType() != kRunOptionsKNN) {
    error = "The run options are not those of a KNN run.";
    return E_INVALIDARG;
  }
  options = static_cast<const RunOptionsKNN*>(input.Options());
  return S_OK;
}

// An array can be absent at either level, as a null pointer or a pointer to null; both become
// null, which ReloadFromArrays refuses by the array's name.
SAFEARRAY* At(SAFEARRAY** array) { return array ? *array : nullptr; }

class KnnRunServer final : public ServerObject<IUKNNRun, IUKNNReload> {
 public:
  KnnRunServer() : ServerObject(kIids) {}

  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT Unused6() override { return E_NOTIMPL; }

  HRESULT GetResultMatrix(BYTE which, BYTE k, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    try {
      Eigen::MatrixXd m;
      std::string error;
      // RunMatrix refuses an empty run too, so here that comes back as E_INVALIDARG, while the
      // other Get methods answer E_FAIL.
      if (!RunMatrix(run_, which, k, m, error)) return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    // A failed allocation is caught above without a return; the null still in *values is what
    // turns it into E_OUTOFMEMORY.
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

  HRESULT GetResultVector(BYTE which, SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been classified.");
    if (which > KNN_VEC_FACTOR) return ServerFail(E_INVALIDARG, "The KNN run has no such vector.");
    try {
      ULONG cols = 0, rows = 0;
      // After the check above, a selector other than the offset is taken as the factor. The row
      // vector becomes an m x 1 column for the array.
      const Eigen::VectorXd v = (which == KNN_VEC_OFFSET ? run_.offset : run_.factor).transpose();
      *values = MatrixToSafeArray(v, &cols, &rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the vector.");
  }

  // best does not exceed kmax, which CheckRun holds to at most 255, so it fits the BYTE.
  HRESULT GetOptimalNeighbors(BYTE* k) override {
    if (!k) return ServerFail(E_POINTER, "No place for the number of neighbors.");
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been classified.");
    *k = static_cast<BYTE>(run_.best);
    return S_OK;
  }

  HRESULT GetClassFitThresholds(float p, SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the thresholds.");
    *values = nullptr;
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been classified.");
    // The negated form refuses NaN too. The thresholds are computed at each call from the class
    // table and the scaling, so another p needs no new run.
    if (!(p > 0 && p < 1)) return ServerFail(E_INVALIDARG, "The class-fit probability must lie between 0 and 1.");
    try {
      ULONG cols = 0, rows = 0;
      *values = MatrixToSafeArray(ClassFitThresholds(run_.table, run_.scaling, p), &cols, &rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the thresholds.");
  }

  HRESULT RunNode(STOR_VANE_ID node, ULONG classVar, ULONG /*reserved*/) override {
    try {
      std::string error;
      HRESULT hr = Run(node, classVar, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the KNN run.");
    }
  }

  HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** classValues, SAFEARRAY** classInfo, SAFEARRAY** votes,
                        SAFEARRAY** offset, SAFEARRAY** factor, ULONG classes, BYTE k) override {
    try {
      std::string error;
      HRESULT hr = Reload(node, classValues, classInfo, votes, offset, factor, classes, k, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the KNN reload.");
    }
  }

 private:
  HRESULT Run(STOR_VANE_ID node, ULONG classVar, std::string& error) {
    RunInput input;
    const RunOptionsKNN* options = nullptr;
    HRESULT hr = ReadKnnRun(node, input, options, error);
    if (FAILED(hr)) return hr;
    // classVar counts from 1, and column classVar - 1 is used below; with an empty class block
    // every value is refused.
    if (classVar < 1 || classVar > ULONG(input.classes.cols())) {
      error = "The class variable " + std::to_string(classVar) + " is not one of the " +
              std::to_string(input.classes.cols()) + " in the class block.";
      return E_INVALIDARG;
    }
    PreprocessedX x;
    if (!PreprocessRunX(input, SCALING(options->m_uScaling), x, error)) return E_INVALIDARG;
    KnnRun fit;
    if (!FitRun(std::move(x.transformed), std::move(x.scaled), std::move(x.offset), std::move(x.factor),
                input.classes.col(classVar - 1), options->m_uScaling, options->m_uMaxNeighbors, fit, error))
      return E_INVALIDARG;
    run_ = std::move(fit);
    return S_OK;
  }

  HRESULT Reload(STOR_VANE_ID node, SAFEARRAY** classValues, SAFEARRAY** classInfo, SAFEARRAY** votes,
                 SAFEARRAY** offset, SAFEARRAY** factor, ULONG classes, BYTE k, std::string& error) {
    RunInput input;
    const RunOptionsKNN* options = nullptr;
    HRESULT hr = ReadKnnRun(node, input, options, error);
    if (FAILED(hr)) return hr;
    PreprocessedX x;
    // No scaling here, as ReloadRun applies the stored offset and factor itself. The scaling
    // option is still passed on, since the class-fit thresholds take their degrees of freedom from
    // it.
    if (!PreprocessRunX(input, SCALING_NONE, x, error)) return E_INVALIDARG;
    KnnRun fit;
    if (!ReloadFromArrays(x.transformed, {At(classValues), At(classInfo), At(votes), At(offset), At(factor)}, classes,
                          k, options->m_uScaling, options->m_uMaxNeighbors, fit, error))
      return E_INVALIDARG;
    run_ = std::move(fit);
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IUKNNRun, &IID_IUKNNReload};
  KnnRun run_;
};

}  // namespace

// KnnRunServer has several bases derived from IUnknown, so a direct conversion would be ambiguous;
// the cast to ISupportErrorInfo picks one. The result is null when memory runs out.
IUnknown* NewKnnRunServer() {
  auto* server = new (std::nothrow) KnnRunServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace knn
