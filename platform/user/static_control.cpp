/*
 * Implements the static control: its window procedure, its painting and a height measurement for
 * callers. Painting and measuring both fetch the text, strip the mnemonic marks unless SS_NOPREFIX
 * is set, and pass it through layOut, so the measured height agrees with the lines drawn. The font
 * chosen for each window sits in a map shared by the message handlers, paint and FontDC;
 * WM_SETFONT fills it and WM_NCDESTROY removes the entry. Windows without an entry use the stock
 * system font.
 */
#include "platform/user/static_control.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/user/not_covered.h"
#include "platform/user/sys_color.h"

namespace {

// The map is allocated once and not freed, so it stays usable while other statics are destroyed at
// exit. It holds handles only: erasing an entry does not delete the font, which remains the
// caller's.
std::map<HWND, HFONT>& fonts() {
  static auto* m = new std::map<HWND, HFONT>;
  return *m;
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

bool textType(DWORD type) {
  return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_LEFTNOWORDWRAP;
}

std::string textOf(HWND hwnd) {
  std::vector<char> buffer(4096);
  // The window layer copies at most size - 1 characters: grow until the text fits.
  for (;;) {
    int n = GetWindowText(hwnd, buffer.data(), static_cast<int>(buffer.size()));
    // A completely filled buffer may mean an exact fit or a cut text, and the two look alike. With
    // 4096 bytes, a result of 4095 is therefore read again with 8192.
    if (static_cast<size_t>(n) + 1 < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

// The text as shown: a single '&' marks the mnemonic and goes, "&&" stands for one.
std::string withoutPrefixes(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skipping the '&' and appending what follows handles both cases: "&File" gives "File" and "A
    // && B" gives "A & B". A lone '&' at the very end is dropped by the next branch.
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    else if (text[i] == '&') continue;
    out += text[i];
  }
  return out;
}

int widthOf(HDC dc, const std::string& text, size_t from, size_t to) {
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.data() + from, static_cast<int>(to - from), &size);
  return size.cx;
}

// The next character boundary after at: UTF-8 continuation bytes belong to their lead byte.
size_t nextChar(const std::string& text, size_t at) {
  ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  return at;
}

// The end of the longest piece from start that fits width, at least one character.
size_t fittingChars(HDC dc, const std::string& text, size_t start, size_t end, int width) {
  // The first character is taken without measuring, so wrapParagraph moves forward even when the
  // width is zero or negative.
  size_t fit = nextChar(text, start);
  while (fit < end) {
    size_t next = nextChar(text, fit);
    if (widthOf(dc, text, start, next) > width) break;
    fit = next;
  }
  return std::min(fit, end);
}

struct Piece {
  size_t from, to;
};

// Breaks one paragraph (no line breaks in it) into lines of at most width pixels: at blanks
// where it can, within a word that alone is wider than the line.
void wrapParagraph(HDC dc, const std::string& text, size_t from, size_t to, int width, std::vector<Piece>& lines) {
  size_t start = from;
  while (start < to) {
    size_t end = start;
    // At 10 pixels a character and a width of 75, "one two three" accepts the blank at 3, then the
    // one at 7 (70 pixels), and stops at the end, 13 (130 pixels). The first line is "one two" and
    // the next starts at 8.
    for (size_t blank = start; blank <= to; ++blank) {
      if (blank < to && text[blank] != ' ') continue;
      // The first break found is accepted unmeasured because end still equals start. An overlong
      // word thus ends up as the candidate, and the check after the loop splits it.
      if (end > start && widthOf(dc, text, start, blank) > width) break;
      end = blank;
      if (blank == to) break;
    }
    if (widthOf(dc, text, start, end) > width) end = fittingChars(dc, text, start, end, width);
    size_t shown = end;  // blanks at a break belong to no line, so centring ignores them
    while (shown > start && text[shown - 1] == ' ') --shown;
    lines.push_back(Piece{start, shown});
    start = end;
    while (start < to && text[start] == ' ') ++start;
  }
  // An empty paragraph still yields one empty line, so blank lines in the text keep their height.
  if (from == to) lines.push_back(Piece{from, to});
}

std::vector<Piece> layOut(HDC dc, const std::string& text, int width, bool wrap) {
  std::vector<Piece> lines;
  size_t from = 0;
  for (;;) {
    size_t end = text.find('\n', from);
    size_t stop = end == std::string::npos ? text.size() : end;
    // For "a\r\nb" the break is at 2, the '\r' before it is left out, and the pieces are 0 to 1
    // and 3 to 4. Text ending in a line break gets an empty last line.
    size_t last = stop > from && text[stop - 1] == '\r' ? stop - 1 : stop;
    if (wrap) wrapParagraph(dc, text, from, last, width, lines);
    else lines.push_back(Piece{from, last});
    if (end == std::string::npos) return lines;
    from = end + 1;
  }
}

// Lines below the client area fall outside the window's pixels and are not seen.
void drawLines(HDC dc, const std::string& text, int width, DWORD type) {
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  int y = 0;
  for (const Piece& line : layOut(dc, text, width, type != SS_LEFTNOWORDWRAP)) {
    int lineWidth = widthOf(dc, text, line.from, line.to), x = 0;
    // In a width of 100, a 40-pixel line starts at 30 when centred and at 60 when right-aligned.
    if (type == SS_CENTER) x = (width - lineWidth) / 2;
    else if (type == SS_RIGHT) x = width - lineWidth;
    TextOutA(dc, x, y, text.data() + line.from, static_cast<int>(line.to - line.from));
    y += metrics.tmHeight;
  }
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  // The etched type leaves before any font or text work, so text set on such a control is not
  // drawn.
  if ((styleOf(hwnd) & SS_TYPEMASK) == SS_ETCHEDFRAME) {
    DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
    EndPaint(hwnd, &ps);
    return;
  }
  // The count check keeps operator[] from adding an entry for a window that was never given a
  // font.
  HFONT font = fonts().count(hwnd) ? fonts()[hwnd] : 0;
  HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DWORD style = styleOf(hwnd);
  std::string text = textOf(hwnd);
  drawLines(dc, style & SS_NOPREFIX ? text : withoutPrefixes(text), client.right - client.left, style & SS_TYPEMASK);
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// The control's font selected into a screen DC for as long as the object lives.
class FontDC {
 public:
  // A memory DC lets text be measured outside WM_PAINT, without touching the window's own pixels.
  explicit FontDC(HWND hwnd) : dc_(CreateCompatibleDC(0)) {
    HFONT font = fonts().count(hwnd) ? fonts()[hwnd] : 0;
    old_ = SelectObject(dc_, font ? font : GetStockObject(SYSTEM_FONT));
  }
  ~FontDC() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  FontDC(const FontDC&) = delete;
  FontDC& operator=(const FontDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

LRESULT copyText(HWND hwnd, WPARAM size, LPARAM buffer) {
  // The size counts the terminator; it is capped at the largest int because GetWindowText takes an
  // int where WPARAM may be wider.
  if (!buffer || size == 0) return 0;
  return GetWindowText(hwnd, reinterpret_cast<char*>(buffer), static_cast<int>(std::min<WPARAM>(size, 0x7FFFFFFF)));
}

}  // namespace

int StaticControlTextHeight(HWND control, int width) {
  if (!IsWindow(control)) return 0;
  FontDC dc(control);
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc.get(), &metrics);
  DWORD style = styleOf(control);
  std::string text = textOf(control);
  // Three lines in a font 13 pixels high give 39. The width must be the client width the control
  // will have, or the breaks will differ from those painted.
  size_t lines = layOut(dc.get(), style & SS_NOPREFIX ? text : withoutPrefixes(text), width,
                        (style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP).size();
  return static_cast<int>(lines) * metrics.tmHeight;
}

void RegisterStaticControlClass() {
  WNDCLASS wc{};
  // Checking for the class first makes repeated calls harmless.
  if (GetClassInfo(0, kStaticClassName, &wc)) return;
  wc = WNDCLASS{0, StaticControlProc, 0, 0, 0, kStaticClassName};
  RegisterClass(&wc);
}

LRESULT StaticControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (textType(styleOf(hwnd) & SS_TYPEMASK) || (styleOf(hwnd) & SS_TYPEMASK) == SS_ETCHEDFRAME) return 0;
      platform::NotCovered("CreateWindowEx", "this static control type");
      // Answering -1 to WM_CREATE makes CreateWindowEx destroy the window and return 0.
      return -1;
    case WM_NCDESTROY:
      fonts().erase(hwnd);
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_SETTEXT: {
      // The default procedure stores the text that paint later reads back through GetWindowText;
      // the repaint is requested after that.
      LRESULT stored = DefWindowProc(hwnd, message, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return stored;
    }
    case WM_GETTEXT:
      return copyText(hwnd, wParam, lParam);
    case WM_SETFONT:
      fonts()[hwnd] = static_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return fonts().count(hwnd) ? static_cast<LRESULT>(fonts()[hwnd]) : 0;
    case WM_ERASEBKGND:
      return 1;  // painting fills the whole client area
    // The text colour depends on the enabled state, so a change of state needs a repaint.
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_PAINT:
      paint(hwnd);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}
