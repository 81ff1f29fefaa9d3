#pragma once
// The open and save file dialogs. A call takes the next queued answer first, on either display.
// Else, on an interactive display or when a dialog script is queued for its template, it runs
// the modal dialog of the template "FILEOPEN_DLG" or "FILESAVE_DLG": the folder shown above a
// list of "..", its sub-folders and the files matching the chosen filter (each group sorted
// ignoring case), a name edit, the filter list, OK and Cancel. Else it answers cancelled.
#include <string>
#include <vector>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;

constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  const char* lpstrFilter;  // pairs of description and pattern, each ended by NUL, then NUL
  char* lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;  // 1-based
  char* lpstrFile;     // in: the initial name; out: the chosen path
  DWORD nMaxFile;
  char* lpstrFileTitle;
  DWORD nMaxFileTitle;
  const char* lpstrInitialDir;
  const char* lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  const char* lpstrDefExt;
};

BOOL GetOpenFileName(OPENFILENAME* ofn);
BOOL GetSaveFileName(OPENFILENAME* ofn);
DWORD CommDlgExtendedError();

namespace platform {

struct FileDialogAnswer {
  bool chosen;        // false: the user cancelled
  std::string path;   // the file chosen
  DWORD filterIndex;  // the filter chosen (0 keeps the one offered)
  // The several-files form: the files chosen, all in one folder (path is then not read).
  std::vector<std::string> paths = {};
};

// What the last dialog was asked, for tests to check.
struct FileDialogRequest {
  bool save;
  std::string title;
  std::string initialDir;
  DWORD flags;
  DWORD filterIndex;
  std::string filter;  // the pairs written "text|pattern|"
  std::string file;    // the name proposed
};

constexpr const char* kFileOpenTemplate = "FILEOPEN_DLG";
constexpr const char* kFileSaveTemplate = "FILESAVE_DLG";
// The controls of both templates.
constexpr int kFileDlgFolder = 1091, kFileDlgList = 1120, kFileDlgName = 1152, kFileDlgFilter = 1136;

// Whether a file name matches ';'-separated patterns of '*' and '?', ignoring case; "*.*"
// matches every name.
bool FileNameMatches(const std::string& name, const std::string& patterns);

void QueueFileDialogAnswer(const FileDialogAnswer& answer);
void ClearFileDialogAnswers();
// Answers queued and not yet taken.
size_t QueuedFileDialogAnswers();
FileDialogRequest LastFileDialogRequest();

}  // namespace platform

#pragma GCC visibility pop
