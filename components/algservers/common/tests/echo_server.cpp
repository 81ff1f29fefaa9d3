// The echo server's objects and the library's entry points.
#include "components/algservers/common/tests/echo_server.h"

#include <new>
#include <string>

#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/server_object.h"
#include "platform/com/class_factory.h"
#include "velmar/com/com_access.h"

namespace {

// Serves both class ids of the library. RunNode fills x_, and GetMatrix answers from it without
// going back to the store; Echo uses no kept state. Failures leave through ServerFail, so each has
// a text for the caller.
class EchoRun final : public ServerObject<IEchoRun> {
 public:
  EchoRun() : ServerObject(kIids) {}

  HRESULT RunNode(STOR_VANE_ID node) override {
    try {
      auto* store = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
      std::string error;
      HRESULT hr = ReadRunNode(store, node, input_, error);
      // Given back before the status is looked at, so a refused node releases the store as well.
      if (store) store->Release();
      if (FAILED(hr)) return ServerFail(hr, error.c_str());
      // x_ owns its values, which is what lets the tree be deleted after the run. The flag is set
      // last, so a new object whose first run fails still answers that nothing has been run.
      x_ = input_.IncludedX();
      run_ = true;
      return S_OK;
    } catch (const std::bad_alloc&) {
      return ServerFail(E_OUTOFMEMORY, "No memory for the run.");
    }
  }

  HRESULT GetMatrix(BYTE item, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    if (!cols || !rows || !values) return ServerFail(E_POINTER, "No place for the matrix.");
    *values = nullptr;
    // Tested before the item number, so an unknown item also gets this answer until a run has
    // succeeded.
    if (!run_) return ServerFail(E_FAIL, "Nothing has been run.");
    if (item > 1) return ServerFail(E_INVALIDARG, "The echo server has no such item.");
    *values = item == 0 ? MatrixToSafeArray(x_, cols, rows) : MatrixToSafeArray(x_.colwise().mean(), cols, rows);
    return *values ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the matrix.");
  }

  HRESULT Echo(SAFEARRAY* in, ULONG cols, ULONG rows, ULONG* outCols, ULONG* outRows, SAFEARRAY** out) override {
    if (!out) return ServerFail(E_POINTER, "No place for the array.");
    *out = nullptr;
    Eigen::MatrixXd m;
    std::string error;
    // The input array is only read and stays the caller's to destroy; the answer is a new array.
    HRESULT hr = SafeArrayToMatrix(in, cols, rows, m, error);
    if (FAILED(hr)) return ServerFail(hr, error.c_str());
    *out = MatrixToSafeArray(m, outCols, outRows);
    return *out ? S_OK : ServerFail(E_OUTOFMEMORY, "No memory for the array.");
  }

 private:
  static constexpr const IID* kIids[] = {&IID_IEchoRun};
  RunInput input_;
  Eigen::MatrixXd x_;
  bool run_ = false;
};

IUnknown* makeEcho() {
  auto* echo = new (std::nothrow) EchoRun;
  // IUnknown is a base twice over, through ISupportErrorInfo and through IEchoRun, so a direct
  // conversion would be ambiguous. This path gives the same pointer as QueryInterface does for
  // IID_IUnknown.
  return echo ? static_cast<ISupportErrorInfo*>(echo) : nullptr;
}

platform::ServedClass served[] = {{&CLSID_EchoRun, platform::ClassFactory(makeEcho)},
                                  {&CLSID_EchoPredict, platform::ClassFactory(makeEcho)}};

}  // namespace

// C linkage and default visibility keep the entry point findable by its plain name in the loaded
// library.
extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return platform::ServeClassObject(clsid, served, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return ServerObjectsAlive() == 0 ? S_OK : S_FALSE;
}
