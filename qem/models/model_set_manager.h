#pragma once
// The workspace's models. Until models are held here there are none to rename, so an update of
// their names after an exclusion set's rename changes nothing.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class QEM_API ModelSetManager : public RefClass {
 public:
  ModelSetManager() = default;
  ~ModelSetManager() override = default;
  ModelSetManager(const ModelSetManager&) = delete;
  ModelSetManager& operator=(const ModelSetManager&) = delete;

  // Renames the models made from results of that exclusion set after the set's rename.
  virtual void UpdateModelNames(ULONG xclHandle);
  virtual ULONG GetCount() const { return 0; }
};
