// Runs and predictions on an exclusion set: the repeat check, the options handed to the registry
// entries, and the log lines around the work.
#include <cstdio>
#include <cstring>
#include <string>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/charts/charts_functions.h"
#include "qem/files/files_functions.h"
#include "qem/library/library_state.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Carries a run or a prediction from request to log line. A run looks up both the asked algorithm
// and the transform entry, fills in option objects the caller left out, and compares the request
// with the results already at the set's roots. A match ends it with the earlier result shown, a
// warning and a null return. Otherwise the options go onto the entries first and the work starts
// after that. A prediction finds its algorithm through the model instead and has no repeat check.
constexpr char kXformName[] = "XFORM";
constexpr char kUntitled[] = "UNTITLED";

void post(const std::string& line) { err_PostMessage(line.c_str()); }

// An options object's log text, "" when it gives none.
std::string logText(Options* options) {
  // The text is owned here once returned, so it is copied into the string before i_free.
  char* text = options ? options->GetLogText() : nullptr;
  std::string s = text ? text : "";
  if (text) i_free(text);
  return s;
}

std::string fileName() {
  // UNTITLED stands in for three cases: no file set, no name object, or a name whose text is null
  // or empty.
  if (!qemLibraryState().fileSet) return kUntitled;
  MvName* file = qemFSMDataFileName();
  std::string name = file && file->Text() && *file->Text() ? file->Text() : kUntitled;
  if (file) file->Release();
  return name;
}

std::string setName(ULONG xclHandle) {
  const char* name = qemXSMXclName(xclHandle);
  return name ? name : "";
}

bool sameTransforms(Datum* result, Options* transforms) {
  // A result without stored transforms, or options of another type, compares as different, so it
  // does not count as a repeat.
  TransformOptions* stored = qemGetAlgResTransforms(result);
  TransformOptions* given = dynamic_cast<TransformOptions*>(transforms);
  return stored && given && stored->CompareTransforms(*given);
}

// The result of the same algorithm made with equal options and transforms, or null.
Datum* existingResult(Alg* entry, const char* alg, ULONG xclHandle, Options* options, Options* transforms) {
  Exclude* set = qemXSMGet(xclHandle);
  if (!set) return nullptr;
  bool xform = std::strcmp(alg, kXformName) == 0;
  Datum* found = nullptr;
  OrderedSet* roots = set->Roots();
  // The walk stops at the first match but still reaches End below, so do not return from inside
  // the loop.
  for (RefClass* m = roots->Begin(true); m && !found; m = roots->Next()) {
    Datum* root = static_cast<Datum*>(m);
    if (root->GetDataType() != DT_AlgResults || !root->GetName() || std::strcmp(root->GetName(), alg) != 0) continue;
    // For XFORM the transforms alone decide; CompareOptions is not asked.
    if ((xform || entry->CompareOptions(options, root)) && sameTransforms(root, transforms)) found = root;
  }
  roots->End();
  return found;
}

// Brings the result's chart forward, or opens the charts of its plots.
void showExisting(Datum* result, const char* alg, ULONG xclHandle) {
  MvName* path = qemGenXclSetPath(xclHandle, alg);
  DataSetManager* registry = qemLibraryState().dataSets;
  Datum* chart = path && registry ? registry->Find(path->Text()) : nullptr;
  if (path) path->Release();
  if (chart && qemDoesChartExist(chart->GetHandle()))
    qemActivateChart(chart->GetHandle(), 0);
  else
    qemShowPlots(xclHandle, result->GetHandle());
}

AlgResultID* run(Alg* entry, Alg* xform, const char* alg, ULONG xclHandle, Options* options, Options* transforms) {
  bool isXform = std::strcmp(alg, kXformName) == 0;
  xform->SetOptions(transforms);
  std::string xlog = logText(transforms);
  // For XFORM both entries come from a lookup of the same name, so the options must not be set
  // over the transforms just given.
  if (!isXform) entry->SetOptions(options);
  if (isXform)
    post(setName(xclHandle) + " XFORM start: " + xlog);
  else
    post("File=" + fileName() + "   XclSet=" + setName(xclHandle) + "   " + alg + " start:\n\t   Desc=" +
         logText(options) + "   XformOptDesc=" + xlog);
  AlgResultID* result = (isXform ? xform : entry)->AlgRun(xclHandle, options, transforms);
  post(std::string(alg) + (result ? " finished successfully" : " failed"));
  // The workspace counts as changed only when a result came back.
  if (result) qemDataChangedSet(true);
  return result;
}

// Holds what the run takes for itself, and lets go of only that.
struct OwnCopy {
  explicit OwnCopy(Options* made) : options(made) {
    if (options) options->AddRef();
  }
  ~OwnCopy() {
    if (options) options->Release();
  }
  // A copied holder would release the same reference twice.
  OwnCopy(const OwnCopy&) = delete;
  OwnCopy& operator=(const OwnCopy&) = delete;
  Options* options;
};

}  // namespace

AlgResultID* qemAlgorithmRun(const char* alg, ULONG xclHandle, Options* options, Options* transforms) {
  Alg* entry = qemASMGet(alg);
  Alg* xform = qemASMGet(kXformName);
  if (!entry || !xform) return nullptr;
  // A holder stays null for an argument the caller passed, so the caller's objects are not
  // released here. The holders last until the function returns, past the end of the run.
  OwnCopy ownOptions(options ? nullptr : qemAlgOptGenCopy(alg, false));
  OwnCopy ownTransforms(transforms ? nullptr : xform->CopyOptions(false));
  if (!options) options = ownOptions.options;
  if (!transforms) transforms = ownTransforms.options;
  // The comparison needs the filled-in options, so it has to follow them. It comes before any
  // SetOptions, so a repeat leaves both entries as they were.
  if (Datum* earlier = existingResult(entry, alg, xclHandle, options, transforms)) {
    showExisting(earlier, alg, xclHandle);
    err_Declare("qemAlgorithmRun_ShouldDo", ERR_WARNING, kRunRepeatedMessage, 1, ERR_PARAM_STRING, alg);
    return nullptr;
  }
  return run(entry, xform, alg, xclHandle, options, transforms);
}

AlgResultID* qemAlgorithmPredict(MvModel* model, ULONG xclHandle, Options* options) {
  if (!model) return nullptr;
  model->AddRef();
  model->PrepareAlgLinkedMod();
  ModelBase* stored = model->GetModelBase();
  // A model without a base, or with an algorithm that is not registered, gives null without a log
  // line.
  Alg* entry = stored ? qemASMGet(static_cast<ALGO_ID>(stored->GetAlgID())) : nullptr;
  AlgResultID* result = nullptr;
  if (entry) {
    post("Predict on " + setName(xclHandle) + " using " + model->GetName());
    entry->SetOptions(options);
    result = entry->AlgPredict(xclHandle, model);
    post(std::string(stored->GetAlgName()) + (result ? " Predict finished successfully" : " Predict failed"));
  }
  model->Release();
  return result;
}
