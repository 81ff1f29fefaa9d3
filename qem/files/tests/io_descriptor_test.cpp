/*
 * Checks the list of file formats that an IoDescriptor holds and the global memory block it is
 * packed into and restored from. The tests read the block's bytes at fixed offsets, so the layout
 * itself is pinned and not just the round trip. Damaged blocks must be refused with an error and
 * leave the target as it was.
 */
#include "qem/files/io_descriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "testing/declared_error_test.h"

namespace {

class IoDescriptorTest : public testkit::DeclaredErrorTest {};

std::vector<unsigned char> bytesOf(HGLOBAL block) {
  const auto* p = static_cast<const unsigned char*>(GlobalLock(block));
  std::vector<unsigned char> out(p, p + GlobalSize(block));
  GlobalUnlock(block);
  return out;
}

HGLOBAL blockOf(const std::vector<unsigned char>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  return block;
}

// Copies the four bytes because words after the texts, such as the code at offset 45, are not
// aligned.
uint32_t wordAt(const std::vector<unsigned char>& b, size_t at) {
  uint32_t w;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

TEST_F(IoDescriptorTest, StartsLoadableAndHoldsAtMostTenFormats) {
  IoDescriptor io(3);
  EXPECT_EQ(io.Size(), 3u);
  EXPECT_TRUE(io.GetLoadFlag());
  EXPECT_FALSE(io.GetSaveFlag());
  EXPECT_EQ(io[0].saveable, 1u);
  // Asking for eleven formats gives the maximum instead of failing.
  EXPECT_EQ(IoDescriptor(11).Size(), kIoMaxEntries);
}

TEST_F(IoDescriptorTest, BlockRoundTrip) {
  IoDescriptor io(2);
  io[0].filter.Set("Projects (*.slv)|*.slv|");
  io[0].extension.Set("slv");
  io[0].code = 100;
  io[0].saveable = 0;
  io[1].filter.Set("Text|*.txt|");
  io[1].extension.Set("txt");
  io[1].code = 210;
  io.SetSubType(2);
  io.SetLoadFlag(false);
  io.SetSaveFlag(true);
  io.SetThirdFlag(true);
  HGLOBAL block = io.GlobalArchive();
  ASSERT_TRUE(block);
  std::vector<unsigned char> b = bytesOf(block);
  // A fixed part of 17 bytes, then per format both texts plus 7: two NULs, a four-byte code and
  // one saveable byte. That makes 17 + 33 + 21 = 71.
  size_t total = 17 + (23 + 3 + 7) + (11 + 3 + 7);
  ASSERT_EQ(b.size(), total);
  EXPECT_EQ(wordAt(b, 0), total);
  EXPECT_EQ(wordAt(b, 4), 2u);
  EXPECT_EQ(wordAt(b, 8), 2u);
  EXPECT_EQ(b[12], 0x03);  // save and third, not load
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[17])), "Projects (*.slv)|*.slv|");
  // The filter with its NUL takes 24 bytes and the extension 4, so the code starts at 45 and the
  // saveable byte follows at 49.
  EXPECT_EQ(wordAt(b, 17 + 24 + 4), 100u);
  EXPECT_EQ(b[17 + 24 + 4 + 4], 0);

  IoDescriptor back(0);
  ASSERT_TRUE(back.GlobalRestore(block));
  GlobalFree(block);
  EXPECT_EQ(back.Size(), 2u);
  EXPECT_EQ(back.GetSubType(), 2u);
  EXPECT_FALSE(back.GetLoadFlag());
  EXPECT_TRUE(back.GetSaveFlag());
  EXPECT_TRUE(back.GetThirdFlag());
  EXPECT_STREQ(back[0].filter.Text(), "Projects (*.slv)|*.slv|");
  EXPECT_STREQ(back[1].extension.Text(), "txt");
  EXPECT_EQ(back[1].code, 210u);
  EXPECT_EQ(back[0].saveable, 0u);
  EXPECT_EQ(back[1].saveable, 1u);
}

TEST_F(IoDescriptorTest, BadBlocksLeaveTheDescriptorUnchanged) {
  IoDescriptor source(1);
  source[0].filter.Set("A|*.a|");
  source[0].extension.Set("a");
  HGLOBAL good = source.GlobalArchive();
  std::vector<unsigned char> bytes = bytesOf(good);
  GlobalFree(good);
  // Each case overwrites one word of a good 31-byte block that holds a single format.
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
  } cases[] = {
      {"count 11", 4, 11},
      {"count beyond the entries", 4, 2},
      {"total short", 0, uint32_t(bytes.size() - 1)},
      {"total beyond the block", 0, uint32_t(bytes.size() + 1)},
      {"filter without its NUL", 17 + 6, 0x41414141},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bad = bytes;
    std::memcpy(bad.data() + c.offset, &c.value, 4);
    // The filter's six characters fill offsets 17 to 22, so the overwritten word starts on its
    // NUL. Cutting the block to 27 bytes and correcting the total leaves the missing NUL as the
    // only fault.
    if (c.offset == 23) {  // the filter text runs to the end of the block
      uint32_t n = 17 + 6 + 4;
      bad.resize(n);
      std::memcpy(bad.data(), &n, 4);
    }
    HGLOBAL block = blockOf(bad);
    IoDescriptor target(1);
    // Contents unlike the block's, so that even a partly applied restore would show.
    target[0].filter.Set("kept");
    target.SetSubType(7);
    EXPECT_FALSE(target.GlobalRestore(block)) << c.what;
    EXPECT_EQ(testkit::TakeError(), kIoErrBlock) << c.what;
    EXPECT_STREQ(target[0].filter.Text(), "kept") << c.what;
    EXPECT_EQ(target.Size(), 1u) << c.what;
    EXPECT_EQ(target.GetSubType(), 7u) << c.what;
    GlobalFree(block);
  }
}

}  // namespace
