/*
 * Computes a PLS run from a data node and hands out its matrices and vectors. RunNode goes through
 * Run, which reads the node and its options, preprocesses X, fits, and then replaces the kept
 * run_. The getters read run_ alone, so a run has to succeed before they have results to give.
 * Failures return a status with a text, and memory shortage is caught inside the entries.
 */
#include "components/algservers/pls/pls_run_server.h"

#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/pls/pls_run.h"
#include "components/algservers/xform/run_preprocessing.h"
#include "interfaces/algservers/pls.h"
#include "velmar/com/com_access.h"

namespace pls {

namespace {

HRESULT ReadPlsRun(STOR_VANE_ID node, RunInput& input, Settings& settings, std::string& error) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  HRESULT hr = ReadRunNode(store, node, input, error);
  // Released before the status is tested, so the failing path does not keep the reference.
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  // Guards the unchecked static_cast below: options of another type must not be read through this
  // layout.
  if (!input.Options() || input.Options()->GetType() != kRunOptionsPLS) {
    error = "The run options are not those of a PLS run.";
    return E_INVALIDARG;
  }
  const auto* o = static_cast<const RunOptionsPLS*>(input.Options());
  settings = Settings{SCALING(o->m_uScaling), o->m_uMaxFactors,      o->m_fProbThreshold,
                      VALIDATING(o->m_uValidation), o->m_uLeaveOut, o->m_uOSCComponents, o->m_fOSCTolerance};
  return S_OK;
}

// Expects the caller to have set *values to null. A bad_alloc is swallowed because the pointer
// then stays null, and the last line reports both kinds of shortage in the same way.
HRESULT Hand(const Eigen::MatrixXd& m, ULONG* cols, ULONG* rows, SAFEARRAY** values) {
  try {
    *values = MatrixToSafeArray(m, cols, rows);
  } catch (const std::bad_alloc&) {
  }
  return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
}

// Keeps one run at a time; a later successful RunNode replaces it.
class PlsRunServer final : public ServerObject<IUPLSRun> {
 public:
  PlsRunServer() : ServerObject(kIids) {}

  HRESULT RunNode(STOR_VANE_ID node, ULONG /*reserved*/) override {
    try {
      std::string error;
      HRESULT hr = Run(node, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the PLS run.");
    }
  }

  HRESULT GetResultMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    // Tested before the output is cleared, since the next line writes through values.
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    try {
      Eigen::MatrixXd m;
      std::string error;
      if (!RunMatrix(run_, which, y, count, m, error)) return ServerFail(E_INVALIDARG, error.c_str());
      return Hand(m, cols, rows, values);
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
    }
  }

  HRESULT GetScalingVector(BYTE which, VARIANT_BOOL yBlock, SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    // Before the first successful run the offset and factor vectors hold nothing to hand out.
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been calibrated.");
    if (which > PLS_VEC_NORMS) return ServerFail(E_INVALIDARG, "The PLS run has no such vector.");
    const bool y = yBlock != VARIANT_FALSE;
    // Values above the norms were refused, so whatever is not the means gives the factors. yBlock
    // chooses the block.
    const Eigen::RowVectorXd& v = which == PLS_VEC_MEANS ? (y ? run_.yOffset : run_.xOffset)
                                                         : (y ? run_.yFactor : run_.xFactor);
    // The entry returns no sizes; these only satisfy Hand. The row vector is turned into one
    // column.
    ULONG cols = 0, rows = 0;
    return Hand(v.transpose(), &cols, &rows, values);
  }

  HRESULT GetOptimalFactors(SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been calibrated.");
    // One entry per Y in column order, converted to double as the array holds doubles.
    Eigen::VectorXd best(Eigen::Index(run_.ys.size()));
    for (size_t j = 0; j < run_.ys.size(); ++j) best(Eigen::Index(j)) = run_.ys[j].best;
    ULONG cols = 0, rows = 0;
    return Hand(best, &cols, &rows, values);
  }

 private:
  HRESULT Run(STOR_VANE_ID node, std::string& error) {
    RunInput input;
    Settings settings;
    HRESULT hr = ReadPlsRun(node, input, settings, error);
    if (FAILED(hr)) return hr;
    PreprocessedX x;
    // No scaling is asked for here because FitRun scales X itself and also needs the unscaled
    // block for validation. Scaling here as well would apply it twice.
    if (!PreprocessRunX(input, SCALING_NONE, x, error)) return E_INVALIDARG;
    // Fitted apart from run_, so after a failure the getters still answer from the earlier run.
    PlsRun fit;
    if (!FitRun(std::move(x.transformed), input.y, input.validationClasses, settings, fit, error))
      return E_INVALIDARG;
    run_ = std::move(fit);
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IUPLSRun};
  PlsRun run_;
};

}  // namespace

// The nothrow form returns null when memory is short, so no exception reaches the caller.
IUnknown* NewPlsRunServer() {
  auto* server = new (std::nothrow) PlsRunServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace pls
