#pragma once
// One key press, matched against the accelerator table the host bridge builds from the menus.
#include "platform/user/accelerator.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/ref_class.h"
#include "qem/qem_api.h"

class QEM_API MvAccelerator : public RefClass {
 public:
  // keyFlags: the high word of the key message's lParam; isVirtualKey: the key came from a
  // key-down message rather than as a character.
  MvAccelerator(char key, unsigned keyFlags, int isVirtualKey);

  // 1 and the entry's command for the first entry that matches, else 0 with command 0.
  int FindKeyMatch(Buffer<ACCEL>* table, unsigned& command);
  LONG WasTranslated() const { return translated_; }
  void MarkAsTranslated() { translated_ = 1; }

 private:
  bool Matches(const ACCEL& entry, bool ctrl, bool shift, bool alt) const;

  LONG translated_;
  signed char key_;
  ULONG keyFlags_;
  LONG isVirtualKey_;
};
