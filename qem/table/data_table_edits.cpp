// The grid's structural edits: clearing cells, inserting and deleting whole rows and columns,
// sorting, and moving columns between the X, class and Y blocks. The grid never changes the main
// data's shape itself: it broadcasts a mapping and the data manager's receptors carry it out.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "grafon/windows/message_box.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/library/library_functions.h"
#include "qem/table/data_table.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/broadcast.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/rule_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/list.h"
#include "velmar/containers/mapping.h"

namespace {

constexpr unsigned kStopStyle = 16;
constexpr unsigned kQuestionStyle = 36;
constexpr ULONG kRefusalCaption = 10201;

}  // namespace

// Only an explicit yes counts as consent; every other return value of the box is taken as a
// refusal. The flag goes up before the call, so it is already set while the box is open.
bool DataTable::askYesNo(const char* text) {
  boxShown_ = true;
  return MvhlMessageBox(qemLangStr(kEditCaption), text, kQuestionStyle) == IDYES;
}

void DataTable::showStop(const char* text) {
  boxShown_ = true;
  MvhlMessageBox(qemLangStr(kRefusalCaption), text, kStopStyle);
}

void DataTable::showStopText(ULONG number) { showStop(qemLangStr(number)); }

// The permission to write one range: a range of names asks the name-edit rule and the prompt;
// any other range asks whether its cells may be edited.
bool DataTable::confirmRangeEdit(const TableRange& r) {
  // The rectangle holds table indices, not pixels: left and right are columns, top and bottom are
  // rows, and both ends are included.
  RECT cells{r.firstCol, r.firstRow, r.lastCol, r.lastRow};
  // Names lie in row 0 and column 0, so a range counts as names only when it stays entirely inside
  // one of them. Columns 2 to 4 of row 0 take this branch; columns 2 to 4 from row 0 down to row 9
  // do not.
  if ((r.firstRow == 0 && r.lastRow == 0) || (r.firstCol == 0 && r.lastCol == 0)) {
    // With false the rule is only asked; the same call with true carries the invalidation out and
    // is made only after the user has agreed.
    if (!qemFindAlgResInvalidatedByNameEdit(cells, false)) return true;
    if (!AskInvalidation()) return false;
    qemFindAlgResInvalidatedByNameEdit(cells, true);
    return true;
  }
  return qemOkToEdit(cells);
}

// Every range is written, so every range is asked.
bool DataTable::confirmRangesEdit() {
  // The first refusal ends the loop and refuses the whole edit. With no ranges the loop does not
  // run and the answer is yes.
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode())
    if (!confirmRangeEdit(*static_cast<TableRange*>(n->Content()))) return false;
  return true;
}

// One prompt covers the whole list of cells. The search stops at the first cell whose edit would
// invalidate a result, and without such a cell nothing is asked.
bool DataTable::confirmMissingCells(const std::vector<POINT>& cells) {
  auto rectOf = [](const POINT& p) { return RECT{p.x, p.y, p.x, p.y}; };
  auto hit = std::find_if(cells.begin(), cells.end(),
                          [&](const POINT& p) { return qemFindAlgResInvalidatedByDataEdit(rectOf(p), false); });
  if (hit == cells.end()) return true;
  if (!AskInvalidation()) return false;
  // The cells before the hit were already found to affect nothing, so the second pass starts at
  // the hit. With five cells and a hit on the third, cells three to five are passed on.
  for (auto p = hit; p != cells.end(); ++p) qemFindAlgResInvalidatedByDataEdit(rectOf(*p), true);
  return true;
}

namespace {

constexpr ULONG kResultRemoval = 10128;
constexpr ULONG kAlreadyInBlock = 10189;
constexpr ULONG kColumnsApart = 10215;
constexpr ULONG kAcrossBlocks = 10216;
constexpr ULONG kNoColumns = 10217;
constexpr ULONG kWholeTable = 10218;
constexpr ULONG kClassChange = 10272;
constexpr ULONG kTooFewColumns = 10273;
constexpr ULONG kTooFewRows = 10274;
constexpr ULONG kRowsApart = 10275;

const TableRange& rangeAt(ListNode* n) { return *static_cast<TableRange*>(n->Content()); }

// The reference taken here keeps the map alive while the receptors work through it, even if one of
// them takes and drops its own. The callers pass a newly made map and do not use it after this
// call.
void broadcast(BROADCAST_VERB verb, Mapping* map) {
  map->AddRef();
  qemCBFBroadcast(verb, map);
  map->Release();
}

// The first and last set bit; false unless the set bits form one run.
bool contiguous(DataBitmap* bits, ULONG& first, ULONG& last) {
  ULONG set = bits->TotalSet();
  first = bits->FirstSetBit(1);
  last = bits->LastSetBit(~0u);
  // A gap makes the span longer than the count: bits 3, 4 and 6 give a count of 3 but a span of 4,
  // so the answer is false. The test for a nonzero count comes first, because without set bits the
  // two positions mean nothing. Both outputs are written even when the answer is false.
  return set && last >= first && set == last - first + 1;
}

}  // namespace

// The insertion mapping: in front of every run of selected entries as many new entries as the
// run is long; an entry moves by the lengths of the runs that begin at or before it.
Mapping* DataTable::InsertionMapping(DataBitmap* bits) {
  ULONG n = bits->NumBits();
  auto* map = new Mapping(n, nullptr, 1);
  ULONG shift = 0;
  for (ULONG i = 1; i <= n; ++i) {
    // Only the first bit of a run adds to the shift. With five entries and 2, 3 and 5 selected,
    // entry 1 stays, 2 to 4 go to 4, 5 and 6, and 5 goes to 8, which leaves places 2, 3 and 7 free
    // for the new entries.
    if (bits->TestBit(i) && (i == 1 || !bits->TestBit(i - 1))) {
      // The scan stops at n + 1 at the latest, so k - i is the length of the run even when it
      // reaches the last entry.
      ULONG k = i;
      while (k <= n && bits->TestBit(k)) ++k;
      shift += k - i;
    }
    (*map)[i] = i + shift;
  }
  return map;
}

// Deleted entries are marked with the all-ones value and the survivors are numbered on without
// gaps. With five entries and 2 and 4 deleted, the map reads 1, deleted, 2, deleted, 3.
Mapping* DataTable::DeletionMapping(DataBitmap* bits) {
  ULONG n = bits->NumBits();
  auto* map = new Mapping(n, nullptr, 1);
  ULONG next = 1;
  for (ULONG i = 1; i <= n; ++i) (*map)[i] = bits->TestBit(i) ? static_cast<ULONG>(-1) : next++;
  return map;
}

// The numbers follow the order of the blocks in the table: 1 for X, 2 for class, 3 for Y, and 0
// for a column that belongs to none of them.
ULONG DataTable::blockOf(ULONG column) const {
  if (IsIndependentColumn(column)) return 1;
  if (IsClassColumn(column)) return 2;
  return IsDependentColumn(column) ? 3 : 0;
}

// Comparing the two ends is enough because the blocks lie one after another: if both ends are in
// one block, so is everything between them. The refusal is shown here, so callers just return.
bool DataTable::blockCheck(ULONG first, ULONG last) {
  if (blockOf(first) == blockOf(last)) return true;
  showStopText(kAcrossBlocks);
  return false;
}

// True means the caller may go on, either because there were no results or because the user agreed
// to lose them. The charts are closed while the results they draw on still exist.
bool DataTable::askResultRemoval() {
  if (!qemAlgResultsExist()) return true;
  if (!askYesNo(qemLangStr(kResultRemoval))) return false;
  qemCloseChartsWithAlgResults(nullptr);
  qemRemoveAllAlgResults();
  return true;
}

void DataTable::Clear(MvDC& dc) {
  ListNode* head = ranges_->FirstListNode();
  if (!head) return;
  // All ranges are compared with the first one before anything is asked or changed, so a mixed
  // selection leaves the table as it was.
  for (ListNode* n = head->NxtNode(); n; n = n->NxtNode())
    if (rangeAt(n).kind != rangeAt(head).kind) {
      showStop("Selections for Clear must all be of the same type.");
      return;
    }
  auto dataRect = [](const TableRange& r) { return RECT{r.firstCol, r.firstRow, r.lastCol, r.lastRow}; };
  // Whole rows take their names from column 0 and whole columns from row 0, so the rectangle is
  // widened to include them.
  auto nameRect = [](const TableRange& r) {
    return RECT{r.kind == 2 ? 0 : r.firstCol, r.kind == 1 ? 0 : r.firstRow, r.lastCol, r.lastRow};
  };
  bool data = false, names = false;
  // These two loops only find out whether a prompt is needed, so they stop at the first hit. The
  // invalidation itself runs over all ranges further down, after the user has agreed.
  for (ListNode* n = head; n && !data; n = n->NxtNode()) data = qemFindAlgResInvalidatedByDataEdit(dataRect(rangeAt(n)), false);
  for (ListNode* n = head; n && !names; n = n->NxtNode())
    names = qemFindAlgResInvalidatedByNameEdit(nameRect(rangeAt(n)), false);
  if ((data || names) && !AskInvalidation()) return;
  // Starting at 1 keeps the span handed on below from being empty, even when only the names in
  // column 0 are selected. Whole rows touch every column, so they widen it to the full table.
  ULONG widest = 1;
  for (ListNode* n = head; n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (data) qemFindAlgResInvalidatedByDataEdit(dataRect(r), true);
    if (names) qemFindAlgResInvalidatedByNameEdit(nameRect(r), true);
    widest = std::max<ULONG>(widest, r.kind == 2 ? Columns() : ULONG(std::max(r.lastCol, 0)));
  }
  qemACInactivateInRange(1, widest);
  for (ListNode* n = head; n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    // Negative starts are raised to 0 and the ends are cut to the present size, so the reset stays
    // within the names and cells that exist.
    ULONG c0 = r.kind == 2 ? 0 : ULONG(std::max(r.firstCol, 0)), r0 = r.kind == 1 ? 0 : ULONG(std::max(r.firstRow, 0));
    ULONG c1 = std::min<ULONG>(ULONG(std::max(r.lastCol, 0)), Columns());
    ULONG r1 = std::min<ULONG>(ULONG(std::max(r.lastRow, 0)), Rows());
    ResetCells(c0, r0, c1, r1);
    InvalidateRange(dc, c0, r0, c1, r1);
  }
  SetDataChanged(true);
  AnnounceChange();
}

// After rows or columns came or went: the grid follows the data. Inserted lines take the places
// of the selected ones and stay selected; after a deletion the selection starts afresh.
bool DataTable::afterShapeChange(MvDC& dc, bool keepSelection) {
  // This has to come first: Rows() and Columns() are used below to limit the cursor and must
  // already give the new size.
  if (!SyncToData()) return false;
  if (!keepSelection) {
    ClearSelection(nullptr, false);
    // The cursor is held between 1 and the new size, and at 1 if nothing is left. A cursor on row
    // 10 of a table that now has 7 rows moves to row 7.
    cursorRow_ = std::min<ULONG>(std::max<ULONG>(cursorRow_, 1), std::max<ULONG>(Rows(), 1));
    cursorCol_ = std::min<ULONG>(std::max<ULONG>(cursorCol_, 1), std::max<ULONG>(Columns(), 1));
    appendRange(int32_t(cursorCol_), int32_t(cursorRow_), int32_t(cursorCol_), int32_t(cursorRow_), 3);
  }
  SetScrollRanges(dc);
  if (dc.GetHWND()) InvalidateRect(dc.GetHWND(), &rect_, FALSE);
  return true;
}

// Selected columns are handled first and selected rows second, as two separate broadcasts. The
// answer is true if at least one of them went through, so a failure in the row step still reports
// the columns already inserted.
bool DataTable::Insert(MvDC& dc) {
  if (qemFindAlgResInvalidatedByInsert(colSel_, rowSel_, false) && !AskInvalidation()) return false;
  qemInsDataInvalidate(colSel_, rowSel_);
  bool done = false;
  // The row selection is copied before the column step, since the grid is brought in line with the
  // data in between and the row step must work from the rows the user chose.
  DataBitmap rows(*rowSel_);
  if (colSetCount_) {
    ULONG first = colSel_->FirstSetBit(1), last = colSel_->LastSetBit(~0u);
    // The selected columns may have gaps but must not span two blocks, since the new columns have
    // to belong to the same block as the ones they are inserted at.
    if (!blockCheck(first, last)) return false;
    broadcast(BCV_COLUMNS_INSERTED, InsertionMapping(colSel_));
    if (!afterShapeChange(dc, true)) return false;
    RefreshAfterEdit();
    done = true;
  }
  if (rows.TotalSet()) {
    broadcast(BCV_ROWS_INSERTED, InsertionMapping(&rows));
    if (!afterShapeChange(dc, true)) return done;
    RefreshAfterEdit();
    done = true;
  }
  return done;
}

bool DataTable::Delete(MvDC& dc) {
  // The nonzero tests matter for an empty table, where a count of 0 would equal the size and be
  // taken for a selection of everything.
  if ((colSetCount_ && colSetCount_ == Columns()) || (rowSetCount_ && rowSetCount_ == Rows())) {
    boxShown_ = true;
    MvhlMessageBox(qemLangStr(kEditCaption), qemLangStr(kWholeTable), kStopStyle);
    return false;
  }
  if (qemFindAlgResInvalidatedByDelete(colSel_, rowSel_, false) && !AskInvalidation()) return false;
  qemDelDataInvalidate(colSel_, rowSel_);
  bool done = false;
  // The column step starts the selection afresh, so the rows to delete must be copied before it;
  // otherwise they would be lost by the time their turn comes.
  DataBitmap rows(*rowSel_);
  if (colSetCount_) {
    broadcast(BCV_COLUMNS_DELETED, DeletionMapping(colSel_));
    if (!afterShapeChange(dc, false)) return false;
    AnnounceChange();
    RefreshAfterEdit();
    done = true;
  }
  if (rows.TotalSet()) {
    broadcast(BCV_ROWS_DELETED, DeletionMapping(&rows));
    if (!afterShapeChange(dc, false)) return done;
    AnnounceChange();
    RefreshAfterEdit();
    done = true;
  }
  return done;
}

// The selected run of columns for a move between blocks.
bool DataTable::moveRange(ULONG& first, ULONG& last) {
  if (rowSetCount_) {
    showStop("Row selections are not allowed when changing column type.");
    return false;
  }
  if (!colSetCount_) {
    showStopText(kNoColumns);
    return false;
  }
  if (!contiguous(colSel_, first, last)) {
    showStopText(kColumnsApart);
    return false;
  }
  return blockCheck(first, last);
}

// Moves the run first..last to start at column to, with the new block sizes, and redraws.
void DataTable::moveColumns(MvDC& dc, ULONG first, ULONG last, ULONG to, ULONG x, ULONG c, ULONG y) {
  auto* map = new Mapping(Columns(), nullptr, 1);
  map->AddRef();
  // The distance is signed, and the widening before the subtraction keeps a move to the left from
  // wrapping: from column 6 to column 3 gives -3. The map is broadcast only if both the shift and
  // the new block sizes were accepted.
  bool ok = map->Shift(first, last, int(int64_t(to) - int64_t(first))) && map->SetDivisions(3, x, c, y);
  if (ok) qemCBFBroadcast(BCV_COLUMNS_REORDERED, map);
  map->Release();
  if (!ok || !SyncToData()) return;
  // The moved columns stay selected at their new place.
  ClearSelection(nullptr, false);
  for (ULONG k = to; k < to + (last - first + 1); ++k) SelectColumn(nullptr, k);
  ColumnRangesFromBitmap(colSel_);
  SetCursor(&dc, cursorRow_, cursorCol_);
  AnnounceChange();
  RefreshAfterEdit();
  if (dc.GetHWND()) InvalidateRect(dc.GetHWND(), &rect_, FALSE);
}

// A change to class is confirmed even when no result depends on it, unlike the moves to X and Y.
// If results are affected, the same box carries both the notice and the invalidation question, so
// the user answers once.
void DataTable::ToClass(MvDC& dc) {
  ULONG first = 0, last = 0;
  if (!moveRange(first, last)) return;
  if (IsClassColumn(first)) {
    showStopText(kAlreadyInBlock);
    return;
  }
  bool fromX = IsIndependentColumn(first);
  auto query = fromX ? qemFindAlgResInvalidatedByXtoC : qemFindAlgResInvalidatedByYtoC;
  char text[1024];
  if (query(colSel_, false)) {
    std::snprintf(text, sizeof text, "%s\n%s", qemLangStr(kClassChange), qemLangStr(kEditQuestion));
    if (!askYesNo(text)) return;
    query(colSel_, true);
  } else {
    std::snprintf(text, sizeof text, "%s\nContinue?", qemLangStr(kClassChange));
    if (!askYesNo(text)) return;
  }
  // The columns are truncated before the move, while first to last are still their positions.
  for (ULONG k = first; k <= last; ++k) data_.TruncCol(k);
  ULONG x = qemGetNumIndepVars(), c = qemGetNumClassVars(), y = qemGetNumDepVars(), n = last - first + 1;
  // The run goes to the end of the class block, counted with the run already taken out of its old
  // place. With 4 X, 2 class and 3 Y columns, moving X columns 2 and 3 gives a target of 5 and
  // sizes 2, 4 and 3, so class spans 3 to 6. From Y the blocks in front do not shrink, so the
  // target is 7.
  if (fromX) moveColumns(dc, first, last, x + c - n + 1, x - n, c + n, y);
  else moveColumns(dc, first, last, x + c + 1, x, c + n, y - n);
}

void DataTable::ToIndependent(MvDC& dc) {
  ULONG first = 0, last = 0;
  if (!moveRange(first, last)) return;
  if (IsIndependentColumn(first)) {
    showStopText(kAlreadyInBlock);
    return;
  }
  bool fromC = IsClassColumn(first);
  auto query = fromC ? qemFindAlgResInvalidatedByCtoX : qemFindAlgResInvalidatedByYtoX;
  if (query(colSel_, false)) {
    if (!AskInvalidation()) return;
    query(colSel_, true);
  }
  ULONG x = qemGetNumIndepVars(), c = qemGetNumClassVars(), y = qemGetNumDepVars(), n = last - first + 1;
  // Class and Y columns both lie to the right of X, so taking them out does not shift the end of
  // the X block, and x + 1 is the target in both cases.
  if (fromC) moveColumns(dc, first, last, x + 1, x + n, c - n, y);
  else moveColumns(dc, first, last, x + 1, x + n, c, y - n);
}

void DataTable::ToDependent(MvDC& dc) {
  ULONG first = 0, last = 0;
  if (!moveRange(first, last)) return;
  if (IsDependentColumn(first)) {
    showStopText(kAlreadyInBlock);
    return;
  }
  bool fromC = IsClassColumn(first);
  auto query = fromC ? qemFindAlgResInvalidatedByCtoY : qemFindAlgResInvalidatedByXtoY;
  if (query(colSel_, false)) {
    if (!AskInvalidation()) return;
    query(colSel_, true);
  }
  ULONG x = qemGetNumIndepVars(), c = qemGetNumClassVars(), y = qemGetNumDepVars(), n = last - first + 1;
  // The run becomes the last n columns of the table, which is the end of the Y block whichever
  // block it came from: with 9 columns and a run of 2 it lands on 8 and 9.
  ULONG to = Columns() - n + 1;
  if (fromC) moveColumns(dc, first, last, to, x, c - n, y + n);
  else moveColumns(dc, first, last, to, x - n, c, y + n);
}

// Bits of the sort type: 1 columns by the cursor row, 2 columns by name, 4 rows by the cursor
// column, 8 rows by name, 16 ascending.
void DataTable::Sort(MvDC& dc, ULONG type) {
  bool ascending = type & 16;
  TableRange* cur = CurrentRange();
  bool wholeTable = ranges_->GetNodeCount() == 1 && cur && cur->kind == 4;
  ULONG x = qemGetNumIndepVars(), c = qemGetNumClassVars(), y = qemGetNumDepVars();
  // A value sort needs a cursor cell: key 0 would sort by the names instead.
  if (((type & 3) == 1 && cursorRow_ == 0) || (!(type & 3) && (type & 12) == 4 && cursorCol_ == 0)) {
    qemMessageBeep(0, 1);
    return;
  }
  // Column bits win if both kinds are present. Without bit 16 the order is descending.
  if (type & 3) {
    // For a whole-table selection the column sort covers only the X block; otherwise these bounds
    // are replaced by the selected run.
    ULONG first = 1, last = x;
    if (wholeTable) {
      if (!askResultRemoval()) return;
    } else {
      if (!contiguous(colSel_, first, last)) {
        showStopText(kColumnsApart);
        return;
      }
      if (last - first + 1 < 2) {
        showStopText(kTooFewColumns);
        return;
      }
      if (!blockCheck(first, last)) return;
      // Reordering X columns requires giving up all results, while a run in another block costs
      // only the results that depend on its cells.
      if (blockOf(first) == 1) {
        if (!askResultRemoval()) return;
      } else {
        RECT cells{LONG(first), 1, LONG(last), LONG(Rows())};
        if (qemFindAlgResInvalidatedByDataEdit(cells, false)) {
          if (!AskInvalidation()) return;
          qemFindAlgResInvalidatedByDataEdit(cells, true);
        }
      }
    }
    auto* map = new Mapping(Columns(), nullptr, 1);
    map->AddRef();
    // Key 0 stands for the names; any other key is the row whose values decide the order. The sort
    // fills in the map, and the data changes only when that map is broadcast.
    bool moved = data_.SortCols(type & 2 ? 0 : cursorRow_, first, last, ascending, map);
    // The block sizes are passed on unchanged, because the sorted run stays inside one block.
    if (moved && map->SetDivisions(3, x, c, y)) qemCBFBroadcast(BCV_COLUMNS_REORDERED, map);
    map->Release();
    if (!moved) return;
    for (ULONG k = first; k <= last; ++k) InvalidateColumn(dc, k);
  } else if (type & 12) {
    ULONG first = 1, last = Rows();
    if (!wholeTable) {
      if (!contiguous(rowSel_, first, last)) {
        showStopText(kRowsApart);
        return;
      }
      if (last - first + 1 < 2) {
        showStopText(kTooFewRows);
        return;
      }
    }
    // Rows run across all blocks, so there is no block check here, and the rectangle covers all
    // columns of the sorted rows.
    RECT cells{1, LONG(first), LONG(Columns()), LONG(last)};
    if (qemFindAlgResInvalidatedByDataEdit(cells, false)) {
      if (!AskInvalidation()) return;
      qemFindAlgResInvalidatedByDataEdit(cells, true);
    }
    auto* map = new Mapping(Rows(), nullptr, 1);
    map->AddRef();
    bool moved = data_.SortRows(type & 8 ? 0 : cursorCol_, first, last, ascending, map);
    if (moved) qemCBFBroadcast(BCV_ROWS_REORDERED, map);
    map->Release();
    if (!moved) return;
    for (ULONG k = first; k <= last; ++k) InvalidateRow(dc, k);
  } else {
    // Without a column or row bit nothing was sorted, so the change must not be announced.
    return;
  }
  AnnounceChange();
  RefreshAfterEdit();
  SetDataChanged(true);
}

bool DataTable::CanSort() const {
  bool rows = rowSel_->TotalSet() != 0, cols = colSel_->TotalSet() != 0;
  // The offered sorts use the bit values of the sort type: 12 is both row sorts, 3 is both column
  // sorts, and 15 means rows and columns are selected. They are updated even when the answer is
  // false because editing is off.
  allowedSorts_ = (rows ? 12 : 0) | (cols ? 3 : 0);
  return canEdit_ && (rows || cols);
}

bool DataTable::CanClear() const {
  const TableRange* r = CurrentRange();
  if (!canEdit_ || !r) return false;
  // Index 0 is accepted, because names can be cleared as well as cells. Only the start of the
  // range is tested, as the clearing itself limits the ends.
  bool colIn = r->firstCol >= 0 && ULONG(r->firstCol) <= Columns(), rowIn = r->firstRow >= 0 && ULONG(r->firstRow) <= Rows();
  switch (r->kind) {
    case 1: return colIn;
    case 2: return rowIn;
    case 3: return colIn && rowIn;
    case 4: return true;
    default: return false;
  }
}

bool DataTable::CanInsertOrDelete() const {
  if (!canEdit_) return false;
  // Only lines labelled as samples or variables can come or go, and rows and columns are judged
  // separately by their own label type.
  auto labelled = [](LabelNamesType t) { return t == LNT_Samples || t == LNT_Variables; };
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    // One suitable range is enough. Index 0 is excluded here, because the line of names itself can
    // be neither inserted nor deleted.
    const TableRange& r = rangeAt(n);
    if (r.kind == 2 && labelled(rowType_) && r.firstRow >= 1 && ULONG(r.firstRow) <= Rows()) return true;
    if (r.kind == 1 && labelled(colType_) && r.firstCol >= 1 && ULONG(r.firstCol) <= Columns()) return true;
    if (r.kind == 4 && (labelled(rowType_) || labelled(colType_))) return true;
  }
  return false;
}

bool DataTable::CanChangeColumnType() const {
  if (!canEdit_) return false;
  for (ListNode* n = ranges_->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (r.kind == 4 || (r.kind == 1 && r.firstCol >= 1 && ULONG(r.firstCol) <= Columns())) return true;
  }
  return false;
}

// A null or unknown verb counts as disabled. Asking for the sort verb also refreshes the set of
// allowed sorts.
bool DataTable::EditEnabled(const char* verb) const {
  if (!verb) return false;
  std::string v(verb);
  if (v == "EditClear") return CanClear();
  if (v == "EditInsert" || v == "DeleteSel") return CanInsertOrDelete();
  if (v == "SortDlg") return CanSort();
  if (v == "ColumnClassVar" || v == "ColumnIndependentVar" || v == "ColumnDependentVar") return CanChangeColumnType();
  return false;
}
