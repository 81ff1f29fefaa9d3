/*
 * Moves values between live Windows controls and DlgCtrlData records, with the control's kind
 * deciding which fields take part. Filling runs from record to control through fillValue. Reading
 * runs the other way through GetControlData, which GetChange calls once changeReported has
 * accepted the notification code. Lists and combo boxes carry their items as well as their
 * selection, so a read replaces the items in the record. Nothing is kept between calls.
 */
#include "solvarine/dialogs/config_run_panels.h"

#include <string>
#include <vector>

#include "platform/owl/buttons.h"
#include "platform/owl/combo_box.h"
#include "platform/owl/edit.h"
#include "platform/owl/list_box.h"

namespace config_run {
namespace {

constexpr UINT kEditChange = 768, kSelectionChange = 1;
constexpr int kItemTextMax = 127;

std::string windowText(TControl* control) {
  HWND hwnd = control->GetHandle();
  if (!hwnd) return std::string();
  // Grown until the whole text fits.
  for (size_t size = 256;; size *= 2) {
    std::vector<char> text(size, '\0');
    int length = GetWindowText(hwnd, text.data(), static_cast<int>(size));
    // The returned length leaves out the terminator, so a text that fills the buffer may have been
    // cut. With size 256 a length of 254 is accepted, while 255 leads to another try with 512.
    if (length < 0 || static_cast<size_t>(length) + 1 < size) return text.data();
  }
}

void setText(TControl* control, const std::string& text) {
  if (control->GetHandle()) SetWindowText(control->GetHandle(), text.c_str());
}

bool isList(ULONG kind) { return kind == DCT_ListBox || kind == DCT_MultiListBox; }

TListBox* listOf(TControl* control) { return dynamic_cast<TListBox*>(control); }
TComboBox* comboOf(TControl* control) { return dynamic_cast<TComboBox*>(control); }

// readItems passes each item through here, so a record read back holds at most 127 characters of
// an item, even where the control was filled with a longer one.
std::string clipped(std::string text) {
  if (text.size() > static_cast<size_t>(kItemTextMax)) text.resize(static_cast<size_t>(kItemTextMax));
  return text;
}

void fillList(TListBox* list, ULONG kind, const DlgCtrlData& data) {
  list->ClearList();
  for (const std::string& item : data.items) list->AddString(item.c_str());
  // For lists `selected` is a count, so zero or a negative value leaves the new list without a
  // selection. The second test also protects front() below from an empty vector.
  if (data.selected <= 0 || data.selections.empty()) return;
  if (kind == DCT_MultiListBox) {
    std::vector<int> indexes(data.selections.begin(), data.selections.end());
    list->SetSelIndexes(indexes);
  } else {
    list->SetSelIndex(static_cast<int>(data.selections.front()));
  }
}

void fillCombo(TComboBox* combo, const DlgCtrlData& data) {
  combo->ClearList();
  for (const std::string& item : data.items) combo->AddString(item.c_str());
  // For a combo box `selected` is an index, not a count: 0 picks the first item and -1 skips the
  // selection.
  if (data.selected != -1) combo->SetSelIndex(static_cast<int>(data.selected));
}

void fillValue(TControl* control, ULONG kind, const DlgCtrlData& data) {
  switch (kind) {
    case DCT_Static: case DCT_Edit: setText(control, data.text); break;
    case DCT_CheckBox: case DCT_RadioButton: control->SendMessage(BM_SETCHECK, data.check, 0); break;
    case DCT_ListBox: case DCT_MultiListBox:
      if (TListBox* list = listOf(control)) fillList(list, kind, data);
      break;
    case DCT_ComboBox:
      if (TComboBox* combo = comboOf(control)) fillCombo(combo, data);
      break;
    default: break;
  }
}

void readItems(TControl* control, ULONG kind, DlgCtrlData* data) {
  data->items.clear();
  if (isList(kind)) {
    if (TListBox* list = listOf(control))
      for (int i = 0, n = list->GetCount(); i < n; ++i) data->items.push_back(clipped(list->GetString(i)));
  } else if (TComboBox* combo = comboOf(control)) {
    for (int i = 0, n = combo->GetCount(); i < n; ++i) data->items.push_back(clipped(combo->GetString(i)));
  }
}

bool changeReported(ULONG kind, UINT code) {
  switch (kind) {
    case DCT_Edit: return code == 0 || code == kEditChange;
    case DCT_PushButton: return code == 0;
    case DCT_CheckBox: case DCT_RadioButton: case DCT_ListBox: case DCT_MultiListBox: return true;
    case DCT_ComboBox: return code == 0 || code == kSelectionChange;
    default: return false;
  }
}

}  // namespace

void FillControl(TControl* control, ULONG kind, const DlgCtrlData* data, bool enabled) {
  if (!control) return;
  if (data) fillValue(control, kind, *data);
  HWND hwnd = control->GetHandle();
  // Comparing with FALSE first turns the Windows BOOL into a real bool, so that any nonzero result
  // matches `enabled` being true.
  if (hwnd && (IsWindowEnabled(hwnd) != FALSE) != enabled) control->EnableWindow(enabled);
}

bool GetChange(DlgCtrlData* data, TControl* control, ULONG kind, UINT code) {
  if (!changeReported(kind, code)) return false;
  // The result is not passed on: a push button has no value to read and leaves the record as it
  // was, yet its click still counts as a change.
  GetControlData(data, control, kind);
  return true;
}

bool GetControlData(DlgCtrlData* data, TControl* control, ULONG kind) {
  if (!data || !control) return false;
  switch (kind) {
    case DCT_Static: case DCT_Edit: data->text = windowText(control); return true;
    case DCT_CheckBox: case DCT_RadioButton:
      data->check = static_cast<ULONG>(control->SendMessage(BM_GETCHECK, 0, 0));
      return true;
    case DCT_ListBox: case DCT_MultiListBox:
      readItems(control, kind, data);
      GetListBoxSelections(control, kind, data);
      return true;
    case DCT_ComboBox:
      // Any negative index is stored as -1, the one value fillCombo takes to mean no selection.
      if (TComboBox* combo = comboOf(control)) data->selected = combo->GetSelIndex() < 0 ? -1 : combo->GetSelIndex();
      readItems(control, kind, data);
      return true;
    default: return false;
  }
}

void GetListBoxSelections(TControl* control, ULONG kind, DlgCtrlData* data) {
  TListBox* list = listOf(control);
  if (!list || !data) return;
  data->selections.clear();
  int count = list->GetSelCount();
  // A negative count is stored as 0, which fillList reads as nothing selected.
  data->selected = count < 0 ? 0 : count;
  if (kind == DCT_MultiListBox) {
    for (int index : list->GetSelIndexes()) data->selections.push_back(static_cast<ULONG>(index));
  } else if (count == 1) {
    data->selections.push_back(static_cast<ULONG>(list->GetSelIndex()));
  }
}

// Without freeRecord the emptied record can be filled again, though `selected` and `check` keep
// their old values. With it the record must have come from new, and the caller's pointer is dead
// afterwards.
void FreeCtrlData(DlgCtrlData* data, ULONG kind, bool freeRecord) {
  if (!data) return;
  switch (kind) {
    case DCT_Static: case DCT_Edit: data->text.clear(); break;
    case DCT_ListBox: case DCT_MultiListBox: case DCT_ComboBox:
      data->items.clear();
      data->selections.clear();
      break;
    default: break;
  }
  if (freeRecord) delete data;
}

}  // namespace config_run
