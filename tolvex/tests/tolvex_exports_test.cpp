// The library's entry points, called in this process's own copy of the library's sources.
#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/server_info.h"
#include "interfaces/tolvex.h"

// Called directly by name, with no component runtime in between.
extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);

namespace {

// Stands for a class the library does not serve; it only has to differ from CLSID_AppAccess.
constexpr CLSID kForeign = {0x62C5080E, 0x7A26, 0x11D2, {0xB7, 0x20, 0x00, 0x10, 0x5A, 0xA1, 0xA3, 0x7D}};

void* const kSentinel = reinterpret_cast<void*>(0x5A5A);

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
    // A refusal comes back before the pointer is touched, unlike the factory's own QueryInterface,
    // which nulls it first.
    EXPECT_EQ(object, kSentinel) << "the out pointer is not written";
  }
}

TEST(TolvexDllGetClassObject, HandsOutAFreshFactoryWithOneReferencePerCall) {
  // Both interfaces of a class object must give the same lifetime.
  for (const IID* iid : {&IID_IUnknown, &IID_IClassFactory}) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(DllGetClassObject(CLSID_AppAccess, *iid, &first), S_OK);
    ASSERT_EQ(DllGetClassObject(CLSID_AppAccess, *iid, &second), S_OK);
    // Both factories are still alive here, so different addresses prove two objects; after a
    // release the second could have reused the first one's memory.
    EXPECT_NE(first, second);
    EXPECT_EQ(static_cast<IUnknown*>(first)->Release(), 0u) << "one reference, then deleted";
    auto* unknown = static_cast<IUnknown*>(second);
    IClassFactory* asked = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&asked)), S_OK);
    // The query raised the count to two, so one reference is left for the release below.
    EXPECT_EQ(asked->Release(), 1u);
    EXPECT_EQ(unknown->Release(), 0u);
  }
}

TEST(TolvexGetSrvrInfo, FillsTheRecordAndKeepsItsType) {
  RegInfo info;
  // Zeroed first, so a field found set below was written by the call.
  std::memset(&info, 0, sizeof info);
  // A pattern that would show any write to the one field that is left to the caller.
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
