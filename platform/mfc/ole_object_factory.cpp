/*
 * Serves COM class objects from a linked list kept in each module state. A factory links itself in
 * when constructed, must be registered before AfxDllGetClassObject will find it, and then makes
 * objects through CreateInstance. Lock and object counts in the same state decide whether the
 * module may unload.
 */
#include "platform/mfc/ole_object_factory.h"

IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)

COleObjectFactory::COleObjectFactory(REFCLSID clsid, const CRuntimeClass* runtimeClass, BOOL multiInstance,
                                     const char* progId, AFX_MODULE_STATE* module)
    : CCmdTarget(module),
      m_clsid(clsid),
      m_pRuntimeClass(runtimeClass),
      m_bMultiInstance(multiInstance),
      m_lpszProgID(progId) {
  m_pNextFactory = m_pModuleState->m_pFactoryFirst;
  m_pModuleState->m_pFactoryFirst = this;
}

COleObjectFactory::~COleObjectFactory() {
  // Walks the links rather than the nodes, so removing the head needs no separate case.
  for (COleObjectFactory** link = &m_pModuleState->m_pFactoryFirst; *link; link = &(*link)->m_pNextFactory) {
    if (*link == this) {
      *link = m_pNextFactory;
      break;
    }
  }
}

BOOL COleObjectFactory::Register() {
  m_bRegistered = TRUE;
  return TRUE;
}

BOOL COleObjectFactory::RegisterAll() {
  BOOL all = TRUE;
  for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryFirst; f; f = f->m_pNextFactory) {
    if (!f->Register()) all = FALSE;
  }
  return all;
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
  // The base check is what makes the downcast below valid.
  if (!m_pRuntimeClass || !m_pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget))) return nullptr;
  return static_cast<CCmdTarget*>(m_pRuntimeClass->CreateObject());
}

BEGIN_INTERFACE_MAP(COleObjectFactory, CCmdTarget)
INTERFACE_PART(COleObjectFactory, IID_IClassFactory, ClassFactory)
END_INTERFACE_MAP()

HRESULT COleObjectFactory::XClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory);
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  CCmdTarget* target = pThis->OnCreateObject();
  // Null also covers a class that is not creatable or not derived from CCmdTarget.
  if (!target) return E_OUTOFMEMORY;
  target->CountAsModuleObject();
  // The asked interface holds the caller's reference; a refused one leaves the object to die here.
  HRESULT result = target->InternalQueryInterface(&iid, object);
  // The new object starts with one reference. A successful query makes it two and this release
  // leaves the caller's one; a failed query leaves one, and this drops it to zero.
  target->InternalRelease();
  return result;
}

HRESULT COleObjectFactory::XClassFactory::LockServer(BOOL lock) {
  METHOD_PROLOGUE(COleObjectFactory, ClassFactory);
  if (lock)
    AfxOleLockApp();
  else
    AfxOleUnlockApp();
  return S_OK;
}

HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Searches the current state's list, so the library's own state must be current before the call.
  for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryFirst; f; f = f->GetNext()) {
    if (f->IsRegistered() && f->GetClassID() == clsid) return f->ExternalQueryInterface(&iid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT AfxDllCanUnloadNow() {
  const AFX_MODULE_STATE* state = AfxGetModuleState();
  return state->m_nLockCount == 0 && state->m_nObjectCount == 0 ? S_OK : S_FALSE;
}
