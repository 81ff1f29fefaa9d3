#pragma once
// The workspace's one main data table: samples by variables, every column and row named, the
// columns in three consecutive blocks (X, class, Y) with at most one active class. It is the
// receptor that rewrites the table whenever the broadcast announces a change of shape.
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/broadcast.h"

class DataBitmap;
class DataInfo;
class Mapping;
class Matrix;
class Merging;
class MvNames;

// The empty cell, as its single-precision bit pattern 0x7E967699.
constexpr float kMissingValue = 1e38f;
constexpr ULONG kCentralDataError = 10175;
constexpr ULONG kClassRangeError = 10182;
constexpr ULONG kClassMissingError = 10270;

class QEM_API CentralData : public BroadcastReceptor {
 public:
  CentralData();
  ~CentralData() override;
  CentralData(const CentralData&) = delete;
  CentralData& operator=(const CentralData&) = delete;

  void Subscribe(CentralBroadcastFacility* hub) override;
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override;

  bool DeleteColumns(Mapping* map);
  bool InsertColumns(Mapping* map);
  bool DeleteRows(Mapping* map);
  bool InsertRows(Mapping* map);
  bool ReorderColumns(Mapping* map);
  bool ReorderRows(Mapping* map);
  bool CreateData(DataInfo* info);
  bool MergeData(Merging* merge);

  // 1-based within the class block, 0 for none; a class holding an empty cell is refused.
  bool SetActiveClass(ULONG n);
  void Reset();
  // Each refuses, silently and changing nothing, an object whose size disagrees with the table.
  bool SetMatrix(Matrix* matrix);
  bool SetVarNames(MvNames* names);
  bool SetSampleNames(MvNames* names);
  bool SetVarCounts(ULONG independent, ULONG classVars, ULONG dependent);
  // "var%u" / "smp%u" over first .. last (1-based); last 0 means to the end of the list.
  bool SetDefaultVarNames(ULONG first = 1, ULONG last = 0);
  bool SetDefaultSampleNames(ULONG first = 1, ULONG last = 0);
  // After cell edits: the empties maps no longer hold.
  void ValuesChanged();
  // Drops both cached empties maps; the next ask builds them again.
  void InvalidateEmpties() { dropEmpties(true, true); }

  Matrix* GetMatrix() const { return matrix_; }
  MvNames* GetVarNames() const { return varNames_; }
  MvNames* GetSampleNames() const { return sampleNames_; }
  ULONG GetNumSamples() const;
  ULONG GetNumVars() const;
  ULONG GetNumIndepVars() const { return numX_; }
  ULONG GetNumClassVars() const { return numClass_; }
  ULONG GetNumDepVars() const { return numY_; }
  ULONG GetActiveClass() const { return activeClass_; }
  // Built on first use, one bit per column (row) set where an empty cell is; null without a table.
  DataBitmap* EmptiesColumn();
  DataBitmap* EmptiesRow();
  bool IsChanged() const { return changed_ != 0; }
  void SetChanged(bool changed) { changed_ = changed ? 1 : 0; }

 private:
  void dropEmpties(bool columns, bool rows);
  void afterShapeChange(ULONG activeClass);
  bool insertBlocks(Mapping& map, ULONG oldCount);
  bool mergeSamples(Merging& merge);
  bool mergeVariables(Merging& merge);
  bool commitMerged(Matrix& fresh, const std::vector<std::string>& names, const std::vector<std::string>& samples);

  Matrix* matrix_;
  MvNames* varNames_;
  MvNames* sampleNames_;
  ULONG numX_;
  ULONG numClass_;
  ULONG numY_;
  ULONG activeClass_;
  DataBitmap* emptiesColumn_;
  DataBitmap* emptiesRow_;
  BYTE changed_;
};
