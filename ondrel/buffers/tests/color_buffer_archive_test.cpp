/*
 * Checks the archive's exact layout, its round trip, and two edge cases: no slots, and a total
 * larger than the slot count. Blocks come from Archive or are written by hand, and Restore must
 * also return the position just past them.
 */
#include "ondrel/buffers/color_buffer_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ondrel {
namespace {

// Reads in host order, so the expected values hold on a little-endian host.
ULONG word(const unsigned char* p) {
  ULONG w = 0;
  std::memcpy(&w, p, 4);
  return w;
}

TEST(ColorBufferArchive, ThreeColoursTakeThirtyTwoBytesAndComeBackEqual) {
  ColorBuffer colours(3, 1, 2, 7);
  colours.Add(0x0000FF);
  colours.Add(0x00FF00);
  colours.Add(0xFF0000);
  // 20 header bytes and 3 colours of 4 bytes make 32.
  ASSERT_EQ(GetArchiveSize(colours), 32u);
  ULONG size = 0;
  unsigned char* block = Archive(colours, size);
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(size, 32u);
  EXPECT_EQ((std::vector<ULONG>{word(block), word(block + 4), word(block + 8), word(block + 12), word(block + 16)}),
            (std::vector<ULONG>{3, 1, 2, 3, 7}));
  EXPECT_EQ(word(block + 20), 0x0000FFu);
  // The third colour sits at 20 + 2 * 4 = 28.
  EXPECT_EQ(word(block + 28), 0xFF0000u);

  ColorBuffer* back = nullptr;
  EXPECT_EQ(Restore(back, block), block + 32);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetTotal(), 3u);
  EXPECT_EQ(back->Size(), 3u);
  EXPECT_EQ(back->GetBaseIndex(), 1);
  EXPECT_EQ(back->GetGrowthStep(), 2u);
  EXPECT_EQ(back->GetUserValue(), 7u);
  for (UINT k = 0; k < 3; ++k) EXPECT_EQ((*back)[k], colours[k]) << k;
  back->Shake();
  FreeArchive(block);
}

TEST(ColorBufferArchive, AnEmptyBufferIsTheHeaderAlone) {
  ColorBuffer empty(0, 0, 1, 0);
  ULONG size = 0;
  unsigned char* block = Archive(empty, size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 20u);
  ColorBuffer* back = nullptr;
  EXPECT_EQ(Restore(back, block), block + 20);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetTotal(), 0u);
  back->Shake();
  FreeArchive(block);
}

TEST(ColorBufferArchive, ATotalBeyondTheSlotsIsCutToThem) {
  // One slot, base 0, step 1, a stated total of 9, setting 0, then the bytes 11 22 33 00, which
  // read as 0x332211.
  unsigned char block[24] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0};
  ColorBuffer* back = nullptr;
  EXPECT_EQ(Restore(back, block), block + 24);
  EXPECT_EQ(back->GetTotal(), 1u);
  EXPECT_EQ((*back)[5], 0x332211u);
  back->Shake();
}

}  // namespace
}  // namespace ondrel
