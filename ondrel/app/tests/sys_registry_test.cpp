/*
 * Tests the registry operations against a scratch registry: the byte layout of listings, the type
 * check of each reader, and deletion of a whole subtree. Keys are created parent first, because
 * CreateKey opens the parent and does not make it.
 */
#include "ondrel/app/sys_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/scratch_registry.h"

namespace ondrel {
namespace {

class SysRegistryTest : public ::testing::Test {
 protected:
  testkit::ScratchRegistry scratch_;
  SysRegistry registry_;
};

TEST_F(SysRegistryTest, EnumeratesNamesAsLengthPrefixedBytesEndedByZero) {
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, "", "Top"));
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, "Top", "bc"));
  // Created after "bc" but expected before it: the names come back in sorted order.
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, "Top", "a"));
  char* list = nullptr;
  ASSERT_TRUE(registry_.EnumKeys(HKEY_CURRENT_USER, "Top", &list));
  // An entry is 4 bytes of length plus the name, so 5 for "a" and 6 for "bc"; with the closing 4
  // zero bytes that makes 15. The explicit count keeps the zeros in the comparison.
  EXPECT_EQ(std::string(list, 15), std::string("\x01\0\0\0a\x02\0\0\0bc\0\0\0\0", 15));
  SysRegistry::FreeEnum(&list);
  EXPECT_EQ(list, nullptr);

  ASSERT_TRUE(registry_.SetValue(HKEY_CURRENT_USER, "Top", "v", 5ul));
  ASSERT_TRUE(registry_.EnumValues(HKEY_CURRENT_USER, "Top", &list));
  EXPECT_EQ(std::string(list, 9), std::string("\x01\0\0\0v\0\0\0\0", 9));
  SysRegistry::FreeEnum(&list);
  // The list is set to null before the key is opened, so there is nothing to free after this
  // failure.
  EXPECT_FALSE(registry_.EnumKeys(HKEY_CURRENT_USER, "Missing", &list));
}

TEST_F(SysRegistryTest, TypedValuesAnswerOnlyForTheirOwnType) {
  // A null parent means the root itself, just like the empty one used elsewhere.
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, nullptr, "K"));
  // The zero in the middle shows that the length comes from the registry and not from a
  // terminator.
  const unsigned char bytes[3] = {1, 0, 2};
  ASSERT_TRUE(registry_.SetValue(HKEY_CURRENT_USER, "K", "n", 0x12345678ul));
  ASSERT_TRUE(registry_.SetValue(HKEY_CURRENT_USER, "K", "b", bytes, 3));
  ASSERT_TRUE(registry_.SetValue(HKEY_CURRENT_USER, "K", "t", "text"));
  ASSERT_TRUE(registry_.SetValue(HKEY_CURRENT_USER, "K", "null", static_cast<const char*>(nullptr)));

  unsigned long n = 9;
  EXPECT_TRUE(registry_.GetValue(HKEY_CURRENT_USER, "K", "n", &n));
  EXPECT_EQ(n, 0x12345678ul);
  EXPECT_FALSE(registry_.GetValue(HKEY_CURRENT_USER, "K", "t", &n));
  // The earlier number is gone too: a failed read leaves 0, not the old value.
  EXPECT_EQ(n, 0ul);

  unsigned char* data = nullptr;
  unsigned long size = 0;
  EXPECT_TRUE(registry_.GetValue(HKEY_CURRENT_USER, "K", "b", &data, &size));
  ASSERT_EQ(size, 3ul);
  EXPECT_EQ(data[2], 2);
  delete[] data;
  EXPECT_FALSE(registry_.GetValue(HKEY_CURRENT_USER, "K", "t", &data, &size)) << "not binary";
  // The failed read still filled a block with the bytes of the text, and it belongs to the caller.
  delete[] data;

  char* text = nullptr;
  EXPECT_TRUE(registry_.GetValue(HKEY_CURRENT_USER, "K", "t", &text));
  EXPECT_STREQ(text, "text");
  delete[] text;
  // Starts at 99 so that the 0 expected below must come from the query.
  DWORD type = 0, length = 99;
  HKEY key;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "K", 0, KEY_READ, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueEx(key, "null", nullptr, &type, nullptr, &length), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(length, 0u) << "a null text is an empty REG_SZ of length 0";
  // The text still holds the pointer freed above; the read sets it to null first and, with no
  // bytes to fetch, leaves it so.
  EXPECT_TRUE(registry_.GetValue(HKEY_CURRENT_USER, "K", "null", &text));
  EXPECT_EQ(text, nullptr);
}

// "Deep" lies two levels below the deleted key, so the recursion has to go down through "One"
// before "Gone" is empty. "Kept" is its sibling and must survive.
TEST_F(SysRegistryTest, DeletesAKeyWithEverythingUnderIt) {
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, "", "P"));
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, "P", "Gone"));
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, "P\\Gone", "One"));
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, "P\\Gone", "Two"));
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, "P\\Gone\\One", "Deep"));
  ASSERT_TRUE(registry_.CreateKey(HKEY_CURRENT_USER, "P", "Kept"));
  EXPECT_TRUE(registry_.KeyExists(HKEY_CURRENT_USER, "P\\Gone\\One", "Deep"));
  ASSERT_TRUE(registry_.DeleteKey(HKEY_CURRENT_USER, "P", "Gone"));
  EXPECT_FALSE(registry_.KeyExists(HKEY_CURRENT_USER, "P", "Gone"));
  EXPECT_FALSE(registry_.KeyExists(HKEY_CURRENT_USER, "P\\Gone\\One", "Deep"));
  EXPECT_TRUE(registry_.KeyExists(HKEY_CURRENT_USER, "P", "Kept"));
  EXPECT_FALSE(registry_.DeleteKey(HKEY_CURRENT_USER, "P", "Gone")) << "nothing left to delete";
  // An empty parent deletes directly under the root, and "Kept" goes along with "P".
  EXPECT_TRUE(registry_.DeleteKey(HKEY_CURRENT_USER, "", "P"));
  EXPECT_FALSE(registry_.KeyExists(HKEY_CURRENT_USER, "", "P"));
  EXPECT_TRUE(registry_.Test());
}

}  // namespace
}  // namespace ondrel
