#pragma once
// The dendrogram view server (view 7): makes a Dendrogram of the plot's cluster result and
// connects it to the plot, the verbs, the preferences, printing and the preference preview.
#include <memory>
#include <vector>

#include "qem/qem_api.h"
#include "qem/views/dendrogram.h"
#include "qem/views/try_base_class.h"
#include "qem/views/view_server.h"

class MenuItemInfo;

class QEM_API DendrogramPlot : public ViewServer {
 public:
  static constexpr ULONG kVerbInfoTool = 113, kVerbSelectTool = 114, kVerbCount = 115;

  explicit DendrogramPlot(MvPlot* plot);
  ~DendrogramPlot() override;

  int SetSize(int left, int top, int right, int bottom, int invalidate) override;
  int PointerEvt(MvPointerEvent& event) override;
  int TextEvt(MvTextEvent& event) override;
  int ScrollEvt(MvScrollEvent&) override { return 0; }
  bool CanShowData(ViewInfo* view) override;
  MenuItemInfoBuf* EnumMenuItems() override;
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override;
  const char* GetModuleIconID() override { return "DEND_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "DEND_ICON_SMALL"; }
  MvNames* GetPlotInfo() override { return GetBasicPlotInfo("Dendrogram", 0); }
  void ShowOptionPlot(MvDC& dc) override;
  ULONG GetViewID() override { return 7; }
  const char* GetViewName() override { return "Dendrogram"; }
  int InitPlot(ViewVerbInfo* info) override;
  void SetMvPlot(MvPlot* plot) override { SetVSPlot(plot); }
  bool SetPlotData() override;
  void Draw(MvDC* dc) override;
  DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) override;
  void Print(ViewVerbInfo* info) override;
  void PrintPreview(ViewVerbInfo* info) override;
  void PostConstruct() override {}

  Dendrogram* GetDendrogram() const { return dendrogram_.get(); }
  // Reads the "Dendrogram" preferences into a dendrogram's settings and the shared fonts.
  static void ApplyPrefs(Dendrogram& d);

 private:
  // Held while a call is under way, so a dendrogram replaced inside it outlives the call.
  struct Busy {
    explicit Busy(DendrogramPlot& view) : view(view) { ++view.depth_; }
    ~Busy();
    DendrogramPlot& view;
  };
  void replace(std::unique_ptr<Dendrogram> made);
  // The enabled state of a menu item by its verb, popups by their items.
  int enabled(ULONG menuId);
  int enabledItem(MenuItemInfo* item);

  std::unique_ptr<Dendrogram> dendrogram_;
  std::vector<std::unique_ptr<Dendrogram>> retired_;
  int depth_ = 0;
};
