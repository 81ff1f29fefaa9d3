#pragma once
// A device context: the output handle every drawing goes to and the attribute handle that
// answers questions (the same one here). A DC made through CreateCompatibleDC is deleted with
// the object; one attached from elsewhere must be detached before.
#include "platform/mfc/drawing_objects.h"
#include "platform/mfc/rect.h"
#include "platform/user/window.h"

class CWnd;

class MFC_API CDC : public CObject {
 public:
  CDC() : m_hDC(0), m_hAttribDC(0) {}
  ~CDC() override;

  HDC m_hDC;
  HDC m_hAttribDC;

  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL Attach(HDC hdc);
  HDC Detach();
  BOOL DeleteDC();
  // A memory DC compatible with dc (the screen with null); false when one is held already.
  BOOL CreateCompatibleDC(CDC* dc);
  static CDC* FromHandle(HDC hdc);
  // The window the DC draws into, or null.
  CWnd* GetWindow() const;

  // Each answers the object of its kind selected before (a temporary when the framework did not
  // make it), or null.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  // A region becomes the clip; answers the region kind, or ERROR.
  int SelectObject(CRgn* region);
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  BOOL Polyline(const POINT* points, int count);
  BOOL Rectangle(int left, int top, int right, int bottom);
  void FillRect(const RECT* rect, CBrush* brush);
  void FrameRect(const RECT* rect, CBrush* brush);
  void FillSolidRect(const RECT* rect, COLORREF colour);
  COLORREF SetPixel(int x, int y, COLORREF colour);
  COLORREF GetPixel(int x, int y) const;

  virtual BOOL TextOutA(int x, int y, LPCSTR text, int length);
  CSize GetTextExtent(LPCSTR text, int length) const;
  BOOL GetTextMetrics(TEXTMETRICA* metrics) const;

  BOOL BitBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, DWORD rop);
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop);

  int SetROP2(int mode);
  int GetROP2() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  COLORREF SetBkColor(COLORREF colour);
  COLORREF SetTextColor(COLORREF colour);
  COLORREF GetTextColor() const;
  UINT SetTextAlign(UINT align);
  UINT GetTextAlign() const;

  int GetClipBox(RECT* box) const;
  int SelectClipRgn(CRgn* region);
  int IntersectClipRect(int left, int top, int right, int bottom);
  void LPtoDP(POINT* points, int count = 1) const;
  void DPtoLP(POINT* points, int count = 1) const;
};

// The DC of a paint in progress: BeginPaint when made, EndPaint when destroyed.
class MFC_API CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 private:
  HWND m_hWnd;
};

// A window's client-area DC: GetDC when made, ReleaseDC when destroyed.
class MFC_API CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

 private:
  HWND m_hWnd;
};
