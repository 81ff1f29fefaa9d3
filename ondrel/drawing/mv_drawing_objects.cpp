/*
 * Builds pens, brushes, fonts, bitmaps and regions from parameters, from a description record or
 * from the description read out of another object. Making a new object from the description gives
 * the wrapper a handle of its own, so source and copy can be destroyed in either order. A null
 * source, or one whose description cannot be read, leaves the wrapper without a handle.
 */
#include "ondrel/drawing/mv_drawing_objects.h"

#include "ondrel/drawing/descriptions.h"

namespace ondrel {

MvPen::MvPen(UINT style, int width, COLORREF colour) { CreatePen(static_cast<int>(style), width, colour); }

MvPen::MvPen(const LOGPEN* description) {
  if (description) CreatePenIndirect(description);
}

MvPen::MvPen(const CPen* source) {
  LOGPEN d;
  if (source && source->GetLogPen(&d)) CreatePenIndirect(&d);
}

MvPen::MvPen(const MvPen& source) : MvPen(static_cast<const CPen*>(&source)) {}

MvBrush::MvBrush(COLORREF colour) { CreateSolidBrush(colour); }

MvBrush::MvBrush(const LOGBRUSH* description) {
  if (description) CreateBrushIndirect(description);
}

MvBrush::MvBrush(const CBrush* source) {
  LOGBRUSH d;
  if (source && source->GetLogBrush(&d)) CreateBrushIndirect(&d);
}

MvFont::MvFont(const LOGFONTA* description) {
  if (description) CreateFontIndirect(description);
}

MvFont::MvFont(const CFont* source) {
  LOGFONTA d;
  if (source && source->GetLogFont(&d)) CreateFontIndirect(&d);
}

MvFont::MvFont(const MvFont& source) : MvFont(static_cast<const CFont*>(&source)) {}

MvFont::MvFont(int face, int width, int height, int escapement, int orientation) {
  LOGFONTA* d = GenFontDesc(face, width, height, escapement, orientation);
  // A face outside the table gives a null description, so no font is created.
  if (d) CreateFontIndirect(d);
  delete d;
}

int MvFont::GetHeight(MvDC& dc) {
  CFont* previous = dc.SelectObject(this);
  int height = dc.GetTextExtent("A").cy;
  // The old font goes back in, so the DC does not keep this one selected after the measurement.
  if (previous) dc.SelectObject(previous);
  return height;
}

MvFont* MvFont::GenRotatedFont(int angle) const {
  LOGFONTA d;
  if (!GetLogFont(&d)) return nullptr;
  // Counted in tenths of a degree, so 900 is a quarter turn. The orientation stays as it was, and
  // the caller deletes the new font.
  d.lfEscapement = angle;
  return new MvFont(&d);
}

MvBitmap::MvBitmap(const CBitmap* source) {
  BITMAP d;
  if (source && source->GetBitmap(&d)) CreateBitmapIndirect(&d);
}

int MvBitmap::Width() const {
  BITMAP d{};
  return GetBitmap(&d) ? d.bmWidth : 0;
}

int MvBitmap::Height() const {
  BITMAP d{};
  return GetBitmap(&d) ? d.bmHeight : 0;
}

void MvBitmap::Draw(MvDC& dc, int x, int y, DWORD rop) {
  MvDC memory(DC_DEFAULT);
  if (!memory.CreateCompatibleDC(&dc)) return;
  CBitmap* previous = memory.SelectObject(this);
  // A bitmap can be selected into only one memory DC at a time, so this fails while another holds
  // it, and nothing is drawn.
  if (!previous) return;
  BITMAP d{};
  GetBitmap(&d);
  dc.BitBlt(x, y, d.bmWidth, d.bmHeight, &memory, 0, 0, rop);
  // Deselected before the memory DC is deleted at the end of the scope, which leaves the bitmap
  // free for the next use.
  memory.SelectObject(previous);
}

// The right and bottom edges lie outside the region: (0, 0, 10, 10) covers pixels 0 to 9 each way.
MvRgn::MvRgn(const MvRect& r) { CreateRectRgn(r.left, r.top, r.right, r.bottom); }

bool MvRgn::CreateRectRgnIndirect(MvRect r) { return CRgn::CreateRectRgnIndirect(&r) != FALSE; }

}  // namespace ondrel
