/*
 * Checks how MvDC sets, copies and archives its fields, using memory DCs that the tests delete
 * themselves.
 */
#include "grafon/drawing/mv_dc.h"

#include <gtest/gtest.h>

namespace {

// Reads the i-th little-endian word; the top byte is widened first, since shifting it as an int
// could reach the sign bit.
uint32_t word(const unsigned char* b, int i) {
  return b[4 * i] | (b[4 * i + 1] << 8) | (b[4 * i + 2] << 16) | (uint32_t(b[4 * i + 3]) << 24);
}

TEST(MvDC, NewAndClearedArchiveAsWindowTypeAndHandle) {
  MvDC dc;
  EXPECT_EQ(MvDC::GetArchiveSize(), 8u);
  // A null buffer makes Archive allocate one, which has to go back through FreeArchive.
  unsigned char* a = dc.Archive(nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(word(a, 0), 3u);
  EXPECT_EQ(word(a, 1), 0u);
  MvDC::FreeArchive(a);

  HDC h = CreateCompatibleDC(0);
  dc.Set(0, h, 0);
  unsigned char buf[8];
  EXPECT_EQ(dc.Archive(buf), buf);
  EXPECT_EQ(word(buf, 0), 3u);
  EXPECT_EQ(word(buf, 1), h);
  dc.SetType(DC_PRINTER);
  dc.Archive(buf);
  EXPECT_EQ(word(buf, 0), 1u);
  dc.Clear();
  EXPECT_EQ(dc.GetType(), DC_WINDOW);
  EXPECT_EQ(dc.GetHDC(), 0u);
  DeleteDC(h);
}

TEST(MvDC, AssignmentAndCompatibleCopyKeepTheFields) {
  HDC h = CreateCompatibleDC(0);
  MvDC a;
  a.Set(0, h, 1);
  a.SetType(DC_PRINTER);
  a.SetExtent({0, 0, 100, 200});
  a.SetMorePages(false);
  MvDC b;
  EXPECT_EQ(b.GetMorePages(), MORE_PAGES_UNSET);
  b = a;
  EXPECT_EQ(b.GetMorePages(), NO_MORE_PAGES) << "assignment carries the more-pages state";
  EXPECT_EQ(MvDC(a).GetMorePages(), NO_MORE_PAGES);
  EXPECT_EQ(b.GetHDC(), h);
  EXPECT_EQ(b.GetType(), DC_PRINTER);
  EXPECT_EQ(b.GetExtent().bottom, 200);
  EXPECT_EQ(b.GetBindFlag(), 1);
  MvDC mem;
  ASSERT_TRUE(mem.CreateCompatible(a));
  // A second DC was made while the type came across, so both handles need deleting.
  EXPECT_NE(mem.GetHDC(), h);
  EXPECT_EQ(mem.GetType(), DC_PRINTER);
  DeleteDC(mem.GetHDC());
  DeleteDC(h);
}

}  // namespace
