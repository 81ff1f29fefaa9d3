/*
 * Releases what a pack holds, and swaps its lines taking the new reference before dropping the
 * old.
 */
#include "ondrel/views/drag_info_pack.h"

namespace ondrel {

_DragStructTag::~_DragStructTag() {
  delete font;
  delete brush;
  if (lines) lines->Release();
}

void _DragStructTag::SetLines(MvNames* names) {
  if (names) names->IncRef();
  if (lines) lines->Release();
  lines = names;
}

}  // namespace ondrel
