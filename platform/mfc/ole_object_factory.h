#pragma once
// The class object of a creatable framework class. It lives as long as its module, sits in the
// module's list of class objects, and makes a new object of its run-time class for each request.
#include "platform/com/unknown.h"
#include "platform/mfc/cmd_target.h"
#include "platform/mfc/mfc_api.h"
#include "platform/mfc/module_state.h"
#include "platform/mfc/runtime_class.h"

class MFC_API COleObjectFactory : public CCmdTarget {
  DECLARE_DYNAMIC(COleObjectFactory)

 public:
  // Joins the list of module (null: the current module).
  COleObjectFactory(REFCLSID clsid, const CRuntimeClass* runtimeClass, BOOL multiInstance, const char* progId,
                    AFX_MODULE_STATE* module = nullptr);
  ~COleObjectFactory() override;

  REFCLSID GetClassID() const { return m_clsid; }
  const char* GetProgID() const { return m_lpszProgID; }
  const CRuntimeClass* GetRuntimeClass() const { return m_pRuntimeClass; }
  BOOL IsMultiInstance() const { return m_bMultiInstance; }
  BOOL IsRegistered() const { return m_bRegistered; }
  COleObjectFactory* GetNext() const { return m_pNextFactory; }

  // An in-process class object is found through the module's list; registering marks it ready.
  BOOL Register();
  // Registers every class object of the current module.
  static BOOL RegisterAll();

 protected:
  // A new object of the run-time class with one reference, or null.
  virtual CCmdTarget* OnCreateObject();
  // The class object belongs to its module and is never deleted by a release.
  void OnFinalRelease() override {}

  BEGIN_INTERFACE_PART(ClassFactory, IClassFactory)
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;
  END_INTERFACE_PART(ClassFactory)

  DECLARE_INTERFACE_MAP()

 private:
  CLSID m_clsid;
  const CRuntimeClass* m_pRuntimeClass;
  BOOL m_bMultiInstance;
  const char* m_lpszProgID;
  BOOL m_bRegistered = FALSE;
  COleObjectFactory* m_pNextFactory = nullptr;
};

// Inside a class: its class object.
#define DECLARE_OLECREATE(theClass) \
 public:                            \
  static COleObjectFactory factory;

// The class object of a library's class, made with the library's static objects and before its
// load hook runs (see win_app.h).
#define IMPLEMENT_OLECREATE(theClass, progId, clsid)                                              \
  [[gnu::init_priority(1000)]] COleObjectFactory theClass::factory(clsid, RUNTIME_CLASS(theClass), \
                                                                   FALSE, progId, AfxGetStaticModuleState());

// The bodies of a library's DllGetClassObject and DllCanUnloadNow, in the current module state.
// Only registered class objects are handed out.
MFC_API HRESULT AfxDllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
MFC_API HRESULT AfxDllCanUnloadNow();
