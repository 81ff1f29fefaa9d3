/*
 * Checks gadgets inside a bar: their order and ownership, the layout, the size of buttons and the
 * font. Gadgets are allocated by the test and passed to Insert; from then on the bar deletes them,
 * unless they are removed or deleted earlier. Button sizes come from glyphs that must be
 * registered under the test module before the size is first asked for. Bounds are read after
 * LayoutSession has placed the gadgets.
 */
#include "platform/owl/gadget_window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/owl/button_gadget.h"

namespace {

constexpr HINSTANCE kModule = 0x4711;

// A glyph of w x h in one colour, registered under the test module.
void registerGlyph(const char* name, int w, int h, uint32_t pixel) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, pixel);
  // A failed ASSERT leaves this helper and not the test that called it.
  ASSERT_TRUE(RegisterBitmapResource(kModule, name, w, h, pixels.data()));
}

std::vector<int> ids(const TGadgetWindow& bar) {
  std::vector<int> out;
  for (int i = 0; i < bar.GadgetCount(); ++i) out.push_back(bar.GadgetAt(i)->GetId());
  return out;
}

TEST(GadgetWindowTest, GadgetsGoInAtTheEndAndLeaveWhenDeleted) {
  TControlBar bar;
  auto* a = new TGadget(1);
  auto* b = new TGadget(2);
  auto* c = new TGadget(3);
  bar.Insert(*a);
  bar.Insert(*b);
  // The neighbour decides the place: c goes in front of b, giving 1, 3, 2.
  bar.Insert(*c, TGadgetWindow::Before, b);
  EXPECT_EQ(ids(bar), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(bar.GadgetWithId(3), c);
  EXPECT_EQ(bar.GadgetWithId(9), nullptr);
  // A gadget takes itself out of its bar when it is deleted, so the bar keeps no pointer to it.
  delete c;
  EXPECT_EQ(ids(bar), (std::vector<int>{1, 2}));
  // Remove hands the gadget back to the caller, who must delete it. Removing it a second time
  // finds nothing and answers null.
  EXPECT_EQ(bar.Remove(*a), a);
  EXPECT_EQ(a->GetGadgetWindow(), nullptr);
  EXPECT_EQ(bar.Remove(*a), nullptr);
  delete a;
  // b is still inside: the bar deletes it.
}

TEST(GadgetWindowTest, LayoutPlacesButtonsAndSeparatorsOneAfterTheOther) {
  registerGlyph("WIDE", 20, 18, 0xC0C0C0);
  TModule module("test", kModule);
  for (auto direction : {TGadgetWindow::Horizontal, TGadgetWindow::Vertical}) {
    TControlBar bar(nullptr, direction, nullptr, &module);
    auto* wide = new TButtonGadget("WIDE", 2100);
    // No bitmap is registered under this name, so the button falls back to the default glyph size.
    auto* none = new TButtonGadget("NO_SUCH_GLYPH", 2101);
    auto* gap = new TSeparatorGadget(5);
    bar.Insert(*wide);
    bar.Insert(*gap);
    bar.Insert(*none);
    bar.LayoutSession();
    const int m = TGadgetWindow::kMargin, k = TButtonGadget::kBorder;
    // The size across the bar: the glyph's height of 18 in a horizontal bar, its width of 20 in a
    // vertical one, plus the button's border. Along the bar the two swap, so the horizontal button
    // spans m to m + 20 + k and the gap takes the next 5 pixels.
    const int thick = direction == TGadgetWindow::Horizontal ? 18 + k : 20 + k;
    RECT w = wide->GetBounds(), s = gap->GetBounds(), n = none->GetBounds();
    if (direction == TGadgetWindow::Horizontal) {
      EXPECT_EQ((std::vector<LONG>{w.left, w.top, w.right, w.bottom}),
                (std::vector<LONG>{m, m, m + 20 + k, m + thick}));
      EXPECT_EQ(s.left, w.right);
      EXPECT_EQ(s.right, w.right + 5);
      EXPECT_EQ(n.left, s.right);
      EXPECT_EQ(n.right - n.left, TButtonGadget::kDefaultGlyphWidth + k);
    } else {
      EXPECT_EQ((std::vector<LONG>{w.left, w.top, w.right, w.bottom}),
                (std::vector<LONG>{m, m, m + thick, m + 18 + k}));
      EXPECT_EQ(s.top, w.bottom);
      EXPECT_EQ(s.bottom, w.bottom + 5);
      EXPECT_EQ(n.bottom - n.top, TButtonGadget::kDefaultGlyphHeight + k);
    }
  }
}

TEST(GadgetWindowTest, AButtonKeepsWhatItWasMadeWith) {
  // With just a glyph and an id, the button starts disabled; whoever makes it must pass true or
  // enable it later.
  TButtonGadget plain("G", 7);
  EXPECT_EQ(plain.GetId(), 7);
  EXPECT_EQ(plain.GetButtonType(), TButtonGadget::Command);
  EXPECT_FALSE(plain.GetEnabled());
  EXPECT_EQ(plain.GetButtonState(), TButtonGadget::Up);
  EXPECT_FALSE(plain.IsRepeat());
  TButtonGadget repeating("G", 8, TButtonGadget::Command, true, TButtonGadget::Up, true);
  EXPECT_TRUE(repeating.GetEnabled());
  EXPECT_TRUE(repeating.IsRepeat());
  EXPECT_STREQ(repeating.GetResId(), "G");
}

// A button whose glyph comes from a hook of its own, as derived buttons supply theirs.
class HookedButton : public TButtonGadget {
 public:
  using TButtonGadget::TButtonGadget;
  int calls = 0;

 protected:
  // Makes a new dib on each call, so the count shows whether the button keeps the first one.
  TDib* GetGlyphDib() override {
    ++calls;
    return new TDib(kModule, "HOOKED");
  }
};

TEST(GadgetWindowTest, TheGlyphHookIsAskedOnceAndSizesTheButton) {
  registerGlyph("HOOKED", 30, 10, 0);
  HookedButton b("unused", 1);
  SIZE s;
  // Two requests for the size must lead to one call of the hook, and the size follows the hook's
  // 30 x 10 bitmap.
  b.GetDesiredSize(s);
  b.GetDesiredSize(s);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(s.cx, 30 + TButtonGadget::kBorder);
  EXPECT_EQ(s.cy, 10 + TButtonGadget::kBorder);
}

TEST(GadgetWindowTest, TheGadgetFontIsTenPointsPlain) {
  TGadgetWindowFont font;
  LOGFONTA f;
  ASSERT_TRUE(font.GetObject(f));
  EXPECT_EQ(f.lfHeight, -13);  // 10 pt at 96 pixels per inch, rounded
  EXPECT_EQ(f.lfWeight, FW_NORMAL);
  EXPECT_EQ(f.lfItalic, 0);
  TGadgetWindowFont bold(12, true, true);
  ASSERT_TRUE(bold.GetObject(f));
  // 12 points at 96 pixels per inch are 12 * 96 / 72 = 16; the minus sign asks for character
  // height, not cell height.
  EXPECT_EQ(f.lfHeight, -16);
  EXPECT_EQ(f.lfWeight, FW_BOLD);
  EXPECT_EQ(f.lfItalic, 1);
}

}  // namespace
