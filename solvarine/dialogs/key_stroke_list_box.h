#pragma once
// The list box of the selection dialogs: Ctrl+A selects every line, Ctrl+U none, and letters
// typed with Ctrl never reach the list's type-ahead search.
#include "platform/owl/list_box.h"
#include "platform/owl/module.h"
#include "platform/owl/response_table.h"

class KeyStrokeListBox : public TListBox {
 public:
  KeyStrokeListBox(TWindow* parent, int resourceId, TModule* module = nullptr);

  bool ControlDown() const { return ctrl_; }
  void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
  void EvKeyUp(UINT key, UINT repeatCount, UINT flags);
  void EvChar(UINT key, UINT repeatCount, UINT flags);

  TResponseTable Responses;

 protected:
  void Bound() override;

 private:
  static LRESULT KeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT listBoxAnswer(UINT message, UINT key, UINT repeatCount, UINT flags);
  void selectAll(bool select);

  TWindow* parent_;
  bool ctrl_ = false;
};
