#pragma once
// The sort dialog of the data table. The word comes in as the kinds the table allows (1 columns,
// 2 column names, 4 rows, 8 row names) and goes out as one kind with 0x10 for ascending or 0x20
// for descending.
#include "platform/kernel/types.h"
#include "platform/owl/t_dialog.h"

class Ulong;

constexpr const char* kSortDlgTemplate = "SORT_DLG";

class SortDlg : public TDialog {
 public:
  SortDlg(Ulong* sorts, TWindow* parent, TModule* module);
  const char* GetClassName() override { return "SLV Sort Dlg"; }
  void SetupWindow() override;
  void CmOk() override;
  void CmHelp();

 private:
  Ulong* sorts_;
};

bool RegisterSortDlgTemplate(HINSTANCE module);
