/*
 * Builds the algorithm registry from a fixed table and answers lookups by id or name. qemASMCreate
 * puts an empty set into the library state, then has each row's maker produce a driver, which
 * becomes an entry through Add. Lookups by id and both name lists work on a copied vector of
 * entries, so they neither reorder the set nor leave its walk open.
 */
#include "qem/algorithms/alg_set_manager.h"

#include <algorithm>
#include <vector>

#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/drivers/als/als_alg.h"
#include "qem/drivers/cls/cls_alg.h"
#include "qem/drivers/mcr/cres_alg.h"
#include "qem/drivers/hca/hca_alg.h"
#include "qem/drivers/pca/pca_alg.h"
#include "qem/drivers/knn/knn_alg.h"
#include "qem/drivers/lwr/lwr_alg.h"
#include "qem/drivers/pcr/pcr_alg.h"
#include "qem/drivers/pls/pls_alg.h"
#include "qem/drivers/plsda/plsda_alg.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/drivers/xform/xform_alg.h"
#include "qem/library/library_state.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

// Ids ascend but skip 8, and the order column is separate: XFORM has id 7 and order 12, so
// GetNames lists it first and HCA, with order 1, last. A row left empty would have a null maker
// and make qemASMCreate fail.
AlgTableRow table[kAlgTableRows] = {
    {1, "HCA", 1, NewHCAAlg},  {2, "PCA", 2, NewPCAAlg}, {3, "KNN", 3, NewKNNAlg}, {4, "SIMCA", 4, NewSIMCAAlg},
    {5, "PLS", 5, NewPLSAlg},  {6, "PCR", 6, NewPCRAlg}, {7, "XFORM", 12, NewXFormAlg}, {9, "CLS", 7, NewCLSAlg},
    {10, "MCR", 8, NewCResAlg},  {11, "ALS", 9, NewALSAlg},   {12, "PLS-DA", 10, NewPLSDAalg}, {13, "LWR", 11, NewLWRAlg},
};

// The walk runs through to End before anything is returned, so a caller can stop early on the
// copy.
std::vector<Alg*> entries(AlgSetManager* set) {
  std::vector<Alg*> all;
  for (Element* e = set->Begin(true); e; e = set->Next()) all.push_back(static_cast<Alg*>(e));
  set->End();
  return all;
}

MvNames* namesOf(const std::vector<Alg*>& all, const char* source) {
  MvNames* names = new MvNames(0u, 0u);
  if (NoMemoryFor(names, source)) return nullptr;
  for (Alg* a : all) names->Add(a->GetName());
  names->AddRef();
  return names;
}

bool addRow(AlgSetManager* set, const AlgTableRow& row) {
  // A missing maker or a null driver leaves the name null and the handle at -1, so the row fails
  // without reaching Add.
  AlgorithmServer* driver = row.maker ? row.maker() : nullptr;
  MvName* name = driver ? new MvName(row.name, 0) : nullptr;
  // This reference keeps the name alive across Add; the entry copies the text, so it can go
  // afterwards.
  if (name) name->AddRef();
  INT h = name ? set->Add(row.id, name, driver, row.order) : -1;
  if (name) name->Release();
  if (driver && h < 0) delete driver;
  return h >= 0;
}

}  // namespace

INT AlgSetManager::Add(ALGO_ID id, MvName* name, AlgorithmServer* driver, ULONG order) {
  Alg* entry = new Alg(id, name, driver, order);
  if (NoMemoryFor(entry, "AlgSetManager::Add")) return -1;
  INT h = SetManager::Add(entry, entry->GetName());
  if (h < 0) delete entry;
  return h;
}

Alg* AlgSetManager::Get(ALGO_ID id) {
  for (Alg* a : entries(this))
    if (a->GetID() == id) return a;
  return nullptr;
}

Alg* AlgSetManager::Get(const char* name) { return name ? static_cast<Alg*>(Find(name)) : nullptr; }

MvNames* AlgSetManager::GetNames() {
  std::vector<Alg*> all = entries(this);
  // Descending order, and the stable sort keeps entries of equal order in set order.
  std::stable_sort(all.begin(), all.end(), [](Alg* a, Alg* b) { return a->GetOrder() > b->GetOrder(); });
  return namesOf(all, "AlgSetManager::GetNames");
}

MvNames* AlgSetManager::EnumElements() {
  std::vector<Alg*> all = entries(this);
  std::stable_sort(all.begin(), all.end(), [](Alg* a, Alg* b) { return a->GetID() < b->GetID(); });
  return namesOf(all, "AlgSetManager::EnumElements");
}

AlgTableRow* qemASMTable() { return table; }

bool qemASMCreate() {
  LibraryState& state = qemLibraryState();
  AlgSetManager* set = new AlgSetManager;
  // The old registry is released only after this check, so a failed allocation leaves it in place.
  if (NoMemoryFor(set, "qemASMCreate")) return false;
  set->AddRef();
  if (state.algorithms) state.algorithms->Release();
  // The set is installed before its rows are added, so lookups can already reach the entries made
  // when a later row fails.
  state.algorithms = set;
  for (const AlgTableRow& row : table) {
    if (!addRow(set, row)) {
      err_Declare("qemASMCreate", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "FATAL ERROR Algorithm creation failed!");
      return false;
    }
  }
  return true;
}

Alg* qemASMGet(const char* name) {
  // Before a registry exists, each name gives null.
  AlgSetManager* registry = qemLibraryState().algorithms;
  return registry ? registry->Get(name) : nullptr;
}
