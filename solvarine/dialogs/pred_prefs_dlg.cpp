/*
 * Edits the stored prediction preferences in two parallel groups, classification and regression. A
 * Group bundles the controls, preference keys and least window of one side, so setupGroup and
 * writeGroup serve both. SetupWindow fills the groups from the current preferences. CmOk writes
 * both back and closes only when everything was stored; a refused entry shows a message, takes the
 * focus and leaves the dialog open.
 */
#include "solvarine/dialogs/pred_prefs_dlg.h"

#include <cmath>
#include <cstdio>

#include "platform/kernel/decimal_text.h"
#include "platform/user/message_box.h"
#include "qem/algorithms/option_texts.h"
#include "qem/prefs/pref_functions.h"
#include "solvarine/dialogs/dialog_placement.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/mv_name.h"

namespace {

constexpr char kPlacementKey[] = "Prediction Prefs Dialog";
constexpr int kTextLength = 127;
// Used both for the check and as the bounds written beside the stored probability.
constexpr float kLeastProbability = 0.0001f, kMostProbability = 0.9999f;

// Strictly inside the bounds, values this close to a bound counting as the bound.
bool probabilityAccepted(float p) {
  // The margins keep float rounding from letting a bound through. 0.0001005 is only 0.0000005
  // above the lower bound and is refused, 0.000102 passes; 0.999895 is refused, 0.99985 passes.
  // NaN fails the first comparison.
  return p > kLeastProbability && std::fabs(p - kLeastProbability) > 1.2e-6f && p < kMostProbability &&
         std::fabs(p - kMostProbability) > 1e-5f;
}

// The buffer starts zeroed, so the result is an empty string if GetText writes nothing.
std::string editText(TEdit& edit) {
  char text[kTextLength + 1] = {};
  edit.GetText(text, sizeof text);
  return text;
}

// Writes the value with its bounds in one text: a window of 7 with most 1000 becomes "7/0/1000".
// The value is not compared with the bounds here.
bool storeUInt(const char* key, unsigned value, unsigned most) {
  char text[64];
  std::snprintf(text, sizeof text, "%u/%u/%u", value, 0u, most);
  return qemUserPrefUIntSet(kPredPrefsSection, key, text);
}

}  // namespace

// The initialisers follow the order of Group's members: the probability, mask and window edits,
// then the type list, the four keys and the least window. The keys name stored preferences, so
// changing one letter would address a different entry.
PredPrefsDlg::PredPrefsDlg(TWindow* parent, TModule* module)
    : TDialog(parent, kPredPrefsTemplate, module),
      clas_{std::make_unique<TEdit>(this, 102),
            std::make_unique<TEdit>(this, 105),
            std::make_unique<TEdit>(this, 110),
            std::make_unique<TComboBox>(this, 104),
            "Classfication Probability",
            "Classfication Adjust Type",
            "Classfication Adjust Mask Var",
            "Classfication Adjust Window",
            1},
      regr_{std::make_unique<TEdit>(this, 107),
            std::make_unique<TEdit>(this, 109),
            std::make_unique<TEdit>(this, 111),
            std::make_unique<TComboBox>(this, 108),
            "Regression Probability",
            "Regression Adjust Type",
            "Regression Adjust Mask Var",
            "Regression Adjust Window",
            3},
      mean_(std::make_unique<TCheckBox>(this, 112)),
      augment_(std::make_unique<TCheckBox>(this, 103)) {}

PredPrefsDlg::~PredPrefsDlg() = default;

void PredPrefsDlg::SetupWindow() {
  TDialog::SetupWindow();
  SetCaption(SlvGetStr(15430));
  static const int kTexts[][2] = {{101, 15436}, {115, 15431}, {119, 15433}, {120, 15435}, {121, 15434},
                                  {112, 15438}, {103, 15443}, {106, 15437}, {122, 15439}, {124, 15440},
                                  {125, 15442}, {126, 15441}, {IDOK, 14101}, {IDCANCEL, 14102}};
  for (const auto& t : kTexts) SetDlgItemText(GetHandle(), t[0], SlvGetStr(static_cast<unsigned>(t[1])));
  // Only a successful OK stores the placement, so after Cancel the next opening uses the one
  // stored before.
  RestoreDialogPlacement(GetHandle(), kPlacementKey);
  SetupClasControls();
  SetupRegrControls();
}

void PredPrefsDlg::setupGroup(Group& group, double probability, unsigned type, MvName* mask, unsigned window) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", probability);
  group.probability->SetText(text);
  group.mask->SetText(mask && mask->Text() ? mask->Text() : "");
  // Comes after the last read of the name's text; mask is not used again below.
  if (mask) mask->Shake();
  // The setup methods are public and may run again; without this the types would be listed twice.
  group.type->ClearList();
  for (unsigned t = MvADJUST_NONE; t <= MvADJUST_PIECEWISE; ++t) {
    char* name = GetAdjustTypeText(static_cast<MvADJUST>(t));
    // A type without a name still gets an entry, so that list positions stay in step with the
    // MvADJUST values; writeGroup takes the selected position as the type. The name is an array
    // owned here and is deleted in each round.
    group.type->AddString(name ? name : "");
    delete[] name;
  }
  group.type->SetSelIndex(static_cast<int>(type));
  // Kept for writeGroup, which stores this window again when the type is not piecewise.
  group.openedWindow = window;
  std::snprintf(text, sizeof text, "%u", window);
  group.window->SetText(text);
}

void PredPrefsDlg::SetupClasControls() {
  setupGroup(clas_, GetPdtClassificationProb(), GetPdtClassificationAdjustType(),
             GetPdtClassificationAdjustMaskVarName(), GetPdtClassificationAdjustWindow());
  mean_->SetCheck(GetClassificationMeanChoice() ? BST_CHECKED : BST_UNCHECKED);
  augment_->SetCheck(GetPdtClassificationAugmentChoice() ? BST_CHECKED : BST_UNCHECKED);
}

void PredPrefsDlg::SetupRegrControls() {
  setupGroup(regr_, GetPdtRegressionProb(), GetPdtRegressionAdjustType(), GetPdtRegressionAdjustMaskVarName(),
             GetPdtRegressionAdjustWindow());
}

// Returns false in each case, so that writeGroup can show the message and leave in one statement.
bool PredPrefsDlg::refuse(TEdit& edit) {
  MessageBox(GetHandle(), SlvGetStr(10031), SlvGetStr(10009), MB_OK | MB_ICONEXCLAMATION);
  edit.SetFocus();
  edit.SetSelection(0, -1);
  return false;
}

// Writes in the order probability, window, type, mask. The window is checked after the probability
// has been stored, so refusing it leaves the new probability in place and the remaining entries
// unwritten.
bool PredPrefsDlg::writeGroup(Group& group) {
  float probability = 0;
  if (!ReadDecimalText(editText(*group.probability).c_str(), &probability) || !probabilityAccepted(probability))
    return refuse(*group.probability);
  char text[96];
  std::snprintf(text, sizeof text, "%f/%f/%f", static_cast<double>(probability),
                static_cast<double>(kLeastProbability), static_cast<double>(kMostProbability));
  bool stored = qemUserPrefFloatSet(kPredPrefsSection, group.probabilityKey, text);
  int selected = group.type->GetSelIndex();
  // No selection gives a negative index, which counts as type 0.
  unsigned type = selected < 0 ? 0u : static_cast<unsigned>(selected);
  unsigned window = group.openedWindow;
  // The window edit is read only for the piecewise type; otherwise its text is ignored, whatever
  // it holds. The least window is 1 for classification and 3 for regression, so 2 is refused only
  // for regression.
  if (type == MvADJUST_PIECEWISE &&
      (!ReadDecimalText(editText(*group.window).c_str(), &window) || window < group.leastWindow))
    return refuse(*group.window);
  // An even window moves up to the next odd number: 4 becomes 5, while 5 stays. This also applies
  // to the window kept from opening.
  if (window % 2 == 0) ++window;
  // The call stands before "&& stored", so the later entries are still written after one fails.
  stored = storeUInt(group.windowKey, window, 1000) && stored;
  stored = storeUInt(group.typeKey, type, 4) && stored;
  return qemUserPrefStrSet(kPredPrefsSection, group.maskKey, editText(*group.mask).c_str()) && stored;
}

bool PredPrefsDlg::WriteOutCRegistryEntries() {
  // After a refusal the two switches are not written either.
  if (!writeGroup(clas_)) return false;
  // Each result goes into its own variable, so the second switch is written even if the first
  // fails.
  bool mean = qemUserPrefBoolSet(kPredPrefsSection, "Classification Category Mean for Adjust No=0, Yes=1",
                                 mean_->GetCheck() == BST_CHECKED);
  bool augment = qemUserPrefBoolSet(kPredPrefsSection, "Classification Augment Sample Resid No=0, Yes=1",
                                    augment_->GetCheck() == BST_CHECKED);
  return mean && augment;
}

bool PredPrefsDlg::WriteOutRRegistryEntries() { return writeGroup(regr_); }

void PredPrefsDlg::CmOk() {
  // Both groups are written before either result is tested, so a refused classification entry does
  // not keep the regression group from being stored, and each group can show its own message.
  bool clas = WriteOutCRegistryEntries();
  bool regr = WriteOutRRegistryEntries();
  if (!clas || !regr) return;
  StoreDialogPlacement(GetHandle(), kPlacementKey);
  TDialog::CmOk();
}

DialogTemplate PredPrefsTemplate() {
  constexpr DWORD v = WS_VISIBLE | WS_CHILD;
  constexpr DWORD edit = v | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  constexpr DWORD combo = v | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
  constexpr DWORD check = v | BS_AUTOCHECKBOX | WS_TABSTOP;
  DialogTemplate t{WS_POPUP | 0x00C00000 | 0x00080000 | DS_MODALFRAME, 0, 20, 20, 330, 170, "",
                   "Prediction Prefs Dialog", "", 8, {}};
  // The texts given here for the group boxes and buttons are replaced in SetupWindow. A combo
  // box's height of 70 includes its opened list.
  t.items = {
      {101, "BUTTON", v | BS_GROUPBOX, 0, 5, 5, 155, 140, "Classification"},
      {115, "STATIC", v | SS_LEFT, 0, 12, 20, 70, 10, ""},
      {102, "EDIT", edit, 0, 85, 18, 68, 12, ""},
      {116, "STATIC", v | SS_LEFT, 0, 12, 122, 140, 10, ""},
      {120, "STATIC", v | SS_LEFT, 0, 12, 36, 70, 10, ""},
      {104, "COMBOBOX", combo, 0, 85, 34, 68, 70, ""},
      {119, "STATIC", v | SS_LEFT, 0, 12, 52, 70, 10, ""},
      {105, "EDIT", edit, 0, 85, 50, 68, 12, ""},
      {121, "STATIC", v | SS_LEFT, 0, 12, 68, 70, 10, ""},
      {110, "EDIT", edit, 0, 85, 66, 68, 12, ""},
      {112, "BUTTON", check, 0, 12, 86, 140, 12, ""},
      {103, "BUTTON", check, 0, 12, 104, 140, 12, ""},
      {106, "BUTTON", v | BS_GROUPBOX, 0, 170, 5, 155, 140, "Regression"},
      {122, "STATIC", v | SS_LEFT, 0, 177, 20, 70, 10, ""},
      {107, "EDIT", edit, 0, 250, 18, 68, 12, ""},
      {123, "STATIC", v | SS_LEFT, 0, 177, 122, 140, 10, ""},
      {125, "STATIC", v | SS_LEFT, 0, 177, 36, 70, 10, ""},
      {108, "COMBOBOX", combo, 0, 250, 34, 68, 70, ""},
      {124, "STATIC", v | SS_LEFT, 0, 177, 52, 70, 10, ""},
      {109, "EDIT", edit, 0, 250, 50, 68, 12, ""},
      {126, "STATIC", v | SS_LEFT, 0, 177, 68, 70, 10, ""},
      {111, "EDIT", edit, 0, 250, 66, 68, 12, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 110, 150, 50, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 170, 150, 50, 14, "Cancel"},
  };
  return t;
}
