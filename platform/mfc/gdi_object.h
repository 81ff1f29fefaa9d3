#pragma once
// A drawing object that owns its window-system handle and deletes it when destroyed, unless the
// handle is detached first. FromHandle of a handle such an object holds answers that object;
// of any other handle, a non-owning temporary. The five kinds add their own creation and
// description calls.
#include "platform/gdi/gdi.h"
#include "platform/mfc/object.h"

class MFC_API CGdiObject : public CObject {
 public:
  CGdiObject() : m_hObject(0) {}
  ~CGdiObject() override;

  HGDIOBJ m_hObject;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  // Takes the handle over (false when it is 0 or one is held already).
  BOOL Attach(HGDIOBJ handle);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  // The handle's description (LOGPEN, LOGBRUSH, LOGFONT, BITMAP); the bytes written, 0 on failure.
  int GetObject(int size, void* buffer) const;
  UINT GetObjectType() const;
  // The object holding the handle, else a non-owning temporary (see temp_map.h); null for 0.
  static CGdiObject* FromHandle(HGDIOBJ handle);
  // The object holding the handle, or null.
  static CGdiObject* FromHandlePermanent(HGDIOBJ handle);

 protected:
  // Takes a new handle made for this object; one that cannot be taken is deleted, not leaked.
  BOOL Adopt(HGDIOBJ handle);
};
