/*
 * Takes events through the archive block and back, checking the byte layout as well as the
 * restored values.
 */
#include "ondrel/views/mv_event.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ondrel {
namespace {

TEST(MvEvent, ArchivesToFourLittleEndianWordsAndRestores) {
  MvEvent e(513, 8, MvPoint(10, 20));
  ULONG size = 0;
  unsigned char* block = e.Archive(size);
  ASSERT_EQ(size, 16u);
  // The words run x, y, key state, message; 513 is 0x201, so its bytes are 1, 2, 0, 0.
  const unsigned char expected[16] = {10, 0, 0, 0, 20, 0, 0, 0, 8, 0, 0, 0, 1, 2, 0, 0};
  EXPECT_EQ(0, std::memcmp(block, expected, 16));
  MvEvent back;
  EXPECT_EQ(back.Restore(block), block + 16);
  EXPECT_EQ(back.GetMessage(), 513u);
  EXPECT_EQ(back.GetKeyState(), 8u);
  EXPECT_EQ(back.GetPoint(), MvPoint(10, 20));
  MvEvent::FreeArchive(block);

  MvEvent negative(512, 0, MvPoint(-3, -70000));
  block = negative.Archive();
  back.Restore(block);
  EXPECT_EQ(back.GetPoint(), MvPoint(-3, -70000));
  MvEvent::FreeArchive(block);
}

}  // namespace
}  // namespace ondrel
