#pragma once
// The message box's only window: a captioned popup with one static text and no buttons. It is
// built from its fixed layout on the dialog face colour, shows the title as its caption and the
// message, wrapped at blanks, in a left-aligned static control, and runs modally until closed.
#include "platform/user/window.h"

namespace nudgebox {

constexpr int kMessageControl = 1000;

class CNudgeboxDlg {
 public:
  // The texts stay owned by the caller and must outlive the dialog.
  CNudgeboxDlg(const char* title, const char* message);
  ~CNudgeboxDlg();
  CNudgeboxDlg(const CNudgeboxDlg&) = delete;
  CNudgeboxDlg& operator=(const CNudgeboxDlg&) = delete;

  // Creates and shows the window; false when it cannot be made.
  bool Create();
  // Runs the messages until the window is gone; the answer is IDOK once it was closed.
  int RunModal();
  int DoModal() { return Create() ? RunModal() : -1; }

  HWND Window() const { return window_; }
  HWND Item(int id) const { return id == kMessageControl ? text_ : 0; }
  HICON Icon() const { return icon_; }

 private:
  static LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog();
  void OnPaint();
  void FitMessage();

  HICON icon_;
  HFONT font_;
  const char* title_;
  const char* message_;
  HWND window_ = 0;
  HWND text_ = 0;
};

}  // namespace nudgebox
