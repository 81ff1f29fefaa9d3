/*
 * Builds one key whose sub-keys and values differ in length and checks that RegQueryInfoKey
 * reports the counts and the longest of each, then tries an empty key and a handle that was not
 * opened here.
 */
#include "platform/registry/query_info_key.h"

#include <gtest/gtest.h>

#include "testing/scratch_registry.h"

namespace {

TEST(QueryInfoKey, CountsSubKeysAndValuesWithTheirLongestNamesAndData) {
  testkit::ScratchRegistry scratch;
  HKEY key, sub;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Info", &key), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKey(key, "a", &sub), ERROR_SUCCESS);
  RegCloseKey(sub);
  ASSERT_EQ(RegCreateKey(key, "longer", &sub), ERROR_SUCCESS);
  RegCloseKey(sub);
  const BYTE data[10] = {};
  ASSERT_EQ(RegSetValueEx(key, "v", 0, REG_BINARY, data, 10), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "name", 0, REG_SZ, reinterpret_cast<const BYTE*>("ab"), 3), ERROR_SUCCESS);
  // Each counter starts at 9, a number none of the checks expects, so an output the call leaves
  // unwritten fails its check.
  DWORD subKeys = 9, keyLength = 9, values = 9, nameLength = 9, dataLength = 9, classSize = 9;
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, &classSize, nullptr, &subKeys, &keyLength, nullptr, &values, &nameLength,
                            &dataLength, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  // Lengths leave out the terminator: "longer" gives 6 and "name" gives 4. The longest data is the
  // 10 binary bytes, not the 3 of "ab" with its terminator.
  EXPECT_EQ(keyLength, 6u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(nameLength, 4u);
  EXPECT_EQ(dataLength, 10u);
  EXPECT_EQ(classSize, 0u);
  RegCloseKey(key);

  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Empty", &key), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 0u);
  EXPECT_EQ(values, 0u);
  RegCloseKey(key);
  EXPECT_NE(RegQueryInfoKey(0x1234, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
}

}  // namespace
