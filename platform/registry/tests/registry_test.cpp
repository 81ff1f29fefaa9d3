/*
 * Drives the registry calls end to end against a scratch file: values written and read back,
 * enumeration and deletion of sub-keys, and the limit on key depth. RegistryReload is the hinge of
 * the persistence checks, since it drops what is in memory and so makes the following opens depend
 * on the file alone. The depth test also writes the file by hand, which ties it to the on-disk
 * text format.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/scratch_registry.h"

namespace {

// Each test gets a registry file of its own, never the build's.
class RegistryTest : public ::testing::Test {
 protected:
  std::string queryText(HKEY key, const char* name) {
    char data[64] = "";
    DWORD size = sizeof data, type = 0;
    if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) != ERROR_SUCCESS) return "<none>";
    return std::string(data, size);
  }
  testkit::ScratchRegistry scratch_;
};

TEST_F(RegistryTest, ValuesSurviveAReadBack) {
  HKEY key;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &key, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  // The text holds backslashes, a real tab and a percent sign. The file separates fields with tabs
  // and writes bytes as %XX, so these characters come back intact only if they are escaped on the
  // way out.
  const char path[] = "C:\\dir\\tab\there%.so";
  ASSERT_EQ(RegSetValueEx(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path), ERROR_SUCCESS);
  DWORD number = 0x01020304;
  ASSERT_EQ(RegSetValueEx(key, "Count", 0, REG_DWORD, reinterpret_cast<BYTE*>(&number), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  platform::RegistryReload();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "clsid\\{x}\\INPROCSERVER32", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(queryText(key, ""), std::string(path, sizeof path));
  DWORD type = 0, size = 4, read = 0;
  EXPECT_EQ(RegQueryValueEx(key, "count", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(read, number);
  // Three bytes are too few for a four-byte DWORD, and size must come back as the 4 that are
  // needed.
  size = 3;
  EXPECT_EQ(RegQueryValueEx(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(queryText(key, "Missing"), "<none>");
  RegCloseKey(key);
  char text[64];
  LONG textSize = sizeof text;
  EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", text, &textSize), ERROR_SUCCESS);
  EXPECT_STREQ(text, path);
  // The roots are separate trees: CLSID was made under HKEY_CLASSES_ROOT, so the same name is not
  // found here.
  EXPECT_EQ(RegOpenKey(HKEY_CURRENT_USER, "CLSID", &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, SubKeysEnumerateInNameOrderAndDeleteLeafFirst) {
  // RegSetValue makes the missing parent Top as well as the sub-key. The names go in unsorted and
  // in mixed case.
  for (const char* name : {"b", "C", "a"}) ASSERT_EQ(RegSetValue(HKEY_LOCAL_MACHINE, (std::string("Top\\") + name).c_str(),
                                                                  REG_SZ, name, 0), ERROR_SUCCESS);
  HKEY top, leaf;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Top", &top), ERROR_SUCCESS);
  std::string order;
  char name[8];
  for (DWORD i = 0; RegEnumKey(top, i, name, sizeof name) == ERROR_SUCCESS; ++i) order += name;
  // Plain byte order would put the capital first and give "Cab".
  EXPECT_EQ(order, "abC");
  EXPECT_EQ(RegEnumKey(top, 3, name, sizeof name), ERROR_NO_MORE_ITEMS);
  // A one-byte buffer holds just the terminator, while "a" needs two bytes.
  EXPECT_EQ(RegEnumKey(top, 0, name, 1), ERROR_MORE_DATA);

  // This handle stays open across the deletion below, to show that a handle to a deleted key
  // reports ERROR_KEY_DELETED.
  ASSERT_EQ(RegOpenKey(top, "a", &leaf), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, "Top"), ERROR_ACCESS_DENIED);
  // An empty name is refused with a status of its own, before the sub-keys that top still has come
  // into it.
  EXPECT_EQ(RegDeleteKey(top, ""), ERROR_BADKEY);
  EXPECT_EQ(RegDeleteKey(top, "a"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueEx(leaf, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKey(top, "a"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(leaf);
  RegCloseKey(top);
}

// A file with a key 2000 levels deep: that key is not loaded; a key at
// the limit loads and is written back. Writing takes no recursion, and no key deeper is made.
TEST_F(RegistryTest, KeyDepthIsBoundedOnLoadAndCreate) {
  // Names cycle through k0 to k9, so deepPath(3) is HKEY_CURRENT_USER\k0\k1\k2. Shorter paths are
  // prefixes of longer ones, which puts the key at the limit on the path of the 2000-level key.
  auto deepPath = [](size_t levels) {
    std::string path = "HKEY_CURRENT_USER";
    for (size_t i = 0; i < levels; ++i) path += "\\k" + std::to_string(i % 10);
    return path;
  };
  {
    std::filesystem::create_directories(scratch_.File().parent_path());
    std::ofstream f(scratch_.File(), std::ios::binary);
    // A K line names a key by its full path and the V lines after it hold its values as name, type
    // and data. Type 4 is REG_DWORD with the low byte first, so %02%00%00%00 reads as 2.
    f << "MORVENHALE-REGISTRY 1\n"
      << "K\t" << deepPath(2000) << "\nV\tdeep\t4\t%01%00%00%00\n"
      << "K\t" << deepPath(platform::kMaxRegistryKeyDepth) << "\nV\tedge\t4\t%02%00%00%00\n";
  }
  platform::RegistryReload();
  // The calls take a path relative to the root handle, so the root's name and its backslash are
  // cut off.
  std::string atLimit = deepPath(platform::kMaxRegistryKeyDepth).substr(std::strlen("HKEY_CURRENT_USER\\"));
  HKEY key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, atLimit.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, (atLimit + "\\one").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                           nullptr, &key, nullptr), ERROR_INVALID_PARAMETER);
  // Making a key is a change, so the whole registry is written out again from what was loaded.
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Saved", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_LT(std::filesystem::file_size(scratch_.File()), 200000u) << "the deep key is not written back";
  platform::RegistryReload();
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, atLimit.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 4, read = 0;
  EXPECT_EQ(RegQueryValueEx(key, "edge", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size), ERROR_SUCCESS);
  EXPECT_EQ(read, 2u);
  RegCloseKey(key);
}

}  // namespace
