/*
 * Holds the list box members that need a buffer or depend on the selection style. The selection
 * members ask multiple() first, because the messages for several selected items do not work on a
 * single-selection list.
 */
#include "platform/owl/list_box.h"

#include <algorithm>

bool TListBox::multiple() {
  return GetHandle() && (GetWindowLong(GetHandle(), GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL));
}

std::string TListBox::GetString(int index) {
  int length = GetStringLen(index);
  if (length < 0) return std::string();
  // The extra byte takes the terminator LB_GETTEXT writes; the resize below drops it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetString(&text[0], index);
  text.resize(static_cast<size_t>(length));
  return text;
}

int TListBox::GetSelCount() {
  if (!GetHandle()) return 0;
  if (!multiple()) return GetSelIndex() >= 0 ? 1 : 0;
  return message(LB_GETSELCOUNT, 0, 0);
}

std::vector<int> TListBox::GetSelIndexes() {
  std::vector<int> out;
  if (!multiple()) {
    if (GetSelIndex() >= 0) out.push_back(GetSelIndex());
    return out;
  }
  out.resize(static_cast<size_t>(std::max(GetSelCount(), 0)));
  if (!out.empty()) {
    int got = message(LB_GETSELITEMS, out.size(), reinterpret_cast<LPARAM>(out.data()));
    // Shrinks to the number of indexes really copied; an error leaves the result empty.
    out.resize(static_cast<size_t>(std::max(got, 0)));
  }
  return out;
}

void TListBox::SetSelIndexes(const std::vector<int>& indexes) {
  if (!multiple()) {
    SetSelIndex(indexes.empty() ? -1 : indexes.front());
    return;
  }
  // Index -1 means every item, so the old selection is cleared before the new one is built.
  SetSel(-1, false);
  for (int i : indexes) SetSel(i, true);
}

int TListBox::SetSelItemRange(bool select, int first, int last) {
  if (!multiple()) return LB_ERR;
  return message(LB_SELITEMRANGE, select ? TRUE : FALSE, MAKELPARAM(first, last));
}
