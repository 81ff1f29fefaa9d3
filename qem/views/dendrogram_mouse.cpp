// The dendrogram's mouse and keys: cursor modes, node picking and zoom, the similarity cursor
// drag, leaf information and the selection drag.
#include <cstring>

#include "grafon/windows/mv_event.h"
#include "platform/user/cursor.h"
#include "platform/user/window.h"
#include "qem/views/dendrogram.h"
#include "velmar/data/mv_names.h"

namespace {

tagPOINT pointOf(const MvPointerEvent& e) { return tagPOINT{e.x, e.y}; }
// Inside, or on the right or bottom edge.
bool hit(const tagRECT& r, tagPOINT p) { return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom; }
// A device context without a window has nothing to capture, and the press is then handled without
// it.
void capture(MvPointerEvent& e) {
  if (HWND window = e.dc.GetHWND()) SetCapture(window);
}
constexpr ULONG kShift = 4, kControl = 8;

}  // namespace

void Dendrogram::useMode(int mode) {
  cursorMode_ = mode;
  SetCursorToShow(ModeCursor(mode));
  UpdateCursor();
}

// Keeps the mode during a drag, so a gesture ends in the mode it began with, and keeps the
// information tool until another tool is chosen.
void Dendrogram::LocateCursor(MvPointerEvent& e) {
  if (dragging_ || cursorMode_ == kModeInfo) return;
  tagPOINT p = pointOf(e);
  int mode = kModeNode;
  // The handles reach below the strip into the panes, so they are tested before the zones they
  // overlap.
  if (hit(zoomHandle_, p) || hit(overHandle_, p)) mode = kModeDragSim;
  else if (hit(selectZone_, p)) mode = kModeSelect;
  else if (hit(zoomUpNode_, p)) mode = kModeUpNode;
  cursorMode_ = mode;
}

// The mouse is captured even for a press that is then refused; LButtonUp releases it in either
// case.
int Dendrogram::LButtonDown(MvPointerEvent& e) {
  tagPOINT p = pointOf(e);
  capture(e);
  switch (cursorMode_) {
    // DisplayInfo starts the drag itself, and only once it has shown a leaf.
    case kModeInfo: DisplayInfo(e.dc, p); return 1;
    case kModeSelect:
      if (!hit(selectZone_, p)) return 0;
      BeginSelectDrag(e.dc, p);
      dragging_ = true;
      return 1;
    case kModeDragSim:
      // The pane is fixed at the press, so dragging across the border does not switch from one
      // scale to the other.
      dragPane_ = GetDragRegion(p);
      moveCursorInDrag(e.dc, p);
      dragging_ = true;
      return 1;
    case kModeNode:
      if (!hit(zoomPane_, p) && !hit(overview_, p)) return 0;
      PickNode(e.dc, p);
      dragging_ = true;
      return 1;
    case kModeUpNode:
      // Each click climbs one level; at the root it does nothing.
      if (zoom_ && zoom_->parent) ZoomTo(e.dc, zoom_->parent);
      return 1;
    default: return 0;
  }
}

int Dendrogram::MouseMove(MvPointerEvent& e) {
  LocateCursor(e);
  SetCursorToShow(ModeCursor(cursorMode_));
  UpdateCursor();
  if (!dragging_) return 0;
  tagPOINT p = pointOf(e);
  switch (cursorMode_) {
    case kModeInfo: DisplayInfo(e.dc, p); break;
    case kModeSelect: UpdateSelectDrag(e.dc, p); break;
    case kModeDragSim: moveCursorInDrag(e.dc, p); break;
    // A node drag has no action on the way; the node is picked at the press and again at the
    // release.
    default: break;
  }
  return 1;
}

int Dendrogram::LButtonUp(MvPointerEvent& e) {
  // Comes before the drag test, because a refused press has taken the capture too.
  ReleaseCapture();
  if (!dragging_) return 0;
  tagPOINT p = pointOf(e);
  switch (cursorMode_) {
    case kModeInfo:
      if (shownLeaf_) {
        LabelBox().Hide(e.dc);
        LabelBox().Invalidate();
      }
      shownLeaf_ = 0;
      break;
    case kModeSelect:
      // The keys are held in members only while EndSelectDrag runs and are cleared right after it.
      lastShift_ = (e.keyFlags & kShift) != 0;
      lastControl_ = (e.keyFlags & kControl) != 0;
      EndSelectDrag(e.dc, p, lastShift_, lastControl_);
      lastShift_ = lastControl_ = false;
      break;
    case kModeDragSim:
      // Clusters are renumbered only when the drag ends, and before the redraw, since labels and
      // colour bar both take their colours from the numbers.
      NumberClusters();
      DrawLabels(e.dc);
      DrawColorBar(e.dc);
      break;
    case kModeNode:
      if (hit(zoomPane_, p) || hit(overview_, p)) PickNode(e.dc, p);
      break;
    default: break;
  }
  dragging_ = false;
  return 1;
}

int Dendrogram::LButtonDblClk(MvPointerEvent& e) {
  tagPOINT p = pointOf(e);
  DgNode* target = nullptr;
  if (hit(zoomUpNode_, p)) {
    if (!zoom_ || !zoom_->parent) return 1;
    target = zoom_->parent;
  } else {
    target = NodeAt(p);
    // A node at similarity 1 lies on the zero line with the leaves and has no width to spread out;
    // leaves and the present zoom node are refused as well.
    if (!target || target == zoom_ || target->IsLeaf() || Similarity(target) >= 1.0f) return 1;
  }
  ZoomTo(e.dc, target);
  return 1;
}

// Keys 38 and 40 go down to the first or second child, 39 goes up to the parent, and 13 zooms to
// the current node.
int Dendrogram::KbdChar(MvTextEvent& e) {
  DgNode* n = current_;
  switch (e.key) {
    case 13:
      if (n && n != zoom_ && !n->IsLeaf() && Similarity(n) < 1.0f) ZoomTo(e.dc, n);
      break;
    case 38:
    case 40:
      // Without the leaf test the marker would jump sideways, as a leaf's links lead to its
      // neighbours.
      if (n && !n->IsLeaf()) {
        MoveMarker(e.dc, e.key == 38 ? n->first : n->second);
        DrawInformation(e.dc, true);
      }
      break;
    case 39:
      if (n && n->parent) {
        // The parent of the zoom node is not part of the zoomed subtree, so the view zooms out
        // before the marker moves there.
        if (n == zoom_) ZoomTo(e.dc, n->parent);
        MoveMarker(e.dc, n->parent);
        DrawInformation(e.dc, true);
      }
      break;
    default: break;
  }
  return 1;
}

void Dendrogram::ZoomTo(MvDC& dc, DgNode* n) {
  zoom_ = n;
  drawPanes(dc, kViewSizeFull);
}

// Visits the whole subtree and compares squared distances, which order the same as the distances.
// On a tie the node visited first stays, so a parent wins over its children. The top node must not
// be null.
DgNode* Dendrogram::nearest(DgNode* top, tagPOINT p) const {
  DgNode* best = nullptr;
  double bestDistance = 1e20;
  std::vector<DgNode*> stack{top};
  while (!stack.empty()) {
    DgNode* n = stack.back();
    stack.pop_back();
    tagPOINT q = NodePixel(n);
    double dx = q.x - p.x, dy = q.y - p.y, distance = dx * dx + dy * dy;
    if (distance < bestDistance) bestDistance = distance, best = n;
    if (n->IsLeaf()) continue;
    stack.push_back(n->second);
    stack.push_back(n->first);
  }
  return best;
}

DgNode* Dendrogram::NodeAt(tagPOINT p) {
  SetAxes();
  if (hit(zoomPane_, p)) return nearest(zoom_, p);
  if (!hit(overview_, p)) return nullptr;
  // Switched back right after the search; left on, later node pixels would land in the overview.
  UseOverviewAxes(true);
  DgNode* n = nearest(root_, p);
  UseOverviewAxes(false);
  return n;
}

void Dendrogram::PickNode(MvDC& dc, tagPOINT p) {
  DgNode* n = NodeAt(p);
  if (!n || n == current_) return;
  MoveMarker(dc, n);
  DrawInformation(dc, true);
}

void Dendrogram::moveCursorInDrag(MvDC& dc, tagPOINT p) {
  tagRECT in = Interior(dragPane_ == 2 ? overview_ : zoomPane_);
  // Clamped to the interior, so a drag past the side stops the cursor at the edge of the scale.
  LONG x = std::min(std::max(p.x, in.left), in.right);
  if (p.y >= 0 && p.y <= zoomPane_.bottom) MoveCursorTo(dc, x);
}

// Finds the leaf closest in height to the point and shows its number and name in the label box.
// Zero in shownLeaf_ means that no box is open.
void Dendrogram::DisplayInfo(MvDC& dc, tagPOINT p) {
  if (!hit(leafInfo_, p)) return;
  SetAxes();
  DgNode* best = nullptr;
  LONG bestDistance = zoomPane_.bottom - zoomPane_.top;
  DgNode* last = LastLeaf(zoom_);
  for (DgNode* leaf = FirstLeaf(zoom_); leaf; leaf = leaf == last ? nullptr : leaf->second) {
    LONG d = std::labs(NodePixel(leaf).y - p.y);
    if (d < bestDistance) bestDistance = d, best = leaf;
  }
  if (!best) return;
  const ULONG first = names_ ? names_->GetBaseIndex() : 1;
  // Sample numbers follow the name table's base: with base 1, leaf 4 is shown as 5.
  const ULONG number = best->index + first;
  // While the mouse stays nearest the same leaf, the box is left alone and does not flicker.
  if (number == shownLeaf_) return;
  if (shownLeaf_) {
    LabelBox().Hide(dc);
    LabelBox().Invalidate();
  }
  LabelBox().SetLimit(zoomPane_);
  shownLeaf_ = number;
  const char* name = names_ ? names_->Ref(number) : nullptr;
  LabelBox().AddText(MakePointInfo(number, name ? name : ""));
  const LONG m = static_cast<LONG>(info_.margin);
  LabelBox().Show(dc, tagPOINT{zoomPane_.left + m, NodePixel(best).y - m});
  dragging_ = true;
}
