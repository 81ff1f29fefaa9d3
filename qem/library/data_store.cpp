#include "interfaces/storvane.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "velmar/com/com_access.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr ULONG kNoDataStore = 10159;
constexpr ULONG kConnectedElsewhere = 10802;

ULONG codeOf(void* record) {
  ULONG code = 0;
  err_GetCode(record, code);
  return code;
}

// Connects under the application's identity. The store keeps a first connection made under
// another identity and says so with a warning that is no news to anyone here.
void connect(IShareData* store, void* before) {
  if (store->Connect(qemLibraryState().appFString) != S_FALSE) return;
  void* newest = err_IsError();
  if (newest && newest != before && codeOf(newest) == kConnectedElsewhere) err_Clear(newest);
}

}  // namespace

IShareData* qemSvInterface() {
  LibraryState& s = qemLibraryState();
  if (s.svInterface) return s.svInterface;
  void* before = err_IsError();
  s.svInterface = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
  if (s.svInterface)
    connect(s.svInterface, before);
  else
    err_Declare("qemProt:qemSvInterface", ERR_CRITICAL, kNoDataStore, 0);
  // Only what this connection declared is reported; an older pending error is its caller's.
  void* newest = err_IsError();
  if (newest && newest != before) qemErrReport(newest, false);
  return s.svInterface;
}

void qemSvExit() {
  LibraryState& s = qemLibraryState();
  if (s.svInterface) {
    s.svInterface->Connect(nullptr);
    s.svInterface->Release();
    s.svInterface = nullptr;
  }
  ReleaseSvInterface();
}

bool qemSvLoadModelFile(const char* path, STOR_VANE_ID node) {
  IShareData* store = qemSvInterface();
  if (!store) return false;
  ULONG kind = kSvFileBinaryModel;
  STOR_VANE_ID file = 0;
  if (FAILED(store->OpenFile(node, path, 0, &kind, &file))) {
    ProcessCOMErrorBSTR(store, IID_IShareData);  // the store's reason becomes the declared error
    return false;
  }
  store->CloseFile(file);
  if (kind == kSvFileNative || kind == kSvFileBinaryModel) return true;
  err_PostMessage("Improper fttModelTag value (not fttNATIVE or fttBINMOD");
  return false;
}
