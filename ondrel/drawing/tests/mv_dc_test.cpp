/*
 * Checks the device context wrapper's clipping, archive and handle ownership. The clipping tests
 * draw on a small canvas and compare the exact set of inked pixels, which pins down both the cut
 * points and the end pixel that a line leaves out. The ownership tests use a real window and look
 * at whether handles are still live once a wrapper is gone: a wrapper gives back what it took or
 * made, and leaves an adopted handle alone.
 */
#include "ondrel/drawing/mv_dc.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "ondrel/drawing/mv_drawing_objects.h"
#include "ondrel/windows/mv_wnd.h"
#include "platform/kernel/handle_table.h"
#include "platform/mfc/temp_map.h"
#include "testing/canvas.h"
#include "velmar/memory/heap_manager.h"

namespace ondrel {
namespace {

using Pixels = std::set<std::pair<int, int>>;
constexpr COLORREF kWhite = 0xFFFFFF;

// Both ends are included, unlike the end point of a drawn line.
Pixels row(int y, int from, int to) {
  Pixels p;
  for (int x = from; x <= to; ++x) p.insert({x, y});
  return p;
}

// A black canvas seen through an MvDC with a white 1-pixel pen and the clip (10, 10, 50, 50).
class ClippedLines : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = dc.SelectObject(&pen);
    dc.SetClipRectangle(MvRect(10, 10, 50, 50));
  }
  // Members are destroyed in reverse order, so the pen goes before the DC; putting the former pen
  // back first keeps a deleted pen from staying selected.
  void TearDown() override { dc.SelectObject(previous); }
  // What the same calls ink on a fresh canvas without any clip.
  Pixels plain(int x0, int y0, int x1, int y1) {
    // The same size as the fixture's canvas, so that both cut lines off at the same borders and
    // the pixel sets can be compared.
    testkit::Canvas other(64, 64);
    MvDC odc(other.hdc(), true, DC_DEFAULT);
    CPen* old = odc.SelectObject(&pen);
    odc.MoveTo(x0, y0);
    odc.LineTo(x1, y1);
    odc.SelectObject(old);
    return other.inked();
  }
  testkit::Canvas canvas{64, 64};
  MvDC dc{canvas.hdc(), true, DC_DEFAULT};
  MvPen pen{PS_SOLID, 0, kWhite};
  CPen* previous = nullptr;
};

// The clip (10, 10, 50, 50) cuts lines at (11, 11, 49, 49). The part drawn runs from the crossing
// (11, 30) back to (30, 30) and leaves out that end, so columns 11 to 29 are inked.
TEST_F(ClippedLines, FromInsideToTheEdgeIsCutAtTheShrunkRectangleAndDrawnBack) {
  dc.MoveTo(30, 30);
  EXPECT_TRUE(dc.LineTo(10, 30));
  EXPECT_EQ(canvas.inked(), row(30, 11, 29));
}

// Cut at both sides, the line runs from 11 to 49 and leaves out 49, hence 11 to 48.
TEST_F(ClippedLines, HorizontalAndVerticalLinesAcrossAreCutAtBothSides) {
  dc.MoveTo(0, 20);
  EXPECT_TRUE(dc.LineTo(60, 20));
  EXPECT_EQ(canvas.inked(), row(20, 11, 48));
  canvas.clear(0);
  dc.MoveTo(25, 0);
  EXPECT_TRUE(dc.LineTo(25, 60));
  Pixels column;
  for (int y = 11; y <= 48; ++y) column.insert({25, y});
  EXPECT_EQ(canvas.inked(), column);
}

TEST_F(ClippedLines, ALineAlongTheShrunkTopRowOrMissingTheClipInksNothingButMovesOn) {
  dc.MoveTo(0, 11);
  EXPECT_FALSE(dc.LineTo(60, 11));
  // This line never gets past x = 5, left of the clip, so there is nothing to draw.
  dc.MoveTo(0, 0);
  EXPECT_FALSE(dc.LineTo(5, 60));
  EXPECT_TRUE(canvas.inked().empty());
  // The current point is (5, 60) now, so a line on to the inside starts from there.
  EXPECT_TRUE(dc.LineTo(5 + 40, 60 - 40));
  EXPECT_FALSE(canvas.inked().empty());
  EXPECT_EQ(canvas.inked().count({44, 21}), 1u) << "drawn up to the inside end";
  EXPECT_EQ(canvas.inked().count({45, 20}), 0u) << "without the end pixel";
}

// The line passes through the corners (11, 11) and (49, 49), each shared by two edges. Were a
// corner counted once per edge, the line would seem to have four crossings.
TEST_F(ClippedLines, ADiagonalThroughTwoCornersMeetsEachOnce) {
  dc.MoveTo(0, 0);
  EXPECT_TRUE(dc.LineTo(60, 60));
  Pixels diagonal;
  for (int i = 11; i <= 48; ++i) diagonal.insert({i, i});
  EXPECT_EQ(canvas.inked(), diagonal);
}

// A move to a point outside does not move the DC's own pen. Since lines begun at such a point are
// still cut correctly, the wrapper has to keep that start separately.
TEST_F(ClippedLines, MovesAnswerThePreviousPositionOnlyInside) {
  dc.MoveTo(20, 20);
  EXPECT_EQ(dc.MoveTo(30, 30), MvPoint(20, 20));
  EXPECT_EQ(dc.MoveTo(10, 30), MvPoint(0, 0)) << "the edge counts as outside";
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(30, 30)) << "the pen stayed";
}

// The segments are those of the clipped tests above, including the two that inked nothing there,
// so a difference can only come from the clip.
TEST_F(ClippedLines, WithoutTheClipEveryCallInksWhatThePlainLineInks) {
  dc.ClearClipRectangle();
  EXPECT_FALSE(dc.IsClipping());
  struct Seg {
    int x0, y0, x1, y1;
  } segs[] = {{30, 30, 10, 30}, {0, 20, 60, 20}, {0, 11, 60, 11}, {0, 0, 5, 60}};
  for (const Seg& s : segs) {
    canvas.clear(0);
    dc.MoveTo(s.x0, s.y0);
    EXPECT_TRUE(dc.LineTo(s.x1, s.y1));
    EXPECT_EQ(canvas.inked(), plain(s.x0, s.y0, s.x1, s.y1));
  }
}

// The sides that leave the clip are drawn from their crossing back to the inside corner, which a
// line leaves out; the right side runs outside and inks nothing.
TEST_F(ClippedLines, AnOutlineIsClippedLikeItsFourLines) {
  dc.Outline(MvRect(20, 20, 60, 30));
  Pixels expected = row(20, 21, 49);
  Pixels bottom = row(30, 21, 49);
  expected.insert(bottom.begin(), bottom.end());
  // The left side lies inside and is drawn upwards from (20, 30), leaving out (20, 20). The top
  // side leaves out that corner too, so it stays blank.
  for (int y = 21; y <= 30; ++y) expected.insert({20, y});
  EXPECT_EQ(canvas.inked(), expected);
}

// Fills use the clip itself, not the rectangle shrunk for lines: (0, 0, 20, 15) overlaps it in
// columns 10 to 19 and rows 10 to 14.
TEST_F(ClippedLines, FillRectWithTheSelectedBrushFillsOnlyTheOverlap) {
  MvBrush white(kWhite);
  dc.SelectObject(&white);
  dc.FillRect(MvRect(0, 0, 20, 15));
  Pixels expected;
  for (int y = 10; y < 15; ++y)
    for (int x = 10; x < 20; ++x) expected.insert({x, y});
  EXPECT_EQ(canvas.inked(), expected);
  canvas.clear(0);
  dc.FillRect(MvRect(52, 52, 60, 60));
  EXPECT_TRUE(canvas.inked().empty()) << "no overlap, no fill";
  MvRect outside(0, 0, 4, 4);
  dc.FillRect(&outside, &white);
  EXPECT_EQ(canvas.inked().size(), 16u) << "the brush form ignores the clip";
  // Takes the local brush out of the DC before it is destroyed at the end of the test.
  dc.SelectStockObject(WHITE_BRUSH);
}

// The copy shares the handle, and with it the selected white pen, so its unclipped line inks
// columns 0 to 59.
TEST_F(ClippedLines, ACopyAdoptsTheHandleButNotTheClip) {
  MvDC copy(dc);
  EXPECT_EQ(copy.m_hDC, dc.m_hDC);
  EXPECT_TRUE(copy.IsAttached());
  EXPECT_FALSE(copy.IsClipping());
  copy.MoveTo(0, 20);
  copy.LineTo(60, 20);
  EXPECT_EQ(canvas.inked(), row(20, 0, 59));
}

TEST(MvDCArchive, IsTheKindThenTheHandleAndRestoresAnAttachedWrapper) {
  testkit::Canvas canvas(4, 4);
  MvDC dc(canvas.hdc(), true, DC_DEFAULT);
  HDC h = canvas.hdc();
  unsigned char* block = dc.Archive(nullptr);
  ASSERT_NE(block, nullptr);
  std::vector<unsigned char> bytes(block, block + MvDC::GetArchiveSize());
  EXPECT_EQ(bytes, (std::vector<unsigned char>{3, 0, 0, 0, static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8),
                                               static_cast<unsigned char>(h >> 16), static_cast<unsigned char>(h >> 24)}));
  EXPECT_NE(i_block_heap(block), 0u) << "from the private heap";
  // Built with another kind on purpose, so that DC_DEFAULT afterwards can only have come from the
  // archive.
  MvDC restored(DC_WITH_TITLE);
  EXPECT_EQ(restored.Restore(block), block + 8);
  EXPECT_EQ(restored.GetType(), DC_DEFAULT);
  EXPECT_TRUE(restored.IsAttached());
  EXPECT_EQ(restored.m_hDC, h);
  MvDC::FreeArchive(block);
  // With a buffer from the caller, Archive writes there and answers the same pointer, so there is
  // no block to free.
  unsigned char into[8];
  EXPECT_EQ(dc.Archive(into), into);
}

// Live entries of the process's handle table.
size_t liveHandles() {
  namespace d = platform::detail;
  // An entry whose kind is 0 is free, and chunks that were never allocated are null and skipped.
  size_t n = 0;
  for (uint32_t c = 0; c < d::kChunks; ++c)
    if (d::HandleEntry* chunk = d::handleChunks[c].load())
      for (uint32_t i = 0; i < d::kChunkSize; ++i) n += chunk[i].kind.load() != 0;
  return n;
}

class WindowDCs : public ::testing::Test {
 protected:
  // No message loop runs here to clear the temporary wrappers when idle, so the fixture does it.
  void TearDown() override { AfxDeleteTempMaps(); }
  MvWnd window{nullptr, "w"};
};

TEST_F(WindowDCs, AWrapperThatTookAWindowDCGivesItBack) {
  HWND hwnd = window.GetWndObject()->m_hWnd;
  ASSERT_NE(hwnd, 0u);
  { MvDC first(&window, DC_DEFAULT); }  // the stock objects a first DC makes stay for good
  size_t before = liveHandles();
  // Each round takes two window DCs, one through the window object and one through its handle. The
  // counts must match exactly, so even a single handle left behind fails the test.
  for (int i = 0; i < 10000; ++i) {
    MvDC fromWindow(&window, DC_DEFAULT);
    MvDC fromHandle(hwnd, false, DC_DEFAULT);
    ASSERT_NE(fromWindow.m_hDC, 0u);
  }
  EXPECT_EQ(liveHandles(), before);
}

TEST_F(WindowDCs, AnAdoptedDCSurvivesItsWrapperAndAMadeOneDoesNot) {
  HDC raw = GetDC(window.GetWndObject()->m_hWnd);
  { MvDC adopted(raw, true, DC_DEFAULT); }
  // A nonzero type shows that the handle still names a live object; the 0 expected further down
  // shows that the wrapper deleted the DC it had made.
  EXPECT_NE(GetObjectType(raw), 0u);
  HDC made;
  {
    MvDC own(DC_DEFAULT);
    EXPECT_FALSE(own.IsAttached());
    ASSERT_TRUE(own.CreateCompatibleDC(nullptr));
    made = own.m_hDC;
  }
  EXPECT_EQ(GetObjectType(made), 0u);
  // The adopting wrapper did not release this DC, so whoever got it must.
  ReleaseDC(window.GetWndObject()->m_hWnd, raw);
}

TEST_F(WindowDCs, GetWindowNamesTheWindowOfAWindowDCAndNoneOfAMemoryDC) {
  MvDC dc(&window, DC_DEFAULT);
  MvWnd* named = dc.GetWindow();
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->GetWndObject(), window.GetWndObject());
  // Gives up the wrapper that GetWindow handed out; the next check shows that the window itself
  // lives on.
  MvWnd::Relinquish(named);
  EXPECT_TRUE(IsWindow(window.GetWndObject()->m_hWnd));
  MvDC memory(DC_DEFAULT);
  memory.CreateCompatibleDC(&dc);
  EXPECT_EQ(memory.GetWindow(), nullptr);
}

}  // namespace
}  // namespace ondrel
