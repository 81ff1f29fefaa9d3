// The LWR driver's options (the nine-control panel, the preferences, the comparison with a
// stored result), the answers it gives from a result's record, its information lines and verbs.
#include "qem/drivers/lwr/lwr_alg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/lwr/lwr_options.h"
#include "qem/drivers/lwr/lwr_results.h"
#include "qem/drivers/xform/xform_results.h"
#include "qem/library/library_functions.h"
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
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kSection[] = "LWR_Options";
constexpr ULONG kMaxFactors = 255;
constexpr ULONG kTitleWidth = 43;
constexpr ULONG kPredictionKind = 28;
constexpr ULONG kLocalPls = 5, kLocalPcr = 6;

// Control number and kind: 1 static text, 2 edit field, 8 combo box.
constexpr ULONG kControls[2 * LWRAlg::kDialogControls] = {300, 1, 301, 1, 302, 8, 303, 1, 304, 2,
                                                          305, 2, 306, 1, 307, 8, 308, 1};

// One numeric preference: its key in kSection, the value used when none is stored, and the
// inclusive range. The numbers travel as a single text, value/least/most, so the default for
// scaling is "2/0/5".
struct UIntPref {
  const char* key;
  ULONG fallback, least, most;
};
constexpr UIntPref kScalingPref{"LWR_Scaling", 2, 0, 5};
constexpr UIntPref kNeighborsPref{"LWR_Neighbors", 15, 1, 100};
constexpr UIntPref kComponentsPref{"LWR_Components", 5, 1, 100};
constexpr UIntPref kAlgPref{"LWR_Alg", 5, 5, 6};

// The stored value, or the default text's when there is none; a value past the range (a
// damaged preference) keeps the option as it is.
bool readPref(const UIntPref& p, ULONG& value) {
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", unsigned(p.fallback), unsigned(p.least), unsigned(p.most));
  const ULONG v = qemUserPrefUIntGet(kSection, p.key, def);
  // The failure code is tested along with the range, and value is written only after both pass, so
  // a caller can skip its setter on false and keep what it had. A stored scaling of 7 fails
  // against 0 to 5.
  if (v == kPrefUIntFailed || v < p.least || v > p.most) return false;
  value = v;
  return true;
}

// Writes the same three-part text that readPref offers as its default, with the current value in
// first place: 20 neighbours become "20/1/100".
void writePref(const UIntPref& p, ULONG value) {
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(value), unsigned(p.least), unsigned(p.most));
  qemUserPrefUIntSet(kSection, p.key, text);
}

DlgCtrlData* newData() {
  auto* d = new DlgCtrlData;
  return NoMemoryFor(d, "LWRAlg::GetOptionsDlgCtrlData") ? nullptr : d;
}

DlgCtrlData* numberData(ULONG n) {
  DlgCtrlData* d = newData();
  if (d) d->text = std::to_string(int(n));
  return d;
}

// A count within least..255; anything else does not parse.
bool parsedCount(const DlgCtrlData* data, ULONG least, ULONG& n) {
  unsigned value = 0;
  char rest = 0;
  // The trailing %c catches leftovers: "12" and "12 " convert one item and pass, "12x" and "12.5"
  // convert two and fail, and empty text converts none. The comparison with value comes after the
  // conversion test, so it never judges a number that was not read.
  if (!data || std::sscanf(data->text.c_str(), "%u %c", &value, &rest) != 1 || value < least || value > kMaxFactors)
    return false;
  n = value;
  return true;
}

LWRResTR* recordOf(BaseRes* result) {
  auto* res = dynamic_cast<LWRRes*>(result);
  return res ? res->GetResTR() : nullptr;
}

// Prefers the result object already in the context and looks one up by handle only when there is
// none. The other overload then turns anything but an LWR result into null, so callers need a
// single null test.
LWRResTR* recordOf(AlgContext* context) {
  if (!context) return nullptr;
  BaseRes* result = context->result ? context->result
                                    : dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr));
  return recordOf(result);
}

// The list comes back with one count taken, which passes to the caller. The source argument names
// the method that a memory error is reported under.
MvNames* newNames(const char* source) {
  auto* names = new MvNames(0u, 1u);
  if (NoMemoryFor(names, source)) return nullptr;
  names->AddRef();
  return names;
}

}  // namespace

// Verb positions are a contract with DoAlgVerb, whose kItems table is indexed by the same numbers:
// 0 is the X data, 1 the reconstruction, 2 the residuals. Adding or moving a verb means changing
// kVerbs and both lists together. The dialog name is held by one count until the destructor
// releases it.
LWRAlg::LWRAlg() : AlgorithmServer(kVerbs), dialogName_(new MvName("LWR_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  if (MvNames* verbs = VerbList()) {
    verbs->Set(0, "BuildLWRXData");
    verbs->Set(1, "BuildLWR_XRECON");
    verbs->Set(2, "BuildLWR_XRESID");
  }
}

LWRAlg::~LWRAlg() {
  if (dialogName_) dialogName_->Release();
}

AlgorithmServer* NewLWRAlg() { return new LWRAlg; }

LWROptions* LWRAlg::Current() const { return dynamic_cast<LWROptions*>(CurrentOptions()); }

bool LWRAlg::CanSaveObject() { return true; }
const char* LWRAlg::ShortName() { return "LWR"; }
ALGO_ID LWRAlg::GetAlgoID() { return kAlgoID; }
DataType* LWRAlg::InstVar(VarType type) { return type == DT_AlgResults ? new LWRRes(false) : nullptr; }

// A stored result matches only if scaling, algorithm, factors and neighbours all agree; a wrong
// type on either side gives false. The probability limit is left out, since it belongs to
// predictions and does not affect a run.
bool LWRAlg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<LWROptions*>(options);
  LWRResTR* r = recordOf(context);
  return o && r && r->GetScaling() == o->GetScaling() && r->GetAlgoID() == o->GetAlgoID() &&
         r->GetBestNumFactors() == o->GetComponents() && r->GetNeighbors() == o->GetNeighbors();
}

// Copy ignores a null source, so with no current options the result still holds the defaults from
// the LWROptions constructor. The caller gets a separate object, and changing its limit leaves the
// current options alone.
Options* LWRAlg::CopyOptions(bool prediction) {
  auto* copy = new LWROptions;
  if (NoMemoryFor(copy, "LWRAlg::CopyOptions")) return nullptr;
  copy->Copy(Current());
  if (prediction) copy->SetPredProbLimit(GetPdtRegressionProb());
  return copy;
}

bool LWRAlg::SetOptions(Options* options) {
  auto* given = dynamic_cast<LWROptions*>(options);
  if (!given) return false;
  // Counts travel as one byte: a larger one is refused, never stored modulo 256.
  if (given->GetComponents() > kMaxFactors) {
    err_Declare("LWRAlg::SetOptions", ERR_ERROR, 20000, 1, ERR_PARAM_STRING,
                ("The number of factors (" + std::to_string(given->GetComponents()) + ") is above 255.").c_str());
    return false;
  }
  // The first call installs a fresh object; later calls copy into the one already there, so
  // pointers obtained from Current() keep pointing at the live options.
  if (!Current()) {
    auto* made = new LWROptions;
    if (NoMemoryFor(made, "LWRAlg::SetOptions")) return false;
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

void LWRAlg::LoadDefaultOptions() {
  auto* o = new LWROptions;
  if (NoMemoryFor(o, "LWRAlg::LoadDefaultOptions")) return;
  // The new object is installed with its constructor's defaults before the preferences are read.
  // Each setting is then replaced on its own, so one unusable preference leaves just that setting
  // at its default.
  SetCurrentOptions(o);
  ULONG v = 0;
  if (readPref(kScalingPref, v)) o->SetScaling(static_cast<SCALING>(v));
  if (readPref(kNeighborsPref, v)) o->SetNeighbors(v);
  if (readPref(kComponentsPref, v)) o->SetComponents(v);
  if (readPref(kAlgPref, v)) o->SetAlgoID(v);
}

void LWRAlg::SaveOptionsAsPrefs() {
  LWROptions* o = Current();
  if (!o) return;
  writePref(kScalingPref, ULONG(o->GetScaling()));
  writePref(kNeighborsPref, o->GetNeighbors());
  writePref(kComponentsPref, o->GetComponents());
  writePref(kAlgPref, o->GetAlgoID());
}

const char* LWRAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "LWR_OPTIONS_DLG"; }
ULONG LWRAlg::GetOptionsDlgNumCtrls() { return kDialogControls; }
// The list holds number and kind in pairs, so the nine controls take 18 entries and a reader must
// step by two.
const ULONG* LWRAlg::GetOptionsDlgCtrlList() { return kControls; }

// Fills the panel from the current options. The four input controls give data; the static texts
// reach the default case and return null, still with enabled set to 1.
DlgCtrlData* LWRAlg::GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext*) {
  if (enabled) *enabled = 1;
  LWROptions* o = Current();
  if (!o) return nullptr;
  switch (control) {
    case 302: {
      DlgCtrlData* d = newData();
      if (!d) return nullptr;
      // List position equals the SCALING value: texts 1200 to 1205 stand for 0 to 5, so the option
      // itself can serve as the selection. A missing text adds an empty entry, because skipping it
      // would shift the later positions.
      for (ULONG k = 0; k < 6; ++k) {
        const char* text = qemLangStr(1200 + k);
        d->items.push_back(text ? text : "");
      }
      d->selected = LONG(o->GetScaling());
      return d;
    }
    case 304: return numberData(o->GetComponents());
    case 305: return numberData(o->GetNeighbors());
    case 307: {
      DlgCtrlData* d = newData();
      if (!d) return nullptr;
      d->items = {"PLS", "PCR"};
      // An algorithm other than 5 shows as PCR, at position 1. The way back in
      // SetOptionsDlgCtrlData is the reverse: a selection other than 1 becomes PLS.
      d->selected = o->GetAlgoID() == kLocalPls ? 0 : 1;
      return d;
    }
    default: return nullptr;
  }
}

bool LWRAlg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  LWROptions* o = Current();
  if (!o || !data) return false;
  ULONG n = 0;
  switch (control) {
    // A selection outside the list is brought to its nearest end, so -1 is stored as 0 and 9 as 5.
    case 302: o->SetScaling(static_cast<SCALING>(std::clamp<LONG>(data->selected, 0, 5))); return true;
    case 304:
      // Text that does not parse leaves the old number in the options and clears the flag. The
      // return is still true because the control was recognised, so the caller has to ask
      // ComponentsValid() about the entry.
      componentsValid_ = parsedCount(data, 1, n);
      if (componentsValid_) o->SetComponents(n);
      return true;
    case 305:
      // Too few neighbours is the run's to refuse, with its own text.
      neighborsValid_ = parsedCount(data, 0, n);
      if (neighborsValid_) o->SetNeighbors(n);
      return true;
    case 307: o->SetAlgoID(data->selected == 1 ? kLocalPcr : kLocalPls); return true;
    default: return false;
  }
}

// --- the record's answers ---

bool LWRAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                        ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  // X and Y columns count, the class columns between them do not.
  const ULONG xVars = qemGetNumIndepVars(), firstY = qemGetDepVarsStart(), ys = qemGetNumDepVars();
  // Column 0 is taken as 1. With 10 X columns, 2 class columns and Y starting at 13, a range of 8
  // to 13 is checked as 8 to 10 and then as 13 to 13, while 11 to 12 meets neither test.
  const ULONG first = firstCol ? firstCol : 1;
  if (first <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, first, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  // Without Y columns the end firstY + ys - 1 would fall before firstY, so ys is tested first.
  if (ys && lastCol >= firstY && first < firstY + ys &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, std::max(first, firstY), firstRow,
                                                  std::min(lastCol, firstY + ys - 1), lastRow))
    return true;
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}

// IncludedCountsOf fills both counts from the result's exclusion set; this method returns one and
// GetNumIncludedXVars the other. No result, no set or a failed count gives 0.
ULONG LWRAlg::GetNumIncludedSamples(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? samples : 0;
}

ULONG LWRAlg::GetNumIncludedXVars(BaseRes* result) {
  ULONG xVars = 0, samples = 0;
  return result && result->GetHXcl() != kNoHandle && IncludedCountsOf(result->GetHXcl(), xVars, samples) ? xVars : 0;
}

SCALING LWRAlg::GetScaling(BaseRes* result) {
  LWRResTR* r = recordOf(result);
  return r ? r->GetScaling() : static_cast<SCALING>(0);
}

const char* LWRAlg::GetYVarName(ULONG resultHandle) {
  auto* res = dynamic_cast<LWRRes*>(qemGetAlgResult(resultHandle, nullptr, nullptr));
  MvName* name = res ? res->GetYVarName() : nullptr;
  return name ? name->Text() : nullptr;
}

ULONG LWRAlg::GetBestNeighbors(BaseRes* result) {
  LWRResTR* r = recordOf(result);
  return r ? r->GetNeighbors() : 0;
}

ULONG LWRAlg::GetBestFactors(BaseRes* result) {
  LWRResTR* r = recordOf(result);
  return r ? r->GetBestNumFactors() : 0;
}

ALGO_ID LWRAlg::GetRegressionAlg(BaseRes* result) {
  LWRResTR* r = recordOf(result);
  return r ? r->GetAlgoID() : 0;
}

ULONG LWRAlg::ForceScriptBestI(AlgResultID*, ULONG) { return 0; }

// Lines are added top to bottom, so the order of the calls is the order of the text. A result
// whose translated kind is 28 is a prediction and also gets the model and source lines and, last,
// the probability threshold. A null context still yields a list, built with kNoHandle. The caller
// takes over the count from newNames.
MvNames* LWRAlg::GetAlgInfo(AlgContext* context) {
  MvNames* list = newNames("LWRAlg::GetAlgInfo");
  if (!list) return nullptr;
  const ULONG h = context ? context->hResult : kNoHandle;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(h, nullptr, nullptr));
  const bool prediction = result && result->ID_Translate() == kPredictionKind;
  char line[kStrFieldLimit + 1] = {};
  CJustify(prediction ? "LWR Predict" : "LWR", kTitleWidth, line);
  list->Add(line), list->Add("");
  InfoIncludedSamples(h, list);
  InfoIncludedXVars(h, list);
  if (prediction) {
    InfoModelName(h, list);
    InfoSourceSet(h, list);
    InfoSourceFile(h, list);
  }
  InfoYVariable(h, list);
  InfoPreprocessing(h, list);
  InfoBestFactors(h, list);
  InfoBestNeighbors(h, list);
  InfoRegressionAlg(h, list);
  if (prediction) InfoProbThreshold(h, true, list);
  return list;
}

DataType* LWRAlg::DoAlgVerb(ULONG verb, AlgResultID* id, ULONG, ULONG) {
  static constexpr const char* kItems[kVerbs] = {"LWR_XDATA", "LWR_PdtXRecon", "LWR_PdtXResid"};
  // The bounds test must come first, because kItems is indexed later in the same condition.
  if (verb >= kVerbs || !id || !qemAlgResAvailable(id, kItems[verb], nullptr)) return nullptr;
  auto* data = dynamic_cast<Matrix*>(qemGetAlgResult(id, kItems[verb], nullptr));
  // A copy of count 0, the caller's; the stored block stays the result's.
  Matrix* copy = data ? new Matrix(data) : nullptr;
  return NoMemoryFor(copy, "LWRAlg::DoAlgVerb") ? nullptr : copy;
}
