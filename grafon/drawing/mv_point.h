#pragma once
#include "grafon/grafon_api.h"
#include "platform/gdi/gdi.h"

// A plain integer point of the same layout as MvPoint's coordinates, used in signatures.
struct GRAFON_API _IPT {
  int32_t x;
  int32_t y;
};

class GRAFON_API MvPoint {
 public:
  MvPoint() : x_(0), y_(0) {}
  MvPoint(int x, int y) : x_(x), y_(y) {}
  MvPoint(const MvPoint& o) = default;
  MvPoint& operator=(const MvPoint& o) = default;
  virtual ~MvPoint() = default;
  bool operator==(const MvPoint& o) const { return x_ == o.x_ && y_ == o.y_; }
  bool operator!=(const MvPoint& o) const { return !(*this == o); }
  int X() const { return x_; }
  int Y() const { return y_; }

 private:
  int32_t x_;
  int32_t y_;
};
