#pragma once
// What the information cursor asks its view context for at each draw: whether to show the box,
// where, its two lines of text, font, text colour and fill.
#include "ondrel/drawing/mv_drawing_objects.h"
#include "velmar/data/mv_names.h"

namespace ondrel {

struct ONDREL_API _DragStructTag {
  _DragStructTag(MvDC* dc, const MvPoint& p) : DC(dc), point(p) {}
  // Deletes the font and the brush and releases the lines, each when present.
  ~_DragStructTag();
  _DragStructTag(const _DragStructTag&) = delete;
  _DragStructTag& operator=(const _DragStructTag&) = delete;

  // Takes a reference on the lines and releases any held before.
  void SetLines(MvNames* names);

  bool show = false;
  MvDC* DC;
  MvPoint point;
  MvNames* lines = nullptr;  // one reference held
  MvRect box;
  MvFont* font = nullptr;    // owned
  COLORREF textColor = 0;
  MvBrush* brush = nullptr;  // owned
};

typedef _DragStructTag DragInfoPack;

}  // namespace ondrel
