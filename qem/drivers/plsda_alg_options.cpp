// The PLS-DA driver's options and preferences, its comparison of options with a stored result,
// its information lines and the table edits its results survive.
#include <algorithm>
#include <cstdio>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/plsda_alg.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr char kSection[] = "PLSDA_Options";
constexpr int kTitleWidth = 43;

struct UIntPref {
  const char* key;
  ULONG fallback, least, most;
};
constexpr UIntPref kScalingPref{"PLSDA_Scaling", 2, 0, 5};
constexpr UIntPref kValidationPref{"PLSDA_Validation", 0, 0, 3};
constexpr UIntPref kLeaveOutPref{"PLSDA_LeaveOut", 1, 1, 100};
constexpr UIntPref kOscPref{"OSC Num Components", 0, 0, 3};
constexpr char kToleranceKey[] = "OSC Tolerance";
constexpr char kToleranceDefault[] = "0.001000/0.001000/0.001000";

// The stored value, or the default text's when there is none; a stored value past the range
// (a damaged preference) keeps the option as it is.
bool readPref(const UIntPref& p, ULONG& value) {
  char def[48];
  std::snprintf(def, sizeof def, "%u/%u/%u", unsigned(p.fallback), unsigned(p.least), unsigned(p.most));
  const ULONG v = qemUserPrefUIntGet(kSection, p.key, def);
  if (v == kPrefUIntFailed || v < p.least || v > p.most) return false;
  value = v;
  return true;
}

void writePref(const UIntPref& p, ULONG value) {
  char text[48];
  std::snprintf(text, sizeof text, "%u/%u/%u", unsigned(value), unsigned(p.least), unsigned(p.most));
  qemUserPrefUIntSet(kSection, p.key, text);
}

BaseRes* resultOf(AlgContext* context) {
  if (!context) return nullptr;
  return context->result ? context->result
                         : dynamic_cast<BaseRes*>(qemGetAlgResult(context->hResult, nullptr, nullptr));
}

void addCentred(MvNames* list, const char* text) {
  char line[kStrFieldLimit + 1] = {};
  CJustify(text, kTitleWidth, line);
  list->Add(line);
}

// Some row of first..last (counted from 1; first 0 means 1) is in the set's rows and included.
bool includesAnyRow(DataBitmap* rows, ULONG first, ULONG last) {
  if (!rows) return false;
  const ULONG base = rows->GetBaseIndex();
  rows->SetBaseIndex(1);
  bool any = false;
  for (ULONG r = first ? first : 1; r <= last && !any; ++r) any = rows->IsBit(r) && !rows->TestBit(r);
  rows->SetBaseIndex(base);
  return any;
}

}  // namespace

bool PLSDAalg::CompareOptions(Options* options, AlgContext* context) {
  auto* o = dynamic_cast<CALOptions*>(options);
  CalibResTR* r = RecordOf(resultOf(context));
  if (!o || !r) return false;
  const ULONG tag = r->Tag();
  bool same = r->GetScaling() == o->GetScaling() && r->GetValidation() == o->GetValidation() &&
              r->GetComponents() == o->GetComponents() && r->GetLeaveOut() == o->GetLeaveOut() &&
              r->GetCalibTransfer() == (o->GetCalibTransfer() != 0) &&
              r->GetOSCComponents() == o->GetOSCComponents() &&
              r->GetClassVarIndexForYs() == o->GetClassVarIndexForYs();
  if (same && o->GetOSCComponents() != 0) same = r->GetOSCTolerance() == o->GetOSCTolerance();
  r->UnTag(tag);
  return same;
}

Options* PLSDAalg::CopyOptions(bool prediction) {
  auto* copy = new CALOptions;
  if (NoMemoryFor(copy, "PLSDAalg::CopyOptions")) return nullptr;
  copy->Init();
  if (Current()) copy->Copy(Current());
  if (prediction) {
    copy->SetPredProbLimit(GetPdtRegressionProb());
    copy->SetAdjustType(static_cast<ULONG>(GetPdtRegressionAdjustType()));
    copy->SetAdjustWindow(GetPdtRegressionAdjustWindow());
    if (MvName* mask = GetPdtRegressionAdjustMaskVarName()) {
      copy->SetAdjustMaskName(mask);
      mask->Release();
    }
  }
  return copy;
}

bool PLSDAalg::SetOptions(Options* options) {
  auto* given = dynamic_cast<CALOptions*>(options);
  if (!given) return false;
  // A count travels as one byte: refused whole rather than stored modulo 256.
  if (given->GetComponents() > kMaxFactorCount) {
    char text[80];
    std::snprintf(text, sizeof text, "The number of factors (%u) is above 255.", unsigned(given->GetComponents()));
    err_Declare("PLSDAalg::SetOptions", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text);
    return false;
  }
  if (!Current()) {
    auto* made = new CALOptions;
    if (NoMemoryFor(made, "PLSDAalg::SetOptions")) return false;
    made->Init();
    SetCurrentOptions(made);
  }
  Current()->Copy(given);
  return true;
}

void PLSDAalg::InitPredictionPrefs() { InitPdtRegressionPrefs(); }

void PLSDAalg::LoadDefaultOptions() {
  auto* o = new CALOptions;
  if (NoMemoryFor(o, "PLSDAalg::LoadDefaultOptions")) return;
  o->Init();
  SetCurrentOptions(o);
  InitPredictionPrefs();
  ULONG v = 0;
  if (readPref(kScalingPref, v)) o->SetScaling(static_cast<SCALING>(v));
  if (readPref(kValidationPref, v)) o->SetValidation(static_cast<VALIDATING>(v));
  if (readPref(kLeaveOutPref, v)) o->SetLeaveOut(v);
  if (readPref(kOscPref, v)) o->SetOSCComponents(v);
  const float tolerance = qemUserPrefFloatGet(kSection, kToleranceKey, kToleranceDefault);
  if (tolerance != kPrefsNoFloat) o->SetOSCTolerance(tolerance);
  o->SetProbThreshold(0.95f);
  o->SetComponents(10);
}

void PLSDAalg::SaveOptionsAsPrefs() {
  CALOptions* o = Current();
  if (!o) return;
  writePref(kScalingPref, ULONG(o->GetScaling()));
  writePref(kValidationPref, ULONG(o->GetValidation()));
  writePref(kLeaveOutPref, o->GetLeaveOut());
  writePref(kOscPref, o->GetOSCComponents());
  char text[96];
  std::snprintf(text, sizeof text, "%f/%f/%f", double(o->GetOSCTolerance()), 0.001, 0.001);
  qemUserPrefFloatSet(kSection, kToleranceKey, text);
}

MvNames* PLSDAalg::GetAlgInfo(AlgContext* context) {
  auto* list = new MvNames(0u, 1u);
  if (NoMemoryFor(list, "PLSDAalg::GetAlgInfo")) return nullptr;
  list->AddRef();
  const ULONG h = context ? context->hResult : kNoHandle;
  auto* result = dynamic_cast<BaseRes*>(qemGetAlgResult(h, nullptr, nullptr));
  if (!result) return list;
  const bool prediction = result->ID_Translate() == kPredictionKind;
  addCentred(list, prediction ? "PLS-DA Predict" : "PLS-DA");
  list->Add("\r\n");
  InfoIncludedXVars(h, InfoIncludedSamples(h, list));
  if (prediction) InfoSourceFile(h, InfoSourceSet(h, InfoModelName(h, list)));
  InfoPreprocessing(h, InfoClassVariable(h, list));
  if (!prediction) InfoMaxFactors(h, list);
  InfoProbThreshold(h, prediction, InfoValidation(h, InfoOptimalFactors(h, list)));
  InfoOSCComponents(h, InfoCalibTransfer(context, prediction, list));
  return list;
}

bool PLSDAalg::AlgResOKWithCVarDelete(ULONG index, AlgContext* context) {
  BaseRes* result = resultOf(context);
  return RecordOf(result) && GetClassVarIndex(result) < index;
}

bool PLSDAalg::AlgResOKWithCVarInsert(ULONG index, AlgContext* context) {
  BaseRes* result = resultOf(context);
  return RecordOf(result) && GetClassVarIndex(result) < index;
}

bool PLSDAalg::AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                          ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  const ULONG xVars = qemGetNumIndepVars();
  if (firstCol <= xVars &&
      AlgorithmServer::AlgResultUsesValuesInRange(id, transforms, firstCol, firstRow, std::min(lastCol, xVars), lastRow))
    return true;
  // The result's class column counts only where an included row changed; Y columns never do.
  BaseRes* result = id ? id->GetBaseRes() : nullptr;
  const ULONG index = GetClassVarIndex(result);
  const bool usesClasses = RecordOf(result) && (result->ID_Translate() == kFittedKind || index != 0);
  const ULONG q = xVars + index;
  if (usesClasses && firstCol <= q && q <= lastCol && includesAnyRow(qemXSMRowBitmap(id->GetHXcl()), firstRow, lastRow))
    return true;
  return TrnOptsUseValuesInRange(id, transforms, firstCol, firstRow, lastCol, lastRow);
}
