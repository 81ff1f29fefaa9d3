#pragma once
// The use/return discipline of drawing objects: Use selects the object into a DC and keeps what
// was selected before; Return puts it back; Free deletes an owned handle.
#include "grafon/grafon_api.h"
#include "grafon/drawing/mv_dc.h"

class GRAFON_API GraphObject {
 public:
  GraphObject() = default;
  ~GraphObject() { Free(); }
  GraphObject(const GraphObject&) = delete;
  GraphObject& operator=(const GraphObject&) = delete;

  void Use(MvDC& dc);
  void Return(MvDC& dc);
  void Free();

  HGDIOBJ GetHandle() const { return handle_; }
  bool IsInUse() const { return inUse_ != 0; }
  bool IsOwned() const { return owned_ != 0; }

 protected:
  // Takes a new handle, owned from now on.
  void Adopt(HGDIOBJ handle) {
    handle_ = handle;
    owned_ = handle != 0;
  }
  // Deletes an owned handle without the in-use report (the object is being re-made).
  void Drop();

  HGDIOBJ handle_ = 0;
  HGDIOBJ kept_ = 0;
  ULONG inUse_ = 0;
  ULONG owned_ = 0;
};
