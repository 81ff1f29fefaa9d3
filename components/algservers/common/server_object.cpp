/*
 * Keeps the library's count of live server objects, and turns a failure into a COM error object
 * set for the calling thread.
 */
#include "components/algservers/common/server_object.h"

#include <string>

#include "velmar/com/com_access.h"

namespace {

std::atomic<ULONG>& Alive() {
  static std::atomic<ULONG> alive{0};
  return alive;
}

}  // namespace

namespace algserver_detail {
// A change of -1 becomes the largest ULONG, and adding that wraps around to one less.
void CountObject(int change) { Alive() += static_cast<ULONG>(change); }
}  // namespace algserver_detail

ULONG ServerObjectsAlive() { return Alive(); }

HRESULT ServerFail(HRESULT status, const char* text) {
  ICreateErrorInfo* info = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&info)) && info) {
    char16_t* wide = GenWCharPtr(text ? text : "");
    if (wide) info->SetDescription(reinterpret_cast<LPCOLESTR>(wide));
    delete[] wide;
    IErrorInfo* error = nullptr;
    if (SUCCEEDED(info->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&error))) && error) {
      SetErrorInfo(0, error);
      error->Release();
    }
    info->Release();
  }
  // A success code passed by mistake must not reach the caller as success, so it becomes E_FAIL.
  return FAILED(status) ? status : E_FAIL;
}
