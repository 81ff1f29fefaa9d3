#pragma once
// The preferences predictions with classification and regression models read: probability level,
// adjustment type, mask variable and piecewise window, and for classification two switches.
#include <memory>

#include "platform/owl/buttons.h"
#include "platform/owl/combo_box.h"
#include "platform/owl/edit.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"

class MvName;

constexpr char kPredPrefsTemplate[] = "PRED_PREFS_DLG";
constexpr char kPredPrefsSection[] = "Prediction Options";

class PredPrefsDlg : public TDialog {
 public:
  explicit PredPrefsDlg(TWindow* parent, TModule* module = nullptr);
  ~PredPrefsDlg() override;
  const char* GetClassName() override { return "Prediction Prefs Dialog"; }
  void SetupWindow() override;
  void CmOk() override;

  void SetupClasControls();
  void SetupRegrControls();
  // Each true when the whole group was stored; a refusal ends the group's writing.
  bool WriteOutCRegistryEntries();
  bool WriteOutRRegistryEntries();

 private:
  struct Group {
    std::unique_ptr<TEdit> probability, mask, window;
    std::unique_ptr<TComboBox> type;
    const char* probabilityKey;
    const char* typeKey;
    const char* maskKey;
    const char* windowKey;
    unsigned leastWindow;
    unsigned openedWindow = 0;
  };
  void setupGroup(Group& group, double probability, unsigned type, MvName* mask, unsigned window);
  bool writeGroup(Group& group);
  bool refuse(TEdit& edit);

  Group clas_, regr_;
  std::unique_ptr<TCheckBox> mean_, augment_;
};

DialogTemplate PredPrefsTemplate();
