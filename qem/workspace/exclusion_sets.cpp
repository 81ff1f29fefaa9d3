// The flat functions over the exclusion sets.
#include <string>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/files/files_functions.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/models/model_set_manager.h"
#include "qem/views/view_info.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/exclude_info.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xcl_set_manager.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/model_statistics.h"
#include "velmar/numerics/vector.h"

namespace {

// The renamed set's notice, with a reference the caller drops; null, declared, without memory.
ExcludeInfo* renameNotice(ULONG handle, const char* newName) {
  MvName* name = new MvName(newName, 0);
  // Without a name no packet is built, so the one check below covers both allocations.
  ExcludeInfo* info = name ? new ExcludeInfo(handle, name) : nullptr;
  if (NoMemoryFor(info, "qemXclSetRename")) {
    // Nobody has taken a reference on the name yet, so it is deleted outright; a null one does no
    // harm.
    delete name;
    return nullptr;
  }
  info->AddRef();
  return info;
}

constexpr ULONG kClassInfoMissing = 20015;

XclSetManager* sets() { return qemLibraryState().xclSets; }

}  // namespace

Exclude* qemXSMGet(ULONG handle) { return sets() ? sets()->Get(handle) : nullptr; }

DataBitmap* qemXSMRowBitmap(ULONG handle) {
  Exclude* set = qemXSMGet(handle);
  return set ? set->GetRowBitmap() : nullptr;
}

DataBitmap* qemXSMColBitmap(ULONG handle) {
  Exclude* set = qemXSMGet(handle);
  return set ? set->GetColBitmap() : nullptr;
}

const char* qemXSMXclName(ULONG handle) {
  Exclude* set = qemXSMGet(handle);
  return set ? set->GetName() : nullptr;
}

// Looked up by name, so once that set is renamed this gives kNoHandle unless another set bears the
// name.
ULONG qemXSMFullData() {
  Exclude* set = qemXSMFind(kFullDataName);
  return set ? set->GetHandle() : kNoHandle;
}

Buffer<ULONG>* qemXSMGenHXclEnum(bool unused) {
  return sets() ? sets()->EnumExcludes(unused, true) : new Buffer<ULONG>(0, 0, 1);
}

// Takes columns before rows, while CreateExclude takes rows first. Both bitmaps or neither must be
// given; with neither, new ones of the table's size are made.
ULONG qemXSMNew(const char* name, DataBitmap* cols, DataBitmap* rows) {
  if (!sets()) return kNoHandle;
  CentralData* table = qemLibraryState().centralData;
  ULONG vars = table ? table->GetNumVars() : 0, samples = table ? table->GetNumSamples() : 0;
  if (!cols && !rows) {
    DataBitmap* c = new DataBitmap(vars, false, 1);
    DataBitmap* r = new DataBitmap(samples, false, 1);
    if (NoMemoryFor(c, "qemXSMNew") || NoMemoryFor(r, "qemXSMNew")) {
      delete c;
      delete r;
      return kNoHandle;
    }
    // These references last only through the call: a new set takes its own on each bitmap, and if
    // none was made the releases free both.
    c->AddRef();
    r->AddRef();
    ULONG handle = sets()->CreateExclude(name, r, c);
    c->Release();
    r->Release();
    return handle;
  }
  // One bitmap alone is refused, and so is a wrong length: with 5 variables and 20 samples, cols
  // must have 5 bits and rows 20.
  if (!cols || !rows || cols->NumBits() != vars || rows->NumBits() != samples) return kNoHandle;
  return sets()->CreateExclude(name, rows, cols);
}

ULONG qemXSMPopulation() { return sets() ? sets()->GetCount() : 0; }

bool qemXclSetRename(ULONG handle, const char* oldName, const char* newName) {
  if (handle == kNoHandle || !newName || !*newName) return false;
  // The set is found by handle but the manager renames by name, so oldName has to be the name of
  // this same set.
  Exclude* set = qemXSMGet(handle);
  if (!set || !oldName) return false;
  // The notice is made before anything is renamed, so a rename that finds no memory changes nothing.
  ExcludeInfo* info = renameNotice(handle, newName);
  if (!info) return false;
  if (!sets()->Rename(oldName, newName)) {
    info->Release();
    return false;
  }
  // The set's own name follows the manager's before the broadcasts, so a listener that reads it
  // gets the new one.
  set->SetName(newName);
  qemCBFBroadcast(BCV_XCLSET_RENAMED, info);
  info->Release();
  qemCBFBroadcast(BCV_TITLES_CHANGED, nullptr);
  if (ModelSetManager* models = qemLibraryState().ModelSet()) models->UpdateModelNames(handle);
  qemDataChangedSet(true);
  qemFileForceSaveAs(true);
  return true;
}

ULONG qemCreateNewFullDataXclSet() {
  if (!sets()) return kNoHandle;
  MvName* unique = sets()->GenUniqueName(kFullDataName);
  if (!unique) return kNoHandle;
  unique->AddRef();
  ULONG handle = qemXSMNew(unique->Text(), nullptr, nullptr);
  unique->Release();
  qemDataChangedSet(true);
  qemAppUpdateData();
  // Each step runs only if the one before succeeded, so the plots are shown only after a commit. A
  // failure here still returns the new set's handle.
  if (handle != kNoHandle && qemPDStackAddOriginalDataPlot(handle) && qemPDStackCommit(nullptr)) {
    qemShowExclusionPlots(handle);
    qemRemoveExclusionPlots();
  }
  return handle;
}

Vector* qemGenCVarFromXclSet(const char* setName, ULONG n) {
  if (!setName || n == 0) return nullptr;
  Exclude* set = qemXSMFind(setName);
  return set ? qemGenClassData(n, set->GetRowBitmap()) : nullptr;
}

Matrix* qemGenXclSetClassInfo(const char* setName, ULONG n) {
  Vector* values = qemGenCVarFromXclSet(setName, n);
  if (!values) return nullptr;
  values->AddRef();
  Matrix* info = nullptr;
  // One empty value is enough to refuse the whole vector, with a declared error and a null result.
  if (!values->AllNonEmptyValues()) err_Declare("qemGenXclSetClassInfo", ERR_ERROR, kClassInfoMissing, 0);
  else info = GetSlvClassInfo(values);
  values->Release();
  return info;
}

Vector* qemGenXclSetClassVar(ULONG resultHandle, ULONG n) {
  AlgResultID* id = qemGetAlgResult(resultHandle);
  // The bitmap belongs to the set and not to the identity, so the identity can be released before
  // the rows are used.
  DataBitmap* rows = id ? qemXSMRowBitmap(id->GetXclHandle()) : nullptr;
  if (id) id->Release();
  // Unlike in qemGenCVarFromXclSet, an unknown set does not end the call here: a null bitmap is
  // passed on.
  return qemGenClassData(n, rows);
}

ULONG qemXSMCreateExclude(const char* name) { return sets() ? sets()->CreateExclude(name, nullptr, nullptr) : kNoHandle; }

bool qemXSMAddAlgResultRoot(ULONG setHandle, ULONG datumHandle) {
  return sets() && sets()->AddAlgResultRoot(setHandle, datumHandle);
}

Exclude* qemXSMFind(const char* name) { return sets() ? sets()->Find(name) : nullptr; }

Exclude* qemXSMRemove(ULONG handle) { return sets() ? sets()->RemoveExclude(handle) : nullptr; }

void qemXSMReset() {
  if (sets()) sets()->Reset();
}

DataBitmap* qemXSMRowBitmapByName(MvName* name) {
  Exclude* set = name ? qemXSMFind(name->Text()) : nullptr;
  return set ? set->GetRowBitmap() : nullptr;
}

namespace {

// Stops at the first child that passes. Children that are not plots are skipped, along with
// anything below them.
template <class Test>
bool anyPlotChild(Datum* plot, Test test) {
  for (ULONG k = 0; k < plot->NumChildren(); ++k)
    if (plot->Child(k)->GetDataType() == DT_PlotDescriptor && test(plot->Child(k))) return true;
  return false;
}

}  // namespace

bool qemXSMPlotShowsResult(Datum* plot, ULONG resultHandle) {
  if (!plot || plot->GetDataType() != DT_PlotDescriptor) return false;
  PlotDescriptor* pd = dynamic_cast<PlotDescriptor*>(plot->GetData());
  ViewInfo* view = pd ? pd->GetViewInfo() : nullptr;
  // A plot of original data or without data does not match by itself, but its children are still
  // searched. The data handle is taken to its root first: if node 12 has root 7, the plot matches
  // result 7 and not 12.
  if (pd && !(view && view->OriginalData()) && !pd->isDataless() &&
      qemDSMRootHandle(pd->GetDataHandle()) == resultHandle)
    return true;
  return anyPlotChild(plot, [&](Datum* child) { return qemXSMPlotShowsResult(child, resultHandle); });
}

bool qemXSMPlotShowsXclSet(Datum* plot, ULONG setHandle) {
  if (!plot || plot->GetDataType() != DT_PlotDescriptor) return false;
  PlotDescriptor* pd = dynamic_cast<PlotDescriptor*>(plot->GetData());
  // Original-data plots count here, unlike in qemXSMPlotShowsResult; only a dataless plot is
  // passed over.
  if (pd && !pd->isDataless() && pd->GetExclude() == setHandle) return true;
  return anyPlotChild(plot, [&](Datum* child) { return qemXSMPlotShowsXclSet(child, setHandle); });
}
