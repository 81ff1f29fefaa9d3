#pragma once
// Pairs exclusion sets of the current data with loaded models and queues predictions; sets and
// models that do not fit the data are drawn grey and never queued. The model under the caret
// shows its information.
#include <memory>
#include <vector>

#include "platform/owl/t_dialog.h"
#include "qem/algorithms/run_elem.h"

class KeyStrokeListBox;
class ModelEnumeration;
class MvModel;

class ConfigPredictDlg : public TDialog {
 public:
  // runs is filled when the dialog ends with Run.
  ConfigPredictDlg(RunElemBuffer* runs, TWindow* parent, TModule* module);
  ~ConfigPredictDlg() override;
  const char* GetClassName() override { return "Configure Predictions Dlg"; }

  const RunElemBuffer& WorkingRuns() const { return working_; }
  MvModel* ShownModel() const { return shown_; }

  void CmOk() override;

 protected:
  void SetupWindow() override;

 private:
  // Positions in the lists are 0-based; the items carry 1-based positions.
  bool XclPermitted(int index) const;
  bool ModelPermitted(int index) const;
  MvModel* ModelAt(int index) const;
  void EvDrawItem(DRAWITEMSTRUCT& item);
  void Add();
  void Remove();
  void EvModelChange();
  void DisplayModelInfo();

  RunElemBuffer* runs_;
  RunElemBuffer working_;
  ModelEnumeration* models_ = nullptr;
  std::vector<ULONG> xclHandles_;
  std::unique_ptr<KeyStrokeListBox> xclList_;
  std::unique_ptr<KeyStrokeListBox> modelList_;
  std::unique_ptr<KeyStrokeListBox> runList_;
  MvModel* shown_ = nullptr;
};

// The template "CFGPDT_DLG" on the module.
bool RegisterConfigPredictDlgTemplate(HINSTANCE module);
