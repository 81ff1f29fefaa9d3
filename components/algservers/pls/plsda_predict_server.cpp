/*
 * Exposes the PLS-DA predictor as a COM object. A model has to be loaded before data are
 * predicted, and a prediction made before matrices or class tables are asked for; the predictor
 * core_ holds that state and refuses calls out of order. This layer turns nodes into records,
 * matrices into arrays, and failures or memory shortage into the server's error.
 */
#include "components/algservers/pls/plsda_predict_server.h"

#include <new>
#include <string>

#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/pls/plsda_predictor.h"
#include "interfaces/algservers/pls.h"
#include "velmar/com/com_access.h"

namespace plsda {

namespace {

// No store, a failed read and an empty record all come back as null, which core_ refuses with a
// text of its own.
TagRef* NodeRecord(STOR_VANE_ID node) {
  auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  TagRef* record = nullptr;
  const bool read = store && SUCCEEDED(store->GetRecord(node, &record)) && record;
  if (store) store->Release();
  return read ? record : nullptr;
}

class PlsDaPredictServer final : public ServerObject<IUPLSDAPredict> {
 public:
  PlsDaPredictServer() : ServerObject(kIids) {}

  HRESULT LoadModel(STOR_VANE_ID node) override {
    return Guard("No memory for the PLS-DA model.",
                 [&](std::string& error) { return core_.Load(NodeRecord(node), error); });
  }

  HRESULT PredictNode(STOR_VANE_ID data, SAFEARRAY* classes, float p) override {
    return Guard("No memory for the PLS-DA prediction.",
                 [&](std::string& error) { return core_.Predict(NodeRecord(data), classes, p, error); });
  }

  HRESULT GetPredictMatrix(BYTE which, ULONG cls, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    // These pointers are tested ahead of the guarded part because *values is cleared right after,
    // so a later failure leaves a null array.
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    return Guard("No memory for the matrix.", [&](std::string& error) {
      Eigen::MatrixXd m;
      HRESULT hr = core_.Matrix(which, cls, count, m, error);
      // The matrix is converted only when the core delivered one; otherwise its status and text go
      // on to Guard.
      return SUCCEEDED(hr) ? Hand(m, cols, rows, values, error) : hr;
    });
  }

  HRESULT GetClassTable(BYTE which, SAFEARRAY* factors, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    return Guard("No memory for the class table.", [&](std::string& error) {
      Eigen::MatrixXd m;
      HRESULT hr = core_.Table(which, factors, m, error);
      return SUCCEEDED(hr) ? Hand(m, cols, rows, values, error) : hr;
    });
  }

 private:
  // The one place where a status and its text become the server's error. It also stops bad_alloc,
  // which must not cross a COM method.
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

  // Leaves its text in error instead of reporting it, since it runs inside Guard, which does the
  // reporting.
  static HRESULT Hand(const Eigen::MatrixXd& m, ULONG* cols, ULONG* rows, SAFEARRAY** values, std::string& error) {
    *values = MatrixToSafeArray(m, cols, rows);
    if (*values) return S_OK;
    error = "No memory for the matrix.";
    return E_OUTOFMEMORY;
  }

  static constexpr const IID* kIids[] = {&IID_IUPLSDAPredict};
  // Holds the loaded model and the last prediction between calls.
  PlsDaPredictor core_;
};

}  // namespace

// Allocated with nothrow, so shortage shows as a null return and not as an exception.
IUnknown* NewPlsDaPredictServer() {
  auto* server = new (std::nothrow) PlsDaPredictServer;
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace plsda
