#pragma once
// The change broadcast: every change to the shape of the main data, and every rename or removal
// of an exclusion set or result set, is announced once, synchronously, on one hub per process.
// Receptors subscribe to the verbs they care about and are called in subscription order.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class List;

enum BROADCAST_VERB : ULONG {
  BCV_GENERAL = 0,             // nothing sends it; every receptor answers 1
  BCV_COLUMNS_DELETED = 1,     // Mapping, delete form
  BCV_COLUMNS_INSERTED = 2,    // Mapping, insertion or append form
  BCV_ROWS_DELETED = 3,        // Mapping, delete form
  BCV_ROWS_INSERTED = 4,       // Mapping, insertion or append form
  BCV_COLUMNS_REORDERED = 5,   // Mapping, reorder form with the X, class and Y divisions
  BCV_ROWS_REORDERED = 6,      // Mapping, reorder form
  BCV_XCLSET_RENAMED = 7,      // ExcludeInfo
  BCV_DATA_CREATED = 8,        // DataInfo
  BCV_DATA_MERGED = 9,         // Merging
  BCV_XCLSET_DELETED = 10,     // the Exclude itself
  BCV_RESULT_REMOVED = 11,     // the result set's Datum, or none when all go
  BCV_UNUSED = 12,
  BCV_TITLES_CHANGED = 13,     // none
};
constexpr ULONG kBroadcastVerbs = 14;

class CentralBroadcastFacility;

class QEM_API BroadcastReceptor : public RefClass {
 public:
  ~BroadcastReceptor() override;
  // Subscribes to verb 0; a derived receptor calls this first, then subscribes to its own verbs.
  virtual void Subscribe(CentralBroadcastFacility* hub);
  // 1 handled, 0 not handled or failed. The payload's class follows from the verb.
  virtual ULONG Receive(BROADCAST_VERB verb, RefClass* payload) = 0;

 protected:
  void Disconnect() {}
};

class QEM_API CentralBroadcastFacility : public RefClass {
 public:
  CentralBroadcastFacility();
  // Releases every subscription, so a receptor dies once its owner has released it too.
  ~CentralBroadcastFacility() override;
  CentralBroadcastFacility(const CentralBroadcastFacility&) = delete;
  CentralBroadcastFacility& operator=(const CentralBroadcastFacility&) = delete;

  // Holds the receptor and makes it the one a subscription without a receptor means.
  void SetDefaultReceptor(BroadcastReceptor* receptor);
  // Null means the default receptor. A receptor subscribed twice receives the verb twice. False
  // for a verb outside 0 to 13 or no receptor at all.
  bool Subscribe(BROADCAST_VERB verb, BroadcastReceptor* receptor = nullptr);
  // Calls every subscriber of the verb in subscription order, whatever each answers; 1 when the
  // verb has subscribers, else 0. The caller keeps the payload.
  ULONG Broadcast(BROADCAST_VERB verb, RefClass* payload);
  // The subscribers of the verb in delivery order, so the order start-up fixes can be seen.
  ULONG SubscriberCount(BROADCAST_VERB verb) const;
  BroadcastReceptor* Subscriber(BROADCAST_VERB verb, ULONG i) const;

 private:
  List* channels_[kBroadcastVerbs];
  List* receptors_;
  BroadcastReceptor* defaultReceptor_;
};
