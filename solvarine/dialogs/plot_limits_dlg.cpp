/*
 * Carries axis limits between a plot and four edits. SetupWindow reads them through access_ into
 * lower_ and upper_, and CmRestore writes those opening values into the edits. CmPreserve and
 * CmApply copy the edits' texts to and from the static Preserved, which outlives the dialog. The
 * plot itself changes only in CmOk, once readAxis has accepted both axes.
 */
#include "solvarine/dialogs/plot_limits_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "grafon/plot/point_graph.h"
#include "platform/kernel/decimal_text.h"
#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/edit_control.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "solvarine/frame/app_functions.h"

char PlotLimitsDlg::Preserved[4][PlotLimitsDlg::kTextChars] = {};

namespace {

constexpr int kRestore = 101, kXGroup = 102, kYGroup = 103, kPreserve = 104, kApply = 105;
constexpr int kXMin = 106, kXMax = 107, kYMin = 108, kYMax = 109;
constexpr int kXMinLabel = 110, kXMaxLabel = 111, kYMinLabel = 112, kYMaxLabel = 113;
// The same order as the rows of Preserved and the values in CmRestore; these share one index, so a
// change here has to be made there too.
constexpr int kEdits[4] = {kXMin, kXMax, kYMin, kYMax};
constexpr double kSmallestRange = 1e-10;

// Each function is filled in on its own, so a caller may give only one of them, and the dialog can
// call both without testing for empty ones.
PlotLimitsAccess withDefaults(PlotLimitsAccess access) {
  if (!access.get) access.get = [](RPOINT& lower, RPOINT& upper) { return SlvGetPlotLimits(lower, upper); };
  if (!access.set) access.set = [](const RPOINT& lower, const RPOINT& upper) { SlvSetPlotLimits(lower, upper); };
  return access;
}

// An edit's text up to 31 characters read as a number; false for an empty edit and for a text
// that is no number, which counts as empty.
bool readEdit(HWND dialog, int id, double& value) {
  char text[PlotLimitsDlg::kTextChars] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return *text && ReadDecimalText(text, &value);
}

}  // namespace

// A zero first character makes each text empty, so a following CmApply empties the edits.
void PlotLimitsDlg::ClearPreserved() { std::memset(Preserved, 0, sizeof Preserved); }

PlotLimitsDlg::PlotLimitsDlg(TWindow* parent, TModule* module, PlotLimitsAccess access)
    : TDialog(parent, kPlotLimitsDlgTemplate, module), access_(withDefaults(std::move(access))) {
  Responses.Command(kRestore, BN_CLICKED, [this] { CmRestore(); });
  Responses.Command(kPreserve, BN_CLICKED, [this] { CmPreserve(); });
  Responses.Command(kApply, BN_CLICKED, [this] { CmApply(); });
}

void PlotLimitsDlg::SetupWindow() {
  HWND hwnd = GetHandle();
  SetWindowText(hwnd, SlvGetStr(15320));
  const struct {
    int id;
    unsigned text;
  } texts[] = {{kXMaxLabel, 15323}, {kXMinLabel, 15324}, {kYMaxLabel, 15325}, {kYMinLabel, 15326},
               {IDOK, 14101},       {IDCANCEL, 14102},   {kRestore, 15327},   {kPreserve, 15328},
               {kApply, 15329},     {kXGroup, 15321},    {kYGroup, 15322}};
  for (const auto& t : texts) SetDlgItemText(hwnd, t.id, SlvGetStr(t.text));
  // Zeros to start from, so the edits show 0.000000 if get leaves the points untouched.
  RPOINT lower{0, 0, 0}, upper{0, 0, 0};
  access_.get(lower, upper);
  const double read[6] = {lower.x, lower.y, lower.z, upper.x, upper.y, upper.z};
  std::copy(read, read + 3, lower_);
  std::copy(read + 3, read + 6, upper_);
  CmRestore();
}

void PlotLimitsDlg::CmRestore() {
  HWND hwnd = GetHandle();
  const double values[4] = {lower_[0], upper_[0], lower_[1], upper_[1]};
  for (int k = 0; k < 4; ++k) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", values[k]);
    SetDlgItemText(hwnd, kEdits[k], text);
  }
  // Selects the whole X minimum, so that typing there replaces it.
  SendDlgItemMessage(hwnd, kXMin, EM_SETSEL, 0, -1);
}

void PlotLimitsDlg::CmPreserve() {
  for (int k = 0; k < 4; ++k) {
    char text[kTextChars] = "";
    GetDlgItemText(GetHandle(), kEdits[k], text, sizeof text);
    // An empty edit keeps the text preserved earlier: with only the X edits filled, the X texts
    // are replaced and the Y texts stay. The buffer is as long as a row of Preserved, so the whole
    // row is copied.
    if (*text) std::memcpy(Preserved[k], text, sizeof text);
  }
}

// Only the edits change; the limits reach the plot when OK is pressed. A text never preserved
// empties its edit.
void PlotLimitsDlg::CmApply() {
  for (int k = 0; k < 4; ++k) SetDlgItemText(GetHandle(), kEdits[k], Preserved[k]);
}

bool PlotLimitsDlg::readAxis(int minId, int maxId, double& low, double& high, bool& present) {
  HWND hwnd = GetHandle();
  bool haveLow = readEdit(hwnd, minId, low);
  bool haveHigh = readEdit(hwnd, maxId, high);
  present = haveLow && haveHigh;
  // A missing number is no error here and shows no message; CmOk sees it in present and keeps the
  // dialog open.
  if (!present) return true;
  // True when the two differ by no more than 1e-10, whichever is larger, so it can run before the
  // swap: 5 and 5 are refused, 5 and 5.001 pass. For large values such as 1e10 the margin vanishes
  // in double rounding and only equal numbers are refused.
  if (low - kSmallestRange <= high && high <= low + kSmallestRange) {
    MessageBox(hwnd, SlvGetStr(10048), SlvGetStr(10009), MB_OK | MB_ICONHAND);
    return false;
  }
  // Limits typed in reverse are accepted: 10 and 2 become 2 and 10.
  if (low > high) std::swap(low, high);
  return true;
}

void PlotLimitsDlg::CmOk() {
  // Starts from the opening limits, because the edits cover only x and y; z goes back to the plot
  // as it was read.
  RPOINT lower{lower_[0], lower_[1], lower_[2]}, upper{upper_[0], upper_[1], upper_[2]};
  bool xPresent = false, yPresent = false;
  // Both axes are read before either result is tested, so a too small range on each gives a
  // message for each.
  bool xFine = readAxis(kXMin, kXMax, lower.x, upper.x, xPresent);
  bool yFine = readAxis(kYMin, kYMax, lower.y, upper.y, yPresent);
  if (!xPresent || !yPresent || !xFine || !yFine) return;
  access_.set(lower, upper);
  CloseWindow(IDOK);
}

bool RegisterPlotLimitsDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP;
  constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 236, 104, "",
                   "SLV Plot Limits Dlg", "", 8, {}};
  constexpr DWORD kEdit = v | tab | WS_BORDER | ES_AUTOHSCROLL;
  // The order of the items is also the tab order: the X edits, the Y edits, then the buttons. The
  // empty texts are filled in by SetupWindow.
  t.items = {
      {kXGroup, "BUTTON", v | BS_GROUPBOX, 0, 6, 4, 110, 52, ""},
      {kXMinLabel, "STATIC", v | SS_LEFT, 0, 12, 18, 40, 9, ""},
      {kXMin, "EDIT", kEdit | WS_GROUP, 0, 54, 16, 56, 12, ""},
      {kXMaxLabel, "STATIC", v | SS_LEFT, 0, 12, 36, 40, 9, ""},
      {kXMax, "EDIT", kEdit, 0, 54, 34, 56, 12, ""},
      {kYGroup, "BUTTON", v | BS_GROUPBOX, 0, 120, 4, 110, 52, ""},
      {kYMinLabel, "STATIC", v | SS_LEFT, 0, 126, 18, 40, 9, ""},
      {kYMin, "EDIT", kEdit, 0, 168, 16, 56, 12, ""},
      {kYMaxLabel, "STATIC", v | SS_LEFT, 0, 126, 36, 40, 9, ""},
      {kYMax, "EDIT", kEdit, 0, 168, 34, 56, 12, ""},
      {kRestore, "BUTTON", v | BS_PUSHBUTTON | tab | WS_GROUP, 0, 6, 62, 50, 14, ""},
      {kPreserve, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 62, 62, 50, 14, ""},
      {kApply, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 118, 62, 50, 14, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab, 0, 62, 84, 50, 14, ""},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 124, 84, 50, 14, ""},
  };
  return RegisterDialogTemplate(module, kPlotLimitsDlgTemplate, t) != FALSE;
}
