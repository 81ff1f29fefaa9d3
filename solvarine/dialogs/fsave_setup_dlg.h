#pragma once
// Picks the one loaded model to save before the file dialog asks where; models that do not fit
// the current data are grey but can still be chosen.
#include <memory>

#include "platform/owl/t_dialog.h"

class KeyStrokeListBox;
class ModelEnumeration;
class MvModel;

class FSaveSetupDlg : public TDialog {
 public:
  // mode is always 0 (models).
  FSaveSetupDlg(int mode, TWindow* parent, TModule* module);
  ~FSaveSetupDlg() override;
  const char* GetClassName() override { return "FSave Setup Dlg"; }

  // The chosen model's 0-based position in the model enumeration, -1 without a selection.
  int GetLBSelIdx() const { return chosen_; }
  MvModel* ShownModel() const { return shown_; }

  void CmOk() override;

 protected:
  void SetupWindow() override;

 private:
  void EvDrawItem(DRAWITEMSTRUCT& item);
  void OnLBSelChange_Model();
  MvModel* ModelAt(int index) const;

  int mode_;
  int chosen_ = -1;
  ModelEnumeration* models_ = nullptr;
  ULONG count_ = 0;
  std::unique_ptr<KeyStrokeListBox> modelList_;
  MvModel* shown_ = nullptr;
};

// The template "FSAVE_SETUP_DLG" on the module.
bool RegisterFSaveSetupDlgTemplate(HINSTANCE module);
