#pragma once
// The line plot's view server (view 1), drawn by the plot component.
// Until its own drawing and verbs are built it names itself, draws nothing and leaves every verb
// to the base.
#include "qem/qem_api.h"
#include "qem/views/matrix_view_server_ms.h"

class QEM_API MulticurveViewServer : public MatrixViewServerMS {
 public:
  explicit MulticurveViewServer(MvPlot* plot) : MatrixViewServerMS(plot) { AllowMetafileCapture(); }

  bool CanShowData(ViewInfo*) override { return false; }
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override { return buffer; }
  MenuItemInfoBuf* EnumMenuItems() override { return nullptr; }
  const char* GetModuleIconID() override { return "MCURV_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "MCURV_ICON_SMALL"; }
  MvNames* GetPlotInfo() override { return nullptr; }
  ULONG GetViewID() override { return 1; }
  const char* GetViewName() override { return "Line Plot"; }
  int InitPlot(ViewVerbInfo*) override { return 0; }
  void SetMvPlot(MvPlot* plot) override { SetVSPlot(plot); }
  void SetPlotData() override {}
  void Draw(MvDC*) override {}
};
