#pragma once
// The workspace's registry of drop targets: the frame's client area, the ribbon's drop buttons and
// any other zone, each a rectangle of a window with a drop class. Zones are numbered as they
// register and the numbers are never reused, so the ordered walk follows registration order.
#include "platform/gdi/gdi.h"
#include "qem/frame/drop_zone.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

// What a drop on no accepting zone lands on; callers test its class only.
constexpr ULONG kNoDropClass = 0xFFFFFFFFu;

class QEM_API DNDSetManager : public SetManager {
 public:
  DNDSetManager(UINT size = 10, UINT growth = 10);
  ~DNDSetManager() override;

  // A zone of an equal DropID takes the rectangle and the answer is -1; otherwise the new zone's
  // handle.
  INT AddDropTarget(const DropID& id, const RECT& rect);
  // -1 for no zone, or when a zone of an equal DropID takes this one's rectangle; otherwise this
  // zone is registered (the registry holds a reference) and its handle answered.
  INT AddDropTarget(DropZone* zone);
  void AddDropTargets(DropZoneBuf* zones);
  // The handle of the zone whose rectangle was replaced, or -1.
  INT UpdateDropTarget(const DropID& id, const RECT& rect);
  INT UpdateDropTarget(DropZone* zone);
  void RemoveDropTarget(const DropID& id);
  void RemoveDropTargets(DropZoneBuf* zones);
  // The zone of the same window and target id takes the whole DropID; its handle or -1.
  INT ChangeDropTargetClass(const DropID& id);

  // The first zone, in registration order, of the window holding the point decides.
  bool QueryOverDropZone(HWND window, POINT point);
  DropID GetDropZone(HWND window, POINT point);
  const DropID& NoZone() const { return noZone_; }

  DropZone* TrueBegin();
  DropZone* TrueNext();
  DropZone* TrueSkip(UINT n);
  DropZone* TrueCurrent() const { return current_; }

 private:
  DropZone* find(const DropID& id);
  DropZone* zoneAt(HWND window, POINT point);
  // The registered zone with the lowest registration number above after (-1: the lowest of all).
  DropZone* firstAfter(LONG after);

  DropZone* current_;
  ULONG registrations_;
  DropID noZone_;
};
