/*
 * Wraps the window system's pens, brushes, fonts, bitmaps and regions as typed owners of one
 * handle each. An object starts empty or is filled by a Create call, and the base class deletes
 * the handle at the end. To reuse an object for another handle, call DeleteObject or Detach first,
 * since a Create call on a full object fails.
 */
#pragma once
// The five kinds of drawing object: each makes its handle from parameters or from the window
// system's description record and reads the description back.
#include "platform/mfc/gdi_object.h"

class CDC;

class MFC_API CPen : public CGdiObject {
 public:
  CPen() {}
  // The result of creation is dropped here, so a caller that must know tests m_hObject for 0
  // afterwards.
  CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
  BOOL CreatePen(int style, int width, COLORREF colour);
  BOOL CreatePenIndirect(const LOGPEN* description);
  int GetLogPen(LOGPEN* description) const { return GetObject(sizeof(LOGPEN), description); }
  static CPen* FromHandle(HPEN handle);
};

class MFC_API CBrush : public CGdiObject {
 public:
  CBrush() {}
  // Explicit, because COLORREF is a plain integer and would otherwise turn silently into a brush.
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  BOOL CreateSolidBrush(COLORREF colour);
  BOOL CreateHatchBrush(int hatch, COLORREF colour);
  BOOL CreateBrushIndirect(const LOGBRUSH* description);
  int GetLogBrush(LOGBRUSH* description) const { return GetObject(sizeof(LOGBRUSH), description); }
  static CBrush* FromHandle(HBRUSH handle);
};

class MFC_API CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONTA* description);
  int GetLogFont(LOGFONTA* description) const { return GetObject(sizeof(LOGFONTA), description); }
  static CFont* FromHandle(HFONT handle);
};

class MFC_API CBitmap : public CGdiObject {
 public:
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  BOOL CreateBitmapIndirect(const BITMAP* description);
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  int GetBitmap(BITMAP* description) const { return GetObject(sizeof(BITMAP), description); }
  static CBitmap* FromHandle(HBITMAP handle);
};

class MFC_API CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(const RECT* rect);
  int CombineRgn(CRgn* a, CRgn* b, int mode);
  // An object without a region contains no point, so the answer is FALSE without a system call.
  BOOL PtInRegion(int x, int y) const { return m_hObject && ::PtInRegion(m_hObject, x, y); }
  int GetRgnBox(RECT* box) const { return m_hObject ? ::GetRgnBox(m_hObject, box) : ERROR; }
  static CRgn* FromHandle(HRGN handle);
};
