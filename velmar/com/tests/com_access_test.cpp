/*
 * Exercises the component-access calls with a reference-counted object and a class factory defined
 * here, so that counts and lifetimes can be read directly. A fixture registers the factory under a
 * class id, creation calls reach it, and its counters show how many objects were made and how many
 * still live. The store tests also enter through a module with its own copy of the code; the two
 * meet in the heap table's word. References handed out must be released before the closing counts,
 * which expect zero. Registry tests write to a scratch registry.
 */
#include "velmar/com/com_access.h"
#include "interfaces/storvane.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/com/com.h"
#include "platform/com/error_info.h"
#include "testing/error_store_test.h"
#include "testing/scratch_registry.h"
#include "velmar/memory/heap_manager.h"

extern "C" void* svcopy_get(const GUID* iid);
extern "C" ULONG svcopy_release();

namespace {

constexpr GUID kUnregistered = {0x5EB1C0DE, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
constexpr IID kServerIid = {0x5EB1C0DE, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
constexpr IID kOtherIid = {0x5EB1C0DE, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};

size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A component object answering IUnknown, kServerIid and, when asked to, ISupportErrorInfo for
// kServerIid only. It deletes itself with its last reference.
struct Server final : ISupportErrorInfo {
  explicit Server(bool errorInfo, int* alive) : errorInfo(errorInfo), alive(alive) { ++*alive; }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    // Every accepted id gets the same pointer, so the tests may cast the returned void* straight
    // back to Server*.
    bool ok = iid == IID_IUnknown || iid == kServerIid || (errorInfo && iid == IID_ISupportErrorInfo);
    *object = ok ? this : nullptr;
    if (ok) AddRef();
    return ok ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    ULONG left = --refs;
    if (left == 0) {
      --*alive;
      delete this;
    }
    return left;
  }
  // S_FALSE is a success code too, so a caller has to compare with S_OK rather than test for
  // failure.
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == kServerIid ? S_OK : S_FALSE; }
  ULONG refs = 1;
  bool errorInfo;
  int* alive;
};

// A class factory whose life belongs to the fixture, not to a reference count: QueryInterface adds
// no reference, and AddRef and Release return fixed numbers, so no Release can destroy it. created
// counts creation calls, alive the objects not yet deleted.
struct Factory final : IClassFactory {
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override {
    // Counted before the nested request below, so the creation which that request causes sees 2
    // and does not nest again.
    ++created;
    // Another module asks for the data store while this creation is under way.
    if (interleave && created == 1)
      if (auto* other = static_cast<IUnknown*>(svcopy_get(&IID_IUnknown))) other->Release();
    // The new object starts with one reference, QueryInterface adds the caller's, and Release
    // drops the first. When the interface is refused, that Release takes the count from 1 to 0 and
    // the object deletes itself, so a failed creation leaves nothing alive.
    auto* made = new Server(true, &alive);
    HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
  int created = 0;
  int alive = 0;
  bool interleave = false;
};

// The last four codes have no entry: 0x80040156 follows the last REGDB code listed, 0x80010000
// precedes the first RPC one, and 2 is a success code. They must give the fallback phrase, not a
// neighbour's name.
TEST(GetCoReason, NamesTheCodesOfItsTable) {
  struct Case {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0x80010001u, "RPC_E_CALL_REJECTED"}, {0x80010002u, "RPC_E_CALL_CANCELED"},
      {0x80010003u, "RPC_E_CANTPOST_INSENDCALL"}, {0x80010004u, "RPC_E_CANTCALLOUT_INASYNCCALL"},
      {0x80010005u, "RPC_E_CANTCALLOUT_INEXTERNALCALL"}, {0x80010006u, "RPC_E_CONNECTION_TERMINATED"},
      {0x80010007u, "RPC_E_SERVER_DIED"}, {0x80010008u, "RPC_E_CLIENT_DIED"},
      {0x80010009u, "RPC_E_INVALID_DATAPACKET"}, {0x8001000Au, "RPC_E_CANTTRANSMIT_CALL"},
      {0x8001000Bu, "RPC_E_CLIENT_CANTMARSHAL_DATA"}, {0x8001000Cu, "RPC_E_CLIENT_CANTUNMARSHAL_DATA"},
      {0x8001000Du, "RPC_E_SERVER_CANTMARSHAL_DATA"}, {0x8001000Eu, "RPC_E_SERVER_CANTUNMARSHAL_DATA"},
      {0x8001000Fu, "RPC_E_INVALID_DATA"}, {0x80010010u, "RPC_E_INVALID_PARAMETER"},
      {0x80010011u, "RPC_E_CANTCALLOUT_AGAIN"}, {0x8001FFFFu, "RPC_E_UNEXPECTED"},
      {0x80040111u, "CLASS_E_CLASSNOTAVAILABLE"}, {0x80040150u, "REGDB_E_READREGDB"},
      {0x80040151u, "REGDB_E_WRITEREGDB"}, {0x80040152u, "REGDB_E_KEYMISSING"},
      {0x80040153u, "REGDB_E_INVALIDVALUE"}, {0x80040154u, "REGDB_E_CLASSNOTREG"},
      {0x80040155u, "REGDB_E_IIDNOTREG"}, {0x800401F0u, "CO_E_NOTINITIALIZED"},
      {0x800401F1u, "CO_E_ALREADYINITIALIZED"}, {0x800401F2u, "CO_E_CANTDETERMINECLASS"},
      {0x800401F3u, "CO_E_CLASSSTRING"}, {0x800401F4u, "CO_E_IIDSTRING"},
      {0x800401F5u, "CO_E_APPNOTFOUND"}, {0x800401F6u, "CO_E_APPSINGLEUSE"},
      {0x800401F7u, "CO_E_ERRORINAPP"}, {0x800401F8u, "CO_E_DLLNOTFOUND"},
      {0x800401F9u, "CO_E_ERRORINDLL"}, {0x800401FAu, "CO_E_WRONGOSFORAPP"},
      {0x800401FBu, "CO_E_OBJNOTREG"}, {0x800401FCu, "CO_E_OBJISREG"},
      {0x800401FDu, "CO_E_OBJNOTCONNECTED"}, {0x800401FEu, "CO_E_APPDIDNTREG"},
      {0x00000000u, "OK"}, {0x00000001u, "FALSE"}, {0x80004001u, "NOT IMPLEMENTED"},
      {0x80004002u, "NO INTERFACE"}, {0x80004003u, "BAD POINTER"}, {0x80004004u, "ABORT"},
      {0x80004005u, "FAIL"}, {0x8000FFFFu, "UNEXPECTED"}, {0x80040110u, "NO AGGREGATION"},
      {0x80070005u, "ACCESS DENIED"}, {0x80070006u, "BAD HANDLE"}, {0x8007000Eu, "OUT OF MEMORY"},
      {0x80070057u, "INVALID ARGUMENT"},
      {0x80040156u, "DON'T KNOW, DON'T CARE"}, {0x00000002u, "DON'T KNOW, DON'T CARE"},
      {0x80010000u, "DON'T KNOW, DON'T CARE"}, {0xFFFFFFFFu, "DON'T KNOW, DON'T CARE"},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetCoReason(static_cast<LONG>(c.code)), c.text) << std::hex << c.code;
}

TEST(ComTexts, ConvertWithoutCuttingText) {
  const CLSID some = {0x0A1B2C3D, 0x04E5, 0xF607, {0x08, 0x19, 0x2A, 0x3B, 0x4C, 0x5D, 0x6E, 0x7F}};
  std::unique_ptr<char[]> id(GenStringFromCLSID(some));
  EXPECT_STREQ(id.get(), "{0A1B2C3D-04E5-F607-0819-2A3B4C5D6E7F}");

  const char* text = "Fl\xC3\xBCssigkeit \xE2\x80\x94 \xCE\xBB=254 nm";
  BSTR b = GenBSTRFromCharPtr(text);
  ASSERT_NE(b, nullptr);
  // The text takes 26 bytes in UTF-8 but 22 UTF-16 units: the u umlaut and the lambda use two
  // bytes each and the dash three, while each is one unit. So the last character sits at index 21
  // and the terminator at 22.
  EXPECT_EQ(SysStringLen(b), 22u);
  std::unique_ptr<char[]> back(GenCharPtrFromBSTR(b));
  EXPECT_STREQ(back.get(), text);
  SysFreeString(b);
  std::unique_ptr<char16_t[]> wide(GenWCharPtr(text));
  EXPECT_EQ(wide[21], u'm');
  EXPECT_EQ(wide[22], u'\0');
  std::unique_ptr<char[]> narrow(GenANSICharPtrFromWCharPtr(wide.get()));
  EXPECT_STREQ(narrow.get(), text);

  // Longer than the arrays the callers were promised: the array grows instead of cutting.
  std::string big(300, 'x');
  // One accented letter after 300 plain ones makes 301 units but 302 bytes. With the terminator
  // the narrow text needs 303 places, one more than length + 1.
  big += "\xC3\xA9";
  std::unique_ptr<char16_t[]> bigWide(GenWCharPtr(big.c_str()));
  std::unique_ptr<char[]> bigNarrow(GenANSICharPtrFromWCharPtr(bigWide.get()));
  EXPECT_EQ(bigNarrow.get(), big);
  std::string huge(5000, 'y');
  b = GenBSTRFromCharPtr(huge.c_str());
  std::unique_ptr<char[]> hugeBack(GenCharPtrFromBSTR(b));
  EXPECT_EQ(hugeBack.get(), huge);
  SysFreeString(b);

  // A null BSTR counts as an empty string here and still gives an array to release, while the two
  // calls below answer null with null.
  std::unique_ptr<char[]> empty(GenCharPtrFromBSTR(nullptr));
  EXPECT_STREQ(empty.get(), "");
  EXPECT_EQ(GenBSTRFromCharPtr(nullptr), nullptr);
  EXPECT_EQ(GenWCharPtr(nullptr), nullptr);
}

// Component creation and error texts, with a log to count the posted records in.
class ComAccessTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
  }
  void TearDown() override {
    // Revoked while factory_ still exists, because the registration refers to it; 0 means the test
    // registered nothing.
    if (cookie_) CoRevokeClassObject(cookie_);
    ErrorStoreTest::TearDown();
  }
  // Only one cookie is kept, so a test may register one class; a second call would lose the first
  // registration.
  void registerServer(REFCLSID clsid) {
    ASSERT_EQ(CoRegisterClassObject(clsid, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
  }
  Factory factory_;
  DWORD cookie_ = 0;
};

// The log keeps growing through the test, so the expected counts are totals: one after the unknown
// class, two after the refused interface, and still two after the success.
TEST_F(ComAccessTest, CreationFailuresPostOneRecordEach) {
  EXPECT_EQ(GetCOMInterface(kUnregistered, kServerIid, false), nullptr);
  std::string log = logText();
  EXPECT_EQ(count(log, "GetCOMInterface failure: "), 1u) << log;
  EXPECT_EQ(count(log, "GetCOMInterface failure: The class is not registered."), 1u) << log;

  registerServer(kUnregistered);
  EXPECT_EQ(GetCOMInterface(kUnregistered, kOtherIid, false), nullptr);
  log = logText();
  EXPECT_EQ(count(log, "GetCOMInterface failure: "), 2u) << log;
  EXPECT_EQ(count(log, "GetCOMInterface failure: The object does not offer the requested interface."), 1u);
  EXPECT_EQ(factory_.alive, 0);  // the object made for the failed query was released

  auto* server = static_cast<Server*>(GetCOMInterface(kUnregistered, kServerIid, false));
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->refs, 1u);  // the caller's reference only
  server->Release();
  EXPECT_EQ(factory_.alive, 0);
  EXPECT_EQ(count(logText(), "GetCOMInterface failure: "), 2u);
}

TEST_F(ComAccessTest, ComponentErrorTextBecomesAnErrorRecord) {
  int alive = 0;
  auto* server = new Server(true, &alive);
  platform::SetErrorDescription(kServerIid, "Too few samples: 2 < 3 \xE2\x80\x93 need more");
  EXPECT_EQ(ProcessCOMErrorBSTR(server, kServerIid), S_OK);
  void* record = err_IsError();
  ASSERT_NE(record, nullptr);
  ULONG code = 0, severity = 0;
  char* text = nullptr;
  err_GetCode(record, code);
  err_GetSeverity(record, severity);
  EXPECT_EQ(code, kComponentErrorMessage);
  EXPECT_EQ(severity, static_cast<ULONG>(ERR_ERROR));
  ASSERT_TRUE(err_GetSource(record, text));
  EXPECT_STREQ(text, "ProcessCOMErrorBSTR");
  ASSERT_TRUE(err_GetError(record, text));
  EXPECT_STREQ(text, "A component reported an error: Too few samples: 2 < 3 \xE2\x80\x93 need more");
  IErrorInfo* left = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);  // taken from the thread
  err_Clear(record);

  // An interface without error objects: nothing is taken, nothing declared.
  platform::SetErrorDescription(kOtherIid, "not for this caller");
  EXPECT_EQ(ProcessCOMErrorBSTR(server, kOtherIid), S_FALSE);
  EXPECT_EQ(err_IsError(), nullptr);
  // Fetching the error object here proves that the call for kOtherIid left it in place. It also
  // removes the object, so the next call finds the interface supported but no text to read.
  ASSERT_EQ(GetErrorInfo(0, &left), S_OK);
  left->Release();
  EXPECT_EQ(ProcessCOMErrorBSTR(server, kServerIid), S_FALSE);  // supported, but no error object
  EXPECT_EQ(server->refs, 1u);
  server->Release();

  auto* plain = new Server(false, &alive);
  EXPECT_EQ(ProcessCOMErrorBSTR(plain, kServerIid), E_NOINTERFACE);
  plain->Release();
  EXPECT_EQ(ProcessCOMErrorBSTR(nullptr, kServerIid), E_POINTER);
  EXPECT_EQ(err_IsError(), nullptr);
  EXPECT_EQ(alive, 0);
}

TEST_F(ComAccessTest, ModulesShareOneDataStore) {
  registerServer(CLSID_Storvane);
  auto* here = static_cast<Server*>(GetSvInterface(kServerIid));
  auto* there = static_cast<Server*>(svcopy_get(&kServerIid));
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here, there);
  EXPECT_EQ(i_SvInterface(), static_cast<IUnknown*>(here));
  EXPECT_EQ(factory_.created, 1);
  EXPECT_EQ(here->refs, 3u);  // the table's and the two handed out
  // The store exists but refuses this id. The failed request must leave the reference count alone,
  // or the release further down would not reach 0.
  EXPECT_EQ(GetSvInterface(kOtherIid), nullptr);
  here->Release();
  there->Release();

  // Either module may empty the table: the second one does it here, although the first one made
  // the store.
  EXPECT_EQ(svcopy_release(), 0u);  // the table held the last reference
  EXPECT_EQ(i_SvInterface(), nullptr);
  EXPECT_EQ(factory_.alive, 0);
  EXPECT_EQ(ReleaseSvInterface(), 0u);  // nothing left to release

  // A module that saw the old object never uses it again: asking anew makes a new store.
  auto* again = static_cast<IUnknown*>(GetSvInterface(IID_IUnknown));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(factory_.created, 2);
  again->Release();
  EXPECT_EQ(ReleaseSvInterface(), 0u);
  EXPECT_EQ(factory_.alive, 0);
}

// This module's request enters the factory, which calls the second module before making anything.
// That nested request makes a store and puts it in the table, and only then does the first
// creation finish with another object. Finding the word taken, this module drops its own object
// and returns the one in the table.
TEST_F(ComAccessTest, LoserOfACreationRaceReleasesItsStore) {
  registerServer(CLSID_Storvane);
  factory_.interleave = true;
  auto* store = static_cast<IUnknown*>(GetSvInterface(IID_IUnknown));
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(factory_.created, 2);
  EXPECT_EQ(factory_.alive, 1);  // ours went back; the other module's serves both
  EXPECT_EQ(i_SvInterface(), store);
  // This comparison hands out one more reference, which is why Release follows twice.
  EXPECT_EQ(svcopy_get(&IID_IUnknown), store);
  store->Release();
  store->Release();
  EXPECT_EQ(ReleaseSvInterface(), 0u);
  EXPECT_EQ(factory_.alive, 0);
}

// Registry entries, in a registry file of the test's own.
class RegistryHelperTest : public ::testing::Test {
 protected:
  // Returns the stored bytes with their terminator, so expected strings are one longer than their
  // text: "Test server" has 11 characters and is compared at length 12. A null name reads the
  // key's default value. The bracketed results tell a missing key from a missing or non-text
  // value.
  static std::string value(const std::string& path, const char* name) {
    HKEY key = 0;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char data[256] = "";
    DWORD size = sizeof data, type = 0;
    LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_SZ ? std::string(data, size) : "<no value>";
  }
  testkit::ScratchRegistry scratch_;
};

TEST_F(RegistryHelperTest, ServerEntryIsMadeAndRemovedWithEverythingBelow) {
  const std::string id = "CLSID\\{5EB1C0DE-0001-4000-8000-000000000001}";
  ASSERT_EQ(RegistryMakeCLSIDEntry(kUnregistered, "Test server", "C:\\Servers", "test.so"), 0);
  EXPECT_EQ(value(id, nullptr), std::string("Test server", 12));
  // The folder's 10 characters, a backslash and the 7 of the file name make 18, and the terminator
  // makes 19.
  EXPECT_EQ(value(id + "\\InprocServer32", nullptr), std::string("C:\\Servers\\test.so", 19));
  EXPECT_EQ(value(id + "\\InprocServer32", "ThreadingModel"), std::string("Apartment", 10));
  EXPECT_EQ(RegistryMakeCLSIDEntry(kUnregistered, "Test server", "C:\\Servers", "test.so"), 0);  // again: opened

  // Keys two levels below InprocServer32 and a second branch beside it make the deletion recurse,
  // while the neighbour under CLSID must survive it.
  HKEY deep = 0;
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, (id + "\\InprocServer32\\a\\b").c_str(), &deep), ERROR_SUCCESS);
  RegCloseKey(deep);
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, (id + "\\c").c_str(), &deep), ERROR_SUCCESS);
  RegCloseKey(deep);
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "CLSID\\{neighbour}", &deep), ERROR_SUCCESS);
  RegCloseKey(deep);

  HKEY root = 0;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, "CLSID", &root), ERROR_SUCCESS);
  // An empty or null name has to be refused before a key is opened, because an empty subkey name
  // stands for the parent itself and the deletion would then take everything under CLSID.
  EXPECT_EQ(RegistryDeleteKeyRecursive(root, ""), ERROR_BADKEY);
  EXPECT_EQ(RegistryDeleteKeyRecursive(root, nullptr), 1010);
  EXPECT_EQ(value(id, nullptr), std::string("Test server", 12));  // untouched
  EXPECT_EQ(RegistryDeleteKeyRecursive(root, "{5EB1C0DE-0001-4000-8000-000000000001}"), ERROR_SUCCESS);
  EXPECT_EQ(RegistryDeleteKeyRecursive(root, "{5EB1C0DE-0001-4000-8000-000000000001}"),
            static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  RegCloseKey(root);

  platform::RegistryReload();  // the removal reached the file
  EXPECT_EQ(value(id, nullptr), "<no key>");
  EXPECT_EQ(value(id + "\\InprocServer32\\a", nullptr), "<no key>");
  EXPECT_NE(value("CLSID\\{neighbour}", nullptr), "<no key>");
}

// This fixture registers no factory and has a scratch registry, so creation fails. The failure
// must leave the table word empty, and the release then has nothing to give up.
TEST_F(RegistryHelperTest, NoDataStoreWithoutItsClass) {
  EXPECT_EQ(GetSvInterface(IID_IUnknown), nullptr);
  EXPECT_EQ(i_SvInterface(), nullptr);
  EXPECT_EQ(ReleaseSvInterface(), 0u);
}

}  // namespace
