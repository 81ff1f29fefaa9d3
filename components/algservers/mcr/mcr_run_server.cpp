/*
 * Puts the MCR run behind COM interfaces: one object resolves a run node or reloads stored
 * results, then hands out the optimal position, vectors and matrices. RunNode and ReloadResults
 * read the node, preprocess its X, build a new McrRun and move it into run_ on success. The
 * getters read run_ alone, so they fail until one of the two has succeeded, and a failed call
 * leaves the previous results available. Refusals pass through ServerFail with a text, and memory
 * shortage is caught inside the methods.
 */
#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/mcr/mcr_run.h"
#include "components/algservers/mcr/mcr_servers.h"
#include "components/algservers/xform/run_preprocessing.h"
#include "interfaces/algservers/mcr.h"
#include "velmar/com/com_access.h"

namespace mcr {

namespace {

// Reads the node's input and checks that it belongs to a two-source MCR run. options points to an
// object reached through input, so the caller must keep input alive while using it.
HRESULT ReadMcrRun(STOR_VANE_ID node, RunInput& input, const RunOptionsSMCR*& options, std::string& error) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  HRESULT hr = ReadRunNode(store, node, input, error);
  // Released before the result is looked at, so the failing path gives the reference back too.
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  // The type is tested before the static_cast below, which checks nothing itself.
  if (!input.Options() || input.Options()->GetType() != kRunOptionsSMCR) {
    error = "The run options are not those of an MCR run.";
    return E_INVALIDARG;
  }
  options = static_cast<const RunOptionsSMCR*>(input.Options());
  if (!CheckSources(options->m_uSources, error)) return E_INVALIDARG;
  return S_OK;
}

// The array arguments are pointers to pointers, and either level may be null. Both cases become a
// null array, which ReloadFromArrays refuses by name.
SAFEARRAY* At(SAFEARRAY** array) { return array ? *array : nullptr; }

// run_ is the only state kept between calls. It is replaced as a whole and starts out empty.
class McrRunServer final : public ServerObject<IUSMCRRun, IUSMCRReload> {
 public:
  McrRunServer() : ServerObject(kIids) {}

  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT Unused6() override { return E_NOTIMPL; }

  HRESULT GetOptimalPosition(ULONG* position) override {
    if (!position) return ServerFail(E_POINTER, "No place for the position.");
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been resolved.");
    *position = run_.optimal;
    return S_OK;
  }

  HRESULT GetResultVector(BYTE which, SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been resolved.");
    if (which > MCR_VEC_FACTOR) return ServerFail(E_INVALIDARG, "The MCR run has no such vector.");
    // *values stays null if memory runs out, so the last line reports both an exception and a null
    // array from the conversion.
    try {
      ULONG cols = 0, rows = 0;
      // The kept row is turned into a column, so the array goes out as one column with a row per
      // variable.
      const Eigen::VectorXd v = (which == MCR_VEC_OFFSET ? run_.offset : run_.factor).transpose();
      *values = MatrixToSafeArray(v, &cols, &rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the vector.");
  }

  HRESULT GetBoundedResultMatrix(BYTE which, ULONG source, ULONG count, ULONG* cols, ULONG* rows,
                                 SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    try {
      Eigen::MatrixXd m;
      std::string error;
      // RunMatrix checks for an empty run itself; here that comes back as E_INVALIDARG, whereas
      // the two getters above answer E_FAIL.
      if (!RunMatrix(run_, which, source, count, m, error)) return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

  // The exception is caught here because a C++ exception must not cross a COM boundary.
  HRESULT RunNode(STOR_VANE_ID node, ULONG /*reserved*/) override {
    try {
      std::string error;
      HRESULT hr = Run(node, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the MCR run.");
    }
  }

  HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** offset, SAFEARRAY** factor, SAFEARRAY** eigenvalues,
                        SAFEARRAY** loadings, SAFEARRAY** scores, SAFEARRAY** normalizedLoadings,
                        SAFEARRAY** normalizedScores, SAFEARRAY** bounds, ULONG position) override {
    try {
      std::string error;
      const ReloadArrays arrays{At(offset),  At(factor),             At(eigenvalues),      At(loadings),
                                At(scores), At(normalizedLoadings), At(normalizedScores), At(bounds)};
      HRESULT hr = Reload(node, arrays, position, error);
      return FAILED(hr) ? ServerFail(hr, error.c_str()) : S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the MCR reload.");
    }
  }

 private:
  // Preprocesses with the scaling from the node's options and resolves the scaled rows. The offset
  // and factor used are kept with the run so that GetResultVector can return them.
  HRESULT Run(STOR_VANE_ID node, std::string& error) {
    RunInput input;
    const RunOptionsSMCR* options = nullptr;
    HRESULT hr = ReadMcrRun(node, input, options, error);
    if (FAILED(hr)) return hr;
    PreprocessedX x;
    if (!PreprocessRunX(input, SCALING(options->m_uScaling), x, error)) return E_INVALIDARG;
    McrRun fit;
    if (!FitRun(std::move(x.scaled), std::move(x.offset), std::move(x.factor), fit, error)) return E_INVALIDARG;
    run_ = std::move(fit);
    return S_OK;
  }

  // Takes the rows before scaling and leaves the scaling to ReloadFromArrays, which applies the
  // stored offset and factor.
  HRESULT Reload(STOR_VANE_ID node, const ReloadArrays& arrays, ULONG position, std::string& error) {
    RunInput input;
    const RunOptionsSMCR* options = nullptr;
    HRESULT hr = ReadMcrRun(node, input, options, error);
    if (FAILED(hr)) return hr;
    PreprocessedX x;
    // No scaling is asked for: a scaling computed afresh here could differ from the stored one.
    if (!PreprocessRunX(input, SCALING_NONE, x, error)) return E_INVALIDARG;
    McrRun fit;
    if (!ReloadFromArrays(x.transformed, arrays, position, fit, error)) return E_INVALIDARG;
    run_ = std::move(fit);
    return S_OK;
  }

  static constexpr const IID* kIids[] = {&IID_IUSMCRRun, &IID_IUSMCRReload};
  McrRun run_;
};

}  // namespace

IUnknown* NewMcrRunServer() {
  auto* server = new (std::nothrow) McrRunServer;
  // The object has several interface bases that each derive from IUnknown, so a direct conversion
  // would be ambiguous. Going through ISupportErrorInfo picks one of them.
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace mcr
