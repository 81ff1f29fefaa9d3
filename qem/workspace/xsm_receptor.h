#pragma once
// Keeps every exclusion set's bitmaps in step with the main table's shape.
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/broadcast.h"

class DataBitmap;
class Mapping;
class XclSetManager;

class QEM_API XSMReceptor : public BroadcastReceptor {
 public:
  explicit XSMReceptor(XclSetManager* sets) : sets_(sets) {}
  void Subscribe(CentralBroadcastFacility* hub) override;
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override;

 private:
  // Every set's bitmap of the kind is checked against the map before any is changed.
  bool deleteBits(Mapping* map, bool columns);
  bool insertBits(Mapping* map, bool columns);
  bool reorderBits(Mapping* map, bool columns);
  bool createData(RefClass* payload);
  bool mergeData(RefClass* payload);
  bool removeResult(RefClass* payload);
  std::vector<DataBitmap*> bitmaps(bool columns) const;
  XclSetManager* sets_;
};
