/*
 * Checks the text helpers mostly through tables of inputs and expected results, with the weight on
 * their limits: digit counts, buffer sizes, full arrays and empty elements. Heap copies are
 * released with i_free, as their callers must do.
 */
#include "ondrel/strings/string_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "velmar/memory/heap_manager.h"

namespace ondrel {
namespace {

TEST(StringHelpers, HexDigitsStopAtTheCountOrTheFirstOtherCharacter) {
  struct Case {
    const char* text;
    ULONG n, want;
  };
  // A count of 9 gives all ones whatever the text. A count of 0 reads up to eight digits, so the
  // ninth of "123456789" is left out.
  for (const Case& k : {Case{"1A", 0, 0x1A}, Case{"1A", 1, 1}, Case{"1A", 9, 0xFFFFFFFFu}, Case{"ffG1", 0, 0xFF},
                        Case{"123456789", 0, 0x12345678}, Case{"", 0, 0}})
    EXPECT_EQ(ahtou(k.text, k.n), k.want) << k.text << " " << k.n;
}

TEST(StringHelpers, ComparisonIgnoresCase) {
  EXPECT_EQ(_tcscmpi("Sample", "sAMPLE"), 0);
  EXPECT_LT(_tcscmpi("abc", "ABD"), 0);
  // The first three characters match, so the result is 'D' less the terminator's 0, which is
  // positive.
  EXPECT_GT(_tcscmpi("abcd", "ABC"), 0);
}

TEST(StringHelpers, ReplacementsGoOnAfterEachInsertionWithinTheSize) {
  struct Case {
    const char *source, *search, *with;
    ULONG size;
    const char* want;
  };
  // "aaa" grows by one with each replacement: size 8 has room for all three, size 5 for one only.
  // The empty search shows the plain cut to size - 1 characters.
  for (const Case& k : {Case{"aaa", "a", "aa", 8, "aaaaaa"}, Case{"aaa", "a", "aa", 5, "aaaa"},
                        Case{"x-y-z", "-", "", 10, "xyz"}, Case{"abcdef", "", "q", 4, "abc"},
                        Case{"one two", "two", "three", 20, "one three"}}) {
    char out[32];
    // Filled with a visible character, so a missing terminator would show in the comparison.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(CngChar(k.source, k.search, k.with, out, k.size), out);
    EXPECT_STREQ(out, k.want) << k.source << " " << k.size;
  }
}

TEST(StringHelpers, LocationMapKeepsWithinTheArray) {
  ULONG positions[4] = {9, 9, 9, 9};
  EXPECT_EQ(MakeLocationMap("a,b,c", ',', positions, 1), 1u);
  EXPECT_EQ(positions[0], 1u);
  // The 9 is still there, so nothing was written past the one allowed entry.
  EXPECT_EQ(positions[1], 9u);
  EXPECT_EQ(MakeLocationMap("a,b,c", ',', positions, 4), 2u);
  EXPECT_EQ(positions[1], 3u);
}

TEST(StringHelpers, CopiesAndConversions) {
  // Two elements back to back: length 3 with "abc", then length 0. The first ends at offset 7,
  // where the second starts, and that one is just its 4 length bytes and ends at 11.
  const unsigned char element[] = {3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0};
  char* text = nullptr;
  EXPECT_EQ(ConvertBStr(element, &text), element + 7);
  EXPECT_STREQ(text, "abc");
  i_free(text);
  EXPECT_EQ(ConvertBStr(element + 7, &text), element + 11);
  EXPECT_EQ(text, nullptr);

  char* copy = GenCopyIMalloc("copy");
  EXPECT_STREQ(copy, "copy");
  i_free(copy);
  EXPECT_EQ(GenTcsConvert(nullptr), nullptr);

  // "é" (two UTF-8 bytes) is one UTF-16 unit, never two sign-extended ones.
  char16_t* wide = GenMarshalWideString("A\xC3\xA9z");
  ASSERT_TRUE(wide);
  EXPECT_EQ(std::u16string(wide), u"A\u00E9z");
  i_free(wide);
}

}  // namespace
}  // namespace ondrel
