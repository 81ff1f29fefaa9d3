#pragma once
// The second framework's drawing objects: the framework's, with constructors from parameters,
// from descriptions and from other objects (which read the source's description and make a new,
// equal object). Each owns its handle; a failed creation leaves it without one.
#include "ondrel/drawing/mv_dc.h"
#include "platform/mfc/arrays.h"
#include "platform/mfc/drawing_objects.h"

namespace ondrel {

class ONDREL_API MvPen : public CPen {
 public:
  MvPen() {}
  MvPen(UINT style, int width, COLORREF colour);
  explicit MvPen(const LOGPEN* description);
  explicit MvPen(const CPen* source);
  MvPen(const MvPen& source);
  MvPen& operator=(const MvPen&) = delete;
};

class ONDREL_API MvBrush : public CBrush {
 public:
  MvBrush() {}
  explicit MvBrush(COLORREF colour);
  explicit MvBrush(const LOGBRUSH* description);
  explicit MvBrush(const CBrush* source);
  MvBrush& operator=(const MvBrush&) = delete;
};

class ONDREL_API MvFont : public CFont {
 public:
  MvFont() {}
  explicit MvFont(const LOGFONTA* description);
  explicit MvFont(const CFont* source);
  MvFont(const MvFont& source);
  // The face template of that index with the four values; no font for a face outside 0 to 13.
  MvFont(int face, int width, int height, int escapement, int orientation);
  MvFont& operator=(const MvFont&) = delete;

  COLORREF GetColor() const { return colour_; }
  void SetColor(COLORREF colour) { colour_ = colour; }
  // The height of "A" in this font on dc; the DC's font is put back.
  int GetHeight(MvDC& dc);
  // A new font, which the caller deletes, equal to this one but for its escapement (tenths of a
  // degree); null when this font has no handle.
  MvFont* GenRotatedFont(int angle) const;

 private:
  COLORREF colour_ = 0;
};

class ONDREL_API MvBitmap : public CBitmap {
 public:
  MvBitmap() {}
  // A bitmap of the source's width, height, planes and depth; the pixels are not copied.
  explicit MvBitmap(const CBitmap* source);
  MvBitmap& operator=(const MvBitmap&) = delete;

  int Width() const;
  int Height() const;
  // Copies the whole bitmap to (x, y) of dc with the raster operation.
  void Draw(MvDC& dc, int x, int y, DWORD rop);
  void Draw(MvDC& dc, const MvPoint& p, DWORD rop) { Draw(dc, p.x, p.y, rop); }
};

class ONDREL_API MvRgn : public CRgn {
 public:
  MvRgn() {}
  explicit MvRgn(const MvRect& r);
  MvRgn& operator=(const MvRgn&) = delete;
  using CRgn::CreateRectRgnIndirect;
  bool CreateRectRgnIndirect(MvRect r);
};

class ONDREL_API MvObArray : public CObArray {};

}  // namespace ondrel
