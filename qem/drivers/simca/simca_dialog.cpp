// The SIMCA driver's options: copies and comparison with a result, the options dialog of the run
// configuration, the preferences, and the information lines of a result.
#include <algorithm>
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/drivers/simca/simca_options.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

// Moves one set of values, the driver's current SIMCAOptions, between the stored preferences, the
// options dialog and other option objects. Loading builds that object from the preferences and
// saving writes the same keys back, while the dialog functions read and change it one control at a
// time. The factor controls also depend on the included samples and the active class variable,
// from which a class table is built on request. Copying and comparing leave the current options as
// they are. The information lines do not use them: they are drawn from the result whose handle is
// in the context.
constexpr char kSection[] = "SIMCA_Options";
constexpr char kDataSource[] = "SIMCAAlg::GetOptionsDlgCtrlData";
constexpr ULONG kTitleWidth = 43;
constexpr ULONG kPredictionKind = 8;
// Both ends are allowed values. They are written into the preference text and checked again when
// the preference is loaded.
constexpr float kLeastProbability = 0.0001f, kMostProbability = 0.9999f;

// Controls and their kinds: 1 static text, 2 edit field, 4 check box, 8 combo box.
constexpr ULONG kControls[2 * SIMCAAlg::kDialogControls] = {300, 1, 301, 1, 302, 8, 303, 1, 304, 2, 305, 1,
                                                            306, 1, 307, 8, 308, 1, 309, 2, 310, 1, 311, 4};

// One whole-number preference: its key, the default and the inclusive range. readPref and
// writePref share it, so the stored text and the check on loading use the same limits.
struct UIntPref {
  const char* key;
  ULONG fallback, least, most;
};
// The range 0 to 5 matches the six entries of combo box 302, as 0 to 1 of the scope matches the
// two entries of 307.
constexpr UIntPref kScalingPref{"SIMCA_Scaling", 2, 0, 5};
constexpr UIntPref kScopePref{"SIMCA_Scope", 0, 0, 1};
constexpr UIntPref kComponentsPref{"SIMCA_Components", 1, 1, 100};
constexpr UIntPref kValidationPref{"SIMCA_Validation", 0, 0, 3};
constexpr UIntPref kLeaveOutPref{"SIMCA_LeaveOut", 1, 1, 100};
constexpr char kModProKey[] = "SIMCA_ModPro";
constexpr char kAdjustKey[] = "SIMCA_StoreAdjustInfo";

// The stored value, or the default text's when there is none; a value past the range (a damaged
// preference, or none readable) keeps the option as it is.
bool readPref(const UIntPref& p, ULONG& value) {
  // Three 32-bit numbers of at most 10 digits, two slashes and the end mark need 33 characters.
  // The scaling default, for example, becomes "2/0/5".
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", unsigned(p.fallback), unsigned(p.least), unsigned(p.most));
  const ULONG v = qemUserPrefUIntGet(kSection, p.key, def);
  if (v == kPrefUIntFailed || v < p.least || v > p.most) return false;
  // The caller's variable is written on success only, so a refused preference cannot put a stray
  // number into it.
  value = v;
  return true;
}

// Uses the form of readPref's default text with the current value in front: scaling 3 is stored as
// "3/0/5".
void writePref(const UIntPref& p, ULONG value) {
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(value), unsigned(p.least), unsigned(p.most));
  qemUserPrefUIntSet(kSection, p.key, text);
}

// Six decimals keep the small lower end apart from zero: 0.95 gives "0.950000/0.000100/0.999900".
std::string probabilityPrefText(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f/%f/%f", double(value), double(kLeastProbability), double(kMostProbability));
  return text;
}

DlgCtrlData* textData(const std::string& text) {
  auto* d = new DlgCtrlData;
  if (NoMemoryFor(d, kDataSource)) return nullptr;
  d->text = text;
  return d;
}

// Entry k shows language text firstText + k, so an entry's position is also the option's numeric
// value. Scaling 2, for example, selects the text 1202.
DlgCtrlData* comboData(ULONG firstText, ULONG count, ULONG selected) {
  auto* d = new DlgCtrlData;
  if (NoMemoryFor(d, kDataSource)) return nullptr;
  for (ULONG k = 0; k < count; ++k) {
    const char* text = qemLangStr(firstText + k);
    // A missing text still takes up an empty entry. Leaving it out would shift the later entries,
    // and a selection would then mean another value.
    d->items.push_back(text ? text : "");
  }
  d->selected = static_cast<LONG>(selected);
  return d;
}

// Null for a null result as well as for one of another kind, so callers can pass on a failed
// lookup unchecked.
SIMResTR* recordOf(BaseRes* result) {
  auto* res = dynamic_cast<SIMSETRes*>(result);
  return res ? res->GetAlgResTR() : nullptr;
}

// The class table of the active class variable over the set's included samples; a new matrix
// (the caller's), null without one.
Matrix* classTableOf(ULONG xclHandle) {
  // 0 means that no class variable is active, and no block is generated then. Columns count from
  // 1: with three class columns, 3 is still valid and 4 gives null.
  const ULONG column = qemACGet();
  Counted<Matrix> block = Counted<Matrix>::Hold(column ? qemGenIncludedCBlock(xclHandle) : nullptr);
  if (!block || column > block->GetCols()) return nullptr;
  Counted<Vector> classes = Counted<Vector>::Hold(new Vector(block.get(), column));
  return classes ? GetSlvClassInfo(classes.get()) : nullptr;
}

}  // namespace

// --- options ---

Options* SIMCAAlg::CopyOptions(bool prediction) {
  auto* copy = new SIMCAOptions;
  if (NoMemoryFor(copy, "SIMCAAlg::CopyOptions")) return nullptr;
  copy->Copy(Current());
  // The prediction preferences go into the copy alone; the driver's current options do not take
  // them over.
  if (prediction) {
    // Without a preference set the reader answers its no-store value, no probability: the
    // copied limit stands then.
    const double limit = GetPdtClassificationProb();
    if (limit > 0.0 && limit < 1.0) copy->SetPredProbLimit(static_cast<float>(limit));
    copy->SetAugmentResiduals(GetPdtClassificationAugmentChoice() ? 1 : 0);
    copy->SetAdjustType(static_cast<ULONG>(GetPdtClassificationAdjustType()));
    // The preference's name comes without a reference of ours: the copy takes the only one.
    if (MvName* mask = GetPdtClassificationAdjustMaskVarName()) copy->SetAdjustMaskName(mask);
    copy->SetAdjustWindow(GetPdtClassificationAdjustWindow());
    copy->SetUseClassMean(GetClassificationMeanChoice() ? 1 : 0);
  }
  return copy;
}

bool SIMCAAlg::SetOptions(Options* options) {
  // The cast refuses null and options of another algorithm without declaring an error. Both tests
  // come before any change, so a refusal leaves the current options whole.
  auto* given = dynamic_cast<SIMCAOptions*>(options);
  if (!given) return false;
  // A count past one byte would be stored modulo 256: refused whole.
  if (given->GetComponents() > kMostFactors) {
    char text[80];
    std::snprintf(text, sizeof text, "The number of factors (%u) is above 255.", unsigned(given->GetComponents()));
    err_Declare("SIMCAAlg::SetOptions", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text);
    return false;
  }
  // The first call has no object to copy into and makes one. Later calls overwrite the values of
  // the existing object, and the caller's object is not adopted.
  if (!Current()) {
    auto* made = new SIMCAOptions;
    if (NoMemoryFor(made, "SIMCAAlg::SetOptions")) return false;
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

bool SIMCAAlg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<SIMCAOptions*>(options);
  // A result already in the context is preferred; otherwise it is looked up by handle. Without a
  // context, a result or a SIMCA record the answer is false, as for differing options.
  BaseRes* result = context ? (context->result ? context->result
                                               : dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr)))
                            : nullptr;
  SIMResTR* r = recordOf(result);
  // The two pointers are tested first because the other terms use them. Validation and leave-out
  // are not compared, so options that differ only there still match. The probability must be
  // exactly equal, and the result's class variable must still be the active one.
  return o && r && r->GetCalibTransfer() == (o->GetCalibTransfer() != 0) && r->GetScaling() == o->GetScaling() &&
         r->GetScope() == o->GetScope() && r->GetComponents() == o->GetComponents() &&
         r->GetProbThreshold() == o->GetModPro() && r->GetClassVarIndex() == qemACGet();
}

void SIMCAAlg::LoadDefaultOptions() {
  auto* o = new SIMCAOptions;
  if (NoMemoryFor(o, "SIMCAAlg::LoadDefaultOptions")) return;
  // When memory is short the function has already returned, so the options that were current
  // before stay in place.
  SetCurrentOptions(o);
  InitPredictionPrefs();
  // Shared by the reads below. Each setter runs only after its own read succeeded, so a value left
  // from the previous preference is not used, and a failed read keeps what the new object holds.
  ULONG v = 0;
  if (readPref(kScalingPref, v)) o->SetScaling(static_cast<SCALING>(v));
  if (readPref(kScopePref, v)) o->SetScope(static_cast<SCOPE>(v));
  if (readPref(kComponentsPref, v)) o->SetComponents(v);
  if (readPref(kValidationPref, v)) o->SetValidation(static_cast<VALIDATING>(v));
  if (readPref(kLeaveOutPref, v)) o->SetLeaveOut(v);
  const float p = qemUserPrefFloatGet(kSection, kModProKey, probabilityPrefText(0.95f).c_str());
  // Without a preference set the reader answers its no-store value: the default stands then.
  if (p != kPrefFloatFailed && p != kPrefsNoFloat && p >= kLeastProbability && p <= kMostProbability) o->SetModPro(p);
  o->SetCalibTransfer(qemUserPrefBoolGet(kSection, kAdjustKey, false) ? 1 : 0);
}

// Writes the keys that LoadDefaultOptions reads. The prediction settings that CopyOptions fetches
// are not among them.
void SIMCAAlg::SaveOptionsAsPrefs() {
  SIMCAOptions* o = Current();
  if (!o) return;
  writePref(kScalingPref, ULONG(o->GetScaling()));
  writePref(kScopePref, ULONG(o->GetScope()));
  writePref(kComponentsPref, o->GetComponents());
  writePref(kValidationPref, ULONG(o->GetValidation()));
  writePref(kLeaveOutPref, o->GetLeaveOut());
  qemUserPrefFloatSet(kSection, kModProKey, probabilityPrefText(o->GetModPro()).c_str());
  qemUserPrefBoolSet(kSection, kAdjustKey, o->GetCalibTransfer() != 0);
}

// --- the options dialog ---

const char* SIMCAAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "SIMCA_OPTIONS_DLG"; }
// Counts controls, not array elements: kControls holds a pair of id and kind for each, so 12
// controls take 24 numbers.
ULONG SIMCAAlg::GetOptionsDlgNumCtrls() { return kDialogControls; }
const ULONG* SIMCAAlg::GetOptionsDlgCtrlList() { return kControls; }

std::string SIMCAAlg::FactorRangeText(ULONG xVars, Matrix* classInfo) {
  if (!xVars || !classInfo || classInfo->GetRows() == 0) return "(0-0)";
  int limit = 0, reduction = 0;
  // The class table carries the class sizes, so the sample count is passed as 0. With a smallest
  // class of 10, 50 X variables and centring, limit is 10 and reduction 1, giving "(1-9)". A
  // smallest class of 300 with 400 X variables would give 299, which is cut to 255.
  MaxComponentsForValidation(0, xVars, &limit, &reduction, classInfo);
  const int usable = std::min(limit - reduction, int(kMostFactors));
  return usable < 1 ? "(0-0)" : "(1-" + std::to_string(usable) + ")";
}

DlgCtrlData* SIMCAAlg::GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) {
  if (enabled) *enabled = 1;
  SIMCAOptions* o = Current();
  ULONG xVars = 0, samples = 0;
  Counted<Matrix> info;
  // The counts and the class table are worked out anew on each call. If the counts cannot be had,
  // both are set to 0, so 304 shows the stored count without a suggestion and 305 shows "(0-0)".
  if (context && context->hXcl != kNoHandle && IncludedCountsOf(context->hXcl, xVars, samples))
    info = Counted<Matrix>::Hold(classTableOf(context->hXcl));
  else
    xVars = samples = 0;
  switch (control) {
    case 302: return comboData(1200, 6, o ? ULONG(o->GetScaling()) : 0);
    case 304: {
      ULONG shown = o ? o->GetComponents() : 1;
      // The suggestion works on the local count: the field may show another number than the option
      // holds, and the option changes only through SetOptionsDlgCtrlData.
      if (samples && info) SuggestComponents(int(samples), xVars, &shown, info.get());
      return textData(std::to_string(shown));
    }
    case 305: return textData(FactorRangeText(xVars, info.get()));
    case 307: return comboData(1252, 2, o ? ULONG(o->GetScope()) : 0);
    case 309: {
      float p = o ? o->GetModPro() : 0.95f;
      // The limits lie just outside 0.0001 and 0.9999, so these two values pass despite float
      // rounding. Anything beyond, such as 0 or 1, is shown as 0.9500 while the option keeps its
      // value.
      if (p < 0.0000998808f || p > 0.9999001f) p = 0.95f;
      char text[32];
      std::snprintf(text, sizeof text, "%.4f", double(p));
      return textData(text);
    }
    case 310: {
      char text[32];
      std::snprintf(text, sizeof text, "(%.2f - %.2f)", double(kLeastProbability), double(kMostProbability));
      return textData(text);
    }
    case 311: {
      auto* d = new DlgCtrlData;
      if (NoMemoryFor(d, kDataSource)) return nullptr;
      d->check = o && o->GetCalibTransfer() ? 1 : 0;
      return d;
    }
    // Reached by the static texts 300, 301, 303, 306 and 308, which have no data of their own, and
    // by unknown ids.
    default: return nullptr;
  }
}

bool SIMCAAlg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  SIMCAOptions* o = Current();
  if (!o || !data) return false;
  switch (control) {
    // A negative selection, as from a combo box with nothing chosen, is taken as the first entry;
    // cast directly it would be no valid scaling.
    case 302: o->SetScaling(static_cast<SCALING>(std::max<LONG>(0, data->selected))); return true;
    case 304: {
      // "%u" reads the leading digits, so "12 factors" gives 12, while an empty text gives no
      // number and is refused. "-1" wraps to a huge unsigned value and fails the upper limit.
      unsigned n = 0;
      // A count past one byte is refused as an unreadable one.
      factorsOk_ = std::sscanf(data->text.c_str(), "%u", &n) == 1 && n <= kMostFactors;
      if (factorsOk_) o->SetComponents(n);
      return factorsOk_;
    }
    case 307: o->SetScope(static_cast<SCOPE>(std::max<LONG>(0, data->selected))); return true;
    case 309: {
      float p = 0;
      // Reading into a local first leaves the option's probability untouched when the text does
      // not begin with a number.
      if (std::sscanf(data->text.c_str(), "%f", &p) != 1) return false;
      o->SetModPro(p);
      return true;
    }
    // Only the value 1 counts as ticked; any other state switches the transfer off.
    case 311: o->SetCalibTransfer(data->check == 1 ? 1 : 0); return true;
    default: return false;
  }
}

void SIMCAAlg::UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG changed, ULONG, int*, ULONG samples,
                                        ULONG xVars, Matrix* classInfo) {
  // Preprocessing matters here because centring can cost one factor. The range is computed from
  // the current options, not from the dialog data, so the new choice of 302 must have been stored
  // by SetOptionsDlgCtrlData before this call.
  if (changed != 302 || !data) return;
  if (control == 304) {
    // Starts at 0 instead of the stored count, so the text in the field is replaced by the
    // suggestion and a number typed earlier is lost.
    ULONG suggested = 0;
    SuggestComponents(int(samples), xVars, &suggested, classInfo);
    data->text = std::to_string(suggested);
  } else if (control == 305) {
    data->text = FactorRangeText(xVars, classInfo);
  }
}

// --- information lines ---

MvNames* SIMCAAlg::GetAlgInfo(AlgContext* context) {
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "SIMCAAlg::GetAlgInfo")) return nullptr;
  // The list is returned with this one reference, which is the caller's to release.
  list->AddRef();
  const ULONG h = context ? context->hResult : kNoHandle;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(h, nullptr, nullptr));
  // Without a result this is false, so the list takes the layout of a run.
  const bool prediction = result && result->ID_Translate() == kPredictionKind;
  char title[kStrFieldLimit + 1] = {};
  CJustify(prediction ? "SIMCA Predict" : "SIMCA", kTitleWidth, title);
  // The lines appear in the order in which they are added, so the order of the calls from here on
  // is the layout.
  list->Add(title), list->Add("");
  InfoIncludedSamples(h, list);
  InfoIncludedXVars(h, list);
  if (prediction) {
    InfoModelName(h, list);
    InfoSourceSet(h, list);
    InfoSourceFile(h, list);
  }
  InfoClassVariable(h, list);
  InfoPreprocessing(h, list);
  InfoScope(h, list);
  // The maximum belongs to a run's options; a prediction lists only the optimal counts of the
  // model it applies.
  if (!prediction) InfoMaxFactors(h, list);
  InfoOptimalFactors(h, list);
  InfoProbThreshold(h, prediction, list);
  if (prediction) InfoAugmentedResidual(h, list);
  InfoCalibTransfer(context, prediction, list);
  return list;
}
