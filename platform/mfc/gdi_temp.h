#pragma once
// Inside the framework: FromHandle of the drawing-object kinds. A temporary sets and clears its
// handle field directly, so it never enters the map of objects that hold their handles.
#include "platform/mfc/gdi_object.h"
#include "platform/mfc/temp_map.h"

namespace mfc {

template <class T, TempKind Kind>
T* GdiFromHandle(HGDIOBJ handle) {
  if (!handle) return nullptr;
  if (T* held = dynamic_cast<T*>(CGdiObject::FromHandlePermanent(handle))) return held;
  CObject* o = TempFor(
      Kind, handle,
      [](HANDLE h) -> CObject* {
        auto* t = new T;
        t->m_hObject = h;
        return t;
      },
      [](CObject* o) {
        auto* t = static_cast<T*>(o);
        t->m_hObject = 0;
        delete t;
      });
  return static_cast<T*>(o);
}

}  // namespace mfc
