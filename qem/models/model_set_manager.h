#pragma once
// The workspace's models in the order they came. A model made from a result is named by its
// exclusion set and the result's folder ("set:folder") and goes with that result.
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class MvModel;

class QEM_API ModelSetManager : public RefClass {
 public:
  ModelSetManager() = default;
  ~ModelSetManager() override;
  ModelSetManager(const ModelSetManager&) = delete;
  ModelSetManager& operator=(const ModelSetManager&) = delete;

  // Takes a reference on the model; false for null or a model already held.
  bool Add(MvModel* model);
  MvModel* Begin();
  MvModel* Current() const;
  MvModel* Next();
  MvModel* Find(const char* name) const;
  MvModel* FindLinked(ULONG resultHandle) const;
  // Clears every model's mark; EffectChanges lets go of the marked ones.
  void ResetMarks();
  void EffectChanges();
  // Renames the models made from results of that exclusion set after the set's rename.
  virtual void UpdateModelNames(ULONG xclHandle);
  // Lets go of the models made from that result; answers how many went.
  ULONG DeleteLinkedModel(ULONG resultHandle);
  virtual ULONG GetCount() const { return static_cast<ULONG>(models_.size()); }
  // Forgets every model (the workspace's reset).
  void Reset();

 private:
  std::vector<MvModel*> models_;
  size_t current_ = 0;
};
