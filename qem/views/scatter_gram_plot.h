#pragma once
// The 2-D scatter view server (view 4): shows a matrix plot as a scatter graph and turns the
// chart verbs into graph operations. Its label and blank choices live in the plot's settings;
// the tool, the scale type and the point scaling chosen by verbs are kept by the graph only.
#include "qem/qem_api.h"
#include "qem/views/matrix_view_server.h"
#include "qem/views/try_base_class.h"

class MvName;
class ScatterGram;

class QEM_API ScatterGramPlot : public MatrixViewServer {
 public:
  explicit ScatterGramPlot(MvPlot* plot = nullptr);
  ~ScatterGramPlot() override;

  void GetLimits(RPOINT& lower, RPOINT& upper) override;
  void SetLimits(RPOINT lower, RPOINT upper) override;
  bool CanShowData(ViewInfo* view) override;
  MenuItemInfoBuf* EnumMenuItems() override;
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override;
  const char* GetModuleIconID() override { return "SCAT2_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "SCAT2_ICON_SMALL"; }
  MvNames* GetPlotInfo() override;
  ULONG GetViewID() override { return 4; }
  const char* GetViewName() override { return "2D Plot"; }
  int InitPlot(ViewVerbInfo* info) override;
  void SetMvPlot(MvPlot* plot) override;
  bool SetPlotData() override;
  void Draw(MvDC* dc) override;
  DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) override;
  void Print(ViewVerbInfo* info) override;
  void PrintPreview(ViewVerbInfo* info) override;

  bool LoadPlotData();
  void SetAxisCaptions(ULONG labelType);
  void SetAxisLabelType(ULONG type, ViewVerbInfo* info);
  void SetPointLabelType(MvDC* dc, ULONG type);
  void TogglePointLabels(MvDC* dc);
  void ToggleBlanks(MvDC* dc);
  void ModifySelections(ViewVerbInfo* info);
  ULONG GetEnabled(ULONG menuId);
  // The state the view gives a command of its own; false for commands it leaves to the host.
  bool IsCommandEnabled(const char* verb) {
    bool known = false;
    return CommandEnabled(verb, known) && known;
  }
  void ApplyPrefs();
  static void ApplyPrefsTo(ScatterGram* graph);
  void ShowOptionPlot(MvDC& dc) override;
  // The preview's graph over the rectangle, its data held by the graph; the caller deletes it.
  static ScatterGram* NewPreviewGraph(const tagRECT& rect);

  ScatterGram* GetScatterGram() const { return graph_; }
  bool IsInitialized() const { return initialized_ != 0; }

 private:
  void Redraw(MvDC* dc);
  void CursorMode();
  DataType* OwnSelection();
  // Whether the view decides the command's state, and the state it gives.
  bool CommandEnabled(const char* verb, bool& known);

  ULONG initialized_ = 0;
  MvName* selectionId_ = nullptr;
  ScatterGram* graph_ = nullptr;
};
