// The two text boxes: the info box anchored at its bottom-right corner and the multi-line
// point-label box anchored at its top-left corner.
#include <gtest/gtest.h>

#include <cstring>

#include "grafon/plot/comp_rect.h"
#include "grafon/plot/info_rect.h"
#include "testing/mv_canvas.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/text_string.h"

namespace {

using Canvas = testkit::MvCanvas;

// Cells of a fixed width and height make text sizes simple products, so the rectangles below can
// be worked out by hand.
struct FixedFont {
  Font font;
  FixedFont(int height, int width) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    std::strcpy(lf.lfFaceName, kFixedTestFace);
    ULONG white = 0xFFFFFF;
    font.Set(&lf, &white);
  }
};

bool sameRect(const tagRECT& a, const tagRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(CompRect, AnchorsAtBottomRightAndMovesInsideTheLimit) {
  Canvas canvas(200, 100);
  FixedFont f(12, 4);
  CompRect box;
  box.SetFont(&f.font);
  box.SetText("abcdefghij");  // 40 x 12 in the fixed face
  // ComputeRect is called with the font already selected; Show, in the tests below, is called
  // without that.
  f.font.Use(canvas.dc);
  // Right 100 less 40 wide gives 60, and bottom 50 less 12 high gives 38.
  EXPECT_TRUE(sameRect(box.ComputeRect(canvas.dc, tagPOINT{100, 50}), tagRECT{60, 38, 100, 50}));
  box.SetLimit(tagRECT{70, 0, 200, 100});
  // The left edge 60 falls short of 70, so the box moves right by 10 and keeps its width.
  EXPECT_TRUE(sameRect(box.ComputeRect(canvas.dc, tagPOINT{100, 50}), tagRECT{70, 38, 110, 50}));
  // Larger than the limit: the left and top edges win.
  box.SetLimit(tagRECT{80, 40, 100, 45});
  // At 40 x 12 the box fits neither way into 20 x 5, so it starts at (80, 40) and runs past the
  // right and bottom edges.
  EXPECT_TRUE(sameRect(box.ComputeRect(canvas.dc, tagPOINT{100, 50}), tagRECT{80, 40, 120, 52}));
  f.font.Return(canvas.dc);
}

TEST(CompRect, ShowDrawsAndHideRestores) {
  Canvas canvas(200, 100);
  FixedFont f(12, 4);
  CompRect box;
  box.SetFont(&f.font);
  box.Show(canvas.dc, tagPOINT{100, 50}, 1);
  EXPECT_FALSE(box.IsShown());  // no text, nothing drawn
  box.SetText("abcdefghij");
  box.Show(canvas.dc, tagPOINT{100, 50}, 1);
  EXPECT_TRUE(box.IsShown());
  // Lies inside the first character, two pixels from the left of the box at 60.
  EXPECT_NE(canvas.at(62, 42), 0u);
  box.Hide(canvas.dc);
  EXPECT_FALSE(box.IsShown());
  EXPECT_TRUE(canvas.inked().empty());
}

TEST(CompRect, InvalidateReleasesTheTextOnce) {
  auto* text = new TextString("shared");
  text->AddRef();
  {
    CompRect box;
    // The box takes a reference of its own: one from the test and one from the box make 2.
    box.SetText(text);
    EXPECT_EQ(text->GetRefCount(), 2);
    box.Invalidate();
    EXPECT_EQ(text->GetRefCount(), 1);
    EXPECT_EQ(box.GetText(), nullptr);
    box.SetText("other");  // must not release the first text again
    EXPECT_EQ(text->GetRefCount(), 1);
  }
  EXPECT_EQ(text->GetRefCount(), 1);
  text->Release();
}

TEST(InfoRect, HeightIsTallestLineTimesLinesAndLinesStepByTheHeightOfA) {
  Canvas canvas(200, 100);
  FixedFont f(14, 4);
  InfoRect box;
  box.SetFont(&f.font);
  box.AddText("one");
  box.AddText("");
  box.AddText("three");
  EXPECT_EQ(box.GetLineCount(), 3u);
  // An index from 0: "three" is the longest text.
  EXPECT_EQ(box.GetLongest(), 2u);
  box.Show(canvas.dc, tagPOINT{10, 20});
  f.font.Use(canvas.dc);
  tagRECT r = box.ComputeRect(canvas.dc, tagPOINT{10, 20});
  f.font.Return(canvas.dc);
  // Five characters of 4 give a width of 20, and three lines of 14 a height of 42; the empty line
  // counts.
  EXPECT_TRUE(sameRect(r, tagRECT{10, 20, 30, 62}));
  EXPECT_NE(canvas.at(12, 22), 0u);       // line 1
  EXPECT_EQ(canvas.at(12, 14 + 22), 0u);  // the empty line is skipped
  EXPECT_NE(canvas.at(12, 28 + 22), 0u);  // line 3, two line heights down
  box.Hide(canvas.dc);
  EXPECT_TRUE(canvas.inked().empty());
}

TEST(InfoRect, ReplaceTakesEveryNameOfTheList) {
  InfoRect box;
  box.AddText("old");
  MvNames names;
  names.Add("a");
  names.Add("bb");
  box.ReplaceTextA(&names);
  EXPECT_EQ(box.GetLineCount(), 2u);
  // The old line is gone, so index 1 is "bb".
  EXPECT_EQ(box.GetLongest(), 1u);
  box.Invalidate();
  EXPECT_EQ(box.GetLineCount(), 0u);
}

}  // namespace
