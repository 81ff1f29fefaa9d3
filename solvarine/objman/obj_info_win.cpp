/*
 * Shows a list of text lines in a window that fits itself to them and stays within its parent.
 * SetInfoBuffer takes the lines and calls AdjustSize, which measures, resizes, places and shows
 * the window. Paint measures again through the same routine and font, so its margins agree with
 * that size.
 */
#include "solvarine/objman/obj_info_win.h"

#include <algorithm>
#include <cstring>

#include "grafon/drawing/font.h"
#include "grafon/drawing/mv_dc.h"
#include "velmar/data/mv_names.h"

namespace {

constexpr DWORD kInfoStyle = 0x40800008;

// The font, when there is one, stays selected for the object's lifetime.
class FontInUse {
 public:
  FontInUse(HWND hwnd, HDC hdc, Font* font) : font_(font) {
    dc_.Set(hwnd, hdc, 0);
    if (font_) font_->Use(dc_);
  }
  // Gives the font back while the device context is still valid, so the object must go before the
  // context is released.
  ~FontInUse() {
    if (font_) font_->Return(dc_);
  }
  // A copy would return the same font twice.
  FontInUse(const FontInUse&) = delete;
  FontInUse& operator=(const FontInUse&) = delete;

 private:
  Font* font_;
  MvDC dc_;
};

}  // namespace

ObjInfoWin::ObjInfoWin(TWindow* parent, POINT point) : TWindow(parent, "") {
  Attr.Style = kInfoStyle;
  // Starts just right of the point; the 20 by 20 size only holds until AdjustSize measures the
  // text.
  Attr.X = point.x + 10;
  Attr.Y = point.y;
  Attr.W = 20;
  Attr.H = 20;
}

ObjInfoWin::~ObjInfoWin() {
  if (lines_) lines_->Release();
}

void ObjInfoWin::GetWindowClass(WNDCLASS& wc) {
  TWindow::GetWindowClass(wc);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

// Deletes the font it replaces but neither measures nor repaints, so set the font before the
// lines.
void ObjInfoWin::SetFont(Font* font) {
  if (font_ && font_ != font) delete font_;
  font_ = font;
}

void ObjInfoWin::SetInfoBuffer(MvNames* lines) {
  if (!lines) return;
  // The new reference comes first, so passing the list already held does not destroy it.
  lines->AddRef();
  if (lines_) lines_->Release();
  lines_ = lines;
  AdjustSize();
  Invalidate();
}

// The context must already have the font selected. The letter A gives the margin's width and the
// line height; null or empty lines add no width.
ObjInfoWin::Metrics ObjInfoWin::measure(HDC dc) {
  Metrics m{0, 0, 0};
  SIZE a{0, 0};
  GetTextExtentPoint32A(dc, "A", 1, &a);
  m.charWidth = a.cx;
  m.charHeight = a.cy;
  for (ULONG i = 0; lines_ && i < lines_->Size(); ++i) {
    const char* text = lines_->Ref(lines_->GetBaseIndex() + i);
    SIZE s{0, 0};
    if (text && *text) GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
    m.widest = std::max(m.widest, static_cast<int>(s.cx));
  }
  return m;
}

void ObjInfoWin::AdjustSize() {
  HWND hwnd = GetHandle();
  if (!hwnd) return;
  HDC hdc = GetDC(hwnd);
  Metrics m{0, 0, 0};
  {
    // The inner block returns the font before ReleaseDC.
    FontInUse use(hwnd, hdc, font_);
    m = measure(hdc);
  }
  ReleaseDC(hwnd, hdc);
  const int needW = m.widest + 2 * m.charWidth;
  // One character is left free at each side and one line above and below: with 8 by 16 characters,
  // three lines and a widest of 120, that is 136 by 80.
  const int needH = m.charHeight * (static_cast<int>(lines_ ? lines_->Size() : 0) + 2);
  RECT at;
  GetWindowRect(hwnd, &at);
  SetWindowPos(hwnd, 0, 0, 0, needW, needH, SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  RECT client;
  GetClientRect(hwnd, &client);
  // The border takes from the client: grow the frame by what is missing, then keep it inside.
  int width = needW + std::max(0, needW - static_cast<int>(client.right - client.left));
  // If a height of 80 leaves a client of 78, the window grows to 82.
  int height = needH + std::max(0, needH - static_cast<int>(client.bottom - client.top));
  placeInsideParent(width, height);
  ShowWindow(hwnd, SW_SHOW);
}

void ObjInfoWin::placeInsideParent(int width, int height) {
  HWND hwnd = GetHandle();
  HWND parent = GetParent(hwnd);
  RECT window;
  GetWindowRect(hwnd, &window);
  POINT origin{window.left, window.top};
  RECT bounds{0, 0, 0, 0};
  if (parent) {
    // A child window is positioned in its parent's client coordinates, while GetWindowRect gives
    // screen ones.
    ScreenToClient(parent, &origin);
    GetClientRect(parent, &bounds);
  }
  int x = origin.x, y = origin.y;
  // In a parent 400 wide, a window 136 wide at x 350 moves back to 264. One wider than the parent
  // starts at its left edge and runs over on the right.
  if (parent && x + width > bounds.right) x = std::max(static_cast<int>(bounds.left), static_cast<int>(bounds.right) - width);
  if (parent && y + height > bounds.bottom) y = std::max(static_cast<int>(bounds.top), static_cast<int>(bounds.bottom) - height);
  SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_FRAMECHANGED);
}

void ObjInfoWin::Paint(HDC dc, bool, RECT&) {
  FontInUse use(GetHandle(), dc, font_);
  Metrics m = measure(dc);
  int y = m.charHeight;
  // An empty line draws nothing but still takes its height, as AdjustSize counted it.
  for (ULONG i = 0; lines_ && i < lines_->Size(); ++i, y += m.charHeight) {
    const char* text = lines_->Ref(lines_->GetBaseIndex() + i);
    if (text && *text) TextOutA(dc, m.charWidth, y, text, static_cast<int>(std::strlen(text)));
  }
}
