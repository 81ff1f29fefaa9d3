// The options of a factor regression with a driver table: their copies, their comparison with a
// stored result, the preferences they are kept in, the information lines of a result and the
// table edits its results survive.
#include <algorithm>
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/drivers/regression/factor_based_reg_table.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

// Moves calibration options between the current options object, copies for callers, the user
// preferences and a stored result's record. Loading makes a fresh object, installs it as current
// and then lays the preferences over its Init values; saving writes the current object back under
// the same keys and ranges, so both directions must share the constants below. Setting copies a
// caller's options into the current object, and comparing reads the result's record instead. The
// rest composes a result's information lines and decides whether a table edit touches values a
// result depends on.
constexpr int kTitleWidth = 43;

// A preference key is either the regression's own ("<short>_" before the name) or shared.
struct UIntPref {
  const char* name;
  bool own;
  // These become the text "fallback/least/most", and both bounds are themselves allowed values.
  ULONG fallback, least, most;
};
constexpr UIntPref kScalingPref{"Scaling", true, 2, 0, 5};
constexpr UIntPref kValidationPref{"Validation", true, 0, 0, 3};
constexpr UIntPref kLeaveOutPref{"LeaveOut", true, 1, 1, 100};
constexpr UIntPref kOscPref{"OSC Num Components", false, 0, 0, 3};
// The key carries no regression prefix, yet it is read and written in the regression's own
// section, so regressions with different section names do not share the tolerance.
constexpr char kToleranceKey[] = "OSC Tolerance";
constexpr char kToleranceDefault[] = "0.001000/0.001000/0.001000";

// prefsName wins over shortName when set. With no prefsName and the short name "PCR", Scaling is
// kept as "PCR_Scaling" in the section "PCR_Options".
std::string ownKey(const FactorRegTable& t, const char* name) {
  return std::string(t.prefsName ? t.prefsName : t.shortName) + "_" + name;
}
std::string sectionOf(const FactorRegTable& t) { return ownKey(t, "Options"); }
std::string keyOf(const FactorRegTable& t, const UIntPref& p) { return p.own ? ownKey(t, p.name) : p.name; }

// The stored value, or the default text's when there is none; a stored value past the range
// (a damaged preference) keeps the option as it is.
bool readPref(const FactorRegTable& t, const UIntPref& p, ULONG& value) {
  // Three 32-bit numbers take at most 30 digits, so with two slashes and the terminator 33
  // characters are enough.
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", unsigned(p.fallback), unsigned(p.least), unsigned(p.most));
  const ULONG v = qemUserPrefUIntGet(sectionOf(t).c_str(), keyOf(t, p).c_str(), def);
  // On failure value stays untouched, so callers must use it only after a true return. A stored
  // Scaling of 7 is refused because its range is 0 to 5.
  if (v == kPrefUIntFailed || v < p.least || v > p.most) return false;
  value = v;
  return true;
}

// Writes the value in the place of the default, with the same bounds readPref uses: a LeaveOut of
// 5 becomes "5/1/100". The value is not checked here; the range test happens on reading.
void writePref(const FactorRegTable& t, const UIntPref& p, ULONG value) {
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(value), unsigned(p.least), unsigned(p.most));
  qemUserPrefUIntSet(sectionOf(t).c_str(), keyOf(t, p).c_str(), text);
}

CalibResTR* recordOf(AlgContext* context) {
  if (!context) return nullptr;
  // A result already attached to the context is preferred; the handle is looked up only without
  // one.
  BaseRes* result = context->result ? context->result
                                    : dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr));
  return FactorBasedReg::RecordOf(result);
}

void addCentred(MvNames* list, const char* text) {
  char line[kStrFieldLimit + 1] = {};
  CJustify(text, kTitleWidth, line);
  list->Add(line);
}

}  // namespace

std::string FactorBasedReg::SourceOf(const char* operation) const {
  return std::string(Table().className) + "::" + operation;
}

// Options of another type, or a result without a record, count as different. Both are ruled out
// before Tag, so no return lies between Tag and UnTag; keep it so when adding fields. The
// probability threshold takes no part in the comparison.
bool FactorBasedReg::CompareCalOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<CALOptions*>(options);
  CalibResTR* r = recordOf(context);
  if (!o || !r) return false;
  const ULONG tag = r->Tag();
  bool same = r->GetScaling() == o->GetScaling() && r->GetValidation() == o->GetValidation() &&
              r->GetComponents() == o->GetComponents() && r->GetLeaveOut() == o->GetLeaveOut() &&
              r->GetCalibTransfer() == (o->GetCalibTransfer() != 0) &&
              r->GetOSCComponents() == o->GetOSCComponents();
  // The tolerance matters only when OSC components are used: two option sets with 0 components and
  // tolerances 0.001 and 0.01 are still the same.
  if (same && o->GetOSCComponents() != 0) same = r->GetOSCTolerance() == o->GetOSCTolerance();
  r->UnTag(tag);
  return same;
}

// Without current options the copy keeps its Init values. For a prediction, the limit and
// adjustment settings are then overwritten from the prediction preferences, so this must come
// after Copy; a missing mask name leaves the copy's mask as it was.
Options* FactorBasedReg::CopyCalOptions(bool prediction) {
  auto* copy = new CALOptions;
  if (NoMemoryFor(copy, SourceOf("CopyOptions").c_str())) return nullptr;
  copy->Init();
  if (Current()) copy->Copy(Current());
  if (prediction) {
    copy->SetPredProbLimit(GetPdtRegressionProb());
    copy->SetAdjustType(static_cast<ULONG>(GetPdtRegressionAdjustType()));
    copy->SetAdjustWindow(GetPdtRegressionAdjustWindow());
    if (MvName* mask = GetPdtRegressionAdjustMaskVarName()) {
      mask->AddRef();  // a new name nobody holds: the copy's reference must come before ours goes
      copy->SetAdjustMaskName(mask);
      mask->Release();
    }
  }
  return copy;
}

// The type and the factor count are checked before anything changes, so a refused call leaves the
// current options as they were.
bool FactorBasedReg::SetCalOptions(Options* options) {
  auto* given = dynamic_cast<CALOptions*>(options);
  if (!given) return false;
  const std::string source = SourceOf("SetOptions");
  // A count travels as one byte: refused whole rather than stored modulo 256.
  if (given->GetComponents() > kMaxFactorCount) {
    char text[80];
    std::snprintf(text, sizeof text, "The number of factors (%u) is above 255.", unsigned(given->GetComponents()));
    err_Declare(source.c_str(), ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text);
    return false;
  }
  // The first call creates the object and installs it after Init; later calls copy into the same
  // object, so pointers to it stay valid.
  if (!Current()) {
    auto* made = new CALOptions;
    if (NoMemoryFor(made, source.c_str())) return false;
    made->Init();
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

// If memory runs out, the previous current options stay in place. Otherwise an unreadable or
// out-of-range preference leaves the Init value of that option.
void FactorBasedReg::LoadCalDefaults() {
  const FactorRegTable& t = Table();
  auto* o = new CALOptions;
  if (NoMemoryFor(o, SourceOf("LoadDefaultOptions").c_str())) return;
  o->Init();
  SetCurrentOptions(o);
  InitPredictionPrefs();
  ULONG v = 0;
  if (readPref(t, kScalingPref, v)) o->SetScaling(static_cast<SCALING>(v));
  if (readPref(t, kValidationPref, v)) o->SetValidation(static_cast<VALIDATING>(v));
  if (readPref(t, kLeaveOutPref, v)) o->SetLeaveOut(v);
  if (t.calibTransfer)
    o->SetCalibTransfer(qemUserPrefBoolGet(sectionOf(t).c_str(), ownKey(t, "StoreAdjustInfo").c_str(), false) ? 1 : 0);
  if (readPref(t, kOscPref, v)) o->SetOSCComponents(v);
  const float tolerance = qemUserPrefFloatGet(sectionOf(t).c_str(), kToleranceKey, kToleranceDefault);
  // kPrefsNoFloat marks a failed read and must not reach the options as a tolerance.
  if (tolerance != kPrefsNoFloat) o->SetOSCTolerance(tolerance);
  // Neither value is read from or saved to the preferences here: a factor count of 15 chosen
  // earlier is back at 10 after loading.
  o->SetProbThreshold(0.95f);
  o->SetComponents(10);
}

void FactorBasedReg::SaveOptionsAsPrefs() {
  const FactorRegTable& t = Table();
  CALOptions* o = Current();
  if (!o) return;
  writePref(t, kScalingPref, ULONG(o->GetScaling()));
  writePref(t, kValidationPref, ULONG(o->GetValidation()));
  writePref(t, kLeaveOutPref, o->GetLeaveOut());
  writePref(t, kOscPref, o->GetOSCComponents());
  if (t.calibTransfer)
    qemUserPrefBoolSet(sectionOf(t).c_str(), ownKey(t, "StoreAdjustInfo").c_str(), o->GetCalibTransfer() != 0);
  // The largest float prints as 46 characters with %f, so the three numbers fit.
  char text[96];
  std::snprintf(text, sizeof text, "%f/%f/%f", double(o->GetOSCTolerance()), 0.001, 0.001);
  qemUserPrefFloatSet(sectionOf(t).c_str(), kToleranceKey, text);
}

// The list is returned with one reference taken for the caller. A context without a result gives
// the list before any line is added, while null means that memory ran out.
MvNames* FactorBasedReg::ComposeCalInfo(AlgContext* context) {
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, SourceOf("GetAlgInfo").c_str())) return nullptr;
  list->AddRef();
  const ULONG h = context ? context->hResult : kNoHandle;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(h, nullptr, nullptr));
  if (!result) return list;
  // The kind of the result, not the context, decides between the calibration and prediction forms;
  // the title is then, for example, "PCR" or "PCR Predict".
  const bool prediction = result->ID_Translate() == Table().predictionKind;
  const std::string title = std::string(Table().shortName) + (prediction ? " Predict" : "");
  addCentred(list, title.c_str());
  list->Add("\r\n");
  const bool sections = prediction && Table().infoSections;
  if (sections) {
    addCentred(list, "Target Data Details");
    addCentred(list, "\r\n----------------------");
  }
  // Nested calls run from the inside out, so the sample lines come before the X variable lines.
  // The same holds for the nested calls below; changing the nesting changes the order of the
  // lines.
  InfoIncludedXVars(h, InfoIncludedSamples(h, list));
  if (sections) {
    addCentred(list, "\r\nModel Details");
    addCentred(list, "\r\n----------------------");
    InfoModelXVars(h, InfoSourceFile(h, InfoSourceSet(h, InfoModelName(h, list))));
  } else if (prediction) {
    // Without sections a prediction still names its model, source set and source file, but gets no
    // headings and no X variables of the model.
    InfoSourceFile(h, InfoSourceSet(h, InfoModelName(h, list)));
  }
  // The class variable the classes come from.
  InfoPreprocessing(h, Table().classYs ? InfoClassVariable(h, list) : list);
  if (!prediction) InfoMaxFactors(h, list);
  InfoProbThreshold(h, prediction, InfoValidation(h, InfoOptimalFactors(h, list)));
  InfoOSCComponents(h, InfoCalibTransfer(context, prediction, list));
  return list;
}

// Tests the edited block against the X part, the Y part and the transforms, stopping at the first
// that uses it. With 10 X and 2 class variables, Y starts at column 13: an edit of columns 8 to 14
// is tested as 8 to 10 and as 13 to 14.
bool FactorBasedReg::CalUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                          ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  const ULONG xVars = qemGetNumIndepVars();
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  // Class columns lie between the X and the Y columns; only the transforms can use them.
  const ULONG y0 = xVars + qemGetNumClassVars() + 1;
  if (lastCol >= y0 &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, std::max(firstCol, y0), firstRow, lastCol, lastRow))
    return true;
  // The transforms get the whole block unclipped. In the example an edit of columns 11 to 12 skips
  // both tests above and is decided here alone.
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}
