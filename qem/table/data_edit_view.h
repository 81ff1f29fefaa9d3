#pragma once
// The data table's view server (view 6).
// Until its own drawing and verbs are built it names itself, draws nothing and hands every verb
// back to the base.
// Its pictures are not captured as metafiles.
#include "qem/qem_api.h"
#include "qem/views/try_base_class.h"
#include "qem/views/view_server.h"

class QEM_API DataEditView : public ViewServer {
 public:
  explicit DataEditView(MvPlot* plot) : ViewServer(plot) {}

  int SetSize(int, int, int, int, int) override { return 0; }
  int PointerEvt(MvPointerEvent&) override { return 0; }
  int TextEvt(MvTextEvent&) override { return 0; }
  int ScrollEvt(MvScrollEvent&) override { return 0; }
  bool CanShowData(ViewInfo*) override { return false; }
  MenuItemInfoBuf* EnumMenuItems() override { return nullptr; }
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override { return buffer; }
  const char* GetModuleIconID() override { return "DTBL_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "DTBL_ICON_SMALL"; }
  MvNames* GetPlotInfo() override { return nullptr; }
  ULONG GetViewID() override { return 6; }
  const char* GetViewName() override { return "Table"; }
  void SetMvPlot(MvPlot* plot) override { SetVSPlot(plot); }
  DataType* DoCommand(ULONG, const char*, ViewVerbInfo*) override { return new TryBaseClass; }
  void Print(ViewVerbInfo*) override {}
  void PrintPreview(ViewVerbInfo*) override {}
};
