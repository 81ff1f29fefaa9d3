/*
 * Asks for the name of a file to save and keeps one process-wide state between calls, so the next
 * dialog can propose the last name or the next numbered one. FileSaveDlg fills the settings once,
 * proposes, runs the dialog and copies a confirmed name out.
 */
#include "grafon/windows/file_save_dlg.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "grafon/windows/mv_window.h"
#include "platform/user/file_dialog.h"

namespace {

struct SaveState {
  bool ready = false;
  std::string filter;  // pairs ended by NUL, as the dialog takes them
  std::string extension;
  unsigned size = 0;
  std::string name;
  uint32_t number = 0;
};

SaveState& state() {
  static SaveState* s = new SaveState;
  return *s;
}

// "Text|*.txt|All|*.*|" becomes NUL-separated pairs with a closing NUL.
std::string dialogFilter(const char* filter) {
  // A filter without a closing bar gets two NULs, one with it gets a single extra NUL; a null
  // filter is an empty list.
  std::string f = filter ? filter : "";
  std::replace(f.begin(), f.end(), '|', '\0');
  if (f.empty() || f.back() != '\0') f.push_back('\0');
  f.push_back('\0');
  return f;
}

// With extension bmp, "|plot" gives plot000.bmp, then plot001.bmp; the number moves on even if the
// dialog is cancelled. An empty name keeps the one held.
void propose(const char* name) {
  SaveState& s = state();
  if (name[0] == '|') {
    std::vector<char> text(std::string(name + 1).size() + s.extension.size() + 16);
    std::snprintf(text.data(), text.size(), "%s%03u.%s", name + 1, static_cast<unsigned>(s.number++),
                  s.extension.c_str());
    s.name = text.data();
  } else if (name[0]) {
    s.name = name;
  }
  // Leaves room for the closing NUL.
  if (s.size && s.name.size() >= s.size) s.name.resize(s.size - 1);
}

}  // namespace

int FileSaveDlg(MvWindow* window, const char* filter, const char* defaultExtension, const char* title, char* name,
                unsigned size) {
  SaveState& s = state();
  if (!s.ready) {
    s.ready = true;
    s.filter = dialogFilter(filter);
    s.extension = defaultExtension ? defaultExtension : "";
    s.size = size;
  }
  if (!name || size == 0 || s.size == 0) return 0;
  propose(name);
  // Cleared only after propose has read it, so each failure below hands back an empty name.
  name[0] = '\0';
  std::vector<char> file(s.size, '\0');
  s.name.copy(file.data(), s.size - 1);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window ? window->GetWindowHandle() : 0;
  ofn.lpstrFilter = s.filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = s.size;
  ofn.lpstrTitle = title;
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  ofn.lpstrDefExt = s.extension.c_str();
  if (!GetSaveFileName(&ofn)) return 0;
  s.name = file.data();
  // The buffer size held is the first caller's; this caller's buffer may be smaller.
  if (s.name.size() >= size) return 0;
  s.name.copy(name, s.name.size());
  name[s.name.size()] = '\0';
  return name[0] != '\0';
}

// The pointer holds until a later FileSaveDlg call changes the name.
const char* FileSaveDlgName() { return state().name.c_str(); }
