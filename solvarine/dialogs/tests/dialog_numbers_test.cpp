/*
 * Checks how ReadDialogFloat and ReadDialogUInt turn dialog text into numbers, each with its own
 * table of inputs. A number followed by other text still reads, so "1e" gives 1 and " +4z" gives
 * 4, while text without a leading number or with a value out of range is refused.
 */
#include "solvarine/dialogs/dialog_numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(DialogNumbersTest, FloatsReadTheLeadingDecimalOnly) {
  struct Case {
    const char* text;
    bool read;
    float value;
  } cases[] = {{" 0.5", true, 0.5f},   {"-2e3x", true, -2000.0f}, {"1e", true, 1.0f},      {".25", true, 0.25f},
               {"+7.", true, 7.0f},    {"nan", false, 0},        {"inf", false, 0},       {"0x10", true, 0.0f},
               {"", false, 0},         {".", false, 0},          {"1e39", false, 0},      {"abc", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No case expects -1, so a call that returns true without storing a number fails.
    float value = -1;
    EXPECT_EQ(ReadDialogFloat(c.text, value), c.read);
    if (c.read) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(DialogNumbersTest, UnsignedsRefuseSignsAndOverflow) {
  struct Case {
    const char* text;
    bool read;
    unsigned value;
  } cases[] = {{"12", true, 12},   {" +4z", true, 4},      {"-1", false, 0},         {"4294967295", true, 4294967295u},
               {"4294967296", false, 0}, {"x", false, 0}, {"", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    unsigned value = 99;
    EXPECT_EQ(ReadDialogUInt(c.text, value), c.read);
    if (c.read) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
