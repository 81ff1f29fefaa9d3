/*
 * Runs one mouse drag: BeginDrag captures the mouse, UpdateDrag picks a cursor by asking the zone
 * registry about the point, and EndDrag gives the mouse back and answers the zone under it. Cursor
 * changes during the drag go through UpdateCursor, which keeps the first cursor it replaces so
 * that EndDrag can put it back.
 */
#include "qem/frame/mv_drop_source.h"

#include "platform/user/cursor.h"
#include "platform/user/window.h"
#include "qem/frame/dnd_set_manager.h"

MvDropSource::MvDropSource(DNDSetManager* zones)
    : zones_(zones), savedCursorKept_(false), window_(0), cursor_(0), savedCursor_(0), dragCursor_(0), dropCursor_(0) {}

void MvDropSource::LoadCursors(HINSTANCE host) {
  dragCursor_ = LoadCursor(host, kDragCursorName);
  dropCursor_ = LoadCursor(host, kDropCursorName);
}

void MvDropSource::BeginDrag(HWND window) {
  window_ = window;
  SetDragCursor(true);
  SetCapture(window);
}

// A point at (130, 90) with a reference whose top left is (100, 50) becomes (30, 40).
POINT MvDropSource::relative(POINT screen, const RECT& reference) {
  return POINT{screen.x - reference.left, screen.y - reference.top};
}

void MvDropSource::UpdateDrag(POINT screen, const RECT& reference) {
  HWND under = WindowFromPoint(screen);
  if (zones_ && zones_->QueryOverDropZone(under, relative(screen, reference))) SetDropCursor(true);
  else SetDragCursor(true);
}

DropID MvDropSource::EndDrag(POINT screen, const RECT& reference) {
  ReleaseCapture();
  if (savedCursorKept_) SetCursor(savedCursor_);
  DropID none{kNoDropClass, kNoDropClass, 0};
  return zones_ ? zones_->GetDropZone(WindowFromPoint(screen), relative(screen, reference)) : none;
}

void MvDropSource::SetDragCursor(bool on) {
  cursor_ = on ? dragCursor_ : savedCursor_;
  UpdateCursor();
}

void MvDropSource::SetDropCursor(bool on) {
  cursor_ = on ? dropCursor_ : savedCursor_;
  UpdateCursor();
}

void MvDropSource::UpdateCursor() {
  HCURSOR replaced = SetCursor(cursor_);
  // Later calls replace the drag or drop cursor, which must not be taken for the original.
  if (!savedCursorKept_) {
    savedCursor_ = replaced;
    savedCursorKept_ = true;
  }
}
