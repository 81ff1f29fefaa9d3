#pragma once
// Moving a text box inside a limit rectangle: the left and top edges win when the box is larger.
#include "platform/gdi/gdi.h"

inline void ShiftIntoLimit(tagRECT& box, const tagRECT& limit) {
  int dx = box.left < limit.left ? limit.left - box.left : (limit.right < box.right ? limit.right - box.right : 0);
  int dy = box.top < limit.top ? limit.top - box.top : (limit.bottom < box.bottom ? limit.bottom - box.bottom : 0);
  box.left += dx, box.right += dx, box.top += dy, box.bottom += dy;
}
