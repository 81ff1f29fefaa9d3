/*
 * Implements the reference count and the interface lookup of component objects. A query goes from
 * the external call to the internal one, which searches the interface maps and adds a reference
 * for the part it hands out. The last release ends in OnFinalRelease, which deletes the object.
 */
#include "platform/mfc/cmd_target.h"

const CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", sizeof(CCmdTarget), nullptr, nullptr};

CCmdTarget::CCmdTarget() : m_pModuleState(AfxGetModuleState()) {}

CCmdTarget::CCmdTarget(AFX_MODULE_STATE* module) : m_pModuleState(module ? module : AfxGetModuleState()) {}

CCmdTarget::~CCmdTarget() {
  if (m_bCounted) --m_pModuleState->m_nObjectCount;
}

void CCmdTarget::CountAsModuleObject() {
  // A repeated call must not count again, because the destructor subtracts only one.
  if (m_bCounted) return;
  m_bCounted = true;
  ++m_pModuleState->m_nObjectCount;
}

ULONG CCmdTarget::ExternalAddRef() { return InternalAddRef(); }

ULONG CCmdTarget::ExternalRelease() { return InternalRelease(); }

HRESULT CCmdTarget::ExternalQueryInterface(const IID* iid, void** object) {
  return InternalQueryInterface(iid, object);
}

ULONG CCmdTarget::InternalAddRef() { return ++m_dwRef; }

ULONG CCmdTarget::InternalRelease() {
  // A release past the last one would delete the object twice.
  if (m_dwRef == 0) return 0;
  if (--m_dwRef != 0) return m_dwRef;
  // The object may be deleted when this returns, so no member is read afterwards.
  OnFinalRelease();
  return 0;
}

HRESULT CCmdTarget::InternalQueryInterface(const IID* iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!iid) return E_POINTER;
  IUnknown* part = GetInterface(iid);
  if (!part) return E_NOINTERFACE;
  InternalAddRef();
  *object = part;
  return S_OK;
}

IUnknown* CCmdTarget::GetInterface(const IID* iid) {
  // IUnknown matches the first entry met, so each query for it gets the same part, as COM identity
  // requires.
  bool any = *iid == IID_IUnknown;
  // The virtual call starts at the most derived map, so a class's own entry wins over its base's
  // for the same id.
  for (const AFX_INTERFACEMAP* map = GetInterfaceMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_INTERFACEMAP_ENTRY* entry = map->pEntry; entry && entry->piid; ++entry) {
      if (any || *entry->piid == *iid) return entry->part(this);
    }
  }
  return nullptr;
}

void CCmdTarget::OnFinalRelease() {
  // Switched before the delete so that the destructors run in the object's own module state.
  AFX_MANAGE_STATE(m_pModuleState);
  delete this;
}

const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const { return GetThisInterfaceMap(); }

const AFX_INTERFACEMAP* CCmdTarget::GetThisInterfaceMap() {
  static const AFX_INTERFACEMAP map = {nullptr, nullptr};
  return &map;
}
