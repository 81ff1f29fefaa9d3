// The CLS driver's options: the copies it hands out and takes, the "CLS_Options" preferences they
// start from and go back to, and the eleven-control panel (probability threshold, validation
// method, leave-out number and its range, calibration transfer).
#include <cmath>
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/cls/cls_alg.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/handles.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

namespace {

// Moves CLS settings between the preferences, the driver's current options object and the panel.
// LoadDefaultOptions creates that object, and the other methods read or change it, returning early
// or using defaults when it is missing. The panel asks for each control's content, hands edits
// back one by one, and then asks which dependants to enable. Whether a typed number could be read
// is kept in two flags beside the options.
constexpr char kSection[] = "CLS_Options";
constexpr char kSource[] = "CLSAlg::GetOptionsDlgCtrlData";
// The texts are consecutive, 1261 to 1264, and their order must match the validation values, since
// the combo box index is used directly as the value.
constexpr ULONG kValidationTexts = 1261, kValidationChoices = 4;

// Controls and their kinds: 1 static text, 2 edit field, 4 check box, 8 combo box, 9 group box.
constexpr ULONG kControls[2 * CLSAlg::kDialogControls] = {300, 1, 301, 1, 302, 2, 303, 1, 304, 9, 305, 1,
                                                          306, 8, 307, 1, 308, 2, 309, 1, 310, 4};

// Leave-out numbers mean something only for cross and step validation.
bool validatedByFolds(VALIDATING v) { return v == 1 || v == 2; }
// The label, edit field and range text of the leave-out number are enabled or disabled together.
bool leaveOutControl(ULONG control) { return control >= 307 && control <= 309; }

DlgCtrlData* textData(const std::string& text) {
  auto* d = new DlgCtrlData;
  if (NoMemoryFor(d, kSource)) return nullptr;
  d->text = text;
  return d;
}

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Builds the value/low/high form that the preference defaults also use: 0.95 becomes
// "0.950000/0.001000/0.999000".
std::string prefText(const char* format, double value, double low, double high) {
  char text[96];
  std::snprintf(text, sizeof text, format, value, low, high);
  return text;
}

std::string prefText(ULONG value, ULONG low, ULONG high) {
  char text[64];
  // The casts match the %u format whatever the width of ULONG; a leave-out of 2 gives "2/1/28".
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(value), unsigned(low), unsigned(high));
  return text;
}

}  // namespace

// --- copies and preferences ---

Options* CLSAlg::CopyOptions(bool prediction) {
  // The caller gets a separate object, so changing it leaves the current options alone. Without
  // current options it keeps what the constructor set.
  auto* copy = new CLSOptions;
  if (NoMemoryFor(copy, "CLSAlg::CopyOptions")) return nullptr;
  if (CLSOptions* o = Current()) copy->Copy(o);
  // For a prediction, limit and adjustment settings come from the shared regression preferences
  // and replace whatever was copied above.
  if (prediction) {
    copy->SetPredProbLimit(GetPdtRegressionProb());
    copy->SetAdjustType(int(GetPdtRegressionAdjustType()));
    if (MvName* mask = GetPdtRegressionAdjustMaskVarName()) {
      // The extra reference keeps the name alive while it is handed over.
      mask->AddRef();
      copy->SetAdjustMaskName(mask);
      mask->Release();
    }
    copy->SetAdjustWindow(int(GetPdtRegressionAdjustWindow()));
  }
  return copy;
}

// Options of another kind are refused before anything changes. The values are copied into the
// current object, which is made on first use, so the driver does not hold on to the object given.
bool CLSAlg::SetOptions(Options* options) {
  auto* given = dynamic_cast<CLSOptions*>(options);
  if (!given) return false;
  if (!Current()) {
    auto* made = new CLSOptions;
    if (NoMemoryFor(made, "CLSAlg::SetOptions")) return false;
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

void CLSAlg::LoadDefaultOptions() {
  auto* o = new CLSOptions;
  if (NoMemoryFor(o, "CLSAlg::LoadDefaultOptions")) return;
  // The new object becomes current before it is filled; the setters below still reach it through
  // the local pointer.
  SetCurrentOptions(o);
  InitPredictionPrefs();
  o->SetModPro(qemUserPrefFloatGet(kSection, "CLS_ModPro", "0.950000/0.001000/0.999000"));
  o->SetValidation(static_cast<VALIDATING>(qemUserPrefUIntGet(kSection, "CLS_Validation", "0/0/3")));
  o->SetLeaveOut(qemUserPrefUIntGet(kSection, "CLS_LeaveOut", "1/1/28"));
  o->SetCalibTransfer(qemUserPrefBoolGet(kSection, "CLS_StoreAdjustInfo", false) ? 1 : 0);
}

void CLSAlg::SaveOptionsPrefs() {
  CLSOptions* o = Current();
  if (!o) return;
  qemUserPrefFloatSet(kSection, "CLS_ModPro",
                      prefText("%f/%f/%f", o->GetModPro(), kMinProbability, kMaxProbability).c_str());
  qemUserPrefUIntSet(kSection, "CLS_Validation", prefText(ULONG(o->GetValidation()), 0, 3).c_str());
  qemUserPrefUIntSet(kSection, "CLS_LeaveOut", prefText(o->GetLeaveOut(), 1, 28).c_str());
  qemUserPrefBoolSet(kSection, "CLS_StoreAdjustInfo", o->GetCalibTransfer() != 0);
}

// --- the panel ---

const char* CLSAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "CLS_OPTIONS_DLG"; }
ULONG CLSAlg::GetOptionsDlgNumCtrls() { return kDialogControls; }
// The list holds pairs of control number and kind, so it has twice as many entries as
// GetOptionsDlgNumCtrls reports.
const ULONG* CLSAlg::GetOptionsDlgCtrlList() { return kControls; }

DlgCtrlData* CLSAlg::GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) {
  CLSOptions* o = Current();
  // Only the leave-out controls can be disabled here, and only when the validation is neither 1
  // nor 2. Without options the control is reported as enabled but gets no data.
  if (enabled) *enabled = !o || !leaveOutControl(control) || validatedByFolds(o->GetValidation()) ? 1 : 0;
  if (!o) return nullptr;
  ULONG xVars = 0, samples = 0;
  const ULONG xcl = context ? context->hXcl : kNoHandle;
  // Zero samples stands for an unknown count: the leave-out number is then not limited and its
  // range reads "(0-0)".
  if (xcl == kNoHandle || !IncludedCountsOf(xcl, xVars, samples)) xVars = samples = 0;
  switch (control) {
    case 302: {
      const float p = o->GetModPro();
      // A stored value the panel would refuse is shown as the default, and left as it is.
      const bool shown = std::isfinite(p) && p >= kMinProbability && p <= kMaxProbability;
      return textData(formatted("%.3f", shown ? p : 0.95));
    }
    case 303: {
      char text[64];
      std::snprintf(text, sizeof text, "(%.3f - %.3f)", double(kMinProbability), double(kMaxProbability));
      return textData(text);
    }
    case 306: {
      auto* d = new DlgCtrlData;
      if (NoMemoryFor(d, kSource)) return nullptr;
      for (ULONG k = 0; k < kValidationChoices; ++k) {
        const char* text = qemLangStr(kValidationTexts + k);
        d->items.push_back(text ? text : "");
      }
      // The validation value doubles as the index into the four items pushed above.
      d->selected = static_cast<LONG>(o->GetValidation());
      return d;
    }
    case 308: {
      // Asking for this field can change the options, because the number is passed through
      // LimitComponents for the current sample count and stored again before it is shown.
      if (samples) {
        ULONG leaveOut = o->GetLeaveOut();
        LimitComponents(samples, &leaveOut);
        o->SetLeaveOut(leaveOut);
      }
      return textData(std::to_string(int(o->GetLeaveOut())));
    }
    case 309: {
      // The upper end is half the samples: 20 samples give "(1-10)", while a single sample gives 0
      // and so "(0-0)".
      const ULONG most = MaxComponentsAllowed(samples);
      return textData(most ? "(1-" + std::to_string(int(most)) + ")" : "(0-0)");
    }
    case 310: {
      auto* d = new DlgCtrlData;
      if (NoMemoryFor(d, kSource)) return nullptr;
      d->check = o->GetCalibTransfer() ? 1 : 0;
      return d;
    }
    default: return nullptr;
  }
}

// True means the control is one that takes input, not that its text was readable;
// ProbThresholdValid and LeaveOutValid tell that.
bool CLSAlg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  CLSOptions* o = Current();
  if (!o || !data) return false;
  switch (control) {
    case 302: {
      float p = 0;
      // Unreadable text such as "abc" clears the flag and leaves the earlier threshold in place.
      // The range is not tested here.
      probValid_ = std::sscanf(data->text.c_str(), "%f", &p) == 1;
      if (probValid_) o->SetModPro(p);
      data->text.clear();
      return true;
    }
    // A negative index, as when nothing is selected, becomes 0.
    case 306: o->SetValidation(static_cast<VALIDATING>(data->selected > 0 ? data->selected : 0)); return true;
    case 308: {
      unsigned n = 0;
      leaveOutValid_ = std::sscanf(data->text.c_str(), "%u", &n) == 1;
      if (leaveOutValid_) o->SetLeaveOut(n);
      data->text.clear();
      return true;
    }
    case 310: o->SetCalibTransfer(data->check == 1 ? 1 : 0); return true;
    default: return false;
  }
}

// Reacts only when the validation box, 306, has changed and a leave-out control is asked about;
// otherwise the caller's flag stays as it was. Switching from validation 1 to 3, for example,
// disables 307 to 309.
void CLSAlg::UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData*, ULONG changed, ULONG, int* enabled, ULONG, ULONG,
                                      Matrix*) {
  CLSOptions* o = Current();
  // The panel stores the changed validation before it asks for its dependants.
  if (o && changed == 306 && leaveOutControl(control) && enabled)
    *enabled = validatedByFolds(o->GetValidation()) ? 1 : 0;
}
