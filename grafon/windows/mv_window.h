#pragma once
// The one window abstraction of the system: an MvWindow owns a framework window, plain or MDI
// child, which turns its messages into the virtual calls below.
#include "grafon/grafon_api.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/windows/mv_event.h"
#include "grafon/drawing/mv_rect.h"
#include "platform/user/accelerator.h"
#include "velmar/memory/mv_object.h"

class TWindow;
class MvName;
class MvBaseWindow;
class MvMDIBaseWindow;
class WindowDescriptor;
struct MvWindowLink;

class GRAFON_API MvWindow : public MvObject {
 public:
  explicit MvWindow(MvWindow* parent);
  ~MvWindow();
  MvWindow(const MvWindow&) = delete;
  MvWindow& operator=(const MvWindow&) = delete;

  virtual void Paint(MvDC& dc);
  virtual void BeginPrinting(MvDC&) {}
  virtual void Print(MvDC&, unsigned /*page*/) {}
  virtual void EndPrinting(MvDC&) {}
  virtual void GetPrintSize(_IRC&) {}
  virtual void GetPrintPages(unsigned&) {}
  virtual int UseServerBasedPrinting() { return 0; }
  virtual void SetSize(MvSize&) {}
  virtual void MoveWindow(int /*x*/, int /*y*/) {}
  virtual void MoveWindow(MvRect rect);
  virtual int PointerEvt(MvPointerEvent& event) = 0;  // nonzero: handled
  virtual int TextEvt(MvTextEvent& event) = 0;        // nonzero: handled
  virtual void ScrollEvt(MvScrollEvent& event) = 0;
  virtual void Timer(MvDC& dc) = 0;
  virtual void Activated() = 0;
  virtual void Deactivated() = 0;
  virtual void WindowClosing() = 0;
  virtual void SetupWindow() {}
  virtual int CanClose() { return 1; }
  virtual void Notify(unsigned) {}

  void CreateClassWindow(WindowDescriptor* descriptor, MvName* caption);
  // The framework window asks CanClose; when it agrees it calls WindowClosing on its way out.
  void CloseWindow();

  HWND GetWindowHandle() const;
  TWindow* GetTWindow() const;
  MvRect GetClientRect() const;
  const char* GetCaption() const;
  void SetCaption(const char* caption);
  void SetFocus();
  unsigned GetStyle() const;
  void SetStyle(unsigned style);
  unsigned GetExStyle() const;
  void SetExStyle(unsigned style);
  void ShowScrollBar(int bar, int show);
  void SetIcon(HINSTANCE module, const char* name);
  void SetIconSm(HINSTANCE module, const char* name);
  void SetWindowSize(MvSize& size);
  void ReplaceAcceleratorTable(HACCEL table);  // plain windows only
  // The client area, or with Shift down the whole parent window, as a CF_BITMAP.
  void XfrImageToClipboard();

  void CreateMemDC(MvDC& like);
  void CreateMemDC();
  void DestroyMemDC();
  MvDC GetMemDC() const;
  int MemDCExists() const;

 private:
  template <class Base, class ParentT>
  friend class MvWindowTemplate;
  // The framework window closing on its own (a close request) lets go of its MvWindow first.
  void Forget() {
    plain_ = nullptr;
    mdi_ = nullptr;
  }
  MvWindowLink* Link() const;

  MvBaseWindow* plain_ = nullptr;
  MvMDIBaseWindow* mdi_ = nullptr;
  MvWindow* parent_;
};
