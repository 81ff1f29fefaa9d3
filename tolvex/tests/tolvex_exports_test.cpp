// The library's entry points and its class factory, called in this process's own copy of the
// library's sources so the counts can be read.
#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/server_info.h"
#include "interfaces/tolvex.h"
#include "tolvex/server_counts.h"

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);

namespace {

constexpr CLSID kForeign = {0x62C5080E, 0x7A26, 0x11D2, {0xB7, 0x20, 0x00, 0x10, 0x5A, 0xA1, 0xA3, 0x7D}};

void* const kSentinel = reinterpret_cast<void*>(0x5A5A);

IClassFactory* factory() {
  void* object = nullptr;
  EXPECT_EQ(DllGetClassObject(CLSID_AppAccess, IID_IClassFactory, &object), S_OK);
  return static_cast<IClassFactory*>(object);
}

TEST(TolvexDllGetClassObject, RefusesInTheOrderOfItsTests) {
  struct Case {
    const CLSID* clsid;
    const IID* iid;
    HRESULT result;
  } cases[] = {
      {&kForeign, &IID_IClassFactory, E_FAIL},
      {&kForeign, &IID_IMvAppAccess, E_FAIL},  // the class is tested first
      {&CLSID_AppAccess, &IID_IMvAppAccess, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    void* object = kSentinel;
    EXPECT_EQ(DllGetClassObject(*c.clsid, *c.iid, &object), c.result);
    EXPECT_EQ(object, kSentinel) << "the out pointer is not written";
  }
}

TEST(TolvexDllGetClassObject, HandsOutAFreshFactoryWithOneReferencePerCall) {
  for (const IID* iid : {&IID_IUnknown, &IID_IClassFactory}) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_AppAccess, *iid, &first), S_OK);
    ASSERT_EQ(DllGetClassObject(CLSID_AppAccess, *iid, &second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(static_cast<IUnknown*>(first)->Release(), 0u) << "one reference, then deleted";
    auto* unknown = static_cast<IUnknown*>(second);
    IClassFactory* asked = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&asked)), S_OK);
    EXPECT_EQ(asked->Release(), 1u);
    EXPECT_EQ(unknown->Release(), 0u);
  }
}

TEST(TolvexClassFactory, AnOuterObjectIsIgnoredWithIUnknownAndRefusedOtherwise) {
  IClassFactory* f = factory();
  ASSERT_NE(f, nullptr);
  int outerStandIn = 0;
  auto* outer = reinterpret_cast<IUnknown*>(&outerStandIn);  // never called

  void* object = kSentinel;
  EXPECT_EQ(f->CreateInstance(outer, IID_IMvAppAccess, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  IUnknown* unknown = nullptr;
  ASSERT_EQ(f->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IMvAppAccess* access = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IMvAppAccess, reinterpret_cast<void**>(&access)), S_OK);
  EXPECT_EQ(access->ShowStatusText("no host"), S_OK);
  EXPECT_EQ(access->CreateView(nullptr, nullptr), 0) << "without a host";
  EXPECT_EQ(access->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(f->Release(), 0u);
}

TEST(TolvexClassFactory, CountsOnlyTheObjectsItHandsOut) {
  IClassFactory* f = factory();
  ASSERT_NE(f, nullptr);
  const LONG before = tolvex::objectCount;

  void* object = kSentinel;
  EXPECT_EQ(f->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(tolvex::objectCount, before);

  IMvAppAccess* access = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IMvAppAccess, reinterpret_cast<void**>(&access)), S_OK);
  EXPECT_EQ(tolvex::objectCount, before + 1);
  EXPECT_EQ(access->Release(), 0u);
  EXPECT_EQ(tolvex::objectCount, before + 1) << "a deleted object is not taken off";

  const LONG locks = tolvex::lockCount;
  EXPECT_EQ(f->LockServer(TRUE), S_OK);
  EXPECT_EQ(tolvex::lockCount, locks + 1);
  EXPECT_EQ(f->LockServer(FALSE), S_OK);
  EXPECT_EQ(tolvex::lockCount, locks);
  EXPECT_EQ(f->Release(), 0u);
}

TEST(TolvexGetSrvrInfo, FillsTheRecordAndKeepsItsType) {
  RegInfo info;
  std::memset(&info, 0, sizeof info);
  info.type = 0x5A5A5A5A;
  EXPECT_EQ(GetSrvrInfo(&info), TRUE);
  ASSERT_NE(info.clsid, nullptr);
  EXPECT_EQ(*info.clsid, CLSID_AppAccess);
  EXPECT_STREQ(info.title, "Application Access Server (Mvhl)");
  EXPECT_STREQ(info.file, "TOLVEX.DLL");
  EXPECT_STREQ(info.category, "ACC");
  EXPECT_STREQ(info.name, "App Access");
  EXPECT_EQ(info.active, 1u);
  EXPECT_EQ(info.type, 0x5A5A5A5Au);
  EXPECT_EQ(GetSrvrInfo(nullptr), FALSE);
}

}  // namespace
