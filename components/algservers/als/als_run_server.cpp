/*
 * Keeps one ALS run behind COM entries and answers questions about it. RunNode fits from the
 * preprocessed data of a run node and ReloadResults rebuilds from stored arrays; both work on a
 * local AlsRun and move it into run_ only on success, so a failed call leaves the earlier results
 * readable. The getters read run_, and solutions come through SolutionAt or ResultMatrix, which
 * may compute a missing one. Asking for a matrix can also change the current count, and
 * GetIterations, GetConvergence and GetOptimalSources then answer for that count.
 */
#include <new>
#include <string>

#include "components/algservers/als/als_reload.h"
#include "components/algservers/als/als_run.h"
#include "components/algservers/als/als_servers.h"
#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/xform/run_preprocessing.h"
#include "interfaces/algservers/als.h"
#include "velmar/com/com_access.h"

namespace als {

namespace {

// Fills settings only after the type tag and both choices have been checked; on false, error holds
// the reason and settings is untouched.
bool ReadSettings(const RunOptionsBase* base, RunSettings& settings, std::string& error) {
  if (!base || base->GetType() != kRunOptionsALS) {
    error = "The run options are not those of an ALS run.";
    return false;
  }
  // The tag checked above is what makes this downcast valid, so the two must stay in this order.
  const auto& o = *static_cast<const RunOptionsALS*>(base);
  // Without this check an unknown estimate source would silently mean rows, since fromColumns
  // below is true for one value only.
  if (o.m_uClosure > CLOSURE_PROFILES || o.m_uInitEstimates > INIT_ESTIMATES_FROM_COLUMNS) {
    error = "The closure or the source of the initial estimates is not known.";
    return false;
  }
  settings.scaling = o.m_uScaling;
  settings.maxSources = Eigen::Index(o.m_uSources);
  settings.fromColumns = o.m_uInitEstimates == INIT_ESTIMATES_FROM_COLUMNS;
  settings.constraints = {o.m_iNonNegAmounts != 0, o.m_iNonNegProfiles != 0, o.m_iUnimodAmounts != 0,
                          o.m_iUnimodProfiles != 0, int(o.m_uClosure)};
  // A zero, negative or NaN tolerance fails the comparison and becomes 0.
  settings.stop = {o.m_uMaxIterations, o.m_fTolerance > 0 ? double(o.m_fTolerance) : 0.0};
  return true;
}

// The run's settings and its included X after the transforms, scaled by the run's own choice
// (or not at all, for a reload that brings its offset and factor).
HRESULT ReadRun(STOR_VANE_ID node, bool scale, RunSettings& settings, PreprocessedX& x, std::string& error) {
  // The store may be null here, and is handed on as such; it is released before the result is
  // tested so that the failing path releases it too.
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  RunInput input;
  HRESULT hr = ReadRunNode(store, node, input, error);
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  if (!ReadSettings(input.Options(), settings, error)) return E_INVALIDARG;
  return PreprocessRunX(input, scale ? SCALING(settings.scaling) : SCALING_NONE, x, error) ? S_OK : E_INVALIDARG;
}

// An omitted argument and an empty array both come out as null, so ReloadFromArrays sees one kind
// of absence.
SAFEARRAY* At(SAFEARRAY** array) { return array ? *array : nullptr; }

class AlsRunServer final : public ServerObject<IUALSRun, IUALSReload> {
 public:
  AlsRunServer() : ServerObject(kIids) {}

  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT Unused6() override { return E_NOTIMPL; }

  HRESULT RunNode(STOR_VANE_ID node, ULONG) override {
    try {
      RunSettings settings;
      PreprocessedX x;
      std::string error;
      HRESULT hr = ReadRun(node, true, settings, x, error);
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      AlsRun fitted;
      // The three parts of x are moved from here, so x must not be read afterwards.
      if (!FitAls(std::move(x.scaled), std::move(x.offset), std::move(x.factor), settings, fitted, error))
        return ServerFail(E_INVALIDARG, error.c_str());
      run_ = std::move(fitted);
      return S_OK;
    } catch (const std::bad_alloc&) {
      // Exceptions must not cross the COM boundary, so a failed allocation becomes an HRESULT
      // here.
      return ServerFail(E_OUTOFMEMORY, "No memory for the ALS run.");
    }
  }

  HRESULT ReloadResults(STOR_VANE_ID node, SAFEARRAY** offset, SAFEARRAY** factor, SAFEARRAY** pure,
                        SAFEARRAY** profilesPadded, SAFEARRAY** amountsPadded, ULONG count) override {
    try {
      RunSettings settings;
      PreprocessedX x;
      std::string error;
      HRESULT hr = ReadRun(node, false, settings, x, error);
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      AlsRun rebuilt;
      // Passes x.transformed, where RunNode uses x.scaled: the stored offset and factor still have
      // to be applied, and scaling first would apply preprocessing twice.
      hr = ReloadFromArrays(std::move(x.transformed), settings, {At(offset), At(factor), At(pure), At(profilesPadded),
                                                       At(amountsPadded)}, count, rebuilt, error);
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      run_ = std::move(rebuilt);
      return S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the ALS reload.");
    }
  }

  HRESULT GetResultVector(BYTE which, SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (run_.x.size() == 0) return ServerFail(E_FAIL, "Nothing has been run.");
    if (which > ALS_VEC_FACTOR) return ServerFail(E_INVALIDARG, "There is no such ALS result vector.");
    try {
      // Both are row vectors, turned into one column with a row per variable. The range check
      // above leaves the factor for whatever is not the offset.
      const Eigen::MatrixXd v = (which == ALS_VEC_OFFSET ? run_.offset : run_.factor).transpose();
      ULONG cols = 0, rows = 0;
      *values = MatrixToSafeArray(v, &cols, &rows);
    } catch (const std::bad_alloc&) {
    }
    // A caught bad_alloc leaves the pointer null, which is how it reaches this error.
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the vector.");
  }

  HRESULT GetIterations(ULONG* iterations) override {
    const Solution* s = Current();
    if (!iterations) return ServerFail(E_POINTER, "No place for the count.");
    if (!s) return ServerFail(E_FAIL, "Nothing has been run.");
    *iterations = s->iterations;
    return S_OK;
  }

  HRESULT GetConvergence(float* convergence) override {
    const Solution* s = Current();
    if (!convergence) return ServerFail(E_POINTER, "No place for the convergence.");
    if (!s) return ServerFail(E_FAIL, "Nothing has been run.");
    *convergence = float(s->convergence);
    return S_OK;
  }

  // Reports the current count, which starts as the run's own choice but follows later matrix
  // requests.
  HRESULT GetOptimalSources(ULONG* sources) override {
    if (!sources) return ServerFail(E_POINTER, "No place for the count.");
    if (run_.current < 1) return ServerFail(E_FAIL, "Nothing has been run.");
    *sources = ULONG(run_.current);
    return S_OK;
  }

  HRESULT GetPureIndices(SAFEARRAY** indices) override {
    if (!indices) return ServerFail(E_POINTER, "No place for the indices.");
    *indices = nullptr;
    if (run_.picks.empty()) return ServerFail(E_FAIL, "Nothing has been run.");
    try {
      Eigen::MatrixXd v(Eigen::Index(run_.picks.size()), 1);
      // Picks are kept 0-based and handed out 1-based: pick 0 leaves as 1.
      for (size_t k = 0; k < run_.picks.size(); ++k) v(Eigen::Index(k), 0) = double(run_.picks[k] + 1);
      ULONG cols = 0, rows = 0;
      *indices = MatrixToSafeArray(v, &cols, &rows);
    } catch (const std::bad_alloc&) {
    }
    return *indices ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the indices.");
  }

  HRESULT GetResultMatrix(BYTE which, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    try {
      Eigen::MatrixXd m;
      std::string error;
      if (!ResultMatrix(run_, which, count, m, error)) return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

 private:
  // Null until a run or reload has set a count of at least 1.
  const Solution* Current() {
    if (run_.current < 1) return nullptr;
    std::string error;
    return SolutionAt(run_, run_.current, error);
  }

  static constexpr const IID* kIids[] = {&IID_IUALSRun, &IID_IUALSReload};
  AlsRun run_;
};

}  // namespace

IUnknown* NewAlsRunServer() {
  auto* server = new (std::nothrow) AlsRunServer;
  // The class inherits IUnknown through several interfaces, so the conversion has to name one of
  // them.
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace als
