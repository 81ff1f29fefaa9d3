#include "platform/com/class_factory.h"

#include <gtest/gtest.h>

namespace {

const GUID kServed = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
const GUID kOther = {0x87654321, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};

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
  made->Release();
  EXPECT_EQ(Made::live, 0) << "the caller holds the only reference";

  void* none = nullptr;
  EXPECT_EQ(served->CreateInstance(made, IID_IUnknown, &none), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(served->CreateInstance(nullptr, IID_IClassFactory, &none), E_NOINTERFACE);
  EXPECT_EQ(Made::live, 0) << "an object asked for a missing interface is released";
  platform::ClassFactory failing(fail);
  EXPECT_EQ(failing.CreateInstance(nullptr, IID_IUnknown, &none), E_OUTOFMEMORY);
}

}  // namespace
