/*
 * Three button kinds that share one window class and differ in their style bits. Each class
 * derives from the one before, so a radio button is checked and read through the check box's
 * members. Constructors only record the style, and the window is made later.
 */
#pragma once
// The framework's buttons: push buttons, check boxes and radio buttons.
#include "platform/owl/control.h"

#pragma GCC visibility push(default)

class TButton : public TControl {
 public:
  TButton(TWindow* parent, int resourceId) : TControl(parent, resourceId) {}
  TButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault = false)
      : TControl(parent, id, text, x, y, w, h, WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)) {}
  const char* GetControlClass() override { return kButtonClassName; }
};

class TCheckBox : public TButton {
 public:
  TCheckBox(TWindow* parent, int resourceId) : TButton(parent, resourceId) {}
  TCheckBox(TWindow* parent, int id, const char* text, int x, int y, int w, int h)
      : TButton(parent, id, text, x, y, w, h) {
    // Assigned rather than OR-ed, because button kinds are numbers in the low bits, not separate
    // flags, and the push button kind is already there.
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
  }
  void Check() { SetCheck(BST_CHECKED); }
  void Uncheck() { SetCheck(BST_UNCHECKED); }
  UINT GetCheck() { return static_cast<UINT>(SendMessage(BM_GETCHECK, 0, 0)); }
  void SetCheck(UINT check) { SendMessage(BM_SETCHECK, check, 0); }
};

class TRadioButton : public TCheckBox {
 public:
  TRadioButton(TWindow* parent, int resourceId) : TCheckBox(parent, resourceId) {}
  TRadioButton(TWindow* parent, int id, const char* text, int x, int y, int w, int h)
      : TCheckBox(parent, id, text, x, y, w, h) {
    // Replaces the check box style in turn, and leaves out WS_TABSTOP.
    Attr.Style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
  }
};

#pragma GCC visibility pop
