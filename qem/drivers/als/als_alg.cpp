// The ALS driver's options: the dialog, the preferences, the comparison with a stored result and
// the run options for the server.
#include "qem/drivers/als/als_alg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/als/als_options.h"
#include "qem/drivers/als/als_results.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr char kSection[] = "ALS_Options";
constexpr char kPutSource[] = "ALSAlg::PutRunOptions";
constexpr ULONG kRunOptionsNodeKind = 3;
constexpr ULONG kRunOptionsNodeType = 11;

// Controls and their kinds: 1 static text, 2 edit field, 4 check box, 5 radio button, 8 combo
// box, 9 group box.
constexpr ULONG kControls[2 * ALSAlg::kDialogControls] = {300, 1, 301, 1, 302, 8, 303, 1, 304, 2, 305, 9,
                                                         306, 4, 307, 4, 308, 9, 309, 4, 310, 4, 311, 9,
                                                         312, 5, 313, 5, 314, 5, 315, 1, 316, 8, 317, 1};

// A whole-number preference with its default and its range, kept together so that reading and
// writing use the same limits.
struct UIntPref {
  const char* key;
  ULONG fallback, least, most;
};
constexpr UIntPref kSourcesPref{"NumberOfComponents", 2, 2, 36};
constexpr UIntPref kScalingPref{"Scaling", 0, 0, 5};
constexpr UIntPref kInitialPref{"Initial Estimates Source", 0, 0, 1};
// LoadDefaultOptions and SaveOptionsAsPrefs pick these keys by position, so a changed order here
// must be matched in both.
constexpr const char* kFlagKeys[4] = {"Non-negativity of Amounts", "Non-negativity of Profiles",
                                      "Unimodality of Amounts", "Unimodality of Profiles"};

// The default and the range travel as one text, "2/2/36" for the components. On failure value is
// left alone, so the caller keeps what it had.
bool readPref(const UIntPref& p, ULONG& value) {
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", unsigned(p.fallback), unsigned(p.least), unsigned(p.most));
  const ULONG v = qemUserPrefUIntGet(kSection, p.key, def);
  if (v == kPrefUIntFailed) return false;
  value = v;
  return true;
}

// The range is written along with the value: 5 components are stored as "5/2/36".
void writePref(const UIntPref& p, ULONG value) {
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(value), unsigned(p.least), unsigned(p.most));
  qemUserPrefUIntSet(kSection, p.key, text);
}

void declare(const char* source, const char* text) {
  err_Declare(source, ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, text);
}

// A text that is absent or empty is replaced by the fallback, so the result can go straight into a
// string.
std::string langText(ULONG number, const char* fallback) {
  const char* text = qemLangStr(number);
  return text && *text ? text : fallback;
}

DlgCtrlData* textData(const std::string& text) {
  auto* d = new DlgCtrlData;
  if (d) d->text = text;
  return d;
}

DlgCtrlData* stateData(bool on) {
  auto* d = new DlgCtrlData;
  if (d) d->check = on ? 1 : 0;
  return d;
}

// The entries are consecutive language texts starting at firstText. The selected index is the
// option's enum value, so the texts must stand in the order of the enum.
DlgCtrlData* comboData(ULONG firstText, ULONG count, ULONG selected) {
  auto* d = new DlgCtrlData;
  if (!d) return nullptr;
  for (ULONG k = 0; k < count; ++k) d->items.push_back(langText(firstText + k, ""));
  d->selected = LONG(selected);
  return d;
}

// Takes the result that the context already holds and otherwise fetches it by its handle. A result
// of another algorithm fails the cast and gives null, as does a missing one.
ALSResTR* recordOf(AlgContext* context) {
  if (!context) return nullptr;
  BaseRes* result = context->result ? context->result
                                    : dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr));
  auto* res = dynamic_cast<ALSRes*>(result);
  return res ? res->GetAlgResTR() : nullptr;
}

}  // namespace

ALSAlg::ALSAlg() : AlgorithmServer(kVerbs), dialogName_(new MvName("ALS_OPTIONS_DLG", 0)) {
  if (dialogName_) dialogName_->AddRef();
  // The plots' expressions and scripts reach the builders by these names.
  const char* const names[kVerbs] = {"BuildALSSolutionSelect", "BuildALSLoading", "BuildALSScore", "BuildALSAmount",
                                     "BuildALSProfile", "BuildALSAmountInitial", "BuildALSProfileInitial",
                                     "GetALSXResid", "GetALSXRecon", "GetALSPdtXResid", "GetALSPdtXRecon"};
  // A verb's number is its position in the list above, so reordering the names changes which verb
  // a number means. The loop does nothing if there is no verb list.
  for (ULONG k = 0; VerbList() && k < kVerbs; ++k) VerbList()->Set(k, names[k]);
}

ALSAlg::~ALSAlg() {
  if (dialogName_) dialogName_->Release();
}

AlgorithmServer* NewALSAlg() { return new ALSAlg; }

ALSOptions* ALSAlg::Current() const { return dynamic_cast<ALSOptions*>(CurrentOptions()); }

bool ALSAlg::CanSaveObject() { return true; }
const char* ALSAlg::ShortName() { return "ALS"; }
ALGO_ID ALSAlg::GetAlgoID() { return kAlgoID; }
DataType* ALSAlg::InstVar(VarType type) { return type == DT_AlgResults ? new ALSRes(false) : nullptr; }

// Answers whether a stored result was computed with these options. Options of another kind, or a
// result without an ALS record, count as different.
bool ALSAlg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<ALSOptions*>(options);
  ALSResTR* r = recordOf(context);
  if (!o || !r) return false;
  // The record stays tagged while its fields are read, and the same tag is handed back afterwards.
  // The early return comes before this, so no path leaves it tagged.
  const ULONG tag = r->Tag();
  // The options keep their flags as integers while the record is compared as true or false.
  // Testing against 0 makes any nonzero flag count as set.
  const bool same = r->GetScaling() == o->GetScaling() && r->GetComponents() == o->GetComponents() &&
                    r->GetUnimodalityOfAmounts() == (o->GetUnimodalityOfAmounts() != 0) &&
                    r->GetUnimodalityOfProfiles() == (o->GetUnimodalityOfProfiles() != 0) &&
                    r->GetNonNegativityOfAmounts() == (o->GetNonNegativityOfAmounts() != 0) &&
                    r->GetNonNegativityOfProfiles() == (o->GetNonNegativityOfProfiles() != 0) &&
                    r->GetClosureChoice() == o->GetClosureChoice() &&
                    r->GetInitialEstimatesSource() == o->GetInitialEstimatesSource();
  r->UnTag(tag);
  return same;
}

// The caller gets a separate object, so changing it does not touch the current options.
Options* ALSAlg::CopyOptions(bool) {
  auto* copy = new ALSOptions;
  if (NoMemoryFor(copy, "ALSAlg::CopyOptions")) return nullptr;
  copy->Copy(Current());
  return copy;
}

// The values are copied and the pointer is not kept, so the caller's object stays its own. A wrong
// kind of options is refused before anything changes.
bool ALSAlg::SetOptions(Options* options) {
  auto* given = dynamic_cast<ALSOptions*>(options);
  if (!given) return false;
  if (!Current()) {
    auto* made = new ALSOptions;
    if (NoMemoryFor(made, "ALSAlg::SetOptions")) return false;
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

const char* ALSAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "ALS_OPTIONS_DLG"; }
ULONG ALSAlg::GetOptionsDlgNumCtrls() { return kDialogControls; }
const ULONG* ALSAlg::GetOptionsDlgCtrlList() { return kControls; }

// Gives the smaller of the included variables and samples, 12 for 40 variables and 12 samples.
// Zero means that it is not known: no context, no exclusion set, or one side empty.
ULONG ALSAlg::SmallerSide(AlgContext* context) {
  Exclude* set = context && context->hXcl != 0xFFFFFFFFu ? qemXSMGet(context->hXcl) : nullptr;
  if (!set) return 0;
  const ULONG vars = qemGetNumIndepVarsIncluded(set), samples = qemGetNumSamplesIncluded(set);
  return vars == 0 || samples == 0 ? 0 : std::min(vars, samples);
}

DlgCtrlData* ALSAlg::GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) {
  // Set before any early return, so the caller finds a value here even when no data comes back.
  if (enabled) *enabled = 1;
  ALSOptions* o = Current();
  if (!o) return nullptr;
  const ULONG m = SmallerSide(context);
  char text[32];
  switch (control) {
    case 302: return comboData(1200, 6, ULONG(o->GetScaling()));
    case 304: {
      // The number shown is at least 2 and then cut to the smaller side when that is known: 6
      // components with 4 samples show as 4. Only the display is cut; the stored option keeps its
      // 6.
      ULONG shown = std::max<ULONG>(o->GetComponents(), 2);
      if (m != 0 && m < shown) shown = m;
      std::snprintf(text, sizeof text, "%d", int(shown));
      return textData(text);
    }
    case 306: return stateData(o->GetNonNegativityOfAmounts() != 0);
    case 307: return stateData(o->GetNonNegativityOfProfiles() != 0);
    case 309: return stateData(o->GetUnimodalityOfAmounts() != 0);
    case 310: return stateData(o->GetUnimodalityOfProfiles() != 0);
    // The three buttons are worked out from one closure choice, so no two of them can be on
    // together.
    case 312: return stateData(o->GetClosureChoice() == CLOSURE_NONE);
    case 313: return stateData(o->GetClosureChoice() == CLOSURE_PROFILES);
    case 314: return stateData(o->GetClosureChoice() == CLOSURE_AMOUNTS);
    case 316: return comboData(1267, 2, ULONG(o->GetInitialEstimatesSource()));
    case 317:
      // An unknown side is 0 and also lands here, showing the smallest range. With a side of 12
      // the text is "(2-12)".
      if (m < 3)
        std::snprintf(text, sizeof text, "(2-2)");
      else
        std::snprintf(text, sizeof text, "(2-%d)", int(m));
      return textData(text);
    default: return nullptr;
  }
}

bool ALSAlg::SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) {
  ALSOptions* o = Current();
  if (!o || !data) return false;
  // Only the state 1 counts as checked; any other value is treated as off.
  const bool on = data->check == 1;
  switch (control) {
    case 302: o->SetScaling(static_cast<SCALING>(data->selected)); return true;
    case 304: {
      unsigned value = 0;
      // Text that does not start with a number leaves the component count as it was. The answer is
      // still true, because it says that the control is known, not that its value was taken.
      if (std::sscanf(data->text.c_str(), "%u", &value) == 1) o->SetComponents(value);
      return true;
    }
    case 306: o->SetNonNegativityOfAmounts(on); return true;
    case 307: o->SetNonNegativityOfProfiles(on); return true;
    case 309: o->SetUnimodalityOfAmounts(on); return true;
    case 310: o->SetUnimodalityOfProfiles(on); return true;
    // Each button reports its own state, so one that is off must not write anything. Otherwise it
    // could overwrite the choice made by the button that is on.
    case 312: if (on) o->SetClosureChoice(CLOSURE_NONE); return true;
    case 313: if (on) o->SetClosureChoice(CLOSURE_PROFILES); return true;
    case 314: if (on) o->SetClosureChoice(CLOSURE_AMOUNTS); return true;
    case 316: o->SetInitialEstimatesSource(static_cast<INIT_ESTIMATES_SRC>(data->selected)); return true;
    default: return false;
  }
}

void ALSAlg::LoadDefaultOptions() {
  auto* o = new ALSOptions;
  if (NoMemoryFor(o, "ALSAlg::LoadDefaultOptions")) return;
  // The new object is installed first and filled in afterwards through the same pointer. A number
  // that cannot be read keeps the value set by the ALSOptions constructor, because readPref then
  // leaves v unused.
  SetCurrentOptions(o);
  ULONG v = 0;
  if (readPref(kSourcesPref, v)) o->SetComponents(v);
  o->SetNonNegativityOfAmounts(qemUserPrefBoolGet(kSection, kFlagKeys[0], false) ? 1 : 0);
  o->SetNonNegativityOfProfiles(qemUserPrefBoolGet(kSection, kFlagKeys[1], false) ? 1 : 0);
  o->SetUnimodalityOfAmounts(qemUserPrefBoolGet(kSection, kFlagKeys[2], false) ? 1 : 0);
  o->SetUnimodalityOfProfiles(qemUserPrefBoolGet(kSection, kFlagKeys[3], false) ? 1 : 0);
  if (readPref(kScalingPref, v)) o->SetScaling(static_cast<SCALING>(v));
  if (readPref(kInitialPref, v)) o->SetInitialEstimatesSource(static_cast<INIT_ESTIMATES_SRC>(v));
}

// Writes under the keys that LoadDefaultOptions reads, so the saved values become the next
// defaults. Without current options the preferences stay untouched.
void ALSAlg::SaveOptionsAsPrefs() {
  ALSOptions* o = Current();
  if (!o) return;
  writePref(kSourcesPref, o->GetComponents());
  qemUserPrefBoolSet(kSection, kFlagKeys[0], o->GetNonNegativityOfAmounts() != 0);
  qemUserPrefBoolSet(kSection, kFlagKeys[1], o->GetNonNegativityOfProfiles() != 0);
  qemUserPrefBoolSet(kSection, kFlagKeys[2], o->GetUnimodalityOfAmounts() != 0);
  qemUserPrefBoolSet(kSection, kFlagKeys[3], o->GetUnimodalityOfProfiles() != 0);
  writePref(kScalingPref, ULONG(o->GetScaling()));
  writePref(kInitialPref, ULONG(o->GetInitialEstimatesSource()));
}

// Passes the current options on; if there are none, WriteRunOptions declares the error.
bool ALSAlg::PutRunOptions(AlgContext* context, IShareData* store, ULONG maxIterations, float tolerance,
                           STOR_VANE_ID& node) {
  return WriteRunOptions(Current(), context, store, maxIterations, tolerance, node);
}

// Builds the server's run record and stores it in a new node below the context's own. The node id
// is nonzero only after complete success, so a caller can tell failure from it as well as from the
// return value.
bool ALSAlg::WriteRunOptions(const ALSOptions* o, AlgContext* context, IShareData* store, ULONG maxIterations,
                             float tolerance, STOR_VANE_ID& node) {
  node = 0;
  if (!context || !o || !store) {
    declare(kPutSource, "The ALS run has no options or no data store to run with.");
    return false;
  }
  // Only a failure of the transform step itself stops the run, not an older pending error.
  bool failed = false;
  // A null result alone is not an error, and the run goes on without transform options. Only null
  // together with the failed flag stops it.
  TransformOptionsTR* transforms = GenRunTrnOptsTR(context, &failed);
  if (!transforms && failed) return false;
  auto* record = new RunOptionsALS;
  if (NoMemoryFor(record, kPutSource)) {
    if (transforms) transforms->ShakeTag();
    return false;
  }
  // Each flag goes as a 16-bit boolean, -1 true and 0 false, amounts in the low half.
  auto pair = [](int amounts, int profiles) {
    // With amounts on and profiles off this gives 0x0000FFFF, the other way round 0xFFFF0000, and
    // with both on 0xFFFFFFFF.
    return (amounts ? 0xFFFFu : 0u) | (profiles ? 0xFFFF0000u : 0u);
  };
  const uint32_t nonNeg = pair(o->GetNonNegativityOfAmounts(), o->GetNonNegativityOfProfiles());
  const uint32_t unimod = pair(o->GetUnimodalityOfAmounts(), o->GetUnimodalityOfProfiles());
  record->Init(o->GetScaling(), o->GetComponents(), nonNeg, unimod, o->GetClosureChoice(),
               o->GetInitialEstimatesSource(), maxIterations, tolerance, 0);
  // The record shares the transform options before this function lets go of them on the next line;
  // the other order could lose them.
  record->TrnOpts_Share(transforms);
  if (transforms) transforms->ShakeTag();
  // Each data-store status is checked, so the server never gets a node that was not written.
  if (FAILED(store->CreateNode(context->svNode, kRunOptionsNodeKind, &node)) || !node ||
      FAILED(store->SetNodeType(node, kRunOptionsNodeType)) || FAILED(store->PutRecord(node, record))) {
    // The first step that fails ends the chain above, so a node may already exist without a type
    // or a record. It is deleted and the id set back to 0, which keeps the caller from passing on
    // an incomplete node.
    declare(kPutSource, "The run options could not be written to the data store.");
    if (node) store->DeleteNode(node);
    node = 0;
    record->ShakeTag();
    return false;
  }
  return true;
}
