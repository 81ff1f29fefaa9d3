/*
 * Edits how many plots are shown after a run and the size and positioning of dropped plots.
 * Preferences are read into the members when the window is set up, and the members fill the
 * controls. On OK the controls are read back into the members, and these are stored together with
 * the window placement. A number that can't be read falls back to the member's opening value, so
 * the reading at setup must come first.
 */
#include "solvarine/dialogs/dlg_chart_win_attrib.h"

#include <cstdio>

#include "platform/kernel/decimal_text.h"
#include "qem/prefs/pref_functions.h"
#include "solvarine/dialogs/chart_attrib_common.h"
#include "solvarine/dialogs/dialog_placement.h"
#include "solvarine/frame/app_functions.h"

namespace {

constexpr char kPlacementKey[] = "Chart Window Attrib Dialog Position";

void showUInt(TEdit& edit, unsigned value) {
  char text[32];
  std::snprintf(text, sizeof text, "%u", value);
  edit.SetText(text);
}

// The edit's number, or the value read at opening when it holds none.
unsigned readUInt(TEdit& edit, unsigned opened) {
  char text[32] = {};
  edit.GetText(text, sizeof text);
  unsigned value = opened;
  // The result of the conversion decides, not value itself, so a failed read can't pass on a
  // partly changed number.
  return ReadDecimalText(text, &value) ? value : opened;
}

}  // namespace

DlgChartWinAttrib::DlgChartWinAttrib(TWindow* parent, TModule* module)
    : TDialog(parent, kChartWinTemplate, module),
      maxEdit_(std::make_unique<TEdit>(this, 101)),
      widthEdit_(std::make_unique<TEdit>(this, 102)),
      heightEdit_(std::make_unique<TEdit>(this, 103)),
      cascading_(std::make_unique<TRadioButton>(this, 105)),
      upperLeftRadio_(std::make_unique<TRadioButton>(this, 106)) {}

DlgChartWinAttrib::~DlgChartWinAttrib() = default;

void DlgChartWinAttrib::ReadCurrentSettingsFromReg() {
  upperLeft_ = qemUserPrefBoolGet(kChartsSection, "PositioningOnDrop", false);
  maxPlots_ = qemUserPrefUIntGet(kChartsSection, "MaxNumPlotsShownAfterRun", "0/0/20");
  // Default, minimum and maximum in one string: width starts at 480 and ranges from 240 to 960.
  width_ = qemUserPrefUIntGet(kChartsSection, "PlotWidthOnDrop", "480/240/960");
  height_ = qemUserPrefUIntGet(kChartsSection, "PlotHeightOnDrop", "360/180/720");
}

void DlgChartWinAttrib::SetupWindow() {
  TDialog::SetupWindow();
  ReadCurrentSettingsFromReg();
  SetCaption(SlvGetStr(15077));
  static const int kTexts[][2] = {{107, 15078}, {108, 15179}, {109, 15180}, {104, 15181},
                                  {106, 15182}, {105, 15183}, {IDOK, 14101}, {IDCANCEL, 14102}};
  for (const auto& t : kTexts) SetDlgItemText(GetHandle(), t[0], SlvGetStr(static_cast<unsigned>(t[1])));
  (upperLeft_ ? upperLeftRadio_ : cascading_)->Check();
  showUInt(*widthEdit_, width_);
  showUInt(*heightEdit_, height_);
  showUInt(*maxEdit_, maxPlots_);
  RestoreDialogPlacement(GetHandle(), kPlacementKey);
}

void DlgChartWinAttrib::WriteCurrentSettingsToReg() {
  // One button is enough to tell the pair apart: when upper left is not checked, cascading is
  // stored as false.
  upperLeft_ = upperLeftRadio_->GetCheck() == BST_CHECKED;
  // Each member goes in as the fallback for its own edit: with an opening width of 480, an emptied
  // width edit gives 480 again.
  maxPlots_ = readUInt(*maxEdit_, maxPlots_);
  width_ = readUInt(*widthEdit_, width_);
  height_ = readUInt(*heightEdit_, height_);
  qemUserPrefBoolSet(kChartsSection, "PositioningOnDrop", upperLeft_);
  // The bounds here repeat those in the strings of ReadCurrentSettingsFromReg; change both places
  // together.
  StoreChartUInt("MaxNumPlotsShownAfterRun", maxPlots_, 0, 20);
  StoreChartUInt("PlotWidthOnDrop", width_, 240, 960);
  StoreChartUInt("PlotHeightOnDrop", height_, 180, 720);
  StoreDialogPlacement(GetHandle(), kPlacementKey);
}

// The preference set refuses a number outside its range itself; the dialog closes all the same.
void DlgChartWinAttrib::CmOk() {
  WriteCurrentSettingsToReg();
  TDialog::CmOk();
}

DialogTemplate ChartWinTemplate() {
  constexpr DWORD v = WS_VISIBLE | WS_CHILD;
  // ES_NUMBER limits typing to digits, but pasted text can still hold other characters and the
  // edit can be empty, which is why readUInt has a fallback.
  constexpr DWORD edit = v | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER;
  DialogTemplate t{kChartAttribFrame, 0, 20, 20, 200, 130, "", "DlgChartWinAttribDlg", "", 8, {}};
  // Most texts are blank because SetupWindow fills them by id. WS_GROUP on 105 opens the radio
  // pair and on IDOK ends it.
  t.items = {
      {107, "STATIC", v | SS_LEFT, 0, 7, 9, 120, 10, ""},
      {101, "EDIT", edit, 0, 135, 7, 55, 12, ""},
      {108, "STATIC", v | SS_LEFT, 0, 7, 25, 120, 10, ""},
      {102, "EDIT", edit, 0, 135, 23, 55, 12, ""},
      {109, "STATIC", v | SS_LEFT, 0, 7, 41, 120, 10, ""},
      {103, "EDIT", edit, 0, 135, 39, 55, 12, ""},
      {104, "BUTTON", v | BS_GROUPBOX, 0, 7, 56, 186, 46, ""},
      {105, "BUTTON", v | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 14, 68, 170, 12, ""},
      {106, "BUTTON", v | BS_AUTORADIOBUTTON, 0, 14, 84, 170, 12, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 45, 110, 50, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 105, 110, 50, 14, "Cancel"},
  };
  return t;
}
