// Data files merged into the main data: through the data store when the files load into it,
// else in memory as data sets.
#include "qem/charts/charts_functions.h"
#include "qem/files/file_set_manager.h"
#include "qem/files/io_descriptor.h"
#include "qem/files/slv_data.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "velmar/data/merging.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/system/sys_layer.h"

namespace {

constexpr ULONG kCloseAllMode = 3;

void clearAllErrors() {
  if (void* newest = err_IsError()) err_ClearAll(newest);
}

// k counts from 0 and is shifted by the list's own base index, so with base 1, k = 0 reads entry
// 1. An empty name comes back as null, which both loading routes treat as a failed file.
const char* pathAt(MvNames* paths, ULONG k) {
  ULONG i = paths->GetBaseIndex() + k;
  return paths->NameLength(i) ? paths->Ref(i) : nullptr;
}

STOR_VANE_ID loadToSv(const char* path, FILE_TYPE_TAG type, ULONG subType) {
  File* file = qemFSMGetFile(type == kFileTypeUnknown ? kFileTypeAscii : type);
  IoDescriptor* io = new IoDescriptor(1);
  if (!file || NoMemoryFor(io, "qemMergeFiles")) return 0;
  io->AddRef();
  io->SetSubType(subType);
  STOR_VANE_ID node = path ? file->LoadToSv(path, io) : 0;
  io->Release();
  return node;
}

// Every file into a node of its own, each merged into the first's; 0 when any step fails.
STOR_VANE_ID mergedNode(MvNames* paths, FILE_TYPE_TAG type, ULONG subType, bool asSamples) {
  STOR_VANE_ID first = 0;
  for (ULONG k = 0; k < paths->Size(); ++k) {
    STOR_VANE_ID node = loadToSv(pathAt(paths, k), type, subType);
    bool ok = node && (!first || qemSvMergeDataSets(first, node, asSamples));
    // From the second file on, the node is done with once it has merged, or failed to merge, into
    // the first, so it goes in either case. In the first pass first is still 0 here, which keeps
    // that node alive.
    if (first && node) qemSvInterface()->DeleteNode(node);
    if (!first) first = node;
    if (!ok) {
      if (first) qemSvInterface()->DeleteNode(first);
      return 0;
    }
  }
  return first;
}

void markMerged(const char* firstPath) {
  qemDataChangedSet(true);
  if (qemLibraryState().chartSet) qemCloseAllCharts(kCloseAllMode);
  qemUpdateDataFileDlgPath(firstPath);
}

// The merge announced to the workspace; true when the main data took the new shape.
bool broadcastMerge(Merging* merge) {
  CentralData* table = qemLibraryState().centralData;
  if (!merge || !table) return false;
  // The object arrives new and unheld. This reference keeps it through the broadcast, and the
  // Release below may destroy it, so callers must not touch it afterwards.
  merge->AddRef();
  // The old sizes are read before the broadcast because the receivers change the table. Success is
  // judged by comparing the table with the sizes the merge expects, not by the broadcast's own
  // result.
  merge->SetOldDataParams(table->GetNumIndepVars(), table->GetNumClassVars(), table->GetNumDepVars(),
                          table->GetNumSamples());
  ULONG x = 0, c = 0, y = 0, samples = 0;
  merge->GetNewDataParams(x, c, y, samples);
  qemCBFBroadcast(BCV_DATA_MERGED, merge);
  merge->Release();
  return table->GetNumIndepVars() == x && table->GetNumClassVars() == c && table->GetNumDepVars() == y &&
         table->GetNumSamples() == samples;
}

// Names are sought below the block itself, not below the set. No reference is taken on either
// record, and each record's type is checked before its cast. A missing block gives null for both,
// and a block may have data without names.
NVectorFloat* blockOf(STOR_VANE_ID set, ULONG type, NStringChar** names) {
  IShareData* sv = qemSvInterface();
  STOR_VANE_ID block = 0, named = 0;
  TagRef* record = nullptr;
  *names = nullptr;
  if (FAILED(sv->FindChildByType(type, set, &block)) || !block) return nullptr;
  if (SUCCEEDED(sv->FindChildByType(kSvColumnNames, block, &named)) && named &&
      SUCCEEDED(sv->GetRecord(named, &record)) && record && record->GetType() == kTypeNStringChar)
    *names = static_cast<NStringChar*>(record);
  record = nullptr;
  if (FAILED(sv->GetRecord(block, &record)) || !record || record->GetType() != kTypeNVectorFloat) return nullptr;
  return static_cast<NVectorFloat*>(record);
}

bool mergeNodeIntoMain(STOR_VANE_ID set, bool asSamples) {
  NStringChar *xNames, *cNames, *yNames;
  NVectorFloat* x = blockOf(set, kSvXBlock, &xNames);
  NVectorFloat* c = blockOf(set, kSvClassBlock, &cNames);
  NVectorFloat* y = blockOf(set, kSvYBlock, &yNames);
  STOR_VANE_ID named = 0;
  TagRef* samples = nullptr;
  if (SUCCEEDED(qemSvInterface()->FindChildByType(kSvSampleNames, set, &named)) && named)
    qemSvInterface()->GetRecord(named, &samples);
  auto* sampleNames = samples && samples->GetType() == kTypeNStringChar ? static_cast<NStringChar*>(samples) : nullptr;
  Merging* merge = new Merging(x, c, y, sampleNames, xNames, cNames, yNames, asSamples ? MergeSamples : MergeVariables);
  if (NoMemoryFor(merge, "qemMergeSvWithMainData") || !broadcastMerge(merge)) return false;
  // Not-a-number cells are replaced in the main matrix once the merge is in, whereas mergeInMemory
  // does it in the loaded data beforehand. A replacement only warns; the merge still counts as
  // done.
  Matrix* main = qemLibraryState().centralData->GetMatrix();
  if (main && main->ReplaceNAN(kMissingValue))
    err_Declare("qemMergeSvWithMainData", ERR_WARNING, kMergeErrNaNReplaced, 0);
  return true;
}

bool mergeInMemory(MvNames* paths, FILE_TYPE_TAG type, ULONG subType, bool asSamples) {
  SysBeginWait();
  SlvData* merged = qemMergeSlvDataFiles(paths, type, subType, asSamples);
  SysEndWait();
  if (!merged) {
    err_Declare("QEMProt qemMergeFiles 0", ERR_ERROR, kMergeErrNoFiles, 0);
    return false;
  }
  // The data set comes back with no reference held, so one is taken here and kept until the
  // broadcast has finished with its matrix and names.
  merged->AddRef();
  Matrix* data = merged->GetData();
  bool replaced = data && data->ReplaceNAN(kMissingValue);
  if (replaced) err_Declare("qemMergeWithMainData", ERR_WARNING, kMergeErrNaNReplaced, 0);
  Merging* merge = new Merging(data, merged->GetSampleNames(), merged->GetVariableNames(), merged->GetNumIndepVars(),
                               merged->GetNumClassVars(), merged->GetNumDepVars(),
                               asSamples ? MergeSamples : MergeVariables);
  bool ok = !NoMemoryFor(merge, "qemMergeWithMainData") && broadcastMerge(merge);
  merged->Release();
  if (!ok) {
    err_Declare("QEMProt qemMergeFiles 1", ERR_ERROR, kMergeErrFailed, 0);
    return false;
  }
  markMerged(pathAt(paths, 0));
  return true;
}

}  // namespace

SlvData* qemMergeSlvDataFiles(MvNames* paths, FILE_TYPE_TAG type, ULONG subType, bool asSamples) {
  clearAllErrors();
  SlvData* first = nullptr;
  bool ok = paths && paths->Size() > 0;
  for (ULONG k = 0; ok && k < paths->Size(); ++k) {
    const char* path = pathAt(paths, k);
    SlvData* next = path ? qemLoadSlvData(path, type, subType) : nullptr;
    if (next) next->AddRef();
    ok = next && (!first || qemMergeDataSets(first, next, asSamples));
    // The first data set keeps the reference taken above and collects the others, which are
    // released after their merge whether it worked or not.
    if (!first) first = next;
    else if (next) next->Release();
  }
  // Load and merge errors are dropped here, so a null result is the only sign of failure and
  // mergeInMemory declares an error of its own.
  clearAllErrors();
  if (ok) {
    first->DecRef();  // handed out as a new object nobody holds yet
    return first;
  }
  if (first) first->Release();
  return nullptr;
}

bool qemMergeFiles(MvNames* paths, FILE_TYPE_TAG type, ULONG subType, bool asSamples) {
  clearAllErrors();
  if (!paths || paths->Size() == 0) {
    err_Declare("QEMProt qemMergeFiles 0", ERR_ERROR, kMergeErrNoFiles, 0);
    qemErrReport(err_IsError(), true);
    return false;
  }
  bool merged = false;
  // Without a data store, or when any file fails to load or merge there, node is 0 and the files
  // are read again in memory. Once a node exists, a failed merge into the main data is reported
  // and not retried.
  STOR_VANE_ID node = qemSvInterface() ? mergedNode(paths, type, subType, asSamples) : 0;
  if (node) {
    // The node is deleted only after this call, because the merge works on blocks and names
    // fetched from its records.
    merged = mergeNodeIntoMain(node, asSamples);
    qemSvInterface()->DeleteNode(node);
    if (merged) markMerged(pathAt(paths, 0));
    else err_Declare("QEMProt qemMergeFiles 2", ERR_ERROR, kMergeErrFailed, 0);
  } else {
    clearAllErrors();
    merged = mergeInMemory(paths, type, subType, asSamples);
  }
  // Also runs after a successful merge, so that a replacement warning is reported too.
  if (err_IsError()) qemErrReport(err_IsError(), true);
  return merged;
}
