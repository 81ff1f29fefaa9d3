/*
 * Keeps the location of an external program as two settings, a folder and a file name, and shows
 * them joined in one edit. Browse and OK both check that the path is a regular file and hand it to
 * store, which splits it. Browse then reads the settings back into the edit, while OK closes the
 * dialog. What Browse has stored stays stored when the dialog is cancelled afterwards.
 */
#include "solvarine/dialogs/help_setup_dlg.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/kernel/current_directory.h"
#include "platform/owl/edit.h"
#include "platform/user/button.h"
#include "platform/user/dialog_template.h"
#include "platform/user/edit_control.h"
#include "platform/user/file_dialog.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "qem/frame/frame_functions.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/memory/heap_manager.h"

namespace {
constexpr const char* kTemplate = "HELPSETUP_DLG";
constexpr int kPath = 101, kBrowse = 102, kLabel = 103, kNeed = 104, kAdvice1 = 105, kAdvice2 = 106;
constexpr DWORD kExplorer = 0x00080000;
// The edit's limit and the path buffers both follow this length, the buffers with one more
// character for the terminator.
constexpr size_t kMaxPath = 255;
// Readers here carry no extension, so every file is offered after the executables.
constexpr char kFilter[] = "Browsers (*.EXE)\0*.EXE\0All Files (*)\0*\0";

// Takes over a text the caller owns: copies it, then frees it with i_free. Null gives an empty
// string.
std::string took(char* text) {
  std::string s = text ? text : "";
  if (text) i_free(text);
  return s;
}

// A folder fails this test although it exists. A link passes when its target is a regular file,
// since stat follows links.
bool isRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

HelpSetupDlg::HelpSetupDlg(TWindow* parent, TModule* module)
    : TDialog(parent, kTemplate, module), path_(std::make_unique<TEdit>(this, kPath)) {
  Responses.Command(kBrowse, BN_CLICKED, [this] { CmBrowse(); });
}

HelpSetupDlg::~HelpSetupDlg() = default;

void HelpSetupDlg::SetupWindow() {
  HWND h = GetHandle();
  SetCaption(SlvGetStr(15220));
  SetDlgItemText(h, kNeed, SlvGetStr(15222));
  SetDlgItemText(h, kAdvice1, SlvGetStr(15223));
  SetDlgItemText(h, kAdvice2, SlvGetStr(15224));
  SetDlgItemText(h, kBrowse, SlvGetStr(14010));
  SetDlgItemText(h, IDOK, SlvGetStr(14101));
  SetDlgItemText(h, IDCANCEL, SlvGetStr(14102));
  SetDlgItemText(h, kLabel, SlvGetStr(15221));
  path_->LimitText(static_cast<int>(kMaxPath));
  InitBrowserPathEdit();
}

// The edit shows exactly what will be started.
void HelpSetupDlg::InitBrowserPathEdit() {
  // No separator is added, because ExtractPath leaves it at the end of the folder.
  std::string full = took(GetBrowserPath()) + took(GetBrowserName());
  path_->SetText(full.c_str());
  // Selects the whole text, so that typing replaces it.
  path_->SetSelection(0, -1);
}

// "/usr/bin/reader" gives "/usr/bin/" and "reader"; a bare "reader" gives an empty folder. Joining
// the two parts always yields the original path, which InitBrowserPathEdit relies on.
void HelpSetupDlg::ExtractPath(const std::string& path, std::string* folder, std::string* name) {
  size_t cut = path.find_last_of("/\\");
  *folder = cut == std::string::npos ? "" : path.substr(0, cut + 1);
  *name = cut == std::string::npos ? path : path.substr(cut + 1);
}

bool HelpSetupDlg::store(const std::string& path) {
  std::string folder, name;
  ExtractPath(path, &folder, &name);
  bool ok = SetBrowserPath(folder.c_str());
  // The name is set before ok is looked at, so a failure with the folder does not keep the name
  // from being stored.
  return SetBrowserName(name.c_str()) && ok;
}

void HelpSetupDlg::CmBrowse() {
  // The file dialog reads this buffer as its initial name as well as writing the result to it, so
  // it has to start out empty.
  char file[kMaxPath + 1] = "";
  char start[kMaxPath + 1] = "";
  GetCurrentDirectory(sizeof start, start);
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetHandle();
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = start;
  ofn.lpstrTitle = SlvGetStr(15022);
  ofn.Flags = kExplorer | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  // Cancelling the file dialog leaves the settings and the edit as they were.
  if (!GetOpenFileName(&ofn)) return;
  if (!isRegularFile(file)) {
    MessageBox(GetHandle(), SlvGetStr(10230), SlvGetStr(10009), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  store(file);
  // Shows the path as read back from the settings, not as picked.
  InitBrowserPathEdit();
}

void HelpSetupDlg::CmOk() {
  char text[kMaxPath + 1] = "";
  path_->GetText(text, sizeof text);
  // An empty edit leaves the stored settings alone and still closes the dialog. A path that is not
  // a regular file keeps it open.
  if (text[0]) {
    if (!isRegularFile(text)) {
      MessageBox(GetHandle(), SlvGetStr(10230), SlvGetStr(10009), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    store(text);
  }
  TDialog::CmOk();
}

bool RegisterHelpSetupDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, caption = 0x00C00000, sysMenu = 0x00080000, tab = WS_TABSTOP;
  DialogTemplate t{WS_POPUP | caption | sysMenu | DS_MODALFRAME, 0, 30, 30, 250, 118, "<see LS>",
                   "SLV Help Setup Dlg", "", 8, {}};
  // Their order is also the Tab order. SetupWindow replaces the texts given here.
  t.items = {
      {kNeed, "STATIC", v | SS_LEFT, 0, 7, 7, 236, 10, "Help files require a PDF reader."},
      {kAdvice1, "STATIC", v | SS_LEFT, 0, 7, 19, 236, 18, ""},
      {kAdvice2, "STATIC", v | SS_LEFT, 0, 7, 39, 236, 18, ""},
      {kLabel, "STATIC", v | SS_LEFT, 0, 7, 62, 236, 9, "&Path to PDF Reader:"},
      {kPath, "EDIT", v | WS_BORDER | ES_AUTOHSCROLL | tab | WS_GROUP, 0, 7, 73, 180, 12, ""},
      {kBrowse, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 193, 72, 50, 14, "&Browse..."},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab | WS_GROUP, 0, 68, 97, 50, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 132, 97, 50, 14, "Cancel"},
  };
  return RegisterDialogTemplate(module, kTemplate, t);
}
