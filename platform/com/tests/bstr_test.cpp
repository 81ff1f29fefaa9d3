#include "platform/com/bstr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Bstr, KeepsLengthPrefixAndTerminator) {
  const char16_t text[] = u"ab\0cd";
  BSTR b = SysAllocStringLen(text, 5);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 5u);  // an inner zero is part of the text
  EXPECT_EQ(SysStringByteLen(b), 10u);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(b) - 4), 10u);
  EXPECT_EQ(b[5], u'\0');
  BSTR c = SysAllocString(text);
  EXPECT_EQ(SysStringLen(c), 2u);
  ASSERT_TRUE(SysReAllocString(&c, u"longer text"));
  EXPECT_EQ(std::u16string(c, SysStringLen(c)), u"longer text");
  BSTR blank = SysAllocStringLen(nullptr, 3);
  EXPECT_EQ(std::u16string(blank, 3), std::u16string(3, u'\0'));
  EXPECT_EQ(SysStringLen(nullptr), 0u);  // a null text is empty
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  SysFreeString(b);
  SysFreeString(c);
  SysFreeString(blank);
  SysFreeString(nullptr);
}

TEST(Bstr, NonAsciiTextRoundTripsThroughUtf16) {
  // Two-byte, three-byte and four-byte sequences (the last one a surrogate pair).
  const std::string text = "Probe \xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC \xE6\xB8\xA9\xE5\xBA\xA6 \xF0\x9F\x94\xAC";
  BSTR b = platform::BstrFromUtf8(text.c_str());
  ASSERT_NE(b, nullptr);
  std::u16string wide(b, SysStringLen(b));
  EXPECT_EQ(wide, u"Probe \u00E4\u00F6\u00FC \u20AC \u6E29\u5EA6 \U0001F52C");
  EXPECT_EQ(wide.size(), 17u);  // sized from the conversion, not from the 28 bytes
  EXPECT_EQ(platform::BstrToUtf8(b), text);
  SysFreeString(b);
  EXPECT_EQ(platform::BstrToUtf8(nullptr), "");
  EXPECT_EQ(platform::BstrFromUtf8(nullptr), nullptr);
}

TEST(Bstr, IllFormedInputBecomesReplacementCharacters) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"a\x80z", u"a\uFFFDz"},          // stray continuation byte
      {"a\xC3", u"a\uFFFD"},            // cut sequence at the end
      {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(platform::Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
  const char16_t lone[] = {u'x', 0xD800, u'y', 0xDC00};
  EXPECT_EQ(platform::Utf16ToUtf8(lone, 4), "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

}  // namespace
