/*
 * Runs tables of texts through ReadDecimalText for float, double and unsigned. Each row names a
 * text, whether a number should be read from it and which; expectReads checks both, and also that
 * a refused text leaves the target untouched.
 */
#include "platform/kernel/decimal_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// The value counts only where read is true; the refused rows hold 0 as a filler.
template <class T>
struct Case {
  const char* text;
  bool read;
  T value;
};

template <class T>
void expectReads(const Case<T>& c) {
  SCOPED_TRACE(c.text);
  // No row expects 99, so a write made despite a refusal shows up.
  T value = T(99);
  EXPECT_EQ(ReadDecimalText(c.text, &value), c.read);
  EXPECT_EQ(value, c.read ? c.value : T(99)) << "a text that is no number leaves the value";
}

TEST(DecimalTextTest, FloatsReadTheLeadingDecimalOnly) {
  // Reading stops where the text no longer continues a decimal number: "0x10" gives 0, and "1e"
  // gives 1 because an exponent needs digits. Values too large for a float are refused, while
  // those too small become zero.
  const Case<float> cases[] = {
      {" 0.5", true, 0.5f},       {"-2e3x", true, -2000.0f},    {"1e", true, 1.0f},           {".25", true, 0.25f},
      {"+7.", true, 7.0f},        {"\t-1.5E+2", true, -150.0f}, {"0x10", true, 0.0f},         {"3x", true, 3.0f},
      {"nan", false, 0},          {"inf", false, 0},            {"-INF", false, 0},           {"", false, 0},
      {".", false, 0},            {"-", false, 0},              {"e5", false, 0},             {"abc", false, 0},
      {"1e39", false, 0},         {"-1e39", false, 0},          {"3.4028235e38", true, FLT_MAX},
      {"1e-50", true, 0.0f},      {"-1e-50", true, -0.0f},      {"1e-400", true, 0.0f}};
  for (const auto& c : cases) expectReads(c);
  float tiny = 0;
  ASSERT_TRUE(ReadDecimalText("-1e-50", &tiny));
  // -0.0f equals 0.0f in the table's comparison, so the sign of the zero needs a check of its own.
  EXPECT_TRUE(std::signbit(tiny));
  EXPECT_FALSE(ReadDecimalText(nullptr, &tiny));
}

TEST(DecimalTextTest, DoublesTakeTheirOwnRange) {
  // 1e39 is refused as a float but fits a double, whose own limit lies below 1e309.
  const Case<double> cases[] = {{"1e39", true, 1e39},  {"2.5", true, 2.5},    {"1e309", false, 0},
                                {"nan(1)", false, 0},  {"1e-400", true, 0.0}, {"0.1", true, 0.1}};
  for (const auto& c : cases) expectReads(c);
}

TEST(DecimalTextTest, UnsignedsRefuseMinusSignsFractionsAreLeftAndOverflowIsNone) {
  // 4294967295 is the largest 32-bit value, and one more is refused instead of wrapping to 0.
  // "2.9" gives 2 and "1e3" gives 1, since only the leading digits count.
  const Case<unsigned> cases[] = {{"12", true, 12},        {" +4z", true, 4},   {"-1", false, 0},
                                  {"4294967295", true, 4294967295u},          {"4294967296", false, 0},
                                  {"99999999999999999999", false, 0},         {"x", false, 0},
                                  {"", false, 0},          {"+", false, 0},     {"2.9", true, 2},
                                  {"1e3", true, 1},        {"+-3", false, 0}};
  for (const auto& c : cases) expectReads(c);
  unsigned v = 0;
  EXPECT_FALSE(ReadDecimalText(nullptr, &v));
}

}  // namespace
