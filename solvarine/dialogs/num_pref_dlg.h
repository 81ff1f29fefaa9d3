#pragma once
// Asks for one number within its range. The value is shown as an integer or a decimal; OK refuses
// a fraction for an integer entry and a value outside the range (both bounds allowed) and keeps
// the dialog open. There is no Cancel; closing otherwise leaves the value as it was.
#include <memory>
#include <string>

#include "platform/owl/edit.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"
#include "velmar/data/mv_name.h"

constexpr char kNumPrefsTemplate[] = "NUM_PREFS_DLG";

// One numeric preference as the dialog edits it; the integer flag is set for every type but F.
struct NumPrefStruct {
  bool isInteger = true;
  MvName label{"Value", 0};
  float minimum = 0, maximum = 0, value = 0;
};

class NumPrefDlg : public TDialog {
 public:
  NumPrefDlg(NumPrefStruct* number, const char* caption, TWindow* parent, TModule* module = nullptr);
  ~NumPrefDlg() override;
  void SetupWindow() override;
  void CmOk() override;

 private:
  void refuse(unsigned text);

  NumPrefStruct* number_;
  std::string caption_;
  std::unique_ptr<TEdit> edit_;
};

// A float as the int "%d" shows it: truncated, within int's range.
int NumPrefAsInt(float value);

// OK 1, edit 101, right-aligned label 102, centred label 103.
DialogTemplate NumPrefsTemplate();
