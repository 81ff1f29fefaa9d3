/*
 * Runs the modal open and save dialog and writes the user's choice into the caller's OPENFILENAME.
 * RunFileDialogBox builds a Box and hands it to fileDialogProc, which keeps a copy per window from
 * WM_INITDIALOG to WM_NCDESTROY. Changes of folder or pattern go through fillList, which rebuilds
 * the list from the Box and the filter control. OK and a double click lead either into a folder or
 * through finish, which writes the answer and ends the dialog. The templates must be registered
 * before the dialog is started.
 */
#include "platform/user/file_dialog_box.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <system_error>

#include "platform/kernel/config_folder.h"
#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog.h"
#include "platform/user/edit_control.h"
#include "platform/user/list_box.h"
#include "platform/user/static_control.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
// Kept as each list item's data, so that code tells folders from files by this value and not by
// the text shown.
constexpr LPARAM kFolderItem = 1, kFileItem = 0;

// The state of one open dialog, found by its window handle.
struct Box {
  // The caller's own record, not a copy. It stays valid because RunFileDialogBox does not return
  // before the modal dialog has ended.
  OPENFILENAME* ofn;
  bool save;
  // Set only for an open request with OFN_ALLOWMULTISELECT. It decides the list's style, how its
  // selection is read and whether the answer gets a second closing NUL.
  bool several;
  std::string folder;                 // shown, absolute, without a closing separator but for "/"
  std::vector<std::string> patterns;  // per filter
  std::string typedPattern;           // a pattern typed into the name edit, until the filter changes
  // Written only when the answer does not fit the caller's buffer.
  DWORD* error;
};

// References into a std::map stay valid when other entries come or go, so a handler may hold its
// Box& while another dialog opens.
std::map<HWND, Box>& boxes() {
  static auto* m = new std::map<HWND, Box>;
  return *m;
}

// The order of the items matters: Win32 dialogs tab through controls in this order and pass a
// label's '&' key on to the control after it, so each label stands just before its control.
DialogTemplate fileTemplate(const char* caption) {
  constexpr DWORD v = WS_VISIBLE;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME, 0, 20, 20, 250, 176, caption, "", "", 8, {}};
  t.items.push_back({-1, "STATIC", v, 0, 5, 6, 40, 9, "Look in:"});
  t.items.push_back({platform::kFileDlgFolder, "STATIC", v | SS_LEFTNOWORDWRAP, 0, 48, 6, 197, 9, ""});
  t.items.push_back({platform::kFileDlgList, "LISTBOX", v | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY |
                                                            LBS_NOINTEGRALHEIGHT,
                     0, 5, 18, 240, 110, ""});
  t.items.push_back({-1, "STATIC", v, 0, 5, 135, 50, 9, "File &name:"});
  t.items.push_back({platform::kFileDlgName, "EDIT", v | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 58, 133, 130, 12,
                     ""});
  t.items.push_back({-1, "STATIC", v, 0, 5, 155, 50, 9, "Files of &type:"});
  t.items.push_back({platform::kFileDlgFilter, "COMBOBOX", v | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 58, 153,
                     130, 80, ""});
  t.items.push_back({IDOK, "BUTTON", v | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 195, 132, 50, 14, "OK"});
  t.items.push_back({IDCANCEL, "BUTTON", v | WS_TABSTOP | BS_PUSHBUTTON, 0, 195, 152, 50, 14, "Cancel"});
  return t;
}

// Both templates go in under instance 0, the same one RunFileDialogBox passes to DialogBoxParam.
void registerOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterDialogTemplate(0, platform::kFileOpenTemplate, fileTemplate("Open"));
  RegisterDialogTemplate(0, platform::kFileSaveTemplate, fileTemplate("Save As"));
}

std::string lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
  const std::string la = lower(a), lb = lower(b);
  // Names equal but for case fall back to an exact comparison, so their order does not depend on
  // how the folder was read: "README" comes before "Readme".
  return la != lb ? la < lb : a < b;
}

// Matches the whole name, not a part of it. A '*' tries each tail of the name in turn, the empty
// one included: for "*.txt" and "a.txt" the tail "a.txt" fails against ".txt", then the tail
// ".txt" matches.
bool globMatch(const char* p, const char* n) {
  for (; *p; ++p, ++n) {
    if (*p == '*') {
      while (p[1] == '*') ++p;
      for (const char* rest = n;; ++rest) {
        if (globMatch(p + 1, rest)) return true;
        if (!*rest) return false;
      }
    }
    if (!*n) return false;
    if (*p != '?' && std::tolower(static_cast<unsigned char>(*p)) != std::tolower(static_cast<unsigned char>(*n)))
      return false;
  }
  // The pattern is used up, so the name must be too; "a?" does not match "abc".
  return !*n;
}

std::string trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Resolves "." and ".." by text alone, without asking the disk. "/data/saves/.." first becomes
// "/data/", then loses its closing slash; an empty path becomes "/".
std::string normalised(const std::string& path) {
  std::string out = fs::path(path).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "/" : out;
}

std::string joined(const std::string& folder, const std::string& name) {
  // An absolute name replaces the folder, so a full path can be typed into the name edit.
  if (!name.empty() && name[0] == '/') return normalised(name);
  return normalised(folder == "/" ? "/" + name : folder + "/" + name);
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(platform::NativePath(path.c_str()), ec);
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(platform::NativePath(path.c_str()), ec);
}

// Gives "/" for a file directly under the root and "." for a bare name, so the result is not empty
// for either.
std::string folderOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
}

std::string nameOf(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string itemText(HWND list, LRESULT item) {
  LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(item), 0);
  // A negative length is the list box's error result, as for an index out of range.
  if (length < 0) return "";
  // One byte more than the length, for the NUL that LB_GETTEXT writes; the resize below drops it
  // again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// A folder item shows its name with a closing '/'.
std::string folderItemName(const std::string& text) {
  return text == ".." || text.empty() || text.back() != '/' ? text : text.substr(0, text.size() - 1);
}

// A typed pattern goes before the chosen filter. With no filter selected, as when the caller gave
// none, every name is let through.
std::string currentPattern(HWND dialog, const Box& box) {
  if (!box.typedPattern.empty()) return box.typedPattern;
  LRESULT at = SendDlgItemMessage(dialog, platform::kFileDlgFilter, CB_GETCURSEL, 0, 0);
  if (at < 0 || static_cast<size_t>(at) >= box.patterns.size()) return "*.*";
  return box.patterns[static_cast<size_t>(at)];
}

// Rebuilds the list from the Box, so the folder, the typed pattern and the filter selection must
// be up to date before the call.
void fillList(HWND dialog, Box& box) {
  HWND list = GetDlgItem(dialog, platform::kFileDlgList);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  SetDlgItemText(dialog, platform::kFileDlgFolder, box.folder.c_str());
  std::vector<std::string> folders, files;
  std::error_code ec;
  const std::string pattern = currentPattern(dialog, box);
  // The error code forms keep an unreadable folder from throwing: the loop ends and the list still
  // offers "..", so the user can leave.
  for (fs::directory_iterator it(platform::NativePath(box.folder.c_str()), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Names with a leading dot are left out, whatever the pattern.
    if (name.empty() || name[0] == '.') continue;
    // Kept apart from ec so that one entry whose kind cannot be read does not end the loop; it is
    // then treated as a file.
    std::error_code kindError;
    if (it->is_directory(kindError))
      folders.push_back(name);
    else if (platform::FileNameMatches(name, pattern))
      files.push_back(name);
  }
  // Sorted here because the list box is created without LBS_SORT and keeps the order in which
  // items are added.
  std::sort(folders.begin(), folders.end(), lessIgnoringCase);
  std::sort(files.begin(), files.end(), lessIgnoringCase);
  auto add = [&](const std::string& text, LPARAM kind) {
    LRESULT at = SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // The kind is set at the index just returned; a failed add gives a negative one and is
    // skipped.
    if (at >= 0) SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(at), kind);
  };
  if (box.folder != "/") add("..", kFolderItem);
  for (const std::string& f : folders) add(f + "/", kFolderItem);
  for (const std::string& f : files) add(f, kFileItem);
}

// A typed pattern stays in force in the new folder, while the name edit is emptied because its
// name belonged to the old one.
void enterFolder(HWND dialog, Box& box, const std::string& path) {
  box.folder = normalised(path);
  SetDlgItemText(dialog, platform::kFileDlgName, "");
  fillList(dialog, box);
}

// The files selected in the list, as full paths.
std::vector<std::string> selectedFiles(HWND dialog, const Box& box) {
  HWND list = GetDlgItem(dialog, platform::kFileDlgList);
  std::vector<std::string> out;
  LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // An extended selection list is asked item by item; a single selection list has just one
    // current index to compare with.
    bool selected = box.several ? SendMessage(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0
                                : SendMessage(list, LB_GETCURSEL, 0, 0) == i;
    // Folder items can be part of a selection but are never part of the answer.
    if (selected && SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0) == kFileItem)
      out.push_back(joined(box.folder, itemText(list, i)));
  }
  return out;
}

void warn(HWND dialog, const std::string& text) {
  char caption[128] = {};
  GetWindowText(dialog, caption, sizeof caption);
  MessageBox(dialog, text.c_str(), caption, MB_OK | MB_ICONEXCLAMATION);
}

// The answer as the several-files form or one full path; false when it does not fit.
bool writeAnswer(HWND dialog, Box& box, const std::vector<std::string>& paths) {
  OPENFILENAME* ofn = box.ofn;
  std::string text;
  if (paths.size() == 1) {
    text = paths.front() + '\0';
  } else {
    text = folderOf(paths.front()) + '\0';
    for (const std::string& p : paths) text += nameOf(p) + '\0';
  }
  // The second NUL is added even for a single file, so a caller that asked for several can always
  // read up to an empty name.
  if (box.several) text += '\0';
  // The size includes the NULs: "/d/a.txt" needs 9 bytes, or 10 when several files were allowed.
  if (text.size() > ofn->nMaxFile) {
    *box.error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::copy(text.begin(), text.end(), ofn->lpstrFile);
  if (paths.size() == 1) {
    const std::string& path = paths.front();
    size_t name = path.find_last_of('/') + 1;
    size_t dot = path.find_last_of('.');
    ofn->nFileOffset = static_cast<WORD>(name);
    // The dot must lie within the name. In "/v1.2/readme" the name starts at 6 and the only dot is
    // at 3, so the offset is the length, 12.
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= name ? dot + 1 : path.size());
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle) {
      std::string title = path.substr(name);
      // A long title is cut to leave room for the NUL.
      title.resize(std::min<size_t>(title.size(), ofn->nMaxFileTitle - 1));
      std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
      ofn->lpstrFileTitle[title.size()] = '\0';
    }
  } else {
    ofn->nFileOffset = static_cast<WORD>(folderOf(paths.front()).size() + 1);
    ofn->nFileExtension = 0;
  }
  LRESULT filter = SendDlgItemMessage(dialog, platform::kFileDlgFilter, CB_GETCURSEL, 0, 0);
  // The control counts from 0 and the record from 1. Without a selection the caller's index is
  // kept.
  if (filter >= 0) ofn->nFilterIndex = static_cast<DWORD>(filter + 1);
  return true;
}

// An answer that does not fit also ends the dialog, as IDCANCEL; the code in *box.error tells it
// from the user's cancel.
void finish(HWND dialog, Box& box, const std::vector<std::string>& paths) {
  EndDialog(dialog, writeAnswer(dialog, box, paths) ? IDOK : IDCANCEL);
}

// A typed name: a pattern filters the list, a folder is entered, a file is checked and answered.
void acceptTyped(HWND dialog, Box& box, const std::string& typed) {
  // Tested first, because text with a wildcard is taken as a pattern and not as a path.
  if (typed.find_first_of("*?") != std::string::npos) {
    box.typedPattern = typed;
    fillList(dialog, box);
    return;
  }
  std::string path = joined(box.folder, typed);
  if (isFolder(path)) {
    enterFolder(dialog, box, path);
    return;
  }
  const OPENFILENAME* ofn = box.ofn;
  // Added before the checks below, so they test the name that will be returned: "game" with the
  // default "sav" is looked up as "game.sav". A name that already holds a dot is kept.
  if (ofn->lpstrDefExt && *ofn->lpstrDefExt && nameOf(path).find('.') == std::string::npos)
    path += std::string(".") + ofn->lpstrDefExt;
  // OFN_FILEMUSTEXIST asks for the folder too, so a wrong folder gets its own message before the
  // one about the file.
  if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !isFolder(folderOf(path))) {
    warn(dialog, folderOf(path) + "\nThe folder does not exist.\nCheck the name and try again.");
    return;
  }
  const bool there = exists(path);
  if ((ofn->Flags & OFN_FILEMUSTEXIST) && !there) {
    warn(dialog, nameOf(path) + "\nFile not found.\nCheck the file name and try again.");
    return;
  }
  if (box.save && there && (ofn->Flags & OFN_OVERWRITEPROMPT)) {
    char caption[128] = {};
    GetWindowText(dialog, caption, sizeof caption);
    std::string question = nameOf(path) + " already exists.\nDo you want to replace it?";
    // Any reply but Yes leaves the dialog open with the name still in the edit.
    if (MessageBox(dialog, question.c_str(), caption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  }
  finish(dialog, box, {path});
}

// Tries three things in order: enter the folder item when the list has the focus, answer a
// selection of several files, and last take the text of the name edit.
void onOk(HWND dialog, Box& box) {
  HWND list = GetDlgItem(dialog, platform::kFileDlgList);
  if (GetFocus() == list) {
    // With an extended selection several items can be marked, so the caret tells which one is
    // meant.
    LRESULT at = box.several ? SendMessage(list, LB_GETCARETINDEX, 0, 0) : SendMessage(list, LB_GETCURSEL, 0, 0);
    if (at >= 0 && SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0) == kFolderItem) {
      enterFolder(dialog, box, joined(box.folder, folderItemName(itemText(list, at))));
      return;
    }
  }
  if (box.several) {
    std::vector<std::string> chosen = selectedFiles(dialog, box);
    // Several files are answered from the list, since acceptTyped reads its text as one name and
    // would not split the quoted ones. A single file goes through the edit, where the user may
    // have changed it.
    if (chosen.size() > 1) {
      finish(dialog, box, chosen);
      return;
    }
  }
  char typed[1024] = {};
  GetDlgItemText(dialog, platform::kFileDlgName, typed, sizeof typed);
  std::string text = trimmed(typed);
  // Empty or blank text does nothing and the dialog stays open.
  if (!text.empty()) acceptTyped(dialog, box, text);
}

// A file chosen in the list shows in the name edit; several show quoted.
void onSelection(HWND dialog, Box& box) {
  std::vector<std::string> chosen = selectedFiles(dialog, box);
  // Selecting only a folder leaves the text in the name edit alone.
  if (chosen.empty()) return;
  std::string text = nameOf(chosen.front());
  if (chosen.size() > 1) {
    text.clear();
    for (const std::string& p : chosen) text += (text.empty() ? "\"" : " \"") + nameOf(p) + "\"";
  }
  SetDlgItemText(dialog, platform::kFileDlgName, text.c_str());
}

// A file goes through acceptTyped, so a double click gets the same checks and overwrite question
// as a typed name.
void onDoubleClick(HWND dialog, Box& box) {
  HWND list = GetDlgItem(dialog, platform::kFileDlgList);
  LRESULT at = box.several ? SendMessage(list, LB_GETCARETINDEX, 0, 0) : SendMessage(list, LB_GETCURSEL, 0, 0);
  if (at < 0) return;
  std::string text = itemText(list, at);
  if (SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0) == kFolderItem)
    enterFolder(dialog, box, joined(box.folder, folderItemName(text)));
  else
    acceptTyped(dialog, box, text);
}

// "Text\0*.txt\0All\0*.*\0\0" gives two pairs. A last description with no pattern after it is
// dropped.
std::vector<std::pair<std::string, std::string>> filterPairs(const char* filter) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!filter) return out;
  while (*filter) {
    std::string description = filter;
    filter += description.size() + 1;
    if (!*filter) break;
    std::string pattern = filter;
    filter += pattern.size() + 1;
    out.emplace_back(description, pattern);
  }
  return out;
}

// The patterns and the filter selection are set before fillList, which reads both through
// currentPattern.
void initialise(HWND dialog, Box& box) {
  OPENFILENAME* ofn = box.ofn;
  if (ofn->lpstrTitle && *ofn->lpstrTitle) SetWindowText(dialog, ofn->lpstrTitle);
  HWND list = GetDlgItem(dialog, platform::kFileDlgList);
  // The registered template serves every call, so the style is added to this dialog's list alone.
  if (box.several) SetWindowLong(list, GWL_STYLE, GetWindowLong(list, GWL_STYLE) | LBS_EXTENDEDSEL);
  HWND combo = GetDlgItem(dialog, platform::kFileDlgFilter);
  for (const auto& [description, pattern] : filterPairs(ofn->lpstrFilter)) {
    SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(description.c_str()));
    box.patterns.push_back(pattern);
  }
  if (!box.patterns.empty()) {
    // An index outside the list falls back to the first filter: 3 with two filters becomes 1,
    // which is row 0 of the control.
    DWORD index = ofn->nFilterIndex >= 1 && ofn->nFilterIndex <= box.patterns.size() ? ofn->nFilterIndex : 1;
    SendMessage(combo, CB_SETCURSEL, index - 1, 0);
  }
  std::string start = ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
  if (start.empty() || !isFolder(start)) {
    std::error_code ec;
    // If the current folder cannot be read the path is empty, and normalised turns that into "/".
    start = fs::current_path(ec).string();
  }
  box.folder = normalised(start);
  fillList(dialog, box);
  SetDlgItemText(dialog, platform::kFileDlgName, ofn->lpstrFile);
  // TRUE says that the first parameter is a window handle and not a direction.
  SendMessage(dialog, WM_NEXTDLGCTL, static_cast<WPARAM>(GetDlgItem(dialog, platform::kFileDlgName)), TRUE);
}

intptr_t fileDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The Box behind lParam is copied into the map, and later messages work on that copy.
    Box& box = boxes()[dialog] = *reinterpret_cast<Box*>(lParam);
    initialise(dialog, box);
    return FALSE;  // the focus is set
  }
  if (message == WM_NCDESTROY) boxes().erase(dialog);
  // Commands that arrive before WM_INITDIALOG or after WM_NCDESTROY have no Box and are left
  // alone; without the test, the lookup below would create an empty one.
  if (message != WM_COMMAND || !boxes().count(dialog)) return FALSE;
  Box& box = boxes()[dialog];
  int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDOK && code == BN_CLICKED) {
    onOk(dialog, box);
  } else if (id == IDCANCEL && code == BN_CLICKED) {
    EndDialog(dialog, IDCANCEL);
  } else if (id == platform::kFileDlgList && code == LBN_SELCHANGE) {
    onSelection(dialog, box);
  } else if (id == platform::kFileDlgList && code == LBN_DBLCLK) {
    onDoubleClick(dialog, box);
  } else if (id == platform::kFileDlgFilter && code == CBN_SELCHANGE) {
    // Otherwise the typed pattern would still go before the filter just chosen.
    box.typedPattern.clear();
    fillList(dialog, box);
  } else {
    return FALSE;
  }
  return TRUE;
}

}  // namespace

namespace platform {

// For "*.txt; *.log" and "a.log" the first piece fails, the search goes on from 6, and the trimmed
// "*.log" matches. Empty pieces, as after a closing ';', match nothing.
bool FileNameMatches(const std::string& name, const std::string& patterns) {
  size_t from = 0;
  while (from <= patterns.size()) {
    size_t end = patterns.find(';', from);
    std::string one = trimmed(patterns.substr(from, end == std::string::npos ? std::string::npos : end - from));
    // "*.*" needs its own test because globMatch would ask for a real dot and refuse "README".
    if (one == "*.*" || (!one.empty() && globMatch(one.c_str(), name.c_str()))) return true;
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return false;
}

BOOL RunFileDialogBox(OPENFILENAME* ofn, bool save, DWORD* error) {
  registerOnce();
  Box box{ofn, save, !save && (ofn->Flags & OFN_ALLOWMULTISELECT) != 0, "", {}, "", error};
  intptr_t result = DialogBoxParam(0, save ? kFileSaveTemplate : kFileOpenTemplate, ofn->hwndOwner, fileDialogProc,
                                   reinterpret_cast<LPARAM>(&box));
  // Any other result, a failure to create the dialog included, is reported as FALSE.
  return result == IDOK;
}

}  // namespace platform
