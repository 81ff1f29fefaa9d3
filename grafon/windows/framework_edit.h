#pragma once
// The framework's edit control: a framework window over the EDIT control, whose default
// processing is the control's own. Drawing-library edit windows derive from it.
#include "grafon/grafon_api.h"
#include "platform/owl/window.h"
#include "platform/user/edit_control.h"

class GRAFON_API TEdit : public TWindow {
 public:
  TEdit(TWindow* parent, int id, const char* text, int x, int y, int w, int h);
  const char* GetClassName() override { return "FrameworkEdit"; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  void Clear();  // the whole text
  void Paste() { SendMessage(GetHandle(), WM_PASTE, 0, 0); }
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
};
