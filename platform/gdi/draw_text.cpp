/*
 * Lays out text in a rectangle by splitting it into lines, measuring each one and then either
 * reporting the size or drawing. Lines are broken only at newlines, never to fit the width. Every
 * line has the font's height, so the result is that height times the number of lines.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// The shown text of a line: "&x" shows x, "&&" shows one '&'.
std::string withoutPrefixes(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    // Skipping to the next character adds it unexamined, which is how "&&" yields one '&'. A lone
    // '&' at the end is dropped.
    if (line[i] == '&' && i + 1 < line.size()) ++i;
    else if (line[i] == '&') continue;
    out += line[i];
  }
  return out;
}

// Always returns at least one line, and a final newline adds an empty one: "a\nb\n" gives three.
// With DT_SINGLELINE newlines stay in the text.
std::vector<std::string> linesOf(const std::string& text, UINT format) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (;;) {
    size_t end = (format & DT_SINGLELINE) ? std::string::npos : text.find('\n', from);
    std::string line = text.substr(from, end == std::string::npos ? std::string::npos : end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back((format & DT_NOPREFIX) ? line : withoutPrefixes(line));
    if (end == std::string::npos) return lines;
    from = end + 1;
  }
}

}  // namespace

int DrawTextA(HDC hdc, LPCSTR text, int length, RECT* rect, UINT format) {
  if (!hdc || !text || !rect) return 0;
  std::string all = length < 0 ? std::string(text) : std::string(text, static_cast<size_t>(length));
  std::vector<std::string> lines = linesOf(all, format);
  TEXTMETRICA metrics{};
  GetTextMetricsA(hdc, &metrics);
  int lineHeight = metrics.tmHeight;
  int height = lineHeight * static_cast<int>(lines.size());
  std::vector<int> widths;
  int widest = 0;
  for (const std::string& line : lines) {
    SIZE size{0, 0};
    GetTextExtentPoint32A(hdc, line.data(), static_cast<int>(line.size()), &size);
    widths.push_back(size.cx);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + height;
    return height;
  }
  int y = rect->top;
  // For a rectangle from 10 to 50 and a line height of 16, y is (60 - 16) / 2 = 22.
  if ((format & DT_SINGLELINE) && (format & DT_VCENTER)) y = (rect->top + rect->bottom - lineHeight) / 2;
  else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) y = rect->bottom - lineHeight;
  // The positions below are top left corners, so the caller's alignment is set aside and restored
  // after drawing.
  UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
  for (size_t i = 0; i < lines.size(); ++i, y += lineHeight) {
    int x = (format & DT_CENTER) ? (rect->left + rect->right - widths[i]) / 2
            : (format & DT_RIGHT) ? rect->right - widths[i]
                                  : rect->left;
    TextOutA(hdc, x, y, lines[i].data(), static_cast<int>(lines[i].size()));
  }
  SetTextAlign(hdc, align);
  return height;
}
