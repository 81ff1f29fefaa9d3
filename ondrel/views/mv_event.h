#pragma once
// One window message carried across the view-server interface: mouse position in client
// coordinates, key state (shift 4, control 8) and message number, in a 16-byte archive of four
// little-endian words (x, y, key state, message).
#include "ondrel/drawing/mv_point.h"

namespace ondrel {

class ONDREL_API MvEvent {
 public:
  static constexpr ULONG kArchiveBytes = 16;
  enum KeyState : ULONG { kShift = 4, kControl = 8 };

  MvEvent() {}
  MvEvent(ULONG message, ULONG keyState, const MvPoint& point)
      : point_(point), keyState_(keyState), message_(message) {}

  const MvPoint& GetPoint() const { return point_; }
  ULONG GetKeyState() const { return keyState_; }
  ULONG GetMessage() const { return message_; }

  // A new block of the private heap, which the receiver frees with FreeArchive.
  unsigned char* Archive(ULONG& size) const;
  unsigned char* Archive() const;
  // Reads 16 bytes; answers the position after them.
  const unsigned char* Restore(const unsigned char* position);
  static void FreeArchive(unsigned char* block);

 private:
  MvPoint point_{0, 0};
  ULONG keyState_ = 0;
  ULONG message_ = 0;
};

}  // namespace ondrel
