#pragma once
// The second framework's counted handle on a framework window: one it made for itself (an
// MvBaseWnd that hands size and paint to this wrapper) and owns, or one it only refers to.
#include "ondrel/drawing/mv_rect.h"
#include "platform/mfc/wnd.h"
#include "velmar/data/ref_class.h"

namespace ondrel {

class MvDC;

class ONDREL_API MvWnd : public RefClass {
 public:
  // An owned framework window without a window-system window yet.
  MvWnd();
  // An owned child window (0x50000000) at (0, 0) of size 0; the parent's framework window
  // becomes its owner. The title has no effect.
  MvWnd(MvWnd* parent, const char* title);
  // Refers to an existing framework window, which outlives the wrapper.
  explicit MvWnd(CWnd* window);
  ~MvWnd() override;
  MvWnd(const MvWnd&) = delete;
  MvWnd& operator=(const MvWnd&) = delete;

  // The count's operations bound here, so classes derived outside the library never reach
  // another copy of the counting base.
  LONG DecRef() override;
  LONG AddRef() override;
  LONG Release() override;

  // What the framework window hands on: the creation record before its window is made, the
  // paint (with an attached kind-3 MvDC) and the size.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual void OnDraw(MvDC& dc);
  virtual void OnSize(UINT type, int width, int height);
  virtual void Notify();

  CWnd* GetWndObject() const { return window_; }
  void UpdateWindow();
  void ClientToScreen(MvPoint& p) const;
  // A new wrapper, which the caller relinquishes, of the window under the screen point; null
  // over none.
  static MvWnd* WindowFromPoint(const MvPoint& screenPoint);
  MvRect GetClientRect() const;
  void InvalidateRect(const MvRect& r, bool erase);
  void Invalidate(bool erase);
  // Deletes the wrapper at once; nothing for null.
  static void Relinquish(MvWnd* w);

 private:
  CWnd* window_;
  bool owns_;
};

}  // namespace ondrel
