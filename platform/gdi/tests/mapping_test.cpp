// Mapping modes: every coordinate, pen width and font height a DC is given is mapped from
// logical to device units, rounded to nearest; clips set by rectangle and the clip box are
// logical, regions device units.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gdi/gdi.h"
#include "testing/canvas.h"

namespace {

using testkit::Canvas;

constexpr COLORREF kWhite = 0xFFFFFF;

// The rounding worked out in floating point, apart from the integer form under test.
LONG rounded(double v) { return static_cast<LONG>(std::round(v)); }

void anisotropic(HDC dc, int wx, int wy, int vx, int vy) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, wx, wy, nullptr);
  SetViewportExtEx(dc, vx, vy, nullptr);
}

TEST(Mapping, PointsMapBothWaysWithExtentsAndOrigins) {
  Canvas c(10, 10);
  const struct {
    int wx, wy, vx, vy;
    POINT wOrg, vOrg;
  } cases[] = {{1, 1, 1, 1, {10, 20}, {5, 5}}, {2, 3, 5, 7, {0, 0}, {0, 0}}, {400, 300, 794, 596, {0, 0}, {0, 0}},
               {10, 10, -30, 20, {3, -4}, {100, 50}}, {3, 3, 2, 2, {1, 1}, {0, 0}}};
  const POINT logical[] = {{0, 0}, {1, 1}, {7, -3}, {-5, 9}, {123, 45}, {399, 299}};
  for (const auto& k : cases) {
    anisotropic(c.dc, k.wx, k.wy, k.vx, k.vy);
    SetWindowOrgEx(c.dc, k.wOrg.x, k.wOrg.y, nullptr);
    SetViewportOrgEx(c.dc, k.vOrg.x, k.vOrg.y, nullptr);
    for (POINT p : logical) {
      POINT d = p;
      ASSERT_TRUE(LPtoDP(c.dc, &d, 1));
      EXPECT_EQ(d.x, rounded(double(p.x - k.wOrg.x) * k.vx / k.wx) + k.vOrg.x) << k.wx << " " << p.x;
      EXPECT_EQ(d.y, rounded(double(p.y - k.wOrg.y) * k.vy / k.wy) + k.vOrg.y) << k.wy << " " << p.y;
      POINT back = d;
      ASSERT_TRUE(DPtoLP(c.dc, &back, 1));
      EXPECT_EQ(back.x, rounded(double(d.x - k.vOrg.x) * k.wx / k.vx) + k.wOrg.x);
      EXPECT_EQ(back.y, rounded(double(d.y - k.vOrg.y) * k.wy / k.vy) + k.wOrg.y);
    }
  }
  // Halves go away from zero: 1 x 1 / 2 and -1 x 1 / 2.
  anisotropic(c.dc, 2, 2, 1, 1);
  SetWindowOrgEx(c.dc, 0, 0, nullptr);
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  POINT halves[2] = {{1, -1}, {3, -3}};
  LPtoDP(c.dc, halves, 2);
  EXPECT_EQ(halves[0].x, 1);
  EXPECT_EQ(halves[0].y, -1);
  EXPECT_EQ(halves[1].x, 2);
  EXPECT_EQ(halves[1].y, -2);
}

// An origin far out and ends past the range: points are held at the range's limits, so what
// lands on the bitmap is drawn and what lies past it is not.
TEST(Mapping, FarOriginsAndEndsAreHeldInsideTheRange) {
  testkit::Canvas c(8, 4), src(2, 2, 0x00FF00);
  SetWindowOrgEx(c.dc, 2000000000, 0, nullptr);
  ASSERT_TRUE(BitBlt(c.dc, 2000000000, 0, 4, 4, 0, 0, 0, WHITENESS));
  ASSERT_TRUE(BitBlt(c.dc, -2000000000, 0, 2000000000, 4, 0, 0, 0, WHITENESS));
  ASSERT_TRUE(StretchBlt(c.dc, 2000000004, 0, 2000000000, 4, src.dc, 2000000000, 0, 2000000000, 2, SRCCOPY));
  SetWindowOrgEx(c.dc, 0, 0, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(c.at(x, y), x < 4 ? 0xFFFFFFu : 0u) << x << "," << y;
}

TEST(Mapping, IsotropicCutsTheAxisOfTheLargerScale) {
  Canvas c(10, 10);
  const struct {
    int wx, wy, vx, vy;
  } cases[] = {{400, 300, 794, 794}, {300, 400, 794, 794}, {200, 100, 800, 1000}, {100, 100, 50, 80},
               {400, 300, 794, -794}, {7, 7, 13, 13}};
  for (const auto& k : cases) {
    SetMapMode(c.dc, MM_ISOTROPIC);
    SetWindowExtEx(c.dc, k.wx, k.wy, nullptr);
    SetViewportExtEx(c.dc, k.vx, k.vy, nullptr);
    SIZE v{};
    GetViewportExtEx(c.dc, &v);
    double sx = std::abs(double(k.vx) / k.wx), sy = std::abs(double(k.vy) / k.wy), s = std::min(sx, sy);
    EXPECT_EQ(v.cx, (k.vx < 0 ? -1 : 1) * rounded(s * k.wx)) << k.wx << "x" << k.wy;
    EXPECT_EQ(v.cy, (k.vy < 0 ? -1 : 1) * rounded(s * k.wy)) << k.wx << "x" << k.wy;
  }
  SIZE v{};
  SetMapMode(c.dc, MM_ISOTROPIC);
  SetWindowExtEx(c.dc, 400, 300, nullptr);
  SetViewportExtEx(c.dc, 794, 794, nullptr);
  GetViewportExtEx(c.dc, &v);
  EXPECT_EQ(v.cy, 596) << "595.5 rounds up";
  // Back in the text mode nothing is mapped and extents read as 1 x 1.
  SetMapMode(c.dc, MM_TEXT);
  POINT p{5, 7};
  LPtoDP(c.dc, &p, 1);
  EXPECT_EQ(p.x, 5);
  EXPECT_EQ(p.y, 7);
  SetViewportExtEx(c.dc, 9, 9, nullptr);
  GetViewportExtEx(c.dc, &v);
  EXPECT_EQ(v.cx, 1) << "the text mode keeps unit extents";
}

TEST(Mapping, ShapesAreDrawnAtTheirDevicePlace) {
  // Scale 5 on both axes, then each call's logical rectangle covers 5 times the pixels.
  const struct {
    const char* name;
    void (*draw)(HDC);
    RECT device;  // what gets inked, in pixels
  } cases[] = {
      {"FillRect", [](HDC dc) {
         RECT r{1, 2, 4, 3};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
       }, {5, 10, 20, 15}},
      {"PatBlt", [](HDC dc) {
         SelectObject(dc, GetStockObject(WHITE_BRUSH));
         PatBlt(dc, 2, 2, 2, 1, PATCOPY);
       }, {10, 10, 20, 15}},
      {"Rectangle without pen", [](HDC dc) {
         SelectObject(dc, GetStockObject(NULL_PEN));
         SelectObject(dc, GetStockObject(WHITE_BRUSH));
         Rectangle(dc, 1, 1, 3, 3);
       }, {5, 5, 14, 14}},
      {"SetPixel", [](HDC dc) { SetPixel(dc, 3, 4, kWhite); }, {15, 20, 16, 21}},
  };
  for (const auto& k : cases) {
    Canvas c(40, 40);
    anisotropic(c.dc, 1, 1, 5, 5);
    k.draw(c.dc);
    SetMapMode(c.dc, MM_TEXT);
    std::set<std::pair<int, int>> expected;
    for (int y = k.device.top; y < k.device.bottom; ++y)
      for (int x = k.device.left; x < k.device.right; ++x) expected.insert({x, y});
    EXPECT_EQ(c.inked(), expected) << k.name;
  }
}

TEST(Mapping, PenWidthsFollowTheXScaleAndThinPensStayOnePixel) {
  for (int width : {0, 1, 2}) {
    Canvas c(60, 60);
    anisotropic(c.dc, 1, 1, 3, 5);
    HPEN pen = CreatePen(PS_SOLID, width, kWhite);
    HGDIOBJ old = SelectObject(c.dc, pen);
    MoveToEx(c.dc, 1, 5, nullptr);
    LineTo(c.dc, 15, 5);  // device row 25 from x 3 to 45
    SelectObject(c.dc, old);
    DeleteObject(pen);
    SetMapMode(c.dc, MM_TEXT);
    int rows = 0;
    for (int y = 0; y < 60; ++y) rows += c.at(24, y) == kWhite;
    EXPECT_EQ(rows, width > 1 ? 3 * width : 1) << width;
    EXPECT_EQ(c.at(24, 25), kWhite);
  }
}

TEST(Mapping, FontHeightsFollowTheYScale) {
  // The same text in a 10-high font at scale 2 inks what a 20-high font inks unmapped.
  auto font = [](int h) {
    LOGFONTA lf{};
    lf.lfHeight = h;
    strcpy(lf.lfFaceName, kFixedTestFace);
    return CreateFontIndirectA(&lf);
  };
  HFONT small = font(10), large = font(20);
  Canvas mapped(120, 60), plain(120, 60);
  for (Canvas* c : {&mapped, &plain}) {
    SetBkMode(c->dc, TRANSPARENT);
    SetTextColor(c->dc, kWhite);
  }
  SelectObject(mapped.dc, small);
  anisotropic(mapped.dc, 1, 1, 2, 2);
  SIZE logical{};
  GetTextExtentPoint32A(mapped.dc, "AB", 2, &logical);
  EXPECT_EQ(logical.cx, 10) << "extents answer in logical units";
  EXPECT_EQ(logical.cy, 10);
  TextOutA(mapped.dc, 3, 4, "AB", 2);
  SetMapMode(mapped.dc, MM_TEXT);
  SelectObject(plain.dc, large);
  TextOutA(plain.dc, 6, 8, "AB", 2);
  EXPECT_FALSE(plain.inked().empty());
  EXPECT_EQ(mapped.inked(), plain.inked());
  SelectObject(mapped.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(plain.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(small);
  DeleteObject(large);
}

TEST(Mapping, ClipRectanglesAreLogicalRegionsDeviceUnits) {
  Canvas c(40, 40);
  anisotropic(c.dc, 1, 1, 4, 4);
  RECT box{};
  IntersectClipRect(c.dc, 1, 1, 3, 5);
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box.left, 1);
  EXPECT_EQ(box.top, 1);
  EXPECT_EQ(box.right, 3);
  EXPECT_EQ(box.bottom, 5);
  RECT all{0, 0, 10, 10};
  FillRect(c.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetMapMode(c.dc, MM_TEXT);
  SelectClipRgn(c.dc, 0);  // the pixels are read outside the clip too
  std::set<std::pair<int, int>> expected;
  for (int y = 4; y < 20; ++y)
    for (int x = 4; x < 12; ++x) expected.insert({x, y});
  EXPECT_EQ(c.inked(), expected) << "logical (1, 1, 3, 5) is device (4, 4, 12, 20)";

  anisotropic(c.dc, 1, 1, 4, 4);
  HRGN region = CreateRectRgn(0, 0, 8, 12);
  SelectClipRgn(c.dc, region);
  DeleteObject(region);
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box.right, 2) << "a region is in device units";
  EXPECT_EQ(box.bottom, 3);
}

TEST(Mapping, BlitsMapBothEnds) {
  // A 2 x 2 white source at scale 3 onto the destination covers 6 x 6 pixels.
  Canvas source(2, 2, kWhite), dest(20, 20);
  anisotropic(dest.dc, 1, 1, 3, 3);
  BitBlt(dest.dc, 1, 1, 2, 2, source.dc, 0, 0, SRCCOPY);
  SetMapMode(dest.dc, MM_TEXT);
  std::set<std::pair<int, int>> expected;
  for (int y = 3; y < 9; ++y)
    for (int x = 3; x < 9; ++x) expected.insert({x, y});
  EXPECT_EQ(dest.inked(), expected);
}

}  // namespace
