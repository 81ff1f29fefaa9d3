#pragma once
// The framework's edit control. Bound to a template item it is the dialog's EDIT control; made at
// a rectangle it is a framework window over the EDIT control whose default processing is the
// control's own, so derived edit windows see its messages first.
#include "platform/owl/control.h"
#include "platform/user/edit_control.h"

#pragma GCC visibility push(default)

class TEdit : public TControl {
 public:
  TEdit(TWindow* parent, int resourceId) : TControl(parent, resourceId) {}
  TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h);
  const char* GetClassName() override { return "FrameworkEdit"; }
  // The control takes double clicks, as the EDIT control under it does.
  void GetWindowClass(WNDCLASS& wc) override;
  const char* GetControlClass() override { return kEditClassName; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Up to size - 1 bytes and the terminator; the length copied.
  int GetText(char* text, int size);
  int GetTextLen();
  void SetText(const char* text);
  void SetSelection(int start, int end);  // end -1: to the end
  void LimitText(int length);
  void Clear();  // the whole text
  void Paste() { SendMessage(WM_PASTE, 0, 0); }
  int GetLineLength(int line);
  // Up to size - 1 characters of the line and the terminator; false without room.
  bool GetLine(char* buffer, int size, int line);
  void EvSetFocus(HWND previous) { Control(WM_SETFOCUS, static_cast<WPARAM>(previous), 0); }
  void EvKillFocus(HWND next) { Control(WM_KILLFOCUS, static_cast<WPARAM>(next), 0); }

 protected:
  // The control's processing of a message, bypassing the derived message tables.
  LRESULT Control(UINT message, WPARAM wParam, LPARAM lParam) {
    return EditControlProc(GetHandle(), message, wParam, lParam);
  }
  bool MakeWindow(HWND parent) override;
};

#pragma GCC visibility pop
