// The workspace's drop registry and the drop point.
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"

DNDSetManager* qemDNDSMGet() { return qemLibraryState().dropTargets; }

// Answers -1 without a registry, but also when an equal zone only took the new rectangle, so -1
// does not prove that nothing changed.
INT qemDNDSMAdd(const DropID& id, const RECT& rect) {
  DNDSetManager* zones = qemDNDSMGet();
  return zones ? zones->AddDropTarget(id, rect) : -1;
}

void qemDNDSMRemove(const DropID& id) {
  if (DNDSetManager* zones = qemDNDSMGet()) zones->RemoveDropTarget(id);
}

INT qemDNDSMChangeClass(const DropID& id) {
  DNDSetManager* zones = qemDNDSMGet();
  return zones ? zones->ChangeDropTargetClass(id) : -1;
}

void qemDropPosSet(const MvPoint& point) {
  LibraryState& s = qemLibraryState();
  // Read again on each call; when it is off, old coordinates stay but the cleared flag hides them.
  s.dropPositionSet = qemUserPrefBoolGet("Charts", "PositioningOnDrop", false);
  if (s.dropPositionSet) {
    s.dropPositionX = point.X();
    s.dropPositionY = point.Y();
  }
}

bool qemDropPos(RECT* rect) {
  LibraryState& s = qemLibraryState();
  // With a null rectangle this only tells whether a point is remembered.
  if (!s.dropPositionSet || !rect) return s.dropPositionSet;
  // Size 100 by 50 and point (300, 200) give the rectangle 300, 200, 400, 250.
  LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
  *rect = RECT{s.dropPositionX, s.dropPositionY, s.dropPositionX + width, s.dropPositionY + height};
  return true;
}

void qemDropPosClear() { qemLibraryState().dropPositionSet = false; }
