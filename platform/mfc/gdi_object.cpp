#include "platform/mfc/gdi_object.h"

#include "platform/mfc/temp_of.h"

CGdiObject::~CGdiObject() { DeleteObject(); }

BOOL CGdiObject::Attach(HGDIOBJ handle) {
  if (!handle || m_hObject) return FALSE;
  m_hObject = handle;
  return TRUE;
}

BOOL CGdiObject::Adopt(HGDIOBJ handle) {
  if (Attach(handle)) return TRUE;
  if (handle) ::DeleteObject(handle);
  return FALSE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = 0;
  return h;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, void* buffer) const { return m_hObject ? GetObjectA(m_hObject, size, buffer) : 0; }

UINT CGdiObject::GetObjectType() const { return m_hObject ? ::GetObjectType(m_hObject) : 0; }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ handle) {
  return mfc::TempOf<CGdiObject, mfc::TempKind::Gdi>(handle);
}
