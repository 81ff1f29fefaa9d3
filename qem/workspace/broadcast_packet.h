#pragma once
// What the chart channel carries by name: a text and the text it replaces.
#include "qem/qem_api.h"

class MvName;

class QEM_API BroadcastPacket {
 public:
  BroadcastPacket() : text_(nullptr), prevText_(nullptr) {}
  ~BroadcastPacket();
  BroadcastPacket(const BroadcastPacket&) = delete;
  BroadcastPacket& operator=(const BroadcastPacket&) = delete;

  MvName* GetText() const { return text_; }
  MvName* GetPrevText() const { return prevText_; }
  // The new name is held before the old one is released, so the name already held survives.
  void SetText(MvName* name);
  void SetPrevText(MvName* name);
  void SetText(const char* text);
  void SetPrevText(const char* text);

 private:
  static void replace(MvName*& slot, MvName* name);
  MvName* text_;
  MvName* prevText_;
};
