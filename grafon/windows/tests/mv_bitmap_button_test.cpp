/*
 * Checks MvBitmapButton by feeding it pointer events and reading back the pixels it draws. Events
 * and direct drawing use separate DCs over one shared bitmap, so the probe DC sees whatever either
 * of them painted. The tests cover the image size, the press and release states, the look of each
 * state and who owns the image.
 */
#include "grafon/windows/mv_bitmap_button.h"

#include <gtest/gtest.h>

namespace {

// The surface is larger than the 19 by 19 button at its corner, which leaves room for points
// outside the button.
class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    surface = CreateBitmap(40, 40, 1, 32, nullptr);
    probe = CreateDCForBitmap(surface);
  }
  void TearDown() override {
    DeleteDC(probe);
    DeleteObject(surface);
  }
  // The event owns its DC and releases it when it goes.
  void At(MvPointerEvent& e, int x, int y) {
    e.x = x;
    e.y = y;
    // A new DC for each event: the event releases it, so handing over probe would end the test's
    // own access to the surface.
    e.dc.Set(0, CreateDCForBitmap(surface), 0);
  }
  int Down(MvBitmapButton& b, int x, int y) {
    MvPointerEvent e;
    At(e, x, y);
    return b.LButtonDown(e);
  }
  int Up(MvBitmapButton& b, int x, int y) {
    MvPointerEvent e;
    At(e, x, y);
    return b.LButtonUp(e);
  }
  int Move(MvBitmapButton& b, int x, int y) {
    MvPointerEvent e;
    At(e, x, y);
    return b.MouseMove(e);
  }
  void Draw(MvBitmapButton& b, ButtonState s) {
    MvDC dc;
    dc.Set(0, probe, 0);
    b.DrawButton(dc, s);
  }
  // 13 by 13 is the image size of a 19 pixel button with flags 3, so the image fills its area
  // exactly.
  HBITMAP RedImage() {
    HBITMAP image = CreateBitmap(13, 13, 1, 32, nullptr);
    HDC dc = CreateDCForBitmap(image);
    RECT all{0, 0, 13, 13};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    DeleteDC(dc);
    return image;
  }

  HBITMAP surface = 0;
  HDC probe = 0;
  RECT place{0, 0, 19, 19};
};

TEST_F(ButtonTest, ImageSizeFollowsFlags) {
  MvBitmapButton b(place);
  EXPECT_EQ(b.GetImageWidth(), 19) << "SetSize alone leaves the whole button";
  const struct {
    unsigned flags;
    // Flag 1 takes two pixels from each side and flag 2 takes one: with both, 19 - 4 - 2 = 13.
    int size;
  } cases[] = {{3, 13}, {1, 15}, {2, 17}, {0, 19}};
  for (const auto& c : cases) {
    b.SetFlags(c.flags);
    EXPECT_EQ(b.GetImageWidth(), c.size) << c.flags;
    EXPECT_EQ(b.GetImageHeight(), c.size) << c.flags;
  }
}

TEST_F(ButtonTest, PressReleaseAndMoveFollowTheStateTable) {
  MvBitmapButton b(place);
  Draw(b, kButtonUp);
  EXPECT_EQ(Down(b, 30, 5), 0) << "outside";
  EXPECT_EQ(Down(b, 5, 5), 1);
  EXPECT_EQ(b.GetState(), kButtonPressed);
  EXPECT_EQ(Down(b, 5, 5), 0) << "already pressed";
  EXPECT_EQ(Move(b, 6, 6), 0) << "inside keeps it pressed";
  // The button covers 0 to 18, so 19 is already outside. Such a release changes nothing; it is the
  // move further down that lets the button up.
  EXPECT_EQ(Up(b, 19, 5), 0) << "the right edge is outside";
  EXPECT_EQ(b.GetState(), kButtonPressed);
  EXPECT_EQ(Move(b, 25, 5), 1);
  EXPECT_EQ(b.GetState(), kButtonUp);
  EXPECT_EQ(Move(b, 25, 5), 0);
  // Pressed again, because leaving the button has cancelled the first press. The last release
  // below finds no press and is no click.
  Down(b, 5, 5);
  EXPECT_EQ(Up(b, 18, 18), 1) << "a click";
  EXPECT_EQ(b.GetState(), kButtonUp);
  EXPECT_EQ(Up(b, 5, 5), 0);
}

TEST_F(ButtonTest, AGrayedButtonIgnoresPresses) {
  MvBitmapButton b(place);
  Draw(b, kButtonGrayed);
  EXPECT_EQ(Down(b, 5, 5), 0);
  EXPECT_EQ(b.GetState(), kButtonGrayed);
}

TEST_F(ButtonTest, AReleaseInsideAGrayedButtonIsNoClick) {
  MvBitmapButton b(place);
  b.SetFlags(3);
  b.SetBitmap(RedImage());
  Draw(b, kButtonGrayed);
  // Confirms the pattern is there to begin with; otherwise the same check after the release would
  // prove nothing.
  ASSERT_EQ(GetPixel(probe, 5, 4), 0xC0C0C0u) << "gray row";
  EXPECT_EQ(Up(b, 5, 5), 0) << "no click";
  EXPECT_EQ(b.GetState(), kButtonGrayed);
  EXPECT_EQ(GetPixel(probe, 5, 4), 0xC0C0C0u) << "still drawn grayed, not redrawn up";
}

TEST_F(ButtonTest, DrawingShowsBevelsImageAndGrayPattern) {
  MvBitmapButton b(place);
  b.SetFlags(3);
  b.SetBitmap(RedImage());
  Draw(b, kButtonUp);
  EXPECT_EQ(GetPixel(probe, 0, 0), 0xC0C0C0u) << "corner";
  EXPECT_EQ(GetPixel(probe, 5, 0), 0u) << "border";
  EXPECT_EQ(GetPixel(probe, 1, 5), 0xFFFFFFu) << "raised highlight";
  EXPECT_EQ(GetPixel(probe, 17, 5), 0x808080u) << "raised shadow";
  // One pixel of border and two of bevel put the image's first pixel at 3.
  EXPECT_EQ(GetPixel(probe, 3, 3), RGB(255, 0, 0)) << "image at border + bevel";
  Draw(b, kButtonPressed);
  EXPECT_EQ(GetPixel(probe, 1, 5), 0x808080u) << "pressed shadow";
  EXPECT_EQ(GetPixel(probe, 3, 3), 0xC0C0C0u) << "image one pixel further in";
  // Moved by one, the 13 pixels run from 4 to 16, so the last one shows here and 3 falls back to
  // the button's gray.
  EXPECT_EQ(GetPixel(probe, 16, 16), RGB(255, 0, 0));
  Draw(b, kButtonGrayed);
  EXPECT_EQ(GetPixel(probe, 5, 4), 0xC0C0C0u) << "gray row";
  EXPECT_EQ(GetPixel(probe, 4, 5), 0xC0C0C0u) << "gray column";
  EXPECT_EQ(GetPixel(probe, 5, 5), RGB(255, 0, 0));
}

TEST_F(ButtonTest, ABorrowedImageIsReplacedNotReused) {
  GrBitMap borrowed(RedImage(), SRCCOPY);
  HGDIOBJ handle = borrowed.GetHandle();
  {
    MvBitmapButton b(place);
    b.SetBitmap(&borrowed);
    b.SetBitmap(RedImage());
  }
  EXPECT_EQ(borrowed.GetHandle(), handle) << "the borrowed image kept its bitmap";
  // A deleted handle would have no object type.
  EXPECT_NE(GetObjectType(handle), 0u);
}

}  // namespace
