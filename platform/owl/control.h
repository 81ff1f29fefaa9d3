#pragma once
// The framework's controls: objects over a standard control, either bound to a dialog template's
// item by id (made when the dialog makes its controls) or made at a rectangle with a style. A
// control whose parent is a dialog is bound or made when the dialog's controls are; with another
// parent, Create makes it. TStatic and TGroupBox are the thin ones.
#include <string>

#include "platform/owl/window.h"
#include "platform/user/button.h"
#include "platform/user/static_control.h"

#pragma GCC visibility push(default)

class TDialog;

class TControl : public TWindow {
 public:
  // Bound to the template item of that id.
  TControl(TWindow* parent, int resourceId);
  // Made at the rectangle (pixels) with WS_CHILD, WS_VISIBLE and the style.
  TControl(TWindow* parent, int id, const char* text, int x, int y, int w, int h, DWORD style = 0);
  ~TControl() override;

  int GetId() const { return id_; }
  bool IsBound() const { return bound_; }
  // Makes a control placed at a rectangle under a parent that is not a dialog.
  bool Create();
  // The standard class the control is of.
  virtual const char* GetControlClass() = 0;

 protected:
  friend class TDialog;
  void Bind(HWND dialog, HFONT font);
  void Unbind();
  // Runs once the control has its window in a dialog, bound or made.
  virtual void Bound() {}
  // Makes the window of a control placed at a rectangle: the standard class by default.
  virtual bool MakeWindow(HWND parent);
  TDialog* parentDialog_ = nullptr;

 private:
  int id_;
  bool bound_;
};

class TStatic : public TControl {
 public:
  TStatic(TWindow* parent, int resourceId) : TControl(parent, resourceId) {}
  TStatic(TWindow* parent, int id, const char* text, int x, int y, int w, int h, DWORD style = SS_LEFT)
      : TControl(parent, id, text, x, y, w, h, style) {}
  const char* GetControlClass() override { return kStaticClassName; }
  void SetText(const char* text);
  // Up to size - 1 bytes and the terminator; the length copied.
  int GetText(char* text, int size);
  int GetTextLen();
};

class TGroupBox : public TControl {
 public:
  TGroupBox(TWindow* parent, int resourceId) : TControl(parent, resourceId) {}
  TGroupBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h)
      : TControl(parent, id, text, x, y, w, h, BS_GROUPBOX) {}
  const char* GetControlClass() override { return kButtonClassName; }
};

#pragma GCC visibility pop
