#pragma once
// The line plot's view server (view 1). The multi-curve component draws the plot and runs its
// tools; this server binds the component on first use, fills the plot record from the
// preferences and the view settings and sends it across, turns the view's verbs into component
// calls, builds the view's menu and ribbon, turns a selection into a new exclusion set and
// draws the preference preview. Without the component every call to it is left out.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/views/line_plot_record.h"
#include "qem/views/matrix_view_server_ms.h"

class MenuItemInfo;

// Places 113 to 120 of the view's verb table.
enum MulticurveVerb : ULONG {
  MCV_ZoomTool = 113,
  MCV_InfoTool = 114,
  MCV_SelectTool = 115,
  MCV_RngSelectTool = 116,
  MCV_BlankTool = 117,
  MCV_StrobeTool = 118,
  MCV_SelectMulti = 119,
  MCV_SelectClass = 120,
};
constexpr ULONG kMulticurveVerbCount = 121;

class QEM_API MulticurveViewServer : public MatrixViewServerMS {
 public:
  explicit MulticurveViewServer(MvPlot* plot = nullptr);
  ~MulticurveViewServer() override;

  bool CanShowData(ViewInfo* view) override;
  void GetLimits(RPOINT& lower, RPOINT& upper) override;
  void SetLimits(RPOINT lower, RPOINT upper) override;
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override;
  MenuItemInfoBuf* EnumMenuItems() override;
  const char* GetModuleIconID() override { return "MCURV_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "MCURV_ICON_SMALL"; }
  MvNames* GetPlotInfo() override;
  void ShowOptionPlot(MvDC& dc) override;
  int ForwardSlot28() override;
  void ForwardSlot29(int value) override;
  void ForwardSlot30(void* pointer) override;
  ULONG GetViewID() override { return 1; }
  const char* GetViewName() override { return "Line Plot"; }
  int InitPlot(ViewVerbInfo* info) override;
  void SetMvPlot(MvPlot* plot) override;
  void SetPlotData() override;
  void Draw(MvDC* dc) override;
  DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) override;
  void Print(ViewVerbInfo* info) override;
  int AttachWindow(ViewVerbInfo* info) override;

  // The component, bound on the first call that finds none; null when it cannot be had.
  IMvViewServer* Component();
  const MatrixPlotSpecifications& Record() const { return record_; }
  // Fills the record again and sends it; false only when its archive cannot be had.
  bool RebuildRecord();
  // The preferences of "Line Plot" into the record.
  void ReadPreferences();
  // The points along each curve of the plot's data.
  ULONG PointsPerCurve() const;
  // True when the menu item of the id is enabled by the view's rules.
  bool IsEnabled(ULONG menuId);
  bool IsVerbEnabled(MenuItemInfo* item);
  bool CanCreateExclude();
  bool CanCreateInclude();

 private:
  void SetRecordDefaults();
  void SetBaselineLabel();
  // Sends the record's archive with SetViewSpecs (update false) or UpdateViewSpecs.
  bool SendRecord(bool update);
  void CopyWindowTitle();
  void RunTool(UINT command, bool invalidate);
  void CreateExclude(bool include);
  void SetAxisLabelType(ULONG type);
  DataType* PrintDraw(ViewVerbInfo* info);

  MatrixPlotSpecifications record_;
};
