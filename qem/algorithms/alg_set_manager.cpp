#include "qem/algorithms/alg_set_manager.h"

#include <algorithm>
#include <vector>

#include "qem/algorithms/algorithms_functions.h"
#include "qem/library/library_state.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

INT AlgSetManager::Add(ALGO_ID id, MvName* name, AlgorithmServer* driver, ULONG order) {
  Alg* entry = new Alg(id, name, driver, order);
  if (NoMemoryFor(entry, "AlgSetManager::Add")) return -1;
  INT h = SetManager::Add(entry, entry->GetName());
  if (h < 0) delete entry;
  return h;
}

Alg* AlgSetManager::Get(ALGO_ID id) {
  for (Element* e = Begin(true); e; e = Next()) {
    Alg* a = static_cast<Alg*>(e);
    if (a->GetID() == id) {
      End();
      return a;
    }
  }
  End();
  return nullptr;
}

Alg* AlgSetManager::Get(const char* name) { return name ? static_cast<Alg*>(Find(name)) : nullptr; }

MvNames* AlgSetManager::GetNames() {
  std::vector<Alg*> all;
  for (Element* e = Begin(true); e; e = Next()) all.push_back(static_cast<Alg*>(e));
  End();
  std::stable_sort(all.begin(), all.end(), [](Alg* a, Alg* b) { return a->GetOrder() > b->GetOrder(); });
  MvNames* names = new MvNames(0u, 0u);
  if (NoMemoryFor(names, "AlgSetManager::GetNames")) return nullptr;
  for (Alg* a : all) names->Add(a->GetName());
  names->AddRef();
  return names;
}

Alg* qemASMGet(const char* name) {
  AlgSetManager* registry = qemLibraryState().algorithms;
  return registry ? registry->Get(name) : nullptr;
}
