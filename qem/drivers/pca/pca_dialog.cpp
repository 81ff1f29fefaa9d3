// The PCA driver's options: the options panel of the run configuration, the preferences, and the
// comparison of options with a stored result.
#include <algorithm>
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/pca/pca_alg.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/drivers/pca/pca_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr char kSection[] = "PCA_Options";
constexpr ULONG kMaxCount = 255;

// Controls and their kinds: 1 static text, 2 edit field, 4 check box, 8 combo box, 9 group box.
constexpr ULONG kControls[2 * PCAAlg::kDialogControls] = {300, 1, 301, 1, 302, 8, 303, 1, 304, 2, 305, 1, 306, 9,
                                                          307, 1, 308, 8, 309, 1, 310, 2, 311, 1, 312, 1, 313, 8,
                                                          314, 1, 315, 2, 316, 1, 317, 4, 318, 4};

// The key of a whole-number preference with its default and inclusive range. The read and write
// helpers both build their text from this one entry, so the two directions agree on the bounds.
struct UIntPref {
  const char* key;
  ULONG fallback, least, most;
};
constexpr UIntPref kScalingPref{"PCA_Scaling", 2, 0, 5};
constexpr UIntPref kRotationPref{"PCA_RotationType", 0, 0, 4};
constexpr UIntPref kRotateNumPref{"PCA_RotateNumber", 2, 2, 10};
constexpr UIntPref kValidationPref{"PCA_Validation", 0, 0, 3};
constexpr UIntPref kLeaveOutPref{"PCA_LeaveOut", 1, 1, 28};
constexpr UIntPref kComponentsPref{"PCA_Components", 10, 1, 36};

// The stored value, or the default text's when there is none; a stored value past the range
// (a damaged preference) keeps the option as it is.
bool readPref(const UIntPref& p, ULONG& value) {
  // The default text packs value, least and most. The components entry gives "10/1/36". Three
  // 32-bit numbers of at most ten digits, two slashes and the terminator need 33 bytes, so 48 is
  // enough.
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", unsigned(p.fallback), unsigned(p.least), unsigned(p.most));
  const ULONG v = qemUserPrefUIntGet(kSection, p.key, def);
  // The output is touched only on success, so callers can skip the setter on false and keep the
  // value the options already hold.
  if (v == kPrefUIntFailed || v < p.least || v > p.most) return false;
  value = v;
  return true;
}

// Stores the value in the same three-part form that the read side passes as its default. A scaling
// of 2 is written as "2/0/5".
void writePref(const UIntPref& p, ULONG value) {
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(value), unsigned(p.least), unsigned(p.most));
  qemUserPrefUIntSet(kSection, p.key, text);
}

std::string number(long n) { return std::to_string(n); }

// The hint shown beside an edit field. An upper bound below the first value, such as a limit of 0
// or -1, gives "(0-0)". A larger one is cut at 255, so 1 and 300 give "(1-255)".
std::string range(long first, long last) {
  return last < first ? "(0-0)" : "(" + number(first) + "-" + number(std::min(last, long(kMaxCount))) + ")";
}

DlgCtrlData* textData(const std::string& text) {
  auto* d = new DlgCtrlData;
  if (NoMemoryFor(d, "PCAAlg::GetOptionsDlgCtrlData")) return nullptr;
  d->text = text;
  return d;
}

DlgCtrlData* checkData(bool on) {
  auto* d = new DlgCtrlData;
  if (NoMemoryFor(d, "PCAAlg::GetOptionsDlgCtrlData")) return nullptr;
  d->check = on ? 1 : 0;
  return d;
}

// Entries come from consecutive language texts: first text 1261 with count 3 loads 1261, 1262 and
// 1263. The index in the list doubles as the enum value, both here and when the selection is
// stored.
DlgCtrlData* comboData(ULONG firstText, ULONG count, ULONG selected) {
  auto* d = new DlgCtrlData;
  if (NoMemoryFor(d, "PCAAlg::GetOptionsDlgCtrlData")) return nullptr;
  for (ULONG k = 0; k < count; ++k) {
    const char* text = qemLangStr(firstText + k);
    // A text that cannot be found still adds an empty entry. Skipping it would shift the later
    // entries away from their enum values.
    d->items.push_back(text ? text : "");
  }
  d->selected = static_cast<LONG>(selected);
  return d;
}

// An edit field's text as a count; false when it does not read as one.
bool parsed(const DlgCtrlData* data, ULONG& n) {
  // Reading stops at the first character that is not a digit, so "12 x" counts as 12, while an
  // empty field or plain letters fail and leave the output unchanged.
  unsigned value = 0;
  if (!data || std::sscanf(data->text.c_str(), "%u", &value) != 1) return false;
  n = value;
  return true;
}

// Prefers the result the context already carries and looks it up by handle only when there is
// none. Null comes back for a missing context or a result that is not a PCARes.
PCAResTR* recordOf(AlgContext* context) {
  if (!context) return nullptr;
  BaseRes* result = context->result ? context->result
                                    : dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr));
  auto* res = dynamic_cast<PCARes*>(result);
  return res ? res->GetPCAResTR() : nullptr;
}

}  // namespace

// --- options ---

bool PCAAlg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<PCAOptions*>(options);
  PCAResTR* r = recordOf(context);
  if (!o || !r) return false;
  const ULONG tag = r->Tag();
  // The outcome is held in a variable because the record must stay tagged while its fields are
  // read and be untagged on both outcomes. The leave-out and rotation counts are narrowed to BYTE
  // to match the record's one-byte values, and the integer flags are reduced to true or false
  // before comparing.
  const bool same = r->GetScaling() == o->GetScaling() && r->GetComponents() == o->GetComponents() &&
                    r->GetRotationType() == o->GetRotationType() && r->GetRotateNum() == BYTE(o->GetRotateNum()) &&
                    r->GetValidation() == o->GetValidation() && r->GetLeaveOut() == BYTE(o->GetLeaveOut()) &&
                    r->GetCalibTransfer() == (o->GetStoreAdjustInfo() != 0) &&
                    r->GetQthreshFlag() == (o->GetQthreshFlag() != 0);
  r->UnTag(tag);
  return same;
}

Options* PCAAlg::CopyOptions(bool prediction) {
  auto* copy = new PCAOptions;
  if (NoMemoryFor(copy, "PCAAlg::CopyOptions")) return nullptr;
  // Without current options this copies nothing, and the new object keeps the defaults from its
  // constructor.
  copy->Copy(Current());
  // The prediction settings live in the driver, not in its current options, so they are laid over
  // the copy only when it is meant for a prediction.
  if (prediction) {
    copy->SetPredProbLimit(static_cast<float>(GetPdtClassificationProb()));
    copy->SetAugmentSampleResiduals(GetPdtClassificationAugmentChoice() ? 1 : 0);
    copy->SetAdjustType(static_cast<ULONG>(GetPdtClassificationAdjustType()));
    copy->SetAdjustWindow(GetPdtClassificationAdjustWindow());
    if (MvName* mask = GetPdtClassificationAdjustMaskVarName()) {
      mask->AddRef();  // a new name nobody holds: the copy's reference must come before ours goes
      copy->SetAdjustMaskName(mask);
      mask->Release();
    }
  }
  return copy;
}

bool PCAAlg::SetOptions(Options* options) {
  auto* given = dynamic_cast<PCAOptions*>(options);
  // Null or options of another algorithm are refused. This and both count checks come before
  // anything is changed, so a refusal leaves the current options as they were.
  if (!given) return false;
  // The one-byte counts are refused whole, so no count is ever stored modulo 256.
  if (given->GetLeaveOut() > kMaxCount)
    return PCAOptions::RefuseCount("PCAAlg::SetOptions", "leave-out number", given->GetLeaveOut());
  if (given->GetRotateNum() > kMaxCount)
    return PCAOptions::RefuseCount("PCAAlg::SetOptions", "number of rotated factors", given->GetRotateNum());
  // The options object is created on first use and afterwards filled in place, so pointers
  // obtained from Current() stay valid across later calls.
  if (!Current()) {
    auto* made = new PCAOptions;
    if (NoMemoryFor(made, "PCAAlg::SetOptions")) return false;
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

// Starts from the constructor's defaults and overlays each preference that reads within its range.
// A components value of 50 lies outside 1 to 36, for example, so the default of 10 stays.
void PCAAlg::LoadDefaultOptions() {
  auto* o = new PCAOptions;
  if (NoMemoryFor(o, "PCAAlg::LoadDefaultOptions")) return;
  SetCurrentOptions(o);
  InitPredictionPrefs();
  ULONG v = 0;
  if (readPref(kScalingPref, v)) o->SetScaling(static_cast<SCALING>(v));
  if (readPref(kRotationPref, v)) o->SetRotationType(static_cast<ROTATING>(v));
  if (readPref(kRotateNumPref, v)) o->SetRotateNum(v);
  if (readPref(kValidationPref, v)) o->SetValidation(static_cast<VALIDATING>(v));
  if (readPref(kLeaveOutPref, v)) o->SetLeaveOut(v);
  o->SetStoreAdjustInfo(qemUserPrefBoolGet(kSection, "PCA_StoreAdjustInfo", false) ? 1 : 0);
  o->SetQthreshFlag(qemUserPrefBoolGet(kSection, "PCA_ComputeQthresh", false) ? 1 : 0);
  if (readPref(kComponentsPref, v)) o->SetComponents(v);
  // The probability threshold has no preference here and is set to 0.95 on each load.
  o->SetProbThreshold(0.95f);
}

// Counterpart of LoadDefaultOptions, using the same keys. The probability threshold is not
// written, because loading sets it to a constant.
void PCAAlg::SaveOptionsAsPrefs() {
  PCAOptions* o = Current();
  if (!o) return;
  writePref(kScalingPref, ULONG(o->GetScaling()));
  writePref(kRotationPref, ULONG(o->GetRotationType()));
  writePref(kRotateNumPref, o->GetRotateNum());
  writePref(kValidationPref, ULONG(o->GetValidation()));
  writePref(kLeaveOutPref, o->GetLeaveOut());
  writePref(kComponentsPref, o->GetComponents());
  qemUserPrefBoolSet(kSection, "PCA_StoreAdjustInfo", o->GetStoreAdjustInfo() != 0);
  qemUserPrefBoolSet(kSection, "PCA_ComputeQthresh", o->GetQthreshFlag() != 0);
}

// --- the options panel ---

const char* PCAAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "PCA_OPTIONS_DLG"; }
ULONG PCAAlg::GetOptionsDlgNumCtrls() { return kDialogControls; }
// A flat static table of 38 numbers, each control id followed by its kind. The count from
// GetOptionsDlgNumCtrls is in pairs, so a reader has to step by two.
const ULONG* PCAAlg::GetOptionsDlgCtrlList() { return kControls; }

// The largest factor count the panel offers for S samples and P variables: 0 when either is
// unknown, -1 when validation leaves nothing to fit.
int PCAAlg::DialogLimit(ULONG samples, ULONG xVars) {
  if (!samples || !xVars) return 0;
  int limit = 0, reduction = 0;
  MaxComponentsForValidation(static_cast<int>(samples), xVars, &limit, &reduction, nullptr);
  // The reduction is what validation takes off the plain limit: a limit of 10 with a reduction of
  // 2 offers 8 factors.
  return limit - reduction;
}

// Builds the initial content of one control from the current options. Labels with fixed text
// return null and report only their enabled state, so null does not by itself mean failure.
// Fetching fields 304 and 310 can also change the stored options, because their counts are fitted
// to the data first.
DlgCtrlData* PCAAlg::GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) {
  PCAOptions* o = Current();
  if (enabled) *enabled = 1;
  if (!o) return nullptr;
  ULONG xVars = 0, samples = 0;
  // Both counts are cleared together if either cannot be had. The limit is then 0, the factor
  // range shows "(0-0)" and the stored factor count is not lowered.
  if (!context || context->hXcl == kNoHandle || !IncludedCountsOf(context->hXcl, xVars, samples)) xVars = samples = 0;
  const int limit = DialogLimit(samples, xVars);
  const bool validated = o->GetValidation() != VALIDATING_NONE;
  const bool rotatable = o->GetComponents() >= 2;
  const bool rotated = o->GetComponents() > 1 && o->GetRotationType() != ROTATING_NONE;
  switch (control) {
    case 302: return comboData(1200, 6, ULONG(o->GetScaling()));
    case 304:
      // The lowered count is stored, not just shown: 10 factors against a limit of 8 become 8 in
      // the options, and controls fetched later see 8. A negative limit leaves the count alone.
      if (samples && xVars && limit >= 0 && o->GetComponents() > ULONG(limit)) o->SetComponents(ULONG(limit));
      return textData(number(long(o->GetComponents())));
    case 305: return textData(range(1, limit));
    case 308: return comboData(1261, 3, ULONG(o->GetValidation()));
    case 309:
      if (enabled) *enabled = validated;
      return nullptr;
    case 310: {
      if (enabled) *enabled = validated;
      ULONG leaveOut = o->GetLeaveOut();
      // The comma keeps both the limiting and the storing under the sample test. The text is then
      // read back from the options, so the field shows what was really kept.
      if (samples) LimitComponents(samples, &leaveOut), o->SetLeaveOut(leaveOut);
      return textData(number(long(o->GetLeaveOut())));
    }
    case 311:
      if (enabled) *enabled = validated;
      return textData(range(1, long(MaxComponentsAllowed(samples))));
    case 312:
      if (enabled) *enabled = rotatable;
      return nullptr;
    case 313:
      if (enabled) *enabled = rotatable;
      return comboData(1241, 5, ULONG(o->GetRotationType()));
    case 314:
      if (enabled) *enabled = rotated;
      return nullptr;
    case 315:
      if (enabled) *enabled = rotated;
      return textData(number(std::max(2L, long(o->GetRotateNum()))));
    case 316:
      if (enabled) *enabled = rotated;
      // The upper end is held at 2 or more, so with a single factor the disabled field's hint
      // reads "(2-2)" instead of "(0-0)".
      return textData(range(2, std::max(2L, long(o->GetComponents()))));
    case 317: return checkData(o->GetQthreshFlag() != 0);
    case 318: return checkData(o->GetStoreAdjustInfo() != 0);
    default: return nullptr;
  }
}

// Takes one control's content into the current options. For the edit fields true means the control
// was handled, not that its text was usable; that is kept in the accepted flags, and an unusable
// entry leaves the stored count as it was.
bool PCAAlg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  PCAOptions* o = Current();
  if (!o || !data) return false;
  ULONG n = 0;
  switch (control) {
    // A combo box with nothing selected may report a negative index, which is taken as the first
    // entry. The other two combo boxes are treated alike.
    case 302: o->SetScaling(static_cast<SCALING>(std::max<LONG>(0, data->selected))); return true;
    case 304:
      factorsOk_ = parsed(data, n);
      if (factorsOk_) o->SetComponents(n);
      return true;
    case 308: o->SetValidation(static_cast<VALIDATING>(std::max<LONG>(0, data->selected))); return true;
    case 310:
      // A count past one byte is refused as an unreadable one: the field stays marked.
      leaveOutOk_ = parsed(data, n) && n <= kMaxCount;
      if (leaveOutOk_) o->SetLeaveOut(n);
      return true;
    case 313: o->SetRotationType(static_cast<ROTATING>(std::max<LONG>(0, data->selected))); return true;
    case 315:
      // Checking the bound here keeps an oversized entry away from the setter, which would declare
      // an error for it.
      rotatedOk_ = parsed(data, n) && n <= kMaxCount;
      if (rotatedOk_) o->SetRotateNum(n);
      return true;
    case 317: o->SetQthreshFlag(data->check == 1 ? 1 : 0); return true;
    case 318: o->SetStoreAdjustInfo(data->check == 1 ? 1 : 0); return true;
    default: return false;
  }
}

// Refreshes one control after another has changed. Each case names the changes it depends on and
// otherwise leaves the text and enabled state untouched. Both output pointers may be null.
void PCAAlg::UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG changed, ULONG, int* enabled,
                                      ULONG samples, ULONG xVars, Matrix*) {
  PCAOptions* o = Current();
  if (!o) return;
  // Scaling, validation and the leave-out number are grouped because a change to one of them makes
  // the factor limit be worked out again.
  const bool scalingLike = changed == 302 || changed == 308 || changed == 310;
  const bool factorChange = changed == 304;
  const bool validated = o->GetValidation() != VALIDATING_NONE;
  const bool rotated = o->GetComponents() > 1 && o->GetRotationType() != ROTATING_NONE;
  auto setText = [&](const std::string& text) {
    if (data) data->text = text;
  };
  auto setEnabled = [&](bool on) {
    if (enabled) *enabled = on;
  };
  switch (control) {
    case 304:
      // A change to the factor field itself is ignored here, so the user's own typing is not
      // rewritten.
      if (!scalingLike) return;
      if (samples && xVars) {
        const int limit = DialogLimit(samples, xVars);
        if (limit >= 0 && o->GetComponents() > ULONG(limit)) o->SetComponents(ULONG(limit));
      }
      setText(number(long(o->GetComponents())));
      return;
    case 305:
      if (scalingLike) setText(range(1, DialogLimit(samples, xVars)));
      return;
    case 309:
    case 311:
      if (changed == 308) setEnabled(validated);
      return;
    case 310:
      // Both calls belong to the condition. Rewriting the text brings the stored number back in
      // place of an entry that was not accepted.
      if (changed == 308) setEnabled(validated), setText(number(long(o->GetLeaveOut())));
      return;
    case 312:
      if (factorChange || scalingLike) setEnabled(o->GetComponents() > 1);
      return;
    case 313:
      if (!factorChange && !scalingLike) return;
      setEnabled(o->GetComponents() > 1);
      // Rotation needs at least two factors. When the count falls to one, the stored type is reset
      // along with the visible selection, so a disabled box cannot leave a rotation active.
      if (o->GetComponents() <= 1 && o->GetRotationType() != ROTATING_NONE) {
        o->SetRotationType(ROTATING_NONE);
        if (data) data->selected = 0;
      }
      return;
    case 314:
    case 315:
    case 316:
      if (factorChange || scalingLike || changed == 313) setEnabled(rotated);
      // The range depends on the factor count alone, so a new rotation type changes only the
      // enabled state.
      if (control == 316 && (factorChange || scalingLike))
        setText(range(2, std::max(2L, long(o->GetComponents()))));
      return;
    default: return;
  }
}
