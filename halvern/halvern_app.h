#pragma once
// The registration utility's application object: reads its command line, finds the installations
// of the suite and enters the servers of one version into the registry, with no window of its own.
#include <cstdint>

#include "halvern/installations.h"

namespace halvern {

constexpr int kCommandRead = 2;

class CHalvernApp {
 public:
  // The whole run; the answer is the exit status: 0 after success or the help box, 1 after any
  // failure box.
  int InitInstance();

  bool silent_ = false;
  uint8_t set_ = 1;  // 0 the external set, 1 the internal set
  int32_t command_ = 0;
  const char* version_ = nullptr;  // the rest of the command line from the version on
};

}  // namespace halvern
