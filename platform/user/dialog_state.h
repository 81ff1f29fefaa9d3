#pragma once
// Inside the dialog manager: what it keeps per dialog window.
#include <string>
#include <vector>

#include "platform/user/dialog.h"

#pragma GCC visibility push(default)

namespace platform {

struct DialogState {
  DLGPROC proc = nullptr;
  LPARAM param = 0;
  std::string templateName;
  HFONT font = 0;
  int defId = 1;  // IDOK
  bool modal = false;
  bool ended = false;
  bool recorded = false;
  intptr_t result = 0;
  HWND lastFocus = 0;
  std::vector<HWND> order;  // the template's controls in template order
  std::vector<size_t> failedSteps;
};

// Null for a window that is not a dialog.
DialogState* DialogStateOf(HWND dialog);
// The dialog's controls in template order, then those added later.
std::vector<HWND> DialogControls(HWND dialog);
// The direct child of the dialog that holds window (0 when none does).
HWND DialogChildOf(HWND dialog, HWND window);
// Focus to a control the way keyboard navigation moves it (an edit's text is selected).
void FocusDialogControl(HWND dialog, HWND control);

}  // namespace platform

#pragma GCC visibility pop
