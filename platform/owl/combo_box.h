/*
 * Turns calls into combo box messages for the control, which itself holds the items, their data
 * and the selection. Nearly all members go through the private message helper, which yields CB_ERR
 * while there is no window. Nothing is kept for later, so the list can be filled only once the
 * control has been made or bound.
 */
#pragma once
// The framework's combo box: the combo box messages as members.
#include <string>

#include "platform/owl/control.h"
#include "platform/user/combo_box.h"

#pragma GCC visibility push(default)

class TComboBox : public TControl {
 public:
  TComboBox(TWindow* parent, int resourceId) : TControl(parent, resourceId) {}
  TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style = CBS_DROPDOWNLIST | WS_VSCROLL)
      : TControl(parent, id, nullptr, x, y, w, h, style) {}
  const char* GetControlClass() override { return kComboBoxClassName; }

  int AddString(const char* text) { return message(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
  // Index -1 appends. Unlike AddString, this does not sort the item into place, even in a sorted
  // list.
  int InsertString(const char* text, int index) {
    return message(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  }
  int DeleteString(int index) { return message(CB_DELETESTRING, static_cast<WPARAM>(index), 0); }
  void ClearList() { message(CB_RESETCONTENT, 0, 0); }
  int GetCount() { return message(CB_GETCOUNT, 0, 0); }
  // The search starts at the item following the given index and wraps round to the top; -1
  // searches from the first item.
  int FindString(const char* prefix, int after = -1) {
    return message(CB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(prefix));
  }
  int GetSelIndex() { return message(CB_GETCURSEL, 0, 0); }
  // Index -1 clears the selection, and the answer is then CB_ERR although the call worked.
  int SetSelIndex(int index) { return message(CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
  int GetStringLen(int index) { return message(CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0); }
  // No size is passed, so the buffer must hold GetStringLen(index) + 1 bytes.
  int GetString(char* text, int index) {
    return message(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  }
  std::string GetString(int index);
  // The face's text: the selected item's, or the edit part's.
  int GetText(char* text, int size) { return GetHandle() ? GetWindowText(GetHandle(), text, size) : 0; }
  void SetText(const char* text) {
    if (GetHandle()) SetWindowText(GetHandle(), text);
  }
  bool LimitText(int length) { return message(CB_LIMITTEXT, static_cast<WPARAM>(length), 0) != 0; }
  uintptr_t GetItemData(int index) { return static_cast<uintptr_t>(message(CB_GETITEMDATA, static_cast<WPARAM>(index), 0)); }
  int SetItemData(int index, uintptr_t data) {
    return message(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  }
  void ShowList(bool show = true) { message(CB_SHOWDROPDOWN, show ? TRUE : FALSE, 0); }

 private:
  int message(UINT m, WPARAM w, LPARAM l) { return GetHandle() ? static_cast<int>(SendMessage(m, w, l)) : CB_ERR; }
};

#pragma GCC visibility pop
