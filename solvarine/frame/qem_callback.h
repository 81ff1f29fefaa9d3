#pragma once
// The main program's callback object: qem reaches the program through it. It holds the
// object-manager window while one exists.
#include <string>

#include "qem/frame/mv_application.h"

class ObjectManager;
class TTextGadget;

// The class-variable gadget's text: the label then the name, or the label then the "none" text
// for no name; at most 39 bytes, the name cut (at a character boundary) to fit.
std::string ClassVariableText(const char* label, const char* none, const char* name);

class SolvarineQEMCallBack : public MvApplication {
 public:
  SolvarineQEMCallBack(TApplication* app, TDecoratedFrame* frame, MvRibbon* ribbon, HWND client = 0);
  ~SolvarineQEMCallBack() override;

  char* GetStr(unsigned number) override;
  // "EditGoto", "EditSort", "FillWithValue" and "FindMissingValsDlg" open the data table's
  // dialogs. "SelChange" and "StatusMessage" write to the status bar; the other topics go to the object
  // manager while one exists ("DataChange" as its refresh command).
  void Update(char* topic, AppUpdateInfo* info) override;
  void UpdateMenuStates() override;
  // No message is answered yet.
  int AppMessage(char* message, DataType* data) override;

  // The status bar's message and class-variable gadgets (not owned); null for none.
  void SetStatusGadgets(TTextGadget* message, TTextGadget* classVariable) {
    messageGadget_ = message;
    classGadget_ = classVariable;
  }

  // The data table's dialogs, asked for by topic: each gathers what its dialog needs from the
  // active chart, runs it and on OK refocuses the chart and sends it the answer.
  void DoGotoDlg();
  void DoSortDlg();
  void DoFillValueDlg();
  void DoFindMissValsDlg();

  // The plot dialogs, asked for by topic, each only with an active chart: the limits, the axes
  // (two for a scatter plot, three for a 3-D plot), the multi-plot and the curve selections. On
  // OK the choices go back into the shown plot's view settings and the plot is redrawn.
  void DoSetLimits();
  void DoSelect3Dlg(bool threeAxes);
  void DoSelectMulti();
  void DoSelectCurves();
  // True when the topic was one of the plot dialog requests, which it then answers.
  bool OpenPlotDialog(const char* topic);

  ObjectManager* GetObjectManager() const { return objectManager_; }
  // The window is not owned: it closes itself with the frame.
  void SetObjectManager(ObjectManager* manager) { objectManager_ = manager; }

 private:
  // True when the topic was one of the data table's dialog requests, which it then answers.
  bool openTableDialog(const char* topic);

  ObjectManager* objectManager_ = nullptr;
  TTextGadget* messageGadget_ = nullptr;
  TTextGadget* classGadget_ = nullptr;
};
