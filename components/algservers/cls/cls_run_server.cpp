/*
 * Exposes CLS runs over COM and keeps one run at a time. RunNode fits a run node's data;
 * ReloadResults instead rebinds stored results to the node's rows, after which ReloadValidation
 * may add the stored validation. GetBestBaseline and GetResult answer from whichever run was kept
 * last. Run and Reload replace it only after the new one has succeeded, so a refused call leaves
 * the earlier answers available.
 */
#include <array>
#include <new>
#include <string>

#include "components/algservers/cls/cls_run.h"
#include "components/algservers/cls/cls_servers.h"
#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/xform/run_preprocessing.h"
#include "interfaces/algservers/cls.h"
#include "velmar/com/com_access.h"

namespace cls {

namespace {

// The options pointer comes from the input itself, so callers must keep the input alive while they
// use it. The record type is tested before the downcast, which would otherwise be unfounded.
HRESULT ReadClsRun(STOR_VANE_ID node, RunInput& input, const RunOptionsCLS*& options, std::string& error) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  HRESULT hr = ReadRunNode(store, node, input, error);
  // Released ahead of the result test so that both outcomes give the reference back.
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  if (!input.Options() || input.Options()->GetType() != kRunOptionsCLS) {
    error = "The run options are not those of a CLS run.";
    return E_INVALIDARG;
  }
  options = static_cast<const RunOptionsCLS*>(input.Options());
  return S_OK;
}

// The places (1-based) of the included X variables in the full block: the baselines are
// polynomials in them.
Eigen::VectorXd Positions(const RunInput& input) {
  // Excluded variables leave gaps: with the first, third and fourth of four included, the places
  // are 1, 3 and 4. Numbering the kept ones 1, 2, 3 would bend the polynomials.
  std::vector<double> at;
  for (size_t v = 0; v < input.xIncluded.size(); ++v)
    if (input.xIncluded[v]) at.push_back(double(v + 1));
  return Eigen::Map<Eigen::VectorXd>(at.data(), Eigen::Index(at.size()));
}

// Takes columns before rows, the order SafeArrayToMatrix uses, so a p by m block is requested as
// m, p. A null array is refused before it is dereferenced.
HRESULT Matrix(SAFEARRAY** array, Eigen::Index cols, Eigen::Index rows, Eigen::MatrixXd& out, const char* what,
               std::string& error) {
  std::string why;
  if (!array || FAILED(SafeArrayToMatrix(*array, ULONG(cols), ULONG(rows), out, why))) {
    error = std::string("The stored ") + what + " does not fit the run. " + why;
    return E_INVALIDARG;
  }
  return S_OK;
}

// Both interfaces work on the same run_, so what is reloaded through one is answered through the
// other.
class ClsRunServer final : public ServerObject<IUCLSRun, IUCLSReload> {
 public:
  ClsRunServer() : ServerObject(kIids) {}

  // The interface declares these four methods, so they must be defined for the class to be
  // instantiated; callers get E_NOTIMPL.
  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT Unused6() override { return E_NOTIMPL; }

  HRESULT GetBestBaseline(ULONG* baseline) override {
    if (!baseline) return ServerFail(E_POINTER, "No place for the baseline.");
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been fitted.");
    *baseline = run_.best;
    return S_OK;
  }

  // A missing run is refused by RunResult, so it needs no test here. Once the pointers are checked
  // the output is nulled, and a null at the end means that memory ran out.
  HRESULT GetResult(BYTE which, ULONG argument, ULONG baseline, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    try {
      Eigen::MatrixXd m;
      std::string error;
      if (!RunResult(run_, which, argument, baseline, m, error)) return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

  HRESULT RunNode(STOR_VANE_ID node, ULONG /*reserved*/) override {
    return Guarded([&](std::string& error) { return Run(node, error); }, "No memory for the CLS run.");
  }

  HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** pures, SAFEARRAY** modelResidual, ULONG baseline) override {
    return Guarded([&](std::string& error) { return Reload(node, pures, modelResidual, baseline, error); },
                   "No memory for the CLS reload.");
  }

  HRESULT ReloadValidation(ULONG p, ULONG m, ULONG n, SAFEARRAY** c0, SAFEARRAY** c1, SAFEARRAY** c2,
                           SAFEARRAY** c3, SAFEARRAY** c4, SAFEARRAY** e0, SAFEARRAY** e1, SAFEARRAY** e2,
                           SAFEARRAY** e3, SAFEARRAY** e4) override {
    // Index d in both lists belongs to baseline d + 1, which keeps each set of estimates paired
    // with its residuals.
    SAFEARRAY** predictions[] = {c0, c1, c2, c3, c4};
    SAFEARRAY** residuals[] = {e0, e1, e2, e3, e4};
    return Guarded(
        [&](std::string& error) {
          std::array<Eigen::MatrixXd, kBaselines> c, e;
          for (int d = 0; d < kBaselines; ++d) {
            // The arrays are first held to the sizes the caller states; the function called after
            // the loop compares those sizes with the run's own.
            HRESULT hr = Matrix(predictions[d], p, n, c[size_t(d)], "validated estimates", error);
            if (SUCCEEDED(hr)) hr = Matrix(residuals[d], m, n, e[size_t(d)], "validated X residuals", error);
            if (FAILED(hr)) return hr;
          }
          // The qualification is needed: unqualified, the name would find this method and hide the
          // free function.
          return cls::ReloadValidation(run_, p, m, n, c, e, error) ? S_OK : E_INVALIDARG;
        },
        "No memory for the CLS validation.");
  }

 private:
  // Gives the step an error text and reports a failed result with it; a bad_alloc becomes
  // E_OUTOFMEMORY instead of leaving the COM method.
  template <class F>
  HRESULT Guarded(F work, const char* noMemory) {
    try {
      std::string error;
      HRESULT hr = work(error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, noMemory);
    }
  }

  // The transformed included X; CLS fits unscaled spectra.
  static HRESULT Rows(STOR_VANE_ID node, RunInput& input, const RunOptionsCLS*& options, PreprocessedX& x,
                      std::string& error) {
    // Run and Reload both prepare their rows here, so stored results are rebound to rows treated
    // the same way as those of a fit.
    HRESULT hr = ReadClsRun(node, input, options, error);
    if (FAILED(hr)) return hr;
    return PreprocessRunX(input, SCALING_NONE, x, error) ? S_OK : E_INVALIDARG;
  }

  HRESULT Run(STOR_VANE_ID node, std::string& error) {
    RunInput input;
    const RunOptionsCLS* options = nullptr;
    PreprocessedX x;
    HRESULT hr = Rows(node, input, options, x, error);
    if (FAILED(hr)) return hr;
    RunValidation validation{VALIDATING(options->m_uValidation), options->m_uLeaveOut, input.validationClasses};
    ClsRun fit;
    // The transformed rows are moved because nothing reads them afterwards, while the Ys are
    // copied into the by-value parameter and input stays whole.
    if (!FitRun(std::move(x.transformed), input.y, Positions(input), options->m_fProbThreshold, validation, fit, error))
      return E_INVALIDARG;
    run_ = std::move(fit);
    return S_OK;
  }

  HRESULT Reload(STOR_VANE_ID node, SAFEARRAY** pures, SAFEARRAY** modelResidual, ULONG baseline, std::string& error) {
    RunInput input;
    const RunOptionsCLS* options = nullptr;
    PreprocessedX x;
    HRESULT hr = Rows(node, input, options, x, error);
    if (FAILED(hr)) return hr;
    // Both sizes are read before the transformed rows are moved into ReloadRun.
    const Eigen::Index p = input.y.cols(), m = x.transformed.cols();
    Eigen::MatrixXd k, residual;
    hr = Matrix(pures, m, p, k, "pure spectra", error);
    // With 3 Ys this asks for 5 rows of 4 values: the ESS and one error per Y for each baseline.
    if (SUCCEEDED(hr)) hr = Matrix(modelResidual, 1 + p, kBaselines, residual, "model residual", error);
    if (FAILED(hr)) return hr;
    ClsRun fit;
    // Baseline 0 is refused here, unlike in GetResult, where it stands for the run's chosen one.
    if (!ReloadRun(std::move(x.transformed), input.y, Positions(input), options->m_fProbThreshold, std::move(k),
                   residual, baseline, fit, error))
      return E_INVALIDARG;
    run_ = std::move(fit);
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IUCLSRun, &IID_IUCLSReload};
  ClsRun run_;
};

}  // namespace

// The allocation does not throw, so a shortage of memory shows as null. The cast names the base
// whose IUnknown is returned, since the object inherits more than one.
IUnknown* NewClsRunServer() {
  auto* server = new (std::nothrow) ClsRunServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace cls
