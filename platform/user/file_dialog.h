#pragma once
// The open and save file dialogs. There is no one to ask on a headless display, so each call
// takes the next answer from a script queue that tests and batch runs fill; with the queue empty
// the dialog is cancelled.
#include <string>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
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

void QueueFileDialogAnswer(const FileDialogAnswer& answer);
void ClearFileDialogAnswers();
FileDialogRequest LastFileDialogRequest();

}  // namespace platform

#pragma GCC visibility pop
