/*
 * Builds drop zones and the buffer that holds them, which on destruction deletes those whose
 * reference count is 0.
 */
#include "qem/frame/drop_zone.h"

DropZone::DropZone(const DropID& id, const RECT& rect, LONG registration)
    : rect_(rect), id_(id), registration_(registration) {}

DropZoneBuf::~DropZoneBuf() {
  for (UINT i = 0; items_ && i < Size(); ++i)
    if (items_[i] && items_[i]->GetRefCount() == 0) delete items_[i];
}

void DropZoneBuf::Add(DropZone* zone) {
  UINT n = Size();
  // When Resize fails, the zone is not added.
  if (Resize(n + 1)) items_[n] = zone;
}
