// The notes view's own drawing: the text painted over the plot's rectangle while the pane is
// read-only or for a picture copy, the printed pages and the preferences' sample picture.
#include <algorithm>
#include <string>
#include <vector>

#include "grafon/drawing/mv_dc.h"
#include "platform/user/sys_color.h"
#include "platform/user/window.h"
#include "qem/charts/mv_plot.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/info_gram_plot.h"
#include "qem/views/info_pane.h"
#include "qem/views/view_verb_info.h"
#include "velmar/data/mv_name.h"
#include "velmar/system/sys_layer.h"

namespace {

// The second column of a line starts this many character widths right of the first.
constexpr int kTabColumn = 25;

SIZE extentOf(HDC hdc, const char* text) {
  SIZE s{0, 0};
  GetTextExtentPoint32A(hdc, text, 1, &s);
  return s;
}

void write(HDC hdc, int x, int y, const std::string& text) {
  if (!text.empty()) TextOutA(hdc, x, y, text.data(), static_cast<int>(text.size()));
}

// The closed frame through the four corners, back to the start.
void frame(HDC hdc, int left, int top, int right, int bottom) {
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  HGDIOBJ kept = SelectObject(hdc, pen);
  MoveToEx(hdc, left, top, nullptr);
  LineTo(hdc, right, top);
  LineTo(hdc, right, bottom);
  LineTo(hdc, left, bottom);
  LineTo(hdc, left, top);
  SelectObject(hdc, kept);
  DeleteObject(pen);
}

// Lines end at a line feed; carriage returns are dropped.
std::vector<std::string> linesOf(const char* text) {
  std::vector<std::string> lines;
  if (!text || !*text) return lines;
  std::string line;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (*c != '\r') {
      line += *c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void InfoGramPlot::Draw(MvDC* dc) {
  if (!dc || !dc->GetHDC()) return;
  // Editable on screen, the pane shows the text itself.
  if (readOnly_ || dc->GetType() == DC_METAFILE) Paint(*dc);
}

void InfoGramPlot::Paint(MvDC& dc) {
  HDC hdc = dc.GetHDC();
  if (dc.GetHWND() && IsIconic(dc.GetHWND())) {
    if (HICON icon = LoadIconA("NOTES_ICON_REGULAR")) {
      DrawIcon(hdc, 2, 2, icon);
      DestroyIcon(icon);
    }
    return;
  }
  const _IRC r = GetVSPlot() ? GetVSPlot()->GetRect() : _IRC{0, 0, 0, 0};
  int saved = SaveDC(hdc);
  IntersectClipRect(hdc, r.left, r.top, r.right, r.bottom);
  font_.Use(dc);
  SetTextAlign(hdc, TA_LEFT);
  const int cw = extentOf(hdc, "b").cx, lh = extentOf(hdc, "A").cy;
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  const RECT area{r.left, r.top, r.right, r.bottom};
  FillRect(hdc, &area, GetSysColorBrush(COLOR_WINDOW));
  const int x = r.left + 5;
  int y = r.top + 5;
  std::vector<std::string> lines;
  if (pane_) {
    for (int k = std::max(pane_->GetFirstVisibleLine(), 0); k < pane_->GetNumLines(); ++k) {
      std::vector<char> buffer(static_cast<size_t>(pane_->GetLineLength(k)) + 1);
      if (!pane_->GetLine(buffer.data(), static_cast<int>(buffer.size()), k)) break;
      lines.emplace_back(buffer.data());
    }
  } else {
    lines = linesOf(text_ ? text_->Text() : nullptr);
  }
  for (const std::string& line : lines) {
    size_t tab = line.find('\t');
    write(hdc, x, y, line.substr(0, tab));
    if (tab != std::string::npos) write(hdc, x + kTabColumn * cw, y, line.substr(tab + 1));
    y += lh;
  }
  font_.Return(dc);
  RestoreDC(hdc, saved);
  if (!readOnly_) return;
  saved = SaveDC(hdc);
  IntersectClipRect(hdc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
  frame(hdc, r.left, r.top, r.right, r.bottom);
  RestoreDC(hdc, saved);
}

// Editable, the page holds n lines of the text from its first; read-only, page 1 holds what
// fits from the pane's first visible line. The page of the last line is the last page.
void InfoGramPlot::PrintDraw(ViewVerbInfo* info) {
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  if (!dc || !dc->GetHDC()) return;
  SysBeginWait();
  HDC hdc = dc->GetHDC();
  const ULONG page = readOnly_ ? 1 : std::max<ULONG>(info->GetPage(), 1);
  MvName* text = pane_ && pane_->GetInfoText() ? pane_->GetInfoText() : text_;
  font_.Use(*dc);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(hdc, TRANSPARENT);
  SetTextAlign(hdc, TA_LEFT);
  const int cw = extentOf(hdc, "A").cx, lh = std::max<int>(extentOf(hdc, "A").cy, 1);
  RECT box{0, 0, 0, 0};
  GetClipBox(hdc, &box);
  const int margin = box.left >= 40 || box.top >= 40 ? 5 : 40;
  long perPage = (box.bottom - box.top) / lh - (readOnly_ ? 0 : 5);
  // Never more lines than fit below the margin, never fewer than one.
  perPage = std::max(1L, std::min(perPage, static_cast<long>((box.bottom - box.top - margin) / lh)));
  const ULONG first = readOnly_ && pane_ ? static_cast<ULONG>(std::max(pane_->GetFirstVisibleLine(), 0)) : 0;
  const int x = box.left + margin, second = x + kTabColumn * cw;
  int y = box.top + margin;
  ULONG last = 1;  // the page of the last line walked
  std::vector<std::string> lines = linesOf(text ? text->Text() : nullptr);
  for (ULONG i = first; i < lines.size(); ++i) {
    last = (i - first) / static_cast<ULONG>(perPage) + 1;
    if (last > page) break;
    if (last < page) continue;
    if (y + lh > box.bottom) break;
    const std::string& line = lines[i];
    size_t from = 0, tab = line.find('\t');
    write(hdc, x, y, line.substr(0, tab));
    while (tab != std::string::npos) {
      from = tab + 1;
      tab = line.find('\t', from);
      write(hdc, second, y, line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
    }
    y += lh;
  }
  font_.Return(*dc);
  if (!readOnly_) dc->SetMorePages(page < last);
  if (readOnly_) frame(hdc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
  SysEndWait();
}

void InfoGramPlot::ShowOptionPlot(MvDC& dc) {
  HDC hdc = dc.GetHDC();
  if (!hdc) return;
  RECT r = dc.GetExtent();
  if (r.right <= r.left || r.bottom <= r.top) GetClipBox(hdc, &r);
  r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  Font font;
  const bool read = qemUserPrefFontGet(kNotesPrefSection, kNotesPrefFont, kNotesFontDefault, &font);
  if (read) font.Use(dc);
  SetTextAlign(hdc, TA_LEFT);
  const int cw = extentOf(hdc, "b").cx, lh = extentOf(hdc, "A").cy;
  int saved = SaveDC(hdc);
  IntersectClipRect(hdc, r.left, r.top, r.right, r.bottom);
  SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
  FillRect(hdc, &r, GetSysColorBrush(COLOR_WINDOW));
  write(hdc, r.left + cw, r.top, "All models are wrong; some models are useful.");
  write(hdc, r.left + cw, r.top + lh, "      (a statistician's maxim)");
  RestoreDC(hdc, saved);
  if (read) font.Return(dc);
}
