/*
 * Pins the exact text produced for a double and the way two such texts are aligned and compared.
 * The strings are heap arrays: the caller releases them with delete[], and normalizing rewrites
 * them in place.
 */
#include "ondrel/plot/digit_strings.h"

#include <gtest/gtest.h>

#include <string>

namespace ondrel {
namespace {

std::string digits(double x) {
  char* s = ConstructDigitString(x);
  std::string out = s;
  delete[] s;
  return out;
}

// The fraction digit outranks the limit: fourteen whole digits plus ".0" make sixteen characters.
TEST(DigitStrings, FifteenCharactersAtMostWithOneFractionDigitKept) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {
      {0, "0.0"},
      {100, "100.0"},
      {3.14159, "3.14159"},
      {0.35, "0.35"},  // not 0.3499999999999, the double's own digits
      {1.0 / 3, "0.3333333333333"},
      {123456.789, "123456.789"},
      {12345678901234.0, "12345678901234.0"},
      {2.0 / 3, "0.6666666666667"},
  };
  for (const Case& c : cases) EXPECT_EQ(digits(c.x), c.text) << c.x;
  EXPECT_EQ(std::string(digits(1.0 / 3)).size(), 15u);
}

// The position is the first differing index, or the length when the texts are equal.
TEST(DigitStrings, NormalizedToOnePointAndLengthThenCompared) {
  char* a = ConstructDigitString(1.5);
  char* b = ConstructDigitString(12.25);
  NormalizeDigitStrings(a, b);
  EXPECT_STREQ(a, "01.50");
  EXPECT_STREQ(b, "12.25");
  EXPECT_EQ(GetDigitStringVariationStartPosition(a, b), 0);
  delete[] a;
  delete[] b;
  EXPECT_EQ(GetDigitStringVariationStartPosition("12.50", "12.25"), 3);
  EXPECT_EQ(GetDigitStringVariationStartPosition("12.5", "12.5"), 4);
}

}  // namespace
}  // namespace ondrel
