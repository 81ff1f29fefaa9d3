// The multiplot's sub-focus, expanding and shrinking sub-plots (also through nested arrays), the
// mouse and the keys, and the information box shown while the right button is held.
#include <algorithm>

#include "grafon/plot/info_rect.h"
#include "grafon/windows/mv_event.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/views/array_plot.h"
#include "qem/views/view_info.h"
#include "qem/views/view_server_ms.h"
#include "qem/views/view_verb_info.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

// Bits of keyFlags in pointer events; the keyboard handlers ask the key state through held
// instead.
constexpr ULONG kShift = 4, kControl = 8;
// Virtual key codes, compared in KeyDown.
constexpr ULONG kEnter = 13, kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
// Character codes, compared in Character. A letter typed with Control arrives as its place in the
// alphabet, so O is 15 and Z is 26.
constexpr ULONG kTab = 9, kCtrlO = 15, kCtrlZ = 26;

void send(MvPlot* plot, const char* verb, ViewVerbInfo* info) {
  if (DataType* answer = plot->DoVerb(verb, info)) answer->Shake();
}

// A record carrying the DC, with one reference for the caller.
ViewVerbInfo* recordWith(MvDC* dc) {
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(dc);
  return info;
}

bool isArray(MvPlot* plot) {
  PlotDescriptor* pd = plot ? plot->GetPlotDescriptor() : nullptr;
  return plot && plot->GetViewID() == 3 && pd && pd->GetViewClass() == 1;
}

// GetKeyState sets the top bit of a short while the key is down, which makes the value negative.
bool held(int key) { return GetKeyState(key) < 0; }

}  // namespace

// Moves the focus and marks the old and new frames for repainting. The old strips must be marked
// before focus_ changes. An index out of range clears the focus and gives false, while asking for
// the current value gives true at once.
bool ArrayPlot::SetFocusIndex(LONG index) {
  if (index == focus_) return true;
  if (index < 0 || index >= static_cast<LONG>(Count())) {
    focus_ = -1;
    return false;
  }
  if (subFocusEnabled_ && focus_ != -1) FrameStrips(focus_, 2);
  focus_ = index;
  if (subFocusEnabled_) FrameStrips(focus_, 2);
  return true;
}

// Invalidates four thin strips around a sub-plot, so moving the focus does not repaint the plots
// themselves. For a cell 10, 10, 110, 60 and w = 2 the top strip is 8, 8, 112, 10 and the right
// one 110, 10, 112, 62.
void ArrayPlot::FrameStrips(LONG index, LONG w) {
  MvPlot* plot = Sub(index);
  MvPlot* served = GetVSPlot();
  if (!plot || !served) return;
  const _IRC r = plot->GetRect();
  if (r.right == 0 || r.bottom == 0) return;
  served->InvalidateARect(_IRC{r.left - w, r.top - w, r.right + w, r.top});
  served->InvalidateARect(_IRC{r.right, r.top, r.right + w, r.bottom + w});
  served->InvalidateARect(_IRC{r.left, r.bottom, r.right + w, r.bottom + w});
  served->InvalidateARect(_IRC{r.left - w, r.top - w, r.left, r.bottom + w});
}

int ArrayPlot::SetSubFocus(MvPlot* plot) {
  // Cleared first, so that SetFocusIndex does not return early when the same sub-plot is chosen
  // again and its frame is marked for repainting.
  focus_ = -1;
  MvPlot* served = GetVSPlot();
  if (!served || !plot) return 0;
  // Naming the multiplot's own plot means its first sub-plot.
  if (plot == served) return SetFocusIndex(0) ? 1 : 0;
  for (ULONG k = 0; k < Count(); ++k)
    if (Sub(static_cast<LONG>(k)) == plot) return SetFocusIndex(static_cast<LONG>(k)) ? 1 : 0;
  return 0;
}

void ArrayPlot::EnableSubFocus() {
  // Set before SetFocusIndex, which marks frames for repainting only while this flag is on.
  subFocusEnabled_ = 1;
  if (focus_ == -1) SetFocusIndex(0);
}

// A collapsed multiplot accepts a drop, an expanded matrix cell refuses it, and an expanded
// sub-plot of an array decides for itself.
bool ArrayPlot::CanDropOnto() {
  MvPlot* plot = Expanded();
  if (!plot) return true;
  if (IsScatterMatrix()) return false;
  return plot->VObjCanDropOnto();
}

// Gives one sub-plot the whole rectangle of the served plot. expanded_ is set before Hide and
// Layout so that both run in the new state. Callers that repaint later themselves pass update as
// false to leave out the menu, ribbon and repaint work.
bool ArrayPlot::ExpandSubPlot(MvDC* dc, LONG index, bool update) {
  MvPlot* served = GetVSPlot();
  if (!Sub(index) || !served) return false;
  expanded_ = index;
  const _IRC r = served->GetRect();
  ViewVerbInfo* info = recordWith(dc);
  Hide();
  MvPlot* plot = Sub(index);
  plot->EnableSubFocus();
  send(plot, "Expand", info);
  info->Release();
  plot->UpdateWindowTextFromPD();
  Layout(r, dc);
  if (update) {
    PlotDescriptor* pd = plot->GetPlotDescriptor();
    if (pd && pd->GetViewClass() == 2) qemUpdateMenuStates();
    served->InvalidatePlotRect();
    served->UpdateRibbon();
  }
  return true;
}

// Undoes ExpandSubPlot. The sub-plot loses its inner focus and is told to shrink while it still
// counts as expanded; only then is the state cleared and the small layout made again.
bool ArrayPlot::ShrinkSubPlot(MvDC* dc, bool update) {
  MvPlot* plot = Expanded();
  MvPlot* served = GetVSPlot();
  if (!plot || !served) return false;
  ViewVerbInfo* info = recordWith(dc);
  send(plot, "DisableSubFocus", nullptr);
  send(plot, "Shrink", info);
  info->Release();
  // The focus lands on the plot that was just large. This has to come before expanded_ is cleared.
  focus_ = expanded_;
  expanded_ = -1;
  served->UpdateWindowTextFromPD();
  Layout(served->GetRect(), dc);
  if (update && qemGetActiveChart()) {
    qemUpdateMenuStates();
    served->InvalidatePlotRect();
    served->UpdateRibbon();
  }
  return true;
}

// Collapses the whole chain, innermost level first, by passing the verb down before shrinking
// here. It asks for no repaint, so that is left to the caller.
bool ArrayPlot::ShrinkToThis(ViewVerbInfo* info) {
  MvPlot* plot = Expanded();
  if (!plot) return false;
  send(plot, "ShrinkToThis", info);
  ShrinkSubPlot(info ? info->GetMvDC() : nullptr, false);
  return true;
}

// Brings a plot at some depth to full size. It climbs from the target to the sub-plot directly
// below this multiplot, expands that one, and lets it repeat the verb for the levels beneath. It
// returns true even when the target is missing or not found.
bool ArrayPlot::ExpandMiscPlot(ViewVerbInfo* info) {
  MvPlot* served = GetVSPlot();
  MvPlot* target = info ? info->GetPlot() : nullptr;
  if (!served || !target || target == served) return true;
  MvPlot* q = target;
  ULONG index = 0;
  for (;;) {
    ULONG at = 0;
    // Say the target sits in an inner array that is sub-plot 2 here. The first pass finds the
    // inner array as parent and moves q to it; the second finds the served plot, and index becomes
    // 2.
    MvPlot* parent = served->FindParent(q, at);
    if (!parent) return true;
    if (parent == served) {
      index = at;
      break;
    }
    q = parent;
  }
  // A different sub-plot must be collapsed first. If the right one is already expanded, it is left
  // as it is.
  if (expanded_ != -1 && expanded_ != static_cast<LONG>(index)) ShrinkToThis(info);
  if (expanded_ == -1) ExpandSubPlot(info->GetMvDC(), static_cast<LONG>(index), false);
  if (q == target) served->InvalidatePlotRect();
  else send(q, "ExpandMiscPlot", info);
  return true;
}

LONG ArrayPlot::HitTest(LONG x, LONG y) const {
  for (ULONG k = 0; k < Count(); ++k) {
    const _IRC& r = Sub(static_cast<LONG>(k))->GetRect();
    // Edges count as inside, so on a shared edge the sub-plot with the lower index wins.
    if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return static_cast<LONG>(k);
  }
  return -1;
}

// Goes down through nested arrays to the plot under the pointer. With Shift it stops at the
// outermost hit, and a point between the inner plots gives null.
MvPlot* ArrayPlot::DeepHitTest(LONG x, LONG y, bool shift) const {
  MvPlot* hit = Sub(HitTest(x, y));
  if (!hit || shift || !isArray(hit)) return hit;
  ArrayPlot* inner = dynamic_cast<ArrayPlot*>(hit->GetViewObjectPtrForThisPlot());
  return inner ? inner->DeepHitTest(x, y, shift) : hit;
}

// Sub-plots lie row by row, and steps wrap within the row or column even when the last row is
// short. The examples below use 3 columns and 8 plots, so the last row holds 6 and 7.
LONG ArrayPlot::ArrayStep(ULONG key, LONG f) const {
  const LONG c = static_cast<LONG>(columns_), n = static_cast<LONG>(Count());
  if (c <= 0 || n <= 0) return f;
  switch (key) {
    // From 3 this gives min(8, 6) - 1 = 5, and from 6 it gives min(8, 9) - 1 = 7, the end of the
    // short row.
    case kLeft: return f % c == 0 ? std::min(n, f + c) - 1 : f - 1;
    case kUp: {
      if (f - c >= 0) return f - c;
      // From the top row, go down the column until past the end, then back one. From 1 the values
      // are 4, 7, 10, giving 7; from 2 they are 5, 8, giving 5.
      LONG b = f;
      while (b < n) b += c;
      return b - c;
    }
    case kRight: {
      // From 7, b = 8 is no plot, and 9 starts a new row, so it drops back to 6. From 5, b = 6
      // drops back to 3 at once.
      LONG b = f + 1;
      for (int guard = 0; guard <= n + c; ++guard) {
        if (b % c == 0) b -= c;
        if (b < n) return b;
        ++b;
      }
      return f;
    }
    // From 5, 5 + 3 = 8 is past the end, so the focus goes to 5 % 3 = 2 in the top row.
    case kDown: return f + c >= n ? f % c : f + c;
    default: return f;
  }
}

// A matrix has empty cells, so the step walks over the grid in cells_, which counts from 1 and
// holds sub-plot indexes as floats. It looks up the cell of f, then moves one way with wrapping
// until it meets a filled cell.
LONG ArrayPlot::MatrixStep(ULONG key, LONG f) const {
  if (!cells_) return f;
  const LONG cols = static_cast<LONG>(cells_->GetCols()), rows = static_cast<LONG>(cells_->GetRows());
  LONG c0 = 0, r0 = 0;
  auto at = [this](LONG c, LONG r) {
    float v = cells_->Get(static_cast<ULONG>(c), static_cast<ULONG>(r));
    return v >= kEmptyCell || v < 0 ? -1L : static_cast<LONG>(v);
  };
  for (LONG c = 1; c <= cols && !c0; ++c)
    for (LONG r = 1; r <= rows; ++r)
      if (at(c, r) == f) {
        c0 = c, r0 = r;
        break;
      }
  if (!c0) return f;
  const LONG dc = key == kLeft ? -1 : key == kRight ? 1 : 0, dr = key == kUp ? -1 : key == kDown ? 1 : 0;
  if (!dc && !dr) return f;
  LONG c = c0, r = r0;
  // The limit is enough to go once round a row or column. If no other cell there is filled, the
  // walk comes back to f and the focus stays.
  for (LONG step = 0; step < cols + rows; ++step) {
    c += dc, r += dr;
    if (c < 1) c = cols;
    if (c > cols) c = 1;
    if (r < 1) r = rows;
    if (r > rows) r = 1;
    LONG k = at(c, r);
    if (k >= 0) return k;
  }
  return f;
}

void ArrayPlot::Navigate(ULONG key) {
  if (focus_ < 0) return;
  SetFocusIndex(IsScatterMatrix() ? MatrixStep(key, focus_) : ArrayStep(key, focus_));
}

int ArrayPlot::ShowInfo(MvPointerEvent& e) {
  MvPlot* target = DeepHitTest(e.x, e.y, (e.keyFlags & kShift) != 0);
  if (!target) return 0;
  HWND window = e.dc.GetHWND();
  // Capture keeps the moves and the button release coming here even when the pointer leaves the
  // window; HideInfo gives it back.
  if (window) SetCapture(window);
  infoShowing_ = 1;
  MvNames* lines = target->VObjGetPlotInfo();
  delete infoBox_;
  infoBox_ = new InfoRect;
  infoBox_->SetBrush(&qemArrayPlotShared().info);
  infoBox_->SetFont(axisFont_);
  RECT client{0, 0, 0, 0};
  if (window) GetClientRect(window, &client);
  infoBox_->SetLimit(client);
  if (lines) {
    infoBox_->AddText(lines);
    lines->Shake();
  }
  infoBox_->Show(e.dc, tagPOINT{e.x, e.y});
  return 1;
}

int ArrayPlot::MoveInfo(MvPointerEvent& e) {
  MvPlot* target = DeepHitTest(e.x, e.y, (e.keyFlags & kShift) != 0);
  // Over a gap the box stays where it was with its last text, and the move still counts as
  // handled.
  if (!target || !infoBox_) return 1;
  // The box is taken off the screen at its old place before its text and position change.
  infoBox_->Hide(e.dc);
  MvNames* lines = target->VObjGetPlotInfo();
  infoBox_->ReplaceTextA(lines);
  if (lines) lines->Shake();
  infoBox_->Show(e.dc, tagPOINT{e.x, e.y});
  return 1;
}

int ArrayPlot::HideInfo(MvPointerEvent& e) {
  if (!infoShowing_) return 0;
  infoShowing_ = 0;
  if (infoBox_) infoBox_->Hide(e.dc);
  delete infoBox_;
  // MoveInfo tests this pointer, so it must not keep pointing at the deleted box.
  infoBox_ = nullptr;
  ReleaseCapture();
  return 1;
}

int ArrayPlot::PointerEvt(MvPointerEvent& e) {
  MvPlot* plot = Expanded();
  // Until the view has been drawn after InitPlot, only the cursor is set.
  if (GetBusy()) {
    // The event belongs to the caller, so its kind is swapped only for this one call and then
    // restored.
    const ULONG kind = e.kind;
    e.kind = kPointerCursorQuery;
    const int answer = plot ? plot->PointerEvt(e) : 0;
    e.kind = kind;
    return answer;
  }
  switch (e.kind) {
    case kPointerLeftDown:
      if (plot) return plot->PointerEvt(e);
      // The click moves the focus but is still reported as not handled.
      if (LONG hit = HitTest(e.x, e.y); hit >= 0) SetFocusIndex(hit);
      return 0;
    case kPointerLeftUp:
    case kPointerRightDouble:
    case kPointerCursorQuery: return plot ? plot->PointerEvt(e) : 0;
    case kPointerLeftDouble: {
      // With fewer than two sub-plots there is nothing to expand, so the double click goes
      // straight to the single one.
      if (Count() < 2) return Sub(0) ? Sub(0)->PointerEvt(e) : 0;
      if (!plot) {
        LONG hit = HitTest(e.x, e.y);
        if (hit < 0 || (e.keyFlags & (kShift | kControl))) return 0;
        return ExpandSubPlot(&e.dc, hit, true) ? 1 : 0;
      }
      int answer = plot->PointerEvt(e);
      // With Shift the expanded sub-plot has the first chance, so nested arrays shrink from the
      // inside. Only when it answers 0 does this level shrink.
      if ((e.keyFlags & kShift) && answer == 0) ShrinkSubPlot(&e.dc, true);
      return answer;
    }
    case kPointerRightDown: return plot ? plot->PointerEvt(e) : ShowInfo(e);
    case kPointerRightUp: return plot ? plot->PointerEvt(e) : HideInfo(e);
    case kPointerMove:
      // Comes before the expanded plot is considered, because the information box holds the
      // capture until it is hidden.
      if (infoShowing_) return MoveInfo(e);
      return plot ? plot->PointerEvt(e) : 0;
    default: return 0;
  }
}

int ArrayPlot::KeyDown(MvTextEvent& e) {
  if (Count() < 2) return Sub(0) ? Sub(0)->TextEvt(e) : 0;
  MvPlot* plot = Expanded();
  const bool ctrl = held(VK_CONTROL);
  if (plot && e.key == kEnter && ctrl) {
    ArrayPlot* inner = plot->GetViewID() == 3 ? dynamic_cast<ArrayPlot*>(plot->GetViewObjectPtrForThisPlot()) : nullptr;
    if (!inner || inner->GetExpandedIndex() == -1) {
      if (ViewServer* s = plot->GetViewObjectPtrForThisPlot()) return s->TextEvt(e);
      if (ViewServerMS* ms = plot->GetViewObjectPtrMSForThisPlot()) return ms->TextEvt(e);
      return 0;
    }
  }
  switch (e.key) {
    case kEnter:
      if (ctrl) return ShrinkSubPlot(&e.dc, true) ? 1 : 0;
      // Nothing holds the focus: there is nothing to expand.
      if (focus_ < 0) return 0;
      return ExpandSubPlot(&e.dc, focus_, true) ? 1 : 0;
    case kLeft:
    case kUp:
    case kRight:
    case kDown:
      // While a sub-plot is expanded the arrow keys move nothing here, but they are still reported
      // as handled.
      if (!plot) Navigate(e.key);
      return 1;
    default: return 0;
  }
}

int ArrayPlot::Character(MvTextEvent& e) {
  MvPlot* plot = Expanded();
  if (plot && plot->TextEvt(e) != 0) return 1;
  const ULONG n = Count();
  switch (e.key) {
    case kTab:
      if (plot) return 0;
      // Also keeps the remainders below from dividing by zero.
      if (n == 0) return 1;
      {
        // Unsigned arithmetic makes the wrap work: with 4 plots, Tab goes from 3 to 0 and
        // Shift+Tab from 0 to (0 + 3) % 4 = 3. With no focus, -1 becomes the largest value, and
        // adding 1 gives 0, the first plot.
        ULONG f = static_cast<ULONG>(focus_);
        SetFocusIndex(static_cast<LONG>(held(VK_SHIFT) ? (f + n - 1) % n : (f + 1) % n));
      }
      return 1;
    case kCtrlO:
      if (!plot) return 0;
      if (plot->TextEvt(e) == 0) return ShrinkSubPlot(&e.dc, true) ? 1 : 0;
      return 1;
    case kCtrlZ:
      if (plot) return 0;
      if (focus_ < 0) return 0;
      return ExpandSubPlot(&e.dc, focus_, true) ? 1 : 0;
    default: return 0;
  }
}

// Keys are dropped while the view is busy. Key releases matter only to an expanded sub-plot;
// presses and characters go to KeyDown and Character, which also act when nothing is expanded.
int ArrayPlot::TextEvt(MvTextEvent& e) {
  if (GetBusy()) return 0;
  switch (e.kind) {
    case kTextKeyUp:
    case kTextSysKeyUp: {
      MvPlot* plot = Expanded();
      return plot ? plot->TextEvt(e) : 0;
    }
    case kTextKeyDown:
    case kTextSysKeyDown: return KeyDown(e);
    case kTextChar:
    case kTextSysChar: return Character(e);
    default: return 0;
  }
}
