/*
 * Loads the server library at run time and checks its three exported functions from outside, as a
 * host would. The fixture looks the functions up afresh for each test; the tests then ask for
 * class objects, follow the unload answer as objects and locks come and go, and compare two
 * self-descriptions. The unload checks need a balanced count, so what a test creates or locks it
 * also releases.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "interfaces/lendrow.h"
#include "interfaces/server_info.h"
#include "platform/com/com.h"

namespace {

// The library the registry names, reached by its exports. It stays loaded as in the host: the
// base copies it carries keep process-lifetime tables that an unload would strand.
class LendrowExports : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = dlopen(LENDROW_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library_, nullptr) << dlerror();
    getClassObject_ = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library_, "DllGetClassObject"));
    canUnloadNow_ = reinterpret_cast<HRESULT (*)()>(dlsym(library_, "DllCanUnloadNow"));
    getSrvrInfo_ = reinterpret_cast<GetSrvrInfoFunction>(dlsym(library_, "GetSrvrInfo"));
    ASSERT_TRUE(getClassObject_ && canUnloadNow_ && getSrvrInfo_);
  }
  // With RTLD_NODELETE this gives back the handle but leaves the library mapped, so its static
  // state carries over to the next test.
  void TearDown() override {
    if (library_) dlclose(library_);
  }

  // Hands the caller a reference to release; a failed lookup is recorded as a test failure and
  // gives null.
  IClassFactory* factory() {
    void* object = nullptr;
    EXPECT_EQ(getClassObject_(CLSID_MCurveServer, IID_IClassFactory, &object), S_OK);
    return static_cast<IClassFactory*>(object);
  }

  void* library_ = nullptr;
  DllGetClassObjectFunction getClassObject_ = nullptr;
  HRESULT (*canUnloadNow_)() = nullptr;
  GetSrvrInfoFunction getSrvrInfo_ = nullptr;
};

TEST_F(LendrowExports, KnowsOnlyItsOwnClass) {
  for (const CLSID& other : {CLSID_AppAccess, GUID_NULL}) {
    // Pointing the variable at itself makes it non-null, so the null check below proves that the
    // refused call cleared it.
    void* object = &object;
    EXPECT_EQ(getClassObject_(other, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
  }
  void* object = &object;
  EXPECT_EQ(getClassObject_(CLSID_MCurveServer, IID_IMvViewServer, &object), E_NOINTERFACE)
      << "the class object is no server";
  EXPECT_EQ(object, nullptr);
}

TEST_F(LendrowExports, MayUnloadOnlyWithoutObjectsAndLocks) {
  ASSERT_EQ(canUnloadNow_(), S_OK);
  IClassFactory* f = factory();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(canUnloadNow_(), S_OK) << "a class object holds nothing";

  IMvViewServer* server = nullptr;
  ASSERT_EQ(f->CreateInstance(nullptr, IID_IMvViewServer, reinterpret_cast<void**>(&server)), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  EXPECT_EQ(server->Release(), 0u);
  EXPECT_EQ(canUnloadNow_(), S_OK);

  EXPECT_EQ(f->LockServer(TRUE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_FALSE);
  EXPECT_EQ(f->LockServer(FALSE), S_OK);
  EXPECT_EQ(canUnloadNow_(), S_OK);

  void* object = &object;
  // Only the address of this int matters: the refusal has to come before a call is made through
  // it, since there is no real object behind it.
  int outer = 0;
  EXPECT_EQ(f->CreateInstance(reinterpret_cast<IUnknown*>(&outer), IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(canUnloadNow_(), S_OK) << "a refused object leaves nothing";
  f->Release();
}

TEST_F(LendrowExports, DescribesItselfAlikeEveryTime) {
  RegInfo first, second;
  // The two records start with different bytes, so a field the call left unwritten could not pass
  // the same checks in both.
  std::memset(&first, 0x5A, sizeof first);
  std::memset(&second, 0, sizeof second);
  EXPECT_EQ(getSrvrInfo_(&first), TRUE);
  EXPECT_EQ(getSrvrInfo_(&second), TRUE);
  for (const RegInfo* info : {&first, &second}) {
    ASSERT_NE(info->clsid, nullptr);
    EXPECT_EQ(*info->clsid, CLSID_MCurveServer);
    EXPECT_STREQ(info->title, "Multicurve View Server (Mvhl)");
    EXPECT_STREQ(info->file, "LENDROW.DLL");
    EXPECT_STREQ(info->category, "View Server");
    EXPECT_STREQ(info->name, "Multicurve View Server");
    EXPECT_EQ(info->type, 0u);
    EXPECT_EQ(info->active, 1u);
  }
  EXPECT_EQ(getSrvrInfo_(nullptr), FALSE);
}

}  // namespace
