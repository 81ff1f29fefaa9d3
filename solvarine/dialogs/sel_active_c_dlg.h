#pragma once
// Picks the active class variable of the main data, or none.
#include <memory>

#include "platform/owl/t_dialog.h"

class TComboBox;

class SelActiveCDlg : public TDialog {
 public:
  SelActiveCDlg(TWindow* parent, TModule* module);
  ~SelActiveCDlg() override;
  const char* GetClassName() override { return "Select Active Class Dialog"; }
  // 0 for none, i for the i-th class variable; the index active at opening unless OK chose.
  unsigned GetClassVarInx() const { return classVarInx_; }

 protected:
  void SetupWindow() override;
  void CmOk() override;

 private:
  std::unique_ptr<TComboBox> list_;
  unsigned classVarInx_ = 0;
};

// The template "SELECT_ACTIVEC_DLG" on the module.
bool RegisterSelActiveCDlgTemplate(HINSTANCE module);
