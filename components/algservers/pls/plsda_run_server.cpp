/*
 * Serves PLS-DA runs over COM: one object keeps one run, which is either computed from a store
 * node or put back from stored arrays. RunNode and ReloadScaling build a complete run aside and
 * swap it in only on success, so a refused call leaves the earlier answers in place. A reload must
 * begin with ReloadScaling, since ReloadY and ReloadValidation fill in the run it leaves. The
 * getters read that same run, and failures pass through Guard, or straight through ServerFail, to
 * declare their text.
 */
#include "components/algservers/pls/plsda_run_server.h"

#include <new>
#include <string>

#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/pls/pls_reload.h"
#include "components/algservers/pls/plsda_run.h"
#include "components/algservers/regression/regression_predictor.h"
#include "components/algservers/xform/run_preprocessing.h"
#include "interfaces/algservers/pls.h"
#include "velmar/com/com_access.h"

namespace plsda {

namespace {

// Reads the node's data into input and its options into settings. RunNode and ReloadScaling share
// it, so both refuse the same nodes.
HRESULT ReadDaOptions(STOR_VANE_ID node, RunInput& input, pls::Settings& settings, std::string& error) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  HRESULT hr = ReadRunNode(store, node, input, error);
  // The store is released before the status is looked at, so the failing path gives its reference
  // back too.
  if (store) store->Release();
  if (FAILED(hr)) return hr;
  // The type is checked before the static_cast below, which would otherwise read another options
  // class as if it were this one.
  if (!input.Options() || input.Options()->GetType() != kRunOptionsPLSDA) {
    error = "The run options are not those of a PLS-DA run.";
    return E_INVALIDARG;
  }
  const auto* o = static_cast<const RunOptionsPLSDA*>(input.Options());
  settings = pls::Settings{SCALING(o->m_uScaling), o->m_uMaxFactors,      o->m_fProbThreshold,
                           VALIDATING(o->m_uValidation), o->m_uLeaveOut, o->m_uOSCComponents, o->m_fOSCTolerance};
  return S_OK;
}

// Runs an entry's body with an empty text to fill in. A failing status is declared together with
// that text, any succeeding status becomes S_OK, and running out of memory becomes E_OUTOFMEMORY
// instead of an exception crossing the COM boundary.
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

// Sets the text and gives the status in one expression, so a lambda can refuse in a single return
// of type HRESULT.
HRESULT Refused(std::string& error, const char* text, HRESULT status = E_INVALIDARG) {
  error = text;
  return status;
}

class PlsDaRunServer final : public ServerObject<IUPLSDARun, IUPLSDAReload> {
 public:
  PlsDaRunServer() : ServerObject(kIids) {}

  HRESULT RunNode(STOR_VANE_ID node, ULONG classVar, ULONG /*reserved*/) override {
    return Guard("No memory for the PLS-DA run.", [&](std::string& error) {
      RunInput input;
      pls::Settings settings;
      HRESULT hr = ReadDaOptions(node, input, settings, error);
      if (FAILED(hr)) return hr;
      PreprocessedX x;
      // X is preprocessed with SCALING_NONE here; the scaling chosen in the options travels in
      // settings to the fit. The returns of this lambda must all deduce to one type, hence the
      // HRESULT casts.
      if (!PreprocessRunX(input, SCALING_NONE, x, error)) return HRESULT(E_INVALIDARG);
      DaRun fit;
      if (!FitDaRun(input, std::move(x.transformed), classVar, settings, fit, error)) return HRESULT(E_INVALIDARG);
      run_ = std::move(fit);
      return S_OK;
    });
  }

  HRESULT GetResultMatrix(BYTE which, ULONG cls, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    return Guard("No memory for the matrix.", [&](std::string& error) {
      // Between ReloadScaling and ReloadY a class exists but has no coefficients, and is refused
      // by its number from 1. A class number past the last one is left to RunMatrix.
      if (cls < run_.pls.ys.size() && run_.pls.ys[cls].b.cols() == 0)
        return Refused(error, ("Class " + std::to_string(cls + 1) + " has not been reloaded.").c_str());
      Eigen::MatrixXd m;
      if (!pls::RunMatrix(run_.pls, which, cls, count, m, error)) return HRESULT(E_INVALIDARG);
      return HandMatrix(m, cols, rows, values);
    });
  }

  HRESULT GetScalingVector(BYTE which, VARIANT_BOOL yBlock, SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been calibrated.");
    if (which > PLS_VEC_NORMS) return ServerFail(E_INVALIDARG, "The PLS-DA run has no such vector.");
    const bool y = yBlock != VARIANT_FALSE;
    const pls::PlsRun& r = run_.pls;
    // After the range check above, anything that is not the means is answered with the factors, of
    // the Y block or the X block.
    const Eigen::RowVectorXd& v = which == PLS_VEC_MEANS ? (y ? r.yOffset : r.xOffset) : (y ? r.yFactor : r.xFactor);
    ULONG cols = 0, rows = 0;
    // The stored row vector is transposed, so it goes out as one column. The sizes land in locals
    // because this entry has no place to return them.
    return Guard("No memory for the vector.", [&](std::string&) { return HandMatrix(v.transpose(), &cols, &rows, values); });
  }

  HRESULT GetOptimalFactors(SAFEARRAY** values) override {
    if (!values) return ServerFail(E_POINTER, "No place for the vector.");
    *values = nullptr;
    if (run_.Empty()) return ServerFail(E_FAIL, "Nothing has been calibrated.");
    Eigen::VectorXd best(Eigen::Index(run_.pls.ys.size()));
    for (size_t j = 0; j < run_.pls.ys.size(); ++j) best(Eigen::Index(j)) = run_.pls.ys[j].best;
    ULONG cols = 0, rows = 0;
    return Guard("No memory for the vector.", [&](std::string&) { return HandMatrix(best, &cols, &rows, values); });
  }

  HRESULT GetClassTable(BYTE which, SAFEARRAY* factors, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    return Guard("No memory for the class table.", [&](std::string& error) {
      if (run_.Empty()) return Refused(error, "Nothing has been calibrated.", E_FAIL);
      Eigen::MatrixXd k, m;
      // The factor array is read as one column with as many rows as there are classes, so with 3
      // classes it needs 3 counts. The reader's own text is kept behind the sentence that names
      // the array.
      HRESULT hr = SafeArrayToMatrix(factors, 1, ULONG(run_.pls.ys.size()), k, error);
      if (FAILED(hr)) {
        error = "The factor counts are not one per class. " + error;
        return hr;
      }
      if (!DaClassTable(run_, which, k.col(0), m, error)) return HRESULT(E_INVALIDARG);
      return HandMatrix(m, cols, rows, values);
    });
  }

  // First step of a reload. The class values and dummy Ys are made anew from the node's class
  // column, and only the means and norms come from the arrays. The new run replaces the kept one
  // whole, so Ys reloaded earlier are gone and must be handed in again.
  HRESULT ReloadScaling(STOR_VANE_ID node, ULONG classVar, SAFEARRAY** xMeans, SAFEARRAY** xNorms,
                        SAFEARRAY** yMeans, SAFEARRAY** yNorms) override {
    return Guard("No memory for the PLS-DA reload.", [&](std::string& error) {
      RunInput input;
      pls::Settings settings;
      HRESULT hr = ReadDaOptions(node, input, settings, error);
      ReloadedBlocks b;
      if (SUCCEEDED(hr)) hr = ReadStoredScaling(xMeans, xNorms, yMeans, yNorms, b, error);
      if (FAILED(hr)) return hr;
      DaRun r;
      if (!ClassColumn(input, classVar, r.actual, error) || !CodeClasses(r.actual, r.classes, error))
        return HRESULT(E_INVALIDARG);
      // The dummy Ys take the place of the node's own Y block, so the PLS reload sees one Y per
      // class, as the fit does.
      input.y = DummyY(r.actual, r.classes.values);
      if (!pls::ReloadScaling(input, settings, b.xOffset, b.xFactor, b.yOffset, b.yFactor, r.pls, error))
        return HRESULT(E_INVALIDARG);
      run_ = std::move(r);
      return S_OK;
    });
  }

  HRESULT ReloadY(ULONG cls, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy, SAFEARRAY** errors,
                  SAFEARRAY** /*eigenvalues*/, SAFEARRAY** oscWeights, SAFEARRAY** oscLoadings, BYTE count) override {
    return Guard("No memory for the PLS-DA reload.", [&](std::string& error) {
      if (run_.Empty()) return Refused(error, "The scaling has not been reloaded.", E_FAIL);
      pls::StoredPlsY in;
      // The sizes of the scaled X set what the stored factors are read against, which is why the
      // scaling has to be there first.
      HRESULT hr = ReadStoredFactorsY(u, s, v, uy, errors, oscWeights, oscLoadings, count, run_.pls.scaled.rows(),
                                      run_.pls.scaled.cols(), in, error);
      if (FAILED(hr)) return hr;
      return pls::ReloadY(run_.pls, cls, in, error) ? S_OK : HRESULT(E_INVALIDARG);
    });
  }

  HRESULT ReloadValidation(ULONG cls, BYTE /*components*/, ULONG rows, SAFEARRAY** predicted, SAFEARRAY** /*ess*/,
                           SAFEARRAY** /*mahal*/) override {
    return Guard("No memory for the PLS-DA reload.", [&](std::string& error) {
      if (run_.Empty()) return Refused(error, "The scaling has not been reloaded.", E_FAIL);
      Eigen::MatrixXd p;
      // The caller gives the row count, and a null place for the array is passed on as a null
      // array instead of being dereferenced.
      HRESULT hr = ArrayByRows(predicted ? *predicted : nullptr, rows, p, error);
      if (FAILED(hr)) return hr;
      return pls::ReloadValidation(run_.pls, cls, p, error) ? S_OK : HRESULT(E_INVALIDARG);
    });
  }

 private:
  static constexpr const IID* kIids[] = {&IID_IUPLSDARun, &IID_IUPLSDAReload};
  // Empty until a run or ReloadScaling succeeds. RunNode and ReloadScaling replace it whole;
  // ReloadY and ReloadValidation change it in place.
  DaRun run_;
};

}  // namespace

IUnknown* NewPlsDaRunServer() {
  auto* server = new (std::nothrow) PlsDaRunServer;
  // The object reaches IUnknown through more than one interface base, so the conversion names one
  // of them to be unambiguous.
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace plsda
