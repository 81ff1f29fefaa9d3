/*
 * Turns a dragged rectangle into new axis limits and keeps the history of limits in the view
 * record's zoom stack for viewId_. DoZoom scales from the top entry, pushes the result and draws
 * it; PopZoom and BaseZoom shorten the stack and redraw from its new top. The lowest entry is the
 * base, so a count of one means not zoomed.
 */
#include "grafon/plot/point_graph.h"

#include <cmath>
#include <cstring>

#include "velmar/containers/string_utils.h"

ZoomStackTR* ImGraph::Zooms() { return viewData_ ? viewData_->ZoomStack_GenRef(viewId_) : nullptr; }

bool ImGraph::ZoomEmpty() {
  ZoomStackTR* s = Zooms();
  return !s || s->Count() <= 1;
}

ULONG ImGraph::ZoomCount() {
  ZoomStackTR* s = Zooms();
  return s ? s->Count() : 0;
}

void ImGraph::InitZooms() {
  ZoomStackTR* s = Zooms();
  // Existing zooms are kept: changed limits reach the base only while nothing is stacked on it.
  if (!s || s->Count() > 1) return;
  double lo[3] = {zoomMin_.x, zoomMin_.y, zoomMin_.z}, hi[3] = {zoomMax_.x, zoomMax_.y, zoomMax_.z};
  s->Reset(lo, hi);
}

void ImGraph::PushZoom(RPOINT minimum, RPOINT maximum) {
  ZoomStackTR* s = Zooms();
  if (!s) return;
  // Without a base below it, the first zoom would count as the base and ZoomEmpty would refuse to
  // undo it.
  if (s->Count() == 0) InitZooms();
  s->PushState(minimum.x, minimum.y, minimum.z, maximum.x, maximum.y, maximum.z);
}

namespace {
void ToPoints(const double lo[3], const double hi[3], RPOINT& minimum, RPOINT& maximum) {
  minimum = {lo[0], lo[1], lo[2]};
  maximum = {hi[0], hi[1], hi[2]};
}
}  // namespace

void ImGraph::GetZoomTop(RPOINT& minimum, RPOINT& maximum) {
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  if (ZoomStackTR* s = Zooms()) s->GetCurrent(lo, hi);
  ToPoints(lo, hi, minimum, maximum);
}

void ImGraph::GetZoomBase(RPOINT& minimum, RPOINT& maximum) {
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  if (ZoomStackTR* s = Zooms()) s->GetBase(lo, hi);
  ToPoints(lo, hi, minimum, maximum);
}

bool ImGraph::PopZoom(MvDC& dc) {
  if (ZoomEmpty()) return true;
  double lo[3], hi[3];
  Zooms()->Undo(lo, hi);
  DrawZoom(dc);
  return true;
}

void ImGraph::BaseZoom(MvDC& dc) {
  if (ZoomEmpty()) return;
  Zooms()->PopToBase();
  DrawZoom(dc);
}

void ImGraph::DrawZoom(MvDC& dc) {
  RPOINT lo, hi;
  GetZoomTop(lo, hi);
  DrawZoom(dc, lo, hi);
}

namespace {
bool ApproxEqual(double a, double b) {
  // The tolerance grows with the larger magnitude: 1000 and 1000.001 count as equal, since 0.001
  // is below about 0.0012. Two zeros are equal too.
  return std::fabs(a - b) <= 1.1920929e-6 * std::fmax(std::fabs(a), std::fabs(b));
}

bool IsLeader(char c) { return c == '-' || c == '0' || c == '.' || c == '+'; }

// Significant digits the two limits share before they differ.
int SharedDigits(double minimum, double maximum) {
  char* a = ConstructDigitString(static_cast<float>(std::fabs(minimum)));
  char* b = ConstructDigitString(static_cast<float>(std::fabs(maximum)));
  NormalizeDigitStrings(a, b);
  int v = GetDigitStringVariationStartPosition(a, b);
  int k = 0;
  while (b[k] && IsLeader(b[k])) ++k;
  const char* point = std::strchr(b, '.');
  // Leading signs, zeros and a point among them are skipped by k; a later point is taken off
  // because it is no digit. For "12.345" varying at index 4, 4 - 0 - 1 leaves 3 shared digits.
  int d = v - k - (point && point - b >= k ? 1 : 0);
  delete[] a;
  delete[] b;
  return d;
}
}  // namespace

bool ImGraph::ZoomAccepted(const RPOINT& minimum, const RPOINT& maximum) {
  if (ApproxEqual(minimum.x, maximum.x) || ApproxEqual(minimum.y, maximum.y)) return false;
  return SharedDigits(minimum.x, maximum.x) <= 5 && SharedDigits(minimum.y, maximum.y) <= 5;
}

int ImGraph::DoZoom(MvDC& dc, tagRECT r) {
  double L = plotRect_.left, T = plotRect_.top;
  double W = plotRect_.right - L + 1, H = plotRect_.bottom - T + 1;
  RPOINT lo, hi;
  GetZoomTop(lo, hi);
  RPOINT nlo = lo, nhi = hi;
  // Pixels map linearly onto the current limits, and z stays as it was. Screen y grows downwards,
  // so the top edge gives the new maximum: with T = 0, H = 100 and limits 0 to 10, top 20 gives 8
  // and bottom 60 gives 4.
  nlo.x = lo.x + (hi.x - lo.x) * (r.left - L) / W;
  nhi.x = lo.x + (hi.x - lo.x) * (r.right - L) / W;
  nhi.y = lo.y + (hi.y - lo.y) * (H + T - r.top) / H;
  nlo.y = lo.y + (hi.y - lo.y) * (H + T - r.bottom) / H;
  // A refused zoom leaves both the stack and the picture untouched.
  if (!Zooms() || !ZoomAccepted(nlo, nhi)) return 0;
  PushZoom(nlo, nhi);
  DrawZoom(dc, nlo, nhi);
  return 1;
}
