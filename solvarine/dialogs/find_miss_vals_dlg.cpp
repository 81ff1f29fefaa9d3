/*
 * Lists the set bits of a bit array as missing cells and returns the chosen cell as a column and
 * row pair. SetupWindow shows the total, then build fills byVariable_ and its texts once. The
 * order by sample is derived from these the first time it is asked for and kept afterwards. In
 * both orders the cell and text vectors run in parallel with the list box, so a list index leads
 * directly to its cell in CmOk.
 */
#include "solvarine/dialogs/find_miss_vals_dlg.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "platform/owl/list_box.h"
#include "platform/user/button.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/static_control.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/containers/bit_array2.h"
#include "velmar/data/mv_names.h"

namespace {

constexpr int kGroup = 101, kBySample = 102, kByVariable = 103, kList = 104, kLabel = 109, kCount = 110;

ULONG baseOf(MvNames* names) { return names ? names->GetBaseIndex() : 0; }

// Gives an empty string for a missing name, because the result goes to a "%s" that must not get
// null.
const char* nameAt(MvNames* names, ULONG number) {
  const char* text = names ? names->Ref(number) : nullptr;
  return text ? text : "";
}

// The words of a column block hold rows from bit 0 up; the last word's spare bits are cut.
ULONG countColumn(const ULONG* block, ULONG rows) {
  ULONG count = 0;
  for (ULONG w = 0; w * 32 < rows; ++w) {
    ULONG word = block[w];
    ULONG left = rows - w * 32;
    // With 40 rows the second word has 8 left and the mask is 0xFF. A full word skips the mask,
    // since shifting a 32-bit value by 32 is undefined.
    if (left < 32) word &= (1u << left) - 1;
    count += static_cast<ULONG>(__builtin_popcount(word));
  }
  return count;
}

}  // namespace

ULONG CountSetBits(const BitArray2& cells) {
  ULONG count = 0;
  // A column without a block counts as having no set bits.
  for (ULONG c = 0; c < cells.Columns(); ++c)
    if (const ULONG* block = cells.ColumnBlock(c)) count += countColumn(block, cells.Rows());
  return count;
}

FindMissValsDlg::FindMissValsDlg(ULONG* pair, BitArray2* cells, MvNames* columnNames, MvNames* rowNames,
                                 TWindow* parent, TModule* module)
    : TDialog(parent, kFindMissValsDlgTemplate, module),
      pair_(pair),
      cells_(cells),
      columnNames_(columnNames),
      rowNames_(rowNames),
      list_(std::make_unique<TListBox>(this, kList)) {
  // Zeroed at once, so the caller finds 0, 0 unless OK is pressed on a listed cell. pair must not
  // be null.
  pair_[0] = pair_[1] = 0;
  // The references taken here are released in the destructor, which keeps the three objects alive
  // while the dialog uses them.
  if (cells_) cells_->AddRef();
  if (columnNames_) columnNames_->AddRef();
  if (rowNames_) rowNames_->AddRef();
  Responses.Command(kBySample, BN_CLICKED, [this] { CMListBySamples(); });
  Responses.Command(kByVariable, BN_CLICKED, [this] { CMListByVariables(); });
  // Selecting a line needs no action; CmOk asks the list box for the selection.
  Responses.Command(kList, LBN_SELCHANGE, [] {});
}

FindMissValsDlg::~FindMissValsDlg() {
  if (cells_) cells_->Release();
  if (columnNames_) columnNames_->Release();
  if (rowNames_) rowNames_->Release();
}

void FindMissValsDlg::SetupWindow() {
  HWND hwnd = GetHandle();
  SetWindowText(hwnd, SlvGetStr(15160));
  const struct {
    int id;
    unsigned text;
  } texts[] = {{kGroup, 15161}, {kLabel, 15166}, {kBySample, 15162}, {kByVariable, 15163}, {IDOK, 15164},
               {IDCANCEL, 15165}};
  for (const auto& t : texts) SetDlgItemText(hwnd, t.id, SlvGetStr(t.text));
  char count[16];
  // Counts every set bit, so the number can exceed the lines listed, which stop at kMissListLimit.
  std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(cells_ ? CountSetBits(*cells_) : 0));
  SetDlgItemText(hwnd, kCount, count);
  build();
  CheckDlgButton(hwnd, kByVariable, BST_CHECKED);
  // CheckDlgButton sends no BN_CLICKED, so the handler is called directly. It must follow build,
  // which makes the texts it shows.
  CMListByVariables();
}

void FindMissValsDlg::build() {
  if (!cells_) return;
  ULONG columnBase = baseOf(columnNames_), rowBase = baseOf(rowNames_);
  ULONG column = kBitArrayAll, row = kBitArrayAll;
  // Next answers the place after the last bit as (kBitArrayAll, kBitArrayAll).
  while (byVariable_.size() < kMissListLimit && cells_->Next(column, row) && column != kBitArrayAll) {
    // The array's positions are shifted by each name list's base index: with base 1, position 0
    // becomes number 1. Names are looked up, and the result is returned, with these shifted
    // numbers.
    Cell cell{column + columnBase, row + rowBase};
    byVariable_.push_back(cell);
    char text[600];
    // Very long names are cut to fit the buffer, which doesn't affect the stored cell.
    std::snprintf(text, sizeof text, "%u:%s, %u:%s", static_cast<unsigned>(cell.column),
                  nameAt(columnNames_, cell.column), static_cast<unsigned>(cell.row), nameAt(rowNames_, cell.row));
    variableTexts_.push_back(text);
  }
}

void FindMissValsDlg::show(const std::vector<std::string>& texts) {
  list_->ClearList();
  for (const std::string& text : texts) list_->AddString(text.c_str());
  list_->SetSelIndex(0);
}

void FindMissValsDlg::CMListByVariables() {
  samples_ = false;
  show(variableTexts_);
}

void FindMissValsDlg::CMListBySamples() {
  samples_ = true;
  HCURSOR previous = SetCursor(LoadCursor(0, IDC_WAIT));
  if (!sorted_) {
    // Indices are sorted instead of cells, so one order can rearrange cells and texts alike.
    // Column 1, row 5 and column 2, row 3 change places, as row 3 comes first.
    std::vector<size_t> order(byVariable_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
      const Cell &x = byVariable_[a], &y = byVariable_[b];
      return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
    for (size_t k : order) {
      bySample_.push_back(byVariable_[k]);
      sampleTexts_.push_back(variableTexts_[k]);
    }
    sorted_ = true;
  }
  show(sampleTexts_);
  SetCursor(previous);
}

void FindMissValsDlg::CmOk() {
  // samples_ tells which order the list shows; using the other vector would return a different
  // cell for the same line.
  const std::vector<Cell>& cells = samples_ ? bySample_ : byVariable_;
  int selected = list_->GetSelIndex();
  // An empty list or no selection fails this test and gives 0, 0, though the dialog still closes
  // with IDOK.
  bool listed = selected >= 0 && static_cast<size_t>(selected) < cells.size();
  pair_[0] = listed ? cells[static_cast<size_t>(selected)].column : 0;
  pair_[1] = listed ? cells[static_cast<size_t>(selected)].row : 0;
  CloseWindow(IDOK);
}

bool RegisterFindMissValsDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP, radio = v | BS_AUTORADIOBUTTON;
  constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 200, 170, "",
                   "SLV Find Missing Values Dlg", "", 8, {}};
  // kCount is blank until SetupWindow writes the total. WS_GROUP on kBySample and then on kList
  // encloses the two sort buttons in one group.
  t.items = {
      {kLabel, "STATIC", v | SS_LEFT, 0, 6, 6, 70, 9, "Number Present"},
      {kCount, "STATIC", v | SS_LEFT, 0, 80, 6, 60, 9, ""},
      {kGroup, "BUTTON", v | BS_GROUPBOX, 0, 6, 18, 188, 26, "Sort by"},
      {kBySample, "BUTTON", radio | WS_GROUP | tab, 0, 14, 29, 80, 10, ""},
      {kByVariable, "BUTTON", radio, 0, 104, 29, 80, 10, ""},
      {kList, "LISTBOX", v | tab | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_GROUP, 0, 6, 48, 188, 96, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab | WS_GROUP, 0, 40, 150, 50, 14, "Goto"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 110, 150, 50, 14, "Quit"},
  };
  return RegisterDialogTemplate(module, kFindMissValsDlgTemplate, t) != FALSE;
}
