/*
 * Checks that a class object is served only for the ids it stands for, and that an object made
 * through it reaches the caller with a single reference. Two fakes stand behind the makers: one
 * counts its living instances and deletes itself, the other is a single static object. The first
 * test goes through one factory, the second through a table of two.
 */
#include "platform/com/class_factory.h"

#include <gtest/gtest.h>

namespace {

const GUID kServed = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOther = {0x87654321, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

// live shows whether a factory leaks objects. refs starts at 1 for whoever called new, so the last
// Release deletes the object and lowers live.
struct Made final : IUnknown {
  static int live;
  ULONG refs = 1;
  Made() { ++live; }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = nullptr;
    if (iid != IID_IUnknown) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    if (--refs) return refs;
    --live;
    delete this;
    return 0;
  }
};
int Made::live = 0;

IUnknown* make() { return new Made; }
IUnknown* fail() { return nullptr; }

TEST(ClassFactory, ServesOneClassAndMakesItsObjects) {
  platform::ClassFactory factory(make);
  void* object = nullptr;
  EXPECT_EQ(platform::ServeClassObject(kOther, kServed, factory, IID_IClassFactory, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(platform::ServeClassObject(kServed, kServed, factory, IID_IClassFactory, &object), S_OK);
  auto* served = static_cast<IClassFactory*>(object);

  IUnknown* made = nullptr;
  ASSERT_EQ(served->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&made)), S_OK);
  EXPECT_EQ(Made::live, 1);
  // This one Release brings live to 0, so the factory must have given up the maker's own reference
  // after QueryInterface added the caller's.
  made->Release();
  EXPECT_EQ(Made::live, 0) << "the caller holds the only reference";

  void* none = nullptr;
  EXPECT_EQ(served->CreateInstance(made, IID_IUnknown, &none), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(served->CreateInstance(nullptr, IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(Made::live, 0) << "an object asked for a missing interface is released";
  platform::ClassFactory failing(fail);
  EXPECT_EQ(failing.CreateInstance(nullptr, IID_IUnknown, &none), E_OUTOFMEMORY);
}

// Its count is fixed and nothing is ever deleted, as the object is static.
struct Second final : IUnknown {
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
};
Second second;
IUnknown* makeSecond() { return &second; }

TEST(ClassFactory, ATableServesEachOfItsClassesWithItsOwnMaker) {
  platform::ServedClass table[] = {{&kServed, platform::ClassFactory(make)}, {&kOther, platform::ClassFactory(makeSecond)}};
  const GUID unknown = {0x11111111, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  // Starts non-null so that the check below proves the failed call wrote null.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(platform::ServeClassObject(unknown, table, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(platform::ServeClassObject(kServed, table, IID_IClassFactory, nullptr), E_POINTER);
  for (const GUID* id : {&kServed, &kOther}) {
    ASSERT_EQ(platform::ServeClassObject(*id, table, IID_IClassFactory, &object), S_OK);
    IUnknown* made = nullptr;
    ASSERT_EQ(static_cast<IClassFactory*>(object)->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&made)), S_OK);
    // Tells the two makers apart: only kOther may yield the static object, and only kServed raises
    // Made::live.
    EXPECT_EQ(made == &second, id == &kOther);
    EXPECT_EQ(Made::live, id == &kServed ? 1 : 0);
    made->Release();
  }
  EXPECT_EQ(Made::live, 0);
}

}  // namespace
