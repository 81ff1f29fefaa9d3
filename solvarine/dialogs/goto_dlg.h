#pragma once
// The go-to dialog of the data table: a column and a row picked by name or by number. The pair
// holds 0-based list positions while it is open and the 1-based column and row after OK.
#include <memory>

#include "platform/kernel/types.h"
#include "platform/owl/t_dialog.h"

class MvNames;
class TEdit;
class TListBox;

constexpr const char* kGotoDlgTemplate = "GOTO_DLG";

// Whether the go-to dialog last showed names; kept for the process.
extern bool NameBtn;

class GotoDlg : public TDialog {
 public:
  // pair: column then row, set to 0, 0 here. The lists are read, not kept past the dialog.
  GotoDlg(ULONG* pair, MvNames* rowNames, MvNames* columnNames, MvNames* rowNumbers, MvNames* columnNumbers,
          TWindow* parent, TModule* module);
  ~GotoDlg() override;
  const char* GetClassName() override { return "SLV Goto Dlg"; }
  void SetupWindow() override;
  void CmOk() override;

  void CMShowNames() { showLists(true); }
  void CMShowNumbers() { showLists(false); }
  void CMSelectColumn() { selectTyped(*columnEdit_, *columnList_, pair_[0]); }
  void CMSelectRow() { selectTyped(*rowEdit_, *rowList_, pair_[1]); }
  void CMColumnChange() { copyPicked(*columnList_, *columnEdit_, pair_[0]); }
  void CMRowChange() { copyPicked(*rowList_, *rowEdit_, pair_[1]); }
  void CmHelp();

 private:
  void showLists(bool names);
  void selectTyped(TEdit& edit, TListBox& list, ULONG& position);
  void copyPicked(TListBox& list, TEdit& edit, ULONG& position);

  ULONG* pair_;
  MvNames* rowNames_;
  MvNames* columnNames_;
  MvNames* rowNumbers_;
  MvNames* columnNumbers_;
  std::unique_ptr<TEdit> columnEdit_, rowEdit_;
  std::unique_ptr<TListBox> columnList_, rowList_;
};

// The template, registered on the module.
bool RegisterGotoDlgTemplate(HINSTANCE module);
