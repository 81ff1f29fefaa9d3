/*
 * Answers the open and save calls, either from a queue of prepared answers or by passing the
 * request to RunFileDialogBox. Both calls meet in runDialog, which records the request, takes the
 * front answer if there is one, checks it against the caller's flags and writes it into the
 * caller's OPENFILENAME. The queue and the last request are shared between threads under
 * dialogMutex, while the extended error belongs to the calling thread. An answer has to be queued
 * before the call that is to take it.
 */
#include "platform/user/file_dialog.h"

#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/kernel/config_folder.h"
#include "platform/user/dialog_script.h"
#include "platform/user/display.h"
#include "platform/user/file_dialog_box.h"

namespace {

std::mutex dialogMutex;
std::deque<platform::FileDialogAnswer>* answers = new std::deque<platform::FileDialogAnswer>;
platform::FileDialogRequest* lastRequest = new platform::FileDialogRequest{};
// runDialog clears this first, so CommDlgExtendedError speaks of the same thread's latest call and
// a plain cancel reads as 0.
thread_local DWORD extendedError = 0;

bool exists(const std::string& path) {
  struct stat st;
  return stat(platform::NativePath(path.c_str()).c_str(), &st) == 0;
}

// A bare name, or one directly under the root, passes without a look at the disk.
bool folderExists(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos || cut == 0 || exists(path.substr(0, cut));
}

// Only the owner's write bit counts. A path that stat cannot find is not read-only, so a new save
// name passes.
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

// For "/saves/game.sav" the last slash is at 6 and the dot at 11, so the offsets are 7 and 12.
// With no dot after the name's first character the extension offset is the path's length, where
// the NUL stands.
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

// The several-files answer: the folder, NUL, each name, NUL, then NUL; one full path alone when
// one file was chosen. False when the buffer cannot hold it.
bool writeAnswer(OPENFILENAME* ofn, const std::vector<std::string>& paths) {
  std::string text;
  if (paths.size() == 1) {
    text = paths.front();
    text += '\0';
  } else {
    // The folder is taken from the first path alone, so the paths must share it. "/a/x.txt" and
    // "/a/y.txt" become "/a", "x.txt", "y.txt" and a last NUL: 3 + 6 + 6 + 1 = 16 bytes.
    const std::string& first = paths.front();
    size_t cut = first.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : first.substr(0, cut));
    text = folder + '\0';
    for (const std::string& p : paths) {
      size_t slash = p.find_last_of("\\/");
      text += (slash == std::string::npos ? p : p.substr(slash + 1)) + '\0';
    }
  }
  if ((ofn->Flags & OFN_ALLOWMULTISELECT) || paths.size() > 1) text += '\0';
  // The size already counts the closing NULs, and the test comes before the copy, so a refused
  // answer leaves the caller's buffer as it was.
  if (text.size() > ofn->nMaxFile) {
    extendedError = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::memcpy(ofn->lpstrFile, text.data(), text.size());
  if (paths.size() == 1) {
    fillOffsets(ofn, paths.front());
  } else {
    // strlen stops at the NUL after the folder, so the offset is that of the first name.
    ofn->nFileOffset = static_cast<WORD>(std::strlen(ofn->lpstrFile) + 1);
    ofn->nFileExtension = 0;
  }
  return true;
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
  bool queued = false;
  {
    // The lock ends before the modal dialog runs; held longer, it would block every queue function
    // until the user had answered.
    std::lock_guard<std::mutex> lock(dialogMutex);
    *lastRequest = platform::FileDialogRequest{save, ofn->lpstrTitle ? ofn->lpstrTitle : "",
                                               ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "", ofn->Flags,
                                               ofn->nFilterIndex, filterText(ofn->lpstrFilter),
                                               std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile))};
    if (!answers->empty()) {
      // The answer leaves the queue here, even if a check below then refuses it.
      answer = answers->front();
      answers->pop_front();
      queued = true;
    }
  }
  if (!queued) {
    const char* name = save ? platform::kFileSaveTemplate : platform::kFileOpenTemplate;
    if (!platform::DisplayIsInteractive() && platform::QueuedDialogScripts(name) == 0) return FALSE;
    return platform::RunFileDialogBox(ofn, save, &extendedError);
  }
  if (!answer.chosen) return FALSE;
  std::vector<std::string> paths = answer.paths;
  if (paths.empty()) paths.push_back(answer.path);
  if (paths.size() > 1 && !(ofn->Flags & OFN_ALLOWMULTISELECT)) return FALSE;
  for (const std::string& p : paths)
    if (!acceptable(*ofn, p)) return FALSE;
  if (!writeAnswer(ofn, paths)) return FALSE;
  // Set only once the answer has been written, so a refused one keeps the caller's filter.
  if (answer.filterIndex) ofn->nFilterIndex = answer.filterIndex;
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

size_t QueuedFileDialogAnswers() {
  std::lock_guard<std::mutex> lock(dialogMutex);
  return answers->size();
}

FileDialogRequest LastFileDialogRequest() {
  std::lock_guard<std::mutex> lock(dialogMutex);
  return *lastRequest;
}

}  // namespace platform
