/*
 * Keeps copies of accelerator tables in a map from handle to entries, with one mutex guarding both
 * the map and the handle counter.
 */
#include "platform/user/accelerator.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

std::mutex mutex;
std::map<HACCEL, std::vector<ACCEL>>* tables = new std::map<HACCEL, std::vector<ACCEL>>;
// Counts up, so destroying a table does not free its handle for the next one.
HACCEL next = 0x40000;

}  // namespace

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count) {
  if (!entries || count <= 0) return 0;
  std::lock_guard<std::mutex> lock(mutex);
  HACCEL table = next++;
  (*tables)[table] = std::vector<ACCEL>(entries, entries + count);
  return table;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  std::lock_guard<std::mutex> lock(mutex);
  return tables->erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL table, ACCEL* entries, int count) {
  std::lock_guard<std::mutex> lock(mutex);
  auto it = tables->find(table);
  if (it == tables->end()) return 0;
  int size = static_cast<int>(it->second.size());
  if (!entries) return size;
  // A negative count copies nothing, and a large one stops at the table's size.
  int n = std::min(size, std::max(count, 0));
  std::copy(it->second.begin(), it->second.begin() + n, entries);
  return n;
}
