/*
 * Edits a sequence of colours beside the current one, each shown as a list of owner-drawn
 * swatches. The edits work on fresh_, a plain copy, so the caller's vectors stay as they were.
 * List items carry only positions, and drawing looks the colour up by position, so fresh_ and the
 * new list must be kept in step. After the dialog closes, changed_ tells whether OK was used and
 * GetColorSequence turns fresh_ into a new vector.
 */
#include "solvarine/dialogs/color_seq_dlg.h"

#include "platform/user/colour_chooser.h"
#include "platform/user/sys_color.h"
#include "qem/frame/frame_functions.h"
#include "shared/n_vector_integer.h"
#include "solvarine/dialogs/dialog_placement.h"
#include "solvarine/dialogs/pref_set_refusal.h"
#include "solvarine/frame/app_functions.h"

namespace {

constexpr char kPlacementKey[] = "ColorSequence Dialog";
constexpr int kItemHeight = 15, kSwatchInset = 2, kHelpDocument = 6;
constexpr unsigned kEmptySequenceColour = 0xEDFFFF;

// Gives an empty list for null, for another type or for more than one dimension, so callers need
// no checks of their own.
std::vector<unsigned> coloursOf(NVectorUInt* colours) {
  std::vector<unsigned> out;
  bool list = colours && colours->GetType() == kTypeNVectorUInt && colours->NumDimensions() == 1;
  for (ULONG i = 0; list && i < colours->DimensionSize(0); ++i) out.push_back(colours->Get(i));
  return out;
}

}  // namespace

ColorSeqDlg::ColorSeqDlg(NVectorUInt* current, NVectorUInt* def, TWindow* parent, TModule* module)
    : TDialog(parent, kColorSequenceTemplate, module),
      currentList_(std::make_unique<TListBox>(this, 101)),
      newList_(std::make_unique<TListBox>(this, 102)) {
  // Both vectors are shared for the dialog's lifetime and released in the destructor, since
  // drawing reads the current one and the Default button the other.
  current_.Share(current);
  default_.Share(def);
  fresh_ = coloursOf(current);
  // The handlers are set here and not in SetupWindow because Windows asks for item heights while
  // the lists are being created, before the dialog is initialised.
  Responses.DrawItem(101, [this](DRAWITEMSTRUCT& d) { EvDrawItem(d); });
  Responses.DrawItem(102, [this](DRAWITEMSTRUCT& d) { EvDrawItem(d); });
  Responses.MeasureItem(101, [this](MEASUREITEMSTRUCT& m) { EvMeasureItem(m); });
  Responses.MeasureItem(102, [this](MEASUREITEMSTRUCT& m) { EvMeasureItem(m); });
  Responses.Command(102, LBN_DBLCLK, [this] { CmNewListDoubleClick(); });
  Responses.Command(103, BN_CLICKED, [this] { CmDefaultButtonClick(); });
  Responses.Command(104, BN_CLICKED, [this] { CmAddButtonClick(); });
  Responses.Command(105, BN_CLICKED, [this] { CmDeleteButtonClick(); });
  Responses.Command(9, BN_CLICKED, [this] { CmHelp(); });
}

ColorSeqDlg::~ColorSeqDlg() {
  result_.Release();
  default_.Release();
  current_.Release();
}

void ColorSeqDlg::SetupWindow() {
  TDialog::SetupWindow();
  SetCaption(SlvGetStr(15112));
  static const int kTexts[][2] = {{104, 15001}, {103, 15115}, {105, 15116}, {IDOK, 14101},
                                  {IDCANCEL, 14102}, {106, 15113}, {107, 15114}};
  for (const auto& t : kTexts) SetDlgItemText(GetHandle(), t[0], SlvGetStr(static_cast<unsigned>(t[1])));
  RestoreDialogPlacement(GetHandle(), kPlacementKey);
  fill(*currentList_, coloursOf(current_.As<NVectorUInt>()).size());
  refillNew();
}

// An item's data is its 1-based number in the list it shows.
void ColorSeqDlg::fill(TListBox& list, size_t count) {
  list.ClearList();
  // The lists are owner-drawn without LBS_HASSTRINGS, so LB_ADDSTRING stores its last argument as
  // the item's data and does not read it as a string pointer.
  for (size_t i = 0; i < count; ++i)
    list.SendMessage(LB_ADDSTRING, 0, static_cast<LPARAM>(i + 1));
}

void ColorSeqDlg::EvMeasureItem(MEASUREITEMSTRUCT& item) { item.itemHeight = kItemHeight; }

void ColorSeqDlg::EvDrawItem(DRAWITEMSTRUCT& item) {
  // Windows sends item -1 when an empty list gains or loses the focus; there is no swatch to draw.
  if (item.itemID == static_cast<UINT>(-1)) return;
  // DrawFocusRect inverts pixels, so the same call shows the rectangle when focus arrives and
  // removes it when focus leaves. The swatch must not be redrawn here, or that pairing would
  // break.
  if (item.CtlID == 102 && (item.itemAction & ODA_FOCUS)) {
    RECT focus = item.rcItem;
    focus.bottom = focus.top + kItemHeight;
    DrawFocusRect(item.hDC, &focus);
    return;
  }
  if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  // Numbers start at 1, so item 1 shows element 0. A number outside the list is drawn in colour 0,
  // black.
  size_t number = static_cast<size_t>(item.itemData);
  unsigned colour = 0;
  if (item.CtlID == 101) {
    std::vector<unsigned> current = coloursOf(current_.As<NVectorUInt>());
    if (number >= 1 && number <= current.size()) colour = current[number - 1];
  } else if (number >= 1 && number <= fresh_.size()) {
    colour = fresh_[number - 1];
  }
  // The margins are the list's own face, so a swatch shows the same whatever was there before.
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
  // The bottom is not inset: a 15 pixel row gives a 13 pixel swatch, and the next row's top margin
  // separates the two.
  RECT swatch = item.rcItem;
  swatch.left += kSwatchInset;
  swatch.top += kSwatchInset;
  swatch.right -= kSwatchInset;
  // This brush is created for each draw and must be deleted, unlike the system brush above, which
  // Windows owns.
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(item.hDC, &swatch, brush);
  DeleteObject(brush);
}

// CC_RGBINIT opens the chooser on the colour passed in. On Cancel both that colour and lastColour_
// keep their values; on OK both take the choice, so the next Add starts from it.
bool ColorSeqDlg::choose(unsigned& colour) {
  CHOOSECOLOR cc{sizeof(CHOOSECOLOR), GetHandle(), 0, colour, custom_, CC_RGBINIT, 0, nullptr, nullptr};
  if (!ChooseColor(&cc)) return false;
  colour = cc.rgbResult;
  lastColour_ = colour;
  return true;
}

// The item's data is a position and does not change with the colour, so a repaint is enough to
// show the new one.
void ColorSeqDlg::CmNewListDoubleClick() {
  int caret = newList_->GetCaretIndex();
  if (caret < 0 || static_cast<size_t>(caret) >= fresh_.size()) return;
  unsigned colour = fresh_[static_cast<size_t>(caret)];
  if (choose(colour)) fresh_[static_cast<size_t>(caret)] = colour;
  newList_->Invalidate();
}

// Replaces the whole edited sequence, which becomes empty if the default is not a one-dimensional
// unsigned vector.
void ColorSeqDlg::CmDefaultButtonClick() {
  fresh_ = coloursOf(default_.As<NVectorUInt>());
  refillNew();
}

void ColorSeqDlg::CmAddButtonClick() {
  unsigned colour = lastColour_;
  if (!choose(colour)) return;
  fresh_.push_back(colour);
  // The size after the push is the new item's 1-based number: the third colour gets 3.
  newList_->SendMessage(LB_ADDSTRING, 0, static_cast<LPARAM>(fresh_.size()));
  newList_->Invalidate();
}

void ColorSeqDlg::CmDeleteButtonClick() {
  if (fresh_.empty()) return;
  int caret = newList_->GetCaretIndex();
  if (caret < 0 || static_cast<size_t>(caret) >= fresh_.size()) return;
  // Later colours move down by one, so the rows are refilled. Deleting the second of four without
  // that would leave an item numbered 4 over three colours.
  fresh_.erase(fresh_.begin() + caret);
  refillNew();
}

// An emptied sequence gets one stock colour, so OK never leaves it without any. The placement is
// stored first, while the window still exists, under the key SetupWindow restores from. changed_
// is set even if no colour was edited.
void ColorSeqDlg::CmOk() {
  StoreDialogPlacement(GetHandle(), kPlacementKey);
  if (fresh_.empty()) fresh_.push_back(kEmptySequenceColour);
  changed_ = true;
  TDialog::CmOk();
}

// The edits remain in fresh_ after Cancel, so the caller has to look at changed_ before using
// GetColorSequence.
void ColorSeqDlg::CmCancel() {
  changed_ = false;
  TDialog::CmCancel();
}

void ColorSeqDlg::CmHelp() { DoHelp(static_cast<MvHelpType>(kHelpDocument)); }

// Each call builds a new one-dimensional vector from fresh_. The dialog's share in the result is
// released in its destructor, so a caller that needs it longer must take its own before deleting
// the dialog.
NVectorUInt* ColorSeqDlg::GetColorSequence() {
  auto* made = new NVectorUInt(1, static_cast<ULONG>(fresh_.size()));
  if (!made) return result_.As<NVectorUInt>();
  for (size_t i = 0; i < fresh_.size(); ++i) made->Set(fresh_[i], static_cast<ULONG>(i));
  result_.Share(made);
  return made;
}

// Only list 102 has LBS_NOTIFY, without which a list reports no double clicks, so the current
// colours cannot be edited. Help lacks WS_VISIBLE and starts hidden. The other labels are
// placeholders that SetupWindow replaces.
DialogTemplate ColorSequenceTemplate() {
  constexpr DWORD v = WS_VISIBLE | WS_CHILD;
  constexpr DWORD swatches = v | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP;
  DialogTemplate t{WS_POPUP | kPrefSetCaption | DS_MODALFRAME, 0, 20, 20, 190, 160, "", "ColorSequence Dlg",
                   "", 8, {}};
  t.items = {
      {107, "STATIC", v | SS_LEFT, 0, 7, 7, 60, 10, "Current"},
      {106, "STATIC", v | SS_LEFT, 0, 74, 7, 60, 10, "New"},
      {101, "LISTBOX", swatches, 0, 7, 19, 60, 114, ""},
      {102, "LISTBOX", swatches | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT, 0, 74, 19, 60, 114, ""},
      {103, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 141, 19, 42, 14, "D&efault"},
      {104, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 141, 37, 42, 14, "&Add"},
      {105, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 141, 55, 42, 14, "&Delete"},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 36, 140, 45, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 96, 140, 45, 14, "Cancel"},
      {9, "BUTTON", WS_CHILD | BS_PUSHBUTTON, 0, 141, 140, 42, 14, "&Help"},
  };
  return t;
}
