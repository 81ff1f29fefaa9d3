#pragma once
// The factor-selection view server (view 2).
// Until its own drawing and verbs are built it names itself, draws nothing and hands every verb
// back to the base.
#include "qem/qem_api.h"
#include "qem/views/try_base_class.h"
#include "qem/views/matrix_view_server.h"

class QEM_API CompSelectionView : public MatrixViewServer {
 public:
  explicit CompSelectionView(MvPlot* plot) : MatrixViewServer(plot) {
    AllowMetafileCapture();
    SetIndependentOnly(true);
  }

  bool CanShowData(ViewInfo*) override { return false; }
  MenuItemInfoBuf* EnumMenuItems() override { return nullptr; }
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override { return buffer; }
  const char* GetModuleIconID() override { return "CMPS_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "CMPS_ICON_SMALL"; }
  MvNames* GetPlotInfo() override { return nullptr; }
  ULONG GetViewID() override { return 2; }
  const char* GetViewName() override { return "Factor Select"; }
  void SetMvPlot(MvPlot* plot) override { SetVSPlot(plot); }
  DataType* DoCommand(ULONG, const char*, ViewVerbInfo*) override { return new TryBaseClass; }
  void Print(ViewVerbInfo*) override {}
  void PrintPreview(ViewVerbInfo*) override {}
};
