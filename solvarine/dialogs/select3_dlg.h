#pragma once
// The plot axis selection dialog: which displayable column each axis of a 2-D scatter plot (X,
// Y) or of a 3-D plot (X, Y, Z) shows. Index 0 is the row index ("Index"), index i the i-th
// line after it.
#include <memory>

#include "platform/kernel/types.h"
#include "platform/owl/t_dialog.h"

class MvNames;
class TListBox;

constexpr const char* kSelect3DlgTemplate = "SELECT3AXIS_DLG";

class Select3Dlg : public TDialog {
 public:
  // axes: X, Y, Z in and, after OK, out (Z only in 3-D). The names are read, not kept.
  Select3Dlg(MvNames* names, int* axes, bool threeD, TWindow* parent, TModule* module);
  ~Select3Dlg() override;
  const char* GetClassName() override { return "SLV Select Axis Dlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void CMShow();
  void CmSetX() { setAxis(0); }
  void CmSetY() { setAxis(1); }
  void CmSetZ() {
    if (threeD_) setAxis(2);
  }
  void CmHelp();

 private:
  void setAxis(int axis);
  int axisCount() const { return threeD_ ? 3 : 2; }

  MvNames* names_;
  int* axes_;
  int chosen_[3];
  bool threeD_;
  std::unique_ptr<TListBox> list_;
};

bool RegisterSelect3DlgTemplate(HINSTANCE module);
