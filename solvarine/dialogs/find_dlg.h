#pragma once
// The find dialog: a piece of text, a direction and whether to take every occurrence, handed to
// a search target to find or select with.
#include "platform/owl/t_dialog.h"

class SearchControl;

constexpr char kFindDlgTemplate[] = "FIND_DLG";
constexpr int kFindTextMax = 128;

class FindDlg : public TDialog {
 public:
  FindDlg(SearchControl* target, TWindow* parent, TModule* module);
  const char* GetClassName() override { return "SLV Find Dlg"; }
  void SetupWindow() override;

 protected:
  bool EvCommand(int id, int code) override;

 private:
  // False when there is no find text.
  bool readSettings(bool withReplace);
  SearchControl* target_;
};

bool RegisterFindDlgTemplate(HINSTANCE module);
