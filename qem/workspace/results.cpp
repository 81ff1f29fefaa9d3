// Result sets: their components, their commits under an exclusion set with their models, their
// renames and removals, the object-manager node of one, and the building of a result tree.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grafon/windows/message_box.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/base_res.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/models/model_set_manager.h"
#include "qem/models/mv_model.h"
#include "qem/workspace/block_cut.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/object_bitmaps.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xcl_set_manager.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/score_contribution.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

namespace {

// A result is handled here as a datum whose data is a BaseRes, with its components and numbered
// folders as child datums found by name. A commit enters the handle of such a tree in an exclusion
// set and, unless told otherwise, puts a model tied to that handle into the model set. Removing a
// single result undoes these ties before the datum tree itself is taken out. Lookups that find no
// datum end in null, false or kNoHandle.
constexpr UINT kExclamationBox = 48;

XclSetManager* sets() { return qemLibraryState().xclSets; }
ModelSetManager* models() { return qemLibraryState().ModelSet(); }

// Only direct children are searched and the first match wins. A null parent or name gives null, so
// lookups can be chained without a test in between.
Datum* childNamed(Datum* parent, const char* name) {
  for (ULONG k = 0; parent && name && k < parent->NumChildren(); ++k)
    if (parent->Child(k)->GetName() && std::strcmp(parent->Child(k)->GetName(), name) == 0) return parent->Child(k);
  return nullptr;
}

// The type tag and the actual class of the data must both fit, so this also serves as the check
// whether a datum is a result at all.
BaseRes* resultOf(Datum* datum) {
  return datum && datum->GetDataType() == DT_AlgResults ? dynamic_cast<BaseRes*>(datum->GetData()) : nullptr;
}

// The node reached below the result through sub-name then component; null when one is missing,
// with the missing component posted when post is set.
Datum* component(ULONG handle, const char* name, const char* subName, bool post) {
  // With sub-name "2" and name "Score Contrib" the way leads from the root to its child "2" and on
  // to that child's "Score Contrib"; with neither name the root itself is the answer.
  Datum* node = qemDSMGet(handle);
  if (node && subName) node = childNamed(node, subName);
  if (node && name) {
    Datum* found = childNamed(node, name);
    // A handle or sub-name that leads nowhere has left node null before this point, so only a
    // failure of the last step is posted.
    if (!found && post) err_PostMessage(name);
    node = found;
  }
  return node;
}

// Tells the host the data changed and marks the workspace changed.
void dataChanged() {
  // Without an application object the notice is skipped, but the workspace is still marked
  // changed.
  if (MvApplication* app = qemApp()) {
    char topic[] = "DataChange";
    app->Update(topic, nullptr);
  }
  qemDataChangedSet(true);
}

// Takes each result of the set out of its holder and deletes its linked model. The set manager
// must exist, since sets() is used here without a test; both callers see to that.
void removeFromSets(Exclude* set) {
  MvEnum* handles = set->EnumAlgResHandles();
  for (UINT k = 0; handles && k < handles->Size(); ++k) {
    EnumObj* entry = (*handles)[handles->Begin() + static_cast<INT>(k)];
    ULONG h = entry ? entry->GetValue() : kNoHandle;
    // An entry that no longer leads to a result datum is passed over.
    if (h == kNoHandle || !resultOf(qemDSMGet(h))) continue;
    Exclude* holder = sets()->FindAlgResult(h);
    if (holder) holder->RemoveAlgRes(h);
    if (models()) models()->DeleteLinkedModel(h);
  }
  delete handles;
}

}  // namespace

bool qemAlgResAvailable(ULONG handle, const char* name, const char* subName) {
  Datum* node = component(handle, name, subName, false);
  // Stored data or an expression is enough. Nothing is posted on this path, so a caller can probe
  // for an optional component without leaving an error behind.
  return node && (node->GetData() || node->GetExpression());
}

bool qemAlgResAvailable(AlgResultID* id, const char* name, const char* subName) {
  return id && qemAlgResAvailable(id->GetResultHandle(), name, subName);
}

DataType* qemGetAlgResult(ULONG handle, const char* name, const char* subName) {
  Datum* node = component(handle, name, subName, true);
  return node ? node->Get() : nullptr;
}

DataType* qemGetAlgResult(AlgResultID* id, const char* name, const char* subName) {
  return id ? qemGetAlgResult(id->GetResultHandle(), name, subName) : nullptr;
}

AlgResultID* qemGetAlgResult(ULONG handle) {
  Datum* root = qemDSMGet(handle);
  BaseRes* result = resultOf(root);
  if (!result) return nullptr;
  MvName* name = new MvName(root->GetName(), 0);
  if (NoMemoryFor(name, "qemGetAlgResult")) return nullptr;
  AlgResultID* id = new AlgResultID(name, handle, result->GetXclHandle());
  // The name has no reference of its own yet, so it is dropped with Shake and not with Release.
  if (NoMemoryFor(id, "qemGetAlgResult")) {
    name->Shake();
    return nullptr;
  }
  // This reference is the caller's, who has to release the identity.
  id->AddRef();
  return id;
}

ULONG qemGetAlgResSubFolder(ULONG handle, ULONG n) {
  if (handle == kNoHandle || n == 0) return kNoHandle;
  // Folder 3 is the child named "3", the decimal text that qemAddNumberedFolder gives it. A child
  // of that name with another data type is not accepted as a folder.
  Datum* folder = childNamed(qemDSMGet(handle), std::to_string(n).c_str());
  return folder && folder->GetDataType() == DT_SubAlgResults ? folder->GetHandle() : kNoHandle;
}

ULONG qemGetAlgResXclSet(Datum* result) {
  BaseRes* res = resultOf(result);
  return res ? res->GetXclHandle() : kNoHandle;
}

TransformOptions* qemGetAlgResTransforms(Datum* result) {
  Datum* node = childNamed(result, kTransformOptionsName);
  // The child is found by its fixed name and then cast, so one of that name with other data gives
  // null.
  return node ? dynamic_cast<TransformOptions*>(node->GetData()) : nullptr;
}

bool qemAlgResultsExist() { return sets() && sets()->AlgResultsExist(); }

DataBitmap* qemAlgResXclColBitmap(ULONG handle) {
  // The set is the one that holds the result now, not the one whose handle is stored in the
  // result.
  Exclude* set = sets() ? sets()->FindAlgResult(handle) : nullptr;
  return set ? set->GetColBitmap() : nullptr;
}

namespace {

// Each node comes before its own children: a root with A and B, where A holds C, gives A, C, B.
void addBelow(MvEnum* handles, Datum* node) {
  for (ULONG k = 0; k < node->NumChildren(); ++k) {
    handles->Add(node->Child(k)->GetHandle());
    addBelow(handles, node->Child(k));
  }
}

}  // namespace

MvEnum* qemEnumAlgResDatums(ULONG handle) {
  Datum* root = qemDSMGet(handle);
  if (!root) return nullptr;
  MvEnum* handles = new MvEnum;
  if (NoMemoryFor(handles, "qemEnumAlgResDatums")) return nullptr;
  addBelow(handles, root);
  return handles;
}

bool qemAlgResRename(ULONG handle, const char*, const char* newName) {
  if (handle == kNoHandle || !newName || !*newName || !sets()) return false;
  Exclude* set = sets()->FindAlgResult(handle);
  // The set has to accept the new name first; a refusal leaves titles, model names and the changed
  // mark alone. The old name passed in is not used.
  if (!set || !set->AlgResRootRename(handle, newName)) return false;
  qemCBFBroadcast(BCV_TITLES_CHANGED, nullptr);
  if (models()) models()->UpdateModelNames(set->GetHandle());
  qemDataChangedSet(true);
  return true;
}

bool qemCommitAlgResults(AlgResultID* id, bool noModel) {
  if (!id || !sets() || !sets()->AddAlgResultRoot(id->GetXclHandle(), id->GetResultHandle())) return false;
  Alg* entry = id->GetAlgName() ? qemASMGet(id->GetAlgName()->Text()) : nullptr;
  if (!entry) return false;
  // The result is in its set by now, which is all that a commit without a model asks for.
  if (noModel) return true;
  Exclude* set = qemXSMGet(id->GetXclHandle());
  const char* folder = set ? set->AlgResRootName(id->GetResultHandle()) : nullptr;
  // A set "S" that holds the result under the root name "R" gives the model the name "S:R". A
  // missing part leaves its side empty, and the colon stays.
  std::string text = std::string(set && set->GetName() ? set->GetName() : "") + ":" + (folder ? folder : "");
  MvName* name = new MvName(text.c_str(), 0);
  // From here on a failure costs only the model, so the answer stays true.
  if (NoMemoryFor(name, "qemCommitAlgResults")) return true;
  // The reference keeps the name alive during CreateModel, whatever the entry does with it; the
  // Release afterwards gives up only this function's share.
  name->AddRef();
  MvModel* model = entry->CreateModel(name, nullptr);
  name->Release();
  // The model is tied to the result only after the model set has accepted it; otherwise it is
  // dropped.
  if (model && models() && models()->Add(model) >= 0) model->SetAlgResultSource(id->GetResultHandle());
  else if (model) model->Shake();
  return true;
}

namespace {

// Reports or clears the pending errors, newest first; answers the highest severity seen, -1 for
// none.
LONG sortPendingErrors() {
  // The start value lies below any severity, so the caller can tell an empty error list from one
  // that holds errors of severity 0.
  LONG highest = -1;
  void* record = err_IsError();
  while (record) {
    // The next record is fetched first, because this one may be gone once it has been reported or
    // cleared.
    void* older = err_NextError(record);
    ULONG severity = 0;
    err_GetSeverity(record, severity);
    if (static_cast<LONG>(severity) > highest) highest = static_cast<LONG>(severity);
    // Warnings and severities above ERR_ERROR are reported. The others, ERR_ERROR among them, are
    // cleared unreported but still count towards the highest.
    if (severity == ERR_WARNING || severity > ERR_ERROR) qemErrReport(record, false);
    else err_Clear(record);
    record = older;
  }
  return highest;
}

}  // namespace

bool qemCommitLoadedAlgResults(ULONG xclHandle, Datum* result, bool noModel) {
  if (xclHandle == kNoHandle || !result) return false;
  BaseRes* res = resultOf(result);
  // The result learns its set before CompleteLoading runs, so the algorithm already finds the new
  // handle in it.
  if (res) res->SetXclHandle(xclHandle);
  MvName* name = new MvName(result->GetName(), 0);
  if (NoMemoryFor(name, "qemCommitLoadedAlgResults")) return false;
  AlgResultID* id = new AlgResultID(name, result->GetHandle(), xclHandle);
  if (NoMemoryFor(id, "qemCommitLoadedAlgResults")) {
    name->Shake();
    return false;
  }
  id->AddRef();
  Alg* entry = qemASMGet(result->GetName());
  // Completion comes before the commit, so a result that fails here gets neither an entry in the
  // set nor a model nor plots.
  if (entry && entry->CompleteLoading(id)) {
    qemCommitAlgResults(id, noModel);
    entry->MakeAlgPlots(id);
    id->Release();
    return true;
  }
  LONG highest = sortPendingErrors();
  // The box appears when no error was pending (-1) or one ranked above a warning. If a warning was
  // the highest, it has just been reported and no box follows.
  if (highest < 0 || highest > static_cast<LONG>(ERR_WARNING)) {
    const char* form = qemLangStr(kLoadDiscardText);
    char text[1024];
    // The language text serves as the format and takes the result's name for its %s; without that
    // text the bare name is shown. Anything beyond 1023 characters is cut off.
    std::snprintf(text, sizeof text, form ? form : "%s", result->GetName() ? result->GetName() : "");
    MvhlMessageBox(qemLangStr(kLoadDiscardCaption), text, kExclamationBox);
  }
  id->Release();
  return true;
}

bool qemRemoveAllAlgResults() {
  // The announcement goes out while the results are still in place, and with null, since it stands
  // for no single result.
  qemCBFBroadcast(BCV_RESULT_REMOVED, nullptr);
  Buffer<ULONG>* handles = sets() ? sets()->EnumExcludes(true, true) : nullptr;
  for (UINT k = 0; handles && k < handles->Size(); ++k)
    if (Exclude* set = qemXSMGet((*handles)[handles->Begin() + static_cast<INT>(k)])) removeFromSets(set);
  delete handles;
  // One notice after the loop covers all the sets.
  dataChanged();
  return true;
}

// Sends only the data-changed notice; unlike the removal of all results it does not broadcast
// BCV_RESULT_REMOVED.
bool qemRemoveAllAlgResultsFromXclSet(Exclude* set) {
  if (!set || !sets()) return false;
  removeFromSets(set);
  dataChanged();
  return true;
}

// The set passed in is ignored, as the holder is found through the result's handle. With quiet,
// the data-changed notice and mark are left to the caller.
bool qemRemoveAlgResultFromXclSet(Datum* result, Exclude*, bool quiet) {
  if (!resultOf(result)) return false;
  bool removed = qemRemoveAlgResult(result);
  if (!quiet) dataChanged();
  return removed;
}

bool qemRemoveAlgResult(Datum* result) {
  if (!result) return false;
  // Keeps the datum alive through all the steps below, even if a receiver of the broadcast lets go
  // of it.
  result->AddRef();
  ULONG h = result->GetHandle();
  qemDescribeDatumFamily(result);
  // Charts and model go first, while the result and its entry in the set can still be looked up.
  qemCloseChartsWithAlgResults(result);
  if (models()) models()->DeleteLinkedModel(h);
  qemCBFBroadcast(BCV_RESULT_REMOVED, result);
  if (Exclude* holder = sets() ? sets()->FindAlgResult(h) : nullptr) holder->RemoveAlgRes(h);
  // After the broadcast the handle may no longer lead to this datum. The tree is taken out only if
  // it still does, and otherwise the answer is false.
  bool removed = qemDSMGet(h) == result;
  if (removed) qemDSMRemove(result, true);
  result->Release();
  return removed;
}

DtObject* qemGenAlgResNode(DtObject* parent, ULONG handle) {
  Datum* root = qemDSMGet(handle);
  BaseRes* result = resultOf(root);
  if (!result) return nullptr;
  DtObject* node = new DtObject(parent);
  // A failed node leaves the identity null as well, so the one test below covers both allocations.
  ObjectIdent* ident = node ? new ObjectIdent(false, SMT_RESULT, handle) : nullptr;
  if (NoMemoryFor(ident, "qemGenAlgResNode")) {
    if (node) node->Shake();
    return nullptr;
  }
  node->SetObjectID(ident);
  node->SetName(root->GetName());
  MvName* folder = result->OMFolderName_GenRef();
  // The node keeps the datum's name as its own and shows the folder name only if the result
  // supplies one.
  node->SetDisplayName(folder && folder->Text() ? folder->Text() : root->GetName());
  if (folder) folder->Release();
  node->SetBitmapID(kBitmapAlgRes);
  node->SetInstance(qemHInstance());
  // Either a cleared save flag in the result or a datum that cannot be saved is enough to disable
  // saving.
  if (!result->GetSaveFlag() || !root->IsSavable()) node->DisableSave();
  return node;
}

bool qemMakeAlgPlots(AlgResultID* id) {
  Alg* entry = id && id->GetAlgName() ? qemASMGet(id->GetAlgName()->Text()) : nullptr;
  return entry && entry->MakeAlgPlots(id);
}

ULONG qemCreateDatum(const char* name, DataType* data) {
  if (!data) return kNoHandle;
  Datum* datum = new Datum(data, name, true);
  if (NoMemoryFor(datum, "qemCreateDatum")) return kNoHandle;
  ULONG h = qemDSMAdd(datum, data, nullptr);
  // Without a handle nothing could reach the datum again, so it is dropped here.
  if (h == kNoHandle) datum->Shake();
  return h;
}

// The flag says whether the item goes into the project file: a run's engine object, and items
// made again when a project is loaded, stay out.
bool qemAddDatum(ULONG parent, const char* name, DataType* data, const char* childName, bool flag) {
  Datum* target = qemDSMGet(parent);
  // With a child name the item goes below that child. If there is no such child the call fails;
  // the item is not put under the parent instead.
  if (target && childName) target = childNamed(target, childName);
  return target && data && target->Add(data, name, flag);
}

ULONG qemAddScoreContribDatum(ULONG parent, const char* name, ULONG n) {
  // Any other name is turned away before the tree is touched.
  if (!name || std::strcmp(name, kScoreContribName) != 0) return kNoHandle;
  Datum* target = qemDSMGet(parent);
  // With n = 0 the datum goes straight below the parent; with n = 2 it goes below the child "2",
  // which must exist already.
  if (target && n != 0) target = childNamed(target, std::to_string(n).c_str());
  ScoreContribution* data = target ? new ScoreContribution : nullptr;
  if (!target || NoMemoryFor(data, "qemAddScoreContribDatum")) return kNoHandle;
  Datum* added = target->Add(data, kScoreContribName);
  if (!added) data->Shake();
  return added ? added->GetHandle() : kNoHandle;
}

ULONG qemAddNumberedFolder(ULONG parent, ULONG n) {
  Datum* target = qemDSMGet(parent);
  if (!target) return kNoHandle;
  // The folder's data is a plain DataType whose tag is what qemGetAlgResSubFolder checks when it
  // looks the folder up.
  DataType* folder = new DataType(DT_SubAlgResults);
  if (NoMemoryFor(folder, "qemAddNumberedFolder")) return kNoHandle;
  Datum* added = target->Add(folder, std::to_string(n).c_str());
  if (!added) folder->Shake();
  return added ? added->GetHandle() : kNoHandle;
}

MvName* qemGenXclSetPath(ULONG xclHandle, const char* first, const char* second, const char* third) {
  const char* set = qemXSMXclName(xclHandle);
  if (!set) return nullptr;
  std::string path = set;
  // A null part is skipped together with its colon: set "S" with "P", null and "Q" gives "S:P:Q".
  for (const char* part : {first, second, third})
    if (part) path += std::string(":") + part;
  MvName* name = new MvName(path.c_str(), 0);
  if (NoMemoryFor(name, "qemGenXclSetPath")) return nullptr;
  name->AddRef();
  return name;
}

namespace {

// The columns a run reads: X only, or every column the set includes.
std::vector<ULONG> runColumns(ULONG xclHandle, bool xOnly) {
  // The X columns come first in the table, so of 8 variables with 5 in X, xOnly looks at 1 to 5
  // and the other case at 1 to 8.
  ULONG last = xOnly ? qemGetNumIndepVars() : qemGetNumVariables();
  return qemIncludedPositions(qemXSMColBitmap(xclHandle), 1, last);
}

}  // namespace

bool qemEnoughCellsWithoutMissingVals(ULONG xclHandle, ULONG count, bool xOnly) {
  Matrix* data = qemGetMainDataMatrix();
  if (!data) return false;
  // A count of 0 is met without looking at a cell, though only when there is a data matrix.
  if (count == 0) return true;
  std::vector<ULONG> rows = qemIncludedPositions(qemXSMRowBitmap(xclHandle), 1, qemGetNumSamples());
  ULONG seen = 0;
  // Cells are counted across columns: if 5 are wanted and the first column has 3 filled ones, the
  // second filled cell of the next column ends the search.
  for (ULONG c : runColumns(xclHandle, xOnly)) {
    // The positions are 1-based and the matrix is 0-based, hence the - 1 for columns and rows
    // alike.
    MatrixColumn cells = data->Column(c - 1);
    for (ULONG r : rows)
      if (cells[r - 1] != kMissingValue && ++seen >= count) return true;
  }
  return false;
}

bool qemEnoughColsWithoutMissingVals(ULONG xclHandle, ULONG count, bool xOnly) {
  Matrix* data = qemGetMainDataMatrix();
  std::vector<ULONG> rows = qemIncludedPositions(qemXSMRowBitmap(xclHandle), 1, qemGetNumSamples());
  // With no rows, every column would pass as complete, so an empty row list is refused first, even
  // for a count of 0.
  if (!data || rows.empty()) return false;
  if (count == 0) return true;
  ULONG seen = 0;
  for (ULONG c : runColumns(xclHandle, xOnly)) {
    MatrixColumn cells = data->Column(c - 1);
    bool clean = true;
    for (ULONG r : rows)
      if (cells[r - 1] == kMissingValue) {
        clean = false;
        break;
      }
    // One missing value in an included row disqualifies the whole column; missing values in
    // excluded rows do not matter.
    if (clean && ++seen >= count) return true;
  }
  return false;
}
