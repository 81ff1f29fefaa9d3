// The three tools' mouse handling; the mouse stays captured for the event's window while a drag
// of the current tool is under way.
#include "grafon/drawing/back_rect.h"
#include "platform/user/window.h"
#include "qem/views/mv_plot_data.h"

namespace {

tagPOINT pointOf(const MvPointerEvent& e) { return tagPOINT{e.x, e.y}; }

}  // namespace

// Without a window behind the device context nothing is captured; with one, the button release
// still arrives when the pointer has left the window.
void MvPlotData::Capture(MvPointerEvent& e) {
  if (HWND window = e.dc.GetHWND()) SetCapture(window);
}

int MvPlotData::LButtonDown(MvPointerEvent& e) {
  tagPOINT p = pointOf(e);
  if (!InPlotRect(p)) return 0;
  switch (cursorMode_) {
    case kModeZoom:
      BeginZoomDrag(p);
      Capture(e);
      SetDragging(true);
      break;
    case kModeSelect:
      Capture(e);
      BeginSelectDrag(e.dc, p);
      SetDragging(true);
      break;
    case kModeInfo:
      BeginInfo(e.dc, p, e.keyFlags);
      // BeginInfo may start no drag, as when ScatterGram has no point to show. Capturing then
      // would hold the mouse without a release, because LButtonUp returns before ReleaseCapture
      // when no drag is on.
      if (IsDragging()) Capture(e);
      break;
    default: return 0;
  }
  return 1;
}

int MvPlotData::LButtonUp(MvPointerEvent& e) {
  if (!IsDragging()) return 0;
  ReleaseCapture();
  tagPOINT p = pointOf(e);
  switch (cursorMode_) {
    case kModeZoom:
      InvalidateBackRect();
      EndZoomDrag(e.dc, p);
      break;
    case kModeSelect:
      EndSelectDrag(e.dc, p, (e.keyFlags & kShiftKey) != 0, (e.keyFlags & kControlKey) != 0);
      DrawLabels(e.dc);
      break;
    case kModeInfo:
      // The information tool ends its own drag.
      EndInfo(e.dc, p, e.keyFlags);
      return 1;
    default: return 0;
  }
  // Cleared after the tool has ended its drag, so that the End calls still run with the drag flag
  // set.
  SetDragging(false);
  return 1;
}

int MvPlotData::MouseMove(MvPointerEvent& e) {
  if (!IsDragging()) return 0;
  tagPOINT p = pointOf(e);
  switch (cursorMode_) {
    case kModeZoom: UpdateZoomDrag(e.dc, p); break;
    case kModeSelect: UpdateSelectDrag(e.dc, p); break;
    case kModeInfo: UpdateInfo(e.dc, p, e.keyFlags); break;
    default: break;
  }
  return 1;
}

int MvPlotData::LButtonDblClk(MvPointerEvent& e) {
  // Windows sends the first click's press and release before the double click, so that click's own
  // zoom drag is over by now; the release that follows finds no drag and is ignored.
  if (cursorMode_ != kModeZoom || IsDragging()) return 0;
  InvalidateBackRect();
  BaseZoom(e.dc);
  return 1;
}

int MvPlotData::RButtonUp(MvPointerEvent& e) {
  if (cursorMode_ != kModeZoom || IsDragging()) return 0;
  InvalidateBackRect();
  PopZoom(e.dc);
  return 1;
}
