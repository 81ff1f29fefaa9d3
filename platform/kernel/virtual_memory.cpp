/*
 * Offers reserve, commit, decommit and release on top of mmap. A reservation is an inaccessible
 * mapping entered in a table that a mutex guards; commit and decommit change the protection of
 * pages inside it, and release unmaps it. Commit and decommit look the address up in the table
 * first, so memory from elsewhere is refused.
 */
#include "platform/kernel/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "platform/kernel/last_error.h"

namespace {

std::mutex rangesMutex;
std::map<char*, SIZE_T>* ranges = new std::map<char*, SIZE_T>;  // reservation start -> bytes

SIZE_T pageSize() { return static_cast<SIZE_T>(sysconf(_SC_PAGESIZE)); }

// With 4096-byte pages, 1 becomes 4096, 4096 stays, and 4097 becomes 8192.
SIZE_T roundUp(SIZE_T n) { return (n + pageSize() - 1) / pageSize() * pageSize(); }

// Whether [p, p + n) lies inside one reservation.
bool inReservation(char* p, SIZE_T n) {
  std::lock_guard<std::mutex> lock(rangesMutex);
  // upper_bound finds the first reservation that starts after p, so only the one before it can
  // contain p.
  auto it = ranges->upper_bound(p);
  if (it == ranges->begin()) return false;
  --it;
  return p >= it->first && p + n <= it->first + it->second;
}

}  // namespace

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  info->dwPageSize = static_cast<DWORD>(pageSize());
  info->dwAllocationGranularity = 65536;
  info->dwNumberOfProcessors = static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN));
}

LPVOID VirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protect) {
  if (bytes == 0 || protect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  char* start = static_cast<char*>(address);
  if (type & MEM_RESERVE) {
    SIZE_T size = roundUp(bytes);
    // The kernel chooses the place; the caller's address is not passed on.
    void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    start = static_cast<char*>(p);
    // The lock ends with this block, as inReservation takes the same non-recursive mutex during a
    // commit.
    std::lock_guard<std::mutex> lock(rangesMutex);
    (*ranges)[start] = size;
  }
  if (type & MEM_COMMIT) {
    // Protection covers whole pages. With 4096-byte pages, address 5000 and 100 bytes give page
    // 4096 and 904 + 100 bytes, rounded up to 4096.
    char* page = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(start) / pageSize() * pageSize());
    SIZE_T size = roundUp(bytes + static_cast<SIZE_T>(start - page));
    if (!start || !inReservation(page, size) || mprotect(page, size, PROT_READ | PROT_WRITE) != 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  return start;
}

BOOL VirtualFree(LPVOID address, SIZE_T bytes, DWORD type) {
  char* start = static_cast<char*>(address);
  if (!start) return FALSE;
  if (type == MEM_RELEASE) {
    // Held across both munmap and erase; otherwise another thread could be given the same address
    // in between and have its new entry erased.
    std::lock_guard<std::mutex> lock(rangesMutex);
    auto it = ranges->find(start);
    if (bytes != 0 || it == ranges->end()) return FALSE;
    munmap(it->first, it->second);
    ranges->erase(it);
    return TRUE;
  }
  if (type != MEM_DECOMMIT || !inReservation(start, bytes)) return FALSE;
  SIZE_T size = roundUp(bytes);
  // MADV_DONTNEED drops the contents of private anonymous pages, which is why they read as zero
  // after the next commit.
  return madvise(start, size, MADV_DONTNEED) == 0 && mprotect(start, size, PROT_NONE) == 0;
}
