#pragma once
// The algorithm registry: one entry per algorithm, found by name or by id.
#include "platform/kernel/types.h"
#include "qem/algorithms/alg.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class QEM_API AlgSetManager : public SetManager {
 public:
  AlgSetManager() : SetManager(10, 10) {}
  // The entry's handle, -1 when it could not be made.
  INT Add(ALGO_ID id, MvName* name, AlgorithmServer* driver, ULONG order);
  Alg* Get(ALGO_ID id);
  Alg* Get(const char* name);
  ULONG Count() { return GetCount(); }
  // Every entry name, highest order number first.
  MvNames* GetNames();
};
