#pragma once
// The fill dialog of the data table: the value that replaces the missing cells of the selection.
#include "platform/owl/t_dialog.h"

constexpr const char* kFillValueDlgTemplate = "FILL_VALUE_DLG";

class FillWithValDlg : public TDialog {
 public:
  FillWithValDlg(float* value, TWindow* parent, TModule* module);
  const char* GetClassName() override { return "SLV Fill Value Dlg"; }
  void SetupWindow() override;
  // A text that is not a number fills with 0; an empty edit keeps the value given.
  void CmOk() override;

 private:
  float* value_;
};

bool RegisterFillValueDlgTemplate(HINSTANCE module);
