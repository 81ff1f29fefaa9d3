/*
 * Turns commands and mouse events into a choice of tool, a running drag, a cursor shape and
 * changes of zoom. A command selects the tool; a press inside the plot creates the matching drag,
 * moves update it and the release finishes it. Moves without a drag also note whether the pointer
 * is near a range edge, and the next press relies on that note. Zooming and panning both push a
 * state on the zoom stack, which the right button and the double click unwind.
 */
#include <climits>
#include <cmath>
#include <cstdlib>

#include "ondrel/drags/mv_drag.h"
#include "ondrel/views/matrix_view_context.h"
#include "platform/user/input.h"
#include "platform/user/window.h"

namespace ondrel {

void MatrixViewContext::Execute(UINT command) {
  switch (command) {
    // Choosing a tool leaves a running drag alone, and the new cursor shows at the next move
    // without a drag.
    case kCmdZoom: tool_ = VT_ZOOM, toolCursor_ = cursors_.zoom; break;
    case kCmdSelect: tool_ = VT_SELECT, toolCursor_ = cursors_.select; break;
    case kCmdRange: tool_ = VT_RANGE, toolCursor_ = cursors_.range; break;
    case kCmdInfo: tool_ = VT_INFO, toolCursor_ = cursors_.info; break;
    case kCmdTool5: tool_ = VT_NO_DRAG, toolCursor_ = cursors_.tool5; break;
    case kCmdBlanking:
      AdvanceBlankingState();
      InvalidateView();
      break;
    case kCmdStrobe:
      strobe_ = true;
      InvalidateView();
      break;
    default: break;
  }
}

// A tool's command is disabled while that tool is active, and blanking needs a curve selection to
// act on.
bool MatrixViewContext::IsEnabled(UINT command) {
  switch (command) {
    case kCmdZoom: return tool_ != VT_ZOOM;
    case kCmdSelect: return tool_ != VT_SELECT;
    case kCmdRange: return tool_ != VT_RANGE;
    case kCmdInfo: return tool_ != VT_INFO;
    case kCmdTool5: return tool_ != VT_NO_DRAG;
    case kCmdBlanking: return curveSelections_ != nullptr;
    case kCmdStrobe: return true;
    default: return false;
  }
}

void MatrixViewContext::EvLButtonDown(MvEvent& event) {
  if (!plotRect_.PtInRect(event.GetPoint())) return;
  // A drag still present here did not get its release, so it is aborted; the field is cleared
  // first, as on release.
  if (drag_) {
    MvDrag* old = drag_;
    drag_ = nullptr;
    old->Abort();
  }
  switch (tool_) {
    case VT_ZOOM: drag_ = new ZoomDrag(this); break;
    case VT_SELECT: drag_ = new SelectDrag(this); break;
    // The last mouse move decides: near an edge the press moves that edge, elsewhere it starts a
    // new range. The cast gives both arms the base type.
    case VT_RANGE: drag_ = nearRangeEdge_ ? static_cast<MvDrag*>(new RangeLimitDrag(this)) : new RangeDrag(this); break;
    case VT_INFO: drag_ = new InfoDrag(this); break;
    default: return;
  }
  // The limits and the window are set before the drag begins.
  drag_->SetDragLimits(plotRect_);
  drag_->SetWindowHandle(hwnd_);
  drag_->Begin(event);
}

// The drag deletes itself when it finishes, so it is forgotten first.
void MatrixViewContext::EvLButtonUp(MvEvent& event) {
  if (!drag_) return;
  MvDrag* finishing = drag_;
  drag_ = nullptr;
  finishing->Finish(event);
}

void MatrixViewContext::EvMouseMove(MvEvent& event) {
  ShowPointInfo(event.GetPoint());
  if (drag_) {
    drag_->Update(event);
  } else {
    shownCursor_ = toolCursor_;
    if (tool_ == VT_RANGE) {
      nearRangeEdge_ = false;
      int left = 0, right = 0, x = event.GetPoint().x;
      FindNearestRangeEdges(x, left, right);
      // Unequal edges mean that at least one was found, since both are 0 without a run. The edge
      // can be grabbed from up to 2 pixels away.
      if (left != right && std::min(std::abs(x - left), std::abs(x - right)) <= 2) {
        nearRangeEdge_ = true;
        shownCursor_ = cursors_.rangeLimit;
        ::SetCursor(shownCursor_);
        return;
      }
    }
  }
  if (shownCursor_) ::SetCursor(shownCursor_);
}

void MatrixViewContext::FindNearestRangeEdges(int x, int& left, int& right) const {
  left = right = 0;
  DataBitmap* range = rangeSelections_;
  if (!range) return;
  ULONG n = GetMaxNumPlotVertices();
  if (n < 1) return;
  // h is half the pixel distance between two vertices, so edges fall midway between positions.
  // With position 1 at pixel 50, a spacing of 10 and positions 3 to 5 selected, the edges are 70 -
  // 5 = 65 and 100 - 5 = 95.
  int h = n >= 2 ? (vertexPixel(2) - vertexPixel(1)) / 2 : 0;
  // Left and right edges compete for one smallest distance, so they may come from different runs,
  // and the farther one may stay 0.
  int smallest = INT_MAX;
  bool inRun = false;
  for (ULONG i = 1; i <= n; ++i) {
    bool selected = range->IsBit(i) && range->TestBit(i);
    if (selected && !inRun) {
      int edge = std::max(static_cast<int>(vertexPixel(i)) - h, static_cast<int>(plotRect_.left) + 1);
      if (std::abs(x - edge) < smallest) smallest = std::abs(x - edge), left = edge;
    } else if (!selected && inRun) {
      int edge = std::min(static_cast<int>(vertexPixel(i)) - h, static_cast<int>(plotRect_.right) - 1);
      if (std::abs(x - edge) < smallest) smallest = std::abs(x - edge), right = edge;
    }
    inRun = selected;
  }
  // A run that reaches the last position has no unselected one after it to close it, so its right
  // edge is set here.
  if (inRun) right = std::min(static_cast<int>(vertexPixel(n)) + h, static_cast<int>(plotRect_.right) - 1);
}

void MatrixViewContext::invalidateErasing() {
  if (hwnd_) ::InvalidateRect(hwnd_, &clientRect_, TRUE);
}

// Undoes one zoom step while the zoom tool is active. The base state is kept, because nothing is
// popped with fewer than two states.
void MatrixViewContext::EvRButtonDown(MvEvent&) {
  ZoomStackTR* stack = tool_ == VT_ZOOM ? ZoomStack_Ref() : nullptr;
  if (!stack || stack->Count() < 2) return;
  stack->Pop();
  InvalidateAxes();
  invalidateErasing();
}

void MatrixViewContext::EvLButtonDClick(MvEvent&) {
  ZoomStackTR* stack = tool_ == VT_ZOOM ? ZoomStack_Ref() : nullptr;
  if (!stack || stack->Count() < 2) return;
  // A double click drops every zoom step at once.
  stack->PopToBase();
  InvalidateAxes();
  invalidateErasing();
}

void MatrixViewContext::Zoom(MvDrag* drag) {
  if (!drag) return;
  ZoomStackTR* stack = ZoomStack_Ref();
  bool arrow = false;
  // A negative result means that the key is down at this moment. A held arrow turns the drag into
  // a pan, even if the pan then has no room to move.
  for (int key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) arrow = arrow || GetAsyncKeyState(key) < 0;
  if (arrow && stack) {
    pan(stack);
    return;
  }
  ULONG keys = drag->GetDragModifiers();
  if (keys == MK_SHIFT) return;
  if (keys == MK_CONTROL) {
    const MvPoint& e = drag->GetEnd();
    // Control zooms in around the end of the drag. Inflating by a quarter on both sides gives half
    // the plot's size: 400 by 200 pixels yields a box of 200 by 100.
    MvRect r(e.x, e.y, e.x, e.y);
    r.InflateRect(plotRect_.Width() / 4, plotRect_.Height() / 4);
    ZoomToRect(r);
    return;
  }
  ZoomToRect(drag->GetSelectionRectangle());
}

void MatrixViewContext::ZoomToRect(const MvRect& rect) {
  // Only a box that is tiny in both directions is taken for a click; a long thin one still zooms.
  if (rect.Width() <= 2 && rect.Height() <= 2) return;
  double w = plotRect_.Width(), h = plotRect_.Height();
  if (w <= 0 || h <= 0) return;
  MvRect r(rect);
  r.OffsetRect(-plotRect_.left, -plotRect_.top);
  double x0, x1, y0, y1;
  xAxis_->GetLimits(x0, x1, false);
  yAxis_->GetLimits(y0, y1, false);
  // Pixels grow downwards and values upwards, so the bottom edge gives the lower y limit. With h
  // 200, a bottom of 150 and limits 0 to 10, it is 50 / 200 * 10 = 2.5.
  double first[3] = {r.left / w * (x1 - x0) + x0, (h - r.bottom) / h * (y1 - y0) + y0, 0};
  double second[3] = {r.right / w * (x1 - x0) + x0, (h - r.top) / h * (y1 - y0) + y0, 0};
  if (std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) > 1e-24) PushZoom(first, second);
}

// The limits go to the axes and the stack alike, because ScalePlot reads a zoomed plot's limits
// back from the stack.
void MatrixViewContext::PushZoom(const double first[3], const double second[3]) {
  xAxis_->SetLimits(first[0], second[0], 0);
  yAxis_->SetLimits(first[1], second[1], 0);
  if (ZoomStackTR* stack = ZoomStack_Ref()) stack->PushState(first, second);
  InvalidateAxes();
  invalidateErasing();
}

// Returns -1 and leaves both arrays untouched when the plot is not zoomed.
int MatrixViewContext::GetZoom(double first[3], double second[3]) const {
  ZoomStackTR* stack = ZoomStack_Ref();
  if (!stack || stack->Count() < 2) return -1;
  stack->GetCurrent(first, second);
  return 1;
}

// The first arrow held decides; a shift of 0 leaves the zoom as it is.
bool MatrixViewContext::pan(ZoomStackTR* stack) {
  double a[3], b[3], base0[3], base1[3];
  stack->GetCurrent(a, b);
  stack->GetBase(base0, base1);
  // A pan moves by half the visible span, or less where the base ends. In a base of 0 to 100, a
  // view of 70 to 90 moves right by min(10, 10) to 80 to 100; the next pan has a shift of 0. An
  // unzoomed view fills its base and cannot move.
  double shift = 0;
  if (GetAsyncKeyState(VK_LEFT) < 0) {
    shift = std::min((b[0] - a[0]) / 2, a[0] - base0[0]);
    a[0] -= shift, b[0] -= shift;
  } else if (GetAsyncKeyState(VK_RIGHT) < 0) {
    shift = std::min((b[0] - a[0]) / 2, base1[0] - b[0]);
    a[0] += shift, b[0] += shift;
  } else if (GetAsyncKeyState(VK_UP) < 0) {
    shift = std::min((b[1] - a[1]) / 2, base1[1] - b[1]);
    a[1] += shift, b[1] += shift;
  } else if (GetAsyncKeyState(VK_DOWN) < 0) {
    shift = std::min((b[1] - a[1]) / 2, a[1] - base0[1]);
    a[1] -= shift, b[1] -= shift;
  }
  if (shift == 0) return false;
  PushZoom(a, b);
  return true;
}

}  // namespace ondrel
