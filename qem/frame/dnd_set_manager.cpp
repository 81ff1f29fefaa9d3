/*
 * Keeps drop zones in the slots of the set manager and finds them by id, by point or in
 * registration order, each time by scanning the slots. Adding stamps a zone with the next
 * registration number, because slot order need not be registration order. firstAfter turns those
 * numbers into an ordered walk, which serves both the hit test and TrueBegin, TrueNext and
 * TrueSkip. The hit test keeps its place in a local, so it does not disturb current_.
 */
#include "qem/frame/dnd_set_manager.h"

#include "platform/user/window.h"
#include "velmar/errors/no_memory.h"

DNDSetManager::DNDSetManager(UINT size, UINT growth)
    : SetManager(size, growth), current_(nullptr), registrations_(0), noZone_{kNoDropClass, kNoDropClass, 0} {}

DNDSetManager::~DNDSetManager() {
  for (INT h = 0; static_cast<UINT>(h) < Size(); ++h)
    if (IsValid(h)) Remove(h);
}

// The whole DropID must match, class included: the same window and target id with another class is
// a different zone here.
DropZone* DNDSetManager::find(const DropID& id) {
  for (INT h = 0; static_cast<UINT>(h) < Size(); ++h) {
    DropZone* zone = static_cast<DropZone*>(Get(h));
    if (zone && zone->GetDropID() == id) return zone;
  }
  return nullptr;
}

INT DNDSetManager::AddDropTarget(const DropID& id, const RECT& rect) {
  if (DropZone* zone = find(id)) {
    zone->SetRect(rect);
    return -1;
  }
  DropZone* zone = new DropZone(id, rect);
  if (NoMemoryFor(zone, "DNDSetManager::AddDropTarget")) return -1;
  INT h = AddDropTarget(zone);
  // The registry did not take the new zone, so it is still owned here.
  if (h < 0) delete zone;
  return h;
}

INT DNDSetManager::AddDropTarget(DropZone* zone) {
  if (!zone) return -1;
  if (DropZone* held = find(zone->GetDropID())) {
    held->SetRect(zone->GetRect());
    return -1;
  }
  // The count moves on only after a successful Add; a zone that fails goes back to -1 and its
  // number is used for the next one.
  zone->SetRegistration(static_cast<LONG>(registrations_));
  INT h = Add(zone);
  if (h >= 0) ++registrations_;
  else zone->SetRegistration(-1);
  return h;
}

void DNDSetManager::AddDropTargets(DropZoneBuf* zones) {
  if (!zones) return;
  zones->AddRef();
  // Entries start at the buffer's base index: with base 1, i = 0 reads entry 1. Null entries are
  // ignored by the callee.
  for (UINT i = 0; i < zones->Size(); ++i) AddDropTarget((*zones)[static_cast<INT>(zones->GetBaseIndex()) + i]);
  zones->DecRef();
}

INT DNDSetManager::UpdateDropTarget(const DropID& id, const RECT& rect) {
  DropZone* zone = find(id);
  if (!zone) return -1;
  zone->SetRect(rect);
  return zone->GetHandle();
}

INT DNDSetManager::UpdateDropTarget(DropZone* zone) {
  return zone ? UpdateDropTarget(zone->GetDropID(), zone->GetRect()) : -1;
}

void DNDSetManager::RemoveDropTarget(const DropID& id) {
  DropZone* zone = find(id);
  if (!zone) return;
  // Cleared before Remove, which may destroy the zone; a walk standing on it then ends at the next
  // TrueNext.
  if (current_ == zone) current_ = nullptr;
  Remove(zone->GetHandle());
}

void DNDSetManager::RemoveDropTargets(DropZoneBuf* zones) {
  if (!zones) return;
  for (UINT i = 0; i < zones->Size(); ++i)
    if (DropZone* zone = (*zones)[static_cast<INT>(zones->GetBaseIndex()) + i]) RemoveDropTarget(zone->GetDropID());
}

// The class is left out of the match because it is what changes. The zone keeps its registration
// number, and so its place in the order.
INT DNDSetManager::ChangeDropTargetClass(const DropID& id) {
  for (INT h = 0; static_cast<UINT>(h) < Size(); ++h) {
    DropZone* zone = static_cast<DropZone*>(Get(h));
    if (zone && zone->GetDropID().window == id.window && zone->GetDropID().targetId == id.targetId) {
      zone->SetDropID(id);
      return h;
    }
  }
  return -1;
}

DropZone* DNDSetManager::zoneAt(HWND window, POINT point) {
  for (DropZone* zone = firstAfter(-1); zone; zone = firstAfter(zone->GetRegistration()))
    if (zone->GetDropID().window == window && PtInRect(&zone->GetRect(), point)) return zone;
  return nullptr;
}

bool DNDSetManager::QueryOverDropZone(HWND window, POINT point) {
  DropZone* zone = zoneAt(window, point);
  // A zone of class 0 found first answers false, even if an accepting zone lies under the same
  // point.
  return zone && zone->GetDropID().dropClass != 0;
}

DropID DNDSetManager::GetDropZone(HWND window, POINT point) {
  DropZone* zone = zoneAt(window, point);
  return zone && zone->GetDropID().dropClass != 0 ? zone->GetDropID() : noZone_;
}

// With zones numbered 0, 2 and 5, after = 2 gives 5 and after = 5 gives null.
DropZone* DNDSetManager::firstAfter(LONG after) {
  DropZone* best = nullptr;
  for (INT h = 0; static_cast<UINT>(h) < Size(); ++h) {
    DropZone* zone = static_cast<DropZone*>(Get(h));
    if (zone && zone->GetRegistration() > after && (!best || zone->GetRegistration() < best->GetRegistration()))
      best = zone;
  }
  return best;
}

DropZone* DNDSetManager::TrueBegin() { return current_ = firstAfter(-1); }

DropZone* DNDSetManager::TrueNext() { return current_ = current_ ? firstAfter(current_->GetRegistration()) : nullptr; }

// Moves n + 1 zones on: from the first zone, TrueSkip(1) lands on the third, and TrueSkip(0)
// equals TrueNext.
DropZone* DNDSetManager::TrueSkip(UINT n) {
  for (UINT k = 0; k < n && current_; ++k) TrueNext();
  return TrueNext();
}
