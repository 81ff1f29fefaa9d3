#pragma once
// Empty base of velmar's data classes: all their memory comes from the heap manager.
#include <cstddef>

#include "velmar/memory/heap_manager.h"

// operator new answers null when memory runs out; being noexcept, a new-expression then runs no
// constructor and yields null, which every caller checks.
class MvObject {
 public:
  MvObject() {}
  static void* operator new(size_t size) noexcept { return _MvhlAlloc(static_cast<ULONG>(size)); }
  static void* operator new[](size_t size) noexcept { return _MvhlAlloc(static_cast<ULONG>(size)); }
  static void operator delete(void* block) { _MvhlFree(block); }
  static void operator delete[](void* block) { _MvhlFree(block); }
};
