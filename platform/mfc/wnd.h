#pragma once
// A framework window: one object per window-system window, whose size and paint messages become
// the virtual OnSize and OnPaint. A window made by CreateEx belongs to its object, which destroys
// it when it is deleted; FromHandle of any other window answers a non-owning temporary.
#include "platform/mfc/object.h"
#include "platform/mfc/rect.h"
#include "platform/user/window.h"

class CDC;

class MFC_API CWnd : public CObject {
 public:
  CWnd() : m_hWnd(0) {}
  ~CWnd() override;

  HWND m_hWnd;

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  // A null class name makes a window of the framework's own class.
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                        int height, HWND parent, HMENU menu, LPVOID param = nullptr);
  // Called with the creation record before the window is made; false refuses the window.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL DestroyWindow();
  BOOL Attach(HWND hwnd);
  HWND Detach();
  static CWnd* FromHandle(HWND hwnd);
  // The object that made the window with CreateEx, or null.
  static CWnd* FromHandlePermanent(HWND hwnd);
  static CWnd* WindowFromPoint(POINT screenPoint);

  // The owner is the framework's own link: it changes nothing in the window system.
  void SetOwner(CWnd* owner) { owner_ = owner ? owner->m_hWnd : 0; }
  CWnd* GetOwner() const { return FromHandle(owner_); }

  void ClientToScreen(POINT* point) const;
  void ClientToScreen(RECT* rect) const;
  void GetClientRect(RECT* rect) const;
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  void Invalidate(BOOL erase = TRUE) { InvalidateRect(nullptr, erase); }
  void UpdateWindow();
  CDC* GetDC();
  int ReleaseDC(CDC* dc);

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The default processing of the message being handled.
  LRESULT Default();
  virtual void OnSize(UINT type, int width, int height);
  virtual void OnPaint();
  // After the window is gone; the object lives on unless a derived class deletes it here.
  virtual void PostNcDestroy() {}

 private:
  static LRESULT StandardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HWND owner_ = 0;
  MSG current_{};
};
