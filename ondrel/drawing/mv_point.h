#pragma once
// The second framework's integer point.
#include "ondrel/ondrel_api.h"
#include "platform/mfc/point.h"

namespace ondrel {

class ONDREL_API MvPoint : public CPoint {
 public:
  MvPoint() {}
  MvPoint(int x0, int y0) : CPoint(x0, y0) {}
  MvPoint(const MvPoint& other) : CPoint(other.x, other.y) {}
  MvPoint(const CPoint& p) : CPoint(p.x, p.y) {}
  MvPoint(POINT p) : CPoint(p) {}
  virtual ~MvPoint();
  MvPoint& operator=(const MvPoint& other) {
    x = other.x;
    y = other.y;
    return *this;
  }
  MvPoint& operator=(int n) {
    x = y = n;
    return *this;
  }
  // Posts "<text> x:.. y:.." (or without the text) as an informational message.
  void Report(const char* text) const;
  double DistanceTo(const MvPoint& q) const;
};

}  // namespace ondrel
