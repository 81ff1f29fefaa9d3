#pragma once
// The 3-D plot view server (view 5).
// Until its own drawing and verbs are built it names itself, draws nothing and hands every verb
// back to the base.
#include "qem/qem_api.h"
#include "qem/views/try_base_class.h"
#include "qem/views/matrix_view_server.h"

class QEM_API DadudivPlot : public MatrixViewServer {
 public:
  explicit DadudivPlot(MvPlot* plot) : MatrixViewServer(plot) { AllowMetafileCapture(); }

  bool CanShowData(ViewInfo*) override { return false; }
  MenuItemInfoBuf* EnumMenuItems() override { return nullptr; }
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override { return buffer; }
  const char* GetModuleIconID() override { return "SCAT3_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "SCAT3_ICON_SMALL"; }
  MvNames* GetPlotInfo() override { return nullptr; }
  ULONG GetViewID() override { return 5; }
  const char* GetViewName() override { return "3D Plot"; }
  void SetMvPlot(MvPlot* plot) override { SetVSPlot(plot); }
  DataType* DoCommand(ULONG, const char*, ViewVerbInfo*) override { return new TryBaseClass; }
  void Print(ViewVerbInfo*) override {}
  void PrintPreview(ViewVerbInfo*) override {}
};
