#pragma once
// The point symbol of each colour, made once per drawing as a small bitmap and copied to every
// point of that colour with the same inverting copy the point-by-point drawing uses, so the
// pixels are equal and the order of the copies does not matter.
#include "grafon/grafon_api.h"
#include <map>
#include <utility>

#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

class GRAFON_API PointStamps {
 public:
  PointStamps(HDC like, unsigned size, const unsigned char* mask, const unsigned char* selMask, ULONG back);
  ~PointStamps();
  PointStamps(const PointStamps&) = delete;
  PointStamps& operator=(const PointStamps&) = delete;
  void Stamp(HDC dc, int x, int y, ULONG colour, bool selected);

 private:
  struct Made {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
  };
  Made& MadeFor(ULONG colour, bool selected);
  HDC like_;
  unsigned size_;
  const unsigned char *mask_, *selMask_;
  ULONG back_;
  std::map<std::pair<ULONG, bool>, Made> made_;
};

#pragma GCC visibility pop
