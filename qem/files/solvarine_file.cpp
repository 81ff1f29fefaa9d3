/*
 * Loads and saves project files, making a SolvarineIO for each operation and passing itself to it
 * for whole projects and single matrices. The Enum methods list the workspace objects in four
 * levels; each looks up its parent in the level above, so they must be called from the subsets
 * downwards. Objects are created in a fixed order too: NewSubset, NewRun, AddResult, then
 * CommitRun, linked by the stored subset and run handles. held_ is a project file kept open, which
 * Save has to let go before it writes.
 */
#include "qem/files/solvarine_file.h"

#include <cstdio>
#include <string>

#include "grafon/windows/message_box.h"
#include "platform/kernel/config_folder.h"
#include "platform/kernel/share_deny.h"
#include "qem/algorithms/base_res.h"
#include "qem/files/file.h"
#include "qem/files/io_descriptor.h"
#include "qem/files/slv_data.h"
#include "qem/files/solvarine_io.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/object_ident.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"
#include "velmar/system/sys_layer.h"

namespace {

constexpr unsigned kSkippedRunsFlags = 48;  // exclamation icon, task-modal
constexpr ULONG kLastFormatId = 998;

// The reference held here keeps the name alive during the call; afterwards it lives on only if the
// setter took its own. A null text passes a null name.
void setName(void (*set)(MvName*), const char* text) {
  MvName* name = text ? new MvName(text, 0) : nullptr;
  if (name) name->AddRef();
  set(name);
  if (name) name->Release();
}

// Copies the name's text and releases the name.
std::string takeText(MvName* name) {
  // The text belongs to the name, so it is copied before the release.
  std::string text = name && name->Text() ? name->Text() : "";
  if (name) name->Release();
  return text;
}

// Whether the file starts as a project does. Another format tried as one (the first guess of a
// load of unknown type) is told apart in place, without a temporary name or a copy: the copy
// cost as much as the file, and the name could meet another process's copy of the same second.
bool startsAsProject(const char* path) {
  SolvarineIO probe;
  // The header is read only if the file could be opened; Close runs in either case.
  bool project = probe.Open(platform::NativePath(path).c_str(), true) && probe.ReadHeader();
  probe.Close();
  return project;
}

}  // namespace

SolvarineFile::SolvarineFile()
    : held_(nullptr), runsSkipped_(0), levels_{}, subsetHandle_(kNoHandle), runHandle_(kNoHandle),
      runSubsetHandle_(kNoHandle) {}

SolvarineFile::~SolvarineFile() {
  closeHeld();
  for (DtObjectEnum*& level : levels_) {
    delete level;
    level = nullptr;
  }
}

void SolvarineFile::closeHeld() {
  if (held_) std::fclose(held_);
  held_ = nullptr;
}

// Reads the project from a temporary copy while the file itself is held open. Cleanup is common to
// success and failure: the held file is closed, the copy deleted and the name released.
bool SolvarineFile::Load(const char* path) {
  if (!path || !startsAsProject(path)) return false;
  MvName* tempName = qemGenTempFileName();
  if (!tempName) return false;
  tempName->AddRef();
  // The temporary name is in the system's own form; the copy and the reader take it as a file.
  std::string temporary = platform::NativePath(tempName->Text() ? tempName->Text() : "");
  SysFileCopy(path, temporary.c_str());
  closeHeld();
  held_ = platform::OpenShareDeny(path, "r+");  // no other process opens the project meanwhile
  bool ok = false;
  auto* io = new SolvarineIO;
  if (!NoMemoryFor(io, "SolvarineFile::Load")) {
    MvNames* algorithms = qemASMEnumAvailNames();
    // The list of available algorithms has to be set before the load starts.
    io->SetAvailableAlgs(algorithms);
    if (algorithms) algorithms->Release();
    ok = io->Load(this, temporary.c_str());
    io->Close();
    delete io;
  }
  if (ok) {
    // After skipped runs the workspace holds less than the file, so save-as is forced before the
    // user is told.
    if (runsSkipped_) {
      qemFileForceSaveAs(true);
      MvhlMessageBox(qemLangStr(kSkippedRunsCaption), qemLangStr(kSkippedRunsText), kSkippedRunsFlags);
    }
    // The names are registered only after success, so a failed load leaves the earlier ones in
    // place.
    setName(qemFSMDataFileNameSet, path);
    qemFSMTempFileNameSet(tempName);
  }
  // Reset on failure as well, so that the next load does not report these runs again.
  runsSkipped_ = 0;
  closeHeld();
  // The reader was closed above, as an open file may not be removable.
  std::remove(temporary.c_str());
  tempName->Release();
  return ok;
}

SlvData* SolvarineFile::LoadData(const char* path) {
  auto* matrix = new Matrix;
  auto* samples = new MvNames(0, 1);
  auto* variables = new MvNames(0, 1);
  auto* io = new SolvarineIO;
  SlvData* data = nullptr;
  if (matrix && samples && variables && io) {
    matrix->AddRef();
    samples->AddRef();
    variables->AddRef();
    ULONG numClass = 0, numY = 0;
    // The 64-bit test keeps the X count below from going under zero: 5 columns with 2 class and 1
    // Y leave 2 X, while 4 class and 2 Y are refused.
    if (io->LoadData(path, matrix, samples, variables, &numClass, &numY) &&
        uint64_t(numClass) + numY <= matrix->GetCols() && (data = new SlvData) != nullptr) {
      data->SetData(matrix, false);
      data->SetSampleNames(samples, false);
      data->SetVariableNames(variables, false);
      data->SetDimensions();
      // Must follow SetDimensions, which makes every column of a new holder X.
      data->SetNumVars(matrix->GetCols() - numClass - numY, numClass, numY);
    }
    // The holder took references of its own, so this drops only the local ones; after a failed
    // load it frees the objects.
    matrix->Release();
    samples->Release();
    variables->Release();
  } else {
    err_Declare("SolvarineFile::LoadData", ERR_ERROR, kMsgTagRefMalloc, 0);
    // No reference has been taken on this path, so the objects are discarded with Shake.
    for (RefClass* o : {static_cast<RefClass*>(matrix), static_cast<RefClass*>(samples),
                        static_cast<RefClass*>(variables)})
      if (o) o->Shake();
  }
  if (io) io->Close();
  delete io;
  return data;
}

bool SolvarineFile::Save(const char* path) {
  // Copied before the save, because the registered name changes afterwards and the old one is
  // still needed for reopening.
  std::string current = takeText(qemFSMDataFileName());
  std::string target = path ? path : current;
  if (target.empty()) return false;
  // The held file is closed for the write, since the target may be the same file. It is opened
  // again under its former name whether or not the save succeeded.
  bool reopen = !current.empty() && held_;
  if (reopen) closeHeld();
  bool ok = false;
  auto* io = new SolvarineIO;
  if (!NoMemoryFor(io, "SolvarineFile::Save")) {
    ok = io->Save(this, target.c_str());
    io->Close();
    delete io;
  }
  if (ok) setName(qemFSMDataFileNameSet, target.c_str());
  if (reopen) held_ = std::fopen(current.c_str(), "r");
  return ok;
}

// Unlike Save, this leaves the registered data file name and the held file alone.
bool SolvarineFile::SaveMatrix(const char* path, const char* subset, Matrix* matrix, MvNames* columns,
                               MvNames* rows) {
  auto* io = new SolvarineIO;
  if (NoMemoryFor(io, "SolvarineFile::SaveMatrix")) return false;
  bool ok = io->SaveMatrix(this, path, subset, matrix, columns, rows);
  io->Close();
  delete io;
  return ok;
}

// The native type is listed for opening, never as saveable.
IoDescriptor* SolvarineFile::GetIoDescriptor() {
  IShareData* sv = qemSvInterface();
  ULONG count = 0, id = 0;
  if (!sv || FAILED(sv->GetFormatCount(kFileTypeNative, &count))) return nullptr;
  auto* io = new IoDescriptor(count);
  if (NoMemoryFor(io, "SolvarineFile::GetIoDescriptor")) return nullptr;
  io->SetLoadFlag(true);
  io->SetSaveFlag(false);
  io->SetThirdFlag(false);
  bool ok = SUCCEEDED(sv->GetFirstFormat(kFileTypeNative, &id));
  // An id above kLastFormatId ends the list early. A failed call at any step, including the one
  // for the next id, discards the whole descriptor, so a partly filled one is never returned.
  for (ULONG k = 0; ok && k < io->Size() && id <= kLastFormatId; ++k) {
    ULONG number = 0, code = 0;
    char extension[kIoExtensionChars] = "";
    ok = SUCCEEDED(sv->GetFormatTextNumber(kFileTypeNative, id, &number)) &&
         SUCCEEDED(sv->GetFormatExtension(kFileTypeNative, id, kIoExtensionChars, extension)) &&
         SUCCEEDED(sv->GetFormatCode(kFileTypeNative, id, &code));
    if (!ok) break;
    // Ends the text even if the whole buffer was filled.
    extension[kIoExtensionChars - 1] = '\0';
    const char* text = qemLangStr(number);
    IoEntry& entry = (*io)[k];
    entry.filter.Set(text ? text : "");
    entry.extension.Set(extension);
    entry.code = code;
    entry.saveable = 0;
    ok = SUCCEEDED(sv->GetNextFormat(kFileTypeNative, id, &id));
  }
  if (ok) return io;
  io->Shake();
  return nullptr;
}

// The level owns its list, and the previous one is deleted here. A null list clears the level and
// counts as 0. Deeper levels are not touched, so they still describe the former parent until they
// are enumerated again.
ULONG SolvarineFile::enumerate(Level level, DtObjectEnum* nodes) {
  delete levels_[level];
  levels_[level] = nodes;
  return nodes ? nodes->GetTotal() : 0;
}

ULONG SolvarineFile::EnumSubsets() {
  DtObjectEnum* top = qemEnumerateObject();
  // Only the children of the first top-level object are listed.
  DtObject* mainData = top ? (*top)[1] : nullptr;
  ULONG n = enumerate(kSubsets, mainData ? qemEnumerateObject(mainData) : nullptr);
  delete top;  // the subsets hold their parent
  return n;
}

ULONG SolvarineFile::EnumRuns(ULONG subset) {
  DtObject* node = item(kSubsets, subset);
  return enumerate(kRuns, node ? qemEnumerateObject(node) : nullptr);
}

ULONG SolvarineFile::EnumResults(ULONG run) {
  DtObject* node = item(kRuns, run);
  return enumerate(kResults, node ? qemEnumerateObject(node) : nullptr);
}

ULONG SolvarineFile::EnumSubResults(ULONG result) {
  DtObject* node = item(kResults, result);
  return enumerate(kSubResults, node ? qemEnumerateObject(node) : nullptr);
}

// Indexes count from 1: with three nodes, 1 to 3 are valid, while 0, 4 and a level not yet
// enumerated give null.
DtObject* SolvarineFile::item(Level level, ULONG i) {
  DtObjectEnum* nodes = levels_[level];
  return nodes && i >= 1 && i <= nodes->GetTotal() ? (*nodes)[i] : nullptr;
}

bool SolvarineFile::CanSave(Level level, ULONG i) {
  DtObject* node = item(level, i);
  return node && node->CanSave();
}

const char* SolvarineFile::Name(Level level, ULONG i) {
  DtObject* node = item(level, i);
  return node ? node->NameText() : nullptr;
}

VarType SolvarineFile::Kind(Level level, ULONG i) { return qemObjectDataType(item(level, i)); }

ArchiveBuffer* SolvarineFile::Archive(Level level, ULONG i) { return qemGenArchive(item(level, i)); }

Exclude* SolvarineFile::Exclusion(ULONG subset) {
  DtObject* node = item(kSubsets, subset);
  // A subset without an object identifier has no data handle to look up, so it gives null.
  return node && node->GetObjectID() ? qemXSMGet(node->GetObjectID()->GetDataHandle()) : nullptr;
}

Exclude* SolvarineFile::NewSubset(const char* name) {
  // Kept for the next NewRun, which ties its run to this subset.
  subsetHandle_ = qemXSMCreateExclude(name);
  return qemXSMGet(subsetHandle_);
}

DataType* SolvarineFile::NewRun(const char* algorithm) {
  DataType* run = qemGenDataType(DT_AlgResults, algorithm);
  // Cleared before anything can fail, so that later calls do not add to or commit the previous
  // run.
  runHandle_ = kNoHandle;
  // The run keeps its own copy of the handle, so a NewSubset before CommitRun does not move it to
  // another subset.
  runSubsetHandle_ = subsetHandle_;
  if (!run) return nullptr;
  static_cast<BaseRes*>(run)->MarkRegistered();
  runHandle_ = qemCreateDatum(algorithm, run);
  if (runHandle_ != kNoHandle) return run;
  // The workspace did not accept the object, so it is discarded here.
  run->Shake();
  return nullptr;
}

DataType* SolvarineFile::AddResult(const char* name, const char* run, const char* parent, VarType kind) {
  DataType* object = qemGenDataType(kind, run);
  if (!object) return nullptr;
  // Attaches the result to the run of the last NewRun, which must have succeeded. A refused object
  // is discarded, so a caller only gets one that belongs to the run.
  if (qemAddDatum(runHandle_, name, object, parent, true)) return object;
  object->Shake();
  return nullptr;
}

// Comes after the run's results have been added, and uses the subset that was current when NewRun
// was called.
bool SolvarineFile::CommitRun() { return qemCommitLoadedAlgResults(runSubsetHandle_, qemDSMGet(runHandle_), false); }
