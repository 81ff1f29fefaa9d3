/*
 * Collects the choices for picking the best variables or samples and keeps the dialog open until
 * they fit the exclusion set. SetupWindow fills the controls from language texts, workspace lists
 * and stored preferences. While the dialog is open, the list and radio handlers copy selections
 * into members, but edits and check boxes are read only on OK. CmOk runs a chain of checks that
 * stops at the first failure, then stores the settings. The caller afterwards turns the members
 * into option records through the Gen methods, so those are meaningful once OK has succeeded.
 */
#include "solvarine/dialogs/sel_best_dlg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "interfaces/ranking.h"
#include "platform/kernel/decimal_text.h"
#include "platform/owl/buttons.h"
#include "platform/owl/combo_box.h"
#include "platform/owl/edit.h"
#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog_template.h"
#include "platform/user/edit_control.h"
#include "platform/user/message_box.h"
#include "platform/user/static_control.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {
constexpr const char* kTemplate = "SELECT_BEST_DLG";
constexpr const char* kSection = "Select Utility";
// These ids tie the template items to the control objects and to the handlers, so a changed id
// must stay the same in the three places.
constexpr int kComplement = 199, kMethod = 200, kSets = 201, kSetLabel = 202, kMethodLabel = 203, kSlatzGroup = 204,
              kHiLabel = 205, kHi = 206, kLoLabel = 207, kLo = 208, kRatios = 209, kLimitGroup = 210, kByNumber = 211,
              kByPercent = 212, kLimit = 213, kCalLabel = 214, kValid = 215, kValLabel = 216, kClassLabel = 217,
              kClasses = 218;
// A class value at or above this bound counts as missing in checkSetAndClass.
constexpr float kMissing = 1e38f;

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  // vsnprintf cuts the result at 511 characters. The longest numbers printed here, the float
  // bounds with about 46 characters each, fit easily.
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// A language text with one %s filled.
std::string langWith(unsigned number, const char* value) {
  // A missing language text falls back to a bare "%s", so the value itself becomes the message. A
  // text without "%s" is returned as it is and the value is dropped.
  std::string pattern = SlvGetStr(number) ? SlvGetStr(number) : "%s";
  size_t at = pattern.find("%s");
  return at == std::string::npos ? pattern : pattern.replace(at, 2, value);
}

// Copies the bit pattern and does no numeric conversion: 0.5f gives 0x3F000000, not 0. memcpy
// avoids the undefined behaviour of reading a float through an integer pointer.
uint32_t floatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The buffer starts as an empty string, so an edit that yields nothing gives empty text to the
// number parser.
std::string editText(TEdit& edit) {
  char text[64] = "";
  edit.GetText(text, sizeof text);
  return text;
}
}  // namespace

// The position in these tables is the method number held in method_, stored in the preferences and
// passed on in the option records. Tests such as method_ == 3 for Slatz and method_ == 4 for
// Duplex depend on the order, so entries can't be moved freely.
const char SelBestDlg::MethNameVar[4][kMethodNameSize] = {"Std Dev Rank", "Fisher Weight", "Variance Weight", "Slatz"};
const char SelBestDlg::MethNameSmp[5][kMethodNameSize] = {"Kennard-Stone", "Orthogonal Leverage", "PCA Hypergrid",
                                                          "Random", "Duplex"};

// Any non-zero mode is normalised to 1. The mode stays fixed for the life of the dialog and
// decides which method table the numbers in method_ refer to.
SelBestDlg::SelBestDlg(int varSelectMode, TWindow* parent, TModule* module)
    : TDialog(parent, kTemplate, module),
      varMode_(varSelectMode ? 1 : 0),
      methods_(std::make_unique<TComboBox>(this, kMethod)),
      sets_(std::make_unique<TComboBox>(this, kSets)),
      classes_(std::make_unique<TComboBox>(this, kClasses)),
      limit_(std::make_unique<TEdit>(this, kLimit)),
      valid_(std::make_unique<TEdit>(this, kValid)),
      hi_(std::make_unique<TEdit>(this, kHi)),
      lo_(std::make_unique<TEdit>(this, kLo)),
      byNumber_(std::make_unique<TRadioButton>(this, kByNumber)),
      byPercent_(std::make_unique<TRadioButton>(this, kByPercent)),
      ratios_(std::make_unique<TCheckBox>(this, kRatios)),
      complementBox_(std::make_unique<TCheckBox>(this, kComplement)) {
  // These handlers keep the members in step with the lists and radio buttons, so the checks can
  // read members instead of asking the controls again.
  Responses.Command(kMethod, CBN_SELCHANGE, [this] { AlgTypeChanged(); });
  Responses.Command(kSets, CBN_SELCHANGE, [this] { ExclusionSetChanged(); });
  Responses.Command(kClasses, CBN_SELCHANGE, [this] { CVarNameChanged(); });
  Responses.Command(kByNumber, BN_CLICKED, [this] { LimitTypeChanged(0); });
  Responses.Command(kByPercent, BN_CLICKED, [this] { LimitTypeChanged(1); });
}

// Defined here because the header only forward-declares the control classes, and unique_ptr needs
// the complete types to delete them.
SelBestDlg::~SelBestDlg() = default;

// The order matters: restoreSettings selects a line in the method list and reads noClassVar_, both
// prepared by fillLists, and the visibility depends on the method it restores.
void SelBestDlg::SetupWindow() {
  setTexts();
  fillLists();
  restoreSettings();
  AdjustControlVisibility();
  WINDOWPLACEMENT place{};
  // Win32 requires the length to be set before the structure is passed to GetWindowPlacement.
  place.length = sizeof place;
  // A key not yet stored takes the placement passed in as its default.
  GetWindowPlacement(GetHandle(), &place);
  if (qemUserPrefWindPlaceGet("Solvarine", "Select Best Dialog", &place)) SetWindowPlacement(GetHandle(), &place);
}

void SelBestDlg::setTexts() {
  HWND h = GetHandle();
  SetCaption(SlvGetStr(IsVarSelectMode() ? 15500 : 15501));
  SetDlgItemText(h, kMethodLabel, SlvGetStr(15506));
  SetDlgItemText(h, kSetLabel, SlvGetStr(15504));
  SetDlgItemText(h, IDOK, SlvGetStr(14101));
  SetDlgItemText(h, IDCANCEL, SlvGetStr(14102));
  SetDlgItemText(h, kRatios, "Remove duplicate ratios");
  SetDlgItemText(h, kLimitGroup, SlvGetStr(15508));
  SetDlgItemText(h, kByNumber, SlvGetStr(15510));
  SetDlgItemText(h, kByPercent, SlvGetStr(15509));
  SetDlgItemText(h, kComplement, "Create complement set");
  // Neither check box is kept in the preferences, so a new dialog starts from the member defaults:
  // duplicate ratios removed, no complement set.
  ratios_->SetCheck(filterNames_ ? BST_CHECKED : BST_UNCHECKED);
  complementBox_->SetCheck(complement_ ? BST_CHECKED : BST_UNCHECKED);
}

// Fills the three lists and sets the members to match the first lines, because the change handlers
// have not run yet at this point.
void SelBestDlg::fillLists() {
  Buffer<ULONG>* handles = qemXSMGenHXclEnum(false);
  for (UINT k = 0; handles && k < handles->Size(); ++k) {
    // The buffer's indexes start at Begin(), which need not be 0, so k is used as an offset from
    // it.
    const char* name = qemXSMXclName((*handles)[handles->Begin() + static_cast<INT>(k)]);
    if (name) sets_->AddString(name);
  }
  delete handles;
  // With no exclusion set the name stays empty, and checkSetAndClass then refuses OK.
  if (sets_->GetCount() > 0) {
    sets_->SetSelIndex(0);
    xclName_ = sets_->GetString(0);
  }
  classes_->AddString("None");
  MvNames* names = qemGenMainClassNames();
  // Remembered so that methods needing a class variable can be turned down both when restoring and
  // when the user picks one.
  noClassVar_ = names == nullptr;
  for (ULONG k = 0; names && k < names->Size(); ++k) classes_->AddString(names->Ref(names->GetBaseIndex() + k));
  if (names) names->Shake();
  classes_->SetSelIndex(0);
  classVarName_ = "None";
  if (IsVarSelectMode())
    for (const char* m : MethNameVar) methods_->AddString(m);
  else
    for (const char* m : MethNameSmp) methods_->AddString(m);
}

// Preference texts have the form value/low/high, so "25/1/99" means 25 by default within 1 to 99.
// Values that can't be used are replaced by defaults before they reach the members and controls.
void SelBestDlg::restoreSettings() {
  const unsigned count = IsVarSelectMode() ? 4 : 5;
  ULONG m = IsVarSelectMode() ? qemUserPrefUIntGet(kSection, "Variable method", "0/0/3")
                              : qemUserPrefUIntGet(kSection, "Sample method", "0/0/4");
  // A stored number beyond the table falls back to the first method, which keeps the list
  // selection and the method tests within range.
  method_ = m < count ? static_cast<unsigned>(m) : 0;
  // ClassVarIsRequired reads method_, so this test has to follow the assignment above. Method 0
  // needs no class variable in either mode.
  if (ClassVarIsRequired() && noClassVar_) method_ = 0;
  methods_->SetSelIndex(static_cast<int>(method_));
  ULONG type = qemUserPrefUIntGet(kSection, "Limit Type", "0/0/1");
  // 1 means by percent; any other value is treated as by number.
  limitType_ = type == 1 ? 1 : 0;
  (limitType_ ? byPercent_ : byNumber_)->Check();
  (limitType_ ? byNumber_ : byPercent_)->Uncheck();
  ULONG value = qemUserPrefUIntGet(kSection, "Limit Value", "25/1/99");
  limitValue_ = value == kPrefUIntFailed ? 25 : static_cast<unsigned>(value);
  ULONG second = qemUserPrefUIntGet(kSection, "Duplex Limit Value2", "0/0/0");
  validation_ = second == kPrefUIntFailed ? 0 : static_cast<unsigned>(second);
  limit_->SetText(format("%u", limitValue_).c_str());
  valid_->SetText(format("%u", validation_).c_str());
  // In sample mode the cutoffs keep their member defaults of 0.5 and 0.25, which still fill the
  // hidden edits.
  if (IsVarSelectMode()) {
    float hi = qemUserPrefFloatGet(kSection, "Slatz Hi", "0.5/0.5/0.5");
    float lo = qemUserPrefFloatGet(kSection, "Slatz Lo", "0.25/0.25/0.25");
    slatzHi_ = hi == kPrefsNoFloat ? 0.5f : hi;
    slatzLo_ = lo == kPrefsNoFloat ? 0.25f : lo;
  }
  // In variable mode OK reads the cutoffs back from this text, so four decimals is the precision
  // that survives: a stored 0.33333 is shown and then accepted as 0.3333.
  hi_->SetText(format("%.4f", static_cast<double>(slatzHi_)).c_str());
  lo_->SetText(format("%.4f", static_cast<double>(slatzLo_)).c_str());
}

// Written with ranges every accepted value lies in, so the next opening shows what passed.
void SelBestDlg::storeSettings() {
  // Each mode remembers its method under its own key, since the same number names different
  // methods. The limit type and value are shared between the modes.
  if (IsVarSelectMode())
    qemUserPrefUIntSet(kSection, "Variable method", format("%u/0/3", method_).c_str());
  else
    qemUserPrefUIntSet(kSection, "Sample method", format("%u/0/4", method_).c_str());
  qemUserPrefUIntSet(kSection, "Limit Type", format("%u/0/1", limitType_).c_str());
  // A limit by number may be far above 99, so the upper bound written is the largest 32-bit
  // unsigned value, not the 99 used for percentages.
  qemUserPrefUIntSet(kSection, "Limit Value", format("%u/1/4294967295", limitValue_).c_str());
  // The lower bound is 0 because the validation value can still be 0 when the method isn't Duplex.
  qemUserPrefUIntSet(kSection, "Duplex Limit Value2", format("%u/0/4294967295", validation_).c_str());
  if (!IsVarSelectMode()) return;
  // Slightly below the largest finite float, so the printed bounds still fit a float when read
  // back.
  constexpr double kBound = 3.402823e38;
  qemUserPrefFloatSet(kSection, "Slatz Hi", format("%f/%f/%f", static_cast<double>(slatzHi_), -kBound, kBound).c_str());
  qemUserPrefFloatSet(kSection, "Slatz Lo", format("%f/%f/%f", static_cast<double>(slatzLo_), -kBound, kBound).c_str());
}

// With a text given, hiding also clears the control and showing sets the text again. Without one,
// the control's content is left alone, so values in hidden edits survive a change of method.
void SelBestDlg::show(int id, bool shown, const char* text) {
  HWND item = GetDlgItem(GetHandle(), id);
  if (!item) return;
  if (text) SetWindowText(item, shown ? text : "");
  ShowWindow(item, shown ? SW_SHOW : SW_HIDE);
}

// Derives the whole layout from the mode and method_, so it can be called after any change of
// method without knowing what was visible before.
void SelBestDlg::AdjustControlVisibility() {
  // The mode has to be tested too: method 3 is Slatz for variables but Random for samples, where
  // it brings up the complement box instead.
  const bool slatz = IsVarSelectMode() && method_ == 3;
  for (int id : {kSlatzGroup, kHi, kLo, kRatios}) show(id, slatz);
  show(kHiLabel, slatz, SlvGetStr(15503));
  show(kLoLabel, slatz, SlvGetStr(15502));
  // Sample methods may use a class variable, so the list is offered for all of them. Among the
  // variable methods only Fisher Weight and Variance Weight show it.
  const bool classVar = !IsVarSelectMode() || ClassVarIsRequired();
  show(kClasses, classVar);
  show(kClassLabel, classVar, SlvGetStr(15505));
  show(kComplement, !IsVarSelectMode() && method_ == 3);
  const bool duplex = IsDuplexMethod();
  show(kValid, duplex);
  // These two labels are emptied instead of hidden, so they take up no visible space outside
  // Duplex.
  SetDlgItemText(GetHandle(), kCalLabel, duplex ? "Calibration set" : "");
  SetDlgItemText(GetHandle(), kValLabel, duplex ? "Validation set" : "");
  for (int id : {kLimitGroup, kByNumber, kByPercent, kLimit}) show(id, true);
}

// Takes over the selected method, with no selection counting as the first one. A method that needs
// a class variable is undone at once when the workspace has none.
void SelBestDlg::AlgTypeChanged() {
  int selected = methods_->GetSelIndex();
  method_ = selected > 0 ? static_cast<unsigned>(selected) : 0;
  if (ClassVarIsRequired() && noClassVar_) {
    // The member and the list are reset together; otherwise the list would show one method while
    // the checks and the layout used another.
    method_ = 0;
    methods_->SetSelIndex(0);
    MessageBox(GetHandle(), "The selected method requires a class variable but none exists.", SlvGetStr(10009),
               MB_OK | MB_ICONEXCLAMATION);
  }
  AdjustControlVisibility();
}

void SelBestDlg::CVarNameChanged() {
  int selected = classes_->GetSelIndex();
  classVarInx_ = selected > 0 ? static_cast<unsigned>(selected) : 0;
  classVarName_ = selected >= 0 ? classes_->GetString(selected) : "None";
}

// No selection leaves an empty name, which checkSetAndClass rejects on OK.
void SelBestDlg::ExclusionSetChanged() {
  int selected = sets_->GetSelIndex();
  xclName_ = selected >= 0 ? sets_->GetString(selected) : "";
}

// The number in the edit isn't converted: 25 samples becomes 25 percent. Its range is judged
// against the new type on OK.
void SelBestDlg::LimitTypeChanged(int type) { limitType_ = type == 1 ? 1 : 0; }

// Always returns false, so a check can report and fail in one return statement. A focus of 0
// leaves the keyboard focus where it is.
bool SelBestDlg::warn(const std::string& text, int focus) {
  MessageBox(GetHandle(), text.c_str(), SlvGetStr(10009), MB_OK | MB_ICONEXCLAMATION);
  if (focus)
    if (HWND item = GetDlgItem(GetHandle(), focus)) SetFocus(item);
  return false;
}

// Runs first because the later checks look up the set by name and use the class variable index.
bool SelBestDlg::checkSetAndClass() {
  if (xclName_.empty()) return warn(langWith(20050, "The exclusion set name "), kSets);
  if (ClassVarIsRequired() && classVarInx_ == 0)
    return warn(langWith(20000, "This method requires a class variable."), kClasses);
  // Zero also covers methods that can't use a class variable, so a leftover choice in the hidden
  // list isn't tested.
  if (GetClassVarInx() == 0) return true;
  Vector* values = qemGenCVarFromXclSet(xclName_.c_str(), GetClassVarInx());
  bool missing = false;
  // Vector elements count from 1. The loop ends at the first missing value, since one is enough to
  // refuse the variable.
  for (ULONG r = 1; values && r <= values->Size() && !missing; ++r) missing = values->Get(r) >= kMissing;
  if (values) values->Shake();
  return missing ? warn(langWith(20000, "The class variable contains missing values."), kClasses) : true;
}

// Parses the edits straight into the members. If a later edit fails, the earlier members already
// hold the new numbers, which does no harm while the dialog stays open because the next OK reads
// them again.
bool SelBestDlg::checkNumbers() {
  if (!ReadDecimalText(editText(*limit_).c_str(), &limitValue_)) return warn(SlvGetStr(15507), kLimit);
  // The validation edit is read for Duplex only; with other methods validation_ keeps its restored
  // value.
  if (IsDuplexMethod() && !ReadDecimalText(editText(*valid_).c_str(), &validation_)) return warn(SlvGetStr(15507), kValid);
  if (!IsVarSelectMode()) return true;
  // In variable mode both cutoffs must parse whichever method is chosen; while hidden, the edits
  // still hold their last text.
  if (!ReadDecimalText(editText(*hi_).c_str(), &slatzHi_)) return warn(SlvGetStr(15507), kHi);
  if (!ReadDecimalText(editText(*lo_).c_str(), &slatzLo_)) return warn(SlvGetStr(15507), kLo);
  return true;
}

// Both bounds are inclusive. If hi is below lo, as for a set too small to choose from, no value
// passes and the message shows the two bounds.
bool SelBestDlg::checkRange(unsigned value, unsigned lo, unsigned hi, const char* name) {
  if (value >= lo && value <= hi) return true;
  std::string pattern = SlvGetStr(20024) ? SlvGetStr(20024) : "%s %u %u";
  size_t at = pattern.find("%s");
  std::string filled = at == std::string::npos ? pattern : pattern.replace(at, 2, name);
  // Each pass replaces the first "%u" still present, so the low bound fills the first and the high
  // bound the second. With 1 and 99 the pattern "%u %u" becomes "1 99".
  for (unsigned bound : {lo, hi}) {
    size_t u = filled.find("%u");
    if (u != std::string::npos) filled.replace(u, 2, format("%u", bound));
  }
  return warn(filled, kLimit);
}

// Needs the numbers parsed by checkNumbers. Duplex checks each part and then the sum, and && stops
// at the first failure so that one message appears.
bool SelBestDlg::checkRanges() {
  // Added in 64 bits and then capped, because in 32 bits 4294967295 + 2 would wrap to 1 and hide
  // an excessive sum.
  const unsigned long long sum = static_cast<unsigned long long>(limitValue_) + validation_;
  const unsigned sumShown = sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(sum);
  if (limitType_ == 1) {
    if (!IsDuplexMethod()) return checkRange(limitValue_, 1, 99, "Percent value ");
    // The two shares may use up the whole set: 60 and 40 percent pass with a sum of 100, while 60
    // and 50 fail with 110.
    return checkRange(limitValue_, 1, 99, "Calibration Percent value ") &&
           checkRange(validation_, 1, 99, "Validation Percent value ") &&
           checkRange(sumShown, 1, 100, "Sum of Calibration & Validation Percent ");
  }
  ULONG total = IsVarSelectMode() ? SlvGetXclSetXVarTotal(xclName_.c_str()) : SlvGetXclSetSmplTotal(xclName_.c_str());
  // At least one item must stay unpicked, so a set of 10 allows 2 to 9. An empty set gives 0
  // instead of wrapping around to a huge bound.
  const unsigned n = total ? static_cast<unsigned>(total - 1) : 0;
  if (!IsDuplexMethod()) return checkRange(limitValue_, 2, n, "Number value");
  // The sum has the same upper bound as each part: with 10 samples, 5 and 4 pass, while 5 and 5
  // fail.
  return checkRange(limitValue_, 2, n, "Calibration value ") && checkRange(validation_, 2, n, "Validation value ") &&
         checkRange(sumShown, 2, n, "Sum of Calibration & Validation ");
}

// Makes sure that Duplex gets at least two calibration and two validation samples, even from the
// smallest class when a class variable is used.
bool SelBestDlg::checkSamples() {
  if (IsVarSelectMode()) return true;
  ULONG size = 0;
  int classValue = 0;
  if (GetClassVarInx() != 0) {
    Matrix* info = qemGenXclSetClassInfo(xclName_.c_str(), GetClassVarInx());
    if (!info) return false;
    info->AddRef();
    // Finds the smallest class: column 1 holds the class value and column 2 its sample count. The
    // first row seeds the minimum, and among equal counts the first class is the one named in the
    // message.
    for (ULONG r = 1; r <= info->GetRows(); ++r)
      if (r == 1 || static_cast<ULONG>(info->Get(2, r)) < size) {
        size = static_cast<ULONG>(info->Get(2, r));
        classValue = static_cast<int>(info->Get(1, r));
      }
    info->Release();
  } else {
    size = SlvGetXclSetSmplTotal(xclName_.c_str());
  }
  if (!IsDuplexMethod()) return true;
  // A percentage is taken of the smallest class, or of the whole set without a class variable, and
  // rounded down: 25 percent of 10 gives 2 and passes, 15 percent gives 1 and fails. A limit by
  // number is used as it stands.
  auto count = [&](unsigned value) {
    return limitType_ == 1 ? static_cast<int>(std::floor(value * 0.01 * size)) : static_cast<int>(value);
  };
  const int cal = count(limitValue_), val = count(validation_);
  const bool withClass = GetClassVarInx() != 0;
  // By number, checkRanges has already demanded at least 2 for both parts, so it is small
  // percentages that end up here.
  if (val < 2)
    return warn(withClass ? format("At least %i samples are required for DUPLEX Val but Class %i contains only %i.", 2,
                                   classValue, val)
                          : format("At least %i samples are required for DUPLEX Val.", 2),
                kLimit);
  if (cal < 2)
    return warn(withClass ? format("At least %i samples are required for DUPLEX Cal but Class %i contains only %i.", 2,
                                   classValue, cal)
                          : format("At least %i samples are required for DUPLEX Cal.", 2),
                kLimit);
  return true;
}

// Applies in both modes, since picking samples also needs at least two X variables in the set. No
// edit is to blame, so the focus isn't moved.
bool SelBestDlg::checkVariables() {
  if (SlvGetXclSetXVarTotal(xclName_.c_str()) > 1) return true;
  return warn(format("At least %i vars are needed.", 2), 0);
}

// The checks depend on their order: the set must be known before it is measured, and checkNumbers
// must fill the members that the range and sample checks use. A failed check returns with the
// dialog open and nothing stored.
void SelBestDlg::CmOk() {
  if (!checkSetAndClass() || !checkNumbers() || !checkRanges() || !checkSamples() || !checkVariables()) return;
  filterNames_ = ratios_->GetCheck() == BST_CHECKED;
  complement_ = complementBox_->GetCheck() == BST_CHECKED;
  storeSettings();
  WINDOWPLACEMENT place{};
  place.length = sizeof place;
  // The placement is saved on OK only, and before the base class call, while the window handle is
  // still in use.
  if (GetWindowPlacement(GetHandle(), &place)) qemUserPrefWindPlaceSet("Solvarine", "Select Best Dialog", place);
  TDialog::CmOk();
}

// The cutoffs stay 0 for methods other than Slatz. For Slatz they travel as float bit patterns, so
// the receiver must reinterpret the bits and not read them as whole numbers.
udtVariableSelectOptions* SelBestDlg::GenXVarSelOptions() const {
  auto* options = new udtVariableSelectOptions{method_, limitValue_, limitType_, 0, 0};
  if (method_ == 3) {
    options->slatzHi = floatBits(slatzHi_);
    options->slatzLo = floatBits(slatzLo_);
  }
  return options;
}

// validation_ is passed for every sample method, but only Duplex has it read from its edit and
// range-checked.
udtSampleSelectOptions* SelBestDlg::GenSmpSelOptions() const {
  return new udtSampleSelectOptions{method_, limitValue_, limitType_, validation_, 0};
}

MvName* SelBestDlg::GenXclSetName() const { return new MvName(xclName_.c_str(), 0); }

unsigned SelBestDlg::GetClassVarInx() const { return MethodCannotUseClassVar() ? 0 : classVarInx_; }

bool RegisterSelBestDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, caption = 0x00C00000, sysMenu = 0x00080000, tab = WS_TABSTOP;
  constexpr DWORD edit = WS_BORDER | ES_AUTOHSCROLL | tab, combo = CBS_DROPDOWNLIST | WS_VSCROLL | tab;
  // The caption and the item texts here are placeholders for the most part; setTexts and
  // AdjustControlVisibility replace them from the language texts.
  DialogTemplate t{WS_POPUP | caption | sysMenu | DS_MODALFRAME, 0, 30, 30, 262, 196, "<see LS>", "Select Best Dialog",
                   "", 8, {}};
  // Windows takes the tab order from the order of the items, and WS_GROUP marks where arrow-key
  // groups begin. The two radio buttons must stay adjacent, with the limit edit opening the next
  // group, for automatic exclusion to work between just those two.
  t.items = {
      {kSetLabel, "STATIC", v | SS_LEFT, 0, 7, 7, 120, 9, "Exclusion Set:"},
      {kSets, "COMBOBOX", v | combo | WS_GROUP, 0, 7, 18, 120, 80, ""},
      {kMethodLabel, "STATIC", v | SS_LEFT, 0, 135, 7, 120, 9, "Method:"},
      {kMethod, "COMBOBOX", v | combo, 0, 135, 18, 120, 80, ""},
      {kClassLabel, "STATIC", v | SS_LEFT, 0, 7, 36, 120, 9, "Class Variable:"},
      {kClasses, "COMBOBOX", v | combo, 0, 7, 47, 120, 80, ""},
      {kLimitGroup, "BUTTON", v | BS_GROUPBOX, 0, 7, 66, 120, 80, "Limit"},
      {kByNumber, "BUTTON", v | BS_AUTORADIOBUTTON | WS_GROUP | tab, 0, 13, 78, 108, 10, "Limit By Number"},
      {kByPercent, "BUTTON", v | BS_AUTORADIOBUTTON, 0, 13, 90, 108, 10, "Limit By Percent"},
      {kCalLabel, "STATIC", v | SS_LEFT, 0, 13, 104, 60, 9, ""},
      {kLimit, "EDIT", v | edit | WS_GROUP, 0, 75, 103, 46, 12, ""},
      {kValLabel, "STATIC", v | SS_LEFT, 0, 13, 122, 60, 9, ""},
      {kValid, "EDIT", v | edit, 0, 75, 121, 46, 12, ""},
      {kSlatzGroup, "BUTTON", v | BS_GROUPBOX, 0, 135, 36, 120, 70, "Slatz Cutoffs"},
      {kHiLabel, "STATIC", v | SS_LEFT, 0, 141, 50, 50, 9, ""},
      {kHi, "EDIT", v | edit | WS_GROUP, 0, 195, 49, 54, 12, ""},
      {kLoLabel, "STATIC", v | SS_LEFT, 0, 141, 68, 50, 9, ""},
      {kLo, "EDIT", v | edit, 0, 195, 67, 54, 12, ""},
      {kRatios, "BUTTON", v | BS_AUTOCHECKBOX | tab, 0, 141, 88, 110, 10, "Remove duplicate ratios"},
      {kComplement, "BUTTON", v | BS_AUTOCHECKBOX | tab, 0, 135, 112, 120, 10, "Create complement set"},
      // The threshold group plays no part in the selection and is never shown.
      {220, "BUTTON", BS_GROUPBOX, 0, 135, 126, 120, 40, "Threshold"},
      {221, "BUTTON", BS_AUTORADIOBUTTON | WS_GROUP, 0, 141, 137, 50, 10, "Above"},
      {222, "BUTTON", BS_AUTORADIOBUTTON, 0, 195, 137, 50, 10, "Below"},
      {223, "STATIC", SS_LEFT, 0, 141, 151, 30, 9, "Value"},
      {224, "EDIT", edit, 0, 172, 150, 30, 12, ""},
      {225, "STATIC", SS_LEFT, 0, 204, 151, 20, 9, "Lag"},
      {226, "EDIT", edit, 0, 225, 150, 24, 12, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab | WS_GROUP, 0, 70, 174, 55, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 137, 174, 55, 14, "Cancel"},
  };
  return RegisterDialogTemplate(module, kTemplate, t);
}
