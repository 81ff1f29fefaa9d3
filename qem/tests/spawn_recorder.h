/*
 * Swaps the platform's spawn hook for one that appends each call to a static list and answers a
 * fixed number, then puts the earlier hook back on destruction. Constructing a recorder clears the
 * list; destroying it does not, so records can still be read afterwards.
 */
#pragma once
// While it lives, programs the library starts are recorded instead of started.
#include <string>
#include <vector>

#include "platform/kernel/spawn.h"

namespace qemtest {

struct SpawnRecord {
  int mode;
  std::string program;
  std::vector<std::string> argv;
};

class SpawnRecorder {
 public:
  SpawnRecorder() {
    started().clear();
    previous_ = platform::SetSpawnHook([](int mode, const std::string& program, const std::vector<std::string>& argv) {
      started().push_back({mode, program, argv});
      return intptr_t{4242};
    });
  }
  ~SpawnRecorder() { platform::SetSpawnHook(previous_); }
  SpawnRecorder(const SpawnRecorder&) = delete;
  SpawnRecorder& operator=(const SpawnRecorder&) = delete;

  static std::vector<SpawnRecord>& started() {
    static std::vector<SpawnRecord> records;
    return records;
  }

 private:
  platform::SpawnHook previous_;
};

}  // namespace qemtest
