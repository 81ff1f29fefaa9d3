#include "velmar/data/ref_class.h"

// Underflow is not guarded: a release on count 0 leaves -1 and the object alive.
LONG RefClass::Release() {
  LONG count = DecRef();
  if (count != 0) return count;
  delete this;
  return 0;
}

LONG RefClass::AdjustRefCount(int n) {
  LONG result = refCount_ + n;
  for (int i = 0; i < n; ++i) AddRef();
  for (int i = 0; i > n; --i) Release();
  return result;
}

void RefClass::Shake() {
  AddRef();
  Release();
}
