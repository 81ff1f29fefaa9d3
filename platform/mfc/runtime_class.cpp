/*
 * Creates objects through a class record's function pointer and tests descent along the base
 * links.
 */
#include "platform/mfc/runtime_class.h"

#include <new>

#include "platform/mfc/object.h"

CObject* CRuntimeClass::CreateObject() const {
  if (!m_pfnCreateObject) return nullptr;
  try {
    return m_pfnCreateObject();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  for (const CRuntimeClass* cls = this; cls; cls = cls->m_pBaseClass) {
    // A class counts as derived from itself.
    if (cls == base) return true;
  }
  return false;
}
