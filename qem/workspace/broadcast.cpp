/*
 * Keeps one list of receptors per verb and delivers a payload by walking that list. A channel is
 * null until its first subscription, so a null channel means nobody listens. Each stored receptor
 * gains a reference that releaseReceptor gives back when the list lets go of it, which keeps
 * subscribers alive as long as the hub. qemCBFBroadcast reaches the process's hub through the
 * library state.
 */
#include "qem/workspace/broadcast.h"

#include "qem/library/library_state.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/list.h"
#include "velmar/errors/no_memory.h"

namespace {

void releaseReceptor(void* receptor) { static_cast<BroadcastReceptor*>(receptor)->Release(); }

}  // namespace

BroadcastReceptor::~BroadcastReceptor() { Disconnect(); }

void BroadcastReceptor::Subscribe(CentralBroadcastFacility* hub) {
  if (hub) hub->Subscribe(BCV_GENERAL, this);
}

CentralBroadcastFacility::CentralBroadcastFacility() : channels_{}, receptors_(new List), defaultReceptor_(nullptr) {}

CentralBroadcastFacility::~CentralBroadcastFacility() {
  for (List*& channel : channels_) {
    delete channel;
    channel = nullptr;
  }
  delete receptors_;
}

void CentralBroadcastFacility::SetDefaultReceptor(BroadcastReceptor* receptor) {
  if (!receptor || NoMemoryFor(receptors_, "CentralBroadcastFacility::SetDefaultReceptor")) return;
  receptor->AddRef();
  // This pointer carries no reference of its own; the entry in receptors_ keeps the receptor
  // alive. An earlier default stays in that list until the hub is destroyed.
  defaultReceptor_ = receptor;
  receptors_->Add(receptor, releaseReceptor);
}

bool CentralBroadcastFacility::Subscribe(BROADCAST_VERB verb, BroadcastReceptor* receptor) {
  // The default is looked up now, so setting another later does not move this subscription.
  if (!receptor) receptor = defaultReceptor_;
  if (verb >= kBroadcastVerbs || !receptor) return false;
  if (!channels_[verb]) channels_[verb] = new List;
  if (NoMemoryFor(channels_[verb], "CentralBroadcastFacility::Subscribe")) return false;
  receptor->AddRef();
  channels_[verb]->Add(receptor, releaseReceptor);
  return true;
}

ULONG CentralBroadcastFacility::Broadcast(BROADCAST_VERB verb, RefClass* payload) {
  List* channel = verb < kBroadcastVerbs ? channels_[verb] : nullptr;
  if (!channel) return 0;
  // Walking the nodes leaves the list's own position alone, so a receptor may broadcast another
  // verb while it receives this one.
  for (ListNode* node = channel->FirstListNode(); node; node = node->NxtNode())
    static_cast<BroadcastReceptor*>(node->Content())->Receive(verb, payload);
  return 1;
}

ULONG CentralBroadcastFacility::SubscriberCount(BROADCAST_VERB verb) const {
  List* channel = verb < kBroadcastVerbs ? channels_[verb] : nullptr;
  ULONG n = 0;
  for (ListNode* node = channel ? channel->FirstListNode() : nullptr; node; node = node->NxtNode()) ++n;
  return n;
}

// i counts from 0 and is lowered at each node passed, so the node reached with i at 0 is the
// answer; past the last node it is null.
BroadcastReceptor* CentralBroadcastFacility::Subscriber(BROADCAST_VERB verb, ULONG i) const {
  List* channel = verb < kBroadcastVerbs ? channels_[verb] : nullptr;
  for (ListNode* node = channel ? channel->FirstListNode() : nullptr; node; node = node->NxtNode(), --i)
    if (i == 0) return static_cast<BroadcastReceptor*>(node->Content());
  return nullptr;
}

// Before start-up and during shutdown, after the hub has gone first, there is no one to tell.
ULONG qemCBFBroadcast(BROADCAST_VERB verb, RefClass* payload) {
  CentralBroadcastFacility* hub = qemLibraryState().hub;
  return hub ? hub->Broadcast(verb, payload) : 0;
}
