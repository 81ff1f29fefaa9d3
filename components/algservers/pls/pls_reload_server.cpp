/*
 * Answers for a PLS run from one of two places: the inner run server, or a run rebuilt from stored
 * arrays. The flag restored_ decides which, and the result getters test it before doing anything
 * else. ReloadScaling must come first, since it rebuilds run_ and raises the flag; ReloadY and
 * ReloadValidation then fill in the Ys and are refused without it. A successful RunNode lowers the
 * flag, so the inner server answers again. Reload refusals travel as a status with a text and are
 * turned into the server's error in Guard.
 */
#include "components/algservers/pls/pls_reload_server.h"

#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/pls/pls_reload.h"
#include "components/algservers/pls/pls_run_server.h"
#include "components/algservers/regression/regression_predictor.h"
#include "interfaces/algservers/pls.h"
#include "velmar/com/com_access.h"

namespace pls {

namespace {

// The store reference is given back straight after the read, before the status is looked at, so
// neither the failing nor the good path keeps it.
HRESULT ReadPlsOptions(STOR_VANE_ID node, RunInput& input, Settings& settings, std::string& error) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  HRESULT hr = ReadRunNode(store, node, input, error);
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  // The type tag is tested before the static_cast below, which has no check of its own at run
  // time.
  if (!input.Options() || input.Options()->GetType() != kRunOptionsPLS) {
    error = "The run options are not those of a PLS run.";
    return E_INVALIDARG;
  }
  const auto* o = static_cast<const RunOptionsPLS*>(input.Options());
  settings = Settings{SCALING(o->m_uScaling), o->m_uMaxFactors,      o->m_fProbThreshold,
                      VALIDATING(o->m_uValidation), o->m_uLeaveOut, o->m_uOSCComponents, o->m_fOSCTolerance};
  return S_OK;
}

// Runs body and reports its failure with the text it left in error. bad_alloc is caught here
// because a C++ exception must not leave a COM method. Success codes other than S_OK are folded
// into S_OK.
template <class F>
HRESULT Guard(const char* noMemory, F body) {
  try {
    std::string error;
    HRESULT hr = body(error);
    return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
  } catch (const std::bad_alloc&) {
    return ServerFail(E_OUTOFMEMORY, noMemory);
  }
}

// Wraps a run server rather than deriving from it, so fresh runs are computed by the inner object
// and this class adds only the stored case.
class PlsRunReloadServer final : public ServerObject<IUPLSRun, IUPLSReload> {
 public:
  // Takes over the caller's reference to inner, which must not be null; the destructor gives it
  // back.
  explicit PlsRunReloadServer(IUPLSRun* inner) : ServerObject(kIids), inner_(inner) {}
  ~PlsRunReloadServer() override { inner_->Release(); }

  HRESULT RunNode(STOR_VANE_ID node, ULONG reserved) override {
    HRESULT hr = inner_->RunNode(node, reserved);
    // Lowered only after a successful run. When the run fails, a reloaded run goes on answering.
    if (SUCCEEDED(hr)) restored_ = false;
    return hr;
  }

  HRESULT GetResultMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!restored_) return inner_->GetResultMatrix(which, y, count, cols, rows, values);
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    return Guard("No memory for the matrix.", [&](std::string& error) {
      // A Y without regression vectors has had no ReloadY yet, so its matrices are refused here. y
      // counts from 0 and the text from 1: y = 0 is reported as Y 1. An index past the end is left
      // to RunMatrix.
      if (y < run_.ys.size() && run_.ys[y].b.cols() == 0) {
        error = "Y " + std::to_string(y + 1) + " has not been reloaded.";
        // The cast keeps the returns of the lambda at one type, which its deduced return type
        // needs.
        return HRESULT(E_INVALIDARG);
      }
      Eigen::MatrixXd m;
      if (!RunMatrix(run_, which, y, count, m, error)) return HRESULT(E_INVALIDARG);
      return HandMatrix(m, cols, rows, values);
    });
  }

  HRESULT GetScalingVector(BYTE which, VARIANT_BOOL yBlock, SAFEARRAY** values) override {
    if (!restored_) return inner_->GetScalingVector(which, yBlock, values);
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (which > PLS_VEC_NORMS) return ServerFail(E_INVALIDARG, "The PLS run has no such vector.");
    const bool y = yBlock != VARIANT_FALSE;
    // Whatever is not the means selects the factors, so the range check above has to stay in
    // front.
    const Eigen::RowVectorXd& v = which == PLS_VEC_MEANS ? (y ? run_.yOffset : run_.xOffset)
                                                         : (y ? run_.yFactor : run_.xFactor);
    // The vector is handed over as one column. Its sizes have no place in this entry's arguments
    // and are dropped.
    ULONG cols = 0, rows = 0;
    return HandMatrix(v.transpose(), &cols, &rows, values);
  }

  HRESULT GetOptimalFactors(SAFEARRAY** values) override {
    if (!restored_) return inner_->GetOptimalFactors(values);
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    Eigen::VectorXd best(Eigen::Index(run_.ys.size()));
    for (size_t j = 0; j < run_.ys.size(); ++j) best(Eigen::Index(j)) = run_.ys[j].best;
    ULONG cols = 0, rows = 0;
    return HandMatrix(best, &cols, &rows, values);
  }

  HRESULT ReloadScaling(STOR_VANE_ID node, SAFEARRAY** xMeans, SAFEARRAY** xNorms, SAFEARRAY** yMeans,
                        SAFEARRAY** yNorms) override {
    return Guard("No memory for the PLS reload.", [&](std::string& error) {
      RunInput input;
      Settings settings;
      HRESULT hr = ReadPlsOptions(node, input, settings, error);
      ReloadedBlocks b;
      if (SUCCEEDED(hr)) hr = ReadStoredScaling(xMeans, xNorms, yMeans, yNorms, b, error);
      if (FAILED(hr)) return hr;
      // The namespace is spelled out because the method of the same name hides the free function.
      // The flag goes up only after this succeeds.
      if (!pls::ReloadScaling(input, settings, b.xOffset, b.xFactor, b.yOffset, b.yFactor, run_, error))
        return HRESULT(E_INVALIDARG);
      restored_ = true;
      return S_OK;
    });
  }

  HRESULT ReloadY(ULONG y, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy, SAFEARRAY** errors,
                  SAFEARRAY** /*eigenvalues*/, SAFEARRAY** oscWeights, SAFEARRAY** oscLoadings, BYTE count) override {
    return Guard("No memory for the PLS reload.", [&](std::string& error) {
      if (!restored_) {
        error = "The scaling has not been reloaded.";
        return HRESULT(E_FAIL);
      }
      StoredPlsY in;
      // The shape of the rebuilt scaled X goes along with the arrays, a further reason why the
      // scaling must be reloaded first.
      HRESULT hr = ReadStoredFactorsY(u, s, v, uy, errors, oscWeights, oscLoadings, count, run_.scaled.rows(),
                                      run_.scaled.cols(), in, error);
      if (FAILED(hr)) return hr;
      return pls::ReloadY(run_, y, in, error) ? S_OK : HRESULT(E_INVALIDARG);
    });
  }

  HRESULT ReloadValidation(ULONG y, BYTE /*components*/, ULONG rows, SAFEARRAY** predicted, SAFEARRAY** /*ess*/,
                           SAFEARRAY** /*mahal*/) override {
    return Guard("No memory for the PLS reload.", [&](std::string& error) {
      if (!restored_) {
        error = "The scaling has not been reloaded.";
        return HRESULT(E_FAIL);
      }
      Eigen::MatrixXd p;
      // A null pointer is passed on as a null array instead of being dereferenced.
      HRESULT hr = ArrayByRows(predicted ? *predicted : nullptr, rows, p, error);
      if (FAILED(hr)) return hr;
      return pls::ReloadValidation(run_, y, p, error) ? S_OK : HRESULT(E_INVALIDARG);
    });
  }

 private:
  static constexpr const IID* kIids[] = {&IID_IUPLSRun, &IID_IUPLSReload};
  // An owned reference, held for the life of this object.
  IUPLSRun* inner_;
  bool restored_ = false;
  // Read only while restored_ is set; after a new run it stays behind unused until the next
  // ReloadScaling.
  PlsRun run_;
};

}  // namespace

// QueryInterface adds a reference of its own, so the first one is released at once and the wrapper
// ends up with exactly one. If the wrapper cannot be allocated, that one is released here, as no
// destructor will do it.
IUnknown* NewPlsRunReloadServer() {
  IUnknown* made = NewPlsRunServer();
  if (!made) return nullptr;
  void* run = nullptr;
  HRESULT hr = made->QueryInterface(IID_IUPLSRun, &run);
  made->Release();
  if (FAILED(hr) || !run) return nullptr;
  auto* server = new (std::nothrow) PlsRunReloadServer(static_cast<IUPLSRun*>(run));
  if (!server) static_cast<IUPLSRun*>(run)->Release();
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace pls
