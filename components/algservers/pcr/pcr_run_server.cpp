/*
 * Runs and reloads PCR calibrations over COM and hands out their results. RunNode reads a node's
 * data and options, fits a run and keeps it in run_; the reload methods rebuild run_ from stored
 * arrays instead, scaling first, then each Y, then its validation. The getters answer from run_
 * whichever way it was filled. The numerical work lies in the functions of the pcr namespace, and
 * the class converts arrays, checks pointers and turns failures into an HRESULT with a text.
 */
#include "components/algservers/pcr/pcr_run_server.h"

#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/pcr/pcr_reload.h"
#include "components/algservers/pcr/pcr_run.h"
#include "components/algservers/regression/regression_predictor.h"
#include "components/algservers/xform/run_preprocessing.h"
#include "interfaces/algservers/pcr.h"
#include "velmar/com/com_access.h"

namespace pcr {

namespace {

HRESULT ReadPcrRun(STOR_VANE_ID node, RunInput& input, Settings& settings, std::string& error) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  HRESULT hr = ReadRunNode(store, node, input, error);
  // Released before hr is looked at, so a failed read does not leak the reference.
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  // The type is checked first because the static_cast below does no check of its own.
  if (!input.Options() || input.Options()->GetType() != kRunOptionsPCR) {
    error = "The run options are not those of a PCR run.";
    return E_INVALIDARG;
  }
  const auto* o = static_cast<const RunOptionsPCR*>(input.Options());
  // Filled by position, so the values must follow the order in which Settings declares its
  // members; two swapped unsigned ones would still compile.
  settings = Settings{SCALING(o->m_uScaling), o->m_uMaxFactors,      o->m_fProbThreshold,
                      VALIDATING(o->m_uValidation), o->m_uLeaveOut, o->m_uOSCComponents, o->m_fOSCTolerance};
  return S_OK;
}

class PcrRunServer final : public ServerObject<IUPCRRun, IUPCRReload> {
 public:
  PcrRunServer() : ServerObject(kIids) {}

  // These slots belong to the interface and must be overridden for the class to be instantiable.
  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT Unused6() override { return E_NOTIMPL; }
  HRESULT Unused8() override { return E_NOTIMPL; }

  HRESULT RunNode(STOR_VANE_ID node, ULONG /*reserved*/) override {
    return Guard("No memory for the PCR run.", [&](std::string& error) {
      RunInput input;
      Settings settings;
      HRESULT hr = ReadPcrRun(node, input, settings, error);
      if (FAILED(hr)) return hr;
      PreprocessedX x;
      // No scaling is asked for here because only the transformed X is used; the run's own scaling
      // reaches FitRun through settings.
      if (!PreprocessRunX(input, SCALING_NONE, x, error)) return E_INVALIDARG;
      // Fitted in a local, so a refused run or a memory failure leaves the previous results in
      // run_ available.
      PcrRun fit;
      if (!FitRun(std::move(x.transformed), input.y, input.validationClasses, settings, fit, error))
        return E_INVALIDARG;
      run_ = std::move(fit);
      return S_OK;
    });
  }

  // A count of 0 asks for the optimal number of factors. This getter can change the run: asking
  // for the factor-selection table at k makes k the optimum of that Y, which later calls with
  // count 0 and GetOptimalFactors then use.
  HRESULT GetResultMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    try {
      Eigen::MatrixXd m;
      std::string error;
      if (!RunMatrix(run_, which, y, count, m, error)) return ServerFail(E_INVALIDARG, error.c_str());
      return HandMatrix(m, cols, rows, values);
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
    }
  }

  // Block 0 is X and block -1 is Y; the vector is either the offsets or the factors of that block.
  HRESULT GetScalingVector(BYTE which, LONG block, SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (run_.xOffset.size() == 0) return ServerFail(E_FAIL, "Nothing has been calibrated.");
    if (which > PCR_VEC_NORMS || (block != 0 && block != -1))
      return ServerFail(E_INVALIDARG, "The PCR run has no such vector.");
    const bool y = block == -1;
    const Eigen::RowVectorXd& v = which == PCR_VEC_MEANS ? (y ? run_.yOffset : run_.xOffset)
                                                         : (y ? run_.yFactor : run_.xFactor);
    // The caller has no parameters for the size, so the counts written here are dropped; the row
    // vector is transposed to go out as one column, 3 variables giving 3 x 1.
    ULONG cols = 0, rows = 0;
    return HandMatrix(v.transpose(), &cols, &rows, values);
  }

  HRESULT GetOptimalFactors(SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been calibrated.");
    Eigen::VectorXd best(Eigen::Index(run_.ys.size()));
    // The counts travel as doubles, one per Y in order; a Y whose slot is still at its default
    // gives 0.
    for (size_t j = 0; j < run_.ys.size(); ++j) best(Eigen::Index(j)) = run_.ys[j].best;
    ULONG cols = 0, rows = 0;
    return HandMatrix(best, &cols, &rows, values);
  }

  HRESULT ReloadScaling(STOR_VANE_ID node, SAFEARRAY** xMeans, SAFEARRAY** xNorms, SAFEARRAY** yMeans,
                        SAFEARRAY** yNorms) override {
    return Guard("No memory for the PCR reload.", [&](std::string& error) {
      RunInput input;
      Settings settings;
      HRESULT hr = ReadPcrRun(node, input, settings, error);
      ReloadedBlocks b;
      // Read only after the node was read, so the first failure keeps its own code and text.
      if (SUCCEEDED(hr)) hr = ReadStoredScaling(xMeans, xNorms, yMeans, yNorms, b, error);
      if (FAILED(hr)) return hr;
      // The pcr:: is needed: inside the class the plain name finds this method, which hides the
      // namespace function.
      return pcr::ReloadScaling(input, settings, b.xOffset, b.xFactor, b.yOffset, b.yFactor, run_, error)
                 ? S_OK
                 : E_INVALIDARG;
    });
  }

  HRESULT ReloadY(ULONG y, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy, SAFEARRAY** errors,
                  SAFEARRAY** /*eigenvalues*/, SAFEARRAY** oscWeights, SAFEARRAY** oscLoadings, BYTE count) override {
    return Guard("No memory for the PCR reload.", [&](std::string& error) {
      StoredY in;
      // The expected sizes come from run_.scaled, so ReloadScaling has to have filled it before.
      // The eigenvalues argument is not read.
      HRESULT hr = ReadStoredFactorsY(u, s, v, uy, errors, oscWeights, oscLoadings, count, run_.scaled.rows(),
                                      run_.scaled.cols(), in, error);
      if (FAILED(hr)) return hr;
      return pcr::ReloadY(run_, y, in, error) ? S_OK : E_INVALIDARG;
    });
  }

  HRESULT ReloadValidation(ULONG y, BYTE /*components*/, ULONG rows, SAFEARRAY** predicted, SAFEARRAY** /*ess*/,
                           SAFEARRAY** mahal) override {
    return Guard("No memory for the PCR reload.", [&](std::string& error) {
      Eigen::MatrixXd p, d;
      HRESULT hr = ArrayByRows(predicted ? *predicted : nullptr, rows, p, error);
      // The distances may be left out; d then stays empty, and the reload accepts that. The first
      // read's failure skips this one and keeps its text.
      if (SUCCEEDED(hr)) hr = OptionalByRows(mahal, rows, d, error);
      if (FAILED(hr)) return hr;
      // The components argument is not used: the columns of p are checked against the factors
      // already reloaded for this Y.
      return pcr::ReloadValidation(run_, y, p, d, error) ? S_OK : E_INVALIDARG;
    });
  }

 private:
  // The body reports a failure by its HRESULT and the text it leaves in error, and both go to
  // ServerFail; bad_alloc becomes E_OUTOFMEMORY with the caller's text, since a C++ exception must
  // not cross a COM call.
  template <class F>
  static HRESULT Guard(const char* noMemory, F body) {
    try {
      std::string error;
      HRESULT hr = body(error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, noMemory);
    }
  }

  static constexpr const IID* kIids[] = {&IID_IUPCRRun, &IID_IUPCRReload};
  // Starts empty and lasts as long as the object; a successful RunNode replaces it whole.
  PcrRun run_;
};

}  // namespace

IUnknown* NewPcrRunServer() {
  auto* server = new (std::nothrow) PcrRunServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace pcr
