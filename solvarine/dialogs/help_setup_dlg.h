#pragma once
// Says where the PDF reader that shows the help documents is: its folder and program name are
// stored at once when chosen by Browse, and on OK for a typed path of an existing file.
#include <memory>
#include <string>

#include "platform/owl/t_dialog.h"

class TEdit;

class HelpSetupDlg : public TDialog {
 public:
  HelpSetupDlg(TWindow* parent, TModule* module);
  ~HelpSetupDlg() override;
  const char* GetClassName() override { return "SLV Help Setup Dlg"; }

  // Splits at the last '/' or '\': the folder with its separator, and the file name.
  static void ExtractPath(const std::string& path, std::string* folder, std::string* name);

 protected:
  void SetupWindow() override;
  void CmOk() override;

 private:
  void InitBrowserPathEdit();
  void CmBrowse();
  static bool store(const std::string& path);

  std::unique_ptr<TEdit> path_;
};

// The template "HELPSETUP_DLG" on the module.
bool RegisterHelpSetupDlgTemplate(HINSTANCE module);
