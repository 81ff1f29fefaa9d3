// The project reader: every object is read and restored into objects of the reader's own first,
// and only a file that passed is built into the workspace, so a refused file leaves the
// workspace as it was.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "qem/files/solvarine_io.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/errors/no_memory.h"

namespace {

template <class T>
void drop(T*& slot) {
  if (slot) slot->Release();
  slot = nullptr;
}

bool listed(MvNames* names, const char* name) {
  UINT at = 0;
  return names && names->Find(name, at, 1);
}

template <class T>
void hold(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

// Restores the block into object; an object of the reader's own (owned) is released after.
bool restoreInto(DataType* object, const unsigned char* block, ULONG size, bool owned) {
  if (!object) return false;
  if (owned) object->AddRef();
  BoundedReader in(block, size);
  bool ok = object->Restore(in);
  if (owned) object->Release();
  return ok;
}

// The walk's state over one pass.
struct Walk {
  std::string run;
  std::string result;
  ULONG runEntry = 0;
  bool inRun = false;
  bool skip = false;  // a run of an algorithm this installation does not have
  bool drop = false;  // a run that cannot be completed: read, never committed
  bool skipped = false;
  bool committed = false;
};

}  // namespace

bool SolvarineIO::Load(SolvarineFile* adapter, const char* path) {
  adapter_ = adapter;
  loading_ = true;
  bool ok = adapter && path && Open(path, false) && ReadHeader() && ReadTOC();
  if (ok && !LoadObjects()) {
    err_Declare("SolvarineIO::Load", ERR_ERROR, kSlvErrObject, 1, ERR_PARAM_STRING, path);
    ok = false;
  }
  if (ok && !dropped_.empty()) {
    // Saving again would lose the runs left out, so the file counts as changed.
    err_Declare("SolvarineIO::Load", ERR_WARNING, kSlvErrObject, 1, ERR_PARAM_STRING, path);
    qemFileForceSaveAs(true);
  }
  if (ok && header_.version < kSlvVersion) qemFileForceSaveAs(true);
  for (ULONG i = 0; toc_ && i < toc_->Length(); ++i)
    if (SlvID* id = toc_->GetID(i)) id->ClearSkipFlag();
  loading_ = false;
  return ok;
}

// A file that passed the check replaces the workspace: the data, subsets and results loaded
// before go first, as the table and its subsets can only be committed into an empty workspace.
bool SolvarineIO::LoadObjects() {
  if (!walkObjects(false)) {
    drop(pendingMatrix_);
    drop(pendingSamples_);
    drop(pendingVariables_);
    return false;
  }
  qemDataReset();
  qemXSMReset();
  bool ok = walkObjects(true);
  drop(pendingMatrix_);
  drop(pendingSamples_);
  drop(pendingVariables_);
  return ok;
}

// A run before any subset has no subset to join, and one whose end entry never comes (the table
// ends or the next run begins first) was never completed: the check marks both, and the commit
// leaves them out. A subset inside a run does not move the run: it joins the subset it began in.
bool SolvarineIO::walkObjects(bool commit) {
  committing_ = commit;
  if (!commit) dropped_.clear();
  Walk w;
  for (ULONG i = 0; i < toc_->Length(); ++i) {
    SlvID* id = toc_->GetID(i);
    if (!id || id->ShouldSkip()) continue;
    const char* name = toc_->GetNameText(i);
    name = name ? name : "";
    const bool leftOut = w.skip || (commit && w.drop);
    switch (id->GetClass()) {
      case kSlvMainData:
        // Main data after the first subset is read but never becomes the table: the subsets
        // were checked against the table committed before them.
        keepMainData_ = !w.committed;
        if (!commit && !ReadMainDataObject(i)) return false;
        break;
      case kSlvSubset:
        if (!w.committed && !commitDataSet(commit)) return false;
        w.committed = true;
        if (!ReadSubsetObject(i)) return false;
        break;
      case kSlvRun:
        if (w.inRun && !w.skip && !commit) dropped_.insert(w.runEntry);
        w.run = name;
        w.runEntry = i;
        w.inRun = true;
        w.result.clear();
        w.skip = !listed(available_, name);
        w.skipped = w.skipped || w.skip;
        if (!w.skip && !w.committed && !commit) dropped_.insert(i);
        w.drop = !w.skip && dropped_.count(i) > 0;
        if (!w.skip && !(commit && w.drop) && !ReadRunObject(i)) return false;
        break;
      case kSlvResult:
        if (w.inRun && leftOut) break;
        if (!w.inRun || !ReadResultObject(i, w.run.c_str(), nullptr)) return false;
        w.result = name;
        break;
      case kSlvSubResult:
        if (w.inRun && leftOut) break;
        // Before any result of its run an item is one of the run's own.
        if (!w.inRun || !ReadResultObject(i, w.run.c_str(), w.result.empty() ? nullptr : w.result.c_str()))
          return false;
        break;
      case kSlvEndOfRun:
        if (!w.inRun) break;  // nothing to end
        if (!leftOut && commit && !adapter_->CommitRun()) return false;
        w.inRun = w.skip = w.drop = false;
        break;
      default:
        break;
    }
  }
  if (w.inRun && !w.skip && !commit) dropped_.insert(w.runEntry);
  if (commit && w.skipped) adapter_->SetRunsSkipped();
  return true;
}

// The check makes sure the commit cannot be refused: names and counts fit the matrix.
bool SolvarineIO::commitDataSet(bool commit) {
  if (!pendingMatrix_ || !pendingVariables_ || !pendingSamples_) return false;
  ULONG cols = pendingMatrix_->GetCols();
  uint64_t sum = uint64_t(header_.numX) + header_.numClass + header_.numY;
  if (!commit)
    return pendingVariables_->Size() == cols && pendingSamples_->Size() == pendingMatrix_->GetRows() && sum == cols;
  bool ok = qemDataSetCommit(pendingMatrix_, pendingVariables_, pendingSamples_) &&
            qemDataSetVarTypes(header_.numX, header_.numClass, header_.numY);
  return ok;
}

bool SolvarineIO::ReadMainDataObject(ULONG entry) {
  ULONG type = toc_->GetID(entry)->GetType();
  if (type > kSlvSampleNames) return true;
  ULONG size = 0;
  unsigned char* block = ReadObjectAt(entry, size);
  if (!block) return false;
  DataType* object = type <= 2 ? static_cast<DataType*>(new Matrix) : static_cast<DataType*>(new MvNames(0, 1));
  bool ok = !NoMemoryFor(object, "SolvarineIO::ReadMainDataObject");
  if (ok) {
    object->AddRef();
    BoundedReader in(block, size);
    ok = object->Restore(in);
    if (ok && keepMainData_ && type == kSlvMatrix) hold(pendingMatrix_, static_cast<Matrix*>(object));
    if (ok && keepMainData_ && type == kSlvVarNames) hold(pendingVariables_, static_cast<MvNames*>(object));
    if (ok && keepMainData_ && type == kSlvSampleNames) hold(pendingSamples_, static_cast<MvNames*>(object));
    object->Release();
  }
  i_free(block);
  return ok;
}

bool SolvarineIO::ReadSubsetObject(ULONG entry) {
  ULONG size = 0;
  unsigned char* block = ReadObjectAt(entry, size);
  if (!block) return false;
  const char* name = toc_->GetNameText(entry);
  bool ok = false;
  if (committing_) {
    Exclude* set = adapter_->NewSubset(name ? name : "");
    ok = set && set->RestoreBMs(block, size, qemGetNumVariables(), qemGetNumSamples());
  } else {
    auto* set = new Exclude(name ? name : "", 0, nullptr, nullptr);
    if (!NoMemoryFor(set, "SolvarineIO::ReadSubsetObject")) {
      set->AddRef();
      ok = set->RestoreBMs(block, size, pendingMatrix_->GetCols(), pendingMatrix_->GetRows());
      set->Release();
    }
  }
  i_free(block);
  return ok;
}

bool SolvarineIO::ReadRunObject(ULONG entry) {
  ULONG size = 0;
  unsigned char* block = ReadObjectAt(entry, size);
  if (!block) return false;
  const char* name = toc_->GetNameText(entry);
  DataType* run = committing_ ? adapter_->NewRun(name) : qemGenDataType(DT_AlgResults, name);
  bool ok = restoreInto(run, block, size, !committing_);
  i_free(block);
  return ok;
}

bool SolvarineIO::ReadResultObject(ULONG entry, const char* run, const char* parent) {
  ULONG size = 0;
  unsigned char* block = ReadObjectAt(entry, size);
  if (!block) return false;
  VarType kind = static_cast<VarType>(toc_->GetID(entry)->GetType());
  const char* name = toc_->GetNameText(entry);
  DataType* object = committing_ ? adapter_->AddResult(name ? name : "", run, parent, kind) : qemGenDataType(kind, run);
  bool ok = restoreInto(object, block, size, !committing_);
  i_free(block);
  return ok;
}
