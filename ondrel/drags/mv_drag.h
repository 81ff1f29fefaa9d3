#pragma once
// One press-move-release gesture inside a view's plot rectangle. The drag holds the mouse
// capture and a cursor from Begin to Finish; Finish hands it to its view context's Select and
// deletes it, Abort deletes it without drawing and without the context.
#include "ondrel/drags/rect_cursor.h"
#include "ondrel/views/mv_event.h"

namespace ondrel {

class ViewContext;

enum DragTypes : ULONG { DT_RANGE = 0, DT_RANGE_LIMIT = 1, DT_SELECT = 2, DT_INFO = 3, DT_ZOOM = 4 };

class ONDREL_API MvDrag {
 public:
  MvDrag(const MvDrag&) = delete;
  MvDrag& operator=(const MvDrag&) = delete;

  // Deletes the cursor.
  virtual ~MvDrag();
  virtual void Begin(MvEvent& event);
  virtual void Update(MvEvent& event);
  // Deletes the drag.
  virtual void Finish(MvEvent& event);
  // Deletes the drag.
  virtual void Abort();
  // The key state of the release.
  virtual ULONG GetDragModifiers() { return modifiers_; }

  void SetWindowHandle(HWND hwnd) { hwnd_ = hwnd; }
  void SetDragLimits(const MvRect& limits) { limits_ = limits; }
  const MvPoint& GetStart() const { return start_; }
  const MvPoint& GetEnd() const { return end_; }
  MvRect GetSelectionRectangle() const { return MvRect(start_, end_); }
  DragTypes GetDragType() const { return type_; }
  void SetStart(const MvPoint& p) { start_ = p; }
  RectCursor* GetCursor() const { return cursor_; }

 protected:
  MvDrag(DragTypes type, ViewContext* ctx) : type_(type), ctx_(ctx) {}
  // The end point a move may take: the point clamped into the limits, as the band is.
  MvPoint clamped(const MvPoint& p) const;

  DragTypes type_;
  MvPoint start_{0, 0};
  MvPoint end_{0, 0};
  RectCursor* cursor_ = nullptr;
  HWND hwnd_ = 0;
  ViewContext* ctx_;
  MvRect limits_{0, 0, 0, 0};
  ULONG modifiers_ = 0;
};

class ONDREL_API RangeDrag : public MvDrag {
 public:
  explicit RangeDrag(ViewContext* ctx) : MvDrag(DT_RANGE, ctx) {}
  void Begin(MvEvent& event) override;
};

class ONDREL_API RangeLimitDrag : public MvDrag {
 public:
  explicit RangeLimitDrag(ViewContext* ctx) : MvDrag(DT_RANGE_LIMIT, ctx) {}
  void Begin(MvEvent& event) override;
};

class ONDREL_API SelectDrag : public MvDrag {
 public:
  explicit SelectDrag(ViewContext* ctx) : MvDrag(DT_SELECT, ctx) {}
  void Begin(MvEvent& event) override;
};

class ONDREL_API InfoDrag : public MvDrag {
 public:
  explicit InfoDrag(ViewContext* ctx) : MvDrag(DT_INFO, ctx) {}
  // Also shows the first box at once.
  void Begin(MvEvent& event) override;
};

class ONDREL_API ZoomDrag : public MvDrag {
 public:
  explicit ZoomDrag(ViewContext* ctx) : MvDrag(DT_ZOOM, ctx) {}
  void Begin(MvEvent& event) override;
};

}  // namespace ondrel
