// Printing the whole table: pages down the rows first, then across the columns, each page drawn
// with the painting operations over its own rows and columns, under a header of title and number.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "grafon/drawing/drawing.h"
#include "qem/charts/charts_functions.h"
#include "qem/table/data_table.h"
#include "qem/table/table_drawing_set.h"
#include "qem/workspace/block_functions.h"
#include "velmar/data/mv_name.h"

namespace {

constexpr ULONG kBlack = 0;
constexpr ULONG kWhite = 0xFFFFFF;
constexpr ULONG kLightGrey = 0xC0C0C0;
// Two header lines of three units each stay free on every page.
constexpr int kHeaderRoom = 2 * 3 * DataTable::kHeaderLine;

}  // namespace

void DataTable::setRectRaw(const RECT& r) {
  rect_ = r;
  computeGeometry();
  computeVisible();
}

// Rows (or columns) placed one after another while the page has room; every page takes at least
// one, so a row taller than the room still prints and the layout ends.
void DataTable::computeBreaks(bool rows, std::vector<int64_t>& breaks, std::vector<ULONG>& lasts) const {
  breaks.clear();
  lasts.clear();
  ULONG count = rows ? data_.GetRows() : data_.GetCols();
  int64_t room = rows ? int64_t(pageH_) - kHeaderRoom : int64_t(pageW_);
  // breaks holds running sums from the table's edge, lasts the index that closes the page. The
  // header counts on the first page alone. With room 100, a header of 30 and rows of 20, page one
  // ends at 90 with row 3; page two takes four rows, since a fifth would reach 100, and ends at
  // 170 with row 7.
  int64_t offset = 0, used = 0;
  if (rows && showsColumnHeader()) used = (corner_.bottom - corner_.top) + (showColNames_ ? kHeaderGap : 0);
  if (!rows && showsRowHeader()) used = (corner_.right - corner_.left) + kHeaderGap;
  ULONG k = 1;
  do {
    ULONG placed = 0;
    while (k <= count) {
      int64_t size = rows ? RowHeight(k) : ColumnWidth(k);
      if (placed && used + size >= room) break;
      used += size;
      ++placed;
      ++k;
    }
    offset += used;
    breaks.push_back(offset);
    lasts.push_back(k - 1);
    used = 0;
  } while (k <= count);
}

void DataTable::askPrinter() {
  if (jobAsked_) return;
  jobPage_ = qemPrinterPageSz(nullptr);
  jobColour_ = qemPrinterColorOk();
  jobAsked_ = rectSaved_;  // kept only inside a print job, which EndPrint ends
}

// The page is as wide as the visible columns with the row header, and its height follows the
// paper's proportions: width 800 on paper of 2100 by 2970 gives 1131. Both must be set before
// computeBreaks, which takes its room from them.
void DataTable::PrintLayout() {
  askPrinter();
  computeGeometry();
  int64_t w = ColumnsWidth(firstCol_, lastCol_);
  if (showsRowHeader()) w += (corner_.right - corner_.left) + kHeaderGap;
  pageW_ = static_cast<int>(w);
  SIZE page = jobPage_;
  pageH_ = page.cx > 0 ? static_cast<int>(int64_t(pageW_) * page.cy / page.cx) : 0;
  computeBreaks(true, rowBreaks_, rowPageLast_);
  computeBreaks(false, colBreaks_, colPageLast_);
  if (page.cx <= 0) {
    // Without a page width there is nothing to split by: the whole table is one page.
    rowBreaks_.resize(1);
    rowPageLast_.assign(1, data_.GetRows());
    colBreaks_.resize(1);
    colPageLast_.assign(1, data_.GetCols());
  }
  pagesDown_ = static_cast<ULONG>(rowBreaks_.size());
  pagesAcross_ = static_cast<ULONG>(colBreaks_.size());
}

// Gives the end of a page measured from the table's top, so page p starts at the offset of p - 1.
// Page 0 gives 0, and a number past the last page is held at the last break.
int64_t DataTable::RowPageOffset(ULONG page) const {
  if (page == 0 || rowBreaks_.empty()) return 0;
  return rowBreaks_[std::min<size_t>(page, rowBreaks_.size()) - 1];
}

int64_t DataTable::ColumnPageOffset(ULONG page) const {
  if (page == 0 || colBreaks_.empty()) return 0;
  return colBreaks_[std::min<size_t>(page, colBreaks_.size()) - 1];
}

// Pages are numbered down the rows first, and the division rounds up: with 3 pages down, pages 1
// to 3 are in column page 1, page 4 gives (4 + 2) / 3 = 2 and page 7 gives 3.
ULONG DataTable::ColumnPageOf(ULONG page) const {
  ULONG down = std::max<ULONG>(pagesDown_, 1);
  return page > down ? (page + down - 1) / down : 1;
}

// For an expanded table the count comes from the last PrintLayout, which must have run before.
ULONG DataTable::PageCount() const { return expanded_ ? pagesDown_ * pagesAcross_ : 1; }

RECT DataTable::GetPrintRect() {
  // Later calls in the same job keep the first saved rectangle. The flag has to be set before
  // PrintLayout, because askPrinter holds on to its answers only while rectSaved_ is true.
  if (!rectSaved_) {
    savedRect_ = rect_;
    rectSaved_ = true;
  }
  RECT r = rect_;
  if (editBar_ && displayMode_ == 3 && r.top >= kRowHeight) r.top -= kRowHeight;
  if (!expanded_) return r;
  PrintLayout();
  SIZE page = jobPage_;
  if (page.cy > page.cx) {
    r = RECT{0, 0, pageW_, pageW_};
    if (pagesDown_ > 1) r.bottom /= static_cast<int>(pagesDown_);
  } else {
    r = RECT{0, 0, pageH_, pageH_};
    if (pagesAcross_ > 1) r.right /= static_cast<int>(pagesAcross_);
  }
  // The margin is a twentieth of the rectangle's width, so a width of 800 gives 40 on the four
  // sides; PrintPage shifts an expanded table by the same fields.
  marginX_ = marginY_ = (r.right - r.left) / 20;
  return RECT{r.left - marginX_, r.top - marginY_, r.right + marginX_, r.bottom + marginY_};
}

void DataTable::EndPrint() {
  // Cleared even if no rectangle was saved, so the next job asks the printer again.
  jobAsked_ = false;
  if (!rectSaved_) return;
  marginX_ = marginY_ = 0;
  setRectRaw(savedRect_);
  rectSaved_ = false;
}

void DataTable::SetPrintColours() {
  savedColours_ = GetDrawSettings();
  coloursReplaced_ = true;
  TableDrawingSet& s = TableDrawing();
  s.SetColours(printNormal_, printSelected_, printExcluded_);
  for (Font* f : {&s.normalFont, &s.normalBoldFont, &s.excludedFont, &s.excludedBoldFont, &s.numberFont})
    f->SetColor(kBlack);
  for (Font* f : {&s.selectedFont, &s.selectedBoldFont, &s.numberSelectedFont}) f->SetColor(kWhite);
}

void DataTable::RestoreColours() {
  if (!coloursReplaced_) return;
  TableDrawingSet& s = TableDrawing();
  s.SetColours(savedColours_.normal, savedColours_.selected, savedColours_.excluded);
  // The order must be that of savedColours_.fonts, which is read by index.
  Font* fonts[8] = {&s.normalFont,       &s.normalBoldFont,   &s.selectedFont, &s.selectedBoldFont,
                    &s.excludedFont,     &s.excludedBoldFont, &s.numberFont,   &s.numberSelectedFont};
  for (int i = 0; i < 8; ++i) fonts[i]->SetColor(savedColours_.fonts[i]);
  coloursReplaced_ = false;
}

void DataTable::PrintPage(MvDC& dc, ULONG page, const char* title) {
  HDC hdc = dc.GetHDC();
  printing_ = true;
  askPrinter();
  if (!jobColour_) SetPrintColours();
  RECT remembered = rect_;
  RECT r = rect_;
  ULONG rowPage = 1, colPage = 1;
  // r is stretched to the whole table and then shifted up and left, so that the wanted page's
  // cells land where the first page's would; clipping to area hides the rest.
  if (expanded_) {
    PrintLayout();
    page = std::max<ULONG>(page, 1);
    rowPage = RowPageOf(page);
    colPage = ColumnPageOf(page);
    int64_t w = ColumnsWidth(1, data_.GetCols()), h = RowsHeight(1, data_.GetRows());
    if (showsRowHeader()) w += (corner_.right - corner_.left) + kHeaderGap;
    if (showsColumnHeader()) h += (corner_.bottom - corner_.top) + (showColNames_ ? kHeaderGap : 0);
    r.right = static_cast<int>(r.left + w);
    r.bottom = static_cast<int>(r.top + h);
  }
  if (editBar_ && displayMode_ == 3 && r.top >= kRowHeight) r.top -= kRowHeight;
  RECT area = r;
  if (expanded_) {
    OffsetRect(&r, marginX_, marginY_);
    if (rowPage > 1) OffsetRect(&r, 0, -static_cast<int>(RowPageOffset(rowPage - 1)));
    // This extra unit, like the one at the left, is added back when area is computed, so pages
    // after the first start at the same place.
    if (rowPage > 1) r.top -= 1;
    if (colPage > 1) OffsetRect(&r, -static_cast<int>(ColumnPageOffset(colPage - 1)), 0);
    if (colPage > 1) r.left -= 1;
    OffsetRect(&r, 0, 3 * kHeaderLine);
    // The page's own rows and columns, and sums from row and column 1 for their places.
    printFirstRow_ = rowPage > 1 ? rowPageLast_[rowPage - 2] + 1 : 1;
    printLastRow_ = rowPageLast_[std::min<size_t>(rowPage, rowPageLast_.size()) - 1];
    printFirstCol_ = colPage > 1 ? colPageLast_[colPage - 2] + 1 : 1;
    printLastCol_ = colPageLast_[std::min<size_t>(colPage, colPageLast_.size()) - 1];
    // Entry k is the sum of the first k heights, entry 0 being 0: heights 20 and 25 give 0, 20,
    // 45.
    rowPrefix_.assign(1, 0);
    for (ULONG k = 1; k <= printLastRow_; ++k) rowPrefix_.push_back(rowPrefix_.back() + RowHeight(k));
    colPrefix_.assign(1, 0);
    for (ULONG k = 1; k <= printLastCol_; ++k) colPrefix_.push_back(colPrefix_.back() + ColumnWidth(k));
    int left = static_cast<int>(r.left + ColumnPageOffset(colPage - 1)) + (colPage > 1 ? 1 : 0);
    int top = static_cast<int>(r.top + RowPageOffset(rowPage - 1)) + (rowPage > 1 ? 1 : 0);
    area = RECT{std::max<int>(left, r.left), std::max<int>(top, r.top),
                std::min<int>(static_cast<int>(r.left + ColumnPageOffset(colPage)) + 1, r.right),
                std::min<int>(static_cast<int>(r.top + RowPageOffset(rowPage)) + 1, r.bottom)};
    lineWindow_ = area;
  } else {
    area = r;
  }
  setRectRaw(r);
  MakeLineBitmaps(dc);

  int saved = SaveDC(hdc);
  POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
  // Clip regions are in device units while area is logical, so the corners are converted first.
  // The region is copied on selection and can be deleted at once.
  LPtoDP(hdc, corners, 2);
  HRGN clip = CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
  ExtSelectClipRgn(hdc, clip, RGN_AND);
  DeleteObject(clip);
  if (displayMode_ == 1) {
    DrawFrame(dc);
  } else {
    SetTextColor(hdc, kBlack);
    SetBkColor(hdc, kWhite);
    SetBkMode(hdc, OPAQUE);
    paintSequence(dc);
    DrawFrameRect(dc, area.left, area.top, area.right, area.bottom);
  }
  RestoreDC(hdc, saved);

  if (expanded_) {
    TableDrawingSet& s = TableDrawing();
    // Starts three header lines above the area, undoing the shift made for the header, and has the
    // size of one page; the title stands on its first line, the number on its last.
    RECT band{area.left, area.top - 3 * kHeaderLine, area.left + pageW_, area.top - 3 * kHeaderLine + pageH_};
    saved = SaveDC(hdc);
    IntersectClipRect(hdc, band.left, band.top, band.right, band.bottom);
    s.printHeaderFont.Use(dc);
    auto centred = [&](const char* text, int y) {
      int n = static_cast<int>(std::strlen(text));
      SIZE ext{0, 0};
      GetTextExtentPoint32A(hdc, text, n, &ext);
      TextOutA(hdc, band.left + (pageW_ - ext.cx) / 2, y, text, n);
    };
    if (title) centred(title, band.top);
    char number[16];
    std::snprintf(number, sizeof number, "%u", page);
    centred(number, band.top + pageH_ - kHeaderLine);
    s.printHeaderFont.Return(dc);
    RestoreDC(hdc, saved);
  }
  FreeLineBitmaps();
  rowPrefix_.clear();
  colPrefix_.clear();
  setRectRaw(remembered);
  RestoreColours();
  printing_ = false;
  // The rectangle went back while printing_ was still set, so the visible range is worked out
  // again now that the flag is cleared.
  computeVisible();
}
