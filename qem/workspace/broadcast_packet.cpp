/*
 * Holds two counted names, the text and the previous text, and sends each later change of either,
 * down to the clearing in the destructor, through one step that adjusts both reference counts.
 */
#include "qem/workspace/broadcast_packet.h"

#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

BroadcastPacket::~BroadcastPacket() {
  replace(text_, nullptr);
  replace(prevText_, nullptr);
}

// A null name empties the slot, which is how the destructor lets go.
void BroadcastPacket::replace(MvName*& slot, MvName* name) {
  if (name) name->AddRef();
  if (slot) slot->Release();
  slot = name;
}

void BroadcastPacket::SetText(MvName* name) { replace(text_, name); }

void BroadcastPacket::SetPrevText(MvName* name) { replace(prevText_, name); }

// A text that finds no memory keeps the one before it.
void BroadcastPacket::SetText(const char* text) {
  MvName* name = new MvName(text, 0);
  if (!NoMemoryFor(name, "BroadcastPacket::SetText")) replace(text_, name);
}

void BroadcastPacket::SetPrevText(const char* text) {
  MvName* name = new MvName(text, 0);
  if (!NoMemoryFor(name, "BroadcastPacket::SetPrevText")) replace(prevText_, name);
}
