/*
 * Registers icon pixels under a module and a name, loads them with LoadIcon and has DrawIcon paint
 * them on a canvas whose pixels are then compared. Registrations are not undone here and a name is
 * taken once. Each test therefore registers a name of its own, or the later one would fail at its
 * first step.
 */
#include "platform/user/icon_resource.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/user/window.h"
#include "testing/canvas.h"

namespace {

constexpr HINSTANCE kModule = 0x4400;
constexpr COLORREF kRed = 0x0000FF;

// A full square of red with one transparent corner pixel.
std::vector<uint32_t> square() {
  std::vector<uint32_t> pixels(kIconSide * kIconSide, kRed);
  // Index 0 is the top left pixel, so an icon drawn at (2, 2) shows the background at exactly that
  // point.
  pixels[0] = kIconTransparent;
  return pixels;
}

TEST(IconResource, ARegisteredNameLoadsTheSameIconAndAnOtherModuleDoesNot) {
  std::vector<uint32_t> pixels = square();
  EXPECT_FALSE(IsIconResourceRegistered(kModule, "ICON_A"));
  EXPECT_TRUE(RegisterIconResource(kModule, "ICON_A", pixels.data()));
  EXPECT_FALSE(RegisterIconResource(kModule, "ICON_A", pixels.data())) << "a name is taken once";
  EXPECT_FALSE(RegisterIconResource(kModule, nullptr, pixels.data()));
  EXPECT_FALSE(RegisterIconResource(kModule, "ICON_B", nullptr));
  EXPECT_TRUE(IsIconResourceRegistered(kModule, "ICON_A"));
  EXPECT_FALSE(IsIconResourceRegistered(kModule + 1, "ICON_A"));
  EXPECT_FALSE(IsIconResourceRegistered(kModule, "ICON_B"));
  HICON a = LoadIcon(kModule, "ICON_A");
  EXPECT_NE(a, 0u);
  EXPECT_EQ(LoadIcon(kModule, "ICON_A"), a);
  EXPECT_NE(LoadIcon(kModule, "UNNAMED"), 0u) << "an unregistered name still loads a picture-less icon";
  EXPECT_EQ(LoadIcon(kModule, nullptr), 0u);
}

TEST(IconResource, DrawIconPaintsOnlyItsSquareAndLeavesTransparentPixels) {
  std::vector<uint32_t> pixels = square();
  ASSERT_TRUE(RegisterIconResource(kModule, "ICON_DRAW", pixels.data()));
  testkit::Canvas c(40, 40, 0xFFFFFF);
  ASSERT_TRUE(DrawIcon(c.dc, 2, 2, LoadIcon(kModule, "ICON_DRAW")));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // The icon covers 32 pixels from 2 on, so 33 is the last column and row inside it and 34 the
      // first outside.
      bool inside = x >= 2 && x < 34 && y >= 2 && y < 34 && !(x == 2 && y == 2);
      ASSERT_EQ(c.at(x, y), inside ? kRed : 0xFFFFFFu) << x << "," << y;
    }
  EXPECT_TRUE(DrawIcon(c.dc, 0, 0, LoadIcon(kModule, "UNNAMED"))) << "a picture-less icon draws nothing";
  EXPECT_EQ(c.at(0, 0), 0xFFFFFFu);
  EXPECT_FALSE(DrawIcon(0, 0, 0, LoadIcon(kModule, "ICON_DRAW")));
}

}  // namespace
