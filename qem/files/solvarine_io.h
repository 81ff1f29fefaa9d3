#pragma once
// The reader and writer of the project file: a page file whose page 0 holds the header, whose
// objects are each a size and that many bytes, and whose table of contents names every object
// in file order. One object serves one operation and is destroyed after it.
#include <set>
#include <string>

#include "platform/kernel/types.h"
#include "qem/files/file_objs.h"
#include "qem/files/solvarine_file.h"
#include "qem/files/slv_file_header.h"
#include "qem/qem_api.h"
#include "velmar/system/page_file.h"

class ArchiveBuffer;
class Matrix;
class MvNames;

// An object of the file that cannot be read back: severity 2, the path as parameter.
constexpr ULONG kSlvErrObject = 10239;

class QEM_API SolvarineIO : public PageFile {
 public:
  SolvarineIO();
  ~SolvarineIO();
  SolvarineIO(const SolvarineIO&) = delete;
  SolvarineIO& operator=(const SolvarineIO&) = delete;

  // The algorithms this installation can run; runs of others are skipped on load.
  void SetAvailableAlgs(MvNames* names);
  // The workspace through the adapter's walk. The file is written beside path and takes its
  // place only when every step succeeded.
  bool Save(SolvarineFile* adapter, const char* path);
  // The matrix, its names and one subset "Full Data" that excludes nothing. The file is written
  // beside path and takes its place only when every step succeeded.
  bool SaveMatrix(SolvarineFile* adapter, const char* path, const char* subset, Matrix* matrix, MvNames* columns,
                  MvNames* rows);
  // The main data of the file into the given objects; false when the file is not a sound project
  // file or an object is refused (the objects are then as the reader left them).
  bool LoadData(const char* path, Matrix* matrix, MvNames* samples, MvNames* variables, ULONG* numClass,
                ULONG* numY);

  // The file into the workspace through the adapter. Every object is read and restored into
  // objects of its own first; the workspace changes only for a file that passed. Runs that
  // cannot be completed are left out with a warning, and the file then counts as changed.
  bool Load(SolvarineFile* adapter, const char* path);

  const SlvFileHeader& Header() const { return header_; }
  FileObjs* TableOfContents() const { return toc_; }

  // The steps, in the order the operations take them.
  bool WriteHeader(LONG page);
  bool WriteTOC(LONG page);
  // Owns block (from i_malloc) and frees it.
  bool WriteObject(const SlvID& id, const char* name, unsigned char* block, ULONG size);
  bool WriteMainData();
  bool WriteMatrixObjects(const char* subset, Matrix* matrix, MvNames* columns, MvNames* rows);
  bool WriteSubsets();
  bool WriteRuns(ULONG subset);
  bool WriteResults(ULONG run);
  bool WriteSubResults(ULONG result);
  bool ReadHeader();
  bool ReadTOC();
  // A new block from i_malloc with the object's bytes, null when page is -1 or the object does
  // not fit its chain; size receives its length.
  unsigned char* ReadObject(LONG page, ULONG& size);
  unsigned char* ReadObjectAt(ULONG entry, ULONG& size);
  bool LoadObjects();
  bool ReadMainDataObject(ULONG entry);
  bool ReadSubsetObject(ULONG entry);
  bool ReadRunObject(ULONG entry);
  bool ReadResultObject(ULONG entry, const char* run, const char* parent);

 private:
  bool finishSave(const char* path, const std::string& temporary, bool ok);
  // One walk over the table: a check that restores into objects of its own (commit false), or
  // the commit that builds the workspace through the adapter.
  bool walkObjects(bool commit);
  bool commitDataSet(bool commit);
  bool writeItem(SolvarineFile::Level level, ULONG i, ULONG cls, bool& written);
  bool writeArchive(const SlvID& id, const char* name, ArchiveBuffer* archive);
  // Pages in the chain from first; 0 when it loops or leaves the file.
  ULONG chainPages(LONG first);

  SolvarineFile* adapter_;
  MvNames* available_;
  SlvFileHeader header_;
  FileObjs* toc_;
  bool loading_;
  bool committing_;
  bool keepMainData_ = true;
  std::set<ULONG> dropped_;  // the table entries of runs the load leaves out
  Matrix* pendingMatrix_;
  MvNames* pendingSamples_;
  MvNames* pendingVariables_;
};
