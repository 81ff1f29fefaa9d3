#pragma once
// Run-time class records: a class's name, size and base, and for a class made by name or class
// id, the function that makes one.
#include "platform/mfc/mfc_api.h"

class CObject;

struct MFC_API CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  CObject* (*m_pfnCreateObject)();  // null for a class that is not made dynamically
  const CRuntimeClass* m_pBaseClass;

  // A new object, or null when the class is not creatable or memory is short.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

#define DECLARE_DYNAMIC(theClass) \
 public:                          \
  static const CRuntimeClass class##theClass;

#define DECLARE_DYNCREATE(theClass) \
  DECLARE_DYNAMIC(theClass)         \
  static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(theClass, baseClass) \
  const CRuntimeClass theClass::class##theClass = {#theClass, sizeof(theClass), nullptr, RUNTIME_CLASS(baseClass)};

#define IMPLEMENT_DYNCREATE(theClass, baseClass)                  \
  CObject* theClass::CreateObject() { return new theClass; }       \
  const CRuntimeClass theClass::class##theClass = {#theClass, sizeof(theClass), &theClass::CreateObject, \
                                                   RUNTIME_CLASS(baseClass)};
