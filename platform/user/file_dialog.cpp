#include "platform/user/file_dialog.h"

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <mutex>

#include "platform/kernel/config_folder.h"

namespace {

std::mutex dialogMutex;
std::deque<platform::FileDialogAnswer>* answers = new std::deque<platform::FileDialogAnswer>;
platform::FileDialogRequest* lastRequest = new platform::FileDialogRequest{};
thread_local DWORD extendedError = 0;

bool exists(const std::string& path) {
  struct stat st;
  return stat(platform::NativePath(path.c_str()).c_str(), &st) == 0;
}

bool folderExists(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos || cut == 0 || exists(path.substr(0, cut));
}

bool readOnly(const std::string& path) {
  struct stat st;
  return stat(platform::NativePath(path.c_str()).c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// A scripted answer is refused where the real dialog would not have let it through.
bool acceptable(const OPENFILENAME& ofn, const std::string& path) {
  if ((ofn.Flags & OFN_FILEMUSTEXIST) && !exists(path)) return false;
  if ((ofn.Flags & OFN_PATHMUSTEXIST) && !folderExists(path)) return false;
  if ((ofn.Flags & OFN_NOREADONLYRETURN) && readOnly(path)) return false;
  return true;
}

void fillOffsets(OPENFILENAME* ofn, const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  size_t name = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  ofn->nFileOffset = static_cast<WORD>(name);
  ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > name ? dot + 1 : path.size());
  if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
    std::string title = path.substr(name);
    std::strncpy(ofn->lpstrFileTitle, title.c_str(), ofn->nMaxFileTitle - 1);
    ofn->lpstrFileTitle[ofn->nMaxFileTitle - 1] = '\0';
  }
}

// NUL-ended texts up to the empty one, each followed by a bar.
std::string filterText(const char* filter) {
  std::string out;
  for (const char* p = filter; p && *p; p += std::strlen(p) + 1) out += std::string(p) + "|";
  return out;
}

BOOL runDialog(OPENFILENAME* ofn, bool save) {
  extendedError = 0;
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  platform::FileDialogAnswer answer{};
  {
    std::lock_guard<std::mutex> lock(dialogMutex);
    *lastRequest = platform::FileDialogRequest{save, ofn->lpstrTitle ? ofn->lpstrTitle : "",
                                               ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "", ofn->Flags,
                                               ofn->nFilterIndex, filterText(ofn->lpstrFilter),
                                               std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile))};
    if (answers->empty()) return FALSE;
    answer = answers->front();
    answers->pop_front();
  }
  if (!answer.chosen || !acceptable(*ofn, answer.path)) return FALSE;
  if (answer.path.size() + 1 > ofn->nMaxFile) {
    extendedError = FNERR_BUFFERTOOSMALL;
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, answer.path.c_str(), answer.path.size() + 1);
  if (answer.filterIndex) ofn->nFilterIndex = answer.filterIndex;
  fillOffsets(ofn, answer.path);
  return TRUE;
}

}  // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return runDialog(ofn, false); }

BOOL GetSaveFileName(OPENFILENAME* ofn) { return runDialog(ofn, true); }

DWORD CommDlgExtendedError() { return extendedError; }

namespace platform {

void QueueFileDialogAnswer(const FileDialogAnswer& answer) {
  std::lock_guard<std::mutex> lock(dialogMutex);
  answers->push_back(answer);
}

void ClearFileDialogAnswers() {
  std::lock_guard<std::mutex> lock(dialogMutex);
  answers->clear();
}

FileDialogRequest LastFileDialogRequest() {
  std::lock_guard<std::mutex> lock(dialogMutex);
  return *lastRequest;
}

}  // namespace platform
