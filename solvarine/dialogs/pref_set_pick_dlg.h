#pragma once
// A preference set picked from the list of sets or typed: a pick copies its text into the edit.
// The caller's name holds the active set on entry and the chosen set after OK.
#include <memory>
#include <string>

#include "platform/owl/edit.h"
#include "platform/owl/list_box.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"

class MvName;
class MvNames;

constexpr int kPrefSetPickLength = 1023;

class PrefSetPickDlg : public TDialog {
 public:
  PrefSetPickDlg(MvName* name, MvNames* sets, TWindow* parent, const char* templateName, TModule* module);
  ~PrefSetPickDlg() override;
  void SetupWindow() override;
  void CmSelect();
  void BuildAvailList();

 protected:
  virtual bool Listed(const char* set) const = 0;
  // The edit's text, up to the pick length.
  std::string EditText();
  // Stores the text into the caller's name and closes with OK.
  void Accept(const std::string& text);
  const std::string& Active() const { return active_; }
  TEdit& Edit() { return *edit_; }

 private:
  MvName* name_;
  std::string active_;
  MvNames* sets_;
  std::unique_ptr<TEdit> edit_;
  std::unique_ptr<TListBox> list_;
};

// Label 103, edit 101, sorted notifying list 102, OK and Cancel.
DialogTemplate PrefSetPickTemplate(const char* className);
