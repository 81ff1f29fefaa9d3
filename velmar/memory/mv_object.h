#pragma once
// Empty base of velmar's data classes: all their memory comes from the heap manager.
#include <cstddef>

#include "velmar/memory/heap_manager.h"

class MvObject {
 public:
  MvObject() {}
  static void* operator new(size_t size) { return _MvhlAlloc(static_cast<ULONG>(size)); }
  static void* operator new[](size_t size) { return _MvhlAlloc(static_cast<ULONG>(size)); }
  static void operator delete(void* block) { _MvhlFree(block); }
  static void operator delete[](void* block) { _MvhlFree(block); }
};
