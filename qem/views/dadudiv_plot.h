#pragma once
// The 3-D plot view server (view 5): a matrix plot as a rotating point cloud. The drawing,
// rotation and picking belong to the renderer library "Dadudiv.dll", loaded by name from the
// program's folder when the view is made; the view hands it sizes, events, data, settings and
// verbs. Without a complete renderer the view exists but does nothing a renderer would do.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/views/dadudiv_entry_points.h"
#include "qem/views/matrix_view_server.h"
#include "qem/views/try_base_class.h"

class QEM_API DadudivPlot : public MatrixViewServer {
 public:
  static constexpr const char* kLibraryName = "Dadudiv.dll";
  static constexpr ULONG kContextBytes = sizeof(DadudivContext);

  explicit DadudivPlot(MvPlot* plot = nullptr);
  ~DadudivPlot() override;

  int SetSize(int left, int top, int right, int bottom, int invalidate) override;
  int PointerEvt(MvPointerEvent& event) override;
  int TextEvt(MvTextEvent& event) override;
  int ScrollEvt(MvScrollEvent&) override { return 0; }
  bool CanShowData(ViewInfo* view) override;
  MenuItemInfoBuf* EnumMenuItems() override;
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override;
  const char* GetModuleIconID() override { return "SCAT3_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "SCAT3_ICON_SMALL"; }
  MvNames* GetPlotInfo() override;
  void ShowOptionPlot(MvDC& dc) override;
  ULONG GetViewID() override { return 5; }
  const char* GetViewName() override { return "3D Plot"; }
  int InitPlot(ViewVerbInfo* info) override;
  void SetMvPlot(MvPlot* plot) override { SetVSPlot(plot); }
  bool SetPlotData() override;
  void Draw(MvDC* dc) override;
  DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) override;
  void Print(ViewVerbInfo* info) override;
  RECT GetCopyRect(HWND window) override;
  void PrintPreview(ViewVerbInfo* info) override;
  void PostConstruct() override {}

  // The three axis captions of the label type, handed to the renderer.
  void SetAxisNames(ULONG labelType);
  void ModifySelections(ViewVerbInfo* info);
  ULONG GetEnabled(ULONG menuId);
  // The state the view gives a command of its own; false for commands it leaves to the host.
  bool IsCommandEnabled(const char* verb) {
    bool known = false;
    return CommandEnabled(verb, known) && known;
  }

  bool HasRenderer() const { return context_ != nullptr; }
  HMODULE GetLibrary() const { return library_; }
  const DadudivEntryPoints& GetEntryPoints() const { return entries_; }
  const DadudivContext* GetContext() const { return context_; }

 private:
  // Calls the entry with the context; without a renderer answers the result type's zero.
  template <class Fn, class... Args>
  auto Send(Fn DadudivEntryPoints::*entry, Args... args) {
    using Result = decltype((entries_.*entry)(context_, args...));
    if (!context_) return Result();
    return (entries_.*entry)(context_, args...);
  }
  bool LoadRenderer();
  void ReleaseLibrary();
  void FillVerbTable();
  bool DoToolCommand(ULONG n, MvDC* dc);
  // The current cursor mode (2 without settings), storing a new one and telling the renderer.
  ULONG CurrentMode();
  void SetMode(ULONG mode);
  void CursorMode();
  void InvalidatePlot();
  DataType* Selection(const char* name);
  bool CommandEnabled(const char* verb, bool& known);

  DadudivContext* context_ = nullptr;
  HMODULE library_ = 0;
  DadudivEntryPoints entries_;
};
