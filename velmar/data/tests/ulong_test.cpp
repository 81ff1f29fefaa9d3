/*
 * Checks that a Ulong starts at zero, changes through ValuePtr, and archives to no block,
 * resetting size to 0.
 */
#include "velmar/data/ulong.h"

#include <gtest/gtest.h>

namespace {

TEST(Ulong, HoldsItsNumberAndIsNeverArchived) {
  Ulong n(7);
  EXPECT_EQ(n.GetType(), DT_Ulong);
  EXPECT_EQ(n.Get(), 7u);
  EXPECT_EQ(Ulong().Get(), 0u);
  *n.ValuePtr() = 9;
  EXPECT_EQ(n.Get(), 9u);
  ULONG size = 99;
  EXPECT_EQ(n.Archive(size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(n.isValid());
}

}  // namespace
