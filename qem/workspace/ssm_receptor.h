#pragma once
// Keeps the stored sample and variable selections in step with data merged into the main table.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/broadcast.h"

class Merging;
class SelectionSetManager;

class QEM_API SSMReceptor : public BroadcastReceptor {
 public:
  explicit SSMReceptor(SelectionSetManager* selections) : selections_(selections) {}
  void Subscribe(CentralBroadcastFacility* hub) override;
  // 1 to verb 0; a merge is adapted to and answered 0, as is everything else.
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override;

 private:
  void mergeData(RefClass* payload);
  SelectionSetManager* selections_;
};
