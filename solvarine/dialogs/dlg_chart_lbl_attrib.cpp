/*
 * Edits the two axis label texts and the default axis and point label types, all kept as user
 * preferences. SetupWindow reads the preferences into the members and shows them in the controls.
 * OK takes the reverse path, from controls to members to preferences, and stores the window
 * placement as well. The members carry the opening values across, which matters for the point
 * label type when None is chosen.
 */
#include "solvarine/dialogs/dlg_chart_lbl_attrib.h"

#include "qem/prefs/pref_functions.h"
#include "solvarine/dialogs/chart_attrib_common.h"
#include "solvarine/dialogs/dialog_placement.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr char kPlacementKey[] = "Chart Label Attrib Dialog Position";
constexpr int kLabelLength = 127;

// Copies the preference into a std::string and frees the heap text, so callers have nothing to
// release. A null result gives def.
std::string textPref(const char* key, const char* def) {
  char* text = qemUserPrefStrGen(kChartsSection, key, def);
  std::string kept = text ? text : def;
  if (text) i_free(text);
  return kept;
}

// Text beyond kLabelLength characters is cut, as the buffer holds 127 and the terminator.
std::string editText(TEdit& edit) {
  char text[kLabelLength + 1] = {};
  edit.GetText(text, sizeof text);
  return text;
}

}  // namespace

DlgChartLblAttrib::DlgChartLblAttrib(TWindow* parent, TModule* module)
    : TDialog(parent, kChartLblTemplate, module),
      sampleEdit_(std::make_unique<TEdit>(this, 201)),
      variableEdit_(std::make_unique<TEdit>(this, 202)),
      axisName_(std::make_unique<TRadioButton>(this, 204)),
      axisNumber_(std::make_unique<TRadioButton>(this, 205)) {
  // Control ids 207 to 210 belong to points_[0] to points_[3], so the ids must stay consecutive.
  for (int i = 0; i < 4; ++i) points_[i] = std::make_unique<TRadioButton>(this, 207 + i);
}

DlgChartLblAttrib::~DlgChartLblAttrib() = default;

void DlgChartLblAttrib::ReadCurrentSettingsFromReg() {
  sampleLabel_ = textPref("AxisLabelForSmpOrientPlots", "Sample");
  variableLabel_ = textPref("AxisLabelForVarOrientPlots", "Variable");
  // The string holds default, minimum and maximum; the bounds match those passed to StoreChartUInt
  // when the value is written.
  axisType_ = qemUserPrefUIntGet(kChartsSection, "AxisLabelTypeOnDrop", "1/1/2");
  pointType_ = qemUserPrefUIntGet(kChartsSection, "PointLabelTypeOnDrop", "2/0/5");
}

void DlgChartLblAttrib::SetupWindow() {
  TDialog::SetupWindow();
  ReadCurrentSettingsFromReg();
  SetCaption(SlvGetStr(15090));
  static const int kTexts[][2] = {{211, 15199}, {212, 15198}, {203, 15091}, {204, 15092},
                                  {205, 15093}, {206, 15194}, {207, 15197}, {208, 15195},
                                  {209, 15196}, {210, 15200}, {IDOK, 14101}, {IDCANCEL, 14102}};
  for (const auto& t : kTexts) SetDlgItemText(GetHandle(), t[0], SlvGetStr(static_cast<unsigned>(t[1])));
  sampleEdit_->SetText(sampleLabel_.c_str());
  variableEdit_->SetText(variableLabel_.c_str());
  (axisType_ == 1 ? axisName_ : axisNumber_)->Check();
  if (pointType_ <= 2) points_[0]->Check();
  // Types 3, 4 and 5 check buttons 1, 2 and 3: type 4 checks points_[2], Number.
  if (pointType_ >= 3 && pointType_ <= 5) points_[pointType_ - 2]->Check();
  RestoreDialogPlacement(GetHandle(), kPlacementKey);
}

void DlgChartLblAttrib::WriteCurrentSettingsToReg() {
  sampleLabel_ = editText(*sampleEdit_);
  variableLabel_ = editText(*variableEdit_);
  // Button i stands for type i + 2, the inverse of the mapping in SetupWindow. With None checked
  // no button matches, so pointType_ still holds the earlier type for the step below: 5 becomes 2,
  // while 0 to 2 stay as they are.
  for (unsigned i = 1; i < 4; ++i)
    if (points_[i]->GetCheck() == BST_CHECKED) pointType_ = i + 2;
  // "None" keeps in mind which labels were shown before.
  if (points_[0]->GetCheck() == BST_CHECKED && pointType_ >= 3 && pointType_ <= 5) pointType_ -= 3;
  axisType_ = axisName_->GetCheck() == BST_CHECKED ? 1 : 2;
  qemUserPrefStrSet(kChartsSection, "AxisLabelForSmpOrientPlots", sampleLabel_.c_str());
  qemUserPrefStrSet(kChartsSection, "AxisLabelForVarOrientPlots", variableLabel_.c_str());
  StoreChartUInt("AxisLabelTypeOnDrop", axisType_, 1, 2);
  StoreChartUInt("PointLabelTypeOnDrop", pointType_, 0, 5);
  StoreDialogPlacement(GetHandle(), kPlacementKey);
}

void DlgChartLblAttrib::CmOk() {
  // The controls are read before the base class handles OK, while they still exist.
  WriteCurrentSettingsToReg();
  TDialog::CmOk();
}

DialogTemplate ChartLblTemplate() {
  constexpr DWORD v = WS_VISIBLE | WS_CHILD;
  constexpr DWORD edit = v | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  // Auto radio buttons clear the others of their group. WS_GROUP on 204 and on 207 starts a new
  // group, which keeps the axis choice and the point choice independent.
  constexpr DWORD radio = v | BS_AUTORADIOBUTTON;
  DialogTemplate t{kChartAttribFrame, 0, 20, 20, 220, 170, "", "DlgChartLblAttribDlg", "", 8, {}};
  t.items = {
      {211, "STATIC", v | SS_LEFT, 0, 7, 9, 90, 10, ""},
      {201, "EDIT", edit, 0, 100, 7, 110, 12, ""},
      {212, "STATIC", v | SS_LEFT, 0, 7, 25, 90, 10, ""},
      {202, "EDIT", edit, 0, 100, 23, 110, 12, ""},
      {203, "BUTTON", v | BS_GROUPBOX, 0, 7, 42, 100, 44, ""},
      {204, "BUTTON", radio | WS_GROUP | WS_TABSTOP, 0, 14, 54, 88, 12, ""},
      {205, "BUTTON", radio, 0, 14, 68, 88, 12, ""},
      {206, "BUTTON", v | BS_GROUPBOX, 0, 112, 42, 100, 100, ""},
      {207, "BUTTON", radio | WS_GROUP | WS_TABSTOP, 0, 119, 54, 88, 12, ""},
      {208, "BUTTON", radio, 0, 119, 70, 88, 12, ""},
      {209, "BUTTON", radio, 0, 119, 86, 88, 12, ""},
      {210, "BUTTON", radio, 0, 119, 102, 88, 12, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 50, 150, 50, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 120, 150, 50, 14, "Cancel"},
  };
  return t;
}
