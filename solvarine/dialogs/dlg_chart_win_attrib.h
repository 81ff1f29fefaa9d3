#pragma once
// How many result plots open after a run, and the size and placement of a chart window made by
// dropping an object.
#include <memory>

#include "platform/owl/buttons.h"
#include "platform/owl/edit.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"

constexpr char kChartWinTemplate[] = "IDD_CHARTWIN";

class DlgChartWinAttrib : public TDialog {
 public:
  explicit DlgChartWinAttrib(TWindow* parent, TModule* module = nullptr);
  ~DlgChartWinAttrib() override;
  const char* GetClassName() override { return "DlgChartWinAttribDlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void ReadCurrentSettingsFromReg();
  void WriteCurrentSettingsToReg();

 private:
  bool upperLeft_ = false;
  unsigned maxPlots_ = 0, width_ = 480, height_ = 360;
  std::unique_ptr<TEdit> maxEdit_, widthEdit_, heightEdit_;
  std::unique_ptr<TRadioButton> cascading_, upperLeftRadio_;
};

DialogTemplate ChartWinTemplate();
