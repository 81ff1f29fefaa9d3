/*
 * Writes project files and reads their main data back. Both saves build a temporary file through
 * one chain of steps that stops at the first failure: header, main data, subsets, table of
 * contents, header again. WriteObject enters each object in toc_ just before storing its bytes, so
 * the table follows file order, and the counts and table page gathered in header_ on the way reach
 * the file with the second header. finishSave then swaps the file in or deletes it. Reading runs
 * the other way: ReadHeader, then ReadTOC, and only then can ReadObjectAt find an object by its
 * table entry.
 */
#include "qem/files/solvarine_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "qem/algorithms/archive_buffer.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/errors/error_manager.h"
#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

constexpr char kFullData[] = "Full Data";
// The bitmaps archive of a subset that excludes nothing: two empty bitmaps and a reserved block.
constexpr ULONG kNoBitmaps[4] = {0, 0, 4, 0};

template <class T>
void drop(T*& slot) {
  // The slot is nulled after the release, so dropping it a second time does nothing.
  if (slot) slot->Release();
  slot = nullptr;
}

// A name beside the target, so that the rename stays within one file system.
std::string temporaryBeside(const char* path) {
  // The process id separates programs and the counter separates saves within one: for "a.slv" the
  // first save of process 41 writes "a.slv.~41-1", a second one "a.slv.~41-2".
  static std::atomic<unsigned> serial{0};
  return std::string(path) + ".~" + std::to_string(getpid()) + "-" + std::to_string(++serial);
}

// A failed stat answers -1, which can never equal the length finishSave expects, so a missing
// temporary counts as not whole.
long long lengthOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// A null object answers null with size 0, so callers test one pointer for both a missing object
// and a failed archive.
unsigned char* archiveOf(DataType* object, ULONG& size) {
  size = 0;
  return object ? object->Archive(size) : nullptr;
}

bool restoreFrom(DataType* object, const unsigned char* block, ULONG size) {
  BoundedReader in(block, size);
  return object->Restore(in);
}

// Whether the block restores whole into a new object of the main-data type, which is then dropped.
bool restoresWhole(ULONG type, const unsigned char* block, ULONG size) {
  DataType* probe = type == kSlvMatrix ? static_cast<DataType*>(new Matrix) : static_cast<DataType*>(new MvNames(0, 1));
  if (NoMemoryFor(probe, "SolvarineIO::LoadData")) return false;
  probe->AddRef();
  bool ok = restoreFrom(probe, block, size);
  probe->Release();
  return ok;
}

}  // namespace

SolvarineIO::SolvarineIO()
    : adapter_(nullptr),
      available_(nullptr),
      toc_(new FileObjs),
      loading_(false),
      committing_(false),
      pendingMatrix_(nullptr),
      pendingSamples_(nullptr),
      pendingVariables_(nullptr) {
  if (toc_) toc_->AddRef();
}

SolvarineIO::~SolvarineIO() {
  drop(available_);
  drop(toc_);
  drop(pendingMatrix_);
  drop(pendingSamples_);
  drop(pendingVariables_);
}

void SolvarineIO::SetAvailableAlgs(MvNames* names) {
  // The new list is held before the old one is released; otherwise passing the list already held
  // could destroy it. Null just clears the list.
  if (names) names->AddRef();
  drop(available_);
  available_ = names;
}

// A save calls this twice: with -1 to put the header on a new page ahead of the objects, then with
// 0 to overwrite it once the table page and variable counts are known.
bool SolvarineIO::WriteHeader(LONG page) {
  unsigned char* block = header_.Archive();
  if (!block) return false;
  bool ok = PutObject(page, reinterpret_cast<const char*>(block), kSlvHeaderBytes) && FlushObject(page);
  UpdateHdr();
  i_free(block);
  return ok;
}

bool SolvarineIO::WriteTOC(LONG page) {
  // Callers pass NextPgInx(), the page the write below starts on, so the second header can point
  // at the table.
  header_.tocPage = page;
  ULONG size = 0;
  unsigned char* block = toc_ ? toc_->Archive(size) : nullptr;
  if (!block) return false;
  LONG at = -1;
  bool ok = PutObject(at, reinterpret_cast<const char*>(&size), 4) &&
            PutObject(at, reinterpret_cast<const char*>(block), size) && FlushObject(at);
  i_free(block);
  return ok;
}

bool SolvarineIO::WriteObject(const SlvID& id, const char* name, unsigned char* block, ULONG size) {
  // The start page is asked for before anything is stored, because the table entry must name the
  // first page of the object.
  LONG first = NextPgInx();
  bool ok = toc_ && toc_->Add(id, name, first, 0) != kFileObjsNone;
  LONG page = -1;
  ok = ok && PutObject(page, reinterpret_cast<const char*>(&size), 4) &&
       PutObject(page, reinterpret_cast<const char*>(block), size) && FlushObject(page);
  // Reached on failure too, so a caller must not free or reuse the block after a false answer.
  i_free(block);
  return ok;
}

bool SolvarineIO::WriteMatrixObjects(const char* subset, Matrix* matrix, MvNames* columns, MvNames* rows) {
  ULONG size = 0;
  unsigned char* block = archiveOf(matrix, size);
  if (!block || !WriteObject(SlvID(kSlvMainData, kSlvMatrix, 1), nullptr, block, size)) return false;
  ULONG x = 0, c = 0, y = 0;
  // Without a known subset every column counts as X: five column names give 5, 0 and 0. The
  // project reader refuses a file whose three counts do not add up to the matrix's columns.
  if (subset && qemXSMFind(subset) && qemGetNumVarsIncluded(subset, &x, &c, &y)) {
    header_.numX = x;
    header_.numClass = c;
    header_.numY = y;
  } else {
    header_.numX = columns ? columns->Size() : 0;
    header_.numClass = header_.numY = 0;
  }
  if (!(block = archiveOf(columns, size)) || !WriteObject(SlvID(kSlvMainData, kSlvVarNames, 1), nullptr, block, size))
    return false;
  if (!(block = archiveOf(rows, size)) || !WriteObject(SlvID(kSlvMainData, kSlvSampleNames, 1), nullptr, block, size))
    return false;
  // WriteObject releases its block with i_free, so the constant has to be copied to the heap
  // first.
  auto* empty = static_cast<unsigned char*>(i_malloc(sizeof kNoBitmaps, 0));
  if (!empty) return false;
  // Bytes go out lowest first whatever the host's order: the 4 at index 2 becomes 4, 0, 0, 0 at
  // offsets 8 to 11.
  for (ULONG k = 0; k < 4; ++k)
    for (int b = 0; b < 4; ++b) empty[4 * k + b] = static_cast<unsigned char>(kNoBitmaps[k] >> (8 * b));
  // The subset comes after the main data because the project reader commits the data set at the
  // first subset entry and needs all three objects by then.
  return WriteObject(SlvID(kSlvSubset, 0, 1), kFullData, empty, sizeof kNoBitmaps);
}

bool SolvarineIO::WriteMainData() {
  ULONG size = 0;
  unsigned char* block = archiveOf(qemGetMainDataMatrix(), size);
  if (!block || !WriteObject(SlvID(kSlvMainData, kSlvMatrix, 1), nullptr, block, size)) return false;
  // These counts stay in memory until the closing WriteHeader(0) puts them in the file.
  header_.numX = qemGetNumIndepVars();
  header_.numClass = qemGetNumClassVars();
  header_.numY = qemGetNumDepVars();
  if (!(block = archiveOf(qemGetMainVarNames(), size)) ||
      !WriteObject(SlvID(kSlvMainData, kSlvVarNames, 1), nullptr, block, size))
    return false;
  return (block = archiveOf(qemGetMainSmpNames(), size)) &&
         WriteObject(SlvID(kSlvMainData, kSlvSampleNames, 1), nullptr, block, size);
}

bool SolvarineIO::WriteSubsets() {
  ULONG n = adapter_ ? adapter_->EnumSubsets() : 0;
  // A workspace without subsets fails the save, while a subset that may not be saved is merely
  // passed over together with its runs.
  if (n == 0) return false;
  for (ULONG i = 1; i <= n; ++i) {
    if (!adapter_->CanSave(SolvarineFile::kSubsets, i)) continue;
    Exclude* set = adapter_->Exclusion(i);
    ULONG size = 0;
    unsigned char* block = set ? set->ArchiveBMs(size) : nullptr;
    if (!block || !WriteObject(SlvID(kSlvSubset, 0, 1), adapter_->Name(SolvarineFile::kSubsets, i), block, size))
      return false;
    // Runs must directly follow their subset, as the reader puts a run into the subset that was
    // newest when the run began.
    if (!WriteRuns(i)) return false;
  }
  return true;
}

bool SolvarineIO::WriteRuns(ULONG subset) {
  ULONG n = adapter_->EnumRuns(subset);
  for (ULONG j = 1; j <= n; ++j) {
    if (!adapter_->CanSave(SolvarineFile::kRuns, j)) continue;
    ArchiveBuffer* archive = adapter_->Archive(SolvarineFile::kRuns, j);
    if (!archive) return false;
    archive->AddRef();
    SlvID id(kSlvRun, adapter_->Kind(SolvarineFile::kRuns, j), 1);
    const char* name = adapter_->Name(SolvarineFile::kRuns, j);
    bool ok = writeArchive(id, name, archive);
    archive->Release();
    if (!ok) return false;
    WriteResults(j);
    // The end entry exists only in the table, with page -1 and no bytes. The project reader leaves
    // out a run that has no such entry.
    id.SetClass(kSlvEndOfRun);
    if (toc_->Add(id, name, -1, 0) == kFileObjsNone) return false;
  }
  return true;
}

bool SolvarineIO::WriteResults(ULONG run) {
  ULONG n = adapter_->EnumResults(run);
  if (n == 0) return false;
  for (ULONG k = 1; k <= n; ++k) {
    bool written = false;
    if (!writeItem(SolvarineFile::kResults, k, kSlvResult, written)) return false;
    // Children of a result that was passed over are left out as well. The reader hangs a
    // sub-result on the last result it met, so they would otherwise end up under the preceding
    // one.
    if (written) WriteSubResults(k);
  }
  return true;
}

bool SolvarineIO::WriteSubResults(ULONG result) {
  ULONG n = adapter_->EnumSubResults(result);
  for (ULONG k = 1; k <= n; ++k) {
    bool written = false;
    if (!writeItem(SolvarineFile::kSubResults, k, kSlvSubResult, written)) return false;
  }
  return n != 0;
}

// Item i of the level as class cls (a plot descriptor as class 6); an item that may not be
// saved, has no data or archives to nothing is passed over.
bool SolvarineIO::writeItem(SolvarineFile::Level level, ULONG i, ULONG cls, bool& written) {
  written = false;
  VarType kind = adapter_->Kind(level, i);
  if (!adapter_->CanSave(level, i) || kind == DT_None) return true;
  SlvID id = kind == DT_PlotDescriptor ? SlvID(kSlvPlot, 0, 1) : SlvID(cls, kind, 1);
  ArchiveBuffer* archive = adapter_->Archive(level, i);
  if (!archive) return false;
  archive->AddRef();
  bool ok = archive->GetSize() == 0 || writeArchive(id, adapter_->Name(level, i), archive);
  // An item passed over answers true with written false, which is how WriteResults tells it from a
  // stored one.
  written = ok && archive->GetSize() != 0;
  archive->Release();
  return ok;
}

// The archive's block is copied, as the step frees what it writes.
bool SolvarineIO::writeArchive(const SlvID& id, const char* name, ArchiveBuffer* archive) {
  ULONG size = archive->GetSize();
  // An empty archive still asks for one byte, so that a null block can only mean that memory ran
  // out.
  auto* block = static_cast<unsigned char*>(i_malloc(size ? size : 1, 0));
  if (NoMemoryFor(block, "SolvarineIO::Save")) return false;
  if (size) std::memcpy(block, archive->GetBlock(), size);
  return WriteObject(id, name, block, size);
}

bool SolvarineIO::Save(SolvarineFile* adapter, const char* path) {
  if (!path || !*path || !adapter) return false;
  adapter_ = adapter;
  std::string temporary = temporaryBeside(path);
  // The order matters: WriteTOC comes after the last object so that the table is complete, and
  // WriteHeader(0) after WriteTOC, which sets the table page. finishSave runs even when a step
  // failed, to close and remove the temporary.
  bool ok = Create(temporary.c_str()) && WriteHeader(-1) && WriteMainData() && WriteSubsets() &&
            WriteTOC(NextPgInx()) && WriteHeader(0);
  return finishSave(path, temporary, ok);
}

// A null adapter is accepted here, unlike in Save, since none of these steps walks the workspace.
bool SolvarineIO::SaveMatrix(SolvarineFile* adapter, const char* path, const char* subset, Matrix* matrix,
                             MvNames* columns, MvNames* rows) {
  if (!path || !*path) return false;
  adapter_ = adapter;
  std::string temporary = temporaryBeside(path);
  bool ok = Create(temporary.c_str()) && WriteHeader(-1) && WriteMatrixObjects(subset, matrix, columns, rows) &&
            WriteTOC(NextPgInx()) && WriteHeader(0);
  return finishSave(path, temporary, ok);
}

// The written file takes the target's place only when it is whole; otherwise it goes and the
// target stays as it was.
bool SolvarineIO::finishSave(const char* path, const std::string& temporary, bool ok) {
  // The count is taken while the file is open and the length measured once it is closed. With 5
  // pages the file must be exactly kHeaderBytes plus 5 times kPageBytes long, so one cut short
  // never replaces the target.
  ULONG pages = PageCount();
  Close();
  ok = ok && lengthOf(temporary) == kHeaderBytes + static_cast<long long>(kPageBytes) * pages &&
       std::rename(temporary.c_str(), path) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

ULONG SolvarineIO::chainPages(LONG first) {
  ULONG n = 0;
  // A chain cannot have more pages than the file, so a higher count proves a loop: in a file of 3
  // pages the chain 1, 2, 1, 2 is given up at the fourth step.
  for (LONG p = first; p != -1; p = GetPgInx(p)) {
    if (p < 0 || ULONG(p) >= PageCount() || ++n > PageCount()) return 0;
  }
  return n;
}

bool SolvarineIO::ReadHeader() {
  NextObject();
  LONG page = 0;
  unsigned char block[kSlvHeaderBytes];
  if (PageCount() == 0 || !GetObjectA(page, reinterpret_cast<char*>(block), kSlvHeaderBytes)) return false;
  if (!header_.Restore(block, kSlvHeaderBytes)) return false;
  // The table page comes from the file, so it is checked against the page count before ReadTOC
  // follows it.
  return header_.tocPage >= 0 && ULONG(header_.tocPage) < PageCount();
}

unsigned char* SolvarineIO::ReadObject(LONG page, ULONG& size) {
  size = 0;
  if (page == -1) return nullptr;
  // The chain is measured before the size prefix is believed. The sum below is made in 64 bits
  // because a prefix of 4294967295 plus 4 would wrap to 3 in 32 bits and pass.
  ULONG pages = chainPages(page);
  ULONG n = 0;
  NextObject();
  // The size prefix and the bytes must fit the pages the chain has.
  if (!pages || !GetObjectA(page, reinterpret_cast<char*>(&n), 4) || uint64_t(n) + 4 > uint64_t(pages) * kDataBytes)
    return nullptr;
  auto* block = static_cast<unsigned char*>(i_malloc(n ? n : 1, 0));
  if (NoMemoryFor(block, "SolvarineIO::ReadObject")) return nullptr;
  if (!GetObjectA(page, reinterpret_cast<char*>(block), n)) {
    i_free(block);
    return nullptr;
  }
  size = n;
  return block;
}

unsigned char* SolvarineIO::ReadObjectAt(ULONG entry, ULONG& size) {
  size = 0;
  // An end-of-run entry has page -1 and therefore gives null with size 0.
  return toc_ ? ReadObject(toc_->GetPage(entry), size) : nullptr;
}

bool SolvarineIO::ReadTOC() {
  ULONG size = 0;
  LONG first = header_.tocPage;
  unsigned char* block = ReadObject(first, size);
  bool ok = block && toc_ && toc_->Restore(block, size);
  i_free(block);
  if (!ok) return false;
  // The table now lives in toc_, so the header forgets its page before the pages are given up.
  header_.tocPage = -1;
  FreeObject(first);  // a read-only container keeps its pages
  return true;
}

// Once the header and the table are read the file's data counts as read: an object that does
// not restore whole is declared as a warning and leaves its target as it was, and the rest is read.
bool SolvarineIO::LoadData(const char* path, Matrix* matrix, MvNames* samples, MvNames* variables, ULONG* numClass,
                           ULONG* numY) {
  if (!path || !Open(path, true) || !ReadHeader() || !ReadTOC()) return false;
  for (ULONG i = 0; i < toc_->Length(); ++i) {
    SlvID* id = toc_->GetID(i);
    if (!id || id->ShouldSkip() || id->GetClass() != kSlvMainData) continue;
    DataType* target = id->GetType() == kSlvMatrix       ? static_cast<DataType*>(matrix)
                       : id->GetType() == kSlvVarNames    ? static_cast<DataType*>(variables)
                       : id->GetType() == kSlvSampleNames ? static_cast<DataType*>(samples)
                                                          : nullptr;
    // Null stands for an unknown type as well as for an object the caller did not ask for; both
    // are skipped without a warning.
    if (!target) continue;
    ULONG size = 0;
    unsigned char* block = ReadObjectAt(i, size);
    // The trial restore must come first: a restore that fails halfway into the target could leave
    // it partly changed.
    if (!block || !restoresWhole(id->GetType(), block, size) || !restoreFrom(target, block, size))
      err_Declare("SolvarineIO::LoadData", ERR_WARNING, kSlvErrObject, 1, ERR_PARAM_STRING, path);
    i_free(block);
  }
  if (numClass) *numClass = header_.numClass;
  if (numY) *numY = header_.numY;
  return true;
}
