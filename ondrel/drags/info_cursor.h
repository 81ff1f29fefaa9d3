#pragma once
// The information box that follows the mouse during an info drag: at each draw it asks its view
// context what to show, puts back what the previous box covered, and draws the new one over a
// saved copy of the pixels beneath.
#include <climits>

#include "ondrel/drags/rect_cursor.h"
#include "ondrel/views/back_rect.h"

namespace ondrel {

class ViewContext;

class ONDREL_API InfoCursor : public RectCursor {
 public:
  explicit InfoCursor(ViewContext* ctx) : ctx_(ctx) {}
  ~InfoCursor() override;

  // The box is not drawn again at the point it already shows.
  void Draw(MvDC& dc) override;
  // Takes the last box away.
  MvRect Terminate(MvDC& dc, const MvPoint& p) override;

  bool HasSavedBackground() const { return saved_ != nullptr; }
  const MvPoint& GetLastShown() const { return lastShown_; }

 private:
  void putBack(MvDC& dc);

  ViewContext* ctx_;
  BackRect* saved_ = nullptr;
  // No real point, so the first box is always drawn.
  MvPoint lastShown_{INT_MIN, INT_MIN};
};

}  // namespace ondrel
