#include "solvarine/frame/file_dialog_call.h"

#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/filedialog.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "shared/file_dlg_records.h"
#include "velmar/com/com_access.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr ULONG kMessage = 20000;
constexpr const char* kDefaultsSection = "Defaults";

void declare(const char* source, const char* text) { err_Declare(source, ERR_ERROR, kMessage, 1, ERR_PARAM_STRING, text); }

HRESULT callOperation(IOpenDataFile_1* dialogs, FileDlgOperation operation, IShareData* store, STOR_VANE_ID node) {
  switch (operation) {
    case FileDlgOperation::kOpenFile: return dialogs->OpenFile(store, node);
    case FileDlgOperation::kSaveFile: return dialogs->SaveFile(store, node);
    case FileDlgOperation::kOpenFiles: return dialogs->OpenFiles(store, node);
  }
  return E_INVALIDARG;
}

}  // namespace

STOR_VANE_ID StorvaneFileDlgStuff(FileDlgBase* record) {
  IShareData* store = qemSvInterface();
  STOR_VANE_ID node = 0;
  if (!record || !store || FAILED(store->CreateNode(0, 3, &node)) || !node) {
    declare("StorvaneFileDlgStuff", "The file dialog's node could not be made.");
    return 0;
  }
  if (FAILED(store->SetNodeType(node, kFileDlgNodeType)) || FAILED(store->PutRecord(node, record))) {
    store->DeleteNode(node);
    declare("StorvaneFileDlgStuff", "The file dialog's node could not be made.");
    return 0;
  }
  return node;
}

NStringChar* GenNSCFilter(const char* filters) {
  std::vector<std::string> items;
  std::string item;
  for (const char* c = filters ? filters : ""; *c; ++c) {
    if (*c != '|') {
      item += *c;
      continue;
    }
    items.push_back(item);
    item.clear();
  }
  if (items.size() % 2 != 0) {
    declare("GenNSCFilter", "The supplied filter string contains an odd number of items.");
    return nullptr;
  }
  const ULONG rows = static_cast<ULONG>(items.size() / 2);
  auto* table = new NStringChar(2, rows, 2u);
  if (!table) return nullptr;
  for (ULONG r = 0; r < rows; ++r) {
    if (!table->Set(items[2 * r].c_str(), r, 0u) || !table->Set(items[2 * r + 1].c_str(), r, 1u)) {
      delete table;
      return nullptr;
    }
  }
  return table;
}

bool CallFileDialog(FileDlgBase* record, FileDlgOperation operation, const char* source, const char* missingText,
                    const std::function<void(FileDlgBase&)>& confirmed) {
  STOR_VANE_ID node = StorvaneFileDlgStuff(record);
  if (!node) {
    delete record;
    qemRespondToErrorRetVal();
    return false;
  }
  IShareData* store = qemSvInterface();
  auto* dialogs = static_cast<IOpenDataFile_1*>(GetCOMInterface(CLSID_FileDialogs, IID_IOpenDataFile_1, false));
  if (!dialogs) {
    // Without the component the command ends; the work in the workspace stays.
    declare(source, missingText);
    store->DeleteNode(node);
    qemRespondToErrorRetVal();
    return false;
  }
  const HRESULT hr = callOperation(dialogs, operation, store, node);
  bool done = false;
  if (hr == S_OK) {
    TagRef* back = nullptr;
    if (SUCCEEDED(store->GetRecord(node, &back)) && back && back == record) {
      confirmed(*record);
      done = true;
    } else {
      declare(source, "The file dialog's answer could not be read.");
      qemRespondToErrorRetVal();
    }
  } else if (hr == E_FAIL) {
    ProcessCOMErrorBSTR(dialogs, IID_IOpenDataFile_1);
    qemRespondToErrorRetVal();
  }
  dialogs->Release();
  store->DeleteNode(node);
  return done;
}

ULONG ReadFilterPref(const char* key, ULONG value, ULONG least, ULONG most) {
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", value, least, most);
  const ULONG read = qemUserPrefUIntGet(kDefaultsSection, key, def);
  return read == kPrefUIntFailed ? value : read;
}

bool WriteFilterPref(const char* key, ULONG index, ULONG most) {
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", index, 0u, most);
  return qemUserPrefUIntSet(kDefaultsSection, key, text);
}
