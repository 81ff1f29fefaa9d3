// Moving the grid's window of rows and columns (pixel scrolling, the scroll bars, paging) and the
// cursor and the selections by keys.
#include <algorithm>

#include "platform/user/input.h"
#include "platform/user/scroll_bar.h"
#include "platform/user/scroll_window.h"
#include "platform/user/window.h"
#include "qem/table/data_table.h"
#include "qem/table/info_bar.h"
#include "velmar/containers/list.h"

namespace {

ULONG decimalDigits(ULONG n) {
  ULONG d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

bool down(int key) { return GetKeyState(key) < 0; }

}  // namespace

// Adds heights upward from row, its own included, until they fill the room under the headers or
// row 1 is reached. The row added last may fit only in part: with 90 pixels of room and rows of
// 20, row 50 gives 4, because rows 46 to 50 make 100. Row 0 stands for firstRow_.
ULONG DataTable::RowsBefore(ULONG row) const {
  if (row == 0) row = firstRow_;
  int64_t room = rect_.bottom - rect_.top;
  if (showColNumbers_) room -= kRowHeight;
  if (showColNames_) room -= kRowHeight + kHeaderGap + 1;
  int64_t sum = RowHeight(row);
  ULONG n = 0;
  for (ULONG r = row; sum < room && r > 1; ++n) sum += RowHeight(--r);
  return n;
}

ULONG DataTable::ColumnsBefore(ULONG column) const {
  if (column == 0) column = firstCol_;
  int64_t room = cellAreaWidth(), sum = ColumnWidth(column);
  ULONG n = 0;
  for (ULONG c = column; sum < room && c > 1; ++n) sum += ColumnWidth(--c);
  // A column as wide as the cell area ends the sum at once with 0. Returning 1 lets a page to the
  // left still move, except from column 1.
  return n == 0 && column > 1 ? 1 : n;
}

// Sets both ends of the window and repaints nothing: first row 5 with 10 visible rows gives last
// row 14. The row is not capped at Rows() here, so callers do that where it matters.
void DataTable::SetFirstRow(ULONG row) {
  firstRow_ = std::max<ULONG>(row, 1);
  lastRow_ = firstRow_ + VisibleRows(firstRow_) - 1;
}

void DataTable::SetFirstColumn(ULONG column) {
  firstCol_ = std::max<ULONG>(column, 1);
  lastCol_ = firstCol_ + VisibleColumns(firstCol_) - 1;
}

// The moving part's pixels move by the rows between the two first rows and only the strip they
// uncover is invalidated; a jump of more than the part's height repaints it whole.
void DataTable::ScrollRowsTo(MvDC& dc, ULONG row) {
  if (row < 1 || row == firstRow_) return;
  HWND hwnd = dc.GetHWND();
  // The grid's frame line at the bottom stays where it is.
  RECT moving{rowBand_.left, rowBand_.top, ColumnLeft(lastCol_) + ColumnWidth(lastCol_) + 1, rect_.bottom - 1};
  moving.right = std::min<int>(moving.right, rect_.right);
  RECT clip = moving;
  clip.top += 1;
  ULONG lo = std::min(row, firstRow_), hi = std::max(row, firstRow_);
  int64_t height = moving.bottom - moving.top, distance = 0;
  // The sum stops once it exceeds the height, so a far jump does not measure every row between:
  // with a height of 400 and rows of 20 it ends at 420, after 21 rows.
  for (ULONG r = lo; r < hi && distance <= height; ++r) distance += RowHeight(r);
  if (distance > height) {
    if (hwnd) InvalidateRect(hwnd, &clip, FALSE);
  } else {
    RECT uncovered{0, 0, 0, 0};
    // Going down moves the pixels up: from row 10 to 12 with rows of 20, dy is -40 and the bottom
    // strip is uncovered.
    int dy = static_cast<int>(row > firstRow_ ? -distance : distance);
    ScrollDC(dc.GetHDC(), 0, dy, &moving, &clip, 0, &uncovered);
    if (hwnd) InvalidateRect(hwnd, &uncovered, FALSE);
  }
  // The first row changes after the pixels have moved, since the rectangle and distance above
  // describe what is still on screen. The paint that follows draws from the new rows.
  SetFirstRow(row);
  // The number column is as wide as the last shown row needs, two digits at least. When lastRow_
  // goes from 99 to 100 the width grows from 6 to 8 times kTextMargin, so all to its right shifts
  // and the whole grid is laid out and painted again.
  ULONG digits = std::max<ULONG>(decimalDigits(lastRow_), 2);
  if (digits != rowDigits_) {
    rowDigits_ = digits;
    rowNumberWidth_ = static_cast<int>((digits + 1) * kTextMargin * 2);
    computeGeometry();
    computeVisible();
    if (hwnd) InvalidateRect(hwnd, &rect_, FALSE);
  }
  SetScrollPos(hwnd, SB_VERT, static_cast<int>(firstRow_), expanded_);
  // Painting at once matters for the next scroll: ScrollDC moves the pixels that are there, so an
  // unpainted strip would be carried along.
  if (hwnd) UpdateWindow(hwnd);
}

// Takes the steps of ScrollRowsTo across the columns, without the geometry part, because the row
// numbers shown do not change.
void DataTable::ScrollColumnsTo(MvDC& dc, ULONG column) {
  if (column < 1 || column == firstCol_) return;
  HWND hwnd = dc.GetHWND();
  RECT moving{colBand_.left, colBand_.top, rect_.right - 1, RowTop(lastRow_) + RowHeight(lastRow_) + 1};
  moving.bottom = std::min<int>(moving.bottom, rect_.bottom);
  RECT clip = moving;
  clip.left += 1;
  ULONG lo = std::min(column, firstCol_), hi = std::max(column, firstCol_);
  int64_t width = moving.right - moving.left, distance = 0;
  for (ULONG c = lo; c < hi && distance <= width; ++c) distance += ColumnWidth(c);
  if (distance > width) {
    if (hwnd) InvalidateRect(hwnd, &clip, FALSE);
  } else {
    RECT uncovered{0, 0, 0, 0};
    int dx = static_cast<int>(column > firstCol_ ? -distance : distance);
    ScrollDC(dc.GetHDC(), dx, 0, &moving, &clip, 0, &uncovered);
    if (hwnd) InvalidateRect(hwnd, &uncovered, FALSE);
  }
  SetFirstColumn(column);
  SetScrollPos(hwnd, SB_HORZ, static_cast<int>(firstCol_), expanded_);
  if (hwnd) UpdateWindow(hwnd);
}

namespace {

// The message carries only the low 16 bits of the thumb; the bar's track position is whole.
ULONG thumbOf(MvScrollEvent& e, int bar) {
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
  // Row 70000 arrives in the message as 4464. The track position 70000 has the same low 16 bits
  // and is taken; when they differ, or there is no window, the message's value stands.
  if (e.dc.GetHWND() && GetScrollInfo(e.dc.GetHWND(), bar, &si) && si.nTrackPos > 0 &&
      (static_cast<ULONG>(si.nTrackPos) & 0xFFFFu) == (e.thumbPosition & 0xFFFFu))
    return static_cast<ULONG>(si.nTrackPos);
  return e.thumbPosition;
}

}  // namespace

void DataTable::VerticalScroll(MvScrollEvent& e) {
  MvDC& dc = e.dc;
  switch (e.scrollCode) {
    case SB_LINEUP: ScrollRowsTo(dc, firstRow_ - 1); break;
    case SB_LINEDOWN:
      ScrollRowsTo(dc, firstRow_ + 1);
      if (dc.GetHWND()) UpdateWindow(dc.GetHWND());
      break;
    case SB_PAGEUP: ScrollRowsTo(dc, std::max<ULONG>(1, firstRow_ - RowsBefore(firstRow_))); break;
    case SB_PAGEDOWN: ScrollRowsTo(dc, std::min(Rows(), lastRow_)); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollRowsTo(dc, thumbOf(e, SB_VERT)); break;
    default: break;
  }
}

void DataTable::HorizontalScroll(MvScrollEvent& e) {
  MvDC& dc = e.dc;
  switch (e.scrollCode) {
    case SB_LINELEFT: ScrollColumnsTo(dc, firstCol_ - 1); break;
    case SB_LINERIGHT: ScrollColumnsTo(dc, firstCol_ + 1); break;
    case SB_PAGELEFT: {
      ULONG n = ColumnsBefore(firstCol_);
      ScrollColumnsTo(dc, n == firstCol_ ? 1 : firstCol_ - n);
      break;
    }
    case SB_PAGERIGHT:
      // The last visible column moves to the left edge: first column 4 with 5 visible gives 8.
      // When just one fits, the step is still one column.
      ScrollColumnsTo(dc, std::min(Columns(), std::max(firstCol_ + 1, firstCol_ + VisibleColumns(firstCol_) - 1)));
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: ScrollColumnsTo(dc, thumbOf(e, SB_HORZ)); break;
    default: break;
  }
}

// RowsBefore may count a row that fits only in part, hence the + 1: in its example 50 - 4 + 1
// starts the window at 47, and rows 47 to 50 fit whole. A header position, row or column 0,
// scrolls nothing on its axis.
void DataTable::keepCursorInView(MvDC& dc) {
  if (cursorRow_ > lastRow_) ScrollRowsTo(dc, cursorRow_ - RowsBefore(cursorRow_) + 1);
  else if (cursorRow_ >= 1 && cursorRow_ < firstRow_) ScrollRowsTo(dc, cursorRow_);
  if (cursorCol_ > lastCol_) ScrollColumnsTo(dc, cursorCol_ - ColumnsBefore(cursorCol_) + 1);
  else if (cursorCol_ >= 1 && cursorCol_ < firstCol_) ScrollColumnsTo(dc, cursorCol_);
}

// A plain step: leaving the window moves it by one; a cursor that was out of view brings the
// window to it.
void DataTable::moveCursor(MvDC& dc, ULONG row, ULONG column) {
  // Read before either scroll, which changes what counts as shown. With rows 5 to 14 in view, a
  // step from 14 to 15 makes row 6 the first; with the cursor out of view, row 15 itself.
  bool was = IsCellShown(cursorRow_, cursorCol_);
  if (row && (row < firstRow_ || row > lastRow_))
    ScrollRowsTo(dc, !was ? row : row < firstRow_ ? firstRow_ - 1 : firstRow_ + 1);
  if (column && (column < firstCol_ || column > lastCol_))
    ScrollColumnsTo(dc, !was ? column : column < firstCol_ ? firstCol_ - 1 : firstCol_ + 1);
  SetCursor(&dc, row, column);
}

// Walks the selected ranges row by row and leaves them as they are. In a block of rows 2 to 3 and
// columns 4 to 5, cell 2,5 leads to 3,4, and 3,5 to the first cell of the next range; after the
// last range comes the first again. With nextRange the rest of the range is skipped.
void DataTable::walkTab(MvDC& dc, bool back, bool nextRange) {
  TableRange* r = CurrentRange();
  if (!r) return;
  ULONG oldRow = cursorRow_, oldCol = cursorCol_;
  auto first = [](int32_t v) { return static_cast<ULONG>(std::max(v, 1)); };
  auto step = [&](bool forward) {
    r = static_cast<TableRange*>(forward ? ranges_->Next() : ranges_->Prev());
    if (!r) r = static_cast<TableRange*>(forward ? ranges_->First() : ranges_->Last());
  };
  // Signed copies let a step below 0 compare as smaller instead of wrapping round. The conditions
  // below do the stepping: ++col and --col take effect even when their branch is not entered.
  int64_t row = cursorRow_, col = cursorCol_;
  if (nextRange) {
    step(!back);
    row = first(r->firstRow);
    col = first(r->firstCol);
  } else if (!back && ++col > r->lastCol) {
    col = first(r->firstCol);
    if (++row > r->lastRow) {
      step(true);
      row = first(r->firstRow);
      col = first(r->firstCol);
    }
  } else if (back && --col < r->firstCol) {
    col = r->lastCol;
    if (--row < r->firstRow) {
      step(false);
      row = r->lastRow;
      col = r->lastCol;
    }
  }
  cursorRow_ = static_cast<ULONG>(row);
  cursorCol_ = static_cast<ULONG>(col);
  repaintOldCursor(&dc, oldRow, oldCol);
  drawCursorAt(&dc);
  keepCursorInView(dc);
}

// Like walkTab but down the columns: in the same block cell 3,4 leads to 2,5, and 3,5 to the next
// range.
void DataTable::walkEnter(MvDC& dc, bool back) {
  TableRange* r = CurrentRange();
  if (!r) return;
  ULONG oldRow = cursorRow_, oldCol = cursorCol_;
  auto step = [&](bool forward) {
    r = static_cast<TableRange*>(forward ? ranges_->Next() : ranges_->Prev());
    if (!r) r = static_cast<TableRange*>(forward ? ranges_->First() : ranges_->Last());
  };
  int64_t row = cursorRow_, col = cursorCol_;
  if (!back && ++row > r->lastRow) {
    row = std::max(r->firstRow, 1);
    if (++col > r->lastCol) {
      step(true);
      row = std::max(r->firstRow, 1);
      col = std::max(r->firstCol, 1);
    }
  } else if (back && --row < std::max(r->firstRow, 1)) {
    row = r->lastRow;
    if (--col < std::max(r->firstCol, 1)) {
      step(false);
      row = r->lastRow;
      col = r->lastCol;
    }
  }
  if (row == oldRow && col == oldCol) return;
  cursorRow_ = static_cast<ULONG>(row);
  cursorCol_ = static_cast<ULONG>(col);
  repaintOldCursor(&dc, oldRow, oldCol);
  drawCursorAt(&dc);
  keepCursorInView(dc);
}

void DataTable::KeyDown(MvTextEvent& e) {
  MvDC* dc = &e.dc;
  bool shift = down(VK_SHIFT), ctrl = down(VK_CONTROL);
  bool valid = cursorRow_ >= 1 && cursorCol_ >= 1;
  TableRange* cur = CurrentRange();
  int32_t kind = cur ? cur->kind : 0;
  // Kind 2 is a range of rows, 1 of columns and 3 a block of cells, so at most one flag is set.
  // With the cursor on a header none is, and the keys extend nothing.
  bool rows = kind == 2 && allowRowSel_ && valid, cols = kind == 1 && allowColSel_ && valid;
  bool cells = kind == 3 && allowCellSel_ && valid;
  ULONG row = cursorRow_, col = cursorCol_, nRows = Rows(), nCols = Columns();
  auto clear = [&] { ClearSelection(dc, !HasNoHeaderSelection()); };
  auto jump = [&](ULONG r, ULONG c) {
    clear();
    SetCursor(dc, r, c);
  };
  switch (e.key) {
    case VK_UP:
      if (!shift && !ctrl) {
        clear();
        // From row 1 the step enters the column's header cell, row 0. In the row header, column 0,
        // it stays at row 1 and so keeps out of the corner.
        moveCursor(*dc, row > 1 ? row - 1 : (row == 1 && col != 0 ? 0 : row), col);
      } else if (shift && !ctrl) {
        if (rows) ExtendRowsUp(dc);
        else if (cells) ExtendBlockUp(dc);
      } else if (!shift) {
        jump(1, col);
        ScrollRowsTo(*dc, 1);
      } else if (rows || cells) {
        rows ? ExtendRows(dc, 1) : ExtendBlockToRow(dc, 1);
        ScrollRowsTo(*dc, 1);
      }
      break;
    case VK_DOWN:
      if (!shift && !ctrl) {
        clear();
        moveCursor(*dc, row + 1, col);
      } else if (shift && !ctrl) {
        if (rows) ExtendRowsDown(dc);
        else if (cells) ExtendBlockDown(dc);
      } else if (!shift) {
        ULONG last = nRows;
        // In the row header the jump goes to the last row with a name, or to row 1 if none has
        // one.
        if (col == 0)
          while (last > 0 && !(data_.GetRowName(last) && *data_.GetRowName(last))) --last;
        jump(std::max<ULONG>(last, 1), col);
        keepCursorInView(*dc);
      } else if (cells && cur->firstRow == 1 && allowColSel_) {
        // A block that starts at row 1 becomes a selection of whole columns: columns 3 to 5 turn
        // into column 3 extended to 5. The bounds are copied first because Remove takes the range
        // off the list.
        ULONG firstCol = ULONG(cur->firstCol), lastCol = ULONG(cur->lastCol);
        EraseBlocks(dc);
        ranges_->Remove();
        SelectColumnHeader(dc, firstCol);
        ExtendColumns(dc, lastCol);
      } else if (rows || cells) {
        rows ? ExtendRows(dc, nRows) : ExtendBlockToRow(dc, nRows);
        ScrollRowsTo(*dc, nRows);
      }
      break;
    case VK_LEFT:
      if (!shift && !ctrl) {
        clear();
        moveCursor(*dc, row, col > 1 ? col - 1 : (col == 1 && row != 0 ? 0 : col));
      } else if (shift && !ctrl) {
        if (cols) ExtendColumnsLeft(dc);
        else if (cells) ExtendBlockLeft(dc);
      } else if (!shift) {
        jump(row, 1);
        ScrollColumnsTo(*dc, 1);
      } else if (cols || cells) {
        cols ? ExtendColumns(dc, 1) : ExtendBlockToColumn(dc, 1);
        ScrollColumnsTo(*dc, 1);
      }
      break;
    case VK_RIGHT:
      if (!shift && !ctrl) {
        clear();
        moveCursor(*dc, row, col + 1);
      } else if (shift && !ctrl) {
        if (cols) ExtendColumnsRight(dc);
        else if (cells) ExtendBlockRight(dc);
      } else if (!shift) {
        ULONG last = nCols;
        if (row == 0)
          while (last > 0 && !(data_.GetColName(last) && *data_.GetColName(last))) --last;
        jump(row, std::max<ULONG>(last, 1));
        keepCursorInView(*dc);
      } else if (cells && cur->firstCol == 1 && allowRowSel_) {
        ULONG firstRow = ULONG(cur->firstRow), lastRow = ULONG(cur->lastRow);
        EraseBlocks(dc);
        ranges_->Remove();
        SelectRowHeader(dc, firstRow);
        ExtendRows(dc, lastRow);
      } else if (cols || cells) {
        cols ? ExtendColumns(dc, nCols) : ExtendBlockToColumn(dc, nCols);
        ScrollColumnsTo(*dc, nCols);
      }
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      bool next = e.key == VK_NEXT;
      // The targets are worked out while the window still stands where it was. Page Down starts
      // the new window at the last shown row; with Ctrl the same is done by columns.
      ULONG toRow = next ? lastRow_ : firstRow_ - RowsBefore(firstRow_);
      ULONG toCol = next ? lastCol_ : firstCol_ - ColumnsBefore(firstCol_);
      if (!shift && !ctrl) {
        jump(toRow, col);
        ScrollRowsTo(*dc, toRow);
      } else if (shift && !ctrl && (rows || cells)) {
        rows ? ExtendRows(dc, toRow) : ExtendBlockToRow(dc, toRow);
        ScrollRowsTo(*dc, toRow);
        if (cells && dc->GetHWND()) UpdateWindow(dc->GetHWND());
      } else if (ctrl && !shift) {
        jump(row, toCol);
        ScrollColumnsTo(*dc, toCol);
      } else if (ctrl && (cols || cells)) {
        cols ? ExtendColumns(dc, toCol) : ExtendBlockToColumn(dc, toCol);
        ScrollColumnsTo(*dc, toCol);
      }
      break;
    }
    case VK_HOME:
      if (!shift && !ctrl) {
        jump(row, 1);
        ScrollColumnsTo(*dc, 1);
      } else if (shift && !ctrl) {
        if (cols) ExtendColumns(dc, 1);
        else if (cells) ExtendBlockToColumn(dc, 1);
        ScrollColumnsTo(*dc, 1);
      } else if (!shift) {
        jump(1, 1);
        ScrollColumnsTo(*dc, 1);
        ScrollRowsTo(*dc, 1);
      } else {
        if (cols || cells) cols ? ExtendColumns(dc, 1) : ExtendBlock(dc, 1, 1);
        if (rows) ExtendRows(dc, 1);
        if (cols || cells) ScrollColumnsTo(*dc, 1);
        if (rows || cells) ScrollRowsTo(*dc, 1);
      }
      break;
    case VK_END:
      if (!shift && !ctrl) {
        jump(nRows, col);
        ScrollRowsTo(*dc, nRows);
      } else if (shift && !ctrl) {
        jump(row, nCols);
        ScrollColumnsTo(*dc, nCols);
      } else if (!shift) {
        // In an empty table the cursor goes to cell 1,1, and both scrolls return at once because
        // their target is 0.
        jump(std::max<ULONG>(nRows, 1), std::max<ULONG>(nCols, 1));
        ScrollColumnsTo(*dc, nCols);
        ScrollRowsTo(*dc, nRows);
      } else {
        if (cols || cells) cols ? ExtendColumns(dc, nCols) : ExtendBlock(dc, nRows, nCols);
        if (rows) ExtendRows(dc, nRows);
        if (cols || cells) ScrollColumnsTo(*dc, nCols);
        if (rows || cells) ScrollRowsTo(*dc, nRows);
      }
      break;
    case VK_TAB: {
      // With a single selected cell, or no range, Tab is a plain step; a larger selection keeps
      // the cursor walking inside it.
      bool single = ranges_->GetNodeCount() == 1 && cur && cur->firstRow == cur->lastRow && cur->firstCol == cur->lastCol;
      if (ctrl) {
        walkTab(*dc, shift, true);
      } else if (single || !cur) {
        clear();
        moveCursor(*dc, row, shift ? (col > 1 ? col - 1 : (col == 1 && row != 0 ? 0 : col)) : col + 1);
        if (dc->GetHWND()) UpdateWindow(dc->GetHWND());
      } else {
        walkTab(*dc, shift, false);
      }
      break;
    }
    case VK_RETURN:
      if (!ctrl) walkEnter(*dc, shift);
      break;
    case VK_ESCAPE:
      if (marksShown_) ClearMarks(*dc);
      break;
    case VK_DELETE:
    case VK_BACK:
      // Selected rows or columns are deleted; otherwise the key starts typing in the edit bar.
      if (editBar_ && canEdit_ && e.key == VK_DELETE && !HasNoHeaderSelection()) {
        Delete(*dc);
      } else if (editBar_ && canEdit_ && valid) {
        if (IsCellShown(row, col)) FillCellBackground(*dc, row, col);
        editBar_->StartTyping(e);
      }
      break;
    default: break;
  }
}

// Releasing Shift ends an extension by keys, and the selection is announced then: rows with 0,
// columns with 1. Blocks of cells are not announced here.
void DataTable::KeyUp(MvTextEvent& e) {
  if (e.key != static_cast<ULONG>(VK_SHIFT)) return;
  TableRange* cur = CurrentRange();
  if (cur && cur->kind == 2) BroadcastSelection(0, false);
  if (cur && cur->kind == 1) BroadcastSelection(1, false);
}

// A typed character starts the edit bar's in-place edit of the cursor cell.
void DataTable::Char(MvTextEvent& e) {
  // Windows sends these keys as characters too, after KeyDown has acted on them.
  if (e.key == '\t' || e.key == '\r' || e.key == 27 || down(VK_CONTROL)) return;
  if (!editBar_ || !canEdit_) return;
  editBar_->StartTyping(e);
}

bool DataTable::IsNavigationKey(const MvTextEvent& e) {
  int k = static_cast<int>(e.key);
  return k == VK_TAB || k == VK_LEFT || k == VK_UP || k == VK_RIGHT || k == VK_DOWN;
}
