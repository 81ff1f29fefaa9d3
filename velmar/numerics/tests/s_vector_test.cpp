/*
 * Checks that a vector can show fewer elements than its buffer holds without losing the rest.
 * LimitSize lowers only the visible count, and Resize brings the hidden elements back. Archive and
 * Restore carry both counts and the whole buffer, while Copy takes just the visible elements.
 */
#include "velmar/numerics/s_vector.h"

#include <cstring>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace {

class SVectorTest : public numtest::NumericTest {};

TEST_F(SVectorTest, ArchivesTheFullBufferBehindTheLimitedCount) {
  SVector v(4, 0);
  for (INT i = 1; i <= 4; ++i) v[i] = static_cast<float>(i * 10);
  ASSERT_TRUE(v.LimitSize(2));
  EXPECT_EQ(v.Size(), 2u);
  EXPECT_FALSE(v.LimitSize(5));
  ULONG size = 0;
  unsigned char* block = v.Archive(size);
  ASSERT_NE(block, nullptr);
  // A 4-byte limited count, a 12-byte header and four floats of 4 bytes: hidden elements are
  // archived too.
  EXPECT_EQ(size, 4u + 12u + 16u);
  EXPECT_EQ(v.GetArchiveSize(), size);
  EXPECT_EQ(v.Size(), 2u);
  ULONG words[4];
  std::memcpy(words, block, 16);
  EXPECT_EQ(words[0], 2u);  // limited count
  EXPECT_EQ(words[1], 4u);  // the buffer's own count
  EXPECT_EQ(words[2], 1u);  // base index

  SVector back;
  BoundedReader in(block, size);
  ASSERT_TRUE(back.Restore(in));
  EXPECT_EQ(back.Size(), 2u);
  EXPECT_EQ(back.FullSize(), 4u);
  EXPECT_TRUE(back.Resize(4));
  EXPECT_EQ(back[4], 40.0f);

  // A limited count of 9 over a buffer of 4 is inconsistent; the restore must fail without
  // consuming any of the reader's bytes.
  std::memcpy(block, "\x09\0\0\0", 4);
  BoundedReader bad(block, size);
  EXPECT_FALSE(back.Restore(bad));
  EXPECT_EQ(bad.Left(), size);
  EXPECT_EQ(testkit::TakeError(), 10192u);
  v.FreeArchive(block);
}

TEST_F(SVectorTest, ResizeStartsFromTheFullCountAndCopyTakesTheCurrentOne) {
  SVector v(3, 0);
  v[3] = 5;
  v.LimitSize(1);
  ASSERT_TRUE(v.Resize(3));
  EXPECT_EQ(v[3], 5.0f);
  v.LimitSize(2);
  SVector w;
  w.Copy(v);
  EXPECT_EQ(w.Size(), 2u);
  EXPECT_EQ(w.FullSize(), 2u);
}

}  // namespace
