#pragma once
// One drag from the object manager or a plot: captures the mouse, shows the drop cursor over a
// zone that accepts drops and the drag cursor elsewhere, and on release answers the zone's DropID.
// The owner gives it the drag and drop cursors before the drag.
#include "platform/gdi/gdi.h"
#include "qem/frame/drop_zone.h"
#include "qem/qem_api.h"
#include "velmar/data/set_manager.h"

class DNDSetManager;

constexpr char kDragCursorName[] = "DRAGOBJ";
constexpr char kDropCursorName[] = "DROPZONE";

class QEM_API MvDropSource : public Element {
 public:
  explicit MvDropSource(DNDSetManager* zones);

  // The host's "DRAGOBJ" and "DROPZONE" cursors.
  void LoadCursors(HINSTANCE host);
  void SetDragCursorHandle(HCURSOR cursor) { dragCursor_ = cursor; }
  void SetDropCursorHandle(HCURSOR cursor) { dropCursor_ = cursor; }

  void BeginDrag(HWND window);
  // Points are on the screen; zones are kept relative to the reference rectangle's top left.
  void UpdateDrag(POINT screen, const RECT& reference);
  DropID EndDrag(POINT screen, const RECT& reference);
  // True selects the drag (drop) cursor, false the one in use before the drag.
  void SetDragCursor(bool on);
  void SetDropCursor(bool on);

 private:
  void UpdateCursor();
  static POINT relative(POINT screen, const RECT& reference);

  DNDSetManager* zones_;
  bool savedCursorKept_;
  HWND window_;
  HCURSOR cursor_;
  HCURSOR savedCursor_;
  HCURSOR dragCursor_;
  HCURSOR dropCursor_;
};
