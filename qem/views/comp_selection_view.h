#pragma once
// The factor-selection view server (view 2): the statistics of a factor-based run drawn against
// the factor number, through which the user chooses the number of factors. It is never offered
// as another view of a plot; only plots whose descriptor names view 2 reach it. The chosen count
// lives in the selection sets, not in the view.
#include "qem/qem_api.h"
#include "qem/views/matrix_view_server.h"
#include "qem/views/try_base_class.h"

class CompSelect;
class DataBitmap;
class MenuItemInfo;
class MvNames;

class QEM_API CompSelectionView : public MatrixViewServer {
 public:
  explicit CompSelectionView(MvPlot* plot = nullptr);
  ~CompSelectionView() override;

  bool CanShowData(ViewInfo*) override { return false; }
  MenuItemInfoBuf* EnumMenuItems() override;
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override;
  const char* GetModuleIconID() override { return "CMPS_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "CMPS_ICON_SMALL"; }
  MvNames* GetPlotInfo() override;
  void ShowOptionPlot(MvDC& dc) override;
  ULONG GetViewID() override { return 2; }
  const char* GetViewName() override { return "Factor Select"; }
  int InitPlot(ViewVerbInfo* info) override;
  void SetMvPlot(MvPlot* plot) override;
  bool SetPlotData() override;
  void Draw(MvDC* dc) override;
  DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) override;
  void Print(ViewVerbInfo* info) override;
  void PrintPreview(ViewVerbInfo* info) override;
  void PostConstruct() override {}

  ULONG GetEnabled(ULONG menuId);
  void ApplyPrefs();
  static void ApplyPrefsTo(CompSelect* graph);
  // The preview's graph over the rectangle with its sample data, factor 3 chosen; the caller
  // deletes it.
  static CompSelect* NewPreviewGraph(const tagRECT& rect);
  // The y caption by the traces shown (a clear bit shows a curve): the x-axis name of the one
  // shown curve, "Response" for any other count.
  static const char* YCaption(DataBitmap* shown, MvNames* names);

  CompSelect* GetCompSelect() const { return graph_; }
  bool IsLoaded() const { return loaded_ != 0; }
  bool IsConfigured() const { return configured_ != 0; }

 private:
  void CursorMode();

  ULONG loaded_ = 0;
  ULONG configured_ = 0;
  CompSelect* graph_ = nullptr;
};
