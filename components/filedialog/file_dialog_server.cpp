/*
 * Shows an open or save dialog as described by a parameter record on a data-store node, and puts
 * the user's answer into that record. The three interface methods differ only in the kind they
 * pass to one shared routine, which checks the record, fills the dialog structure, runs the dialog
 * and stores the names. Failures return E_FAIL with a description set for the caller to fetch,
 * while a cancelled dialog returns S_FALSE and leaves the record as it was. A process-wide count
 * of live objects tells the entry points when the library may be unloaded.
 */
#include "components/filedialog/file_dialog_server.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/file_dialog.h"
#include "shared/file_dlg_records.h"

namespace filedialog {

// A local static is set up on first use, so the counter is ready whichever file's code asks for it
// first.
std::atomic<long>& LiveServers() {
  static std::atomic<long> live{0};
  return live;
}

namespace {

// Room for the answer of the several-files form; one name fits far less.
constexpr DWORD kOneNameChars = 4096;
constexpr DWORD kManyNamesChars = 64 * 1024;

HRESULT Fail(const std::string& description) {
  platform::SetErrorDescription(IID_IOpenDataFile_1, description.c_str());
  return E_FAIL;
}

// Gives null both for a cell that can't be located and for one that holds no text.
const char* Cell(NStringChar* table, ULONG row, ULONG column) {
  const ULONG at[2] = {row, column};
  void** slot = table->LocateIdx(at);
  return slot && *slot ? static_cast<const char*>(*slot) : nullptr;
}

// The patterns are kept a second time as a list, so that a 1-based filter index can find its
// pattern without parsing the joined text.
struct Filters {
  std::string text;  // description NUL pattern NUL ... NUL
  std::vector<std::string> patterns;
};

// False for a table the dialog cannot offer: none, empty, not two columns, or a row without a
// pattern.
bool ReadFilters(NStringChar* table, Filters& out) {
  if (!table || table->NumDimensions() != 2 || table->DimensionSize(1) != 2) return false;
  const ULONG rows = table->DimensionSize(0);
  if (rows == 0) return false;
  for (ULONG r = 0; r < rows; ++r) {
    const char* description = Cell(table, r, 0);
    const char* pattern = Cell(table, r, 1);
    if (!pattern || !*pattern) return false;
    out.text += description ? description : "";
    // Appended as a character, because a C string would end before the NUL. The row "Text",
    // "*.TXT" yields Text NUL *.TXT NUL.
    out.text += '\0';
    out.text += pattern;
    out.text += '\0';
    out.patterns.push_back(pattern);
  }
  // The second NUL in a row marks the end of the whole list.
  out.text += '\0';
  return true;
}

// The extension a save takes from a pattern such as "*.SLV": the text after its first '.', when
// it is a plain extension.
std::string DefaultExtension(const std::string& patterns) {
  // Only the first of several patterns counts: "*.SLV;*.CSV" gives "SLV", while "*.*" leaves "*"
  // and so gives no extension.
  std::string first = patterns.substr(0, patterns.find(';'));
  size_t dot = first.find('.');
  if (dot == std::string::npos) return "";
  std::string ext = first.substr(dot + 1);
  return ext.find_first_of("*?") == std::string::npos ? ext : "";
}

// The one or several full names of a dialog's answer.
std::vector<std::string> AnswerNames(const char* buffer, bool several) {
  std::string first = buffer;
  // A single choice is one full name followed by an empty string. Several are the folder and then
  // bare names: /data NUL a.csv NUL b.csv NUL NUL becomes /data/a.csv and /data/b.csv. The buffer
  // must therefore be zero-filled past the answer.
  const char* next = buffer + first.size() + 1;
  if (!several || !*next) return {first};
  std::string folder = first;
  if (folder.empty() || folder.back() != '/') folder += '/';
  std::vector<std::string> names;
  for (; *next; next += std::string(next).size() + 1) names.push_back(folder + next);
  return names;
}

// The caller owns the table returned; a table filled only in part is deleted here.
NStringChar* NamesTable(const std::vector<std::string>& names) {
  auto* table = new NStringChar(1, static_cast<ULONG>(names.size()));
  if (!table) return nullptr;
  for (ULONG i = 0; i < names.size(); ++i)
    if (!table->Set(names[i].c_str(), i)) {
      delete table;
      return nullptr;
    }
  return table;
}

enum class Kind { OpenOne, Save, OpenMany };

ULONG RecordType(Kind kind) {
  switch (kind) {
    case Kind::OpenOne: return kFileDlgLoadDataType;
    case Kind::Save: return kFileDlgSaveType;
    case Kind::OpenMany: return kFileDlgLoadMultiType;
  }
  return 0;
}

// Stores the answer into the record; false when a table could not be made.
bool StoreAnswer(Kind kind, FileDlgBase* record, const std::vector<std::string>& names) {
  // Taking the front is valid because AnswerNames returns at least one name.
  NStringChar* table = kind == Kind::OpenMany ? NamesTable(names) : GenOneTextTable(names.front().c_str());
  if (!table) return false;
  bool held = false;
  switch (kind) {
    case Kind::OpenOne: held = static_cast<FileDlgLoadData*>(record)->SetFQFN(table); break;
    case Kind::Save: held = static_cast<FileDlgSave*>(record)->SetFQFN_FromDLG(table); break;
    case Kind::OpenMany: held = static_cast<FileDlgLoadMulti*>(record)->SetFQFNarray_FromDlg(table); break;
  }
  // A table the record refused has no other owner, so it is deleted here.
  if (!held) delete table;
  return held;
}

HRESULT Show(Kind kind, IShareData* store, STOR_VANE_ID node) {
  if (!store) return Fail("No data store was given.");
  TagRef* found = nullptr;
  if (FAILED(store->GetRecord(node, &found)) || !found)
    return Fail("The node holds no file-dialog parameter record.");
  // The casts to the record classes are unchecked and rely on this test, here and in StoreAnswer.
  if (found->GetType() != RecordType(kind))
    return Fail("The node holds a file-dialog parameter record of another kind.");
  auto* record = static_cast<FileDlgBase*>(found);
  Filters filters;
  if (!ReadFilters(record->GetFilters(), filters))
    return Fail("The file-dialog filter table is empty or is not a table of descriptions and patterns.");

  const DWORD size = kind == Kind::OpenMany ? kManyNamesChars : kOneNameChars;
  // The zero fill gives an empty proposed name, and copying at most size - 1 characters below
  // keeps the last NUL in place.
  std::vector<char> file(size, '\0');
  if (kind == Kind::Save)
    if (const char* proposed = FirstTextOf(static_cast<FileDlgSave*>(record)->GetNoPathFN_ToDLG()))
      std::strncpy(file.data(), proposed, size - 1);
  // The index is 1-based; with three filters, 0 or 4 falls back to 1, which keeps the lookup of
  // the pattern in range.
  DWORD index = record->GetFilterIdxInBase1();
  if (index < 1 || index > filters.patterns.size()) index = 1;
  const std::string defExt = DefaultExtension(filters.patterns[index - 1]);

  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = record->GetHWND();
  // The structure only points into filters, file and defExt, so these locals must live until the
  // dialog returns.
  ofn.lpstrFilter = filters.text.c_str();
  ofn.nFilterIndex = index;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = size;
  ofn.lpstrInitialDir = FirstTextOf(record->GetDlgStartFolder());
  ofn.lpstrTitle = FirstTextOf(record->GetDlgTitle());
  if (kind == Kind::Save) {
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    // Null when the pattern names no plain extension, so that none is added to the typed name.
    ofn.lpstrDefExt = defExt.empty() ? nullptr : defExt.c_str();
  } else {
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (kind == Kind::OpenMany) ofn.Flags |= OFN_ALLOWMULTISELECT;
  }
  const BOOL chosen = kind == Kind::Save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn);
  if (!chosen) {
    // A false return means either cancel or failure; an error code of zero tells that the user
    // cancelled.
    const DWORD error = CommDlgExtendedError();
    if (error == 0) return S_FALSE;
    return Fail("The file dialog failed with error " + std::to_string(error) + ".");
  }
  if (!StoreAnswer(kind, record, AnswerNames(file.data(), kind == Kind::OpenMany)))
    return Fail("The names chosen could not be stored.");
  record->SetFilterIdxOutBase1(ofn.nFilterIndex);
  return S_OK;
}

// Reference-counted object that starts with one reference, owned by its creator, and deletes
// itself when the last is released.
class FileDialogs final : public IOpenDataFile_1, public ISupportErrorInfo {
 public:
  FileDialogs() { ++LiveServers(); }
  ~FileDialogs() { --LiveServers(); }
  FileDialogs(const FileDialogs&) = delete;
  FileDialogs& operator=(const FileDialogs&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // IUnknown is answered through the same base each time, since COM compares IUnknown pointers
    // to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IOpenDataFile_1)
      *object = static_cast<IOpenDataFile_1*>(this);
    else if (iid == IID_ISupportErrorInfo)
      *object = static_cast<ISupportErrorInfo*>(this);
    else
      return *object = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++count_); }
  ULONG Release() override {
    // The new count is kept in a local because count_ is gone once the object is deleted.
    const long left = --count_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == IID_IOpenDataFile_1 ? S_OK : S_FALSE; }

  HRESULT OpenFile(IShareData* store, STOR_VANE_ID node) override { return Show(Kind::OpenOne, store, node); }
  HRESULT SaveFile(IShareData* store, STOR_VANE_ID node) override { return Show(Kind::Save, store, node); }
  HRESULT OpenFiles(IShareData* store, STOR_VANE_ID node) override { return Show(Kind::OpenMany, store, node); }

 private:
  std::atomic<long> count_{1};
};

}  // namespace

// Both bases derive from IUnknown, so the cast must choose one; it is the one QueryInterface
// answers with.
IUnknown* NewFileDialogs() { return static_cast<IOpenDataFile_1*>(new FileDialogs); }

}  // namespace filedialog
