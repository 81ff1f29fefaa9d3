// The tools: information (the nearest point's number and name), select and zoom boxes, the spin
// drag by sphere or cylinder, the arrow keys; and the selections shared with other views.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "grafon/plot/point_graph.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/dadudiv/spin_cloud.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace {

// The unzoomed half-width must equal the one ProjectAll uses, or ZoomTo would map the box to the
// wrong part of the cloud.
const double kSqrt3 = std::sqrt(3.0);
constexpr double kPi = 3.14159265358979323846;
// Bits of keyFlags, with the values of MK_SHIFT and MK_CONTROL.
constexpr ULONG kShiftKey = 4, kControlKey = 8;
// Radians a key press, about 0.57 degrees.
constexpr double kKeyStep = 0.01;

bool inside(const tagRECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Orders the corners, so a drag in any direction gives a rectangle with left <= right and top <=
// bottom, as the hit tests and ZoomTo need.
tagRECT spanned(tagPOINT a, tagPOINT b) {
  return tagRECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

void SpinCloud::LoadCursors() {
  HINSTANCE module = qemLibraryState().module;
  cursors_[kToolInfo] = LoadCursor(module, "SHARED_CUR_INFO");
  cursors_[kToolSelect] = LoadCursor(module, "SHARED_CUR_SELECT");
  cursors_[kToolZoom] = LoadCursor(module, "SHARED_CUR_ZOOM");
  cursors_[kToolSpin] = LoadCursor(0, IDC_SIZEALL);
  // The arrow stands in for a cursor that fails to load.
  for (HCURSOR& c : cursors_)
    if (!c) c = LoadCursor(0, IDC_ARROW);
}

int SpinCloud::SetCursor(MvPointerEvent& e) {
  if (!inside(GetPlotRect(), e.x, e.y)) return 0;
  if (!cursors_[tool_]) LoadCursors();
  ::SetCursor(cursors_[tool_]);
  return 1;
}

int SpinCloud::LButtonDown(MvPointerEvent& e) {
  if (!inside(GetPlotRect(), e.x, e.y) || !IsShown()) return 0;
  KeepWindow(&e.dc);
  // Only a press inside the plot sets this, and moves and releases are ignored without it; a drag
  // may then leave the plot and still be followed.
  dragging_ = true;
  dragFrom_ = dragLast_ = tagPOINT{e.x, e.y};
  if (tool_ == kToolInfo) {
    // Row 0 means no point is shown, so then no box opens.
    if (UINT row = NearestPoint(dragFrom_)) {
      infoBox_.AddText(InfoText(row));
      infoBox_.SetLimit(GetPlotRect());
      const Projected& p = pixels_[row];
      infoBox_.Show(e.dc, tagPOINT{p.x + static_cast<int>(ptSize_ / 2) + 4, p.y});
    }
  }
  return 1;
}

int SpinCloud::MouseMove(MvPointerEvent& e) {
  if (!dragging_) return 0;
  tagPOINT p{e.x, e.y};
  if (tool_ == kToolSpin) {
    // Turns only by the movement since the last event; dragLast_ advances below, so the increments
    // add up to the whole drag.
    DragSpin(dragLast_, p);
    Draw(e.dc);
  } else if (tool_ == kToolInfo) {
    if (UINT row = NearestPoint(p)) {
      infoBox_.Hide(e.dc);
      infoBox_.Invalidate();
      infoBox_.AddText(InfoText(row));
      const Projected& q = pixels_[row];
      infoBox_.Show(e.dc, tagPOINT{q.x + static_cast<int>(ptSize_ / 2) + 4, q.y});
    }
  }
  dragLast_ = p;
  return 1;
}

int SpinCloud::LButtonUp(MvPointerEvent& e) {
  if (!dragging_) return 0;
  dragging_ = false;
  tagPOINT p{e.x, e.y};
  switch (tool_) {
    case kToolSelect:
      SelectPoints(e.dc, spanned(dragFrom_, p), (e.keyFlags & kShiftKey) != 0, (e.keyFlags & kControlKey) != 0);
      break;
    case kToolZoom:
      // A box without width or height is ignored, so a plain click with the zoom tool changes
      // nothing.
      if (p.x != dragFrom_.x && p.y != dragFrom_.y) {
        ZoomTo(spanned(dragFrom_, p));
        Draw(e.dc);
      }
      break;
    case kToolSpin:
      DragSpin(dragLast_, p);
      Draw(e.dc);
      break;
    case kToolInfo:
      infoBox_.Hide(e.dc);
      infoBox_.Invalidate();
      break;
  }
  return 1;
}

int SpinCloud::LButtonDblClk(MvPointerEvent& e) {
  if (tool_ != kToolZoom || !inside(GetPlotRect(), e.x, e.y)) return 0;
  UnzoomAll();
  Draw(e.dc);
  return 1;
}

int SpinCloud::RButtonUp(MvPointerEvent& e) {
  if (tool_ != kToolZoom || !inside(GetPlotRect(), e.x, e.y)) return 0;
  UnzoomStep();
  Draw(e.dc);
  return 1;
}

int SpinCloud::KeyDown(MvTextEvent& e) {
  Vec3 axis;
  switch (e.key) {
    case VK_UP: axis = Vec3{1, 0, 0}; break;
    case VK_DOWN: axis = Vec3{-1, 0, 0}; break;
    case VK_LEFT: axis = Vec3{0, -1, 0}; break;
    case VK_RIGHT: axis = Vec3{0, 1, 0}; break;
    default: return 0;
  }
  // SetStep gives the turn and Step applies it; the spin thread calls the same Step.
  SetStep(axis, kKeyStep);
  Step();
  Draw(e.dc);
  return 1;
}

// The sphere drag turns a trackball of radius min(w, h) / 2 from one point of it to the other;
// the cylinder drag turns about the screen's vertical axis by pi dx / w.
void SpinCloud::DragSpin(tagPOINT from, tagPOINT to) {
  // No movement leaves the current step as it was.
  if (from.x == to.x && from.y == to.y) return;
  tagRECT box = GetPlotRect();
  double w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return;
  if (!sphere_) {
    // A drag across the full width is half a turn; 50 pixels of 200 give pi / 4.
    SetStep(Vec3{0, 1, 0}, kPi * (to.x - from.x) / w);
    Step();
    return;
  }
  double cx = box.left + w / 2, cy = box.top + h / 2, radius = std::min(w, h) / 2;
  // A point within the circle is lifted onto the front of the ball; one outside keeps z = 0 and is
  // pulled in to the rim. With centre (100, 100) and radius 100, pixel (160, 100) becomes (0.6, 0,
  // 0.8).
  auto onBall = [&](tagPOINT p) {
    Vec3 v{(p.x - cx) / radius, (cy - p.y) / radius, 0};
    double d2 = v.x * v.x + v.y * v.y;
    if (d2 < 1) v.z = std::sqrt(1 - d2);
    return Normalised(v);
  };
  Vec3 a = onBall(from), b = onBall(to);
  // The cross product is the axis and its length is the sine of the angle, not 1. From the centre
  // (0, 0, 1) to (0.6, 0, 0.8) it is (0, 0.6, 0), with an angle of acos(0.8), about 0.64.
  Vec3 axis{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  // Rounding can carry the dot product just past 1, where acos gives NaN.
  double angle = std::acos(std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0));
  // Equal directions give a zero axis, which defines no turn.
  if (angle == 0) return;
  SetStep(axis, angle);
  Step();
}

UINT SpinCloud::NearestPoint(tagPOINT p) {
  // Projects when the pixels do not match the points in number, as before a first full drawing.
  // The distance has no limit, so any shown point can be the answer; 0 means there is none.
  if (pixels_.size() != points_.size()) ProjectAll(GetRotation());
  UINT best = 0;
  double bestDistance = 0;
  for (UINT i = 1; i < pixels_.size(); ++i) {
    if (!Shown(i)) continue;
    double dx = pixels_[i].x - p.x, dy = pixels_[i].y - p.y, d = dx * dx + dy * dy;
    // Only a strictly nearer point replaces: the earliest row keeps a tie.
    if (!best || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

const char* SpinCloud::InfoText(UINT row) {
  ULONG sample = SampleOf(row);
  return ImGraph::MakePointInfo(sample, labels_ ? labels_->Ref(sample) : "");
}

// All four edges count as inside, so a click, a rectangle of no size, hits a point whose centre is
// on that very pixel.
bool SpinCloud::HitsAny(const tagRECT& r) {
  for (UINT i = 1; i < pixels_.size(); ++i)
    if (Shown(i) && pixels_[i].x >= r.left && pixels_[i].x <= r.right && pixels_[i].y >= r.top &&
        pixels_[i].y <= r.bottom)
      return true;
  return false;
}

void SpinCloud::SelectPoints(MvDC& dc, tagRECT r, int add, int toggle) {
  selectionType_ = qemSelectionType(add != 0, toggle != 0);
  MvName* id = plot_ ? plot_->GetSelectionID(0) : nullptr;
  if (!id || !selection_) return;
  if (pixels_.size() != points_.size()) ProjectAll(GetRotation());
  bool click = r.left == r.right && r.top == r.bottom;
  bool hits = HitsAny(r);
  bool existing = selection_->TotalSet() != 0;
  if (!hits && !existing) return;
  // A plain click on empty ground clears the selection. An empty box without keys goes on instead
  // and clears through the ordinary path below.
  if (!hits && !add && !toggle && click) {
    ClearSelection();
    Draw(dc);
    return;
  }
  // inRect_ holds only the rows of this box, for Publish, while selection_ holds the cloud's
  // resulting selection.
  if (inRect_) inRect_->ClearAll();
  if (!add && !toggle) selection_->ClearAll();
  ULONG base = selection_->GetBaseIndex(), inBase = inRect_ ? inRect_->GetBaseIndex() : 0;
  for (UINT i = 1; i < pixels_.size(); ++i) {
    const Projected& p = pixels_[i];
    if (!Shown(i) || p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) continue;
    ULONG row = SampleOf(i) - 1;
    if (inRect_) inRect_->SetBit(inBase + row, true);
    // With both keys down, add wins and nothing is toggled off.
    if (toggle && !add) selection_->ToggleBit(base + row);
    else selection_->SetBit(base + row, true);
  }
  Draw(dc);
  // The store is updated before the broadcast, so a view that answers it by reading the store
  // finds the new selection.
  Publish(false, inRect_);
  Broadcast();
}

// Needs selection_ to exist; SelectPoints has checked that before calling.
void SpinCloud::ClearSelection() {
  selection_->ClearAll();
  if (inRect_) inRect_->ClearAll();
  Publish(true, nullptr);
  Broadcast();
}

void SpinCloud::Publish(bool replace, DataBitmap* hit) {
  MvName* id = plot_ ? plot_->GetSelectionID(0) : nullptr;
  if (!id || !id->Text()) return;
  // Linked names and a replacement hand over the whole selection; otherwise only the box's hits
  // go, to be combined as selectionType_ says.
  if (namesLinked_) {
    qemSSMUnmarshalledSelUpdate(id->Text(), selection_);
  } else if (replace) {
    qemSELSet(plot_->GetExclude(), id->Text(), selection_, plot_->GetSampleMap());
  } else {
    qemSELUpdate(plot_->GetExclude(), selectionType_, id->Text(), hit, plot_->GetSampleMap());
  }
}

void SpinCloud::Broadcast() {
  BroadcastPacket packet;
  packet.SetText(plot_ ? plot_->GetSelectionID(0) : nullptr);
  qemCSMBroadcast("SelChange", &packet);
}

void SpinCloud::ZoomTo(const tagRECT& r) {
  const View v = zooms_.empty() ? View{0, 0, kSqrt3} : zooms_.back();
  tagRECT box = GetPlotRect();
  double w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return;
  // Undoes ProjectAll's mapping under the current view. In a 200 x 200 box, unzoomed, dragging
  // (100, 0) to (200, 100) gives centre (0.866, 0.866) and half-width 50 / 57.7 = 0.866, twice the
  // scale. The longer side sets the half-width, so the whole box stays in view.
  double cx = box.left + w / 2, cy = box.top + h / 2, s = std::min(w, h) / 2 / v.half;
  View next;
  next.cx = v.cx + ((r.left + r.right) / 2.0 - cx) / s;
  next.cy = v.cy - ((r.top + r.bottom) / 2.0 - cy) / s;
  next.half = std::max(r.right - r.left, r.bottom - r.top) / 2.0 / s;
  if (next.half <= 0) return;
  zooms_.push_back(next);
}

void SpinCloud::UnzoomStep() {
  if (!zooms_.empty()) zooms_.pop_back();
}

void SpinCloud::UnzoomAll() { zooms_.clear(); }

bool SpinCloud::ModifySelections(MvDC* dc, const char* name, ULONG& changed, DataType* selection) {
  MvName n(name ? name : "", 0);
  InvID* invalidate = plot_ ? plot_->GetInvalidateID(0) : nullptr;
  if (invalidate && name && invalidate->FindID(&n)) {
    // A change of the active class variable only repaints; other matching names also invalidate
    // the data.
    if (std::strcmp(name, "ClassVarActivated") != 0) qemDSMInvalidateData(invalidate->GetHandle());
    InvalidateOwn(dc);
    return true;
  }
  if (selection) {
    DataBitmap* bits = dynamic_cast<DataBitmap*>(selection);
    // Copied only when the bit counts agree and the contents differ, which avoids a needless
    // repaint; changed is set for any selection handed in.
    if (bits && selection_ && bits->NumBits() == selection_->NumBits() && !selection_->IsEqual(bits)) {
      selection_->Copy(bits);
      InvalidateOwn(dc);
    }
    changed = 1;
  }
  return false;
}

bool SpinCloud::CanCreateExclude(ULONG namesType) {
  MvName* id = plot_ ? plot_->GetSelectionID(0) : nullptr;
  if ((namesType != 1 && namesType != 2) || !id || !id->Text()) return false;
  DataType* held = qemSELGet(plot_->GetExclude(), id->Text(), plot_->GetSampleMap());
  DataBitmap* bits = dynamic_cast<DataBitmap*>(held);
  bool some = false;
  if (bits) {
    ULONG set = bits->TotalSet();
    // Some but not all: of 10 samples, 3 selected qualify, but 0 or 10 do not.
    some = set != 0 && set != bits->NumBits();
  }
  // Comes after the counts, because bits points to the same object as held.
  if (held) held->Shake();
  return some;
}
