#pragma once
// A wall clock that stands still, so the texts and archives that hold a time stamp are exact.
// The usual time is 7 March 2024, 09:05:04.321, which a time stamp writes as kFixedStamp.
#include "platform/kernel/local_time.h"

namespace testkit {

constexpr SYSTEMTIME kFixedTime{2024, 3, 0, 7, 9, 5, 4, 321};
constexpr char kFixedStamp[] = "03/07/2024 09:05:04.321";

// The time the clock shows; one per process, as the clock it replaces.
inline SYSTEMTIME& FixedClockTime() {
  static SYSTEMTIME time = kFixedTime;
  return time;
}
inline void FixedTime(SYSTEMTIME* t) { *t = FixedClockTime(); }

// Shows the given time for as long as it lives; the system's clock comes back when it ends,
// also when a failed assertion leaves the test early.
class FixedClock {
 public:
  explicit FixedClock(const SYSTEMTIME& at = kFixedTime) {
    FixedClockTime() = at;
    platform::SetLocalTimeSource(FixedTime);
  }
  ~FixedClock() {
    platform::SetLocalTimeSource(nullptr);
    FixedClockTime() = kFixedTime;
  }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;
};

}  // namespace testkit
