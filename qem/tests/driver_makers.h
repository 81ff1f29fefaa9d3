#pragma once
// Every row of the algorithm registry made by one test maker for as long as this lives; the
// rows' own makers come back afterwards, so later tests in the same process see the real table.
#include <array>

#include "qem/algorithms/alg_set_manager.h"

namespace qemtest {

class ScopedDriverMakers {
 public:
  explicit ScopedDriverMakers(AlgDriverMaker maker) {
    for (ULONG r = 0; r < kAlgTableRows; ++r) {
      kept_[r] = qemASMTable()[r].maker;
      qemASMTable()[r].maker = maker;
    }
  }
  ~ScopedDriverMakers() {
    for (ULONG r = 0; r < kAlgTableRows; ++r) qemASMTable()[r].maker = kept_[r];
  }
  ScopedDriverMakers(const ScopedDriverMakers&) = delete;
  ScopedDriverMakers& operator=(const ScopedDriverMakers&) = delete;

 private:
  std::array<AlgDriverMaker, kAlgTableRows> kept_{};
};

}  // namespace qemtest
