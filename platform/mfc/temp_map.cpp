/*
 * Caches temporary wrappers per thread by kind and handle, each stored with the function that
 * frees it.
 */
#include "platform/mfc/temp_map.h"

#include <map>
#include <utility>

namespace {

struct Entry {
  CObject* object;
  mfc::TempForget forget;
};

struct Temps {
  std::map<std::pair<mfc::TempKind, HANDLE>, Entry> entries;
  ~Temps() { clear(); }
  void clear() {
    // The map is emptied before anything is freed, so a forget function that reaches it finds no
    // dying entries.
    auto all = std::move(entries);
    entries.clear();
    for (auto& e : all) e.second.forget(e.second.object);
  }
};

Temps& temps() {
  thread_local Temps t;
  return t;
}

}  // namespace

void AfxDeleteTempMaps() { temps().clear(); }

namespace mfc {

CObject* TempFor(TempKind kind, HANDLE handle, TempMake make, TempForget forget) {
  if (!handle) return nullptr;
  auto& entries = temps().entries;
  auto it = entries.find({kind, handle});
  if (it != entries.end()) return it->second.object;
  CObject* made = make(handle);
  // A failed make is not remembered, so the next call tries again.
  if (made) entries[{kind, handle}] = Entry{made, forget};
  return made;
}

size_t TempCount() { return temps().entries.size(); }

}  // namespace mfc
