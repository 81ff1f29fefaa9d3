#pragma once
// The line plot's view server (view 1), drawn by the plot component.
// Until its own drawing and verbs are built it names itself, draws nothing and leaves every verb
// to the base.
#include "qem/qem_api.h"
#include "qem/views/view_server_ms.h"

class QEM_API MulticurveViewServer : public ViewServerMS {
 public:
  explicit MulticurveViewServer(MvPlot* plot) : ViewServerMS(plot) { AllowMetafileCapture(); }

  int SelChange(ViewVerbInfo*) override { return 0; }
  bool CanShowData(ViewInfo*) override { return false; }
  int SetSize(int, int, int, int, int) override { return 0; }
  int PointerEvt(MvPointerEvent&) override { return 0; }
  int TextEvt(MvTextEvent&) override { return 0; }
  int ScrollEvt(MvScrollEvent&) override { return 0; }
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
