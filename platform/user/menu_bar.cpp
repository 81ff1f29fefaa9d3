/*
 * Works out where bar items and popup rows lie and draws them. No layout is stored: rectangles are
 * measured afresh from the current labels, so painting and hit testing use the same geometry and a
 * changed label counts at the next call. Item text is split at its tab into label and accelerator,
 * and the & marks are taken out of the label before it is measured. GetMenuItemRect moves the
 * results to screen coordinates, asking the menu loop which window shows a popup.
 */
#include "platform/user/menu_bar.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/user/menu.h"
#include "platform/user/menu_loop.h"
#include "platform/user/sys_color.h"
#include "platform/user/window.h"

namespace {

// COLORREF holds blue in the high byte, so 0x800000 is dark blue.
constexpr COLORREF kFace = 0xC0C0C0, kText = 0x000000, kGrey = 0x808080, kHighlight = 0x800000,
                   kHighlightText = 0xFFFFFF, kLight = 0xFFFFFF, kDark = 0x404040;

// Text past 511 characters is cut. The position must name an existing item, because GetMenuString
// writes nothing to the buffer otherwise.
std::string textOf(HMENU menu, int position) {
  char buffer[512];
  GetMenuString(menu, static_cast<UINT>(position), buffer, sizeof buffer, MF_BYPOSITION);
  return buffer;
}

// "&Open\tCtrl+O" splits into "&Open" and "Ctrl+O"; without a tab the whole text is the label and
// the accelerator is empty.
std::string labelOf(const std::string& text) { return text.substr(0, text.find('\t')); }
std::string acceleratorOf(const std::string& text) {
  size_t tab = text.find('\t');
  return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

// The shown text and where its underlined letter stands (npos: none).
std::string shown(const std::string& label, size_t* underlined) {
  // "&Save" gives "Save" with 0 underlined, and "A && &B" gives "A & B" with 4. A doubled & stands
  // for itself, a lone & at the end is kept, and the first marked letter wins.
  std::string out;
  *underlined = std::string::npos;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size()) {
      ++i;
      // The index is that of the letter about to be appended to out, not its place in label.
      if (label[i] != '&' && *underlined == std::string::npos) *underlined = out.size();
    }
    out.push_back(label[i]);
  }
  return out;
}

// Measures and draws with the system font the controls use.
struct MenuDC {
  explicit MenuDC(HDC dc) : dc_(dc), old_(SelectObject(dc, GetStockObject(SYSTEM_FONT))) {}
  ~MenuDC() { SelectObject(dc_, old_); }
  MenuDC(const MenuDC&) = delete;
  MenuDC& operator=(const MenuDC&) = delete;
  int width(const std::string& text) const {
    // Zeroed so that a failed measurement counts as width 0.
    SIZE s{0, 0};
    GetTextExtentPoint32A(dc_, text.data(), static_cast<int>(text.size()), &s);
    return s.cx;
  }
  int height() const {
    TEXTMETRICA m{};
    GetTextMetricsA(dc_, &m);
    return m.tmHeight;
  }
  int ascent() const {
    TEXTMETRICA m{};
    GetTextMetricsA(dc_, &m);
    return m.tmAscent;
  }
  HDC dc_;
  HGDIOBJ old_;
};

// A screen DC for measuring when no window DC is at hand.
struct Measure {
  Measure() : dc(CreateCompatibleDC(0)), menu(dc) {}
  ~Measure() { DeleteDC(dc); }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  // Must stay declared ahead of menu, whose constructor selects a font into it.
  HDC dc;
  MenuDC menu;
};

// Right and bottom edges are exclusive, so a rectangle from 0 to 1 paints a line one pixel thick.
void fill(HDC dc, RECT r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void drawLabel(const MenuDC& m, int x, int y, const std::string& label, COLORREF colour) {
  size_t under = std::string::npos;
  std::string text = shown(label, &under);
  // Keeps the text from painting a background box over the bar or the highlight.
  SetBkMode(m.dc_, TRANSPARENT);
  SetTextColor(m.dc_, colour);
  TextOutA(m.dc_, x, y, text.data(), static_cast<int>(text.size()));
  if (under == std::string::npos) return;
  // The underline starts after the width of the text before the letter. It is one pixel high, just
  // below the baseline: y 2 and ascent 12 fill from 15 to 16.
  int from = x + m.width(text.substr(0, under));
  int to = from + m.width(text.substr(under, 1));
  fill(m.dc_, RECT{from, y + m.ascent() + 1, to, y + m.ascent() + 2}, colour);
}

bool unavailable(UINT state) { return (state & (MF_GRAYED | MF_DISABLED)) != 0; }

}  // namespace

namespace platform {

bool MenuBarItemRect(HWND hwnd, int position, RECT* rect) {
  HMENU bar = GetMenu(hwnd);
  int count = GetMenuItemCount(bar);
  if (!bar || position < 0 || position >= count || !rect) return false;
  Measure m;
  int x = 0;
  // Needs no end test, since position was checked against the count. Text widths 20 and 30 put
  // item 0 at 0 to 32 and item 1 at 32 to 74.
  for (int i = 0;; ++i) {
    size_t under = 0;
    int w = m.menu.width(shown(labelOf(textOf(bar, i)), &under)) + 2 * kMenuBarItemPadding;
    if (i == position) {
      *rect = RECT{x, 0, x + w, GetSystemMetrics(SM_CYMENU)};
      return true;
    }
    x += w;
  }
}

void PaintMenuBar(HWND hwnd, int highlighted) {
  HMENU bar = GetMenu(hwnd);
  RECT whole{0, 0, 0, 0};
  if (!bar || !GetWindowRect(hwnd, &whole)) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  {
    // The inner block ends m before ReleaseDC, so the DC has its former font back when released.
    MenuDC m(dc);
    int height = GetSystemMetrics(SM_CYMENU);
    // Clearing the full strip first wipes the previous highlight.
    fill(dc, RECT{0, 0, whole.right - whole.left, height}, kFace);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
      RECT r;
      MenuBarItemRect(hwnd, i, &r);
      bool lit = i == highlighted;
      if (lit) fill(dc, r, kHighlight);
      COLORREF colour = lit ? kHighlightText : unavailable(GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION)) ? kGrey : kText;
      drawLabel(m, r.left + kMenuBarItemPadding, (height - m.height()) / 2, labelOf(textOf(bar, i)), colour);
    }
  }
  ReleaseDC(hwnd, dc);
}

SIZE MenuPopupSize(HMENU menu) {
  Measure m;
  // The widest label and the widest accelerator may come from different rows, as each has its own
  // column. The gap is added only when some row has an accelerator.
  int labels = 0, accelerators = 0, height = 0;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      height += kMenuSeparatorHeight;
      continue;
    }
    height += kMenuRowHeight;
    std::string text = textOf(menu, i);
    size_t under = 0;
    labels = std::max(labels, m.menu.width(shown(labelOf(text), &under)));
    std::string accelerator = acceleratorOf(text);
    if (!accelerator.empty()) accelerators = std::max(accelerators, m.menu.width(accelerator) + kMenuAcceleratorGap);
  }
  // Label 40 and accelerator 30 wide give 6 + 18 + 40 + 46 + 18 = 128; two text rows and a
  // separator give 6 + 36 + 8 = 50 high.
  return SIZE{2 * kMenuPopupBorder + kMenuCheckColumn + labels + accelerators + kMenuArrowColumn,
              2 * kMenuPopupBorder + height};
}

bool MenuPopupRowRect(HMENU menu, int position, RECT* rect) {
  int count = GetMenuItemCount(menu);
  if (position < 0 || position >= count || !rect) return false;
  SIZE size = MenuPopupSize(menu);
  int y = kMenuPopupBorder;
  // Heights add up until the wanted row: after a text row and a separator, row 2 runs from 3 + 18
  // + 8 = 29 to 47. The check above guarantees the loop returns.
  for (int i = 0;; ++i) {
    bool separator = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR;
    int h = separator ? kMenuSeparatorHeight : kMenuRowHeight;
    if (i == position) {
      *rect = RECT{kMenuPopupBorder, y, size.cx - kMenuPopupBorder, y + h};
      return true;
    }
    y += h;
  }
}

void PaintMenuPopup(HDC dc, HMENU menu, int selected) {
  SIZE size = MenuPopupSize(menu);
  MenuDC m(dc);
  fill(dc, RECT{0, 0, size.cx, size.cy}, kFace);
  // Light edges at top and left, dark and grey ones at bottom and right, make the popup look
  // raised. The dark lines come later and so take the shared corners.
  fill(dc, RECT{0, 0, size.cx, 1}, kLight);
  fill(dc, RECT{0, 0, 1, size.cy}, kLight);
  fill(dc, RECT{0, size.cy - 1, size.cx, size.cy}, kDark);
  fill(dc, RECT{size.cx - 1, 0, size.cx, size.cy}, kDark);
  fill(dc, RECT{1, size.cy - 2, size.cx - 1, size.cy - 1}, kGrey);
  fill(dc, RECT{size.cx - 2, 1, size.cx - 1, size.cy - 1}, kGrey);
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    RECT r;
    MenuPopupRowRect(menu, i, &r);
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      // Grey and light lines meet at the middle: a separator from 21 to 29 has them at 24 and 25.
      int mid = (r.top + r.bottom) / 2;
      fill(dc, RECT{r.left, mid - 1, r.right, mid}, kGrey);
      fill(dc, RECT{r.left, mid, r.right, mid + 1}, kLight);
      continue;
    }
    bool lit = i == selected;
    if (lit) fill(dc, r, kHighlight);
    COLORREF colour = lit ? kHighlightText : unavailable(state) ? kGrey : kText;
    std::string text = textOf(menu, i);
    int y = r.top + (kMenuRowHeight - m.height()) / 2;
    drawLabel(m, r.left + kMenuCheckColumn, y, labelOf(text), colour);
    std::string accelerator = acceleratorOf(text);
    if (!accelerator.empty())
      drawLabel(m, r.right - kMenuArrowColumn - m.width(accelerator), y, accelerator, colour);
    int mid = (r.top + r.bottom) / 2;
    if (state & MF_CHECKED)  // a tick: down then up
      for (int k = 0; k < 7; ++k) {
        // Columns 0 to 2 step from mid - 1 down to mid + 1, and columns 3 to 6 climb from mid to
        // mid - 3, each two pixels tall.
        int cx = r.left + 5 + k, cy = k < 3 ? mid - 1 + k : mid + 1 - (k - 2);
        fill(dc, RECT{cx, cy, cx + 1, cy + 2}, colour);
      }
    if (state & MF_POPUP)  // a small triangle pointing right
      for (int k = 0; k < 4; ++k) {
        // Four columns of height 7, 5, 3 and 1 narrow to the point.
        int cx = r.right - kMenuArrowColumn / 2 - 2 + k;
        fill(dc, RECT{cx, mid - 3 + k, cx + 1, mid + 4 - k}, colour);
      }
  }
}

char MenuMnemonic(HMENU menu, int position) {
  size_t under = std::string::npos;
  std::string text = shown(labelOf(textOf(menu, position)), &under);
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  return under == std::string::npos ? 0 : static_cast<char>(std::tolower(static_cast<unsigned char>(text[under])));
}

}  // namespace platform

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* rect) {
  if (!rect) return FALSE;
  RECT r;
  // Bar rectangles count from the window's corner, so the window's screen origin is added. If this
  // is not the window's bar or the position is outside it, the open popups are tried next.
  if (hwnd && menu == GetMenu(hwnd) && platform::MenuBarItemRect(hwnd, static_cast<int>(position), &r)) {
    RECT whole;
    GetWindowRect(hwnd, &whole);
    *rect = RECT{whole.left + r.left, whole.top + r.top, whole.left + r.right, whole.top + r.bottom};
    return TRUE;
  }
  HWND popup = platform::OpenMenuPopupWindow(menu);
  if (!popup || !platform::MenuPopupRowRect(menu, static_cast<int>(position), &r)) return FALSE;
  RECT place;
  GetWindowRect(popup, &place);
  *rect = RECT{place.left + r.left, place.top + r.top, place.left + r.right, place.top + r.bottom};
  return TRUE;
}
