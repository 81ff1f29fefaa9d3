#include "qem/workspace/broadcast_packet.h"

#include "velmar/data/mv_name.h"

BroadcastPacket::~BroadcastPacket() {
  replace(text_, nullptr);
  replace(prevText_, nullptr);
}

void BroadcastPacket::replace(MvName*& slot, MvName* name) {
  if (name) name->AddRef();
  if (slot) slot->Release();
  slot = name;
}

void BroadcastPacket::SetText(MvName* name) { replace(text_, name); }

void BroadcastPacket::SetPrevText(MvName* name) { replace(prevText_, name); }

void BroadcastPacket::SetText(const char* text) { replace(text_, new MvName(text, 0)); }

void BroadcastPacket::SetPrevText(const char* text) { replace(prevText_, new MvName(text, 0)); }
