#pragma once
// The run configuration: the user picks algorithms and an exclusion set, edits each algorithm's
// options in a panel built from its template and the transforms applied before it, and queues
// runs. Every edit goes to qem at once, which answers the dependent values, ranges and enabled
// states; Cancel gives every algorithm back the options it had when the dialog opened.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/algorithms/run_elem.h"

class KeyStrokeListBox;
class List;
class MvName;
class Options;
class TControl;
class TListBox;
struct CtrlReqNode;

class ConfigRunDlg : public TDialog {
 public:
  static constexpr ULONG kMaxPanelControls = 75;
  static constexpr ULONG kAlgFirstId = 300, kAlgLastId = 350, kXfmFirstId = 351, kXfmLastId = 409;

  struct PanelControl {
    TControl* control = nullptr;
    ULONG kind = 0;
  };
  struct AlgEntry {
    std::string name;
    Options* saved = nullptr;  // the options at opening, one reference held
    ULONG count = 0;           // positions used in the table
    std::array<PanelControl, kMaxPanelControls> controls{};
  };

  // runs is filled when the dialog ends with Run.
  ConfigRunDlg(RunElemBuffer* runs, TWindow* parent, TModule* module);
  ~ConfigRunDlg() override;
  const char* GetClassName() override { return "New Configure Run Dlg"; }

  // What the dialog holds, for its callers' checks.
  const std::vector<AlgEntry>& Entries() const { return entries_; }
  int TransformEntry() const { return xfmEntry_; }
  int ShownEntry() const { return shown_; }
  const RunElemBuffer& WorkingRuns() const { return working_; }
  TControl* Control(int entry, ULONG id) const;

  void CmOk() override;
  void CmCancel() override;

 protected:
  void SetupWindow() override;
  bool EvCommand(int id, int code) override;

 private:
  void BuildAlgOpts();
  void BuildPanel(int entry, const char* dialogName);
  TControl* BuildControl(ULONG id, ULONG kind, const DialogTemplate& options, bool transformFrame);
  void FillControl(TControl* control, ULONG kind, ULONG id, const char* alg);
  void FillControl(TControl* control, ULONG kind, DlgCtrlData* data, bool enabled);
  bool GetChange(DlgCtrlData* data, TControl* control, ULONG kind, UINT code);
  bool GetControlData(DlgCtrlData* data, TControl* control, ULONG kind);
  void GetListBoxSelections(TControl* control, ULONG kind, DlgCtrlData* data);
  void FreeCtrlData(DlgCtrlData* data, ULONG kind, bool freeRecord);

  void ShowOpts(int entry, bool show);
  void AlgSelected();
  void ShowXfmDlg();
  void HideTransientTransformControls();
  void HighlightFirstMethodAndShowSubControls();
  void UpdateAlgOptData(int entry);
  void XclSelected();
  void SetAlgOpts(int entry);
  void SetAlgOpts();
  void AlgOptionAction(ULONG id, UINT code);
  void ControlChange(int entry, ULONG position, UINT code);
  void SatisfyRequirements(List* actions);
  void UpdateXfmDlg(const CtrlReqNode& node);
  void DoListBoxAddMethod(const CtrlReqNode& node);
  void DoListBoxRemoveMethod(const CtrlReqNode& node);
  void Add();
  void Remove();
  void RunSelected();

  // The exclusion set chosen (selected, else the caret), empty for none.
  std::string chosenXclName();
  int chosenXcl();
  TListBox* xfmList(ULONG id) const;
  void showControl(TControl* control, bool show);
  void fillGuarded(TControl* control, ULONG kind, DlgCtrlData* data, bool enabled);

  RunElemBuffer* runs_;
  TModule* resources_;
  RunElemBuffer working_;
  std::unique_ptr<KeyStrokeListBox> algList_;
  std::unique_ptr<TListBox> xclList_;
  std::unique_ptr<KeyStrokeListBox> runList_;
  std::vector<ULONG> xclHandles_;
  std::vector<AlgEntry> entries_;
  std::vector<std::unique_ptr<TControl>> made_;
  POINT algOrigin_{0, 0}, xfmOrigin_{0, 0};
  HFONT font_ = 0;
  int xfmEntry_ = -1;
  int shown_ = -1;
  bool filling_ = false;
  bool refresh_ = true;
};
