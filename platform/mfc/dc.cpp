/*
 * Wraps device context handles in objects and forwards drawing to the global GDI functions.
 * Drawing goes to the output handle, most questions go to the attribute handle, and attribute
 * changes go through both(), which serves the two. Selections pass through one helper and come
 * back as framework objects by way of FromHandle. The base class deletes a handle it still holds,
 * while the paint and client classes detach theirs first and give it back to the window.
 */
#include "platform/mfc/dc.h"

#include "platform/mfc/temp_of.h"
#include "platform/mfc/wnd.h"
#include "platform/user/window_from_dc.h"

using mfc::TempKind;
using mfc::TempOf;

CDC::~CDC() {
  // A derived destructor runs before this one, so a handle it detached is no longer here to be
  // deleted.
  if (m_hDC) DeleteDC();
}

BOOL CDC::Attach(HDC hdc) {
  // A handle already held is never replaced, since overwriting it would lose the only record of it
  // here.
  if (!hdc || m_hDC) return FALSE;
  m_hDC = m_hAttribDC = hdc;
  return TRUE;
}

HDC CDC::Detach() {
  // Nothing is freed: the caller takes over the handle and the duty to release it.
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = 0;
  return h;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  // Detach runs before the global call, so the object is empty whatever that call answers, and the
  // destructor will not delete the handle a second time.
  return ::DeleteDC(Detach());
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
  if (m_hDC) return FALSE;
  HDC made = ::CreateCompatibleDC(dc ? dc->m_hDC : 0);
  if (!made) return FALSE;
  // Cannot be refused: made is nonzero and m_hDC was found to be zero above.
  return Attach(made);
}

CDC* CDC::FromHandle(HDC hdc) { return TempOf<CDC, TempKind::DC>(hdc); }

CWnd* CDC::GetWindow() const { return m_hDC ? CWnd::FromHandle(WindowFromDC(m_hDC)) : nullptr; }

namespace {

HGDIOBJ select(HDC hdc, HGDIOBJ object) {
  // A missing DC or object leaves the current selection alone. HGDI_ERROR also turns into 0, so
  // FromHandle is not given the error value as if it were a handle.
  if (!hdc || !object) return 0;
  HGDIOBJ previous = ::SelectObject(hdc, object);
  return previous == HGDI_ERROR ? 0 : previous;
}

}  // namespace

CPen* CDC::SelectObject(CPen* pen) { return CPen::FromHandle(select(m_hDC, pen ? pen->m_hObject : 0)); }
CBrush* CDC::SelectObject(CBrush* brush) { return CBrush::FromHandle(select(m_hDC, brush ? brush->m_hObject : 0)); }
CFont* CDC::SelectObject(CFont* font) { return CFont::FromHandle(select(m_hDC, font ? font->m_hObject : 0)); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  return CBitmap::FromHandle(select(m_hDC, bitmap ? bitmap->m_hObject : 0));
}
// A null region is passed on as handle 0, whereas a null pen or brush is skipped by select().
int CDC::SelectObject(CRgn* region) { return SelectClipRgn(region); }
CGdiObject* CDC::SelectStockObject(int index) {
  return CGdiObject::FromHandle(select(m_hDC, GetStockObject(index)));
}

CPen* CDC::GetCurrentPen() const { return CPen::FromHandle(GetCurrentObject(m_hAttribDC, OBJ_PEN)); }
CBrush* CDC::GetCurrentBrush() const { return CBrush::FromHandle(GetCurrentObject(m_hAttribDC, OBJ_BRUSH)); }
CFont* CDC::GetCurrentFont() const { return CFont::FromHandle(GetCurrentObject(m_hAttribDC, OBJ_FONT)); }
CBitmap* CDC::GetCurrentBitmap() const { return CBitmap::FromHandle(GetCurrentObject(m_hAttribDC, OBJ_BITMAP)); }

CPoint CDC::MoveTo(int x, int y) {
  // Starts at (0, 0), which is the answer if MoveToEx stores nothing.
  POINT old{0, 0};
  ::MoveToEx(m_hDC, x, y, &old);
  return CPoint(old);
}

CPoint CDC::GetCurrentPosition() const {
  POINT p{0, 0};
  GetCurrentPositionEx(m_hAttribDC, &p);
  return CPoint(p);
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::Polyline(const POINT* points, int count) { return ::Polyline(m_hDC, points, count); }
BOOL CDC::Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
void CDC::FillRect(const RECT* rect, CBrush* brush) {
  if (rect && brush) ::FillRect(m_hDC, rect, brush->m_hObject);
}
void CDC::FrameRect(const RECT* rect, CBrush* brush) {
  if (rect && brush) ::FrameRect(m_hDC, rect, brush->m_hObject);
}
void CDC::FillSolidRect(const RECT* rect, COLORREF colour) {
  // The brush exists only for this fill and goes away at the end of the call.
  CBrush brush(colour);
  FillRect(rect, &brush);
}
COLORREF CDC::SetPixel(int x, int y, COLORREF colour) { return ::SetPixel(m_hDC, x, y, colour); }
COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }

BOOL CDC::TextOutA(int x, int y, LPCSTR text, int length) { return ::TextOutA(m_hDC, x, y, text, length); }

CSize CDC::GetTextExtent(LPCSTR text, int length) const {
  // An empty size is the answer if the measuring call stores nothing.
  SIZE s{0, 0};
  GetTextExtentPoint32A(m_hAttribDC, text, length, &s);
  return CSize(s);
}

BOOL CDC::GetTextMetrics(TEXTMETRICA* metrics) const { return GetTextMetricsA(m_hAttribDC, metrics); }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int srcX, int srcY, DWORD rop) {
  // A null source becomes handle 0, which suits raster operations that read no source.
  return ::BitBlt(m_hDC, x, y, width, height, source ? source->m_hDC : 0, srcX, srcY, rop);
}
BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }

// Attributes go to both handles, so a DC whose two handles differ keeps them in step.
template <class T, class F>
static T both(HDC out, HDC attrib, F set) {
  // The previous value comes from the attribute handle when there is one. With output 5 and
  // attribute 7, set runs on 7 and then on 5, and 7's old value is returned; with both 5 it runs
  // once. A second run on the same handle would only set the value again, as previous is already
  // kept.
  T previous = set(attrib ? attrib : out);
  if (out && out != attrib) set(out);
  return previous;
}

int CDC::SetROP2(int mode) { return both<int>(m_hDC, m_hAttribDC, [&](HDC h) { return ::SetROP2(h, mode); }); }
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::SetBkMode(int mode) { return both<int>(m_hDC, m_hAttribDC, [&](HDC h) { return ::SetBkMode(h, mode); }); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
COLORREF CDC::SetBkColor(COLORREF c) {
  return both<COLORREF>(m_hDC, m_hAttribDC, [&](HDC h) { return ::SetBkColor(h, c); });
}
COLORREF CDC::SetTextColor(COLORREF c) {
  return both<COLORREF>(m_hDC, m_hAttribDC, [&](HDC h) { return ::SetTextColor(h, c); });
}
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
UINT CDC::SetTextAlign(UINT align) {
  return both<UINT>(m_hDC, m_hAttribDC, [&](HDC h) { return ::SetTextAlign(h, align); });
}
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hAttribDC); }

int CDC::GetClipBox(RECT* box) const { return ::GetClipBox(m_hDC, box); }
// In GDI a region handle of 0 removes the clip, so a null region opens the whole DC for drawing.
int CDC::SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? region->m_hObject : 0); }
int CDC::IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
// The points are converted in place, by the mapping of the attribute handle.
void CDC::LPtoDP(POINT* points, int count) const { ::LPtoDP(m_hAttribDC, points, count); }
void CDC::DPtoLP(POINT* points, int count) const { ::DPtoLP(m_hAttribDC, points, count); }

CPaintDC::CPaintDC(CWnd* window) : m_ps{}, m_hWnd(window ? window->m_hWnd : 0) {
  // If BeginPaint answers 0, Attach refuses it and the object stays without a handle.
  Attach(BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC() {
  // EndPaint gives the handle back through m_ps, so it has to leave the object first; otherwise
  // the base destructor would delete it as well.
  Detach();
  EndPaint(m_hWnd, &m_ps);
}

// Without a window this asks for GetDC(0), which in Win32 is the DC of the screen.
CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : 0) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  // A DC from GetDC is released, not deleted, and with the same window it was taken from.
  // Detaching keeps the base destructor away from it.
  HDC h = Detach();
  if (h) ::ReleaseDC(m_hWnd, h);
}
