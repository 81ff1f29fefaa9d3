#pragma once
// A rectangular clip: Use makes it the DC's clip and keeps the clip box it replaces; Return
// makes that box the clip again.
#include "grafon/grafon_api.h"
#include "grafon/drawing/graph_object.h"

class GRAFON_API ClipRegion : public GraphObject {
 public:
  explicit ClipRegion(const RECT& rect);
  void Use(MvDC& dc);
  void Return(MvDC& dc);
  const RECT& GetRect() const { return rect_; }

 private:
  RECT rect_;
  RECT keptBox_{0, 0, 0, 0};
};
