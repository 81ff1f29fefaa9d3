#pragma once
// Asks for the best variables or samples of an exclusion set to be picked: the method, the
// limit on the number picked, the class variable where the method uses one and the method's
// own settings. OK checks them against the set and remembers them for the next opening.
#include <memory>
#include <string>

#include "platform/owl/t_dialog.h"

class MvName;
class TCheckBox;
class TComboBox;
class TEdit;
class TRadioButton;
struct udtSampleSelectOptions;
struct udtVariableSelectOptions;

class SelBestDlg : public TDialog {
 public:
  static constexpr int kMethodNameSize = 25;
  static const char MethNameVar[4][kMethodNameSize];
  static const char MethNameSmp[5][kMethodNameSize];

  // varSelectMode 1 picks variables, 0 samples.
  SelBestDlg(int varSelectMode, TWindow* parent, TModule* module);
  ~SelBestDlg() override;
  const char* GetClassName() override { return "Select Best Dialog"; }

  // New records and names; the caller frees them.
  udtVariableSelectOptions* GenXVarSelOptions() const;
  udtSampleSelectOptions* GenSmpSelOptions() const;
  MvName* GenXclSetName() const;
  // 0 when the method uses no class variable.
  unsigned GetClassVarInx() const;
  bool MakeComplementSet() const { return complement_; }
  bool FilterVarNames() const { return filterNames_; }

  bool IsVarSelectMode() const { return varMode_ != 0; }
  bool IsDuplexMethod() const { return !IsVarSelectMode() && method_ == 4; }
  bool ClassVarIsRequired() const { return IsVarSelectMode() && (method_ == 1 || method_ == 2); }
  bool MethodCannotUseClassVar() const { return IsVarSelectMode() && (method_ == 0 || method_ == 3); }

 protected:
  void SetupWindow() override;
  void CmOk() override;

 private:
  void setTexts();
  void fillLists();
  void restoreSettings();
  void storeSettings();
  void AdjustControlVisibility();
  void AlgTypeChanged();
  void CVarNameChanged();
  void ExclusionSetChanged();
  void LimitTypeChanged(int type);
  void show(int id, bool shown, const char* text = nullptr);
  bool warn(const std::string& text, int focus);
  bool checkSetAndClass();
  bool checkNumbers();
  bool checkRanges();
  bool checkRange(unsigned value, unsigned lo, unsigned hi, const char* name);
  bool checkSamples();
  bool checkVariables();

  int varMode_;
  unsigned method_ = 0, limitType_ = 0, limitValue_ = 25, validation_ = 0;
  float slatzHi_ = 0.5f, slatzLo_ = 0.25f;
  std::string xclName_;
  std::string classVarName_;
  unsigned classVarInx_ = 0;
  bool noClassVar_ = true;
  bool filterNames_ = true, complement_ = false;
  std::unique_ptr<TComboBox> methods_, sets_, classes_;
  std::unique_ptr<TEdit> limit_, valid_, hi_, lo_;
  std::unique_ptr<TRadioButton> byNumber_, byPercent_;
  std::unique_ptr<TCheckBox> ratios_, complementBox_;
};

// The template "SELECT_BEST_DLG" on the module.
bool RegisterSelBestDlgTemplate(HINSTANCE module);
