#pragma once
// The data table's view server (view 6): owns the grid and its edit bar, routes the plot's
// events to them, answers the verbs, and brings the view's menus, ribbon buttons, preferences
// and command states. Its pictures are not captured as metafiles.
#include <memory>

#include "grafon/drawing/mv_rect.h"
#include "qem/qem_api.h"
#include "qem/table/data_table.h"
#include "qem/table/info_bar.h"
#include "qem/views/try_base_class.h"
#include "qem/views/view_server.h"

class Matrix;
class MenuItemInfo;

class QEM_API DataEditView : public ViewServer {
 public:
  static constexpr ULONG kVerbGotoIndependent = 113, kVerbGotoClass = 114, kVerbGotoDependent = 115,
                         kVerbSelectClass = 116, kVerbCount = 117;

  explicit DataEditView(MvPlot* plot);
  ~DataEditView() override;

  int SetSize(int left, int top, int right, int bottom, int invalidate) override;
  int PointerEvt(MvPointerEvent& event) override;
  int TextEvt(MvTextEvent& event) override;
  int ScrollEvt(MvScrollEvent& event) override;
  bool CanShowData(ViewInfo* view) override;
  MenuItemInfoBuf* EnumMenuItems() override;
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override;
  const char* GetModuleIconID() override { return "DTBL_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "DTBL_ICON_SMALL"; }
  MvNames* GetPlotInfo() override;
  void ShowOptionPlot(MvDC& dc) override;
  ULONG GetViewID() override { return 6; }
  const char* GetViewName() override { return "Table"; }
  int InitPlot(ViewVerbInfo* info) override;
  void SetMvPlot(MvPlot* plot) override;
  bool SetPlotData() override;
  void Draw(MvDC* dc) override;
  DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) override;
  void Print(ViewVerbInfo* info) override;
  void PrintPreview(ViewVerbInfo* info) override;
  void PostConstruct() override {}

  DataTable* GetTable() const { return grid_.get(); }
  InfoBar* GetEditBar() const { return bar_.get(); }
  ULONG GetDisplaySize() const { return displaySize_; }
  const RECT& GetViewRect() const { return viewRect_; }

  // Reads the "Table" preferences into a grid; a missing entry is created from its default.
  static void ApplyPrefs(DataTable& grid);
  static void ApplyNumberFormat(DataTable& grid);

  // After the exclusion verbs: the selection and cursor redrawn, the view switches and the host's
  // menu states brought up to date.
  void RefreshSelection(MvDC* dc);
  // After an edit of the data: the same updates without redrawing, and the data marked changed.
  void RefreshEdit();
  // After a class activation: the selection and cursor redrawn and the menu states updated.
  void RefreshCursor(MvDC* dc);
  // A "SelChange" another chart sent: the grid takes it, and is bound again when it must be.
  void ReceiveSelChange(ViewVerbInfo* info);
  // The first selected class column becomes the active class.
  void ActivateClass(MvDC* dc);

  // The enabled state of a verb by the view's rule list: 1 or 0, -1 when the list has no rule.
  int RuleState(const char* verb);

 private:
  void layout();
  void updateSwitches();
  void dropGrid();
  ULONG exclusion() const { return GetHEXCLUDE(); }
  DataType* hostTopic(const char* topic);
  void createSubset(MvDC* dc, bool exclude);
  void changeExclusion(MvDC* dc, bool exclude);
  void gotoCell(MvDC& dc, const _IRC& rect);
  void gotoBlock(MvDC& dc, ULONG verb);
  void enableRibbonItem(ULONG menuId);
  int enabled(ULONG menuId);
  int enabledItem(MenuItemInfo* item);

  // Whether the widths the last drawing set still hold: the normal font and the column count.
  bool widthsCurrent() const;
  void rememberWidths();

  struct AppliedWidths {
    bool valid = false;
    UINT face = 0, width = 0, height = 0;
    LOGFONTA font{};
    ULONG columns = 0;
  };
  AppliedWidths applied_;
  std::unique_ptr<InfoBar> bar_;
  std::unique_ptr<DataTable> grid_;
  Matrix* data_ = nullptr;
  RECT viewRect_{0, 0, 0, 0};
  POINT press_{0, 0};
  ULONG displaySize_ = 3;
  MvName* rowSelName_ = nullptr;
  MvName* colSelName_ = nullptr;
};
