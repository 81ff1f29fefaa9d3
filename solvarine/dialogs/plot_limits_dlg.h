#pragma once
// The plot limits dialog: the X and Y minimum and maximum of the plot the active chart shows.
// Four texts preserved for the whole run carry limits from one plot's dialog to another's.
#include <functional>

#include "platform/kernel/types.h"
#include "platform/owl/t_dialog.h"

struct RPOINT;

constexpr const char* kPlotLimitsDlgTemplate = "PLOTLIMITS_DLG";

// Where the dialog reads the limits from and sends them to: the active chart's plot unless a
// caller gives its own.
struct PlotLimitsAccess {
  std::function<bool(RPOINT& lower, RPOINT& upper)> get;
  std::function<void(const RPOINT& lower, const RPOINT& upper)> set;
};

class PlotLimitsDlg : public TDialog {
 public:
  // Each preserved text holds at most 31 characters and its terminator.
  static constexpr int kTextChars = 32;
  // X minimum, X maximum, Y minimum, Y maximum; empty when the program starts.
  static char Preserved[4][kTextChars];
  static void ClearPreserved();

  PlotLimitsDlg(TWindow* parent, TModule* module, PlotLimitsAccess access = {});
  const char* GetClassName() override { return "SLV Plot Limits Dlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void CmRestore();
  void CmPreserve();
  void CmApply();

 private:
  // One axis's two edits read: false when the range is too small (the message is then shown).
  // present is true only when both edits hold a number.
  bool readAxis(int minId, int maxId, double& low, double& high, bool& present);

  PlotLimitsAccess access_;
  // The limits read at opening: x, y, z of the minima and of the maxima.
  double lower_[3] = {0, 0, 0};
  double upper_[3] = {0, 0, 0};
};

bool RegisterPlotLimitsDlgTemplate(HINSTANCE module);
