/*
 * Checks that an id leads to its registered pointer only while it is live and only under the kind
 * it was registered with. Releasing an id makes it permanently stale here, even after another
 * registration follows. Ids that were not handed out resolve to null instead of failing.
 */
#include "platform/kernel/handle_table.h"

#include <gtest/gtest.h>

using platform::HandleKind;

TEST(HandleTable, LiveIdsResolveAndStaleOnesAreRefused) {
  // Two separate objects, so a lookup through the old id that reached the new entry would show.
  int a = 0, b = 0;
  HANDLE ha = platform::HandleRegister(HandleKind::Object, &a);
  ASSERT_NE(ha, 0u);
  ASSERT_NE(ha, INVALID_HANDLE_VALUE);
  EXPECT_EQ(platform::HandleLookup(ha, HandleKind::Object), &a);
  EXPECT_EQ(platform::HandleLookup(ha, HandleKind::Heap), nullptr) << "kind is checked";
  EXPECT_EQ(platform::HandleKindOf(ha), HandleKind::Object);

  ASSERT_TRUE(platform::HandleRelease(ha, HandleKind::Object));
  EXPECT_FALSE(platform::HandleRelease(ha, HandleKind::Object));
  EXPECT_EQ(platform::HandleLookup(ha, HandleKind::Object), nullptr);

  // The freed slot is reused under a new generation: the old id still reaches nothing.
  HANDLE hb = platform::HandleRegister(HandleKind::Object, &b);
  EXPECT_NE(hb, ha);
  EXPECT_EQ(platform::HandleLookup(ha, HandleKind::Object), nullptr);
  EXPECT_EQ(platform::HandleLookup(hb, HandleKind::Object), &b);
  platform::HandleRelease(hb, HandleKind::Object);
}

TEST(HandleTable, NullAndInvalidIdsReachNothing) {
  EXPECT_EQ(platform::HandleLookup(0, HandleKind::Object), nullptr);
  EXPECT_EQ(platform::HandleLookup(INVALID_HANDLE_VALUE, HandleKind::Object), nullptr);
  EXPECT_EQ(platform::HandleLookup(0x12345678, HandleKind::Object), nullptr);
  EXPECT_EQ(platform::HandleKindOf(0), HandleKind::None);
}
