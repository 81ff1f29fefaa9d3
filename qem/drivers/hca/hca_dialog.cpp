// The HCA driver's options: the dialog, the preferences, the comparison with a stored result,
// the record getters and the information lines.
#include <algorithm>
#include <cstdio>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/drivers/hca/hca_alg.h"
#include "qem/drivers/hca/hca_options.h"
#include "qem/drivers/hca/hca_results.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr char kSection[] = "HCA_Options";
// Characters the title is centred in: "HCA" has 3, so (43 - 3) / 2 = 20 blanks go before it.
constexpr ULONG kTitleWidth = 43;

// Controls and their kinds: 1 static text, 5 radio button, 8 combo box, 9 group box.
constexpr ULONG kControls[2 * HCAAlg::kDialogControls] = {300, 1, 301, 1, 302, 8, 303, 1, 304, 8,
                                                         305, 1, 306, 8, 307, 9, 308, 5, 309, 5};

// The bounds are inclusive and travel with the value: the text is value/least/most, so the scaling
// default reads 2/0/5.
struct UIntPref {
  const char* key;
  ULONG fallback, least, most;
};
// The fallback 2 matches what HCAOptions::Init sets, and 0 to 5 are the six entries that
// DialogEntryTexts gives control 302.
constexpr UIntPref kScalingPref{"HCA_Scaling", 2, 0, 5};
constexpr UIntPref kDistancePref{"HCA_Distance", 0, 0, 2};
constexpr UIntPref kClusterPref{"HCA_Cluster", 2, 0, 6};

// The stored value, or the default text's when there is none; a stored value past the range
// (a damaged preference) keeps the option as it is.
bool readPref(const UIntPref& p, ULONG& value) {
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", unsigned(p.fallback), unsigned(p.least), unsigned(p.most));
  const ULONG v = qemUserPrefUIntGet(kSection, p.key, def);
  // value is written only after this check, so a caller that sees false still has its earlier
  // option; a stored linkage 9 fails against most = 6.
  if (v == kPrefUIntFailed || v < p.least || v > p.most) return false;
  value = v;
  return true;
}

void writePref(const UIntPref& p, ULONG value) {
  char text[48];
  // The same three-part form as the default in readPref; three 10-digit numbers, two slashes and
  // the end zero need 33 of the 48 bytes.
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(value), unsigned(p.least), unsigned(p.most));
  qemUserPrefUIntSet(kSection, p.key, text);
}

// Null for a null result, a result of another class, or an HCARes whose record is of another type,
// so callers have one check to make.
HCAResTR* recordOf(BaseRes* result) {
  auto* res = dynamic_cast<HCARes*>(result);
  return res ? res->GetAlgResTR() : nullptr;
}

// One field of the record, read while holding a tag on it.
template <class T, class Get>
T field(BaseRes* result, T none, Get get) {
  HCAResTR* r = recordOf(result);
  if (!r) return none;
  // The number from Tag must go back to UnTag, and the value is copied out in between, while the
  // tag is held.
  const ULONG tag = r->Tag();
  T value = get(r);
  r->UnTag(tag);
  return value;
}

BaseRes* resultOf(AlgContext* context) {
  if (!context) return nullptr;
  // A result object given directly wins over the handle, which is looked up only without one.
  if (context->result) return context->result;
  return dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr));
}

}  // namespace

// False means either a difference or nothing to compare, as with foreign options or a result
// without an HCA record. The options' int flag is reduced to a bool first, so 1 and -1 both match
// a record that clusters the samples.
bool HCAAlg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<HCAOptions*>(options);
  HCAResTR* r = recordOf(resultOf(context));
  if (!o || !r) return false;
  const ULONG tag = r->Tag();
  const bool same = r->GetScaling() == o->GetScaling() && r->GetDistance() == LONG(o->GetDistance()) &&
                    r->GetClusterMethod() == LONG(o->GetClusterMethod()) &&
                    r->GetSmpVectors() == (o->GetSmpVectors() != 0);
  r->UnTag(tag);
  return same;
}

Options* HCAAlg::CopyOptions(bool) {
  auto* copy = new HCAOptions;
  if (NoMemoryFor(copy, "HCAAlg::CopyOptions")) return nullptr;
  // Without current options Copy does nothing and the copy keeps the defaults of Init. The object
  // is handed out without an added reference.
  copy->Copy(Current());
  return copy;
}

bool HCAAlg::SetOptions(Options* options) {
  auto* given = dynamic_cast<HCAOptions*>(options);
  if (!given) return false;
  if (!Current()) {
    auto* made = new HCAOptions;
    if (NoMemoryFor(made, "HCAAlg::SetOptions")) return false;
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

bool HCAAlg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                        ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  const ULONG xVars = qemGetNumIndepVars();
  // The base check is asked about the X columns alone, so the range is cut at xVars: with 3 X
  // variables, columns 2 to 6 are asked as 2 to 3, and a range starting at 4 skips it. The
  // transforms are then checked with the uncut range.
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}

const char* HCAAlg::GetOptionsDlgName() { return dialogName_ ? dialogName_->Text() : "HCA_OPTIONS_DLG"; }
ULONG HCAAlg::GetOptionsDlgNumCtrls() { return kDialogControls; }
const ULONG* HCAAlg::GetOptionsDlgCtrlList() { return kControls; }

bool HCAAlg::DialogEntryTexts(ULONG control, ULONG& first, ULONG& count) {
  switch (control) {
    case 302: first = 1200, count = 6; return true;
    case 304: first = 1221, count = 2; return true;
    case 306: first = 1231, count = 7; return true;
    default: return false;
  }
}

bool HCAAlg::DialogValue(ULONG control, LONG& value) const {
  HCAOptions* o = Current();
  if (!o) return false;
  switch (control) {
    case 302: value = LONG(o->GetScaling()); return true;
    case 304: value = LONG(o->GetDistance()); return true;
    case 306: value = LONG(o->GetClusterMethod()); return true;
    // 308 and 309 are two views of one flag: 308 shows it as stored, 309 its negation, so exactly
    // one of them is non-zero.
    case 308: value = o->GetSmpVectors(); return true;
    case 309: value = !o->GetSmpVectors(); return true;
    default: return false;
  }
}

bool HCAAlg::ApplyDialogValue(ULONG control, LONG value) {
  HCAOptions* o = Current();
  if (!o) return false;
  switch (control) {
    case 302: o->SetScaling(static_cast<SCALING>(value)); return true;
    case 304: o->SetDistance(static_cast<DISTANCE>(value)); return true;
    case 306: o->SetClusterMethod(static_cast<CLUSTERING>(value)); return true;
    case 308: o->SetSmpVectors(value); return true;
    // Both radio buttons write the same flag, so when both are given back the later call decides;
    // 309 with 1 stores 0.
    case 309: o->SetSmpVectors(!value); return true;
    default: return false;
  }
}

bool HCAAlg::CompleteLoading(AlgResultID* id, AlgContext* context) {
  if (!context) return false;
  const ULONG root = id ? id->GetAlgResRootHDtm() : context->hResult;
  return TrnOptsValidForLoad(context->hXcl, root);
}

MvNames* HCAAlg::GetAlgInfo(AlgContext* context) {
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "HCAAlg::GetAlgInfo")) return nullptr;
  list->AddRef();
  char title[kStrFieldLimit + 1] = {};
  CJustify("HCA", kTitleWidth, title);
  // The title and three empty lines take places 0 to 3, so the preprocessing lines begin at 4.
  list->Add(title), list->Add("");
  list->Add(""), list->Add("");
  const ULONG h = context ? context->hResult : 0xFFFFFFFFu;
  InfoPreprocessing(h, list);
  InfoDistance(h, list);
  InfoLinkageMethod(h, list);
  InfoOrientation(h, list);
  return list;
}

SCALING HCAAlg::GetScaling(BaseRes* result) {
  return field(result, static_cast<SCALING>(0), [](HCAResTR* r) { return r->GetScaling(); });
}
DISTANCE HCAAlg::GetDistance(BaseRes* result) {
  return field(result, DISTANCE_EUCLIDEAN, [](HCAResTR* r) { return static_cast<DISTANCE>(r->GetDistance()); });
}
CLUSTERING HCAAlg::GetClusterMethod(BaseRes* result) {
  return field(result, CLUSTERING_SINGLE, [](HCAResTR* r) { return static_cast<CLUSTERING>(r->GetClusterMethod()); });
}
bool HCAAlg::GetSmpVectors(BaseRes* result) {
  return field(result, true, [](HCAResTR* r) { return r->GetSmpVectors(); });
}

void HCAAlg::LoadDefaultOptions() {
  auto* o = new HCAOptions;
  if (NoMemoryFor(o, "HCAAlg::LoadDefaultOptions")) return;
  // The object becomes current with the defaults of Init, then takes the preferences one by one,
  // so a damaged one costs just its own field.
  SetCurrentOptions(o);
  ULONG v = 0;
  if (readPref(kScalingPref, v)) o->SetScaling(static_cast<SCALING>(v));
  if (readPref(kDistancePref, v)) o->SetDistance(static_cast<DISTANCE>(v));
  if (readPref(kClusterPref, v)) o->SetClusterMethod(static_cast<CLUSTERING>(v));
  o->SetSmpVectors(qemUserPrefBoolGet(kSection, "HCA_SmpVectors", true) ? 1 : 0);
}

void HCAAlg::SaveOptionsAsPrefs() {
  HCAOptions* o = Current();
  if (!o) return;
  writePref(kScalingPref, ULONG(o->GetScaling()));
  writePref(kDistancePref, ULONG(o->GetDistance()));
  writePref(kClusterPref, ULONG(o->GetClusterMethod()));
  qemUserPrefBoolSet(kSection, "HCA_SmpVectors", o->GetSmpVectors() != 0);
}
