#pragma once
// The base of the window class framework: one object per window, the window's messages turned
// into virtual calls. Only what the drawing library's windows stand on.
#include <map>
#include <string>

#include "platform/user/window.h"

#pragma GCC visibility push(default)

struct TWindowAttr {
  DWORD Style;
  DWORD ExStyle;
  int X, Y, W, H;
  int Id;  // a child's id (GetDlgCtrlID), 0 for none
};

class TWindow {
 public:
  TWindow(TWindow* parent, const char* title);
  virtual ~TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  TWindowAttr Attr;
  TWindow* Parent;

  HWND GetHandle() const { return handle_; }
  const char* GetCaption() const { return title_.c_str(); }
  void SetCaption(const char* title);
  // The window calls on this window; the forms taking a window are the system's own, so
  // derived classes keep calling them unqualified.
  bool EnableWindow(bool enable);
  bool ShowWindow(int show);
  HWND SetFocus();
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  static BOOL EnableWindow(HWND hwnd, BOOL enable) { return ::EnableWindow(hwnd, enable); }
  static BOOL ShowWindow(HWND hwnd, int show) { return ::ShowWindow(hwnd, show); }
  static HWND SetFocus(HWND hwnd) { return ::SetFocus(hwnd); }
  static LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(hwnd, message, wParam, lParam);
  }
  // Registers the class on first use, makes the window and runs SetupWindow.
  bool Create();
  void Invalidate(bool erase = true);

  virtual void SetupWindow() {}
  virtual bool CanClose() { return true; }
  virtual void Paint(HDC, bool /*erase*/, RECT& /*rect*/) {}
  virtual void Destroy(int retVal = 0);
  // Asks CanClose; a window that agrees is destroyed and deletes itself (true).
  virtual bool CloseWindow(int retVal = 0);
  virtual const char* GetClassName() { return "FrameworkWindow"; }
  virtual void GetWindowClass(WNDCLASS& wc);
  // The message table: derived windows answer their messages and leave the rest to this.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

  // The default answer to the message being handled.
  LRESULT DefaultProcessing();
  static TWindow* FromHandle(HWND hwnd);

 protected:
  void EvPaint();
  // Binds the object to a window made elsewhere (a dialog's control), and lets it go.
  void AttachHandle(HWND hwnd);
  void DetachHandle();

 private:
  static LRESULT StandardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND handle_ = 0;
  std::string title_;
  MSG current_{};
};

#pragma GCC visibility pop
