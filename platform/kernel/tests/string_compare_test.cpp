#include "platform/kernel/string_compare.h"

#include <gtest/gtest.h>

namespace {

// Pairs in the order the user's sort puts them, first strictly before second.
TEST(StringCompare, WordOrder) {
  const char* pairs[][2] = {
      {"a", "B"},         // letters without case
      {"a", "A"},         // lower case first at equal letters
      {"abc", "abd"},     {"ab", "abc"},    {"9", "a"},      // digits before letters
      {" ", "0"},         // punctuation before digits
      {"co-op", "coop"},  // a hyphen counts only when all else is equal
      {"coop", "cop"},    {"it's", "its-x"}, {"", "a"},
  };
  for (auto& p : pairs) {
    EXPECT_LT(lstrcmpA(p[0], p[1]), 0) << p[0] << " | " << p[1];
    EXPECT_GT(lstrcmpA(p[1], p[0]), 0) << p[1] << " | " << p[0];
  }
  EXPECT_EQ(lstrcmpA("Same", "Same"), 0);
  EXPECT_EQ(lstrcmpA(nullptr, nullptr), 0);
  EXPECT_LT(lstrcmpA(nullptr, ""), 0);
}

}  // namespace
