#pragma once
// The notes view server (view 8): the plot's text object in an editable pane over the plot's
// rectangle. Edits go straight into the text object, which the view shares with the data tree;
// the view keeps no copy. Drawn small inside an array it is read-only and paints the text itself.
#include "grafon/drawing/font.h"
#include "qem/qem_api.h"
#include "qem/views/try_base_class.h"
#include "qem/views/view_server.h"

class InfoPane;
class MvName;

// The notes font preference and its default.
inline constexpr char kNotesPrefSection[] = "Notes", kNotesPrefFont[] = "Notes Text",
                      kNotesFontDefault[] = "0, 0, 0, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial";

class QEM_API InfoGramPlot : public ViewServer {
 public:
  static constexpr ULONG kVerbTextTool = 113, kVerbCount = 114;

  explicit InfoGramPlot(MvPlot* plot = nullptr);
  ~InfoGramPlot() override;

  int SetSize(int left, int top, int right, int bottom, int invalidate) override;
  // The pane is a window of its own and takes its input directly.
  int PointerEvt(MvPointerEvent&) override { return 0; }
  int TextEvt(MvTextEvent&) override { return 0; }
  int ScrollEvt(MvScrollEvent&) override { return 0; }
  bool CanShowData(ViewInfo* view) override;
  MenuItemInfoBuf* EnumMenuItems() override;
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override;
  const char* GetModuleIconID() override { return "NOTES_ICON_REGULAR"; }
  const char* GetModuleSmallIconID() override { return "NOTES_ICON_SMALL"; }
  MvNames* GetPlotInfo() override { return GetBasicPlotInfo("Infogram Plot", 0); }
  void ShowOptionPlot(MvDC& dc) override;
  ULONG GetViewID() override { return 8; }
  const char* GetViewName() override { return "Notes"; }
  int InitPlot(ViewVerbInfo* info) override;
  void SetMvPlot(MvPlot* plot) override { SetVSPlot(plot); }
  bool SetPlotData() override { return true; }
  void Draw(MvDC* dc) override;
  DataType* DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) override;
  void Print(ViewVerbInfo* info) override;
  void Hide() override;
  void PrintPreview(ViewVerbInfo* info) override;

  InfoPane* GetPane() const { return pane_; }
  MvName* GetText() const { return text_; }
  bool IsReadOnly() const { return readOnly_ != 0; }
  const Font& GetNotesFont() const { return font_; }
  // Draws page info's page (page 1 when read-only) into its DC and tells it whether more follow.
  void PrintDraw(ViewVerbInfo* info);
  ULONG GetEnabled(ULONG menuId, ViewVerbInfo* info);
  void EnableRibbonItem(ViewVerbInfo* info);

 private:
  void LoadFont();
  void Paint(MvDC& dc);
  // Whether the clipboard holds text, asked for the window.
  bool ClipboardHasText(HWND window) const;
  // The state of a verb of the view's own, or -1 for the host's.
  int CommandState(const char* verb, HWND window) const;

  BYTE readOnly_ = 0;
  InfoPane* pane_ = nullptr;
  MvName* text_ = nullptr;
  Font font_;
};
