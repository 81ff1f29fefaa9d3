/*
 * Exercises the text form of ids, the message texts for error codes, and the creation of objects
 * through classes registered in the process. For the last, a factory fake on the test's stack is
 * registered, asked for its one object, and revoked again.
 */
#include "platform/com/com.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr GUID kId = {0x0A640F7C, 0x0EAE, 0x11D2, {0x9F, 0x8E, 0xC6, 0x89, 0x37, 0x00, 0x00, 0x0B}};

TEST(Guid, TextFormRoundTrips) {
  EXPECT_EQ(platform::GuidToString(kId), "{0A640F7C-0EAE-11D2-9F8E-C6893700000B}");
  GUID read{};
  ASSERT_TRUE(platform::GuidFromString("{0a640f7c-0eae-11d2-9f8e-c6893700000b}", &read));
  EXPECT_EQ(read, kId);
  // Refused in turn: empty text, missing braces, a G that is no hex digit, and a plus sign where a
  // hyphen belongs.
  for (const char* bad : {"", "0A640F7C-0EAE-11D2-9F8E-C6893700000B", "{0A640F7C-0EAE-11D2-9F8E-C6893700000G}",
                          "{0A640F7C+0EAE-11D2-9F8E-C6893700000B}"})
    EXPECT_FALSE(platform::GuidFromString(bad, &read)) << bad;
}

TEST(FormatMessage, GivesStableTextsForTheCodesItKnows) {
  char text[256];
  EXPECT_GT(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(REGDB_E_CLASSNOTREG), 0, text,
                          sizeof text, nullptr), 0u);
  EXPECT_STREQ(text, "The class is not registered.");
  FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(HRESULT_FROM_WIN32(2)), 0, text, sizeof text,
                nullptr);
  EXPECT_STREQ(text, "The file cannot be found.");
  EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x8123ABCDu, 0, text, sizeof text, nullptr), 0u);
  // A buffer of 8 holds 7 characters and the terminator; the result counts only the 7.
  EXPECT_EQ(FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(E_NOINTERFACE), 0, text, 8, nullptr), 7u);
}

// A class object made known in-process, as test fakes do.
struct Thing final : IUnknown {
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = iid == IID_IUnknown ? this : nullptr;
    if (*object) AddRef();
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, since the object is a member of the factory.
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

// Hands out the same thing each time. Its own counts are fixed because the test's stack frame owns
// it.
struct ThingFactory final : IClassFactory {
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override { return thing.QueryInterface(iid, object); }
  HRESULT LockServer(BOOL) override { return S_OK; }
  Thing thing;
};

TEST(CoCreateInstance, FindsRegisteredClassesAndRefusesOthers) {
  // Non-null at first, so the null check shows that a failed creation clears it.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  ThingFactory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kId, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  ASSERT_EQ(CoCreateInstance(kId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), S_OK);
  EXPECT_EQ(object, static_cast<IUnknown*>(&factory.thing));
  // The class is found but Thing refuses the interface, so the error differs from that of an
  // unregistered class.
  EXPECT_EQ(CoCreateInstance(kId, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  // A cookie can be revoked once; after that the class is unknown again.
  EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  EXPECT_EQ(CoCreateInstance(kId, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
}

}  // namespace
