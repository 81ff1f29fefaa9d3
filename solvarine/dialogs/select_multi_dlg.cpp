#include "solvarine/dialogs/select_multi_dlg.h"

#include "solvarine/dialogs/least_form.h"
#include "solvarine/dialogs/multi_info.h"

SelectMultiDlg::SelectMultiDlg(MultiInfo* info, TWindow* parent, TModule* module)
    : info_(info), parent_(parent), module_(module) {
  if (info_) info_->AddRef();
}

SelectMultiDlg::~SelectMultiDlg() {
  if (info_) info_->Release();
}

int SelectMultiDlg::Execute() { return NotBuiltYet("SelectMultiDlg"); }
