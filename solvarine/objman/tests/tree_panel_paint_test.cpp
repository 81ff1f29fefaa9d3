/*
 * Checks what the tree panel draws by reading pixels back from its window, and how its vertical
 * bar moves that picture. The tests fill the workspace through the fixture, paint a panel and
 * compare pixels with the source bitmaps, with a drawing by the nodes themselves or with an
 * earlier snapshot. Scroll tests paint twice at the start: the first paint measures the tree and
 * shows the bar, the second fills the client area that the bar has narrowed.
 */
#include <gtest/gtest.h>

#include "platform/user/scroll_bar.h"
#include "solvarine/objman/tests/tree_fixture.h"

namespace {

using omtest::TreeFixture;

constexpr int kW = 16, kH = 16;  // qem's node pictures
// A COLORREF holds blue in its high byte, so 0x800000 is a dark blue, not a red.
constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF, kNavy = 0x800000;

COLORREF bitmapPixel(HINSTANCE module, const char* name, int x, int y) {
  HBITMAP b = LoadBitmapA(module, name);
  HDC dc = CreateDCForBitmap(b);
  COLORREF c = GetPixel(dc, x, y);
  DeleteDC(dc);
  DeleteObject(b);
  return c;
}

class PanelPaint : public TreeFixture {
 protected:
  // Every pixel of the client area.
  std::vector<COLORREF> snapshot() {
    RECT c;
    GetClientRect(hwnd(), &c);
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(hwnd());
    // Row by row, so pixel (x, y) is at index y * right + x, which the comparisons below rely on.
    for (int y = 0; y < c.bottom; ++y)
      for (int x = 0; x < c.right; ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(hwnd(), dc);
    return pixels;
  }
  void makeLeaves(int sets) {
    for (int k = 0; k < sets; ++k) makeSet(("s" + std::to_string(100 + k)).c_str(), false);
  }
  bool vBarShown() {
    RECT c;
    GetClientRect(hwnd(), &c);
    // Judged by width alone, so it holds just for the default panel, whose client area is 200 wide
    // until the bar takes its strip.
    return c.right < 200;
  }
};

TEST_F(PanelPaint, BitmapsAndConnectingLinesSitWhereTheBitmapSizesPutThem) {
  makeFile();
  makePanel();
  paint();
  HINSTANCE q = qemHInstance();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      ASSERT_EQ(at(3 + x, 3 + y), bitmapPixel(q, kBitmapFile, x, y)) << x << "," << y;
      // The first child sits at x = 3 + 8 + 5 = 16 and y = 3 + 16 + 2 = 21: half a picture plus 5
      // to the right, and one line down.
      ASSERT_EQ(at(3 + kW / 2 + 5 + x, 3 + kH + 2 + y), bitmapPixel(q, kBitmapXclSet, x, y)) << x << "," << y;
    }
  const int childX = 3 + kW / 2 + 5, childY = 3 + kH + 2, lineX = 3 + kW / 2;
  // The connecting line leaves the root's picture at (11, 19), runs down to y = 29, the middle of
  // the child's picture, and turns right as far as x = 15.
  for (int y = 3 + kH; y <= childY + kH / 2; ++y) EXPECT_EQ(at(lineX, y), kBlack) << y;
  for (int x = lineX; x < childX; ++x) EXPECT_EQ(at(x, childY + kH / 2), kBlack) << x;
  EXPECT_EQ(at(lineX + 1, childY + kH / 2 - 1), kWhite);
}

TEST_F(PanelPaint, ASelectedNodeIsNavyWithWhiteTextAndTheCurrentOneIsOutlined) {
  makeFile();
  TreePanel& panel = makePanel();
  OmObject* a = nodeNamed("A");
  OmObject* c = nodeNamed("C");
  a->SetSelect();
  panel.SetCurrent(c);
  repaintAll();
  RECT ra = panel.LineRect(a);
  EXPECT_EQ(at(ra.left, ra.top), kNavy);
  EXPECT_EQ(at(ra.right, ra.bottom), kNavy);  // the fill reaches one past the rectangle
  const int folderX = ra.left + 1 + kW + 2, folderY = ra.top + 1 + 2;
  EXPECT_EQ(at(folderX, folderY), kNavy);  // the selected folder's own background
  EXPECT_EQ(at(folderX + 2, folderY), kBlack);  // its ink
  EXPECT_EQ(at(folderX, folderY), bitmapPixel(qemHInstance(), kOpenSelFolder, 0, 0));
  int white = 0, black = 0;
  const int textLeft = ra.left + 1 + kW + kFolderWidth + 2 + 2;
  for (int y = ra.top + 1; y < ra.bottom; ++y)
    for (int x = textLeft; x < ra.right; ++x) {
      COLORREF p = at(x, y);
      // Counting exact white and exact black checks the text colour without depending on the
      // shapes of the letters.
      white += p == kWhite;
      black += p == kBlack;
    }
  EXPECT_GT(white, 0);
  EXPECT_EQ(black, 0);
  RECT rc = panel.LineRect(c);
  int dots = 0, gaps = 0;
  // The conditional yields the counter itself, which is then incremented. A solid edge would leave
  // gaps at 0.
  for (int x = rc.left; x < rc.right; ++x) (at(x, rc.top) == kBlack ? dots : gaps)++;
  EXPECT_GT(dots, 2);
  EXPECT_GT(gaps, 2);  // dotted, not solid
}

TEST_F(PanelPaint, TheFullPaintIsTheNodesOwnRecursiveDrawing) {
  makeFile();
  TreePanel& panel = makePanel();
  panel.OpenToLevel(5);
  nodeNamed("a1")->SetSelect();
  panel.SetCurrent(nodeNamed("b1"));
  repaintAll();
  std::vector<COLORREF> shown = snapshot();
  RECT client;
  GetClientRect(hwnd(), &client);
  HDC screen = GetDC(hwnd());
  HBITMAP canvas = CreateCompatibleBitmap(screen, client.right, client.bottom);
  ReleaseDC(hwnd(), screen);
  HDC dc = CreateDCForBitmap(canvas);
  // A new bitmap has undefined contents, so it needs the white ground that the panel gives its own
  // window.
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HINSTANCE q = qemHInstance();
  DrawStatus s;
  s.dc = dc;
  // Drawing starts 2 to the right of the origin: xOrigin 1 and yOrigin 3 give the (3, 3) of the
  // first test.
  s.x = panel.GetXOrigin() + 2;
  s.y = panel.GetYOrigin();
  s.indent = panel.GetIndent();
  s.lineHeight = panel.GetLineHeight();
  s.linePen = CreatePen(PS_SOLID, 0, kBlack);
  s.openFolder = LoadBitmapA(q, kOpenFolder);
  s.closedFolder = LoadBitmapA(q, kClosedFolder);
  s.openSelFolder = LoadBitmapA(q, kOpenSelFolder);
  s.closedSelFolder = LoadBitmapA(q, kClosedSelFolder);
  panel.GetRoot()->Display(s);
  size_t differ = 0, k = 0;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x, ++k) differ += GetPixel(dc, x, y) != shown[k];
  EXPECT_EQ(differ, 0u);
  for (HGDIOBJ o : {HGDIOBJ(s.linePen), HGDIOBJ(s.openFolder), HGDIOBJ(s.closedFolder), HGDIOBJ(s.openSelFolder),
                    HGDIOBJ(s.closedSelFolder)})
    DeleteObject(o);
  DeleteDC(dc);
  DeleteObject(canvas);
}

TEST_F(PanelPaint, TwentyNodesInAHundredPixelsScrollByLinesWithOnlyTheStripRepainted) {
  makeLeaves(19);
  TreePanel& panel = makePanel();
  EXPECT_EQ(panel.GetLineHeight(), kH + 2);
  // 100 / 18 is 5 whole lines, and the one cut off at the bottom counts as a sixth.
  EXPECT_EQ(panel.GetLinesPerPage(), 100 / 18 + 1);
  EXPECT_FALSE(vBarShown());  // nothing is measured before the first paint
  paint();
  ASSERT_TRUE(vBarShown());
  int min = -1, max = -1;
  GetScrollRange(hwnd(), SB_VERT, &min, &max);
  EXPECT_EQ(min, 0);
  // 20 lines less 6 a page plus 1 gives 15. At that position the last picture starts at 3 + 19 *
  // 18 - 15 * 18 = 75, so it lies wholly within the 100 pixels.
  EXPECT_EQ(max, 20 - 6 + 1);
  paint();  // the bar took its strip from the client area

  std::vector<COLORREF> before = snapshot();
  SendMessage(hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  RECT client, update;
  GetClientRect(hwnd(), &client);
  ASSERT_TRUE(GetUpdateRect(hwnd(), &update, FALSE));
  EXPECT_EQ(update.top, client.bottom - 18);
  EXPECT_EQ(update.bottom, client.bottom);
  // Taken before any paint, so the rows compared next come from the scrolled window contents: row
  // y now holds what row y + 18 held.
  std::vector<COLORREF> moved = snapshot();
  const int w = client.right;
  for (int y = 0; y < client.bottom - 18; ++y)
    for (int x = 0; x < w; ++x) ASSERT_EQ(moved[y * w + x], before[(y + 18) * w + x]) << x << "," << y;
  paint();
  EXPECT_EQ(panel.GetVScrollPos(), 1);
  EXPECT_EQ(panel.GetYOrigin(), 3 - 18);
  // The strip painted alone gives what a full paint gives.
  std::vector<COLORREF> partial = snapshot();
  repaintAll();
  std::vector<COLORREF> full = snapshot();
  for (size_t k = 0; k < full.size(); ++k)
    ASSERT_EQ(partial[k], full[k]) << "at " << k % w << "," << k / w;

  // From position 1, 14 steps reach the maximum and the other 6 must change nothing.
  for (int k = 0; k < 20; ++k) SendMessage(hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  paint();
  EXPECT_EQ(panel.GetVScrollPos(), 15);
  std::vector<COLORREF> atMax = snapshot();
  SendMessage(hwnd(), WM_VSCROLL, SB_LINEDOWN, 0);
  SendMessage(hwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_FALSE(GetUpdateRect(hwnd(), &update, FALSE));
  EXPECT_EQ(atMax, snapshot());
  SendMessage(hwnd(), WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(panel.GetVScrollPos(), 15 - 6);
}

TEST_F(PanelPaint, DraggingTheThumbScrollsToItsTrackPosition) {
  makeLeaves(19);
  TreePanel& panel = makePanel();
  paint();
  paint();
  platform::ScrollBarParts parts;
  ASSERT_TRUE(platform::GetScrollBarParts(hwnd(), SB_VERT, &parts));
  RECT window;
  GetWindowRect(hwnd(), &window);
  // The bar's parts are relative to the window, but the injected mouse takes screen coordinates.
  // The press lands in the middle of the thumb.
  POINT grip{window.left + (parts.thumb.left + parts.thumb.right) / 2, window.top + (parts.thumb.top + parts.thumb.bottom) / 2};
  platform::InjectMouse(grip, MK_LBUTTON, platform::MouseKind::Press);
  drain();
  platform::InjectMouse(POINT{grip.x, grip.y + 30}, MK_LBUTTON, platform::MouseKind::Move);
  drain();
  const int tracked = panel.GetVScrollPos();
  EXPECT_GT(tracked, 0);
  EXPECT_EQ(panel.GetYOrigin(), 3 - tracked * 18);
  EXPECT_FALSE(GetUpdateRect(hwnd(), nullptr, FALSE));  // the track repaints at once
  platform::InjectMouse(POINT{grip.x, grip.y + 30}, MK_LBUTTON, platform::MouseKind::Release);
  drain();
  EXPECT_EQ(panel.GetVScrollPos(), tracked);
  EXPECT_EQ(GetScrollPos(hwnd(), SB_VERT), tracked);
}

TEST_F(PanelPaint, ATreeThatFitsShowsNoBar) {
  makeLeaves(3);
  makePanel();
  paint();
  EXPECT_FALSE(vBarShown());
  RECT c;
  GetClientRect(hwnd(), &c);
  // The root and 3 sets take 4 * 18 = 72 pixels. The full height of 100 shows that the horizontal
  // bar is hidden too.
  EXPECT_EQ(c.bottom, 100);
}

// More lines than 16 bits can count: the thumb dragged to the end reaches the whole range.
TEST_F(PanelPaint, TheThumbReachesPositionsBeyondSixteenBits) {
  // 660 sets with 100 results each make 66661 nodes with the root, so the range passes 65535 as
  // long as the sets are open.
  for (int k = 0; k < 660; ++k) {
    ULONG set = makeSet(("s" + std::to_string(1000 + k)).c_str(), true);
    for (int r = 0; r < 100; ++r) makeResult(set, ("r" + std::to_string(k) + "." + std::to_string(r)).c_str(), false);
  }
  TreePanel& panel = makePanel();
  paint();
  paint();
  const int max = static_cast<int>(panel.GetOpenCount()) - panel.GetLinesPerPage() + 1;
  ASSERT_GT(max, 65535);
  platform::ScrollBarParts parts;
  ASSERT_TRUE(platform::GetScrollBarParts(hwnd(), SB_VERT, &parts));
  RECT window;
  GetWindowRect(hwnd(), &window);
  POINT grip{window.left + (parts.thumb.left + parts.thumb.right) / 2, window.top + (parts.thumb.top + parts.thumb.bottom) / 2};
  for (platform::MouseKind kind : {platform::MouseKind::Press, platform::MouseKind::Move, platform::MouseKind::Release}) {
    // 400 pixels down is far past the end of a panel 100 pixels high, so the thumb stops at the
    // end of its track.
    platform::InjectMouse(kind == platform::MouseKind::Press ? grip : POINT{grip.x, grip.y + 400}, MK_LBUTTON, kind);
    drain();
  }
  EXPECT_EQ(panel.GetVScrollPos(), max);
  EXPECT_EQ(panel.GetYOrigin(), 3 - max * 18);
  // The last line is on the page.
  RECT last = panel.LineRect(panel.GetRoot()->MoveNext(200000)), client;
  GetClientRect(hwnd(), &client);
  EXPECT_LE(last.bottom, client.bottom);
  EXPECT_GE(last.top, 0);
}

}  // namespace
