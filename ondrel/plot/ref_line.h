#pragma once
// A straight line across a matrix view at a data position and angle (a limit, a target value),
// with an optional label along it, and the ordered table of a view's lines.
#include "ondrel/drawing/mv_dc.h"
#include "velmar/containers/buffer.h"

namespace ondrel {

class ViewContext;

// A point in data coordinates.
struct RPOINT {
  double x;
  double y;
};

class ONDREL_API RefLine {
 public:
  static constexpr int kLabelChars = 79;
  enum Flags : unsigned { kShowLabel = 1, kLabelBelow = 2 };

  RefLine() {}
  RefLine(MvPoint& position, float angle) : position_(position), angle_(angle) {}

  void SetLine(float x, float y, float angle);
  void GetRefPoint(float& x, float& y) const;
  float GetAngle() const { return angle_; }
  void SetPosition(MvPoint& p) { position_ = p; }
  const MvPoint& GetPosition() const { return position_; }
  // Longer texts are cut to 79 characters.
  void SetLabel(const char* text);
  const char* GetLabel() const { return label_; }
  void SetFlags(unsigned flags);
  void ForceDisplay(bool on) { forceDisplay_ = on; }
  bool ShouldForceDisplay() const { return forceDisplay_; }
  bool ShowsLabel() const { return showLabel_; }
  bool LabelBelow() const { return labelBelow_; }
  // The clip rectangle is r less one pixel on every side.
  void SetRect(MvRect& r);
  const MvRect& GetRect() const { return clip_; }

  // Where the line crosses the vertical or horizontal edge a-b: true when the crossing lies on
  // the edge; out is set whenever the edge is of the kind the line can cross.
  bool ComputeIntercept(RPOINT& a, RPOINT& b, RPOINT* out) const;
  // Width and height of the label in the context's reference-line font; (0, 0) unless the line
  // is horizontal and a context is given.
  CSize GetLabelExtent(MvDC& dc, ViewContext* ctx) const;
  // Between two pixel ends inside the clip rectangle, which stays selected as dc's clip region.
  void Draw(MvDC& dc, ViewContext* ctx, MvPoint& p1, MvPoint& p2);
  // Makes room so that a forced horizontal line stays inside the y range; x never changes.
  void ExpandPlotRectangleToDisplayReferenceLine(float& xLow, float& yLow, float& xHigh, float& yHigh) const;

 private:
  void drawLabel(MvDC& dc, ViewContext* ctx, MvPoint& p1, MvPoint& p2);
  double radians() const;

  MvRect clip_;
  bool showLabel_ = false;
  bool labelBelow_ = false;
  bool forceDisplay_ = false;
  char label_[kLabelChars + 1] = {0};
  MvPoint position_;
  float angle_ = 0;
  float refX_ = 0;
  float refY_ = 0;
};

// The lines in order, owned.
class ONDREL_API RefLineTable {
 public:
  RefLineTable() : lines_(0, 0, 1) {}
  ~RefLineTable();
  RefLineTable(const RefLineTable&) = delete;
  RefLineTable& operator=(const RefLineTable&) = delete;

  RefLine* Add(float x, float y, float angle);
  UINT GetTotal() const { return lines_.Size(); }
  // Null for an index at or past GetTotal: the buffer's own access would grow the table.
  RefLine* Get(UINT i) { return i < lines_.Size() ? lines_[static_cast<INT>(i)] : nullptr; }
  void ExpandRangeForRefLineDisplay(float& xLow, float& yLow, float& xHigh, float& yHigh);

 private:
  Buffer<RefLine*> lines_;
};

}  // namespace ondrel
