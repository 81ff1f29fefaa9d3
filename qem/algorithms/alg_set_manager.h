#pragma once
// The algorithm registry: one entry per algorithm, found by name or by id, made at start-up from
// the table of registry names, menu orders and driver makers.
#include "platform/kernel/types.h"
#include "qem/algorithms/alg.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

// A new driver, or null when it cannot be made.
typedef AlgorithmServer* (*AlgDriverMaker)();

struct AlgTableRow {
  ALGO_ID id;
  const char* name;
  ULONG order;
  AlgDriverMaker maker;
};

constexpr ULONG kAlgTableRows = 12;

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
  // Every entry name in ascending id order, one reference for the caller.
  MvNames* EnumElements() override;
};

// The rows of the registry in id order; each driver fills its row's maker.
QEM_API AlgTableRow* qemASMTable();
// Makes the library's registry from the table; a driver that cannot be made stops it with a
// declared fatal note, the entries made before it kept.
QEM_API bool qemASMCreate();
