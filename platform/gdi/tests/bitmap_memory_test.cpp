/*
 * Exercises bitmaps whose pixels live in a caller's vector: drawing through a DC must change that
 * vector, and the callbacks must hear of it. A Watch travels as the context pointer; written
 * appends each run to it and release counts. boxOf then reduces the runs of one drawing call to a
 * rectangle to compare with the expected one. The second test expects handle 0 for missing memory
 * or a zero width.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// What a watcher of a bitmap on outside memory sees: each written run, and its release.
struct Watch {
  std::vector<RECT> runs;
  int released = 0;
};

// The right end x1 is exclusive, as in a RECT: row 4 from 3 to 13 becomes {3, 4, 13, 5}.
void written(void* context, LONG y, LONG x0, LONG x1) {
  static_cast<Watch*>(context)->runs.push_back(RECT{x0, y, x1, y + 1});
}
void release(void* context) { ++static_cast<Watch*>(context)->released; }

// The box of every run reported.
RECT boxOf(const std::vector<RECT>& runs) {
  // Starts inverted so that the first run sets all four sides; with no runs it stays inverted and
  // matches none of the expected boxes.
  RECT box{1 << 20, 1 << 20, -1, -1};
  for (const RECT& r : runs) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

TEST(BitmapOnMemory, DrawsIntoTheGivenPixelsReportsEachRunAndReleasesWhenItGoes) {
  std::vector<uint32_t> pixels(40 * 30, 0x123456);
  Watch watch;
  HBITMAP bitmap = CreateBitmapOnMemory(40, 30, BitmapMemory{pixels.data(), &watch, written, release});
  ASSERT_NE(bitmap, 0u);
  HDC dc = CreateDCForBitmap(bitmap);

  struct Case {
    const char* name;
    void (*draw)(HDC);
    RECT box;
  };
  const std::vector<Case> cases = {
      {"fill", [](HDC d) {
         RECT r{3, 4, 13, 9};
         FillRect(d, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
       }, RECT{3, 4, 13, 9}},
      {"pixel", [](HDC d) { SetPixel(d, 20, 21, 0xFFFFFF); }, RECT{20, 21, 21, 22}},
      {"blit", [](HDC d) { PatBlt(d, 30, 2, 5, 6, DSTINVERT); }, RECT{30, 2, 35, 8}},
      {"focus outline", [](HDC d) {
         RECT r{5, 12, 25, 18};
         DrawFocusRect(d, &r);
       }, RECT{5, 12, 25, 18}},
      {"line", [](HDC d) {
         MoveToEx(d, 1, 25, nullptr);
         LineTo(d, 11, 25);
       }, RECT{1, 25, 11, 26}},
  };
  for (const Case& c : cases) {
    // Runs left from the case before would widen this one's box.
    watch.runs.clear();
    c.draw(dc);
    RECT box = boxOf(watch.runs);
    EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}),
              (std::vector<LONG>{c.box.left, c.box.top, c.box.right, c.box.bottom}))
        << c.name;
  }
  // Rows lie top down, 40 words each, so the fill's top left corner (3, 4) is word 163.
  EXPECT_EQ(pixels[4 * 40 + 3], 0u) << "the fill is in the given memory";
  EXPECT_EQ(pixels[21 * 40 + 20], 0xFFFFFFu);
  EXPECT_EQ(pixels[0], 0x123456u) << "untouched pixels stay";

  // Deleted while a DC holds it, it lives until the DC lets go.
  DeleteObject(bitmap);
  EXPECT_EQ(watch.released, 0);
  DeleteDC(dc);
  EXPECT_EQ(watch.released, 1);
}

TEST(BitmapOnMemory, RefusesNoMemoryAndEmptySizes) {
  std::vector<uint32_t> pixels(4);
  EXPECT_EQ(CreateBitmapOnMemory(2, 2, BitmapMemory{nullptr, nullptr, nullptr, nullptr}), 0u);
  EXPECT_EQ(CreateBitmapOnMemory(0, 2, BitmapMemory{pixels.data(), nullptr, nullptr, nullptr}), 0u);
}

}  // namespace
