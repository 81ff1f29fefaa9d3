/*
 * Serves PCA runs and reloads to COM callers from one kept model. A run or reload reads the node's
 * options and data through ReadRun, builds a new model in a local variable and moves it into the
 * object only on success, so a failed call leaves the earlier results in place. The result getters
 * read that model and must follow a successful run or reload to have anything to answer from.
 * Failures go out through ServerFail with a text, and the entries that allocate catch
 * std::bad_alloc themselves.
 */
#include "components/algservers/pca/pca_run_server.h"

#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/common/big_buffers.h"
#include "components/algservers/pca/pca_answers.h"
#include "components/algservers/pca/pca_fit.h"
#include "components/algservers/pca/pca_reload.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/pca.h"
#include "velmar/com/com_access.h"

namespace pca {

namespace {

// The run's transforms on the full-width rows of input, in place, then the included columns,
// moved into x when every variable is included; input.x is left empty or as it was.
bool TransformedIncludedX(RunInput& input, Eigen::MatrixXd& x, std::string& error) {
  // No record, or one without an array index, means no transforms, and the data pass on as read.
  if (const TransformOptionsTR* record = input.Transforms(); record && record->GetArrayIdx()) {
    TransformOutcome outcome;
    if (!ApplyTransforms(*record, input.x, input.y, {}, outcome, error)) return false;
  }
  Eigen::Index kept = 0;
  for (bool in : input.xIncluded) kept += in ? 1 : 0;
  // Moving avoids holding a second copy of the table. The explicit resize is there because a
  // moved-from matrix has no content to rely on.
  if (kept == input.x.cols()) {
    x = std::move(input.x);
    input.x.resize(0, 0);
    return true;
  }
  Eigen::MatrixXd out;
  ResizeBig(out, input.x.rows(), kept);
  Eigen::Index c = 0;
  // Flag v belongs to column v of the full-width table. Flags 1, 0, 1 send columns 0 and 2 to
  // columns 0 and 1 of out.
  for (size_t v = 0; v < input.xIncluded.size(); ++v)
    if (input.xIncluded[v]) out.col(c++) = input.x.col(static_cast<Eigen::Index>(v));
  x = std::move(out);
  return true;
}

// The run's settings and its transformed included X, read from a node of the store.
HRESULT ReadRun(STOR_VANE_ID node, RunInput& input, Settings& settings, Eigen::MatrixXd& x, std::string& error) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  HRESULT hr = ReadRunNode(store, node, input, error);
  // Released before hr is examined, so the failure return below cannot leak the reference.
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  const RunOptionsBase* base = input.Options();
  // The type must be checked before the downcast, since static_cast would accept the options of
  // another kind of run and read fields that are not there.
  if (!base || base->GetType() != kRunOptionsPCA) {
    error = "The run options are not those of a PCA run.";
    return E_INVALIDARG;
  }
  const auto* options = static_cast<const RunOptionsPCA*>(base);
  // Filled by position, so the values must stay in the order in which Settings declares its
  // fields.
  settings = Settings{SCALING(options->m_uScaling), options->m_uMaxFactors, options->m_fProbThreshold,
                      VALIDATING(options->m_uValidation), options->m_uLeaveOut, ROTATING(options->m_uRotation),
                      options->m_uRotatedFactors, options->m_uQThreshFlag != 0};
  return TransformedIncludedX(input, x, error) ? S_OK : E_INVALIDARG;
}

class PcaRunServer final : public ServerObject<IPcaRun, IPcaReloadTheta, IPcaReload> {
 public:
  // The base constructor runs before any member of this class exists. The identifier list can be
  // passed to it only because it is a static constant.
  PcaRunServer() : ServerObject(kIids) {}

  HRESULT RunNode(STOR_VANE_ID node, ULONG) override {
    try {
      RunInput input;
      Settings settings;
      Eigen::MatrixXd x;
      std::string error;
      HRESULT hr = ReadRun(node, input, settings, x, error);
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      PcaModel fitted;
      if (!FitPca(std::move(x), settings, input.validationClasses, fitted, error)) return ServerFail(E_INVALIDARG, error.c_str());
      model_ = std::move(fitted);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the PCA run.");
    }
  }

  // An allocation failure is caught and falls through with *values still null, so the last line
  // reports it the same way as a null array from the conversion.
  HRESULT GetResultMatrix(BYTE which, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    try {
      Eigen::MatrixXd m;
      std::string error;
      if (!ResultMatrix(model_, which, count, m, error)) return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

  HRESULT GetOptimalFactors(BYTE* count) override {
    if (!count) return ServerFail(E_POINTER, "No place for the count.");
    // A factor count below one marks the model the object starts with. A successful reload holds
    // at least one factor.
    if (model_.factors < 1) return ServerFail(E_FAIL, "Nothing has been run.");
    *count = static_cast<BYTE>(model_.optimal);
    return S_OK;
  }

  HRESULT GetResultVector(BYTE which, SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    try {
      Eigen::VectorXd v;
      std::string error;
      if (!ResultVector(model_, which, v, error)) return ServerFail(E_INVALIDARG, error.c_str());
      // The conversion insists on reporting a shape, but this interface has no place for it, so it
      // is dropped.
      ULONG cols = 0, rows = 0;
      *values = MatrixToSafeArray(v, &cols, &rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the vector.");
  }

  // The seven pointers share one type and fill StoredArrays by position. Swapping two would still
  // compile and load the wrong results, so keep the order of its fields.
  HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** eigenvalues, SAFEARRAY** loadings, SAFEARRAY** scores,
                        SAFEARRAY** error, SAFEARRAY** offset, SAFEARRAY** factor, SAFEARRAY** theta,
                        BYTE count) override {
    return Reload(node, {At(eigenvalues), At(loadings), At(scores), At(error), At(offset), At(factor), At(theta)},
                  count);
  }

  // The same reload for callers without theta: the null leaves the model's theta matrix empty.
  HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** eigenvalues, SAFEARRAY** loadings, SAFEARRAY** scores,
                        SAFEARRAY** error, SAFEARRAY** offset, SAFEARRAY** factor, BYTE count) override {
    return Reload(node, {At(eigenvalues), At(loadings), At(scores), At(error), At(offset), At(factor), nullptr},
                  count);
  }

 private:
  // Callers may pass a null address or the address of a null array, and both count as an array not
  // given.
  static SAFEARRAY* At(SAFEARRAY** array) { return array ? *array : nullptr; }

  HRESULT Reload(STOR_VANE_ID node, const StoredArrays& arrays, BYTE count) {
    try {
      RunInput input;
      Settings settings;
      Eigen::MatrixXd x;
      std::string error;
      HRESULT hr = ReadRun(node, input, settings, x, error);
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      PcaModel rebuilt;
      if (!ReloadPca(x, settings, arrays, count, rebuilt, error)) return ServerFail(E_INVALIDARG, error.c_str());
      model_ = std::move(rebuilt);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the PCA reload.");
    }
  }

  static constexpr const IID* kIids[] = {&IID_IPcaRun, &IID_IPcaReloadTheta, &IID_IPcaReload};
  PcaModel model_;
};

}  // namespace

IUnknown* NewPcaRunServer() {
  auto* server = new (std::nothrow) PcaRunServer;
  // IUnknown is reachable through several bases, so a direct conversion would be ambiguous. Going
  // through ISupportErrorInfo picks one of them.
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace pca
