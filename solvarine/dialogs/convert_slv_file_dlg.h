#pragma once
// Warns that a file of an older format is opening and offers to convert it or read it only.
// Closes with 1 for "Convert" and 2 for "Read Only"; a close by the system menu is "Read Only".
#include <string>

#include "platform/owl/t_dialog.h"

class MvName;

class ConvertSlvFileDlg : public TDialog {
 public:
  ConvertSlvFileDlg(MvName* message, TWindow* parent, TModule* module);
  const char* GetClassName() override { return "SLV ConvertSlvFile Dlg"; }

 protected:
  void SetupWindow() override;

 private:
  std::string message_;
};

// The template "CVT_SLV_FILE_DLG" on the module.
bool RegisterConvertSlvFileDlgTemplate(HINSTANCE module);
