// The mouse over the tree: the current node and the selection, opening on a double click, the
// information pop-up under the right button, and dragging objects onto drop targets.
#include <cstdlib>

#include "grafon/drawing/mv_point.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_drop_source.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/block_functions.h"
#include "solvarine/objman/obj_info_win.h"
#include "solvarine/objman/tree_panel.h"

namespace {

// Counted in pixels on each axis separately; the pointer has to go beyond it, so a press at x 100
// starts a drag at 106 but not at 105.
constexpr int kDragDistance = 5;

HWND handleOf(TWindow* window) { return window ? window->GetHandle() : 0; }

}  // namespace

void TreePanel::evLButtonDown(UINT keys, POINT point) {
  OmObject* node = NodeAt(point);
  if (!node) return;
  const bool ctrl = keys & MK_CONTROL, shift = keys & MK_SHIFT;
  if (ctrl && shift) {
    clearAllThroughHost();
    selectAllVisible();
    return;
  }
  if (shift) {
    clearAllThroughHost();
    // The range runs from the current node, which is not moved here, so a later Shift click still
    // extends from the same place. With no current node only the clicked one is taken.
    selectRange(current_ ? current_ : node, node);
    return;
  }
  if (ctrl) {
    MakeCurrent(node);
    node->ToggleSelect();
    repaintNode(node);
    // A Ctrl click that has just deselected the node, or that fell on the root, must not arm a
    // drag.
    if (!node->isSelected() || node == root_) return;
  } else {
    const bool wasSelected = node->isSelected();
    MakeCurrent(node);
    // Pressing a node that is already selected leaves the whole selection alone, so several
    // objects can be dragged together. If no drag follows, evLButtonUp cuts the selection down to
    // the current node.
    if (!wasSelected) {
      clearAllThroughHost();
      node->SetSelect();
      repaintNode(node);
      bringChartBehindParent(node);
    } else if (dragActive_) {
      return;
    }
  }
  if (current_ && current_->GetSrcObject() && current_->GetSrcObject()->CanDrag()) {
    dragPossible_ = true;
    // The capture keeps the moves coming when the pointer leaves the panel; evMouseMove measures
    // them against pressPoint_.
    SetCapture(GetHandle());
    pressPoint_ = point;
  }
}

void TreePanel::bringChartBehindParent(OmObject* node) {
  DtObject* object = node->GetSrcObject();
  if (!object || !object->GetObjectID()) return;
  BYTE type = object->GetObjectID()->GetSetManType();
  if (type == SMT_PLOT || type == SMT_CHART) qemActivateChart(object->GetObjectID()->GetDataHandle(), handleOf(Parent));
}

// Only nodes on screen: every ancestor open. A node under a closed branch is not taken, so a
// Delete that follows never removes what the user could not see.
void TreePanel::selectRange(OmObject* from, OmObject* to) {
  int a = lineOf(from), b = lineOf(to);
  // A start node without a visible line has index -1, and the range then shrinks to the end node
  // alone.
  if (a < 0) a = b;
  if (b < 0) return;
  if (a > b) std::swap(a, b);
  for (int i = a; i <= b; ++i) {
    OmObject* n = lines_[static_cast<size_t>(i)].node;
    n->SetSelect();
    repaintNode(n);
  }
}

void TreePanel::selectAllVisible() {
  for (const Line& l : lines_) l.node->SetSelect();
  Invalidate();
}

void TreePanel::evLButtonUp(UINT keys, POINT point) {
  if (dragActive_) {
    drop(point);
    return;
  }
  if (!dragPossible_) return;
  dragPossible_ = false;
  ReleaseCapture();
  // With Shift or Ctrl still down the selection just built by the press has to stay as it is.
  if ((keys & (MK_SHIFT | MK_CONTROL)) || !current_) return;
  clearAllThroughHost();
  current_->SetSelect();
  repaintNode(current_);
}

RECT TreePanel::appScreenRect() const {
  MvApplication* app = qemApp();
  return app ? app->GetScreenRect() : RECT{0, 0, 0, 0};
}

// Ends the drag that beginDrag started and frees its drop source. The drop position is set only
// around the action, and the clean-up and the old cursor follow even when the pointer was over no
// target.
void TreePanel::drop(POINT point) {
  dragActive_ = false;
  POINT screen = point;
  ClientToScreen(GetHandle(), &screen);
  DropID target = dropSource_->EndDrag(screen, appScreenRect());
  HCURSOR kept = SetCursor(LoadCursor(0, IDC_WAIT));
  qemDropPosSet(MvPoint(screen.x, screen.y));
  if (target.dropClass != kNoDropClass && root_) {
    DtObjectEnum* objects = EnumSelectedObjects(root_, DTF_CANNOT_DRAG, false, false);
    qemActOnDrag(objects, target);
    delete objects;
  }
  qemDropPosClear();
  delete dropSource_;
  dropSource_ = nullptr;
  SetCursor(kept);
}

void TreePanel::beginDrag() {
  dragActive_ = true;
  // Once the drag runs, the distance test in evMouseMove must not pass again, or a second drop
  // source would replace the first.
  dragPossible_ = false;
  dropSource_ = new MvDropSource(qemDNDSMGet());
  dropSource_->LoadCursors(qemAppHInstance());
  dropSource_->BeginDrag(GetHandle());
}

void TreePanel::evMouseMove(POINT point) {
  if (rightButton_) DisplayObjectInfo(point, NodeAt(point));
  if (dragPossible_ &&
      (std::abs(point.x - pressPoint_.x) > kDragDistance || std::abs(point.y - pressPoint_.y) > kDragDistance))
    beginDrag();
  if (dragActive_ && dropSource_) {
    POINT screen = point;
    ClientToScreen(GetHandle(), &screen);
    dropSource_->UpdateDrag(screen, appScreenRect());
  }
}

bool TreePanel::evSetCursor() { return dragActive_; }

void TreePanel::evLButtonDblClk(POINT point) {
  OmObject* node = NodeAt(point);
  if (!node) return;
  node->ToggleOpen();
  relayout();
  // The position is only checked, not reset, so opening a branch far down does not throw the view
  // back to the top.
  CheckScrollBars(false);
  Invalidate();
  if (current_) qemCSMEnlargePlot(current_->GetSrcObject(), handleOf(Parent));
}

void TreePanel::evRButtonDown(POINT point) {
  OmObject* node = NodeAt(point);
  if (!node) return;
  rightButton_ = true;
  DisplayObjectInfo(point, node);
  SetCapture(GetHandle());
}

void TreePanel::evRButtonUp() {
  // A release whose press hit no node took no capture and showed no pop-up, so there is nothing to
  // undo.
  if (!rightButton_) return;
  DisplayObjectInfo(POINT{0, 0}, nullptr);
  ReleaseCapture();
  rightButton_ = false;
}

// Keeps at most one pop-up. Moving within the same node leaves it where it is, moving to another
// node replaces it, and a null node takes it down.
void TreePanel::DisplayObjectInfo(POINT point, OmObject* node) {
  if (node && node == infoNode_ && infoWin_) return;
  if (!node && !infoWin_) return;
  if (infoWin_) {
    infoWin_->Destroy();
    delete infoWin_;
    infoWin_ = nullptr;
  }
  infoNode_ = node;
  if (!node || !Parent) return;
  POINT at = point;
  // The pop-up is placed in the parent window's coordinates, so the point goes through screen
  // coordinates to get there.
  ClientToScreen(GetHandle(), &at);
  ScreenToClient(Parent->GetHandle(), &at);
  infoWin_ = new ObjInfoWin(Parent, at);
  // After a failed creation infoNode_ is set but infoWin_ is null, so the next move over the same
  // node tries again.
  if (!infoWin_->Create()) {
    delete infoWin_;
    infoWin_ = nullptr;
    return;
  }
  infoWin_->SetFont(infoFont_);
  infoWin_->SetInfoBuffer(qemGenObjectInfo(node->GetSrcObject()));
}
