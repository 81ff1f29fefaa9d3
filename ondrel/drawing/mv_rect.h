#pragma once
// The second framework's integer rectangle: the framework's with clamped growing and shrinking,
// a 16-byte archive (left, top, right, bottom, signed 32-bit little-endian), a transfer through
// global memory and the crossings of a straight line with its border.
#include <cstdint>

#include "ondrel/drawing/mv_point.h"
#include "platform/mfc/rect.h"

namespace ondrel {

class ONDREL_API MvRect : public CRect {
 public:
  static constexpr ULONG kArchiveBytes = 16;

  MvRect() {}
  MvRect(const MvRect& r) : CRect(r) {}
  explicit MvRect(const MvRect* r) : CRect(r ? *r : CRect()) {}
  MvRect(const CRect& r) : CRect(r) {}
  MvRect(const RECT& r) : CRect(r) {}
  MvRect(int l, int t, int r, int b) : CRect(l, t, r, b) {}
  // The rectangle the two points span, whatever corners they are.
  MvRect(const MvPoint& a, const MvPoint& b);
  MvRect& operator=(const MvRect& r) {
    SetRect(r.left, r.top, r.right, r.bottom);
    return *this;
  }

  using CRect::DeflateRect;
  using CRect::InflateRect;
  // Moves the rectangle by (n, n); its size stays.
  void InflateRect(int n);
  // Moves it by (-n, -n), and each coordinate that falls below 0 becomes 0.
  void DeflateRect(int n);
  // Grows by n on every side, left and top not below 0.
  void Expand(int n);
  // Shrinks by n on every side, right and bottom not past the new left and top.
  void Contract(int n);

  MvPoint TopLeft() const { return MvPoint(left, top); }
  MvPoint BottomRight() const { return MvPoint(right, bottom); }
  // The sums are taken wide: a rectangle reaching past half the coordinate range still has its centre.
  MvPoint CenterPoint() const {
    return MvPoint(static_cast<int>((int64_t{left} + right) / 2), static_cast<int>((int64_t{top} + bottom) / 2));
  }
  ULONG Area() const;
  bool IsEqual(const MvRect& r) const { return *this == r; }
  void Report(const char* text) const;

  // A new block of 16 bytes (freed with FreeArchive); size is set to 16.
  unsigned char* Archive(ULONG& size) const;
  // Reads 16 bytes; answers the position after them.
  const unsigned char* Restore(const unsigned char* position);
  static void FreeArchive(unsigned char* block);

  // The four values in 16 bytes of movable global memory, unlocked; 0 when none can be had.
  HGLOBAL GenMakeHandle() const;
  // Takes the four values from such a block and frees it; a handle that names no block leaves the
  // rectangle as it was.
  MvRect& SetRectangle(HGLOBAL handle);

  // Where the line through p at angle degrees (y - p.y = tan(angle) (x - p.x)) meets the border:
  // true when exactly two distinct points were found; first and second are (0, 0) when not found.
  bool Intersect(const MvPoint& p, float angle, MvPoint& first, MvPoint& second) const;
};

}  // namespace ondrel
