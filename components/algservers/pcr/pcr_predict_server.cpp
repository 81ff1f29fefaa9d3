/*
 * Serves predictions from a stored PCR model over COM. A RegressionPredictor set up for PCR does
 * the work and holds what lasts between calls, so a model is loaded first, then data predicted,
 * then matrices fetched. The class around it turns failures into an HRESULT with a text, and
 * matrices into SAFEARRAYs.
 */
#include "components/algservers/pcr/pcr_predict_server.h"

#include <new>
#include <string>

#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "components/algservers/regression/regression_predictor.h"
#include "interfaces/algservers/pcr.h"
#include "shared/model_base.h"

namespace pcr {

namespace {

class PcrPredictServer final : public ServerObject<IUPCRPredict> {
 public:
  PcrPredictServer() : ServerObject(kIids) {}

  HRESULT LoadModel(STOR_VANE_ID node, ULONG adjustType, ULONG window, float tolerance, ULONG rows, SAFEARRAY** x,
                    SAFEARRAY** /*y*/) override {
    return Guard("No memory for the PCR model.", [&](std::string& error) {
      return core_.Load(node, adjustType, window, tolerance, rows, x ? *x : nullptr, error);
    });
  }

  HRESULT PredictNode(STOR_VANE_ID data, float p, SAFEARRAY* match) override {
    return Guard("No memory for the PCR prediction.",
                 [&](std::string& error) { return core_.Predict(data, p, match, error); });
  }

  HRESULT GetPredictMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    HRESULT hr = Guard("No memory for the matrix.", [&](std::string& error) {
      Eigen::MatrixXd m;
      HRESULT got = core_.Matrix(which, y, count, m, error);
      // A null array is the only sign that the copy failed, so it is turned into an error of its
      // own below.
      if (SUCCEEDED(got)) *values = MatrixToSafeArray(m, cols, rows);
      if (SUCCEEDED(got) && !*values) {
        error = "No memory for the matrix.";
        // The cast gives both returns of the lambda the same type, which its deduced return type
        // requires.
        return HRESULT(E_OUTOFMEMORY);
      }
      return got;
    });
    return hr;
  }

 private:
  // Runs body and turns a memory failure inside it into an HRESULT. Success codes other than S_OK,
  // such as S_FALSE, are flattened to S_OK.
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

  static constexpr const IID* kIids[] = {&IID_IUPCRPredict};
  RegressionPredictor core_{kAlgoPCR, "PCR"};
};

}  // namespace

IUnknown* NewPcrPredictServer() {
  auto* server = new (std::nothrow) PcrPredictServer;
  // The cast names the interface base whose IUnknown is handed out.
  return server ? static_cast<ISupportErrorInfo*>(server) : nullptr;
}

}  // namespace pcr
