/*
 * Wraps a RegressionPredictor set up for PLS in a COM object. A client loads a model, predicts a
 * node and then fetches result matrices, all three calls working on the same predictor. Each call
 * runs inside one guard that turns failures and memory shortage into an HRESULT with a message.
 */
#include "components/algservers/pls/pls_predict_server.h"

#include <new>
#include <string>

#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/regression/regression_predictor.h"
#include "interfaces/algservers/pls.h"
#include "shared/model_base.h"

namespace pls {

namespace {

class PlsPredictServer final : public ServerObject<IUPLSPredict> {
 public:
  PlsPredictServer() : ServerObject(kIids) {}

  HRESULT LoadModel(STOR_VANE_ID node, ULONG adjustType, ULONG window, float tolerance, ULONG rows, SAFEARRAY** x,
                    SAFEARRAY** /*y*/) override {
    return Guard("No memory for the PLS model.", [&](std::string& error) {
      // y is ignored, and a null x pointer is passed on as no array.
      return core_.Load(node, adjustType, window, tolerance, rows, x ? *x : nullptr, error);
    });
  }

  HRESULT PredictNode(STOR_VANE_ID data, float p, SAFEARRAY* match) override {
    return Guard("No memory for the PLS prediction.",
                 [&](std::string& error) { return core_.Predict(data, p, match, error); });
  }

  HRESULT GetPredictMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    // All three places are required, and the array is cleared first so that a failure leaves the
    // caller a null, not a stale pointer.
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    HRESULT hr = Guard("No memory for the matrix.", [&](std::string& error) {
      Eigen::MatrixXd m;
      // The score statistics are item 12 of this server; 11 is none.
      if (which == REG_PDT_SCORE_STATS) {
        error = "The PLS prediction has no such matrix.";
        // The explicit HRESULT gives the lambda's returns one type, which its deduction requires.
        return HRESULT(E_INVALIDARG);
      }
      // The shared predictor numbers this item differently, so it is translated before the call.
      const unsigned item = which == PLS_PDT_SCORE_STATS ? unsigned(REG_PDT_SCORE_STATS) : which;
      HRESULT got = core_.Matrix(item, y, count, m, error);
      if (SUCCEEDED(got)) *values = MatrixToSafeArray(m, cols, rows);
      if (SUCCEEDED(got) && !*values) {
        error = "No memory for the matrix.";
        return HRESULT(E_OUTOFMEMORY);
      }
      return got;
    });
    return hr;
  }

 private:
  // Exceptions must not cross a COM boundary, so an allocation failure becomes E_OUTOFMEMORY here.
  // The message is a ready literal, which needs no building when memory is short.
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

  static constexpr const IID* kIids[] = {&IID_IUPLSPredict};
  RegressionPredictor core_{kAlgoPLS, "PLS"};
};

}  // namespace

IUnknown* NewPlsPredictServer() {
  auto* server = new (std::nothrow) PlsPredictServer;
  // The cast names the base through which the object is converted to IUnknown.
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace pls
