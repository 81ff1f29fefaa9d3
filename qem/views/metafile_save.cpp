/*
 * Asks the user for a file name and has the caller's copy function write the view's picture there.
 * The stored preference fixes the filter, title, extension and metafile type together, so they
 * agree. A cancelled dialog ends quietly, while a copy that returns 0 brings up a message box with
 * the path.
 */
#include "qem/views/metafile_save.h"

#include <filesystem>
#include <string>

#include "grafon/windows/file_save_dlg.h"
#include "grafon/windows/message_box.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"

namespace vs {

namespace {

constexpr unsigned kNameSize = 256;
constexpr unsigned kExclamation = 48;

void reportFailure(const char* path) {
  const char* tail = qemLangStr(10014);
  std::string text = std::string("'") + path + (tail ? tail : "");
  MvhlMessageBox(qemLangStr(10008), text.c_str(), kExclamation);
}

// The working folder at construction is the working folder again at destruction, however long
// its name.
class KeptFolder {
 public:
  KeptFolder() { folder_ = std::filesystem::current_path(error_); }
  // If the folder could not be read, there is nothing to return to. The error_code overload
  // matters here, since an exception leaving a destructor would end the program.
  ~KeptFolder() {
    if (!error_) std::filesystem::current_path(folder_, error_);
  }
  KeptFolder(const KeptFolder&) = delete;
  KeptFolder& operator=(const KeptFolder&) = delete;

 private:
  std::error_code error_;
  std::filesystem::path folder_;
};

}  // namespace

void SaveMetafile(MvWindow* window, const std::function<int(MvMetafileType, const char*)>& copy) {
  // Declared first so that its destructor covers the cancelled dialog as well as the write.
  KeptFolder folder;
  char name[kNameSize] = "|plot";
  bool plain = qemUserPrefBoolGet("Metafile", "Type", false);
  MvMetafileType type = plain ? MFT_Windows : MFT_Enhanced;
  const char* filter = plain ? "Windows Metafiles (*.wmf)|*.wmf|" : "Enhanced Metafiles (*.emf)|*.emf|";
  const char* title = plain ? "Save Windows Metafile" : "Save Enhanced Metafile";
  const char* extension = plain ? "wmf" : "emf";
  if (!FileSaveDlg(window, filter, extension, title, name, kNameSize)) return;
  if (!copy(type, name)) reportFailure(name);
}

}  // namespace vs
