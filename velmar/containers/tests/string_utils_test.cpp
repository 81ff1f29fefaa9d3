/*
 * Checks free functions on C strings: wildcard matching, justification, editing, searching, word
 * and column handling, sort values and number text. Many of them write to a buffer supplied by the
 * caller, so each test provides one large enough and compares its contents. Others return new
 * arrays that the caller must release with delete[], as with the column widths and digit strings.
 * Tables of cases cover the edges, such as positions outside the text, widths too small and
 * characters that do not occur.
 */
#include "velmar/containers/string_utils.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Only * is a wildcard, standing for any run including an empty one; ? is an ordinary character
// and case counts. The parts around a * may not overlap, so "ab*ba" needs two separate b's and
// refuses "aba".
TEST(StringUtils, PatternMatch) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"a*", "abc", true},        {"*c", "ab", false},       {"a*b*c", "axxbyyc", true},
      {"*a*b*", "xxbxa", false},  {"*", "", true},           {"abc", "abc", true},
      {"abc", "abd", false},      {"a?c", "abc", false},     {"*b*b", "xb", false},
      {"ab*ba", "aba", false},    {"a**c", "ac", true},      {"*.*", "a.b", true},
      {"A*", "abc", false},       {"*", "anything", true},   {"", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PatternMatch(c.pattern, c.text), c.match) << c.pattern << " / " << c.text;
}

// Unlike PatternMatch, this treats the extension separately: "*." takes names without one, ".dat"
// works like "*.dat", and an empty pattern takes everything. A dot in a directory name is no
// extension, so "dir.v1\\data" has none.
TEST(StringUtils, TemplateMatch) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.txt", "Notes.TXT", false}, {"*.txt", "notes.txt", true}, {"*", "data.dat", true},
      {"*.", "README", true},        {"*.", "a.b", false},         {".dat", "x.dat", true},
      {"", "x.dat", true},           {"d*", "dir.v1\\data", true}, {"*.v1", "dir.v1\\data", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TemplateMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(StringUtils, Justification) {
  char out[300];
  struct Case {
    void (*fn)(const char*, int, char*);
    const char* s;
    int width;
    const char* result;
  } cases[] = {
      {RJustify, " ab ", 4, "  ab"}, {CJustify, "ab", 5, " ab  "}, {LJustify, " ab", 4, "ab  "},
      {RJustify, "abcdef", 3, "abc"}, {CJustify, "abc", 4, "abc "}, {LJustify, "abc", -1, ""},
      {PrepItem, "ab", 5, " ab  "},  {PrepItem, "abcdef", 4, " abc"},
  };
  // Outer blanks are dropped before padding. When centering leaves an odd number of blanks, the
  // extra one goes to the right: "ab" in 5 gets one before and two after. Text that is too long is
  // cut, and a negative width gives an empty string. PrepItem puts one blank in front and counts
  // it in the width.
  for (const Case& c : cases) {
    c.fn(c.s, c.width, out);
    EXPECT_STREQ(out, c.result) << c.s << " " << c.width;
  }
  // The width is capped at kStrShortLimit, so out must hold that many characters and the
  // terminator.
  LJustify("x", 1000, out);
  EXPECT_EQ(std::string(out).size(), size_t(kStrShortLimit));
}

TEST(StringUtils, Editing) {
  char out[300];
  // Position 4 lies past the end of "ab", so the gap is filled with blanks. Insert, by contrast,
  // ignores a position past the end.
  OverWrite("ab", "X", 4, out);
  EXPECT_STREQ(out, "ab  X");
  OverWrite("abcdef", "XY", 2, out);
  EXPECT_STREQ(out, "abXYef");
  Delete("abcdef", 2, 2, out);
  EXPECT_STREQ(out, "abef");
  Delete("abcdef", 4, 10, out);
  EXPECT_STREQ(out, "abcd");
  Delete("abc", 3, 1, out);
  EXPECT_STREQ(out, "abc");
  Insert("abc", "XY", 1, out);
  EXPECT_STREQ(out, "aXYbc");
  Insert("abc", "XY", 4, out);
  EXPECT_STREQ(out, "abc");
  // Both positions are inclusive and are clipped to the text, so -2 to 2 becomes 0 to 2.
  PosCopy("abcdef", -2, 2, out);
  EXPECT_STREQ(out, "abc");
  PosCopy("abcdef", 3, 99, out);
  EXPECT_STREQ(out, "def");
  PosCopy("abcdef", 3, 2, out);
  EXPECT_STREQ(out, "");
  CharStr('-', 3, out);
  EXPECT_STREQ(out, "---");

  char s[16] = "  a b  ";
  // Source and destination may be the same buffer.
  EXPECT_STREQ(StrTrim(s, s), "a b");
  char t[16] = "ab";
  // 5 is the length to reach, and the result is the number of characters added.
  EXPECT_EQ(ExtendWithChars(t, 5, '.'), 3);
  EXPECT_STREQ(t, "ab...");
  char rn[16] = "line\r\n";
  EXPECT_TRUE(StripTrailingRN(rn));
  EXPECT_FALSE(StripTrailingRN(rn));
  char blanks[16] = "xy   ";
  EXPECT_EQ(StripTrailingBlanks(blanks), 3);
  char zeros[16] = "007";
  EXPECT_EQ(StripLeadingChars(zeros, '0'), 2);
  EXPECT_STREQ(zeros, "7");
  char mixed[16] = "aZ\xE9q";
  StrToUpper(mixed);
  EXPECT_STREQ(mixed, "AZ\xE9Q");  // bytes above 0x7F are not letters here
}

TEST(StringUtils, PositionsAndScans) {
  EXPECT_EQ(Pos("b", "abcb"), 1);
  EXPECT_EQ(RevPos("b", "abcb"), 3);
  EXPECT_EQ(Pos("", "abc"), -1);
  EXPECT_EQ(RevPos("abcd", "abc"), -1);
  EXPECT_EQ(ScanUInt("123abc"), 123u);
  EXPECT_EQ(ScanUInt("abc"), 0u);
  const char* list = "a,b,c";
  // Occurrences count from 1, so the second comma is at index 3 and asking for number 0 finds
  // nothing.
  EXPECT_EQ(strnchr(list, 2, ','), list + 3);
  EXPECT_EQ(strnchr(list, 3, ','), nullptr);
  EXPECT_EQ(strnchr(list, 0, ','), nullptr);
  EXPECT_EQ(ConsecutiveChars('x', "axxxb", 1, 1), 3);
  // With a step of -2 the scan visits indices 4, 2 and 0.
  EXPECT_EQ(ConsecutiveChars('x', "xaxax", 4, -2), 3);
  EXPECT_EQ(ConsecutiveChars('x', "axxxb", 1, 0), 1);  // a step of 0 must not hang
  EXPECT_EQ(ConsecutiveChars('x', "ax", 9, 1), 0);
  const BYTE data[] = {1, 2, 3};
  EXPECT_EQ(FindByte(3, data, 3), 2u);
  EXPECT_EQ(FindByte(9, data, 3), 0xFFFFFFFFu);
  UINT at[2];
  // The text has dots at 1, 3 and 5, but only as many positions are stored and counted as the
  // array holds.
  EXPECT_EQ(CharPositions("a.b.c.d", '.', at, 2), 2u);
  EXPECT_EQ(at[1], 3u);
  char out[32];
  EXPECT_STREQ(strcpyc(out, "key=value", '='), "key");
  EXPECT_STREQ(strccpy(out, "key=value", '='), "value");
  EXPECT_STREQ(strccpy(out, "key", '='), "");
}

TEST(StringUtils, WordsAndColumns) {
  // A run of delimiters separates words only once, so ",," adds no empty word.
  EXPECT_EQ(WordCount("  one, two,,three ", " ,"), 3);
  char out[32] = "untouched";
  EXPECT_FALSE(GetWord("one two", 3, out, " "));
  EXPECT_STREQ(out, "untouched");
  EXPECT_TRUE(GetWord("one two", 2, out, " "));
  EXPECT_STREQ(out, "two");
  EXPECT_STREQ(GetWordWithString("alpha beta-gamma delta", "ta-g", " "), "beta-gamma");
  EXPECT_EQ(GetWordWithString("alpha", "x", " "), nullptr);

  int* widths = nullptr;
  // Starting from a null pointer, the calls build an array with the number of columns in widths[0]
  // and the widest text of each column behind it. The first row gives 2 and 1; the second brings a
  // third column and raises the second width to 3.
  BuildColSpaces("ab,c", &widths, ',');
  BuildColSpaces("a,cde,f", &widths, ',');
  ASSERT_EQ(widths[0], 3);
  EXPECT_EQ(widths[1], 2);
  EXPECT_EQ(widths[2], 3);
  EXPECT_EQ(widths[3], 1);
  // Each column but the last is filled to its width plus the gap of 1: "a" takes 2 + 1 places and
  // "cde" 3 + 1. Missing columns are filled too, so "ab" alone comes out 8 characters long.
  EXPECT_STREQ(ExpandColSpaces("a,cde,f", widths, 1, '.', ','), "a..cde.f");
  EXPECT_STREQ(ExpandColSpaces("ab", widths, 1, ' ', ','), "ab      ");
  delete[] widths;

  char base[32], ext[32];
  EXPECT_STREQ(FnParse("dir.x\\name.tar.gz", base, ext), "gz");
  EXPECT_STREQ(base, "dir.x\\name.tar");
  FnParse("dir.x/name", base, ext);
  EXPECT_STREQ(base, "dir.x/name");
  EXPECT_STREQ(ext, "");
}

TEST(StringUtils, SortValuesOrderCharacters) {
  // A letter's value is 71000 times its place in the alphabet, plus 1 for lower case, so 'a' and
  // 'A' sort side by side before 'B'. A digit gets 70000 plus its code: '7' is 55, giving 70055.
  // Control characters sort like a blank.
  EXPECT_EQ(AlphaNumericExpansion('a'), 71001u);
  EXPECT_EQ(AlphaNumericExpansion('B'), 142000u);
  EXPECT_EQ(AlphaNumericExpansion('7'), 70055u);
  EXPECT_EQ(AlphaNumericExpansion(' '), 32u);
  EXPECT_EQ(AlphaNumericExpansion('\x1F'), 32u);
  EXPECT_EQ(AlphaNumericExpansion('\xFF'), 0u);
  const char order[] = {' ', '!', '0', '9', 'A', 'a', 'B', 'b', 'Z', 'z', '\x80', '\xFE'};
  for (size_t k = 0; k + 1 < sizeof order; ++k)
    EXPECT_LT(AlphaNumericExpansion(order[k]), AlphaNumericExpansion(order[k + 1])) << k;
}

TEST(StringUtils, DigitStrings) {
  struct Case {
    float x;
    const char* text;
  } cases[] = {{3.14159265f, "3.14159"}, {100.0f, "100.0"}, {0.5f, "0.5"},
               {12345678.0f, "12345678.0"}, {0.0f, "0.0"}, {0.1f, "0.1"}, {-2.5f, "-2.5"}};
  // The text keeps at least one decimal, so 100 gives "100.0", and rounding hides the binary tail
  // of values such as 0.1f.
  for (const Case& c : cases) {
    char* s = ConstructDigitString(c.x);
    EXPECT_STREQ(s, c.text) << c.x;
    delete[] s;
  }
  char* inf = ConstructDigitString(std::numeric_limits<float>::infinity());  // must return, not loop
  EXPECT_STREQ(inf, "inf");
  delete[] inf;

  char* a = ConstructDigitString(1.5f);
  char* b = ConstructDigitString(12.25f);
  // Zeros are added in front and behind until the decimal points line up and both texts have the
  // same length.
  NormalizeDigitStrings(a, b);
  EXPECT_STREQ(a, "01.50");
  EXPECT_STREQ(b, "12.25");
  EXPECT_EQ(GetDigitStringVariationStartPosition(a, b), 0);
  // The result is the first position where the texts differ, here '5' against '2' at 3. For equal
  // texts it is their length.
  EXPECT_EQ(GetDigitStringVariationStartPosition("12.50", "12.25"), 3);
  EXPECT_EQ(GetDigitStringVariationStartPosition("12.5", "12.5"), 4);
  delete[] a;
  delete[] b;
}

}  // namespace
