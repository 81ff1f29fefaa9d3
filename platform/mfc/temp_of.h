#pragma once
// Inside the framework: the temporary of a class for a handle. The temporary attaches the handle
// and detaches it again before it is deleted, so the handle lives on.
#include "platform/mfc/temp_map.h"

namespace mfc {

template <class T, TempKind Kind>
T* TempOf(HANDLE handle) {
  CObject* o = TempFor(
      Kind, handle,
      [](HANDLE h) -> CObject* {
        auto* t = new T;
        t->Attach(h);
        return t;
      },
      [](CObject* o) {
        auto* t = static_cast<T*>(o);
        t->Detach();
        delete t;
      });
  return static_cast<T*>(o);
}

}  // namespace mfc
