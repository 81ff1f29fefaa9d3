// The DC's state on a stack: SaveDC keeps it, RestoreDC gives it back and drops what was above.
#include "platform/gdi/enh_metafile.h"
#include "platform/kernel/last_error.h"

using namespace gdi;

namespace {

void letGo(SavedDC& s) {
  Let(s.pen);
  Let(s.brush);
  Let(s.font);
}

// The held object goes into the DC's slot, which lets go of the one it had.
template <class T>
void put(T*& slot, T* saved) {
  Hold(saved);
  Let(slot);
  slot = saved;
}

}  // namespace

void gdi::DropSavedStates(DC& dc) {
  for (SavedDC& s : dc.saved) letGo(s);
  dc.saved.clear();
}

int SaveDC(HDC hdc) {
  DC* dc = LookupDC(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (dc->recorder) RecordSave(*dc);
  Hold(dc->pen);
  Hold(dc->brush);
  Hold(dc->font);
  dc->saved.push_back(SavedDC{dc->pen, dc->brush, dc->font, dc->bkMode, dc->bkColor, dc->textColor, dc->textAlign,
                              dc->rop2, dc->stretchMode, dc->position, dc->brushOrg, dc->hasClip, dc->clip,
                              GetMapping(hdc)});
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved) {
  DC* dc = LookupDC(hdc);
  int depth = dc ? static_cast<int>(dc->saved.size()) : 0;
  int to = saved < 0 ? depth + saved + 1 : saved;  // the level to give back
  if (!dc || saved == 0 || to < 1 || to > depth) {
    SetLastError(dc ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (dc->recorder) RecordRestore(*dc, to - depth - 1);
  SavedDC s = std::move(dc->saved[static_cast<size_t>(to - 1)]);
  for (size_t i = static_cast<size_t>(to); i < dc->saved.size(); ++i) letGo(dc->saved[i]);
  dc->saved.resize(static_cast<size_t>(to - 1));
  put(dc->pen, s.pen);
  put(dc->brush, s.brush);
  put(dc->font, s.font);
  letGo(s);
  dc->bkMode = s.bkMode;
  dc->bkColor = s.bkColor;
  dc->textColor = s.textColor;
  dc->textAlign = s.textAlign;
  dc->rop2 = s.rop2;
  dc->stretchMode = s.stretchMode;
  dc->position = s.position;
  dc->brushOrg = s.brushOrg;
  dc->hasClip = s.hasClip;
  dc->clip = std::move(s.clip);
  dc->updateDrawable();
  SetMapping(hdc, s.mapping);
  return TRUE;
}
