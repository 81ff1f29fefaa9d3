/*
 * Feeds event blocks to a server that has already drawn three flat curves and checks what comes
 * back: the pending code, the block handed over, the broadcasts, the axis limits and the status
 * text. The fixture draws first because the event positions are worked out from the laid-out plot.
 * A selection block taken from the server belongs to the test, which frees it on the private heap.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "lendrow/tests/mcurve_host.h"
#include "velmar/memory/heap_manager.h"

namespace lendrow_test {
namespace {

const std::vector<std::vector<float>> kThree = {std::vector<float>(11, 10), std::vector<float>(11, 20),
                                                std::vector<float>(11, 30)};

// Copied bytewise because the archive follows a name of odd total length and may not be aligned
// for a word.
ULONG word(const BYTE* p) {
  ULONG w = 0;
  std::memcpy(&w, p, 4);
  return w;
}

class McurveEvents : public McurveHost {
 protected:
  void SetUp() override {
    McurveHost::SetUp();
    s = make(kThree);
    draw(s);  // lays out and scales the plot
  }
  UINT send(UINT message, int x, int y) {
    Bytes e = eventBlock(message, x, y);
    return s->Process(e.data());
  }
  // The answer to the first event is dropped; the pending code that counts is the one given for
  // the last, as in dragFromTo.
  UINT click(int x, int y) {
    send(513, x, y);
    return send(514, x, y);
  }
  UINT dragFromTo(POINT a, POINT b) {
    send(513, a.x, a.y);
    send(512, (a.x + b.x) / 2, (a.y + b.y) / 2);
    send(512, b.x, b.y);
    return send(514, b.x, b.y);
  }
  IMvViewServer* s = nullptr;
};

TEST_F(McurveEvents, ASelectClickOnACurveHandsTheHostItsSelectionBlock) {
  ASSERT_EQ(click(xPixel(s, 5), yPixel(s, 20)), kPendingSelection);
  BYTE* block = s->GetPending();
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(block), "Variable");
  // The name's 8 characters and its NUL take 9 bytes; the archive then has the base, the bit count
  // and, from byte 8, the bits.
  const BYTE* archive = block + 9;
  ULONG base = word(archive), bits = word(archive + 4);
  ASSERT_EQ(bits, 3u);
  std::vector<ULONG> on;
  // Bits run from the high end of each byte. Curve 2 is base 1 plus i = 1, so its mask is 0x40.
  for (ULONG i = 0; i < bits; ++i)
    if (archive[8 + i / 8] & (0x80 >> (i % 8))) on.push_back(base + i);
  EXPECT_EQ(on, (std::vector<ULONG>{2})) << "curve 2 only";
  ASSERT_EQ(app.broadcasts.size(), 1u);
  EXPECT_EQ(app.broadcasts[0], block) << "the block broadcast is the pending one";
  i_free(block);
  // The first call passed the block over, so the server must have nothing left to give.
  EXPECT_EQ(s->GetPending(), nullptr);
}

TEST_F(McurveEvents, ARangeDragHandsOverTheSamplesUnderIt) {
  s->Execute(kCmdRangeSelectTool);
  int y = (yPixel(s, 10) + yPixel(s, 20)) / 2;
  // Starts two pixels left of position 3 and ends two right of position 5, so that both end
  // positions lie inside the drag; the row between two curves keeps it off their lines.
  ASSERT_EQ(dragFromTo(POINT{xPixel(s, 3) - 2, y}, POINT{xPixel(s, 5) + 2, y}), kPendingSelection);
  BYTE* block = s->GetPending();
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(block), "Sample");
  const BYTE* archive = block + 7;
  ULONG base = word(archive), bits = word(archive + 4);
  std::vector<ULONG> on;
  for (ULONG i = 0; i < bits; ++i)
    if (archive[8 + i / 8] & (0x80 >> (i % 8))) on.push_back(base + i);
  EXPECT_EQ(on, (std::vector<ULONG>{3, 4, 5}));
  ASSERT_EQ(app.broadcasts.size(), 1u);
  EXPECT_EQ(app.broadcasts[0], block);
  i_free(block);
}

TEST_F(McurveEvents, AClickOnEmptySpaceAndAnInfoDragChangeNothing) {
  POINT free{xPixel(s, 5) + 1, (yPixel(s, 10) + yPixel(s, 20)) / 2};
  EXPECT_EQ(click(free.x, free.y), kPendingNone);
  EXPECT_EQ(s->GetPending(), nullptr);
  Limits before = limits(s);
  s->Execute(kCmdInfoTool);
  // The drag runs slantwise across the curves, yet with the info tool it must neither select nor
  // zoom.
  EXPECT_EQ(dragFromTo(POINT{xPixel(s, 2), yPixel(s, 30)}, POINT{xPixel(s, 6), yPixel(s, 10)}), kPendingNone);
  EXPECT_EQ(s->GetPending(), nullptr);
  Limits after = limits(s);
  EXPECT_EQ(after.x0, before.x0);
  EXPECT_EQ(after.y1, before.y1);
  EXPECT_TRUE(app.broadcasts.empty());
}

TEST_F(McurveEvents, AZoomDragZoomsToTheDraggedRectangleAndPushZoomRoundTrips) {
  RECT p = plotRect(s);
  Limits l = limits(s);
  POINT a{p.left + 40, p.top + 30}, b{p.left + 140, p.top + 90};
  s->Execute(kCmdZoomTool);
  dragFromTo(a, b);
  double w = p.right - p.left, h = p.bottom - p.top;
  double x0 = (a.x - p.left) / w * (l.x1 - l.x0) + l.x0, x1 = (b.x - p.left) / w * (l.x1 - l.x0) + l.x0;
  // Pixel rows grow downwards while values grow upwards, so the lower corner b gives y0 and the
  // upper corner a gives y1. Point b is 90 rows below the top, which puts it at (h - 90) / h of
  // the value range.
  double y0 = (h - (b.y - p.top)) / h * (l.y1 - l.y0) + l.y0, y1 = (h - (a.y - p.top)) / h * (l.y1 - l.y0) + l.y0;

  BYTE corners[kZoomCornersSize];
  // The filler shows which bytes GetAxisLimits writes. The third and sixth doubles, bytes 16 to 23
  // and 40 to 47, must keep it.
  std::fill(corners, corners + sizeof corners, BYTE{0xA5});
  s->GetAxisLimits(corners);
  double v[6];
  std::memcpy(v, corners, sizeof v);
  EXPECT_DOUBLE_EQ(v[0], x0);
  EXPECT_DOUBLE_EQ(v[3], x1);
  EXPECT_DOUBLE_EQ(v[1], y0);
  EXPECT_DOUBLE_EQ(v[4], y1);
  for (int k : {16, 17, 18, 19, 20, 21, 22, 23, 40, 41, 42, 43, 44, 45, 46, 47}) EXPECT_EQ(corners[k], 0xA5) << k;

  double pushed[6] = {2, 5, 0, 8, 25, 0};
  std::memcpy(corners, pushed, sizeof pushed);
  s->PushZoom(corners);
  Limits back = limits(s);
  EXPECT_EQ(back.x0, 2);
  EXPECT_EQ(back.y0, 5);
  EXPECT_EQ(back.x1, 8);
  EXPECT_EQ(back.y1, 25);
}

TEST_F(McurveEvents, AMoveReadsThePointOutOnTheStatusLine) {
  RECT p = plotRect(s);
  Limits l = limits(s);
  int px = p.left + 57, py = p.top + 41;
  // Drops whatever the set-up reported, so the counts below belong to the two moves alone.
  app.statusTexts.clear();
  send(512, px, py);
  double x = (px - p.left) * (l.x1 - l.x0) / (p.right - p.left) + l.x0;
  // Undoes the axis scaling of yPixel, with the same top + 1, and narrows to float before printing
  // because the digits of %f would otherwise differ from the read-out.
  float y = static_cast<float>((py - p.bottom) / ((p.top + 1 - p.bottom) / (l.y1 - l.y0)) + l.y0);
  char expected[128];
  std::snprintf(expected, sizeof expected, "x = %.4f y = %f", x, static_cast<double>(y));
  ASSERT_EQ(app.statusTexts.size(), 1u);
  EXPECT_EQ(app.statusTexts[0], expected);
  send(512, p.right + 1, p.top + 41);
  ASSERT_EQ(app.statusTexts.size(), 2u);
  EXPECT_EQ(app.statusTexts[1], "") << "outside the plot the read-out is cleared";
}

TEST_F(McurveEvents, TheLastReleaseLetsTheApplicationGoOnce) {
  ULONG before = app.releases;
  // One reference is the application's own first one; the other was taken by the server.
  ASSERT_EQ(app.refs, 2u);
  EXPECT_EQ(s->Release(), 0u);
  // The server is already gone, so the list is emptied to keep TearDown from releasing it again.
  servers.clear();
  EXPECT_EQ(app.refs, 1u);
  EXPECT_EQ(app.releases, before + 1);
}

}  // namespace
}  // namespace lendrow_test
