/*
 * Creates the chart's outer window at the preferred size, fits it to a drop position and passes
 * size, text, activation and closing events to the chart. Enact prepares the descriptor and
 * creates the window; SetupWindow then places it and measures the client area. Once Forget has
 * cleared chart_, events are no longer passed on.
 */
#include "qem/charts/mv_host_window.h"

#include "grafon/windows/window_descriptor.h"
#include "platform/user/window.h"
#include "qem/charts/mv_chart.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "velmar/data/mv_name.h"

MvHostWindow::MvHostWindow(MvChart* chart, HINSTANCE module) : MvWindow(nullptr), chart_(chart), module_(module) {}

namespace {

// The preference, or its default when there are no preferences to read.
ULONG sizePref(const char* key, const char* range, ULONG def) {
  ULONG value = qemUserPrefUIntGet("Charts", key, range);
  return value == kPrefUIntFailed ? def : value;
}

}  // namespace

// Changes the caller's descriptor in place before creating the window from it; without a
// descriptor no window is made.
void MvHostWindow::Enact(WindowDescriptor* descriptor, MvName* title) {
  if (!descriptor) return;
  ULONG width = sizePref("PlotWidthOnDrop", "480/240/960", 480);
  ULONG height = sizePref("PlotHeightOnDrop", "360/180/720", 360);
  // A zero in either preference keeps the descriptor's own width and height.
  if (width && height) {
    descriptor->width = static_cast<int32_t>(width);
    descriptor->height = static_cast<int32_t>(height);
  }
  descriptor->style |= kChartFrameStyle;
  // In add mode the descriptor's own style bits survive beside the frame's; in any other mode the
  // frame style stands alone.
  if (descriptor->styleMode != kStyleAdd) descriptor->style = kChartFrameStyle;
  descriptor->styleMode = kStyleReplace;
  CreateClassWindow(descriptor, title);
}

void MvHostWindow::SetupWindow() {
  HWND window = GetWindowHandle();
  HWND parent = GetParent(window);
  WINDOWPLACEMENT placement{};
  // Windows requires the length to be filled in before the placement is read.
  placement.length = sizeof placement;
  if (GetWindowPlacement(window, &placement)) {
    RECT r = placement.rcNormalPosition;
    // A child's placement is relative to its parent's client area, while the drop position is
    // worked out on the screen, so the corners are converted there and back.
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    ClientToScreen(parent, &corners[0]);
    ClientToScreen(parent, &corners[1]);
    RECT onScreen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    if (qemDropPos(&onScreen)) {
      POINT back[2] = {{onScreen.left, onScreen.top}, {onScreen.right, onScreen.bottom}};
      ScreenToClient(parent, &back[0]);
      ScreenToClient(parent, &back[1]);
      placement.rcNormalPosition = RECT{back[0].x, back[0].y, back[1].x, back[1].y};
      SetWindowPlacement(window, &placement);
    }
  }
  AssignPanelSizes();
}

const char* MvHostWindow::CurrentCaption() {
  HWND window = GetWindowHandle();
  if (!window) return GetCaption();
  char text[1024] = {};
  GetWindowText(window, text, sizeof text);
  // Kept in a member so the returned pointer outlives the local buffer; the next call overwrites
  // it.
  caption_ = text;
  return caption_.c_str();
}

void MvHostWindow::AssignPanelSizes() {
  RECT client{0, 0, 0, 0};
  ::GetClientRect(GetWindowHandle(), &client);
  // The right and bottom edges are inclusive: a client area of 800 by 600 gives 0, 0, 799, 599.
  chartRect_ = MvRect(client.left, client.top, client.right - 1, client.bottom - 1);
}

void MvHostWindow::SetSize(MvSize& size) {
  AssignPanelSizes();
  if (chart_) chart_->SetSize(size);
}

int MvHostWindow::TextEvt(MvTextEvent& event) { return chart_ ? chart_->TextEvt(event) : 0; }

void MvHostWindow::Activated() {
  if (chart_) chart_->Activated();
}

void MvHostWindow::Deactivated() {
  if (chart_) chart_->Deactivated();
}

void MvHostWindow::WindowClosing() {
  if (chart_) chart_->WindowClosing();
}
