#pragma once
// The rubber bands of the drags, drawn with a white pen in XOR so that drawing one again puts
// back every pixel under it: the rectangle of the select and zoom drags, the two verticals of a
// range and the one of a range limit.
#include "ondrel/drawing/mv_dc.h"

namespace ondrel {

class ONDREL_API RectCursor {
 public:
  RectCursor() {}
  RectCursor(const RectCursor&) = delete;
  RectCursor& operator=(const RectCursor&) = delete;

  // Update, then Erase; answers the band.
  virtual MvRect Terminate(MvDC& dc, const MvPoint& p);
  // Nothing for a band of zero width or height.
  virtual void Draw(MvDC& dc);
  virtual ~RectCursor();

  // False, and nothing changes, when p is outside the limits (right and bottom edges outside).
  bool Begin(const MvPoint& p, const MvRect& limits);
  // Erases the band, clamps p into the limits, and draws the band to it.
  void Update(MvDC& dc, const MvPoint& p);
  void Erase(MvDC& dc) { Draw(dc); }
  const MvRect& GetRect() const { return band_; }
  const MvPoint& GetCurrent() const { return current_; }

 protected:
  // Each segment from one point to the next, with the XOR pen; the DC's pen and mode come back.
  void xorLines(MvDC& dc, const POINT* points, int count);

  MvRect limits_{0, 0, 0, 0};
  MvRect band_{0, 0, 0, 0};
  MvPoint anchor_{0, 0};
  MvPoint current_{0, 0};
};

// Two verticals across the limits at the band's left and right edges.
class ONDREL_API RangeCursor : public RectCursor {
 public:
  void Draw(MvDC& dc) override;
  ~RangeCursor() override;
};

// One vertical across the limits at the current x.
class ONDREL_API RangeLimitCursor : public RectCursor {
 public:
  void Draw(MvDC& dc) override;
  ~RangeLimitCursor() override;
  virtual ULONG GetDragModifiers() { return 0; }
};

}  // namespace ondrel
