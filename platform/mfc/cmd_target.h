#pragma once
// The base of the framework's component objects: a reference count that starts at 1, and an
// interface map from interface ids to nested part objects. Each part implements one component
// interface, reaches its outer object, and counts and queries through it.
#include "platform/com/unknown.h"
#include "platform/mfc/mfc_api.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/object.h"
#include "platform/mfc/runtime_class.h"

class CCmdTarget;

struct AFX_INTERFACEMAP_ENTRY {
  const IID* piid;                    // null ends the entries
  IUnknown* (*part)(CCmdTarget*);     // the part object of that interface
};

struct AFX_INTERFACEMAP {
  const AFX_INTERFACEMAP* (*pfnGetBaseMap)();  // null at the root
  const AFX_INTERFACEMAP_ENTRY* pEntry;
};

class MFC_API CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // The object lives in the module whose state is current when it is made.
  CCmdTarget();
  ~CCmdTarget() override;

  ULONG ExternalAddRef();
  ULONG ExternalRelease();
  HRESULT ExternalQueryInterface(const IID* iid, void** object);
  ULONG InternalAddRef();
  // The last release calls OnFinalRelease.
  ULONG InternalRelease();
  HRESULT InternalQueryInterface(const IID* iid, void** object);
  // The part for the id, without a reference; IUnknown answers the first part of the map.
  IUnknown* GetInterface(const IID* iid);
  AFX_MODULE_STATE* GetModuleState() const { return m_pModuleState; }
  // Counts the object among the live objects of its module until it is deleted.
  void CountAsModuleObject();

 protected:
  explicit CCmdTarget(AFX_MODULE_STATE* module);
  // Deletes the object in its own module's state.
  virtual void OnFinalRelease();
  virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;
  static const AFX_INTERFACEMAP* GetThisInterfaceMap();

  ULONG m_dwRef = 1;
  AFX_MODULE_STATE* m_pModuleState;

 private:
  bool m_bCounted = false;
};

// The base of a nested part: its IUnknown goes to the outer object, in the outer's module state.
template <class Interface>
class CInterfacePart : public Interface {
 public:
  explicit CInterfacePart(CCmdTarget* outer) : m_pOuter(outer) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    AFX_MANAGE_STATE(m_pOuter->GetModuleState());
    return m_pOuter->ExternalQueryInterface(&iid, object);
  }
  ULONG AddRef() override {
    AFX_MANAGE_STATE(m_pOuter->GetModuleState());
    return m_pOuter->ExternalAddRef();
  }
  ULONG Release() override {
    AFX_MANAGE_STATE(m_pOuter->GetModuleState());
    return m_pOuter->ExternalRelease();
  }

 protected:
  ~CInterfacePart() = default;
  CCmdTarget* m_pOuter;
};

// Inside a class: declares its map.
#define DECLARE_INTERFACE_MAP()                                   \
 private:                                                         \
  static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[];        \
                                                                  \
 protected:                                                       \
  static const AFX_INTERFACEMAP* GetThisInterfaceMap();           \
  const AFX_INTERFACEMAP* GetInterfaceMap() const override;

// Inside a class: a nested part implementing baseInterface, reachable as m_x<localClass>.
#define BEGIN_INTERFACE_PART(localClass, baseInterface)               \
  class X##localClass : public CInterfacePart<baseInterface> {        \
   public:                                                            \
    using CInterfacePart<baseInterface>::CInterfacePart;              \
    ~X##localClass() = default;

#define END_INTERFACE_PART(localClass) \
  }                                    \
  m_x##localClass{this};               \
  friend class X##localClass;

// In a part's operation: pThis is the outer object, whose module state is current to the end.
#define METHOD_PROLOGUE(theClass, localClass)                                \
  [[maybe_unused]] theClass* pThis = static_cast<theClass*>(this->m_pOuter); \
  AFX_MANAGE_STATE(pThis->GetModuleState())

#define BEGIN_INTERFACE_MAP(theClass, theBase)                                                     \
  const AFX_INTERFACEMAP* theClass::GetThisInterfaceMap() {                                        \
    static const AFX_INTERFACEMAP map = {&theBase::GetThisInterfaceMap, theClass::_interfaceEntries}; \
    return &map;                                                                                   \
  }                                                                                                \
  const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const { return GetThisInterfaceMap(); }      \
  const AFX_INTERFACEMAP_ENTRY theClass::_interfaceEntries[] = {
#define INTERFACE_PART(theClass, iid, localClass) \
  {&iid, [](CCmdTarget* target) -> IUnknown* { return &static_cast<theClass*>(target)->m_x##localClass; }},
#define END_INTERFACE_MAP() \
  {nullptr, nullptr}        \
  }                         \
  ;
