/*
 * Puts both name functions through the same checks, first with ample room and then with one
 * character.
 */
#include "platform/kernel/computer_name.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ComputerName, NamesFitOrAskForTheLengthTheyNeed) {
  for (auto get : {GetComputerName, GetUserName}) {
    char name[512];
    DWORD size = sizeof name;
    ASSERT_TRUE(get(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_GT(size, 0u);

    char small[1];
    DWORD tooShort = 1;
    EXPECT_FALSE(get(small, &tooShort));
    // The size asked for counts the terminator, unlike the length answered on success.
    EXPECT_EQ(tooShort, size + 1);
  }
}

}  // namespace
