/*
 * Finds the help documents and the PDF reader, and starts the reader on a document. Folder and
 * program name come from preferences, with defaults taken from the home folder, the registry or
 * fixed texts. Inside, texts are std::string; the public getters hand out heap copies made by
 * copyText, which DoHelp frees as soon as it has joined them.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "grafon/windows/message_box.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/spawn.h"
#include "platform/registry/registry.h"
#include "qem/frame/frame_functions.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/system/file_services.h"

namespace {

constexpr char kSection[] = "HELP";
constexpr char kReaderKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\AcroRd32.exe";
constexpr char kReaderFolder[] = "c:\\Program Files\\Adobe\\Reader";
constexpr char kReaderName[] = "AcroRd32.EXE";
constexpr DWORD kRegistryTextBytes = 2048;
constexpr int kLastHelpType = 22;
constexpr ULONG kNoticeCaption = 10008;
constexpr ULONG kNoReaderText = 10229;

// Answers null when the allocation fails, so callers test before use. The extra byte is the NUL.
char* copyText(const std::string& text) {
  char* copy = static_cast<char*>(i_malloc(static_cast<ULONG>(text.size() + 1), 0));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// A preference text as a string; empty when nothing comes back.
std::string preference(const char* key, const char* def) {
  char* text = qemUserPrefStrGen(kSection, key, def);
  std::string s = text ? text : "";
  if (text) i_free(text);
  return s;
}

// Ends the folder with a separator of the kind it already uses: "c:/docs" becomes "c:/docs/",
// while a path with both kinds, or with none, gets a backslash. An empty folder becomes a lone
// backslash.
std::string capped(std::string folder) {
  if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
    folder += folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos ? '/' : '\\';
  return folder;
}

std::string defaultHelpFolder() {
  std::string home = qemLibraryState().HomeDir();
  return capped(home) + "HELP";
}

// Types above 22 have no document. Values below 1 would fall through to Help.pdf, so DoHelp
// rejects them first.
const char* documentOf(int type) {
  if (type == 1) return "Solvarine.pdf";
  if (type == 2) return "Index.pdf";
  if (type == 3) return "RelNotes.pdf";
  return type <= kLastHelpType ? "Help.pdf" : nullptr;
}

// The key's default value is the program's full path, and cutting at the last separator leaves its
// folder. A missing key or a value that is not REG_SZ gives the usual folder; a bare program name
// gives an empty one.
std::string readerFolderFromRegistry() {
  HKEY key = 0;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kReaderKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return kReaderFolder;
  char value[kRegistryTextBytes + 1] = "";
  DWORD size = kRegistryTextBytes, type = 0;
  const LONG read = RegQueryValueEx(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return kReaderFolder;
  // Registry text may come without a NUL. The buffer has one byte more than the read may fill, so
  // index 2048 is still inside it.
  value[std::min<DWORD>(size, kRegistryTextBytes)] = '\0';
  std::string path = value;
  const size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

char* GenReaderFolderFromRegistry() { return copyText(readerFolderFromRegistry()); }

char* GetHelpPath() {
  const std::string def = defaultHelpFolder();
  std::string folder = preference("PATH", def.c_str());
  // An empty preference is replaced by storing the default and reading it again.
  if (folder.empty()) {
    SetHelpPath(def.c_str());
    folder = preference("PATH", def.c_str());
  }
  return copyText(capped(folder));
}

// The folder always ends in a separator, so DoHelp can append the program name directly.
char* GetBrowserPath() { return copyText(capped(preference("BRWSRPATH", readerFolderFromRegistry().c_str()))); }

char* GetBrowserName() { return copyText(preference("BRWSR", kReaderName)); }

bool SetHelpPath(const char* folder) { return qemUserPrefStrSet(kSection, "PATH", folder); }
bool SetBrowserPath(const char* folder) { return qemUserPrefStrSet(kSection, "BRWSRPATH", folder); }
bool SetBrowserName(const char* name) { return qemUserPrefStrSet(kSection, "BRWSR", name); }

// Resets the reader only; the help folder preference stays as it is.
void RestoreDefaultHelpSettings() {
  SetBrowserPath(readerFolderFromRegistry().c_str());
  SetBrowserName(kReaderName);
}

// The reader gets the document as one argument of its vector: no blank or quote in a preference
// can reach the command. The document path is written with '/', as the reader opens it.
void DoHelp(MvHelpType type) {
  const int t = static_cast<int>(type);
  if (t <= 0 || (t & 0xFF) == 0) return;
  const char* document = documentOf(t);
  if (!document) return;
  char* folder = GetBrowserPath();
  char* name = GetBrowserName();
  const std::string reader = std::string(folder ? folder : "") + (name ? name : "");
  if (folder) i_free(folder);
  if (name) i_free(name);
  // Checked before the start, so a missing reader ends in a notice and the help path is not read.
  if (!FileExists(platform::SpawnTarget(reader.c_str()).c_str())) {
    const char* caption = qemLangStr(kNoticeCaption);
    const char* text = qemLangStr(kNoReaderText);
    MvhlMessageBox(caption ? caption : "", text ? text : "", MB_ICONEXCLAMATION);
    return;
  }
  char* help = GetHelpPath();
  std::string path = std::string(help ? help : "") + document;
  if (help) i_free(help);
  std::replace(path.begin(), path.end(), '\\', '/');
  // The vector borrows its texts from reader and path, which must outlive the call; the null marks
  // its end.
  const char* argv[] = {reader.c_str(), path.c_str(), nullptr};
  // Does not wait for the reader to close, so the program goes on while the document is open.
  _spawnv(_P_NOWAIT, reader.c_str(), argv);
}
