/*
 * Creates pens, brushes, fonts, bitmaps and regions through the window system and hands each new
 * handle to Adopt, which makes the object its owner. Creation fails when the system returns no
 * handle or the object already holds one; in the second case the new handle is deleted and the old
 * one stays. FromHandle looks up the holder of a handle, or a temporary of the same kind.
 */
#include "platform/mfc/drawing_objects.h"

#include "platform/mfc/dc.h"
#include "platform/mfc/gdi_temp.h"

using mfc::TempKind;
using mfc::GdiFromHandle;

BOOL CPen::CreatePen(int style, int width, COLORREF colour) { return Adopt(::CreatePen(style, width, colour)); }
BOOL CPen::CreatePenIndirect(const LOGPEN* description) { return Adopt(::CreatePenIndirect(description)); }
CPen* CPen::FromHandle(HPEN handle) { return GdiFromHandle<CPen, TempKind::Pen>(handle); }

BOOL CBrush::CreateSolidBrush(COLORREF colour) { return Adopt(::CreateSolidBrush(colour)); }
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF colour) { return Adopt(::CreateHatchBrush(hatch, colour)); }
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* description) { return Adopt(::CreateBrushIndirect(description)); }
CBrush* CBrush::FromHandle(HBRUSH handle) { return GdiFromHandle<CBrush, TempKind::Brush>(handle); }

BOOL CFont::CreateFontIndirect(const LOGFONTA* description) { return Adopt(::CreateFontIndirectA(description)); }
CFont* CFont::FromHandle(HFONT handle) { return GdiFromHandle<CFont, TempKind::Font>(handle); }

BOOL CBitmap::CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  return Adopt(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
}
BOOL CBitmap::CreateBitmapIndirect(const BITMAP* d) {
  // Only the shape is taken from the record: bmBits is ignored and the bitmap starts without
  // supplied pixels.
  return d && CreateBitmap(d->bmWidth, d->bmHeight, d->bmPlanes, d->bmBitsPixel, nullptr);
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Adopt(::CreateCompatibleBitmap(dc ? dc->m_hDC : 0, width, height));
}
CBitmap* CBitmap::FromHandle(HBITMAP handle) { return GdiFromHandle<CBitmap, TempKind::Bitmap>(handle); }

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  return Adopt(::CreateRectRgn(left, top, right, bottom));
}
BOOL CRgn::CreateRectRgnIndirect(const RECT* rect) { return rect && Adopt(::CreateRectRgnIndirect(rect)); }
// The result goes into this object's existing region, so one must have been created beforehand,
// even an empty one. A null source is passed as 0, which suits RGN_COPY, where b is not used.
int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode) {
  return m_hObject ? ::CombineRgn(m_hObject, a ? a->m_hObject : 0, b ? b->m_hObject : 0, mode) : ERROR;
}
CRgn* CRgn::FromHandle(HRGN handle) { return GdiFromHandle<CRgn, TempKind::Rgn>(handle); }
