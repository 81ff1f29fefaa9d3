/*
 * Checks how an append buffer grows, answers reads by offset and lays out its blocks.
 */
#include "shared/char_buff.h"

#include "shared/tests/record_bytes.h"
#include "testing/declared_error_test.h"

namespace {

class CharBuffTest : public testkit::DeclaredErrorTest {};

TEST_F(CharBuffTest, GrowsByTheAverageAppendTimesTheAppends) {
  CharBuff* b = new CharBuff;
  EXPECT_FALSE(b->Append(nullptr, 3));
  EXPECT_TRUE(b->Append("x", 0));
  ASSERT_TRUE(b->Append("0123456789", 10));
  EXPECT_EQ(b->m_uCapacity, 10u);
  ASSERT_TRUE(b->Append("abcdefghij", 10));
  // Ten more than before is needed, but the average append of 10 times 2 appends is added: 10 + 20
  // = 30.
  EXPECT_EQ(b->m_uCapacity, 30u);
  EXPECT_EQ(b->m_uAppendCount, 2u);
  ULONG left;
  const char* at = b->Ref(15, left);
  EXPECT_EQ(std::string(at, left), "fghij");
  EXPECT_EQ(b->Ref(20, left), nullptr);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(b->SizeOfBlock(b, 0), 16u);
  EXPECT_EQ(BlockBytes(b, 1).size(), 20u);
  b->ShakeTag();
}

}  // namespace
