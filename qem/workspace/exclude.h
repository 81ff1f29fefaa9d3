#pragma once
// An exclusion set: a named view of the main table in which chosen rows and columns are left out
// (a set bit excludes), with the result sets computed on it hanging below.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/handles.h"
#include "velmar/data/ordered_set.h"
#include "velmar/data/set_manager.h"

class DataBitmap;
class DataType;
class Datum;
class DtObject;
class DtObjectEnum;
class MvEnum;
class MvName;

// A bitmap archive block that does not fit its length or the table's size.
constexpr ULONG kExcludeArchiveError = 10192;
constexpr ULONG kExcludeArchiveFixedBytes = 16;

class QEM_API Exclude : public Element {
 public:
  // Takes a reference on each bitmap given.
  Exclude(const char* name, ULONG sequence, DataBitmap* rows, DataBitmap* cols);
  ~Exclude() override;
  static Exclude* FromHandle(ULONG handle);
  ULONG GetHandle() const { return handle_; }
  ULONG GetSequence() const { return sequence_; }

  bool AddAlgResRoot(ULONG datumHandle);
  bool RemoveAlgRes(ULONG datumHandle);
  Datum* FindAlgRes(DataType* result);
  bool FindAlgRes(ULONG datumHandle);
  bool AlgResultsExist() const { return roots_->GetCount() != 0; }
  void DiscardAllAlgResults() { roots_->Reset(); }
  OrderedSet* Roots() const { return roots_; }
  // New enumerations in the set's order, which the caller deletes: the root handles as values;
  // the same with each root's registered name as the entry's text.
  MvEnum* EnumAlgResHandles();
  MvEnum* MvEnumAlgRes();
  DtObjectEnum* EnumAlgRes(DtObject* parent);
  const char* AlgResRootName(ULONG datumHandle);
  bool AlgResRootRename(ULONG datumHandle, const char* text);
  // A new name with one reference for the caller.
  MvName* GenUniqueAlgResRootFolderName(const char* text);

  void DeleteRows(DataBitmap* mask);
  void DeleteCols(DataBitmap* mask);
  void MergeExclude(DataBitmap* rows, DataBitmap* cols);
  void MergeInclude(DataBitmap* rows, DataBitmap* cols);
  bool GetOpenMark() const { return openMark_ != 0; }
  void SetOpenMark(bool open) { openMark_ = open ? 1 : 0; }
  DataBitmap* GetRowBitmap() const { return rows_; }
  DataBitmap* GetColBitmap() const { return cols_; }
  void SetRowBitmap(DataBitmap* rows);
  void SetColBitmap(DataBitmap* cols);

  // The two bitmap archives, each after its length, then the reserved block; from i_malloc.
  unsigned char* ArchiveBMs(ULONG& size);
  // Refuses, with a declared error and the old bitmaps kept, a block that does not hold its
  // lengths or whose bitmaps are not of the table's size.
  bool RestoreBMs(const unsigned char* block, ULONG size, ULONG columns, ULONG rows);

 private:
  OrderedSet* roots_;
  ULONG sequence_;
  BYTE openMark_;
  DataBitmap* rows_;
  DataBitmap* cols_;
  ULONG handle_;
};
