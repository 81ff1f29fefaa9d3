/*
 * Exercises the behaviour that view contexts share, through a recording subclass whose handlers
 * only note that they were called. Events go in through Process, which picks a handler by message
 * number and answers the pending code. The other tests cover what a context holds: the pending
 * block, role attributes, remembered drawing objects, reference lines, colour sequences and view
 * data. Much of this is about ownership, so reference counts are read and objects freed by
 * whichever side holds them at that point.
 */
#include "ondrel/views/view_context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ondrel/drawing/descriptions.h"
#include "ondrel/views/tests/recording_context.h"
#include "ondrel/windows/mv_wnd.h"
#include "testing/canvas.h"
#include "velmar/memory/heap_manager.h"

namespace ondrel {
namespace {

using testing_support::RecordingContext;

TEST(ViewContext, ProcessDispatchesEachMessageAndAnswersThePendingCode) {
  const struct {
    ULONG message;
    const char* handler;
  } table[] = {{256, "EvKeyDown"},     {257, "EvKeyUp"},         {276, "EvHScroll"},
               {277, "EvVScroll"},     {512, "EvMouseMove"},     {513, "EvLButtonDown"},
               {514, "EvLButtonUp"},   {515, "EvLButtonDClick"}, {516, "EvRButtonDown"}};
  RecordingContext ctx;
  // Process answers this code for each message below, handled or not, and does not consume it: it
  // is still 9 at the end.
  ctx.SetPendingAction(9, nullptr, 0);
  for (const auto& row : table) {
    ctx.calls.clear();
    MvEvent e(row.message, 0, MvPoint(1, 1));
    EXPECT_EQ(ctx.Process(e), 9u);
    EXPECT_EQ(ctx.calls, std::vector<std::string>{row.handler}) << row.message;
  }
  ctx.calls.clear();
  // These lie outside the handled numbers, some right at their edges: 255 and 258 on either side
  // of the two key messages, 517 just past 516. They reach no handler.
  for (ULONG other : {0u, 255u, 258u, 517u, 1024u}) {
    MvEvent e(other, 0, MvPoint(1, 1));
    EXPECT_EQ(ctx.Process(e), 9u);
  }
  EXPECT_TRUE(ctx.calls.empty());
  EXPECT_EQ(ctx.GetPendingCode(), 9u);
}

TEST(ViewContext, PendingBlockIsTheCodeThenTheDataAndIsHandedOverOnce) {
  RecordingContext ctx;
  EXPECT_EQ(ctx.GetPending(), nullptr);
  EXPECT_EQ(ctx.GetPendingCode(), 0u);
  ctx.SetPendingAction(7, "ab", 2);
  EXPECT_EQ(ctx.GetPendingCode(), 7u);
  // GetPending passes the block to the caller, who must free it with i_free; the context then has
  // nothing pending and answers code 0.
  unsigned char* block = ctx.GetPending();
  ASSERT_NE(block, nullptr);
  const unsigned char expected[6] = {7, 0, 0, 0, 'a', 'b'};
  EXPECT_EQ(0, std::memcmp(block, expected, 6));
  EXPECT_EQ(ctx.GetPendingCode(), 0u);
  EXPECT_EQ(ctx.GetPending(), nullptr);
  EXPECT_EQ(ctx.GetPendingCode(), 0u);
  i_free(block);

  ctx.SetPendingAction(3, nullptr, 4);
  ctx.SetPendingAction(2, "z", 1);  // the first block is freed, not lost
  block = ctx.GetPending();
  const unsigned char second[5] = {2, 0, 0, 0, 'z'};
  EXPECT_EQ(0, std::memcmp(block, second, 5));
  i_free(block);
  ctx.SetPendingAction(5, "left", 4);  // freed with the context
  // With the four bytes of the code added, this length passes 32 bits: 0xFFFFFFFE + 4 wraps to 2,
  // so the request is refused before it replaces code 5.
  ctx.SetPendingAction(6, "x", 0xFFFFFFFEu);
  EXPECT_EQ(ctx.GetPendingCode(), 5u) << "a block that cannot be sized leaves the one pending";
}

TEST(ViewContext, RolesKeepOnlyTheirAttributes) {
  RecordingContext ctx;
  EXPECT_EQ(ctx.GetColor(0, 0), 0xFFFFFFu);
  EXPECT_EQ(ctx.GetColor(6, 0), 0x404040u);
  EXPECT_EQ(ctx.GetColor(5, 0), 0u) << "role 5 is 0 until set";
  EXPECT_EQ(ctx.GetColor(3, 0), 0xFFFFFFu);
  // SetColor returns 0 here both for role 5, which takes the colour, and for role 3, which does
  // not; only reading the colours back tells them apart.
  EXPECT_EQ(ctx.SetColor(5, 0x123456, 9), 0u);
  EXPECT_EQ(ctx.SetColor(3, 0x123456, 0), 0u);
  EXPECT_EQ(ctx.GetColor(5, 0), 0x123456u);
  EXPECT_EQ(ctx.GetColor(3, 0), 0xFFFFFFu);

  EXPECT_EQ(ctx.GetPen(1, 0), nullptr);
  EXPECT_EQ(ctx.GetPen(4, 0), nullptr) << "a pen role with no description yet";
  LOGPEN* stray = GenPenDesc(PS_SOLID, 0, 1);
  EXPECT_FALSE(ctx.SetPen(1, stray, 0)) << "not a pen role: the description stays the caller's";
  delete stray;
  ASSERT_TRUE(ctx.SetPen(4, GenPenDesc(PS_SOLID, 2, 0x00FF00), 0));
  ASSERT_TRUE(ctx.SetPen(4, GenPenDesc(PS_SOLID, 3, 0x0000FF), 0));  // the first is deleted
  // The pen is built from the description last set and belongs to the caller, who deletes it.
  // Index 7 finds the description that was set with index 0.
  MvPen* pen = ctx.GetPen(4, 7);
  ASSERT_NE(pen, nullptr);
  LOGPEN d;
  ASSERT_TRUE(pen->GetLogPen(&d));
  EXPECT_EQ(d.lopnColor, 0x0000FFu);
  EXPECT_EQ(d.lopnWidth.x, 3);
  delete pen;

  // Each flag says whether the role accepts that kind of description. Role 5 takes both a pen and
  // a font, while 0, 6 and 7 take none of the three.
  const struct {
    UINT role;
    bool pen, font, brush;
  } roles[] = {{0, false, false, false}, {1, false, false, true}, {2, false, true, false}, {3, false, true, false},
               {4, true, false, false},  {5, true, true, false},  {6, false, false, false}, {7, false, false, false}};
  for (const auto& r : roles) {
    LOGPEN* p = GenPenDesc(PS_SOLID, 1, 0);
    LOGFONTA* f = GenFontDesc(0, 0, 12, 0, 0);
    LOGBRUSH* b = GenBrushDesc(0xFF, BS_SOLID, 0);
    EXPECT_EQ(ctx.SetPen(r.role, p, 0), r.pen) << r.role;
    EXPECT_EQ(ctx.SetFont(r.role, f, 0), r.font) << r.role;
    EXPECT_EQ(ctx.SetBrush(r.role, b, 0), r.brush) << r.role;
    // A refused description is still the test's to delete; an accepted one now belongs to the
    // context, and deleting it here would free it twice.
    if (!r.pen) delete p;
    if (!r.font) delete f;
    if (!r.brush) delete b;
    // A getter returns an object only for a role that accepted its description, so the same flags
    // predict which pointers are null. Deleting the null ones does nothing.
    MvPen* gp = ctx.GetPen(r.role, 0);
    MvFont* gf = ctx.GetFont(r.role, 0);
    MvBrush* gb = ctx.GetBrush(r.role, 0);
    EXPECT_EQ(gp != nullptr, r.pen) << r.role;
    EXPECT_EQ(gf != nullptr, r.font) << r.role;
    EXPECT_EQ(gb != nullptr, r.brush) << r.role;
    delete gp;
    delete gf;
    delete gb;
  }
}

// Each Select remembers the object it displaces and the matching Return puts it back. The memory
// is one level deep, so nested selections do not unwind to the start.
TEST(ViewContext, SelectAndReturnRestoreOneLevel) {
  testkit::Canvas canvas(8, 8);
  MvDC dc(canvas.hdc(), true, DC_DEFAULT);
  RecordingContext ctx;
  HGDIOBJ original = GetCurrentObject(canvas.hdc(), OBJ_PEN);
  MvPen red(PS_SOLID, 1, 0x0000FF), green(PS_SOLID, 1, 0x00FF00);
  ctx.SelectPen(dc, &red);
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_PEN), red.m_hObject);
  ctx.ReturnPen(dc);
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_PEN), original);
  ctx.ReturnPen(dc);  // nothing remembered: nothing changes
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_PEN), original);
  ctx.SelectPen(dc, &red);
  ctx.SelectPen(dc, &green);  // remembers red, forgetting the original
  ctx.ReturnPen(dc);
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_PEN), red.m_hObject);
  // Selecting null is ignored, so red stays current in the device context.
  ctx.SelectPen(dc, nullptr);
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_PEN), red.m_hObject);
  // Red is still selected, and GDI does not delete a pen while a device context holds it. Putting
  // the original back frees both pens to be destroyed at the end of the scope.
  SelectObject(canvas.hdc(), original);

  HGDIOBJ brush = GetCurrentObject(canvas.hdc(), OBJ_BRUSH);
  MvBrush blue(0xFF0000);
  ctx.SelectBrush(dc, &blue);
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_BRUSH), blue.m_hObject);
  ctx.ReturnBrush(dc);
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_BRUSH), brush);
  HGDIOBJ font = GetCurrentObject(canvas.hdc(), OBJ_FONT);
  MvFont face(0, 0, 12, 0, 0);
  ctx.SelectFont(dc, &face);
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_FONT), face.m_hObject);
  ctx.ReturnFont(dc);
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_FONT), font);
}

TEST(ViewContext, BlankingCyclesThroughThreeStates) {
  RecordingContext ctx;
  // A new context starts in state 0; three advances give 1, 2 and then 0 again.
  const ULONG expected[] = {1, 2, 0};
  EXPECT_TRUE(ctx.IsBlankingState(0));
  for (ULONG s : expected) {
    ctx.AdvanceBlankingState();
    EXPECT_TRUE(ctx.IsBlankingState(s));
  }
}

TEST(ViewContext, ReferenceLinesAreAddedAndReset) {
  RecordingContext ctx;
  EXPECT_EQ(ctx.GetRefLineTotal(), 0u);
  RefLine* a = ctx.AddRefLine(1, 2, 0);
  RefLine* b = ctx.AddRefLine(3, 4, 45);
  EXPECT_EQ(ctx.GetRefLineTotal(), 2u);
  // Lines are indexed from 0 in the order they were added, and AddRefLine returns the same pointer
  // that GetRefLine gives later.
  EXPECT_EQ(ctx.GetRefLine(0), a);
  EXPECT_EQ(ctx.GetRefLine(1), b);
  float x, y;
  b->GetRefPoint(x, y);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(b->GetAngle(), 45);
  ctx.ResetReflines();
  EXPECT_EQ(ctx.GetRefLineTotal(), 0u);
}

TEST(ViewContext, ColourSequenceAssignmentsAndPlotOrder) {
  RecordingContext ctx;
  auto* colours = new ColorBuffer(3, 0, 1, 0);
  for (ULONG c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) colours->Add(c);
  ctx.SetColorSequence(colours);
  EXPECT_EQ(colours->GetRefCount(), 1);
  // The context holds the only reference: taking the new one before releasing the old keeps the
  // sequence alive.
  ctx.SetColorSequence(colours);
  EXPECT_EQ(colours->GetRefCount(), 1);
  EXPECT_EQ(ctx.GetColorSequence(), colours);
  // The test takes a reference of its own here and gives it back in the last line, while the
  // context still holds the sequence.
  colours->IncRef();

  auto* assign = new CUIntArray;
  for (UINT v : {3u, 2u, 0u, 2u}) assign->Add(v);  // count 3: curves 1 and 3 in set 2, curve 2 in set 0
  ctx.AssignColors(assign);
  ctx.AssignColors(assign);  // the same array stays
  EXPECT_EQ(ctx.GetColorAssignments(), assign);
  ctx.CreateCurvePlotSequence(1);
  ASSERT_NE(ctx.GetPlotOrder(), nullptr);
  // Set 1 has no curve but is still counted, so there are three sets. Set and member indexes start
  // at 0 while curve numbers start at 1: the first member of set 0 is curve 2.
  EXPECT_EQ(ctx.GetPlotOrder()->GetTotalSets(), 3u);
  EXPECT_EQ(ctx.GetPlotOrder()->GetSetMemberTotal(2), 2u);
  EXPECT_EQ(ctx.GetPlotOrder()->GetSetMember(0, 0), 2u);
  // Passing 0 drops the plot order instead of building one.
  ctx.CreateCurvePlotSequence(0);
  EXPECT_EQ(ctx.GetPlotOrder(), nullptr);
  colours->Release();
}

TEST(ViewContext, ViewDataIsCountedAndNullKeepsIt) {
  auto* data = new ViewData;
  // This reference keeps the view data alive after the context is destroyed at the end of the
  // inner block, so that its count can still be read.
  data->IncRef();
  {
    RecordingContext ctx;
    EXPECT_EQ(ctx.ViewInfoRef(), nullptr);
    EXPECT_EQ(ctx.ZoomStack_Ref(), nullptr);
    ctx.SetViewData(data);
    EXPECT_EQ(data->GetRefCount(), 2);
    ctx.SetViewData(nullptr);
    EXPECT_EQ(ctx.GetViewData(), data);
    // Setting the data already held must not add a reference: the count stays at 2, one for the
    // test and one for the context.
    ctx.SetViewData(data);
    EXPECT_EQ(data->GetRefCount(), 2);
    EXPECT_EQ(ctx.ZoomStack_Ref(), nullptr) << "no record yet";

    ViewDataTR* record = new ViewDataTR;
    ULONG tag = record->Tag();
    data->ViewInfoShare(record);
    EXPECT_EQ(ctx.ViewInfoRef(), record);
    // The stack is made on the first request that finds a record. Before that, without view data
    // or with view data lacking a record, the answer is null.
    ZoomStackTR* stack = ctx.ZoomStack_Ref();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(ctx.ZoomStack_Ref(), stack) << "made once";
    data->ViewInfoShare(nullptr);
    record->UnTag(tag);
  }
  EXPECT_EQ(data->GetRefCount(), 1) << "the context releases what it held";
  data->Release();
}

TEST(ViewContext, ConstructionAndPlainAccessors) {
  RecordingContext ctx;
  EXPECT_EQ(ctx.GetClientRect(), MvRect(0, 0, 0, 0));
  EXPECT_EQ(ctx.GetWindowHandle(), 0u);
  EXPECT_EQ(ctx.GetOtherSelectionStr(), nullptr);
  EXPECT_EQ(ctx.GetParentWindow(), nullptr);
  ctx.SetClientRect(MvRect(1, 2, 30, 40));
  EXPECT_EQ(ctx.GetClientRect(), MvRect(1, 2, 30, 40));
  // The reference writes straight into the held rectangle: right goes from 30 to 50, which is why
  // the refused rectangles below must leave 1, 2, 50, 40.
  ctx.ClientRectRef().right = 50;
  EXPECT_EQ(ctx.GetClientRect().right, 50);
  // A side past 2^24 either way leaves the rectangle held; one at 2^24 is taken.
  const int far = 1 << 24;
  // Each rectangle breaks the limit on a different side, and one bad side refuses the whole
  // rectangle. INT32_MIN has no positive counterpart in an int, so a check by absolute value would
  // overflow on it.
  for (const MvRect& r : {MvRect(-far - 1, 0, 10, 10), MvRect(0, 0, far + 1, 10), MvRect(0, INT32_MIN, 10, 10),
                          MvRect(0, 0, 10, INT32_MAX)}) {
    ctx.SetClientRect(r);
    EXPECT_EQ(ctx.GetClientRect(), MvRect(1, 2, 50, 40));
  }
  ctx.SetClientRect(MvRect(-far, -far, far, far));
  EXPECT_EQ(ctx.GetClientRect(), MvRect(-far, -far, far, far));
  _DragStructTag pack(nullptr, MvPoint(1, 1));
  pack.show = true;
  // The qualified call runs the base version instead of the recording override. Show is set to
  // true first so that a false afterwards proves the base wrote it.
  ctx.ViewContext::FillInfoDragPack(&pack);
  EXPECT_FALSE(pack.show);
}

TEST(ViewContext, InvalidateViewMarksTheClientRectangleOfItsWindow) {
  MvWnd view(nullptr, "view");
  HWND hwnd = view.GetWndObject()->m_hWnd;
  MoveWindow(hwnd, 0, 0, 30, 30, FALSE);
  // Clears whatever creating and moving the window left to be painted, so the update rectangle
  // read below comes from InvalidateView alone.
  ValidateRect(hwnd, nullptr);
  RecordingContext ctx;
  ctx.InvalidateView();  // no window yet: nothing to do
  ctx.SetWindowHandle(hwnd);
  EXPECT_EQ(ctx.GetWindowHandle(), hwnd);
  ctx.SetClientRect(MvRect(2, 3, 8, 9));
  ctx.InvalidateView();
  RECT update;
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(CRect(update), CRect(2, 3, 8, 9));
}

}  // namespace
}  // namespace ondrel
