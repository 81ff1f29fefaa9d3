#pragma once
// Intrusive reference count for long-lived objects. A new object has count 0; every holder adds a
// reference and releases it, and the last release destroys the object. Counts are plain integers:
// an object is used by one thread at a time.
#include "platform/kernel/types.h"
#include "velmar/memory/mv_object.h"
#include "velmar/velmar_api.h"

class VELMAR_API RefClass : public virtual MvObject {
 public:
  RefClass() : refCount_(0) {}

  // The order of these four is the start of every counted class's row of virtual operations.
  virtual LONG DecRef() { return --refCount_; }
  virtual ~RefClass() {}
  virtual LONG AddRef() { return ++refCount_; }
  virtual LONG Release();

  LONG IncRef() { return ++refCount_; }
  // Adds n references (n > 0) or releases -n (n < 0); answers the count before plus n, even when
  // the object no longer exists.
  LONG AdjustRefCount(int n);
  // Destroys an object nobody holds yet; leaves a held one as it was.
  void Shake();

  LONG GetRefCount() const { return refCount_; }

 private:
  LONG refCount_;
};
