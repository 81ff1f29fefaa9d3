/*
 * Makes no sound: counts each call and answers success or failure from a settable allowance.
 */
#include "platform/user/message_beep.h"

#include <atomic>

namespace {
std::atomic<ULONG> calls{0};
std::atomic<int> beepsBeforeFailure{-1};
}  // namespace

BOOL MessageBeep(UINT) {
  ++calls;
  int left = beepsBeforeFailure.load();
  if (left < 0) return TRUE;
  if (left == 0) return FALSE;
  // Stops at 0, not below, so failure lasts until the allowance is set again.
  beepsBeforeFailure = left - 1;
  return TRUE;
}

namespace platform {

ULONG MessageBeepCalls() { return calls.load(); }

void FailMessageBeepsAfter(int succeed) { beepsBeforeFailure = succeed; }

}  // namespace platform
