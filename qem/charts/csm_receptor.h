#pragma once
// Passes the main table's shape changes, exclusion-set renames and title changes to every chart.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/broadcast.h"

class ChartSetManager;

class QEM_API CSMReceptor : public BroadcastReceptor {
 public:
  explicit CSMReceptor(ChartSetManager* charts) : charts_(charts) {}
  ~CSMReceptor() override { Disconnect(); }
  // After the general channel: 7, 13, then 1 to 6.
  void Subscribe(CentralBroadcastFacility* hub) override;
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override;

 private:
  ChartSetManager* charts_;
};
