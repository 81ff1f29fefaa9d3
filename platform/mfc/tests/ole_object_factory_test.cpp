/*
 * Takes a COM class object through its whole path: it joins its module's list, is registered, is
 * found by AfxDllGetClassObject and makes objects through IClassFactory. The calls work on the
 * current module state, so the helper library makes its own state current around each one. The
 * count of live test objects and the module's object and lock counts show whether anything is left
 * behind and whether the module may be unloaded.
 */
#include "platform/mfc/ole_object_factory.h"

#include <gtest/gtest.h>

namespace {

// {6D1F0A02-0000-4000-8000-000000000001}, {...02}
constexpr CLSID CLSID_Made = {0x6D1F0A02, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr IID IID_IMade = {0x6D1F0A02, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};

struct IMade : IUnknown {
  virtual AFX_MODULE_STATE* Module() = 0;

 protected:
  ~IMade() = default;
};

// Raised and lowered by the constructor and destructor of Made, so a test can tell that the last
// Release really deletes the object.
int liveMade = 0;

class Made : public CCmdTarget {
  DECLARE_DYNCREATE(Made)

 private:
  // Private, as is the destructor: tests get an object only through the class object and end it
  // only through Release.
  Made() { ++liveMade; }
  ~Made() override { --liveMade; }

  BEGIN_INTERFACE_PART(Part, IMade)
  AFX_MODULE_STATE* Module() override {
    METHOD_PROLOGUE(Made, Part);
    // Answers the state stored in the object rather than the current one, so it shows in which
    // module the object was made.
    return pThis->GetModuleState();
  }
  END_INTERFACE_PART(Part)

  DECLARE_INTERFACE_MAP()
};

IMPLEMENT_DYNCREATE(Made, CCmdTarget)
BEGIN_INTERFACE_MAP(Made, CCmdTarget)
INTERFACE_PART(Made, IID_IMade, Part)
END_INTERFACE_MAP()

// A module of its own with one class object, registered as a library's initialisation does.
struct Library {
  // The members are built before this body runs, so the class object is already in the module's
  // list when RegisterAll looks for it.
  Library() {
    AFX_MANAGE_STATE(&module);
    COleObjectFactory::RegisterAll();
  }
  HRESULT getClassObject(REFCLSID clsid, REFIID iid, void** object) {
    AFX_MANAGE_STATE(&module);
    return AfxDllGetClassObject(clsid, iid, object);
  }
  HRESULT canUnloadNow() {
    AFX_MANAGE_STATE(&module);
    return AfxDllCanUnloadNow();
  }
  // Must be declared before the factory, which is built with its address. Destruction runs the
  // other way round, so the factory can still leave the list of a living module.
  AFX_MODULE_STATE module;
  COleObjectFactory factory{CLSID_Made, RUNTIME_CLASS(Made), FALSE, "Probe.Made", &module};
};

TEST(COleObjectFactory, JoinsItsModuleAndIsFoundOnceRegistered) {
  AFX_MODULE_STATE module;
  {
    COleObjectFactory factory(CLSID_Made, RUNTIME_CLASS(Made), TRUE, "Probe.Made", &module);
    EXPECT_EQ(module.m_pFactoryFirst, &factory);
    EXPECT_EQ(factory.GetProgID(), std::string("Probe.Made"));
    EXPECT_TRUE(factory.IsMultiInstance());
    AFX_MANAGE_STATE(&module);
    // A non-null start value, so that the null check after the failed call means something.
    void* object = &object;
    // Joining the list is not enough: until RegisterAll runs, the class counts as not available.
    EXPECT_EQ(AfxDllGetClassObject(CLSID_Made, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(COleObjectFactory::RegisterAll());
    ASSERT_EQ(AfxDllGetClassObject(CLSID_Made, IID_IClassFactory, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
    // The class is found this time, but its class object does not offer the interface asked for.
    EXPECT_EQ(AfxDllGetClassObject(CLSID_Made, IID_IMade, &object), E_NOINTERFACE);
    // An interface identifier passed as the class identifier matches no registered class.
    EXPECT_EQ(AfxDllGetClassObject(IID_IMade, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  }
  EXPECT_EQ(module.m_pFactoryFirst, nullptr) << "a destroyed class object leaves the list";
}

TEST(COleObjectFactory, MakesANewObjectPerRequestHoldingOneReference) {
  Library library;
  IClassFactory* f = nullptr;
  ASSERT_EQ(library.getClassObject(CLSID_Made, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
  IMade* first = nullptr;
  IMade* second = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IMade, reinterpret_cast<void**>(&first)), S_OK);
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IMade, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_NE(first, second);
  EXPECT_EQ(liveMade, 2);
  EXPECT_EQ(first->Module(), &library.module) << "made in the class object's module";
  EXPECT_EQ(library.module.m_nObjectCount, 2);
  // The two live objects keep the module loaded.
  EXPECT_EQ(library.canUnloadNow(), S_FALSE);
  EXPECT_EQ(first->Release(), 0u);
  EXPECT_EQ(second->Release(), 0u);
  EXPECT_EQ(liveMade, 0);
  // The class object is still referenced through f at this point; only live objects and locks hold
  // the module.
  EXPECT_EQ(library.canUnloadNow(), S_OK);
  f->Release();
}

TEST(COleObjectFactory, RefusesAnOuterObjectAndAnInterfaceTheObjectLacks) {
  Library library;
  IClassFactory* f = nullptr;
  ASSERT_EQ(library.getClassObject(CLSID_Made, IID_IUnknown, reinterpret_cast<void**>(&f)), S_OK);
  // Any non-null outer pointer will do, since the request is refused for having one.
  int outer = 0;
  void* object = &object;
  EXPECT_EQ(f->CreateInstance(reinterpret_cast<IUnknown*>(&outer), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  object = &object;
  // Here an object is made first and then turned down for the missing interface, so it must not
  // survive the call.
  EXPECT_EQ(f->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(liveMade, 0) << "the refused object is deleted";
  EXPECT_EQ(library.module.m_nObjectCount, 0);
  f->Release();
}

TEST(COleObjectFactory, LockServerMovesItsModulesLockWhateverStateIsCurrent) {
  Library library;
  IClassFactory* f = nullptr;
  ASSERT_EQ(library.getClassObject(CLSID_Made, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
  // The tests' own state is current during the LockServer calls, and its count must stay as it is.
  const LONG outside = AfxGetModuleState()->m_nLockCount;
  EXPECT_EQ(f->LockServer(TRUE), S_OK);
  EXPECT_EQ(library.module.m_nLockCount, 1);
  EXPECT_EQ(library.canUnloadNow(), S_FALSE);
  EXPECT_EQ(f->LockServer(FALSE), S_OK);
  // One unlock more than there were locks; the count stops at 0 instead of going to -1.
  EXPECT_EQ(f->LockServer(FALSE), S_OK);
  EXPECT_EQ(library.module.m_nLockCount, 0) << "an unlock without a lock changes nothing";
  EXPECT_EQ(AfxGetModuleState()->m_nLockCount, outside);
  EXPECT_EQ(library.canUnloadNow(), S_OK);
  f->Release();
}

TEST(COleObjectFactory, MakesNothingOfAClassNotMadeDynamically) {
  AFX_MODULE_STATE module;
  // COleObjectFactory has run-time class information but cannot be created from it, so it can be
  // registered and found, yet CreateInstance has nothing to make.
  COleObjectFactory factory(CLSID_Made, RUNTIME_CLASS(COleObjectFactory), FALSE, "Probe.Bad", &module);
  AFX_MANAGE_STATE(&module);
  COleObjectFactory::RegisterAll();
  IClassFactory* f = nullptr;
  ASSERT_EQ(AfxDllGetClassObject(CLSID_Made, IID_IClassFactory, reinterpret_cast<void**>(&f)), S_OK);
  void* object = &object;
  EXPECT_EQ(f->CreateInstance(nullptr, IID_IUnknown, &object), E_OUTOFMEMORY);
  EXPECT_EQ(object, nullptr);
  f->Release();
}

}  // namespace
