// The grid's selection: the range list, the row and column bitmaps with their set-bit counts, the
// cursor as the anchor of every extension, the repaint of exactly the cells whose state changes,
// and the hand-over of the row and column selections to the workspace's named sets.
#include <algorithm>

#include "platform/user/input.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/table/data_table.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"

namespace {

void deleteRange(void* range) { delete static_cast<TableRange*>(range); }

TableRange* rangeOf(ListNode* node) { return static_cast<TableRange*>(node->Content()); }

// Both ends belong to the range, and cells count from 1, so a range zeroed by EraseBlocks covers
// no cell. The comparison is in 64 bits because row and column are unsigned and the range's ends
// signed.
bool covers(const TableRange& r, ULONG row, ULONG column) {
  return int64_t(column) >= r.firstCol && int64_t(column) <= r.lastCol && int64_t(row) >= r.firstRow &&
         int64_t(row) <= r.lastRow;
}

bool full(DataBitmap* bits) { return bits && bits->NumBits() > 0 && bits->TotalSet() == bits->NumBits(); }

// Range ends are signed 32-bit, so larger indexes are held at the largest value instead of turning
// negative.
int32_t i32(ULONG v) { return static_cast<int32_t>(std::min<ULONG>(v, 0x7FFFFFFF)); }

}  // namespace

TableRange* DataTable::CurrentRange() const { return static_cast<TableRange*>(ranges_->Current()); }

// The kind says what the range stands for: 1 whole columns, 2 whole rows, 3 a block of cells, 4
// the whole table. The list gets deleteRange with the range and owns it; the returned pointer is
// for filling it in.
TableRange* DataTable::appendRange(int32_t firstCol, int32_t firstRow, int32_t lastCol, int32_t lastRow,
                                   int32_t kind) {
  auto* r = new TableRange{firstCol, firstRow, lastCol, lastRow, kind};
  ranges_->Add(r, deleteRange);
  return r;
}

void DataTable::recountSelection() {
  rowSetCount_ = rowSel_->TotalSet();
  colSetCount_ = colSel_->TotalSet();
}

bool DataTable::IsColumnSelected(ULONG column) const {
  if (column == 0) return false;
  // The bitmap decides for the columns it holds; the ranges are asked just for columns beyond its
  // end.
  if (column <= colSel_->NumBits()) return colSel_->TestBit(column);
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = *rangeOf(n);
    if (r.kind == 4 || (r.kind == 1 && int64_t(column) >= r.firstCol && int64_t(column) <= r.lastCol)) return true;
  }
  return false;
}

bool DataTable::IsRowSelected(ULONG row) const {
  if (row == 0) return false;
  if (row <= rowSel_->NumBits()) return rowSel_->TestBit(row);
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = *rangeOf(n);
    if (r.kind == 4 || (r.kind == 2 && int64_t(row) >= r.firstRow && int64_t(row) <= r.lastRow)) return true;
  }
  return false;
}

// Whole rows, columns and the table answer through the bitmaps; here only the cell blocks.
bool DataTable::IsInRange(ULONG row, ULONG column) const {
  if (row == 0 || column == 0) return false;
  if (painting_ && paintRangesGathered_) {
    for (const TableRange* r : paintRanges_)
      if (covers(*r, row, column)) return true;
    return false;
  }
  return inAnyRange(row, column);
}

bool DataTable::inAnyRange(ULONG row, ULONG column) const {
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode())
    if (rangeOf(n)->kind == 3 && covers(*rangeOf(n), row, column)) return true;
  return false;
}

// Keeps the blocks that overlap the visible cells in both directions: with rows 10 to 30 in view,
// a block of rows 31 to 40 is left out, while one of rows 5 to 12 stays if its columns overlap
// too. The entries point into ranges_, so they must not be used after a range is deleted.
void DataTable::gatherPaintRanges() {
  paintRanges_.clear();
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = *rangeOf(n);
    if (r.kind == 3 && r.lastCol >= int64_t(firstCol_) && r.firstCol <= int64_t(lastCol_) &&
        r.lastRow >= int64_t(firstRow_) && r.firstRow <= int64_t(lastRow_))
      paintRanges_.push_back(&r);
  }
  paintRangesGathered_ = true;
}

bool DataTable::HasRowSelection() const {
  if (rowSetCount_) return true;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode())
    if (rangeOf(n)->kind == 4 || rangeOf(n)->kind == 2) return true;
  return false;
}

bool DataTable::HasColumnSelection() const {
  if (colSetCount_) return true;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode())
    if (rangeOf(n)->kind == 4 || rangeOf(n)->kind == 1) return true;
  return false;
}

bool DataTable::HasIndependentColumnSelected() const {
  for (ULONG c = 1; c <= qemGetNumIndepVars(); ++c)
    if (IsColumnSelected(c)) return true;
  return false;
}

// Columns come in the order independent, class, dependent: with 3 independent variables and 1
// class variable, column 4 is the class column and the dependent ones start at 5.
bool DataTable::HasClassColumnSelected() const {
  ULONG x = qemGetNumIndepVars();
  for (ULONG c = x + 1; c <= x + qemGetNumClassVars(); ++c)
    if (IsColumnSelected(c)) return true;
  return false;
}

bool DataTable::HasDependentColumnSelected() const {
  ULONG first = qemGetNumIndepVars() + qemGetNumClassVars() + 1;
  for (ULONG c = first; c <= first + qemGetNumDepVars() - 1; ++c)
    if (IsColumnSelected(c)) return true;
  return false;
}

// One cell in its present state; the cursor cell keeps its frame.
void DataTable::repaintCell(MvDC* dc, ULONG row, ULONG column) {
  // A null dc means a change of state without drawing.
  if (!dc || !expanded_ || row == 0 || column == 0 || !IsCellShown(row, column)) return;
  if (IsCellSelected(row, column)) {
    DrawCellSelected(*dc, row, column);
    return;
  }
  DrawCell(*dc, row, column);
  if (row == cursorRow_ && column == cursorCol_) DrawSelectionBorder(*dc, row, column, false);
}

// Called after the cursor has moved, to draw its former cell as an ordinary selected one; a cell
// no longer selected is left alone.
void DataTable::repaintOldCursor(MvDC* dc, ULONG row, ULONG column) {
  if (dc && expanded_ && row && column && IsCellShown(row, column) && IsCellSelected(row, column))
    DrawCellSelected(*dc, row, column);
}

void DataTable::drawCursorAt(MvDC* dc) {
  if (!dc || !expanded_) return;
  if (cursorRow_ && cursorCol_ && IsCellShown(cursorRow_, cursorCol_)) FillCellBackground(*dc, cursorRow_, cursorCol_);
  DrawCursor(*dc);
}

// Adds a one-cell block for the new position without clearing earlier ranges, so a plain move
// needs ClearSelection first. The cursor is then the fixed corner from which the extensions grow.
void DataTable::SetCursor(MvDC* dc, ULONG row, ULONG column) {
  appendRange(i32(column), i32(row), i32(column), i32(row), 3);
  ULONG oldRow = cursorRow_, oldCol = cursorCol_;
  cursorRow_ = row;
  cursorCol_ = column;
  repaintOldCursor(dc, oldRow, oldCol);
  drawCursorAt(dc);
}

void DataTable::ClearSelection(MvDC* dc, bool broadcast) {
  bool whole = false;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) whole = whole || rangeOf(n)->kind == 4;
  // With the whole table selected, one invalidation repaints the grid, so the clearing calls get
  // no dc and skip drawing cell by cell.
  if (whole) {
    allSelected_ = false;
    if (dc && dc->GetHWND()) InvalidateRect(dc->GetHWND(), &rect_, FALSE);
  } else {
    EraseBlocks(dc);
  }
  ClearColumnSelection(whole ? nullptr : dc, broadcast);
  ClearRowSelection(whole ? nullptr : dc, broadcast);
  // Comes last because the steps before it walk the list and find the cells to repaint in it.
  ranges_->Clear();
}

void DataTable::EraseBlocks(MvDC* dc) {
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    TableRange& r = *rangeOf(n);
    if (r.kind != 3 && (r.kind != 4 || !dc)) continue;
    TableRange old = r;
    // The range is emptied before its cells are repainted, otherwise repaintCell would still find
    // them selected. The copy gives the cells, cut to the view: a block of rows 2 to 50 with rows
    // 10 to 30 visible repaints 10 to 30.
    r.firstCol = r.firstRow = r.lastCol = r.lastRow = 0;
    if (!dc || !expanded_) continue;
    ULONG r0 = std::max<ULONG>(std::max<int64_t>(old.firstRow, 1), firstRow_);
    ULONG r1 = std::min<ULONG>(std::max<int64_t>(old.lastRow, 0), lastRow_);
    ULONG c0 = std::max<ULONG>(std::max<int64_t>(old.firstCol, 1), firstCol_);
    ULONG c1 = std::min<ULONG>(std::max<int64_t>(old.lastCol, 0), lastCol_);
    for (ULONG row = r0; row <= r1; ++row)
      for (ULONG col = c0; col <= c1; ++col) repaintCell(dc, row, col);
  }
}

void DataTable::SelectAll(MvDC* dc) {
  TableRange* r = appendRange(0, 0, 0, 0, 4);
  ULONG oldRow = cursorRow_, oldCol = cursorCol_;
  cursorRow_ = firstRow_;
  cursorCol_ = firstCol_;
  ULONG cols = Columns(), rows = Rows();
  *r = TableRange{1, 1, i32(cols), i32(rows), 4};
  if (rowSel_->NumBits()) rowSel_->SetAll();
  if (colSel_->NumBits()) colSel_->SetAll();
  rowSetCount_ = rowSel_->NumBits();
  colSetCount_ = colSel_->NumBits();
  allSelected_ = true;
  repaintOldCursor(dc, oldRow, oldCol);
  drawCursorAt(dc);
  if (dc && expanded_ && dc->GetHWND()) InvalidateRect(dc->GetHWND(), &rect_, FALSE);
  extFirstCol_ = 1;
  extLastCol_ = cols;
  extFirstRow_ = 1;
  extLastRow_ = rows;
}

void DataTable::SelectAllQuiet() {
  appendRange(0, 0, i32(Columns()), i32(Rows()), 4);
  if (rowSel_->NumBits()) rowSel_->SetAll();
  if (colSel_->NumBits()) colSel_->SetAll();
  rowSetCount_ = rowSel_->NumBits();
  colSetCount_ = colSel_->NumBits();
  cursorRow_ = cursorCol_ = 0;
  allSelected_ = true;
}

// Turns the current range into the whole-table range, adding one just when there is none, and
// leaves the cursor alone, unlike SelectAll.
void DataTable::MarkAllSelected() {
  TableRange* r = CurrentRange();
  if (!r) r = appendRange(0, 0, 0, 0, 4);
  *r = TableRange{0, 0, i32(Columns()), i32(Rows()), 4};
  if (rowSel_->NumBits()) rowSel_->SetAll();
  if (colSel_->NumBits()) colSel_->SetAll();
  rowSetCount_ = rowSel_->NumBits();
  colSetCount_ = colSel_->NumBits();
  allSelected_ = true;
}

// The range is filled in before SelectColumn runs, because a column beyond the bitmap counts as
// selected through its range. The span then starts as this one column, ready for ExtendColumns.
void DataTable::SelectColumnHeader(MvDC* dc, ULONG column) {
  TableRange* r = appendRange(0, 0, 0, 0, 1);
  ULONG oldRow = cursorRow_, oldCol = cursorCol_;
  cursorRow_ = firstRow_;
  cursorCol_ = column;
  *r = TableRange{i32(column), 1, i32(column), i32(Rows()), 1};
  repaintOldCursor(dc, oldRow, oldCol);
  drawCursorAt(dc);
  SelectColumn(dc, column);
  extFirstCol_ = extLastCol_ = column;
}

void DataTable::SelectRowHeader(MvDC* dc, ULONG row) {
  TableRange* r = appendRange(0, 0, 0, 0, 2);
  ULONG oldRow = cursorRow_, oldCol = cursorCol_;
  cursorRow_ = row;
  cursorCol_ = firstCol_;
  *r = TableRange{1, i32(row), i32(Columns()), i32(row), 2};
  repaintOldCursor(dc, oldRow, oldCol);
  drawCursorAt(dc);
  SelectRow(dc, row);
  extFirstRow_ = extLastRow_ = row;
}

// Selecting lines singly can end with the whole table selected: with 3 rows and 4 columns, counts
// of 3 and 4 turn the current range into kind 4. Just the corner is invalidated, since the cells
// were drawn as their lines were selected. A table with an empty axis does not qualify.
void DataTable::checkAllSelected(MvDC* dc) {
  ULONG rows = rowSel_->NumBits(), cols = colSel_->NumBits();
  if (allSelected_ || !rows || !cols || rowSetCount_ != rows || colSetCount_ != cols) return;
  MarkAllSelected();
  if (dc && dc->GetHWND()) InvalidateRect(dc->GetHWND(), &corner_, FALSE);
}

void DataTable::SelectColumn(MvDC* dc, ULONG column) {
  // The bit is tested first so that selecting a column twice counts it once. No range is added
  // here; callers such as extendSpan keep the ranges themselves.
  if (column >= 1 && column <= colSel_->NumBits() && !colSel_->TestBit(column)) {
    colSel_->SetBit(column, true);
    ++colSetCount_;
  }
  if (dc && expanded_ && IsColumnSelected(column) && IsCellShown(0, column)) {
    for (ULONG row = firstRow_; row <= lastRow_; ++row) repaintCell(dc, row, column);
    if (showsColumnHeader()) DrawColumnHeaderSelected(*dc, column);
  }
  checkAllSelected(dc);
}

void DataTable::SelectRow(MvDC* dc, ULONG row) {
  if (row >= 1 && row <= rowSel_->NumBits() && !rowSel_->TestBit(row)) {
    rowSel_->SetBit(row, true);
    ++rowSetCount_;
  }
  if (dc && expanded_ && IsRowSelected(row) && IsCellShown(row, 0)) {
    for (ULONG col = firstCol_; col <= lastCol_; ++col) repaintCell(dc, row, col);
    if (showsRowHeader()) DrawRowHeaderSelected(*dc, row);
  }
  checkAllSelected(dc);
}

// A bit that is already clear leaves the count alone, but the column is still repainted, which
// ClearColumnSelection relies on after clearing the bitmap.
void DataTable::DeselectColumn(MvDC* dc, ULONG column) {
  if (column >= 1 && column <= colSel_->NumBits() && colSel_->TestBit(column)) {
    colSel_->ClearBit(column);
    --colSetCount_;
    if (allSelected_ && dc && dc->GetHWND()) InvalidateRect(dc->GetHWND(), &corner_, FALSE);
    allSelected_ = false;
  }
  if (!dc || !expanded_ || !IsCellShown(0, column)) return;
  for (ULONG row = firstRow_; row <= lastRow_; ++row) {
    // A cell can stay selected through its row or a block, and then keeps its look. For the others
    // the borders of selected neighbours are redrawn, since repainting the cell can cover them.
    if (IsCellSelected(row, column)) continue;
    repaintCell(dc, row, column);
    RedrawSelectedNeighbours(*dc, row, column);
  }
  if (showsColumnHeader()) DrawColumnHeader(*dc, column);
}

void DataTable::DeselectRow(MvDC* dc, ULONG row) {
  if (row >= 1 && row <= rowSel_->NumBits() && rowSel_->TestBit(row)) {
    rowSel_->ClearBit(row);
    --rowSetCount_;
    if (allSelected_ && dc && dc->GetHWND()) InvalidateRect(dc->GetHWND(), &corner_, FALSE);
    allSelected_ = false;
  }
  if (!dc || !expanded_ || !IsCellShown(row, 0)) return;
  for (ULONG col = firstCol_; col <= lastCol_; ++col) {
    if (IsCellSelected(row, col)) continue;
    repaintCell(dc, row, col);
    RedrawSelectedNeighbours(*dc, row, col);
  }
  if (showsRowHeader()) DrawRowHeader(*dc, row);
}

// The visible selected columns are repainted from the bitmap, which holds every column a range
// or a Ctrl-click selected.
void DataTable::ClearColumnSelection(MvDC* dc, bool broadcast) {
  std::vector<ULONG> shown;
  for (ULONG c = firstCol_; dc && c <= std::min<ULONG>(lastCol_, colSel_->NumBits()); ++c)
    if (colSel_->TestBit(c)) shown.push_back(c);
  colSel_->ClearAll();
  colSetCount_ = 0;
  for (ListNode* n = ranges_->FirstListNode(); n;) {
    ListNode* next = n->NxtNode();
    if (rangeOf(n)->kind == 1) ranges_->DeleteNode(n);
    n = next;
  }
  // By now the bits and the column ranges are gone, so DeselectColumn works here as a repaint and
  // does not lower the count, which is already 0.
  for (ULONG c : shown) DeselectColumn(dc, c);
  extFirstCol_ = extLastCol_ = 0;
  if (broadcast) BroadcastSelection(1, false);
}

void DataTable::ClearRowSelection(MvDC* dc, bool broadcast) {
  std::vector<ULONG> shown;
  for (ULONG r = firstRow_; dc && r <= std::min<ULONG>(lastRow_, rowSel_->NumBits()); ++r)
    if (rowSel_->TestBit(r)) shown.push_back(r);
  rowSel_->ClearAll();
  rowSetCount_ = 0;
  for (ListNode* n = ranges_->FirstListNode(); n;) {
    ListNode* next = n->NxtNode();
    if (rangeOf(n)->kind == 2) ranges_->DeleteNode(n);
    n = next;
  }
  for (ULONG r : shown) DeselectRow(dc, r);
  extFirstRow_ = extLastRow_ = 0;
  if (broadcast) BroadcastSelection(0, false);
}

// Moves the free end of a span of lines to end, and selects or deselects just the lines between
// the old and new ends. The span lives in the ext fields, its fixed point is the cursor, and the
// current range follows it.
void DataTable::extendSpan(MvDC* dc, ULONG end, bool columns) {
  end = std::max<ULONG>(end, 1);
  ULONG anchor = columns ? cursorCol_ : cursorRow_;
  ULONG& lo = columns ? extFirstCol_ : extFirstRow_;
  ULONG& hi = columns ? extLastCol_ : extLastRow_;
  TableRange* r = CurrentRange();
  auto select = [&](ULONG i) { columns ? SelectColumn(dc, i) : SelectRow(dc, i); };
  auto deselect = [&](ULONG i) { columns ? DeselectColumn(dc, i) : DeselectRow(dc, i); };
  auto setSpan = [&](ULONG a, ULONG b) {
    if (!r) return;
    (columns ? r->firstCol : r->firstRow) = i32(a);
    (columns ? r->lastCol : r->lastRow) = i32(b);
  };
  // With the cursor at one end, the span is rebuilt between cursor and end, so it can shrink or
  // turn over: cursor 5, span 5 to 8 and end 3 deselects 8, 7 and 6, then selects 4 and 3. With
  // the cursor elsewhere the span can grow but not shrink.
  if (anchor == lo || anchor == hi) {
    ULONG newLo = std::min(anchor, end), newHi = std::max(anchor, end);
    // The range changes first, as lines beyond the bitmaps take their state from it when
    // repainted.
    setSpan(newLo, newHi);
    for (ULONG i = hi; i > newHi && i >= lo; --i) deselect(i);
    for (ULONG i = lo; i < newLo && i <= hi; ++i) deselect(i);
    for (ULONG i = hi + 1; i <= newHi; ++i) select(i);
    // The comparison uses i before lowering it, so with lo 5 and newLo 3 the loop visits 4 and 3
    // and stops there.
    for (ULONG i = lo; i-- > newLo;) select(i);
    lo = newLo;
    hi = newHi;
  } else if (end > hi) {
    setSpan(lo, end);
    for (ULONG i = hi + 1; i <= end; ++i) select(i);
    hi = end;
  } else if (end < lo) {
    setSpan(end, hi);
    for (ULONG i = lo; i-- > end;) select(i);
    lo = end;
  }
}

void DataTable::ExtendColumns(MvDC* dc, ULONG end) { extendSpan(dc, end, true); }

void DataTable::ExtendRows(MvDC* dc, ULONG end) { extendSpan(dc, end, false); }

void DataTable::ExtendColumnsRight(MvDC* dc) {
  // The far end is the one away from the cursor. With cursor 5 and span 5 to 7 it is 7, and the
  // span grows to 8; with span 3 to 5 it is 3, and moving right shrinks the span to 4 to 5.
  ULONG farEnd = extLastCol_ != cursorCol_ ? extLastCol_ : extFirstCol_;
  ULONG end = farEnd + 1;
  // Scrolls by one column before the extension, so that the new column is in view when it is
  // drawn.
  if (end > lastCol_) dc ? ScrollColumnsTo(*dc, firstCol_ + 1) : SetFirstColumn(firstCol_ + 1);
  ExtendColumns(dc, end);
}

void DataTable::ExtendColumnsLeft(MvDC* dc) {
  ULONG farEnd = extLastCol_ != cursorCol_ ? extLastCol_ : extFirstCol_;
  // Stops at 1; the subtraction is unsigned, and 0 is the header.
  ULONG end = farEnd > 1 ? farEnd - 1 : 1;
  if (end < firstCol_) dc ? ScrollColumnsTo(*dc, firstCol_ - 1) : SetFirstColumn(firstCol_ - 1);
  ExtendColumns(dc, end);
}

void DataTable::ExtendRowsDown(MvDC* dc) {
  ULONG farEnd = extLastRow_ != cursorRow_ ? extLastRow_ : extFirstRow_;
  ULONG end = farEnd + 1;
  if (end > lastRow_) dc ? ScrollRowsTo(*dc, firstRow_ + 1) : SetFirstRow(firstRow_ + 1);
  ExtendRows(dc, end);
}

void DataTable::ExtendRowsUp(MvDC* dc) {
  ULONG farEnd = extLastRow_ != cursorRow_ ? extLastRow_ : extFirstRow_;
  ULONG end = farEnd > 1 ? farEnd - 1 : 1;
  if (end < firstRow_) dc ? ScrollRowsTo(*dc, firstRow_ - 1) : SetFirstRow(firstRow_ - 1);
  ExtendRows(dc, end);
}

// The block spans the cursor and the new corner; exactly the cells whose state changed are
// repainted, those left with the borders of their selected neighbours.
void DataTable::ExtendBlock(MvDC* dc, ULONG row, ULONG column) {
  TableRange* r = CurrentRange();
  if (!r) return;
  row = std::max<ULONG>(row, 1);
  column = std::max<ULONG>(column, 1);
  TableRange old = *r;
  *r = TableRange{i32(std::min(column, cursorCol_)), i32(std::min(row, cursorRow_)), i32(std::max(column, cursorCol_)),
                  i32(std::max(row, cursorRow_)), 3};
  if (!dc || !expanded_) return;
  // The search covers the union of the old and new blocks, cut to the view. With the cursor at row
  // 4, column 4, a block reaching 6, 6 and a new corner at 5, 7, three cells of row 6 leave and
  // two of column 7 join, and these five are repainted.
  int64_t r0 = std::max<int64_t>({std::min(old.firstRow, r->firstRow), 1, int64_t(firstRow_)});
  int64_t r1 = std::min<int64_t>(std::max(old.lastRow, r->lastRow), lastRow_);
  int64_t c0 = std::max<int64_t>({std::min(old.firstCol, r->firstCol), 1, int64_t(firstCol_)});
  int64_t c1 = std::min<int64_t>(std::max(old.lastCol, r->lastCol), lastCol_);
  std::vector<std::pair<ULONG, ULONG>> left;
  for (int64_t y = r0; y <= r1; ++y)
    for (int64_t x = c0; x <= c1; ++x) {
      ULONG yr = ULONG(y), xc = ULONG(x);
      bool was = covers(old, yr, xc), is = covers(*r, yr, xc);
      if (was == is) continue;
      repaintCell(dc, yr, xc);
      if (was) left.emplace_back(yr, xc);
    }
  // Done after the whole sweep, because a later repaintCell could draw over a border restored
  // earlier.
  for (auto [y, x] : left) RedrawSelectedNeighbours(*dc, y, x);
  if (IsCellShown(cursorRow_, cursorCol_)) DrawSelectionBorder(*dc, cursorRow_, cursorCol_, false);
}

void DataTable::ExtendBlockToRow(MvDC* dc, ULONG row) {
  TableRange* r = CurrentRange();
  if (!r) return;
  ULONG farCol = ULONG(r->lastCol) != cursorCol_ ? ULONG(r->lastCol) : ULONG(r->firstCol);
  ExtendBlock(dc, row, farCol);
}

void DataTable::ExtendBlockToColumn(MvDC* dc, ULONG column) {
  TableRange* r = CurrentRange();
  if (!r) return;
  ULONG farRow = ULONG(r->lastRow) != cursorRow_ ? ULONG(r->lastRow) : ULONG(r->firstRow);
  ExtendBlock(dc, farRow, column);
}

void DataTable::ExtendBlockDown(MvDC* dc) {
  TableRange* r = CurrentRange();
  if (!r) return;
  // The same rule as for spans: with the cursor at row 8 and a block of rows 5 to 8, the far end
  // is 5, and moving down shrinks the block to 6 to 8.
  ULONG farEnd = ULONG(r->lastRow) != cursorRow_ ? ULONG(r->lastRow) : ULONG(r->firstRow);
  if (farEnd + 1 > lastRow_) dc ? ScrollRowsTo(*dc, firstRow_ + 1) : SetFirstRow(firstRow_ + 1);
  ExtendBlockToRow(dc, farEnd + 1);
}

void DataTable::ExtendBlockUp(MvDC* dc) {
  TableRange* r = CurrentRange();
  if (!r) return;
  ULONG farEnd = ULONG(r->lastRow) != cursorRow_ ? ULONG(r->lastRow) : ULONG(r->firstRow);
  ULONG end = farEnd > 1 ? farEnd - 1 : 1;
  if (end < firstRow_) dc ? ScrollRowsTo(*dc, firstRow_ - 1) : SetFirstRow(firstRow_ - 1);
  ExtendBlockToRow(dc, end);
}

void DataTable::ExtendBlockRight(MvDC* dc) {
  TableRange* r = CurrentRange();
  if (!r) return;
  ULONG farEnd = ULONG(r->lastCol) != cursorCol_ ? ULONG(r->lastCol) : ULONG(r->firstCol);
  if (farEnd + 1 > lastCol_) dc ? ScrollColumnsTo(*dc, firstCol_ + 1) : SetFirstColumn(firstCol_ + 1);
  ExtendBlockToColumn(dc, farEnd + 1);
}

void DataTable::ExtendBlockLeft(MvDC* dc) {
  TableRange* r = CurrentRange();
  if (!r) return;
  ULONG farEnd = ULONG(r->lastCol) != cursorCol_ ? ULONG(r->lastCol) : ULONG(r->firstCol);
  // With the far end at column 1 the end stays at 1, and ExtendBlock then finds no changed cell.
  ULONG end = farEnd > 1 ? farEnd - 1 : 1;
  if (end < firstCol_) dc ? ScrollColumnsTo(*dc, firstCol_ - 1) : SetFirstColumn(firstCol_ - 1);
  ExtendBlockToColumn(dc, end);
}

// A range of that one index goes; one starting or ending there is trimmed; one holding it
// inside is cut before it and the rest appended as a range of its own.
void DataTable::removeFromRanges(ULONG index, bool columns) {
  int32_t kind = columns ? 1 : 2, at = i32(index);
  // The last node is noted at the start because cut-off remainders are appended behind it; the
  // walk ends there and does not visit them.
  ListNode* last = ranges_->LastListNode();
  for (ListNode* n = ranges_->FirstListNode(); n;) {
    ListNode* next = n == last ? nullptr : n->NxtNode();
    TableRange& r = *rangeOf(n);
    int32_t& lo = columns ? r.firstCol : r.firstRow;
    int32_t& hi = columns ? r.lastCol : r.lastRow;
    if (r.kind == kind && lo <= at && at <= hi) {
      if (lo == at && hi == at) {
        ranges_->DeleteNode(n);
      } else if (lo == at) {
        ++lo;
      } else if (hi == at) {
        --hi;
      } else {
        // Copied before the trim: removing 5 from 2 to 9 leaves 2 to 4 here and appends 6 to 9.
        TableRange rest = r;
        (columns ? rest.firstCol : rest.firstRow) = at + 1;
        hi = at - 1;
        appendRange(rest.firstCol, rest.firstRow, rest.lastCol, rest.lastRow, rest.kind);
      }
    }
    n = next;
  }
}

void DataTable::ToggleRow(MvDC* dc, ULONG row, bool broadcast) {
  // The ranges change before the bit, so that DeselectRow, when it repaints, no longer meets the
  // row in a range of rows.
  removeFromRanges(row, false);
  DeselectRow(dc, row);
  ULONG oldRow = cursorRow_, oldCol = cursorCol_;
  cursorRow_ = row;
  cursorCol_ = firstCol_;
  repaintOldCursor(dc, oldRow, oldCol);
  drawCursorAt(dc);
  // Taking out the last range can leave the list with no current one; a one-cell block at the
  // cursor gives later extensions something to resize.
  if (!CurrentRange()) SetCursor(dc, cursorRow_, cursorCol_);
  if (broadcast) BroadcastSelection(0, false);
}

void DataTable::ToggleColumn(MvDC* dc, ULONG column) {
  removeFromRanges(column, true);
  DeselectColumn(dc, column);
  ULONG oldRow = cursorRow_, oldCol = cursorCol_;
  cursorRow_ = firstRow_;
  cursorCol_ = column;
  repaintOldCursor(dc, oldRow, oldCol);
  drawCursorAt(dc);
  if (!CurrentRange()) SetCursor(dc, cursorRow_, cursorCol_);
  BroadcastSelection(1, false);
}

void DataTable::BroadcastSelection(ULONG which, bool merge) {
  MvName* name = which ? colSelName_ : rowSelName_;
  if (!name || !name->Text()) return;
  LabelNamesType type = which ? colType_ : rowType_;
  // For samples and variables the stored set is sized by the workspace's number of them, not by
  // the lines shown, and the map carries the table's lines back to their places in it.
  ULONG n = type == LNT_Samples     ? qemGetNumSamples()
            : type == LNT_Variables ? qemGetNumVariables()
                                    : (which ? Columns() : Rows());
  auto* out = new DataBitmap(n, false, 1);
  out->AddRef();
  CopyBackThroughMap(which ? colSel_ : rowSel_, which ? colMap_ : rowMap_, out);
  // Holding Ctrl adds the stored selection to the new one, unless merge_ is false; a broadcast
  // that gets this far sets it again, so a false merge_ holds back the merging once.
  if (merge && GetKeyState(VK_CONTROL) < 0 && merge_)
    if (auto* stored = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name->Text()))) out->Merge(stored);
  merge_ = true;
  qemSSMUnmarshalledSelSet(name->Text(), out);
  out->Release();
  BroadcastPacket packet;
  packet.SetText(name->Text());
  ownBroadcast_ = true;
  qemCSMBroadcast("SelChange", &packet);
  ownBroadcast_ = false;
  allowedSorts_ = 1;
  if (which) qemACUpdateDisplay();
}

void DataTable::RebuildRanges() {
  if (!ranges_) ranges_ = new List;
  ranges_->Clear();
  auto fromSet = [&](MvName* name, const TableIndexMap& map, bool columns) {
    auto* set = name ? dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name->Text())) : nullptr;
    if (!set || set->TotalSet() == 0) return;
    DataBitmap bits(map.Count(set->NumBits()), false, 1);
    CopyThroughMap(&bits, map, set);
    for (ULONG i = 1; i <= bits.NumBits(); ++i) {
      if (!bits.TestBit(i)) continue;
      // Neighbouring set bits make one range: bits 2, 3, 4 and 7 give 2 to 4 and 7 to 7.
      ULONG j = i;
      while (j < bits.NumBits() && bits.TestBit(j + 1)) ++j;
      columns ? appendRange(i32(i), 1, i32(j), i32(Rows()), 1) : appendRange(1, i32(i), i32(Columns()), i32(j), 2);
      i = j;
    }
  };
  // Columns come first, so the cursor goes to the first run of selected columns when there is one,
  // and otherwise to the first run of rows.
  fromSet(colSelName_, colMap_, true);
  fromSet(rowSelName_, rowMap_, false);
  if (TableRange* first = static_cast<TableRange*>(ranges_->FirstListNode() ? ranges_->FirstListNode()->Content() : nullptr)) {
    cursorRow_ = ULONG(std::max(first->firstRow, 0));
    cursorCol_ = ULONG(std::max(first->firstCol, 0));
  } else {
    appendRange(1, 1, 1, 1, 3);
  }
  // The ranges come from the stored sets; the bitmaps themselves are not changed here, just
  // counted again.
  recountSelection();
}

bool DataTable::rangesFromBitmap(DataBitmap* bits, bool columns) {
  recountSelection();
  // When both the table's bitmap and the given one are full, no ranges are added and the result is
  // false. True does not promise a range: a bitmap with no bit set also gives it.
  if (!bits || (full(columns ? rowSel_ : colSel_) && full(bits))) return false;
  ULONG count = columns ? Columns() : Rows();
  TableRange* last = nullptr;
  for (ULONG i = 1; i <= count && i <= bits->NumBits(); ++i) {
    if (!bits->TestBit(i)) continue;
    ULONG j = i;
    while (j < count && j < bits->NumBits() && bits->TestBit(j + 1)) ++j;
    last = columns ? appendRange(i32(i), 1, i32(j), i32(Rows()), 1) : appendRange(1, i32(i), i32(Columns()), i32(j), 2);
    i = j;
  }
  // The cursor goes to the start of the last run, unlike RebuildRanges, which takes the first
  // range.
  if (last) {
    cursorRow_ = ULONG(last->firstRow);
    cursorCol_ = ULONG(last->firstCol);
  }
  return true;
}

bool DataTable::RowRangesFromBitmap(DataBitmap* bits) { return rangesFromBitmap(bits, false); }

bool DataTable::ColumnRangesFromBitmap(DataBitmap* bits) { return rangesFromBitmap(bits, true); }

void DataTable::RedrawSelectedNeighbours(MvDC& dc, ULONG row, ULONG column) {
  // For a cell in row or column 1 the neighbour before it has index 0 and is passed over as a
  // header.
  const ULONG around[4][2] = {{row - 1, column}, {row + 1, column}, {row, column - 1}, {row, column + 1}};
  for (const auto& n : around)
    if (n[0] >= 1 && n[1] >= 1 && IsCellShown(n[0], n[1]) && IsCellSelected(n[0], n[1]))
      DrawSelectionBorder(dc, n[0], n[1], false);
}
