/*
 * Turns raw window messages into the event objects and virtual calls of MvWindow. WindowProc sorts
 * the messages: input goes through Pointer and Text, size, cursor and paint messages have their
 * own helpers, and the rest falls through to the framework base. The constructor sets the link to
 * the MvWindow, and Destroy clears it before the window goes. The link part also holds the icon
 * that PaintMessage draws and the memory DC that Size rebuilds.
 */
#pragma once
// The framework windows an MvWindow owns: the same message table over a plain window and over an
// MDI child. Every call towards the MvWindow stops once the link is cleared.
#include "grafon/grafon_api.h"
#include <type_traits>

#include "grafon/windows/mv_window.h"
#include "grafon/windows/mv_window_link.h"
#include "grafon/windows/window_descriptor.h"
#include "platform/owl/mdi.h"
#include "platform/user/scroll_bar.h"

// Adds only the inherited constructors; deriving from TMDIChild is what makes kMDI true for
// windows built on it.
class GRAFON_API MvMDIChild : public TMDIChild {
 public:
  using TMDIChild::TMDIChild;
};

// Base is the framework class to extend and ParentT the type of its owner, which also selects the
// Owner overload used to construct Base.
template <class Base, class ParentT>
class GRAFON_API MvWindowTemplate : public Base, public MvWindowLink {
 public:
  MvWindowTemplate(MvWindow* w, ParentT* owner, WindowDescriptor& d, const char* caption)
      : Base(Owner(owner), caption) {
    window = w;
    parent = owner;
    // Both scroll bar styles are there by default. kStyleAdd keeps them and adds the descriptor's
    // bits; kStyleReplace drops them along with the framework's own style.
    DWORD style = this->Attr.Style | WS_HSCROLL | WS_VSCROLL;
    if (d.styleMode == kStyleReplace) style = d.style;
    if (d.styleMode == kStyleAdd) style |= d.style;
    this->Attr.Style = style;
    this->Attr.X = d.x;
    this->Attr.Y = d.y;
    this->Attr.W = d.width;
    this->Attr.H = d.height;
  }

  void SetupWindow() override {
    Base::SetupWindow();
    ::ShowScrollBar(this->GetHandle(), SB_HORZ, FALSE);
    ::ShowScrollBar(this->GetHandle(), SB_VERT, FALSE);
    // Called last, after the bars are hidden, so the MvWindow can show the ones it wants and have
    // them stay.
    if (window) window->SetupWindow();
  }

  void GetWindowClass(WNDCLASS& wc) override {
    Base::GetWindowClass(wc);
    wc.hCursor = 0;  // set per WM_SETCURSOR instead
    wc.style |= CS_DBLCLKS;  // the views take double clicks (expand, full view, pick)
  }

  // The MvWindow is asked only if the framework has agreed, and a window with a cleared link has
  // no veto.
  bool CanClose() override { return Base::CanClose() && (!window || window->CanClose()); }

  void Paint(HDC hdc, bool erase, RECT& rect) override {
    // An all-zero rectangle means nothing needs painting.
    if (!window || (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0)) return;
    MvDC dc;
    dc.Set(this->GetHandle(), hdc, erase ? 1 : 0);
    dc.SetExtent(rect);
    window->Paint(dc);
  }

  void Destroy(int retVal) override {
    if (window) {
      // The link is cut on both sides before the callback. WindowClosing therefore runs once per
      // window, and an MvWindow that deletes itself there no longer holds this window and cannot
      // delete it a second time.
      MvWindow* closing = window;
      window = nullptr;
      closing->Forget();
      closing->WindowClosing();
    }
    Base::Destroy(retVal);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  static constexpr bool kMDI = std::is_base_of<TMDIChild, Base>::value;

  // A plain window takes its owner as a pointer, possibly null; an MDI child takes its client by
  // reference, so that pointer must not be null. CreateClassWindow checks it beforehand.
  static TWindow* Owner(TWindow* owner) { return owner; }
  static TMDIClient& Owner(TMDIClient* owner) { return *owner; }

  LRESULT Pointer(ULONG kind, WPARAM wParam, LPARAM lParam);
  LRESULT Text(ULONG kind, WPARAM wParam, LPARAM lParam, bool defaultAlways);
  LRESULT Size(WPARAM wParam, LPARAM lParam);
  LRESULT SetCursorMessage(WPARAM wParam, LPARAM lParam);
  LRESULT PaintMessage();
};

template <class Base, class ParentT>
LRESULT MvWindowTemplate<Base, ParentT>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE: {
      // A press on the window's own scroll bar, and the moves and release while it tracks, work
      // the bar: the view never sees them.
      POINT at{static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
               static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)))};
      if (platform::WindowScrollBarMouse(this->GetHandle(), message, at)) return 0;
      // Button kinds are the distance from WM_LBUTTONDOWN: left down, up and double click give 0,
      // 1 and 2, the right button 3, 4 and 5. WM_MOUSEMOVE lies one below that start and needs its
      // own constant.
      return Pointer(message == WM_MOUSEMOVE ? kPointerMove : message - WM_LBUTTONDOWN, wParam, lParam);
    }
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK:
      return Pointer(message - WM_LBUTTONDOWN, wParam, lParam);
    case WM_KEYDOWN: return Text(kTextKeyDown, wParam, lParam, true);
    case WM_KEYUP: return Text(kTextKeyUp, wParam, lParam, true);
    case WM_CHAR: Text(kTextChar, wParam, lParam, false); return 0;
    // The one key message whose default processing the MvWindow can stop; that processing is what
    // makes Alt+F4 close a window.
    case WM_SYSKEYDOWN: return Text(kTextSysKeyDown, wParam, lParam, false);
    case WM_SYSKEYUP: return Text(kTextSysKeyUp, wParam, lParam, true);
    case WM_SYSCHAR: return Text(kTextSysChar, wParam, lParam, true);
    case WM_SIZE: return Size(wParam, lParam);
    case WM_HSCROLL: case WM_VSCROLL: {
      if (!window) return 0;
      MvScrollEvent e;
      e.scrollCode = LOWORD(wParam);
      e.thumbPosition = HIWORD(wParam);
      e.horizontal = message == WM_HSCROLL ? 1 : 0;
      e.dc.Create(this->GetHandle());
      // Zero for the window's own bars, otherwise the handle of a scroll bar control.
      e.scrollBar = static_cast<HWND>(lParam);
      window->ScrollEvt(e);
      return 0;
    }
    case WM_PAINT: return PaintMessage();
    case WM_QUERYDRAGICON: return bigIconSet ? static_cast<LRESULT>(bigIcon) : this->DefaultProcessing();
    case WM_MOVE: {
      LRESULT result = this->DefaultProcessing();
      if (window) window->MoveWindow(LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
      return result;
    }
    case WM_ACTIVATE:
      // MDI children learn of activation from WM_MDIACTIVATE below, so each kind of window handles
      // one of the two messages and leaves the other to its base.
      if (kMDI) break;
      if (window) wParam ? window->Activated() : window->Deactivated();
      return this->DefaultProcessing();
    case WM_MDIACTIVATE: {
      if (!kMDI) break;
      LRESULT result = this->DefaultProcessing();
      if (window)
        static_cast<HWND>(lParam) == this->GetHandle() ? window->Activated() : window->Deactivated();
      return result;
    }
    case WM_SETCURSOR: return SetCursorMessage(wParam, lParam);
    case WM_TIMER: {
      if (!window) return 0;
      MvDC dc;
      dc.Create(this->GetHandle());
      window->Timer(dc);
      dc.Destroy();
      return 0;
    }
    default: break;
  }
  return Base::WindowProc(message, wParam, lParam);
}

template <class Base, class ParentT>
LRESULT MvWindowTemplate<Base, ParentT>::Pointer(ULONG kind, WPARAM wParam, LPARAM lParam) {
  if (!window) return 0;
  MvPointerEvent e;
  e.kind = kind;
  // Positions are signed: with the mouse captured, a point left of the window arrives as 0xFFFE
  // and must become -2, not 65534.
  e.x = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
  e.y = static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)));
  e.keyFlags = static_cast<ULONG>(wParam);
  e.dc.Create(this->GetHandle());
  e.window = this;
  // The answer is not used: a pointer message gets no default processing, handled or not.
  window->PointerEvt(e);
  return 0;
}

// defaultAlways false: default processing only when the MvWindow left the key alone; a
// character never gets it (the caller drops the answer).
template <class Base, class ParentT>
LRESULT MvWindowTemplate<Base, ParentT>::Text(ULONG kind, WPARAM wParam, LPARAM lParam, bool defaultAlways) {
  // Stays 0 when the link is cleared, so keys other than characters still get default processing.
  int handled = 0;
  if (window) {
    MvTextEvent e;
    e.kind = kind;
    e.key = static_cast<ULONG>(wParam);
    e.repeatCount = LOWORD(static_cast<uintptr_t>(lParam));
    e.keyFlags = HIWORD(static_cast<uintptr_t>(lParam));
    e.dc.Create(this->GetHandle());
    e.window = this;
    handled = window->TextEvt(e);
  }
  if (kind == kTextChar) return 0;
  return defaultAlways || !handled ? this->DefaultProcessing() : 0;
}

template <class Base, class ParentT>
LRESULT MvWindowTemplate<Base, ParentT>::Size(WPARAM wParam, LPARAM lParam) {
  if (window) {
    // The new client size goes in as right and bottom, with left and top zero: lParam 0x00C80140
    // gives 320 by 200.
    MvSize size{static_cast<ULONG>(wParam), 0, 0, LOWORD(static_cast<uintptr_t>(lParam)),
                HIWORD(static_cast<uintptr_t>(lParam))};
    window->SetSize(size);
  }
  LRESULT result = this->DefaultProcessing();
  // The memory bitmap has the old client size and is replaced by a new one. Its content is lost,
  // including anything SetSize drew into it above, so the picture has to be drawn again.
  if (memDCMarker) {
    DestroyMemDC();
    MvDC fresh;
    fresh.Create(this->GetHandle());
    CreateMemDC(this->GetHandle(), fresh);
    fresh.Destroy();
  }
  return result;
}

template <class Base, class ParentT>
LRESULT MvWindowTemplate<Base, ParentT>::SetCursorMessage(WPARAM wParam, LPARAM lParam) {
  int handled = 0;
  // Only the client area is offered to the MvWindow; over borders and caption the default
  // processing picks the cursor.
  if (window && LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT) {
    MvPointerEvent e;
    e.kind = kPointerCursorQuery;
    e.cursorWindow = LOWORD(wParam);
    e.hitTest = LOWORD(static_cast<uintptr_t>(lParam));
    e.mouseMessage = HIWORD(static_cast<uintptr_t>(lParam));
    e.dc.Create(this->GetHandle());
    e.window = this;
    handled = window->PointerEvt(e);
  }
  if (!handled) this->DefaultProcessing();
  return 0;
}

template <class Base, class ParentT>
LRESULT MvWindowTemplate<Base, ParentT>::PaintMessage() {
  // A minimized MDI child with its own icon is drawn here and never reaches Paint. BeginPaint and
  // EndPaint also validate the area; without them WM_PAINT would keep coming.
  if (kMDI && IsIconic(this->GetHandle()) && bigIconSet) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(this->GetHandle(), &ps);
    SendMessage(this->GetHandle(), WM_ICONERASEBKGND, hdc, 0);
    DrawIcon(hdc, 0, 0, bigIcon);
    EndPaint(this->GetHandle(), &ps);
    return 0;
  }
  return Base::WindowProc(WM_PAINT, 0, 0);
}

class GRAFON_API MvBaseWindow : public MvWindowTemplate<TWindow, TWindow> {
 public:
  using MvWindowTemplate::MvWindowTemplate;
  // Window classes are registered by name, so the two kinds of window need different names.
  const char* GetClassName() override { return "MvBaseWindow"; }
};

class GRAFON_API MvMDIBaseWindow : public MvWindowTemplate<MvMDIChild, TMDIClient> {
 public:
  using MvWindowTemplate::MvWindowTemplate;
  const char* GetClassName() override { return "MvMDIBaseWindow"; }
};
