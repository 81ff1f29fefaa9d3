/*
 * Answers COM requests for the matrices and vectors of one SIMCA run. The run arrives in run_ by
 * one of two ways: RunNode reads a node's data and fits it, or BeginReload reads the data and
 * LoadClass, called once per class in order, restores the stored models in pending_ until the last
 * one moves the whole into run_. The getters read run_ alone, so a half-finished reload is not
 * visible through them. Refusals and memory shortages are turned into an HRESULT with a text
 * through ServerFail.
 */
#include "components/algservers/simca/simca_run_server.h"

#include <new>
#include <string>
#include <vector>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/simca/simca_answers.h"
#include "components/algservers/simca/simca_numerics.h"
#include "components/algservers/simca/simca_reload.h"
#include "components/algservers/xform/run_preprocessing.h"
#include "interfaces/algservers/simca.h"
#include "velmar/com/com_access.h"

namespace simca {

namespace {

// A run's settings, its transformed included X and the class variable's included values.
HRESULT ReadRun(STOR_VANE_ID node, LONG classVariable, Settings& settings, Eigen::MatrixXd& x,
                Eigen::VectorXd& classes, std::string& error) {
  // The store is needed just for this one read and is released before the result is tested, so the
  // failure path gives back its reference as well.
  RunInput input;
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  HRESULT hr = ReadRunNode(store, node, input, error);
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  const RunOptionsBase* base = input.Options();
  // The type is tested before the static_cast below, which checks nothing itself.
  if (!base || base->GetType() != kRunOptionsSIMCA) {
    error = "The run options are not those of a SIMCA run.";
    return E_INVALIDARG;
  }
  const auto* options = static_cast<const RunOptionsSIMCA*>(base);
  settings = Settings{SCALING(options->m_uScaling), options->m_uMaxFactors, options->m_fProbThreshold,
                      SCOPE(options->m_uScope)};
  // Class variables count from 1, hence the column classVariable - 1 further down. The bounds
  // check also refuses a run without class variables, whose column count is 0.
  if (classVariable < 1 || classVariable > input.classes.cols()) {
    error = "The run has no class variable " + std::to_string(classVariable) + ".";
    return E_INVALIDARG;
  }
  PreprocessedX pre;
  // Asks for the transforms with no scaling. The run's own scaling travels in settings and is
  // applied later, since a class may be scaled by its own statistics rather than by those of the
  // whole table.
  if (!PreprocessRunX(input, SCALING_NONE, pre, error)) return E_INVALIDARG;
  x = std::move(pre.transformed);
  classes = input.classes.col(classVariable - 1);
  return S_OK;
}

// The parameter vector of a matrix request; null array means none.
HRESULT ReadCounts(SAFEARRAY* array, std::vector<float>& counts, std::string& error) {
  // S_FALSE is a success code, so FAILED lets it through; the caller must compare with S_OK to
  // learn whether counts were given.
  if (!array) return S_FALSE;
  ULONG size = 0;
  if (!platform::SafeArrayIsVectorOf(array, VT_R4, &size)) {
    error = "The factor counts are not a single-precision vector.";
    return E_INVALIDARG;
  }
  Eigen::MatrixXd m;
  HRESULT hr = SafeArrayToMatrix(array, 1, size, m, error);
  if (FAILED(hr)) return hr;
  counts.assign(size_t(m.size()), 0);
  for (Eigen::Index i = 0; i < m.size(); ++i) counts[size_t(i)] = float(m(i));
  return S_OK;
}

// Accepts a null pointer as well as a pointer to a null array; both mean that the array was not
// given. The array stays the caller's.
SAFEARRAY* At(SAFEARRAY** array) { return array ? *array : nullptr; }

// run_ with no classes means that nothing has been run. Both members are replaced whole rather
// than edited from here, apart from the step in which LoadStoredClass fills the next class of
// pending_.
class SimcaRunServer final : public ServerObject<ISimcaRun, ISimcaReload> {
 public:
  SimcaRunServer() : ServerObject(kIids) {}

  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT Unused6() override { return E_NOTIMPL; }

  HRESULT GetMatrix(BYTE item, BYTE classIndex, SAFEARRAY* counts, ULONG* cols, ULONG* rows,
                    SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    try {
      std::vector<float> given;
      std::string error;
      // No counts and an unusable array differ here: the first gives S_FALSE and a null pointer to
      // ItemMatrix, which decides whether the item can do without; the second ends the request.
      HRESULT hr = ReadCounts(counts, given, error);
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      Eigen::MatrixXd m;
      if (!ItemMatrix(run_, item, classIndex, hr == S_OK ? &given : nullptr, m, error))
        return ServerFail(E_INVALIDARG, error.c_str());
      *values = MatrixToSafeArray(m, cols, rows);
    } catch (const std::bad_alloc&) {
    }
    // Reached on success, when no array could be made, and after the empty catch above. *values
    // was cleared at the start, so null stands for both kinds of memory failure.
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

  HRESULT GetVector(BYTE classIndex, BYTE which, SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    try {
      Eigen::VectorXd v;
      std::string error;
      if (!ItemVector(run_, classIndex, which, v, error)) return ServerFail(E_INVALIDARG, error.c_str());
      return Out(v, values);
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the vector.");
    }
  }

  HRESULT GetOptimalFactors(SAFEARRAY** values) override {
    // The count is widened to double because PerClass collects its values in a double vector.
    return PerClass(values, [](const ClassModel& c) { return double(c.optimal); });
  }
  HRESULT GetClassVariances(SAFEARRAY** values) override {
    return PerClass(values, [](const ClassModel& c) { return c.variance; });
  }

  HRESULT GetGlobalProjection(SAFEARRAY** offset, SAFEARRAY** factor, ULONG* cols, ULONG* rows,
                              SAFEARRAY** loadings) override {
    if (!offset || !factor || !cols || !rows || !loadings) return ServerFail(E_POINTER, "No place for the projection.");
    *offset = *factor = *loadings = nullptr;
    if (run_.classes.empty()) return ServerFail(E_FAIL, "Nothing has been run.");
    try {
      // The three arrays are made in this order and the chain stops at the first failure. Loadings
      // come last, so if anything fails they are still null and just the offset and factor need
      // dropping. The caller gets all three or none. The row vectors are transposed because Out
      // takes a column.
      if (FAILED(Out(run_.global.offset.transpose(), offset)) || FAILED(Out(run_.global.factor.transpose(), factor)) ||
          !(*loadings = MatrixToSafeArray(run_.global.loadings, cols, rows))) {
        Drop(offset);
        Drop(factor);
        return ServerFail(E_OUTOFMEMORY, "No memory for the projection.");
      }
      return S_OK;
    } catch (const std::bad_alloc&) {
      Drop(offset);
      Drop(factor);
      return ServerFail(E_OUTOFMEMORY, "No memory for the projection.");
    }
  }

  // Fits into a local run and replaces run_ only on success, so a failed run leaves the earlier
  // answers available and a reload in progress untouched. Success abandons such a reload.
  HRESULT RunNode(STOR_VANE_ID node, LONG classVariable, ULONG) override {
    try {
      Settings settings;
      Eigen::MatrixXd x;
      Eigen::VectorXd classes;
      std::string error;
      HRESULT hr = ReadRun(node, classVariable, settings, x, classes, error);
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      Run fitted;
      if (!FitSimca(std::move(x), classes, settings, fitted, error)) return ServerFail(E_INVALIDARG, error.c_str());
      run_ = std::move(fitted);
      pending_ = PendingReload();
      return S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the SIMCA run.");
    }
  }

  // A reload unprimes the server until its last class is loaded; a failed step leaves it unprimed.
  HRESULT BeginReload(STOR_VANE_ID node, LONG classVariable, SAFEARRAY** offset, SAFEARRAY** factor,
                      SAFEARRAY** loadings) override {
    // Cleared before anything can fail, so that the old run is not mistaken for the one being
    // reloaded.
    run_ = Run();
    pending_ = PendingReload();
    try {
      Settings settings;
      Eigen::MatrixXd x;
      Eigen::VectorXd classes;
      std::string error;
      HRESULT hr = ReadRun(node, classVariable, settings, x, classes, error);
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      // The namespace is spelled out because the member function of the same name hides the free
      // one. On refusal pending_ stays empty, and a later LoadClass is then refused too.
      if (!simca::BeginReload(std::move(x), classes, settings, At(offset), At(factor), At(loadings), pending_, error))
        return ServerFail(E_INVALIDARG, error.c_str());
      return S_OK;
    } catch (const std::bad_alloc&) {
      pending_ = PendingReload();
      return ServerFail(E_OUTOFMEMORY, "No memory for the SIMCA reload.");
    }
  }

  HRESULT LoadClass(ULONG classIndex, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** offset,
                    SAFEARRAY** factor, ULONG maxFactors, ULONG classSize, ULONG chosen, float variance) override {
    try {
      std::string error;
      // Filled by position, so the order here must follow the member order of StoredClass.
      const StoredClass stored{At(u), At(s), At(v), At(offset), At(factor), maxFactors, classSize, chosen, variance};
      if (!LoadStoredClass(pending_, classIndex, stored, error)) {
        // LoadStoredClass itself leaves the reload unchanged on refusal, but the server drops it:
        // after one bad class the caller must start over with BeginReload.
        pending_ = PendingReload();
        return ServerFail(E_INVALIDARG, error.c_str());
      }
      // With three classes, the first two calls return here with run_ still empty, and the third
      // makes the getters answer. Resetting pending_ makes a fourth call a refusal.
      if (pending_.Complete()) {
        run_ = std::move(pending_.run);
        pending_ = PendingReload();
      }
      return S_OK;
    } catch (const std::bad_alloc&) {
      pending_ = PendingReload();
      return ServerFail(E_OUTOFMEMORY, "No memory for the SIMCA reload.");
    }
  }

 private:
  // The pointer itself must not be null; the array it points to may be, which lets the failure
  // paths call this without knowing how far they got.
  static void Drop(SAFEARRAY** a) {
    if (*a) SafeArrayDestroy(*a);
    *a = nullptr;
  }
  // A vector goes out as a one-column matrix; the dimensions are dropped, as the array carries its
  // own length.
  static HRESULT Out(const Eigen::VectorXd& v, SAFEARRAY** values) {
    ULONG cols = 0, rows = 0;
    *values = MatrixToSafeArray(v, &cols, &rows);
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the vector.");
  }
  // Gives one value per class in the order of run_.classes, so position c here matches class index
  // c + 1 in the other requests.
  template <class Pick>
  HRESULT PerClass(SAFEARRAY** values, Pick pick) {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (run_.classes.empty()) return ServerFail(E_FAIL, "Nothing has been run.");
    try {
      Eigen::VectorXd v(Eigen::Index(run_.classes.size()));
      for (size_t c = 0; c < run_.classes.size(); ++c) v(Eigen::Index(c)) = pick(run_.classes[c]);
      return Out(v, values);
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the vector.");
    }
  }

  // Static and constant, so it is ready when the constructor hands it to the base class, before
  // the members below exist.
  static constexpr const IID* kIids[] = {&IID_ISimcaRun, &IID_ISimcaReload};
  Run run_;
  PendingReload pending_;
};

}  // namespace

// The cast goes through ISupportErrorInfo to name one of the object's COM bases; several of them
// lead to IUnknown, so a direct conversion would be ambiguous.
IUnknown* NewSimcaRunServer() {
  auto* server = new (std::nothrow) SimcaRunServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace simca
