#pragma once
// Asks whether the further dropped files are merged as samples or as variables.
#include <memory>

#include "platform/owl/t_dialog.h"

class TRadioButton;

class DlgMergeDrop : public TDialog {
 public:
  // asSamples, when given, receives true on OK for merging as samples; Cancel leaves it.
  DlgMergeDrop(TWindow* parent, TModule* module, bool* asSamples = nullptr);
  ~DlgMergeDrop() override;

 protected:
  void SetupWindow() override;
  void CmOk() override;

 private:
  std::unique_ptr<TRadioButton> samples_;
  std::unique_ptr<TRadioButton> variables_;
  bool* asSamples_;
};

// The template "MERGEDROP_DLG" on the module.
bool RegisterDlgMergeDropTemplate(HINSTANCE module);
