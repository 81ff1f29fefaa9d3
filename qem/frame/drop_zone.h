#pragma once
// Drop targets: a screen rectangle of a window with the class of drops it accepts.
#include "platform/gdi/gdi.h"
#include "velmar/containers/buffer.h"
#include "velmar/data/set_manager.h"
#include "qem/qem_api.h"

// Drop classes acted on: 100 and 102 open in charts, 101 deletes, 0 accepts nothing.
struct QEM_API DropID {
  ULONG dropClass;
  ULONG window;
  ULONG targetId;
  bool operator==(const DropID& other) const {
    return dropClass == other.dropClass && window == other.window && targetId == other.targetId;
  }
};

class QEM_API DropZone : public Element {
 public:
  DropZone(const DropID& id, const RECT& rect, LONG registration = -1);

  RECT& GetRect() { return rect_; }
  void SetRect(const RECT& rect) { rect_ = rect; }
  const DropID& GetDropID() const { return id_; }
  void SetDropID(const DropID& id) { id_ = id; }
  LONG GetRegistration() const { return registration_; }
  void SetRegistration(LONG registration) { registration_ = registration; }

 private:
  RECT rect_;
  DropID id_;
  LONG registration_;
};

// Entries are counted from 1. The buffer destroys the zones nothing else holds.
class QEM_API DropZoneBuf : public Buffer<DropZone*> {
 public:
  DropZoneBuf(UINT count = 0, INT base = 1, UINT step = 1) : Buffer<DropZone*>(count, base, step) {}
  ~DropZoneBuf() override;
  DropZoneBuf(const DropZoneBuf&) = delete;
  DropZoneBuf& operator=(const DropZoneBuf&) = delete;

  void Add(DropZone* zone);  // at the end
};
