/*
 * Moves curves between an available and a selected list, separately for column and row
 * orientation, and writes the result to the view on OK. The view's two trace maps are copied at
 * the start, and the lists are fetched when an orientation is first shown. Moves change the lists,
 * UpdateVIMapCopy turns the lists into map entries, and CmOk gives the copies to the view. Until
 * then the view's own maps stay unchanged. Each list line ends in a tab and a curve position,
 * which links it to its map element.
 */
#include "solvarine/dialogs/select_curve_dlg.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/user/button.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog.h"
#include "platform/user/list_box.h"
#include "platform/user/message_box.h"
#include "qem/frame/frame_functions.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "shared/n_vector_int.h"
#include "solvarine/dialogs/key_stroke_list_box.h"
#include "solvarine/dialogs/select_multi_dlg.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/mv_names.h"

namespace {

constexpr int kAvailList = 201, kAdd = 202, kRemove = 203, kSelectedList = 204, kGroup = 205, kColumns = 206,
              kRows = 207, kAvailLabel = 208, kSelectedLabel = 209, kHelp = 9;
constexpr int kHelpDocument = 21;

// Clearing the pointer lets CMShow see that a list is gone and keeps a second call from releasing
// it twice.
void release(MvNames*& names) {
  if (names) names->Release();
  names = nullptr;
}

// The list comes back with one reference already taken, which the caller gives up through release.
MvNames* newList() {
  MvNames* names = new MvNames(ULONG{0}, ULONG{1});
  names->AddRef();
  return names;
}

std::vector<std::string> texts(MvNames* names) {
  std::vector<std::string> out;
  for (ULONG k = 0; names && k < names->Size(); ++k) {
    const char* text = names->Ref(names->GetBaseIndex() + k);
    // A null name becomes an empty line, so the number of lines still equals the number of names.
    out.push_back(text ? text : "");
  }
  return out;
}

void fill(KeyStrokeListBox& list, MvNames* names) {
  list.ClearList();
  for (const std::string& text : texts(names)) list.AddString(text.c_str());
}

}  // namespace

// Reads the position after the last tab, so a name may contain tabs itself: "Temp\t12" gives 12. A
// line without a tab, or a null text, gives -1.
int SelectCurveDlg::StringIndex(const char* text) {
  const char* tab = text ? std::strrchr(text, '\t') : nullptr;
  return tab ? std::atoi(tab + 1) : -1;
}

SelectCurveDlg::SelectCurveDlg(ViewInfo* view, TWindow* parent, TModule* module)
    : TDialog(parent, kSelectMultiDlgTemplate, module),
      view_(view),
      rows_(view && view->DisplayOrientLineP() != 0),
      availList_(std::make_unique<KeyStrokeListBox>(this, kAvailList, module)),
      selectedList_(std::make_unique<KeyStrokeListBox>(this, kSelectedList, module)) {
  // The reference keeps the view alive while the dialog uses it; the destructor gives it back.
  if (view_) view_->AddRef();
  NVectorInt* maps[2] = {view_ ? view_->TracesMapColLineP_Ref() : nullptr,
                         view_ ? view_->TracesMapRowLineP_Ref() : nullptr};
  // Index 0 is the column map and index 1 the row map, the order CmOk relies on. A map the view
  // lacks leaves its copy unset.
  for (int k = 0; k < 2; ++k) {
    if (!maps[k]) continue;
    copies_[k].map = new NVectorInt(maps[k]);
    copies_[k].tag = copies_[k].map ? copies_[k].map->Tag() : 0;
  }
  Responses.Command(kColumns, BN_CLICKED, [this] { OrientSelected(kColumns); });
  Responses.Command(kRows, BN_CLICKED, [this] { OrientSelected(kRows); });
  Responses.Command(kAdd, BN_CLICKED, [this] { CmAdd(); });
  Responses.Command(kRemove, BN_CLICKED, [this] { CmRemove(); });
  Responses.Command(kAvailList, LBN_DBLCLK, [this] { CmAdd(); });
  Responses.Command(kSelectedList, LBN_DBLCLK, [this] { CmRemove(); });
  Responses.Command(kHelp, BN_CLICKED, [this] { CmHelp(); });
}

// Undoes what the constructor and CMShow took: the list references, the tags on the map copies and
// the reference on the view.
SelectCurveDlg::~SelectCurveDlg() {
  for (Lists& l : lists_) {
    release(l.available);
    release(l.selected);
  }
  for (MapCopy& c : copies_)
    if (c.map && c.tag) c.map->UnTag(c.tag);
  if (view_) view_->Release();
}

void SelectCurveDlg::SetupWindow() {
  HWND hwnd = GetHandle();
  SetSelectionListTabStop(*availList_);
  SetSelectionListTabStop(*selectedList_);
  CheckDlgButton(hwnd, rows_ ? kRows : kColumns, BST_CHECKED);
  CheckDlgButton(hwnd, rows_ ? kColumns : kRows, BST_UNCHECKED);
  SetWindowText(hwnd, SlvGetStr(15385));
  const struct {
    int id;
    unsigned text;
  } labels[] = {{kAvailLabel, 14017}, {kSelectedLabel, 14018}, {kAdd, 15001},  {kRemove, 15002}, {kGroup, 14019},
                {kColumns, 14016},    {kRows, 14015},          {IDOK, 14101}, {IDCANCEL, 14102}};
  for (const auto& t : labels) SetDlgItemText(hwnd, t.id, SlvGetStr(t.text));
  CMShow();
}

void SelectCurveDlg::CMShow() {
  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
  Lists& l = shown();
  // Names are fetched once for each orientation. Later calls reuse the lists, so moves made before
  // switching away are still there on return.
  if (!l.selected && !l.available) {
    MvNames* selected = nullptr;
    MvNames* available = nullptr;
    if (qemGetDecoratedTraceNames(view_, rows_ ? PO_Rows : PO_Columns, &selected, &available)) {
      l.selected = selected;
      l.available = available;
    } else {
      for (MvNames* names : {selected, available})
        if (names) names->Shake();
    }
    // An empty list stands in for a missing one, so an orientation without curves also counts as
    // loaded. The references taken below match the calls to release.
    l.selected = l.selected ? l.selected : new MvNames(ULONG{0}, ULONG{1});
    l.available = l.available ? l.available : new MvNames(ULONG{0}, ULONG{1});
    l.selected->AddRef();
    l.available->AddRef();
  }
  fill(*availList_, l.available);
  fill(*selectedList_, l.selected);
  SetCursor(previous);
}

// Both boxes into new lists ordered by curve position: highlighted lines of the box moved from
// join the other list, every other line stays where it was.
void SelectCurveDlg::merge(bool adding) {
  KeyStrokeListBox& from = adding ? *availList_ : *selectedList_;
  KeyStrokeListBox& to = adding ? *selectedList_ : *availList_;
  std::vector<int> picked = from.GetSelIndexes();
  std::set<int> highlighted(picked.begin(), picked.end());
  std::vector<std::string> stay, join;
  // Lines are split by box index, which is why the highlighted indexes are collected before
  // anything changes.
  for (int k = 0; k < from.GetCount(); ++k) (highlighted.count(k) ? join : stay).push_back(from.GetString(k));
  for (int k = 0; k < to.GetCount(); ++k) join.push_back(to.GetString(k));
  // The multimap sorts by curve position and keeps lines with equal positions in their incoming
  // order. Moving curve 3 into a list of 1 and 4 gives 1, 3, 4. It holds pointers into the vector,
  // which isn't modified meanwhile.
  auto byPosition = [](const std::vector<std::string>& lines) {
    std::multimap<int, const std::string*> order;
    for (const std::string& line : lines) order.emplace(StringIndex(line.c_str()), &line);
    MvNames* names = newList();
    for (const auto& entry : order) names->Add(entry.second->c_str());
    return names;
  };
  MvNames* staying = byPosition(stay);
  MvNames* joined = byPosition(join);
  Lists& l = shown();
  release(l.available);
  release(l.selected);
  l.available = adding ? staying : joined;
  l.selected = adding ? joined : staying;
  CMShow();
}

void SelectCurveDlg::OrientSelected(int id) {
  bool rows = id == kRows;
  if (rows == rows_) return;
  // Must come before rows_ changes, while the lists on display and the map copy still belong to
  // the orientation being left.
  UpdateVIMapCopy();
  rows_ = rows;
  CMShow();
}

// The curve at position p owns element p - 1, set to p if selected and to -p if only available:
// position 3 in the available list puts -3 in element 2. Positions outside the map, including -1
// for a line without a position, are skipped.
void SelectCurveDlg::UpdateVIMapCopy() {
  NVectorInt* map = shownCopy().map;
  if (!map) return;
  Lists& l = shown();
  auto write = [map](MvNames* names, int sign) {
    for (const std::string& text : texts(names)) {
      int p = StringIndex(text.c_str());
      if (p >= 1 && static_cast<ULONG>(p) <= map->NumElements()) map->Set(sign * p, static_cast<ULONG>(p - 1));
    }
  };
  write(l.available, -1);
  write(l.selected, 1);
}

void SelectCurveDlg::CmOk() {
  // At least one curve must be selected in the orientation on display; otherwise the dialog stays
  // open and the view is unchanged.
  if (selectedList_->GetCount() <= 0) {
    MessageBox(GetHandle(), SlvGetStr(10036), SlvGetStr(10009), MB_OK | MB_ICONHAND);
    return;
  }
  if (view_) {
    view_->DisplayOrientLinePSet(rows_ ? PO_Rows : PO_Columns);
    // Covers the orientation on display; the other one was written when OrientSelected left it.
    // Both copies are therefore current when they are handed to the view.
    UpdateVIMapCopy();
    view_->TracesMapColLineP_Share(copies_[0].map);
    view_->TracesMapRowLineP_Share(copies_[1].map);
  }
  CloseWindow(IDOK);
}

void SelectCurveDlg::CmHelp() { DoHelp(static_cast<MvHelpType>(kHelpDocument)); }
