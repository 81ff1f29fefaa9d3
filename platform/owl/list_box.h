/*
 * Wraps the messages of a list box control as typed members. They go through message(), which
 * answers LB_ERR while there is no window. The items and the selection live in the control and not
 * in this object, so nothing set before the window exists is remembered. Indexes count from 0 and
 * shift when an item is inserted or deleted before them.
 */
#pragma once
// The framework's list box: the list messages as members.
#include <string>
#include <vector>

#include "platform/owl/control.h"
#include "platform/user/list_box.h"

#pragma GCC visibility push(default)

class TListBox : public TControl {
 public:
  TListBox(TWindow* parent, int resourceId) : TControl(parent, resourceId) {}
  // A style passed here replaces the default whole: without LBS_NOTIFY the parent is not told of
  // selection changes or double clicks. The default does not sort, so added strings keep their
  // order.
  TListBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style = LBS_NOTIFY | WS_BORDER | WS_VSCROLL)
      : TControl(parent, id, nullptr, x, y, w, h, style) {}
  const char* GetControlClass() override { return kListBoxClassName; }

  // Returns the new item's index, which need not be the last one in a list with LBS_SORT.
  int AddString(const char* text) { return message(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
  // Index -1 appends. The position is taken as given, even in a sorted list.
  int InsertString(const char* text, int index) {
    return message(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  }
  int DeleteString(int index) { return message(LB_DELETESTRING, static_cast<WPARAM>(index), 0); }
  void ClearList() { message(LB_RESETCONTENT, 0, 0); }
  int GetCount() { return message(LB_GETCOUNT, 0, 0); }
  // Matches the start of an item without regard to case. The search begins after the given index
  // and wraps round to the top, so -1 covers the list from its first item.
  int FindString(const char* prefix, int after = -1) {
    return message(LB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(prefix));
  }
  int FindExactString(const char* text, int after = -1) {
    return message(LB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text));
  }
  // The terminator is not counted.
  int GetStringLen(int index) { return message(LB_GETTEXTLEN, static_cast<WPARAM>(index), 0); }
  // The line's text; LB_ERR for an index the list lacks.
  int GetString(char* text, int index) {
    // The message carries no buffer size, so text must have room for GetStringLen(index) + 1
    // bytes.
    return message(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  }
  std::string GetString(int index);
  uintptr_t GetItemData(int index) { return static_cast<uintptr_t>(message(LB_GETITEMDATA, static_cast<WPARAM>(index), 0)); }
  int SetItemData(int index, uintptr_t data) {
    return message(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  }
  int GetSelIndex() { return message(LB_GETCURSEL, 0, 0); }
  // Index -1 clears the selection; LB_ERR is then the normal answer and no sign of failure.
  int SetSelIndex(int index) { return message(LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
  // The comparison makes LB_ERR count as not selected.
  bool GetSel(int index) { return message(LB_GETSEL, static_cast<WPARAM>(index), 0) > 0; }
  // For multiple-selection lists only. The state goes in wParam and the index in lParam, the
  // reverse of most list messages; index -1 addresses every item.
  int SetSel(int index, bool select) { return message(LB_SETSEL, select ? TRUE : FALSE, index); }
  // A single-selection list answers 1 while an item is selected, else 0.
  int GetSelCount();
  std::vector<int> GetSelIndexes();
  // Selects the items given and no other (a single-selection list takes the first).
  void SetSelIndexes(const std::vector<int>& indexes);
  int SetSelItemRange(bool select, int first, int last);
  int GetCaretIndex() { return message(LB_GETCARETINDEX, 0, 0); }
  // With partlyShown the list scrolls only until part of the item is visible, otherwise until all
  // of it is.
  int SetCaretIndex(int index, bool partlyShown = false) {
    return message(LB_SETCARETINDEX, static_cast<WPARAM>(index), partlyShown ? TRUE : FALSE);
  }
  int GetTopIndex() { return message(LB_GETTOPINDEX, 0, 0); }
  int SetTopIndex(int index) { return message(LB_SETTOPINDEX, static_cast<WPARAM>(index), 0); }
  // Tab stops in dialog units.
  bool SetTabStops(int count, const int* stops) {
    return message(LB_SETTABSTOPS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(stops)) != 0;
  }
  int GetItemHeight(int index = 0) { return message(LB_GETITEMHEIGHT, static_cast<WPARAM>(index), 0); }
  int SetItemHeight(int index, int height) { return message(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), height); }

 private:
  // True for either multiple-selection style, and false while there is no window.
  bool multiple();
  int message(UINT m, WPARAM w, LPARAM l) { return GetHandle() ? static_cast<int>(SendMessage(m, w, l)) : LB_ERR; }
};

#pragma GCC visibility pop
