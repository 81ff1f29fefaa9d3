#pragma once
// The point symbol of each colour, made once per drawing as a small bitmap and copied to every
// point of that colour. Inverting stamps copy as the bitmap symbols do; opaque stamps (the line
// symbols) first clear the symbol's pixels through a mask and then paint the colour into them,
// so that they cover what lies below as the pen and brush do.
#include "grafon/grafon_api.h"
#include <functional>
#include <map>
#include <utility>

#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

class GRAFON_API PointStamps {
 public:
  // Draws the symbol centred at (c, c) in the colour, as a point is drawn; set for opaque stamps.
  using Symbol = std::function<void(HDC dc, int c, ULONG colour, bool selected)>;
  PointStamps(HDC like, unsigned size, const unsigned char* mask, const unsigned char* selMask, ULONG back,
              Symbol opaque = nullptr);
  ~PointStamps();
  PointStamps(const PointStamps&) = delete;
  PointStamps& operator=(const PointStamps&) = delete;
  void Stamp(HDC dc, int x, int y, ULONG colour, bool selected);
  // Whether a stamp copied to the DC lands pixel for pixel: one logical unit a device pixel,
  // neither axis turned.
  static bool CopiesAsDrawn(HDC dc);

 private:
  struct Made {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
  };
  Made& MadeFor(ULONG colour, bool selected);
  Made& MaskFor(bool selected);
  Made Blank(ULONG fill);
  HDC like_;
  unsigned size_;
  const unsigned char *mask_, *selMask_;
  ULONG back_;
  Symbol opaque_;
  Made masks_[2] = {};
  std::map<std::pair<ULONG, bool>, Made> made_;
};

#pragma GCC visibility pop
