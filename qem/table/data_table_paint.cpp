// Drawing the grid: headers, the dotted lines, the cells in their states, the cursor and the frame.
// A full paint visits only the cells under the update rectangle; the other operations redraw one
// cell or header whose state changed.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "grafon/drawing/drawing.h"
#include "platform/user/window.h"
#include "qem/table/data_table.h"
#include "qem/table/table_drawing_set.h"
#include "qem/workspace/block_functions.h"
#include "velmar/data/mv_name.h"

namespace {

constexpr ULONG kBlack = 0;
constexpr ULONG kWhite = 0xFFFFFF;

// LineTo stops before its end point, so the pixel at x1 is not drawn: from 2 to 5 colours 2, 3 and
// 4. Callers add 1 where the last pixel counts.
void hLine(HDC hdc, int x0, int x1, int y) {
  MoveToEx(hdc, x0, y, nullptr);
  LineTo(hdc, x1, y);
}

void vLine(HDC hdc, int x, int y0, int y1) {
  MoveToEx(hdc, x, y0, nullptr);
  LineTo(hdc, x, y1);
}

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// A line bitmap one pixel thick whose pixels alternate the background colour and black.
HBITMAP dottedLine(HDC memory, int length, bool horizontal, ULONG background) {
  int w = horizontal ? length : 1, h = horizontal ? 1 : length;
  HBITMAP bitmap = CreateCompatibleBitmap(memory, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Even pixels take the background and odd ones black; drawGridLines relies on this order for its
  // phase.
  for (int i = 0; i < length; ++i) SetPixel(memory, horizontal ? i : 0, horizontal ? 0 : i, i % 2 ? kBlack : background);
  SelectObject(memory, old);
  return bitmap;
}

}  // namespace

RECT DataTable::ClipToGrid(const RECT& r) const {
  RECT c{std::max(r.left, rect_.left), std::max(r.top, rect_.top), std::min(r.right, rect_.right),
         std::min(r.bottom, rect_.bottom)};
  // A rectangle outside the grid comes out empty, not reversed: left 300 and right 350 in a grid
  // that ends at 200 give 300 and 300.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  return c;
}

// A printed page of an expanded grid draws its own rows and columns, placed from row and column 1.
ULONG DataTable::firstDrawnColumn() const { return printing_ && expanded_ ? printFirstCol_ : firstCol_; }
ULONG DataTable::firstDrawnRow() const { return printing_ && expanded_ ? printFirstRow_ : firstRow_; }
ULONG DataTable::lastDrawnColumn() const { return printing_ && expanded_ ? printLastCol_ : lastCol_; }
ULONG DataTable::lastDrawnRow() const { return printing_ && expanded_ ? printLastRow_ : lastRow_; }

// On a printed page positions count from column 1 through colPrefix_, and columns beyond it are
// taken as kDefaultWidth wide. With colPrefix_ holding 0, 50, 110 and 150, column 3 lies 110 from
// the cells' left edge and column 6 lies 150 plus two default widths. On screen the widths are
// summed from firstCol_, and a column before it gets the left edge of the cells.
int DataTable::ColumnLeft(ULONG column) const {
  if (printing_ && expanded_ && !colPrefix_.empty()) {
    size_t k = std::min<size_t>(column ? column - 1 : 0, colPrefix_.size() - 1);
    return static_cast<int>(cellArea_.left + colPrefix_[k] + (column - 1 > k ? int64_t(column - 1 - k) * kDefaultWidth : 0));
  }
  ULONG first = firstCol_;
  return static_cast<int>(cellArea_.left + (column > first ? ColumnsWidth(first, column - 1) : 0));
}

// The same for rows through rowPrefix_, with kRowHeight for rows beyond it.
int DataTable::RowTop(ULONG row) const {
  if (printing_ && expanded_ && !rowPrefix_.empty()) {
    size_t k = std::min<size_t>(row ? row - 1 : 0, rowPrefix_.size() - 1);
    return static_cast<int>(cellArea_.top + rowPrefix_[k] + (row - 1 > k ? int64_t(row - 1 - k) * kRowHeight : 0));
  }
  ULONG first = firstRow_;
  return static_cast<int>(cellArea_.top + (row > first ? RowsHeight(first, row - 1) : 0));
}

// Row 0 or column 0 takes its extent from the header band. Right and bottom are the next cell's
// left and top, so neighbours share the grid line between them.
RECT DataTable::CellRect(ULONG row, ULONG column) const {
  int left = column ? ColumnLeft(column) : rowBand_.left, top = row ? RowTop(row) : colBand_.top;
  return RECT{left, top, left + (column ? ColumnWidth(column) : rowBand_.right - rowBand_.left),
              top + (row ? RowHeight(row) : colBand_.bottom - colBand_.top)};
}

// Turns an edge of the update rectangle into a row and, unlike HitTest, gives neither the header
// nor a row before the window. With the cells at 100 and rows of 20, y 121 still belongs to the
// first row, because drawing a cell's border can reach past its own bottom line.
ULONG DataTable::RowAt(int y) const {
  if (y < cellArea_.top) return firstRow_;
  int64_t top = cellArea_.top;
  for (ULONG r = firstRow_; r <= lastRow_; ++r) {
    int64_t bottom = top + RowHeight(r);
    if (y >= top && y <= bottom + 1) return r;
    top = bottom;
  }
  return lastRow_;
}

ULONG DataTable::ColumnAt(int x) const {
  if (x < cellArea_.left) return firstCol_;
  int64_t left = cellArea_.left;
  for (ULONG c = firstCol_; c <= lastCol_; ++c) {
    int64_t right = left + ColumnWidth(c);
    if (x >= left && x <= right + 1) return c;
    left = right;
  }
  return lastCol_;
}

void DataTable::MakeLineBitmaps(MvDC& dc) {
  FreeLineBitmaps();
  HDC hdc = dc.GetHDC();
  // On screen the lines span the grid; a printed page needs them across the page only.
  lineWindow_ = printing_ && expanded_ ? lineWindow_ : rect_;
  // The 2 spare pixels let drawGridLines start one pixel into the bitmap and still cover the
  // length.
  hLineLength_ = std::min(rect_.right - rect_.left, lineWindow_.right - lineWindow_.left) + 2;
  vLineLength_ = std::min(rect_.bottom - rect_.top, lineWindow_.bottom - lineWindow_.top) + 2;
  // Without bitmaps the DCs stay null, and drawGridLines then leaves the dotted lines out.
  if (hLineLength_ < 1 || vLineLength_ < 1) return;
  ULONG background = TableDrawing().normalColour;
  hLineDC_ = CreateCompatibleDC(hdc);
  vLineDC_ = CreateCompatibleDC(hdc);
  hLine_ = dottedLine(hLineDC_, hLineLength_, true, background);
  vLine_ = dottedLine(vLineDC_, vLineLength_, false, background);
  hLineOld_ = SelectObject(hLineDC_, hLine_);
  vLineOld_ = SelectObject(vLineDC_, vLine_);
}

// A bitmap cannot be deleted while it is selected into a DC, so the old ones go back first. The
// handles end up 0, which makes a second call do nothing.
void DataTable::FreeLineBitmaps() {
  if (hLineDC_) {
    SelectObject(hLineDC_, hLineOld_);
    DeleteDC(hLineDC_);
  }
  if (vLineDC_) {
    SelectObject(vLineDC_, vLineOld_);
    DeleteDC(vLineDC_);
  }
  if (hLine_) DeleteObject(hLine_);
  if (vLine_) DeleteObject(vLine_);
  hLineDC_ = vLineDC_ = 0;
  hLine_ = vLine_ = 0;
}

// Tests the left and top sides alone, which suits the headers and gaps: an update further right or
// down misses them. Outside Paint nothing is skipped.
bool DataTable::updateSkips(const RECT& r) const {
  return painting_ && (r.right <= update_.left || r.bottom <= update_.top);
}

void DataTable::Paint(MvDC& dc) { Paint(dc, rect_); }

// Brings the geometry up to date, then draws the parts in order while painting_ and update_ limit
// the work to the rectangle. If painting_ stayed set, later drawing would be measured against an
// old update. Display mode 1 draws the frame and nothing else.
void DataTable::Paint(MvDC& dc, const RECT& update) {
  HDC hdc = dc.GetHDC();
  SetTextColor(hdc, kBlack);
  SetBkColor(hdc, kWhite);
  SetBkMode(hdc, OPAQUE);
  computeGeometry();
  if (displayMode_ == 1) {
    DrawFrame(dc);
    return;
  }
  painting_ = true;
  gatherPaintRanges();
  update_ = update;
  if (scrollStale_) {
    SetScrollRanges(dc);
    // Validates the whole client area once the ranges are set, so that nothing invalidated up to
    // here brings a second paint; the drawing follows at once.
    if (dc.GetHWND()) ValidateRect(dc.GetHWND(), nullptr);
    scrollStale_ = false;
  }
  paintSequence(dc);
  painting_ = paintRangesGathered_ = false;
}

// Later parts draw over earlier ones: cells cover the dotted lines where a border belongs, the
// cursor goes over its cell, and the frame comes last so nothing covers it.
void DataTable::paintSequence(MvDC& dc) {
  drawCorner(dc);
  drawColumnHeaders(dc);
  drawRowHeaders(dc);
  drawGridLines(dc);
  drawHeaderGaps(dc);
  drawCells(dc);
  DrawCursor(dc);
  DrawMarks(dc);
  DrawFrame(dc);
}

void DataTable::drawCorner(MvDC& dc) {
  if (!showsColumnHeader() || !showsRowHeader() || empty(corner_) || updateSkips(corner_)) return;
  TableDrawingSet& s = TableDrawing();
  HDC hdc = dc.GetHDC();
  RECT c = ClipToGrid(corner_);
  FillRect(dc, c, s.normalBrush);
  s.gridPen.Use(dc);
  hLine(hdc, c.left, c.right, c.bottom - 1);
  vLine(hdc, c.right - 1, c.top, c.bottom);
  s.gridPen.Return(dc);
  // Kept in step with the button rectangle in ButtonDown, or a click would miss the box that is
  // drawn.
  RECT b{std::max(c.left, c.right - rowNameWidth_), std::max(c.top, c.bottom - kRowHeight), c.right - 1,
         c.bottom - 1};
  FillRect(dc, b, allSelected_ ? s.numberSelectedBrush : s.numberBrush);
  RECT inset{b.left + 1, b.top + 1, b.right - 2, b.bottom - 2};
  ::FrameRect(dc, inset, allSelected_ ? s.numberCellPen : s.highlightPen);
  s.numberCellPen.Use(dc);
  hLine(hdc, b.left, b.right, b.top);
  vLine(hdc, b.left, b.top, b.bottom);
  s.numberCellPen.Return(dc);
}

// Class and dependent columns are numbered from 1 in their own group: with 3 independent and 2
// class variables, column 4 is C1 and column 6 is Y1. Other columns show their plain number.
void DataTable::columnLabel(ULONG column, char* out, size_t size) const {
  ULONG x = qemGetNumIndepVars(), c = qemGetNumClassVars();
  if (IsClassColumn(column))
    std::snprintf(out, size, "C%u", column - x);
  else if (IsDependentColumn(column))
    std::snprintf(out, size, "Y%u", column - x - c);
  else
    std::snprintf(out, size, "%u", column);
}

// A column without a name gets a default one, which is stored, so drawing a header can change
// data_. The text is read back from data_ because d has been released by then. It may still be
// null, and drawColumnHeader tests for that.
const char* DataTable::columnName(ULONG column) {
  const char* name = data_.GetColName(column);
  if (name && *name) return name;
  if (MvName* d = qemGenDefaultColName(column)) {
    d->AddRef();
    data_.SetColName(column, d->Text());
    d->Release();
  }
  return data_.GetColName(column);
}

const char* DataTable::rowName(ULONG row) {
  const char* name = data_.GetRowName(row);
  if (name && *name) return name;
  if (MvName* d = qemGenDefaultRowName(row)) {
    d->AddRef();
    data_.SetRowName(row, d->Text());
    d->Release();
  }
  return data_.GetRowName(row);
}

// The clip is set only for a text that would cross it: most cell texts fit.
void DataTable::drawText(MvDC& dc, int x, int y, const char* text, int length, const RECT& clip, Font& font) {
  if (!text || length <= 0 || empty(clip)) return;
  HDC hdc = dc.GetHDC();
  font.Use(dc);
  SIZE ext{0, 0};
  GetTextExtentPoint32A(hdc, text, length, &ext);
  bool inside = x >= clip.left && y >= clip.top && x + ext.cx <= clip.right && y + ext.cy <= clip.bottom;
  // IntersectClipRect can only narrow the clip, so RestoreDC is what brings the old one back.
  int saved = inside ? 0 : SaveDC(hdc);
  if (!inside) IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
  TextOutA(hdc, x, y, text, length);
  if (!inside) RestoreDC(hdc, saved);
  font.Return(dc);
}

void DataTable::drawNumberCell(MvDC& dc, const RECT& cell, const char* label, bool selected, bool centreOnColumn) {
  TableDrawingSet& s = TableDrawing();
  HDC hdc = dc.GetHDC();
  RECT n = ClipToGrid(RECT{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1});
  if (empty(n)) return;
  FillRect(dc, n, selected ? s.numberSelectedBrush : s.numberBrush);
  Pen& edge = selected ? s.numberCellPen : s.highlightPen;
  edge.Use(dc);
  hLine(hdc, n.left, n.right, n.top);
  vLine(hdc, n.left, n.top, n.bottom);
  edge.Return(dc);
  Font& font = selected ? s.numberSelectedFont : s.numberFont;
  font.Use(dc);
  TEXTMETRICA tm{};
  GetTextMetricsA(hdc, &tm);
  int len = static_cast<int>(std::strlen(label));
  SIZE ext{0, 0};
  GetTextExtentPoint32A(hdc, label, len, &ext);
  font.Return(dc);
  int x = n.left + (n.right - n.left - ext.cx) / 2;
  LONG maxW = std::max<LONG>(tm.tmMaxCharWidth, 1);
  // A long column label starts near the left edge, so that its beginning stays readable instead of
  // both ends being cut. With rowNameWidth_ 80 and maxW 10 this applies beyond 7 characters.
  if (centreOnColumn && len > rowNameWidth_ / maxW - 1) x = cell.left + static_cast<int>(tm.tmAveCharWidth / 2);
  int spare = (n.bottom - n.top) - ext.cy;
  drawText(dc, x, n.bottom - spare / 2 - ext.cy, label, len, n, font);
}

void DataTable::drawColumnHeaders(MvDC& dc) {
  if (!showsColumnHeader() || updateSkips(colBand_)) return;
  // A screen paint redraws the headers of the columns the update meets, as a scroll's strip.
  ULONG c0 = firstDrawnColumn(), c1 = lastDrawnColumn();
  // ColumnAt measures from firstCol_, so its answers do not apply to a printed page, which has its
  // own range.
  if (painting_ && !printing_) {
    c0 = std::max(c0, ColumnAt(update_.left));
    c1 = std::min(c1, ColumnAt(update_.right));
  }
  for (ULONG c = c0; c <= c1; ++c)
    IsColumnSelected(c) ? DrawColumnHeaderSelected(dc, c) : DrawColumnHeader(dc, c);
}

void DataTable::drawRowHeaders(MvDC& dc) {
  if (!showsRowHeader() || updateSkips(rowBand_)) return;
  ULONG r0 = firstDrawnRow(), r1 = lastDrawnRow();
  if (painting_ && !printing_) {
    r0 = std::max(r0, RowAt(update_.top));
    r1 = std::min(r1, RowAt(update_.bottom));
  }
  for (ULONG r = r0; r <= r1; ++r)
    IsRowSelected(r) ? DrawRowHeaderSelected(dc, r) : DrawRowHeader(dc, r);
}

namespace {

struct HeaderLook {
  Brush* nameBrush;
  Font* nameFont;
  Pen* sidePen;
  bool selected;
};

}  // namespace

void DataTable::DrawColumnHeader(MvDC& dc, ULONG column) { drawColumnHeader(dc, column, false); }

void DataTable::DrawColumnHeaderSelected(MvDC& dc, ULONG column) { drawColumnHeader(dc, column, true); }

void DataTable::drawColumnHeader(MvDC& dc, ULONG column, bool selected) {
  TableDrawingSet& s = TableDrawing();
  HDC hdc = dc.GetHDC();
  int left = ColumnLeft(column), right = left + ColumnWidth(column);
  bool excluded = IsColumnExcluded(column);
  int top = colBand_.top, bottom = colBand_.bottom;
  if (selected) FillRect(dc, ClipToGrid(RECT{left, top, right, bottom}), s.selectedBrush);
  Pen& lines = selected ? s.normalPen : s.gridPen;
  lines.Use(dc);
  // Between two selected columns the line is drawn with normalPen, while the outer edges get
  // gridPen further down. With columns 3 and 4 selected, the line they share is normal and the
  // ones left of 3 and right of 4 are grid lines.
  if (!selected || IsColumnSelected(column - 1)) vLine(hdc, left, top, bottom);
  if (!selected || IsColumnSelected(column + 1)) vLine(hdc, right, top, bottom);
  if (showColNumbers_ && showColNames_) hLine(hdc, left, right, top + kRowHeight - 1);
  lines.Return(dc);
  s.gridPen.Use(dc);
  if (selected && !IsColumnSelected(column - 1)) vLine(hdc, left, top, bottom);
  if (selected && !IsColumnSelected(column + 1)) vLine(hdc, right, top, bottom);
  hLine(hdc, left, right + 1, bottom - 1);
  s.gridPen.Return(dc);
  int namesTop = top;
  if (showColNumbers_) {
    char label[32];
    columnLabel(column, label, sizeof label);
    // The strip stops one pixel short of kRowHeight to spare the separating line, and ButtonDown
    // tests clicks against the same height.
    drawNumberCell(dc, RECT{left, top, right, top + kRowHeight - 1}, label, selected, true);
    namesTop = top + kRowHeight;
  }
  if (!showColNames_) return;
  RECT name = ClipToGrid(RECT{left + 1, namesTop, right, bottom - 1});
  if (!selected) FillRect(dc, name, excluded ? s.excludedBrush : s.normalBrush);
  const char* text = columnName(column);
  Font& font = selected ? s.selectedFont : excluded ? s.excludedFont : s.normalFont;
  drawText(dc, left + kTextMargin, namesTop + (kRowHeight - kTextHeight) / 2 - 1, text,
           text ? static_cast<int>(std::strlen(text)) : 0, name, font);
}

void DataTable::DrawRowHeader(MvDC& dc, ULONG row) { drawRowHeader(dc, row, false); }

void DataTable::DrawRowHeaderSelected(MvDC& dc, ULONG row) { drawRowHeader(dc, row, true); }

// Follows drawColumnHeader with the axes swapped: the number is on the left, the name to its
// right, and the neighbours are the rows above and below.
void DataTable::drawRowHeader(MvDC& dc, ULONG row, bool selected) {
  TableDrawingSet& s = TableDrawing();
  HDC hdc = dc.GetHDC();
  int top = RowTop(row), bottom = top + RowHeight(row);
  bool excluded = IsRowExcluded(row);
  int left = rowBand_.left, right = rowBand_.right;
  if (selected) FillRect(dc, ClipToGrid(RECT{left, top, right, bottom}), s.selectedBrush);
  Pen& lines = selected ? s.normalPen : s.gridPen;
  lines.Use(dc);
  if (!selected || IsRowSelected(row - 1)) hLine(hdc, left, right, top);
  if (!selected || IsRowSelected(row + 1)) hLine(hdc, left, right, bottom);
  if (showRowNumbers_ && showRowNames_) vLine(hdc, left + rowNumberWidth_ - 1, top, bottom);
  lines.Return(dc);
  s.gridPen.Use(dc);
  if (selected && !IsRowSelected(row - 1)) hLine(hdc, left, right, top);
  if (selected && !IsRowSelected(row + 1)) hLine(hdc, left, right, bottom);
  vLine(hdc, right - 1, top, bottom + 1);
  s.gridPen.Return(dc);
  int namesLeft = left;
  if (showRowNumbers_) {
    char label[32];
    std::snprintf(label, sizeof label, "%d", static_cast<int>(row));
    drawNumberCell(dc, RECT{left, top, left + rowNumberWidth_ - 1, bottom}, label, selected, false);
    namesLeft = left + rowNumberWidth_;
  }
  if (!showRowNames_) return;
  RECT name = ClipToGrid(RECT{namesLeft, top + 1, right - 1, bottom});
  if (!selected) FillRect(dc, name, excluded ? s.excludedBrush : s.normalBrush);
  const char* text = rowName(row);
  Font& font = selected ? s.selectedFont : excluded ? s.excludedFont : s.normalFont;
  // A row no taller than the text starts it at the top, since a negative offset would push it
  // above the row.
  int dy = RowHeight(row) > kTextHeight ? (RowHeight(row) - kTextHeight) / 2 : 0;
  drawText(dc, namesLeft + kTextMargin, top + dy, text, text ? static_cast<int>(std::strlen(text)) : 0, name, font);
}

// Each line is copied from where it meets the window the lines are needed in, in its own phase.
void DataTable::drawGridLines(MvDC& dc) {
  HDC hdc = dc.GetHDC();
  RECT w = ClipToGrid(lineWindow_);
  int vTop = std::max<int>(cellArea_.top + 1, w.top), vBottom = std::min<int>(rect_.bottom - 1, w.bottom);
  int hLeft = std::max<int>(cellArea_.left + 1, w.left), hRight = std::min<int>(rect_.right - 1, w.right);
  if (vLineDC_ && vBottom > vTop) {
    // The dots keep their places relative to the cells wherever the window begins: with the cells'
    // top at 100 and vTop at 104, the offset from 101 is 3 and the phase 1, so the copy starts on
    // a black pixel, just as a line drawn from 101 has there.
    int phase = (vTop - (cellArea_.top + 1)) % 2;
    int length = std::min(vBottom - vTop, vLineLength_ - phase);
    int64_t x = ColumnLeft(firstDrawnColumn());
    for (ULONG c = firstDrawnColumn(); c <= lastDrawnColumn() && x < rect_.right; ++c) {
      // The width is added first because a line belongs to the right edge of its column. Lines
      // before the update are skipped, but their widths still count.
      x += ColumnWidth(c);
      if (x >= rect_.right || (painting_ && x < update_.left)) continue;
      BitBlt(hdc, static_cast<int>(x), vTop, 1, length, vLineDC_, 0, phase, SRCCOPY);
    }
  }
  if (hLineDC_ && hRight > hLeft) {
    int phase = (hLeft - (cellArea_.left + 1)) % 2;
    int length = std::min(hRight - hLeft, hLineLength_ - phase);
    int64_t y = RowTop(firstDrawnRow());
    for (ULONG r = firstDrawnRow(); r <= lastDrawnRow() && y < rect_.bottom; ++r) {
      y += RowHeight(r);
      if (y >= rect_.bottom || (painting_ && y < update_.top)) continue;
      BitBlt(hdc, hLeft, static_cast<int>(y), length, 1, hLineDC_, phase, 0, SRCCOPY);
    }
  }
  if (!empty(cellArea_))
    ::FrameRect(dc, RECT{cellArea_.left, cellArea_.top, cellArea_.right - 1, cellArea_.bottom - 1},
                TableDrawing().gridPen);
}

void DataTable::drawHeaderGaps(MvDC& dc) {
  TableDrawingSet& s = TableDrawing();
  // This gap exists only with column names, as RowsBefore reckons it too.
  if (showColNames_) {
    RECT gap = ClipToGrid(RECT{rect_.left, corner_.bottom, rect_.right, cellArea_.top});
    if (!empty(gap) && !updateSkips(gap)) FillRect(dc, gap, s.gapBrush);
  }
  if (showRowNames_ || showRowNumbers_) {
    RECT gap = ClipToGrid(RECT{corner_.right, rect_.top, cellArea_.left, rect_.bottom});
    if (!empty(gap) && !updateSkips(gap)) FillRect(dc, gap, s.gapBrush);
  }
}

void DataTable::drawCells(MvDC& dc) {
  ULONG r0 = firstDrawnRow(), r1 = lastDrawnRow(), c0 = firstDrawnColumn(), c1 = lastDrawnColumn();
  if (painting_) {
    // Both ends are clamped to shown cells, so an update that lies wholly in the column headers
    // still redraws cells of the first row.
    r0 = RowAt(update_.top);
    r1 = RowAt(update_.bottom);
    c0 = ColumnAt(update_.left);
    c1 = ColumnAt(update_.right);
  }
  for (ULONG r = r0; r <= r1; ++r)
    for (ULONG c = c0; c <= c1; ++c) IsCellSelected(r, c) ? DrawCellSelected(dc, r, c) : DrawCell(dc, r, c);
}

void DataTable::drawCellText(MvDC& dc, ULONG row, ULONG column, const RECT& cell, Font& font) {
  if (row < 1 || column < 1 || row > data_.GetRows() || column > data_.GetCols()) return;
  if (!printing_ && !IsCellShown(row, column)) return;
  bool whole = IsClassColumn(column) || integerDisplay_;
  char text[128];
  text[0] = 0;
  data_.GetCellText(text, sizeof text, column, row, whole ? 0 : decimals_, whole || fixed_);
  HDC hdc = dc.GetHDC();
  font.Use(dc);
  TEXTMETRICA tm{};
  GetTextMetricsA(hdc, &tm);
  font.Return(dc);
  // Counts average characters, so this is a rough cut: a cell 60 wide with an average of 7 passes
  // 8. drawText clips what is still too wide.
  int room = (cell.right - cell.left) / std::max<LONG>(tm.tmAveCharWidth, 1);
  int length = std::min(static_cast<int>(std::strlen(text)), room);
  int h = cell.bottom - cell.top;
  int dy = h > kTextHeight ? (h - kTextHeight) / 2 : 0;
  RECT clip = ClipToGrid(RECT{cell.left + 1, cell.top + 1, cell.right, cell.bottom});
  drawText(dc, cell.left + kTextMargin, cell.top + dy, text, length, clip, font);
}

void DataTable::FillCellBackground(MvDC& dc, ULONG row, ULONG column) {
  TableDrawingSet& s = TableDrawing();
  RECT c = CellRect(row, column);
  // Spares the ring one pixel inside the grid lines, where the selection border is drawn: a cell
  // from 100 to 150 is filled on pixels 102 to 148.
  FillRect(dc, ClipToGrid(RECT{c.left + 2, c.top + 2, c.right - 1, c.bottom - 1}),
           IsCellExcluded(row, column) ? s.excludedBrush : s.normalBrush);
}

void DataTable::DrawCell(MvDC& dc, ULONG row, ULONG column) {
  TableDrawingSet& s = TableDrawing();
  FillCellBackground(dc, row, column);
  bool cursor = row == cursorRow_ && column == cursorCol_;
  bool selected = IsColumnSelected(column) || IsRowSelected(row) || IsInRange(row, column);
  // The ring is wiped only when nothing claims it; the cursor cell or a selected one would lose
  // its border otherwise.
  if (!cursor && !selected) EraseCellSelection(dc, row, column);
  drawCellText(dc, row, column, CellRect(row, column), IsCellExcluded(row, column) ? s.excludedFont : s.normalFont);
}

void DataTable::DrawCellSelected(MvDC& dc, ULONG row, ULONG column) {
  TableDrawingSet& s = TableDrawing();
  RECT c = CellRect(row, column);
  FillRect(dc, ClipToGrid(RECT{c.left + 1, c.top + 1, c.right, c.bottom}), s.selectedBrush);
  drawCellText(dc, row, column, c, s.selectedFont);
  DrawSelectionBorder(dc, row, column, false);
}

void DataTable::EraseCellSelection(MvDC& dc, ULONG row, ULONG column) { DrawSelectionBorder(dc, row, column, true); }

void DataTable::DrawSelectionBorder(MvDC& dc, ULONG row, ULONG column, bool erase) {
  if (row == 0 || column == 0) {
    DrawHeaderSelectionBorder(dc, row, column, erase);
    return;
  }
  TableDrawingSet& s = TableDrawing();
  HDC hdc = dc.GetHDC();
  RECT c = CellRect(row, column);
  // For cell 1 the neighbour before it is header 0, which does not count; nor does a cell out of
  // view.
  auto neighbourSelected = [&](ULONG r, ULONG k) { return r >= 1 && k >= 1 && IsCellShown(r, k) && IsCellSelected(r, k); };
  auto pen = [&](ULONG r, ULONG k) -> Pen& {
    if (!erase) return s.selectedPen;
    // An erased side takes the look of what lies beyond it: the grid line next to a selected cell,
    // the neighbour's own normal or excluded pen elsewhere.
    if (neighbourSelected(r, k)) return s.gridPen;
    return IsCellExcluded(r, k) ? s.excludedPen : s.normalPen;
  };
  // Drawing covers the grid-line pixels around the cell. Erasing reaches into a selected
  // neighbour and stops short of an unselected one; never left of or above the cell area.
  bool left = neighbourSelected(row, column - 1), right = neighbourSelected(row, column + 1);
  bool above = neighbourSelected(row - 1, column), below = neighbourSelected(row + 1, column);
  RECT clip{c.left, c.top, c.right + 1, c.bottom + 1};
  // For a cell from 100 to 150 without selected neighbours the clip runs from 101 up to 150, which
  // leaves the grid lines at 100 and 150 alone. A selected neighbour on the left moves the start
  // to 99, one on the right the end to 152.
  if (erase)
    clip = RECT{left ? c.left - 1 : c.left + 1, above ? c.top - 1 : c.top + 1, right ? c.right + 2 : c.right,
                below ? c.bottom + 2 : c.bottom};
  clip.left = std::max<int>(clip.left, cellArea_.left);
  clip.top = std::max<int>(clip.top, cellArea_.top);
  clip.right = std::min<int>(clip.right, rect_.right);
  clip.bottom = std::min<int>(clip.bottom, rect_.bottom);
  // Without a selected neighbour an erase touches only the inner rectangle, and a border inside
  // the grid needs no clip.
  bool sides = !erase || left || right || above || below;
  bool clipped = (erase && sides) || c.right + 1 > rect_.right || c.bottom + 1 > rect_.bottom ||
                 c.left < cellArea_.left || c.top < cellArea_.top;
  int saved = clipped ? SaveDC(hdc) : 0;
  if (clipped) IntersectClipRect(hdc, clip.left, clip.top, clip.right, clip.bottom);
  Pen& inner = erase ? (IsCellExcluded(row, column) ? s.excludedPen : s.normalPen) : s.selectedPen;
  ::FrameRect(dc, RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1}, inner);
  auto side = [&](Pen& p, int x0, int y0, int x1, int y1) {
    p.Use(dc);
    MoveToEx(hdc, x0, y0, nullptr);
    LineTo(hdc, x1, y1);
    p.Return(dc);
  };
  if (sides) {
    // The ends at + 1 include the corner pixels that LineTo would leave out.
    side(pen(row, column - 1), c.left, c.top, c.left, c.bottom + 1);
    side(pen(row, column + 1), c.right, c.top, c.right, c.bottom + 1);
    side(pen(row - 1, column), c.left, c.top, c.right + 1, c.top);
    side(pen(row + 1, column), c.left, c.bottom, c.right + 1, c.bottom);
  }
  if (clipped) RestoreDC(hdc, saved);
}

// A header cell's cursor frame: the header redrawn with its border.
void DataTable::DrawHeaderSelectionBorder(MvDC& dc, ULONG row, ULONG column, bool erase) {
  // Redrawing the header wipes the old frame, so for an erase nothing more is needed. With row and
  // column both 0 neither header is redrawn.
  if (row == 0 && column >= 1) drawColumnHeader(dc, column, IsColumnSelected(column));
  if (column == 0 && row >= 1) drawRowHeader(dc, row, IsRowSelected(row));
  if (erase) return;
  RECT c = CellRect(row, column);
  ::FrameRect(dc, RECT{c.left + 1, c.top + 1, c.right - 1, c.bottom - 1}, TableDrawing().selectedPen);
}

void DataTable::DrawCursor(MvDC& dc) {
  // During a paint a cursor out of view ends here, before the previous position is stored or the
  // edit bar updated.
  if (painting_ && !IsCellShown(cursorRow_, cursorCol_)) return;
  if (cursorRow_ == 0 || cursorCol_ == 0) {
    DrawHeaderSelectionBorder(dc, cursorRow_, cursorCol_, false);
  } else {
    bool moved = prevCursorRow_ != cursorRow_ || prevCursorCol_ != cursorCol_;
    // The old cell loses its frame unless it is selected, where the border has to stay. A previous
    // position with a zero in it is not a data cell and is passed over.
    if (moved && prevCursorRow_ && prevCursorCol_ && IsCellShown(prevCursorRow_, prevCursorCol_) &&
        !IsCellSelected(prevCursorRow_, prevCursorCol_))
      EraseCellSelection(dc, prevCursorRow_, prevCursorCol_);
    if (printing_ || IsCellShown(cursorRow_, cursorCol_)) {
      // DrawCell gives the cursor cell its normal look even inside a selected block, so that it
      // stands out from the cells around it.
      DrawCell(dc, cursorRow_, cursorCol_);
      DrawSelectionBorder(dc, cursorRow_, cursorCol_, false);
    }
  }
  prevCursorRow_ = cursorRow_;
  prevCursorCol_ = cursorCol_;
  if (!printing_) UpdateEditBar(dc, cursorRow_, cursorCol_);
}

void DataTable::DrawFrame(MvDC& dc) {
  int left = printing_ ? rect_.left : rect_.left - 1;
  DrawFrameRect(dc, left, rect_.top, rect_.right, rect_.bottom);
}

// The bottom line lies on the last pixel row, which ScrollRowsTo leaves out of its moving part,
// and the right line on the last pixel column, left out by ScrollColumnsTo.
void DataTable::DrawFrameRect(MvDC& dc, int left, int top, int right, int bottom) {
  TableDrawingSet& s = TableDrawing();
  ::FrameRect(dc, RECT{left, top, right - 1, bottom - 1}, printing_ ? s.printFramePen : s.gridPen);
}
