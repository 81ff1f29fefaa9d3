/*
 * Carries a file dialog from a parameter record to the user's answer. The record is put on a new
 * data-store node, the dialog component works on that node, and the confirmed answer is read from
 * the same record before the node is deleted. Beside this stand the helpers for filters: qem's
 * '|'-separated text is split into description and pattern pairs, which fill the dialog's table or
 * are matched against a typed extension, and the chosen index is kept in the preferences.
 */
#include "solvarine/frame/file_dialog_call.h"

#include <cctype>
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

// The '|'-ended items of a filter text.
std::vector<std::string> splitItems(const char* filters) {
  // An item counts only once its '|' is met, so text after the last one is dropped: "All|*.*|"
  // gives two items, "All|*.*" gives one.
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
  return items;
}

std::string lowered(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Whether one of the ';'-separated patterns is "*.ext" for this extension (a wildcard names none).
bool patternsName(const std::string& patterns, const std::string& ext) {
  // The extension must already be in lower case, since only the patterns are lowered here. With
  // "*.txt;*.PRN" and "prn" the second pass matches.
  size_t from = 0;
  for (;;) {
    const size_t end = patterns.find(';', from);
    const std::string one = lowered(patterns.substr(from, end == std::string::npos ? end : end - from));
    if (one.size() > 2 && one.compare(0, 2, "*.") == 0 && one.substr(2) == ext) return true;
    if (end == std::string::npos) return false;
    from = end + 1;
  }
}

}  // namespace

ULONG FilterForName(const char* filters, const std::string& name, ULONG chosen) {
  const size_t slash = name.find_last_of("\\/");
  const size_t dot = name.find_last_of('.');
  // A dot inside a folder name is no extension, nor is a dot at the very end: "run.1/data" and
  // "data." both keep the chosen filter.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == name.size()) return chosen;
  const std::string ext = lowered(name.substr(dot + 1));
  if (ext.find_first_of("*?") != std::string::npos) return chosen;
  const std::vector<std::string> items = splitItems(filters);
  // The chosen filter first: where two kinds share an extension the user's choice decides.
  if (2 * chosen + 1 < items.size() && patternsName(items[2 * chosen + 1], ext)) return chosen;
  // Patterns sit at the odd places, row r at 2r + 1. With "Comma|*.csv|Text|*.txt;*.prn|", "a.PRN"
  // and chosen 0, item 1 does not match, item 3 does, and the answer is 1.
  for (size_t row = 0; 2 * row + 1 < items.size(); ++row)
    if (patternsName(items[2 * row + 1], ext)) return static_cast<ULONG>(row);
  return chosen;
}

STOR_VANE_ID StorvaneFileDlgStuff(FileDlgBase* record) {
  IShareData* store = qemSvInterface();
  STOR_VANE_ID node = 0;
  if (!record || !store || FAILED(store->CreateNode(0, 3, &node)) || !node) {
    declare("StorvaneFileDlgStuff", "The file dialog's node could not be made.");
    return 0;
  }
  // The record goes on last, after the node has its type. If either step fails the node is
  // deleted, and the caller still has to dispose of the record.
  if (FAILED(store->SetNodeType(node, kFileDlgNodeType)) || FAILED(store->PutRecord(node, record))) {
    store->DeleteNode(node);
    declare("StorvaneFileDlgStuff", "The file dialog's node could not be made.");
    return 0;
  }
  return node;
}

NStringChar* GenNSCFilter(const char* filters) {
  const std::vector<std::string> items = splitItems(filters);
  // Descriptions and patterns must pair up. An empty or null text has zero items, which is even,
  // and gives a table without rows.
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
    // No node took the record, so it is deleted here. From the next step on it belongs to the
    // store, and the later exits delete the node instead.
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
  // Only S_OK counts as confirmed. E_FAIL is reported with the component's own error text, and
  // other results end quietly with false.
  if (hr == S_OK) {
    TagRef* back = nullptr;
    // The node must give back the very record that was put on it, because confirmed reads the
    // answer through that pointer.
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
  // The node goes last, after confirmed has run, since the record must stay alive while the answer
  // is used.
  store->DeleteNode(node);
  return done;
}

ULONG ReadFilterPref(const char* key, ULONG value, ULONG least, ULONG most) {
  char def[48];
  // The default and its limits travel as one text, "0/0/50" for the file-open filter. If the read
  // fails, the plain value is returned.
  std::snprintf(def, sizeof def, "%u/%u/%u", value, least, most);
  const ULONG read = qemUserPrefUIntGet(kDefaultsSection, key, def);
  return read == kPrefUIntFailed ? value : read;
}

bool WriteFilterPref(const char* key, ULONG index, ULONG most) {
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", index, 0u, most);
  return qemUserPrefUIntSet(kDefaultsSection, key, text);
}
