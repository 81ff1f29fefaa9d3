#pragma once
// Every exclusion set of the workspace, in creation order, each under a unique name.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/handles.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/ordered_set.h"

class DataBitmap;
class DataType;
class Exclude;
class MvNames;

constexpr char kFullDataName[] = "Full Data";
constexpr char kUnnamedSetName[] = "Unnamed";

class QEM_API XclSetManager : public OrderedSet {
 public:
  XclSetManager();
  ~XclSetManager() override;

  // The name is made unique; kNoHandle when the set could not be made.
  ULONG CreateExclude(const char* name, DataBitmap* rows, DataBitmap* cols);
  // kNoHandle when "Full Data" exists already.
  ULONG CreateNewFullData();
  Exclude* Get(ULONG handle) const;
  Exclude* Get(Exclude* set) const;
  // Answers the set when it is still alive after leaving the manager.
  Exclude* RemoveExclude(ULONG handle) { return RemoveExclude(Get(handle)); }
  Exclude* RemoveExclude(Exclude* set);
  Exclude* Begin(bool push = false);
  Exclude* Next();
  Exclude* Current() const;
  Exclude* Find(const char* name) const;
  ULONG GetHandle() const;
  void Reset() override;
  void DiscardAllAlgResults();
  bool AlgResultsExist();
  bool AddAlgResultRoot(ULONG setHandle, ULONG datumHandle);
  Exclude* FindAlgResult(DataType* result, ULONG& datumHandle);
  Exclude* FindAlgResult(ULONG datumHandle);
  // Set handles in the manager's order, by creation when sorted; the caller destroys it.
  Buffer<ULONG>* EnumExcludes(bool unused, bool sorted);
  // The set names (base 0) with one reference for the caller.
  MvNames* EnumNames();
  bool MergeExclude(ULONG handle, DataBitmap* rows, DataBitmap* cols);
  bool MergeInclude(ULONG handle, DataBitmap* rows, DataBitmap* cols);
  ULONG MergeCreateExclude(Exclude* base, DataBitmap* rows, DataBitmap* cols, const char* name);
  ULONG MergeCreateExclude(ULONG handle, DataBitmap* rows, DataBitmap* cols);
  ULONG MergeCreateInclude(ULONG handle, DataBitmap* rows, DataBitmap* cols);
  void AdjustXclSetsForDeletion(DataBitmap* cols, DataBitmap* rows);
  // base + "/" + prefix + four random digits; the caller frees it with delete[].
  static char* MakeName(const char* prefix, const char* base);

 private:
  ULONG createCopy(Exclude* base, DataBitmap* rows, DataBitmap* cols, const char* name);
  ULONG created_;
  Exclude* lastFound_;
};
