#pragma once
// Asks for one switch: two radio buttons named by the caller. OK stores the choice; there is no
// Cancel, and closing otherwise leaves the value as it was.
#include <memory>
#include <string>

#include "platform/owl/buttons.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"

constexpr char kBoolPrefsTemplate[] = "BOOL_PREFS_DLG";

class BoolPrefDlg : public TDialog {
 public:
  BoolPrefDlg(bool* value, const char* caption, const char* trueName, const char* falseName, TWindow* parent,
              TModule* module = nullptr);
  ~BoolPrefDlg() override;
  void SetupWindow() override;
  void CmOk() override;

 private:
  bool* value_;
  std::string caption_, trueName_, falseName_;
  std::unique_ptr<TRadioButton> true_, false_;
};

// Group box 101, radio buttons 102 (true) and 103 (false), OK 1.
DialogTemplate BoolPrefsTemplate();
