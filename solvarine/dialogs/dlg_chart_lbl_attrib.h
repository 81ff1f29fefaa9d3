#pragma once
// The axis label texts and the default axis and point label types of new plots. Point label
// types 0 to 2 show no labels but remember whether names, numbers or classes were shown.
#include <memory>

#include "platform/owl/buttons.h"
#include "platform/owl/edit.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"

constexpr char kChartLblTemplate[] = "IDD_CHARTLBL";

class DlgChartLblAttrib : public TDialog {
 public:
  explicit DlgChartLblAttrib(TWindow* parent, TModule* module = nullptr);
  ~DlgChartLblAttrib() override;
  const char* GetClassName() override { return "DlgChartLblAttribDlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void ReadCurrentSettingsFromReg();
  void WriteCurrentSettingsToReg();

 private:
  std::string sampleLabel_, variableLabel_;
  unsigned axisType_ = 1, pointType_ = 2;
  std::unique_ptr<TEdit> sampleEdit_, variableEdit_;
  std::unique_ptr<TRadioButton> axisName_, axisNumber_;
  std::unique_ptr<TRadioButton> points_[4];  // None, Name, Number, Class
};

DialogTemplate ChartLblTemplate();
