// The class factory, in this process's own copy of the library's sources so the counts can be
// read.
#include "tolvex/app_access_class_factory.h"

#include <gtest/gtest.h>

#include "interfaces/tolvex.h"
#include "tolvex/server_counts.h"

namespace {

// A non-null start value, so a null found later shows that the call cleared the out pointer.
void* const kSentinel = reinterpret_cast<void*>(0x5A5A);

// Takes the first reference, since a new factory starts at zero; the test that asks for it must
// release it.
IClassFactory* factory() {
  auto* f = new tolvex::CAppAccessClassFactory;
  EXPECT_EQ(f->AddRef(), 1u);
  return f;
}

TEST(CAppAccessClassFactory, AnswersItsOwnInterfacesAndDiesAtTheLastRelease) {
  IClassFactory* f = factory();
  void* object = kSentinel;
  EXPECT_EQ(f->QueryInterface(IID_IMvAppAccess, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // A successful query adds a second reference, so the releases below go from 2 to 1 and from 1 to
  // 0, which deletes the factory.
  ASSERT_EQ(f->QueryInterface(IID_IUnknown, &object), S_OK);
  EXPECT_EQ(object, static_cast<void*>(f));
  EXPECT_EQ(f->Release(), 1u);
  EXPECT_EQ(f->Release(), 0u);
}

TEST(CAppAccessClassFactory, AnOuterObjectIsIgnoredWithIUnknownAndRefusedOtherwise) {
  IClassFactory* f = factory();
  ASSERT_NE(f, nullptr);
  int outerStandIn = 0;
  auto* outer = reinterpret_cast<IUnknown*>(&outerStandIn);  // never called

  void* object = kSentinel;
  // Refused before a server is made, yet the out pointer is already null by then.
  EXPECT_EQ(f->CreateInstance(outer, IID_IMvAppAccess, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  IUnknown* unknown = nullptr;
  ASSERT_EQ(f->CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  IMvAppAccess* access = nullptr;
  // The object now has two references, one from creation and one from this query.
  ASSERT_EQ(unknown->QueryInterface(IID_IMvAppAccess, reinterpret_cast<void**>(&access)), S_OK);
  EXPECT_EQ(access->ShowStatusText("no host"), S_OK);
  EXPECT_EQ(access->CreateView(nullptr, nullptr), 0) << "without a host";
  EXPECT_EQ(access->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(f->Release(), 0u);
}

TEST(CAppAccessClassFactory, CountsOnlyTheObjectsItHandsOut) {
  IClassFactory* f = factory();
  ASSERT_NE(f, nullptr);
  // The count belongs to the process and other tests raise it, so only differences are compared.
  const LONG before = tolvex::objectCount;

  void* object = kSentinel;
  // Here a server is made and then refuses the interface itself, so this runs the path that
  // destroys it uncounted.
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

}  // namespace
