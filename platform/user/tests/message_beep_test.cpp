/*
 * Tests that a beep can be made to fail after a set number of calls, and that failed calls are
 * counted too.
 */
#include "platform/user/message_beep.h"

#include <gtest/gtest.h>

TEST(MessageBeep, CountsEveryCallAndFailsWhenATestAsks) {
  ULONG before = platform::MessageBeepCalls();
  EXPECT_TRUE(MessageBeep(0));
  platform::FailMessageBeepsAfter(1);
  EXPECT_TRUE(MessageBeep(MB_SIMPLEBEEP));
  EXPECT_FALSE(MessageBeep(0));
  EXPECT_FALSE(MessageBeep(0));
  // A negative limit lifts the failure again, so later beeps succeed.
  platform::FailMessageBeepsAfter(-1);
  EXPECT_TRUE(MessageBeep(0));
  EXPECT_EQ(platform::MessageBeepCalls() - before, 5u);
}
