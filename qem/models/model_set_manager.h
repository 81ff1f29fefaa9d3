#pragma once
// The workspace's models in the order they came, each held with one reference and known by its
// handle. A model made from a result is named by its exclusion set and the result's folder
// ("set:folder") and goes with that result.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ordered_set.h"

class ModelEnumeration;
class MvModel;

class QEM_API ModelSetManager : public OrderedSet {
 public:
  ModelSetManager() = default;
  ~ModelSetManager() override;
  ModelSetManager(const ModelSetManager&) = delete;
  ModelSetManager& operator=(const ModelSetManager&) = delete;

  // The model's handle; -1 for null or a model the set already holds.
  INT Add(MvModel* model);
  MvModel* Get(INT handle) const;
  MvModel* Get(MvModel* model) const;
  MvModel* Begin();
  MvModel* Current() const;
  MvModel* Next();
  MvModel* SetCurrent(INT handle);
  MvModel* SetCurrent(MvModel* model);
  // The current model's handle, -1 when there is none.
  INT GetHandle() const;
  // A new list of every model in set order, with one reference for the caller.
  ModelEnumeration* EnumerateModels();

  void ResetMarks();
  // Removes the models marked for delete and renames the others marked for rename.
  void EffectChanges();
  // Renames every linked model to "set:folder" from its exclusion set and result.
  void UpdateNames();
  // After a rename of that exclusion set, renames the models made on it.
  virtual void UpdateModelNames(ULONG xclHandle);
  // Removes the first linked model of that result; false when there is none.
  bool DeleteLinkedModel(ULONG resultHandle);

 private:
  INT nextHandle_ = 1;
};
