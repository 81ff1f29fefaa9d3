/*
 * Checks the rectangle and point classes with worked numbers: moving, clamping, centre, area,
 * archive, global memory transfer, border crossings and reports. Most cases sit where a result
 * could go wrong, such as flipped rectangles, coordinates near the ends of the range, lines
 * through corners and handles already used up. The reports are read back from a scratch log.
 */
#include "ondrel/drawing/mv_rect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "testing/declared_error_test.h"
#include "testing/scratch_log.h"

namespace ondrel {
namespace {

void expectRect(const MvRect& r, LONG l, LONG t, LONG rt, LONG b) {
  EXPECT_EQ(r, CRect(l, t, rt, b)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

TEST(MvRect, TwoPointsSpanTheRectangleWhateverCornersTheyAre) {
  expectRect(MvRect(MvPoint(10, 20), MvPoint(5, 30)), 5, 20, 10, 30);
  expectRect(MvRect(MvPoint(5, 30), MvPoint(10, 20)), 5, 20, 10, 30);
}

// InflateRect and DeflateRect with one number move the rectangle, while the inherited forms with
// two or four numbers change its size. Both kinds stand here so that one overload cannot silently
// replace the other.
TEST(MvRect, ClampedGrowingAndShrinking) {
  struct Case {
    MvRect start;
    // Lambdas without captures convert to plain function pointers, which lets the table hold the
    // operations.
    void (*apply)(MvRect&);
    MvRect expected;
  } cases[] = {
      {{0, 0, 10, 10}, [](MvRect& r) { r.InflateRect(3); }, {3, 3, 13, 13}},
      {{1, 5, 10, 10}, [](MvRect& r) { r.DeflateRect(3); }, {0, 2, 7, 7}},
      {{2, 2, 10, 10}, [](MvRect& r) { r.Expand(5); }, {0, 0, 15, 15}},
      {{0, 0, 6, 6}, [](MvRect& r) { r.Contract(5); }, {5, 5, 5, 5}},
      {{10, 10, 40, 30}, [](MvRect& r) { r.Contract(5); }, {15, 15, 35, 25}},
      {{0, 0, 10, 10}, [](MvRect& r) { r.InflateRect(2, 1); }, {-2, -1, 12, 11}},
      {{0, 0, 10, 10}, [](MvRect& r) { r.DeflateRect(1, 2, 3, 4); }, {1, 2, 7, 6}},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    MvRect r = cases[k].start;
    cases[k].apply(r);
    EXPECT_TRUE(r.IsEqual(cases[k].expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST(MvRect, AreaOfAFlippedRectangleIsTheUnsignedProductOfItsNegativeWidth) {
  EXPECT_EQ(MvRect(0, 0, 4, 5).Area(), 20u);
  // A width of -4 times a height of 5 gives -20, wrapped into the unsigned range.
  EXPECT_EQ(MvRect(4, 0, 0, 5).Area(), static_cast<ULONG>(-4) * 5u);
  // The halves are cut off: (2 + 7) / 2 is 4 and (4 + 9) / 2 is 6.
  EXPECT_EQ(MvRect(2, 4, 7, 9).CenterPoint(), MvPoint(4, 6));
  // Sides near the ends of the range, as a host's rectangle may have them.
  const int far = 2000000000;
  // left + right is 3999999990, which does not fit in 32 bits; summed wide and halved it is
  // 1999999995.
  EXPECT_EQ(MvRect(far - 10, -far, far, -far + 4).CenterPoint(), MvPoint(far - 5, -far + 2));
}

TEST(MvRect, ArchiveIsSixteenLittleEndianBytesAndRestoresToTheSameRectangle) {
  MvRect r(-2, 1, 0x01020304, 7);
  ULONG size = 0;
  unsigned char* block = r.Archive(size);
  ASSERT_EQ(size, 16u);
  std::vector<unsigned char> bytes(block, block + 16);
  // -2 shows the sign carried through all four bytes, and 0x01020304 shows that the lowest byte
  // comes first.
  EXPECT_EQ(bytes, (std::vector<unsigned char>{0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 4, 3, 2, 1, 7, 0, 0, 0}));
  MvRect back;
  EXPECT_EQ(back.Restore(block), block + 16);
  EXPECT_TRUE(back.IsEqual(r));
  MvRect::FreeArchive(block);
}

TEST(MvRect, GlobalHandleCarriesTheRectangleOnceAndAStrangeHandleChangesNothing) {
  MvRect r(3, 4, 5, 6);
  HGLOBAL h = r.GenMakeHandle();
  ASSERT_NE(h, 0u);
  MvRect back;
  back.SetRectangle(h);
  EXPECT_TRUE(back.IsEqual(r));
  EXPECT_EQ(GlobalSize(h), 0u) << "the block is freed once read";
  MvRect untouched(9, 9, 9, 9);
  // The handle is spent after the first read, and the number below was not obtained from any
  // allocation; neither may alter the rectangle.
  untouched.SetRectangle(h);
  untouched.SetRectangle(0x1234);
  expectRect(untouched, 9, 9, 9, 9);
}

struct IntersectCase {
  MvPoint through;
  float angle;
  bool two;
  MvPoint first, second;
};

// At 45 degrees through (20, 10) the line only touches the corner (10, 0): top and right edge find
// the same point, so the answer is false with that point in first. At 135 degrees the tangent is
// -1, and the top edge gives (10, 0) before the bottom edge gives (0, 10).
TEST(MvRect, IntersectFindsEachBorderPointOnce) {
  MvRect square(0, 0, 10, 10);
  IntersectCase cases[] = {
      {{3, 20}, 0.f, false, {0, 0}, {0, 0}},
      {{3, 4}, 0.f, true, {0, 4}, {10, 4}},
      {{3, 4}, 180.f, true, {0, 4}, {10, 4}},
      {{5, 5}, 45.f, true, {0, 0}, {10, 10}},
      {{20, 10}, 45.f, false, {10, 0}, {0, 0}},
      {{3, 4}, 90.f, true, {3, 0}, {3, 10}},
      {{3, 4}, 270.f, true, {3, 0}, {3, 10}},
      {{30, 4}, 90.f, false, {0, 0}, {0, 0}},
      {{5, 5}, 135.f, true, {10, 0}, {0, 10}},
  };
  for (const IntersectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.through.x << "," << c.through.y << " at " << c.angle);
    // Values that are not expected in any case, so outputs left unwritten would be noticed.
    MvPoint first(-1, -1), second(-1, -1);
    EXPECT_EQ(square.Intersect(c.through, c.angle, first, second), c.two);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
  }
}

// The crossing of a steep line with the top edge lies where the line's own equation puts it.
TEST(MvRect, IntersectMeetsTheEdgesWhereTheLineDoes) {
  MvRect r(0, 0, 100, 100);
  MvPoint first, second;
  ASSERT_TRUE(r.Intersect(MvPoint(50, 50), 60.f, first, second));
  double t = std::tan(60.0 * 3.14159265359 / 180.0);
  // With t about 1.732, the top is met at 50 - 28.87, rounded to 21, and the bottom at 78.87,
  // rounded to 79.
  EXPECT_EQ(first, MvPoint(static_cast<int>(std::lround(50 + (0 - 50) / t)), 0));
  EXPECT_EQ(second, MvPoint(static_cast<int>(std::lround(50 + (100 - 50) / t)), 100));
}

// The error store is the process's one, opened by velmar here and reached by Ondrel's copy.
class Reports : public testkit::DeclaredErrorTest {};

TEST_F(Reports, RectanglesAndPointsPostTheirCoordinatesWithOrWithoutAText) {
  // Set up before the reports, whose lines are then searched for as substrings, so anything the
  // log adds around them does not matter.
  testkit::ScratchLog log;
  MvRect(1, -2, 3, 4).Report("box");
  MvRect(5, 6, 7, 8).Report(nullptr);
  MvPoint(9, -10).Report("at");
  MvPoint(11, 12).Report(nullptr);
  std::string text = log.Text();
  EXPECT_NE(text.find("box l:1 t:-2 r:3 b:4"), std::string::npos) << text;
  EXPECT_NE(text.find("l:5 t:6 r:7 b:8"), std::string::npos) << text;
  EXPECT_NE(text.find("at x:9 y:-10"), std::string::npos) << text;
  EXPECT_NE(text.find("x:11 y:12"), std::string::npos) << text;
}

TEST(MvPoint, DistanceAndAssignmentOfOneNumber) {
  MvPoint p(1, 2);
  // The differences are 3 and 4, hence exactly 5.
  EXPECT_DOUBLE_EQ(p.DistanceTo(MvPoint(4, 6)), 5.0);
  p = 7;
  EXPECT_EQ(p, MvPoint(7, 7));
  MvPoint far(-2000000000, 0);
  EXPECT_DOUBLE_EQ(far.DistanceTo(MvPoint(2000000000, 0)), 4e9) << "no overflow of the differences";
}

}  // namespace
}  // namespace ondrel
