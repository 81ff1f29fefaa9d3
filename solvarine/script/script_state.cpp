/*
 * Releases both exclusion bitmaps and nulls them, so the destructor may safely repeat it.
 */
#include "solvarine/script/script_state.h"

#include "velmar/containers/data_bitmap.h"

ScriptState::~ScriptState() { ReleaseBitmaps(); }

void ScriptState::ReleaseBitmaps() {
  if (columns) columns->Release();
  if (rows) rows->Release();
  columns = rows = nullptr;
}
