#pragma once
// The native project file's side of the workspace: the steps around a read or write (a temporary
// copy, the project file held locked, the skipped-runs warning, the current file names), and the
// reader's and writer's only view of the workspace: it enumerates subsets, runs, results and
// their items for the writer and creates subsets, runs and result items for the reader.
#include <cstdio>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"

class ArchiveBuffer;
class DataType;
class DtObject;
class DtObjectEnum;
class Exclude;
class IoDescriptor;
class Matrix;
class MvNames;
class SlvData;

// Caption and text of the warning after runs of unavailable algorithms were skipped.
constexpr ULONG kSkippedRunsCaption = 10200;
constexpr ULONG kSkippedRunsText = 10222;

class QEM_API SolvarineFile {
 public:
  // The levels of the workspace tree the writer walks; items are numbered from 1 in the current
  // enumeration of their level.
  enum Level { kSubsets, kRuns, kResults, kSubResults, kLevels };

  SolvarineFile();
  ~SolvarineFile();
  SolvarineFile(const SolvarineFile&) = delete;
  SolvarineFile& operator=(const SolvarineFile&) = delete;

  bool Load(const char* path);
  // A new data set nobody holds yet, or null.
  SlvData* LoadData(const char* path);
  // Null path: the current data file.
  bool Save(const char* path);
  bool SaveMatrix(const char* path, const char* subset, Matrix* matrix, MvNames* columns, MvNames* rows);
  // A new descriptor of the native type owned by the caller, or null.
  IoDescriptor* GetIoDescriptor();

  // The walk for the writer; each answers the count of the new enumeration of its level.
  ULONG EnumSubsets();
  ULONG EnumRuns(ULONG subset);
  ULONG EnumResults(ULONG run);
  ULONG EnumSubResults(ULONG result);
  bool CanSave(Level level, ULONG i);
  const char* Name(Level level, ULONG i);
  VarType Kind(Level level, ULONG i);
  ArchiveBuffer* Archive(Level level, ULONG i);
  Exclude* Exclusion(ULONG subset);

  // Creation for the reader.
  Exclude* NewSubset(const char* name);
  DataType* NewRun(const char* algorithm);
  DataType* AddResult(const char* name, const char* run, const char* parent, VarType kind);
  // The run into the subset that was the newest when the run began.
  bool CommitRun();

  void SetRunsSkipped() { runsSkipped_ = 1; }
  bool RunsSkipped() const { return runsSkipped_ != 0; }
  // The held project file, null when none is held.
  std::FILE* Held() const { return held_; }

 private:
  DtObject* item(Level level, ULONG i);
  ULONG enumerate(Level level, DtObjectEnum* nodes);
  void closeHeld();

  std::FILE* held_;
  BYTE runsSkipped_;
  DtObjectEnum* levels_[kLevels];
  ULONG subsetHandle_;
  ULONG runHandle_;
  ULONG runSubsetHandle_;
};
