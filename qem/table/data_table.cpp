/*
 * Keeps the state of a data grid: the matrix shown, selected lines, line sizes, the visible window
 * and the header layout. SetData passes matrix, names and exclusion bitmaps to the data manager,
 * then SyncToData fits selections, sizes and index maps to the new counts; it must run again
 * whenever those counts change. The index maps translate table lines into workspace variables or
 * samples when the table shows only some of them. Resize changes no data itself but broadcasts a
 * request and reads back the result. Fonts and colours live in a drawing set outside the single
 * table.
 */
#include "qem/table/data_table.h"

#include <algorithm>
#include <cstdio>

#include "grafon/drawing/font.h"
#include "platform/user/cursor.h"
#include "platform/user/scroll_bar.h"
#include "platform/user/window.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/table/table_drawing_set.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/list.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Positions count from 1 whatever base index a bitmap keeps: the plots' selections start at 0,
// the table's at 1. Positions outside the bitmap read as unset and are not written.
bool bitAt(DataBitmap* bits, ULONG position) {
  // Position 1 is bit 0 in a bitmap based at 0 and bit 1 in one based at 1. The bitmap itself must
  // not be null.
  return position >= 1 && position <= bits->NumBits() && bits->TestBit(bits->GetBaseIndex() + position - 1);
}

void setAt(DataBitmap* bits, ULONG position, bool value) {
  if (position >= 1 && position <= bits->NumBits()) bits->SetBit(bits->GetBaseIndex() + position - 1, value);
}

// The list hands back plain void pointers, so each range is added with this function to be deleted
// as its real type.
void deleteRange(void* range) { delete static_cast<TableRange*>(range); }

template <class T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

template <class T>
void hold(T*& slot, T* object) {
  // Referenced first, so that holding the object already in the slot does not release its last
  // reference.
  if (object) object->AddRef();
  release(slot);
  slot = object;
}

}  // namespace

// Gives the workspace position behind table line i. With entries 2 and 5, At(2) is 5 and At(3) is
// 0; 0 means no position, and setAt ignores it.
ULONG TableIndexMap::At(ULONG i) const {
  if (identity) return i;
  return i >= 1 && i <= entries.size() ? entries[i - 1] : 0;
}

// Type 0 makes the data manager hold a matrix from the start; without one its SetData would ignore
// what it is given. The selections begin with no bits and are sized by SyncToData.
DataTable::DataTable(int left, int top, int right, int bottom, InfoBar* editBar, HINSTANCE module,
                     PlotDescriptor* plot)
    : data_(0), editBar_(editBar), module_(module) {
  rowSel_ = new DataBitmap(0, false, 1);
  rowSel_->AddRef();
  colSel_ = new DataBitmap(0, false, 1);
  colSel_->AddRef();
  hold(plot_, plot);
  // Editing follows the flag in the plot's view info, read once here. Without a plot or view info
  // canEdit_ keeps its initial value.
  if (plot_ && plot_->GetViewInfo()) canEdit_ = plot_->GetViewInfo()->EditFlagged();
  cursor_ = LoadCursor(module, "DTBL_CUR_PLUS");
  // The list and its ranges are plainly owned and deleted in the destructor, unlike the
  // reference-counted members around them.
  ranges_ = new List;
  ranges_->Add(new TableRange{1, 1, 1, 1, 3}, deleteRange);
  SetRect(left, top, right, bottom);
}

DataTable::~DataTable() {
  FreeLineBitmaps();
  release(plot_);
  release(rowSel_);
  release(colSel_);
  release(invId_);
  release(rowSelName_);
  release(colSelName_);
  release(sampleMap_);
  delete ranges_;
}

// Only stores the map. A row or column map already built keeps its entries until SyncToData runs
// again.
void DataTable::SetSampleMap(Vector* map) { hold(sampleMap_, map); }

// A null matrix or name list falls back to the workspace's main one, and the table then works on
// that object itself.
void DataTable::SetData(Matrix* matrix, MvNames* colNames, MvNames* rowNames, LabelNamesType colType,
                        LabelNamesType rowType, DataBitmap* colBits, DataBitmap* rowBits, bool originalData,
                        bool integerDisplay) {
  // Both types are set before SyncToData runs, because it uses them to choose the index maps.
  colType_ = colType;
  rowType_ = rowType;
  if (!matrix) matrix = qemGetMainDataMatrix();
  if (!colNames) colNames = qemGetMainVarNames();
  if (!rowNames) rowNames = qemGetMainSmpNames();
  data_.SetData(matrix, colNames, rowNames, colBits, rowBits);
  if (hasFocus_) scrollStale_ = true;
  SyncToData();
  originalData_ = originalData;
  integerDisplay_ = integerDisplay;
}

TableIndexMap DataTable::BuildIndexMap(ULONG n, bool samples, DataBitmap* exclusion) const {
  TableIndexMap map;
  if (samples && sampleMap_) {
    map.identity = false;
    for (ULONG i = 1; i <= n; ++i) {
      // An entry that names no sample of the main data maps to none.
      float v = sampleMap_->Get(i);
      ULONG samplesCount = qemGetNumSamples();
      // The range is tested before the cast, since converting a float that does not fit the
      // integer is undefined. NaN fails the first comparison, and a fraction is cut, so 3.7 names
      // sample 3.
      bool valid = v >= 1.f && v < 4294967296.f && static_cast<ULONG>(v) <= samplesCount;
      map.entries.push_back(valid ? static_cast<ULONG>(v) : 0);
    }
  } else if (exclusion) {
    map.identity = false;
    for (ULONG pos = 1; map.entries.size() < n && pos <= exclusion->NumBits(); ++pos)
      if (!exclusion->TestBit(pos)) map.entries.push_back(pos);
  }
  return map;
}

// Fills the table's bits from the workspace's. With entries 1, 3, 4, a set source bit 3 becomes
// table bit 2. A null source clears the table.
void DataTable::CopyThroughMap(DataBitmap* table, const TableIndexMap& map, DataBitmap* source) {
  if (!source) {
    table->ClearAll();
    return;
  }
  if (map.identity && table->GetBaseIndex() == source->GetBaseIndex()) {
    table->Copy(source);
    return;
  }
  // An identity copy between different bases first takes the source's size. A mapped copy keeps
  // the table's size, since its entries say which source bits matter.
  if (map.identity && !table->Resize(source->NumBits(), false)) return;
  // Lines beyond the map's entries are skipped by the loop, so without this they would keep their
  // old bits.
  table->ClearAll();
  for (ULONG i = 1; i <= table->NumBits(); ++i)
    if (map.identity || i <= map.entries.size()) setAt(table, i, bitAt(source, map.identity ? i : map.entries[i - 1]));
}

// The reverse of CopyThroughMap. It writes only positions the map names: with entries 1, 3, 4,
// table bit 2 goes to target 3, and target 2 keeps its value because the table does not show it.
void DataTable::CopyBackThroughMap(DataBitmap* table, const TableIndexMap& map, DataBitmap* target) {
  if (!target) return;
  for (ULONG i = 1; i <= table->NumBits(); ++i) setAt(target, map.At(i), bitAt(table, i));
}

// Must follow each change of the matrix's size. Lines that remain keep their selection array slot
// and size, and new ones start at the default width or height. False means a bitmap could not be
// resized; the index maps are then still the old ones.
bool DataTable::SyncToData() {
  ULONG cols = data_.GetCols(), rows = data_.GetRows();
  if (cols != colSel_->NumBits()) {
    if (!colSel_->Resize(cols, false)) return false;
    widths_.resize(cols, kDefaultWidth);
  }
  if (rows != rowSel_->NumBits()) {
    if (!rowSel_->Resize(rows, false)) return false;
    heights_.resize(rows, kRowHeight);
  }
  ULONG xcl = plot_ ? plot_->GetExclude() : 0;
  // A map is needed only when the table's count differs from the workspace's. With 10 samples, a
  // table of 8 goes through BuildIndexMap, while one of 10 gets the identity.
  auto mapFor = [&](LabelNamesType type, ULONG n) {
    if (type == LNT_Samples && n != qemGetNumSamples()) return BuildIndexMap(n, true, qemXSMRowBitmap(xcl));
    if (type == LNT_Variables && n != qemGetNumVariables()) return BuildIndexMap(n, false, qemXSMColBitmap(xcl));
    return TableIndexMap{};
  };
  colMap_ = mapFor(colType_, cols);
  rowMap_ = mapFor(rowType_, rows);
  recountSelection();
  return true;
}

// Changes only which lines read as excluded. The index maps follow the plot's own exclusion handle
// and are not rebuilt here.
void DataTable::SetExclusion(ULONG xclHandle) {
  data_.SetRowBitmap(qemXSMRowBitmap(xclHandle));
  data_.SetColBitmap(qemXSMColBitmap(xclHandle));
}

// Which is 0 for the rows and 1 for the columns. The name is kept even when no selection exists
// under it; the bits then stay as they are and the result is true. A stored object that is not a
// bitmap gives false.
bool DataTable::SetSelectionName(MvName* name, ULONG which) {
  if (which > 1) {
    if (name) {
      // Taking and dropping a reference frees a new name that nobody else holds, so a caller can
      // pass one in without cleaning up after a refusal.
      name->AddRef();
      name->Release();
    }
    return false;
  }
  hold(which == 0 ? rowSelName_ : colSelName_, name);
  DataType* set = name ? qemSSMUnmarshalledSel(name->Text()) : nullptr;
  if (!set) return true;
  if (set->GetType() != DT_BitMap) return false;
  DataBitmap* bits = which == 0 ? rowSel_ : colSel_;
  CopyThroughMap(bits, which == 0 ? rowMap_ : colMap_, static_cast<DataBitmap*>(set));
  // An identity copy may leave the bitmap at the stored selection's size, so it is brought back to
  // the table's count before the selection is recounted.
  bool sized = bits->Resize(which == 0 ? data_.GetRows() : data_.GetCols(), false);
  recountSelection();
  return sized;
}

void DataTable::SetInvalidationId(InvID* id) { hold(invId_, id); }

void DataTable::SetCursorCell(ULONG row, ULONG column) {
  cursorRow_ = row;
  cursorCol_ = column;
}

// The first cell is clamped to 1 before the last is compared with it, so the window holds at least
// one cell: four zeros give cell 1, 1. A later computeVisible replaces the last column and row.
void DataTable::SetShownCells(ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  firstCol_ = std::max<ULONG>(firstCol, 1);
  firstRow_ = std::max<ULONG>(firstRow, 1);
  lastCol_ = std::max(lastCol, firstCol_);
  lastRow_ = std::max(lastRow, firstRow_);
}

// Modes 1 and 2 hide the names and numbers, and 3 shows them, matching the values SizeClass
// returns. Other modes keep the current flags.
void DataTable::SetDisplayMode(ULONG mode) {
  displayMode_ = mode;
  if (mode == 1 || mode == 2) showColNames_ = showRowNames_ = showColNumbers_ = showRowNumbers_ = false;
  if (mode == 3) showColNames_ = showRowNames_ = showColNumbers_ = showRowNumbers_ = true;
  computeGeometry();
  computeVisible();
}

void DataTable::SetRect(int left, int top, int right, int bottom) {
  rect_ = RECT{left, top, right, bottom};
  // Starts from the caller's left edge each time, so repeated calls do not add up. A left of 0 is
  // stored as 1 unless the table is expanded or printing.
  if (!expanded_ && !printing_) rect_.left += 1;
  computeGeometry();
  computeVisible();
}

// The counts are at least 1, so last never comes before first here. It can lie past the end of the
// data when the table does not fill the area, so users of lastCol_ and lastRow_ must not take them
// for existing lines.
void DataTable::computeVisible() {
  lastCol_ = firstCol_ + VisibleColumns(firstCol_) - 1;
  lastRow_ = firstRow_ + VisibleRows(firstRow_) - 1;
}

// Splits the rectangle into the corner, the column header band to its right, the row header band
// below it and the cells. Hidden headers add no width or height, so with all of them off the
// corner is empty.
void DataTable::computeGeometry() {
  int cornerW = (showRowNames_ ? rowNameWidth_ : 0) + (showRowNumbers_ ? rowNumberWidth_ : 0);
  int cornerH = kRowHeight * ((showColNames_ ? 1 : 0) + (showColNumbers_ ? 1 : 0));
  corner_ = RECT{rect_.left, rect_.top, rect_.left + cornerW, rect_.top + cornerH};
  colBand_ = RECT{corner_.right + (showRowNames_ ? kHeaderGap : 0), rect_.top + 1, rect_.right, corner_.bottom};
  rowBand_ = RECT{rect_.left, corner_.bottom + (showColNames_ ? kHeaderGap : 0), corner_.right, rect_.bottom};
  cellArea_ = RECT{colBand_.left, rowBand_.top, rect_.right, rect_.bottom};
}

int DataTable::cellAreaHeight() const {
  int h = rect_.bottom - rect_.top;
  if (showColNumbers_) h -= kRowHeight;
  if (showColNames_) h -= kRowHeight;
  if (showColNumbers_ && showColNames_) h -= kHeaderGap;
  return h;
}

// Takes off the same widths as computeGeometry but works from rect_ and the flags, so it does not
// depend on cellArea_ being up to date.
int DataTable::cellAreaWidth() const {
  int w = rect_.right - rect_.left;
  if (showRowNames_) w -= rowNameWidth_ + kHeaderGap;
  if (showRowNumbers_) w -= rowNumberWidth_;
  return w;
}

// Counts rows until their heights fill the room, so a partly visible last row is included: room 50
// with rows of 20 gives 3. From 0 means the current first row. Rows past the data count with the
// default height, which is what ends the loop in a short table.
ULONG DataTable::VisibleRows(ULONG from) const {
  if (from == 0) from = firstRow_;
  int64_t room = std::max(cellAreaHeight(), 0), sum = 0;
  ULONG n = 0;
  while (sum < room) sum += RowHeight(from + n++);
  return std::max<ULONG>(n, 1);
}

ULONG DataTable::VisibleColumns(ULONG from) const {
  if (from == 0) from = firstCol_;
  int64_t room = std::max(cellAreaWidth(), 0), sum = 0;
  ULONG n = 0;
  while (sum < room) sum += ColumnWidth(from + n++);
  return std::max<ULONG>(n, 1);
}

// Resizing broadcasts the change; the receivers resize the data and the grid re-reads the counts.
bool DataTable::Resize(MvDC& dc, ULONG columns, ULONG rows) {
  ULONG oldCols = data_.GetCols(), oldRows = data_.GetRows();
  // Refuses before anything is sent, so a forbidden change in one direction also stops an allowed
  // change in the other.
  if ((columns != oldCols && !allowColCountChange_) || (rows != oldRows && !allowRowCountChange_)) return false;
  columns = std::max<ULONG>(columns, 1);
  rows = std::max<ULONG>(rows, 1);
  // Holds a reference of its own for the length of the broadcast, so a receiver that takes and
  // drops one cannot destroy the payload while others still need it.
  auto send = [](BROADCAST_VERB verb, RefClass* payload) {
    payload->AddRef();
    qemCBFBroadcast(verb, payload);
    payload->Release();
  };
  // An empty table has no lines to insert next to, so it is announced as newly created data with
  // both counts at once.
  if (oldCols == 0 && oldRows == 0) {
    send(BCV_DATA_CREATED, new DataInfo(columns, 0, 0, rows));
    if (!SyncToData()) return false;
    InvalidateRange(dc, 0, 0, 0, 0);
    AnnounceChange();
  } else {
    auto change = [&](ULONG oldN, ULONG newN, BROADCAST_VERB del, BROADCAST_VERB ins, bool cols) {
      if (newN < oldN) {
        // Removed lines are marked with -1 at their old index: going from 5 to 3 marks entries 5
        // and 4.
        Mapping* map = new Mapping(oldN, nullptr, 1);
        for (ULONG k = oldN; k > newN; --k) (*map)[k] = static_cast<ULONG>(-1);
        send(del, map);
        if (!SyncToData()) return false;
        AnnounceChange();
      } else if (newN > oldN) {
        // The map has one entry more than the old count, and that entry carries the new count:
        // going from 3 to 5 sends 4 entries with [4] = 5.
        Mapping* map = new Mapping(oldN + 1, nullptr, 1);
        (*map)[oldN + 1] = newN;
        send(ins, map);
        if (!SyncToData()) return false;
        for (ULONG k = oldN + 1; k <= newN; ++k) cols ? InvalidateColumn(dc, k) : InvalidateRow(dc, k);
      }
      return true;
    };
    // Columns are finished, including the SyncToData call, before rows start. If the column step
    // fails the rows are not attempted, but the column broadcast has already gone out.
    if (!change(oldCols, columns, BCV_COLUMNS_DELETED, BCV_COLUMNS_INSERTED, true)) return false;
    if (!change(oldRows, rows, BCV_ROWS_DELETED, BCV_ROWS_INSERTED, false)) return false;
  }
  SetScrollRanges(dc);
  return true;
}

// Both ends are included, and index 0 stands for the names: columns 0 to 0 with rows 1 to 3 reset
// three row names. ResetCell takes the row first, unlike the arguments here.
void DataTable::ResetCells(ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  for (ULONG c = firstCol; c <= lastCol; ++c)
    for (ULONG r = firstRow; r <= lastRow; ++r) data_.ResetCell(r, c);
}

void DataTable::SetColumnName(ULONG column, const char* name) {
  if (column > data_.GetCols()) return;
  data_.SetColName(column, name);
}

void DataTable::SetRowName(ULONG row, const char* name) { data_.SetRowName(row, name); }

// Redraws the strip from the header down to the bottom edge, without erasing the background.
// Columns outside the visible window are skipped.
void DataTable::InvalidateColumn(MvDC& dc, ULONG column) {
  if (column < firstCol_ || column > lastCol_) return;
  int left = ColumnLeft(column);
  RECT r{left, rect_.top + 1, left + ColumnWidth(column), rect_.bottom};
  InvalidateRect(dc.GetHWND(), &r, FALSE);
}

void DataTable::InvalidateRow(MvDC& dc, ULONG row) {
  if (row < firstRow_ || row > lastRow_) return;
  int top = RowTop(row);
  RECT r{rect_.left + 1, top, rect_.right, top + RowHeight(row)};
  InvalidateRect(dc.GetHWND(), &r, FALSE);
}

// Zero stands for the header on that axis: columns 0 to 0 with rows 4 to 4 cover the name cell of
// row 4. When both first values are zero the whole table is redrawn, whatever the last ones are.
void DataTable::InvalidateRange(MvDC& dc, ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  if (firstCol == 0 && firstRow == 0) {
    InvalidateRect(dc.GetHWND(), &rect_, FALSE);
    return;
  }
  RECT r;
  r.left = firstCol ? ColumnLeft(firstCol) : rowBand_.left + rowNumberWidth_;
  r.top = firstRow ? RowTop(firstRow) : colBand_.top + kRowHeight;
  // Reaches one pixel past the last column but is cut at the cell area's edge.
  r.right = lastCol ? std::min<int>(ColumnLeft(lastCol) + ColumnWidth(lastCol) + 1, cellArea_.right) : rowBand_.right;
  r.bottom = lastRow ? std::min<int>(RowTop(lastRow) + RowHeight(lastRow) + 1, cellArea_.bottom) : colBand_.bottom;
  InvalidateRect(dc.GetHWND(), &r, FALSE);
}

// Only setting the flag is passed on to the workspace; clearing it here leaves the workspace's
// flag alone.
void DataTable::SetDataChanged(bool changed) {
  dataChanged_ = changed;
  if (changed) qemDataChangedSet(true);
}

// Each call overwrites all nine flags, so a missing bit turns its option off. 67 (1 + 2 + 64)
// shows both kinds of names and allows cell selection, but hides the numbers and forbids line
// selection and count changes. Bit 128 is not read.
void DataTable::SetOptions(ULONG bits) {
  showColNames_ = bits & 1;
  showRowNames_ = bits & 2;
  showColNumbers_ = bits & 4;
  showRowNumbers_ = bits & 8;
  allowRowSel_ = bits & 16;
  allowColSel_ = bits & 32;
  allowCellSel_ = bits & 64;
  allowColCountChange_ = bits & 256;
  allowRowCountChange_ = bits & 512;
  computeGeometry();
  computeVisible();
}

// TableDrawing() is reached without naming a table, so colours and fonts set through it are not
// private to this one.
void DataTable::SetColours(ULONG normal, ULONG selected, ULONG excluded) {
  TableDrawing().SetColours(normal, selected, excluded);
}

namespace {

// Both faces come from the same font, so they differ only in weight. MakeBold must follow Set,
// which replaces the font it would have changed.
void setFontPair(Font& plain, Font& bold, const Font& font) {
  plain.Set(font);
  bold.Set(font);
  bold.MakeBold();
}

}  // namespace

void DataTable::SetNormalFont(const Font& font) {
  setFontPair(TableDrawing().normalFont, TableDrawing().normalBoldFont, font);
}

void DataTable::SetSelectedFont(const Font& font) {
  setFontPair(TableDrawing().selectedFont, TableDrawing().selectedBoldFont, font);
}

void DataTable::SetExcludedFont(const Font& font) {
  setFontPair(TableDrawing().excludedFont, TableDrawing().excludedBoldFont, font);
}

// Returns the values as they are now; later changes to the drawing set do not reach the caller's
// copy. The fields are filled by position, so their order must follow the struct.
TableDrawSettings DataTable::GetDrawSettings() const {
  TableDrawingSet& s = TableDrawing();
  return TableDrawSettings{s.normalColour,
                           s.selectedColour,
                           s.excludedColour,
                           {s.normalFont.GetColor(), s.normalBoldFont.GetColor(), s.selectedFont.GetColor(),
                            s.selectedBoldFont.GetColor(), s.excludedFont.GetColor(), s.excludedBoldFont.GetColor(),
                            s.numberFont.GetColor(), s.numberSelectedFont.GetColor()}};
}

namespace {

LONG maxCharWidth(MvDC& dc) {
  Font& font = TableDrawing().normalFont;
  font.Use(dc);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc.GetHDC(), &tm);
  font.Return(dc);
  // The floor of 1 matters because GetColumnWidthChars divides by this width.
  return std::max<LONG>(tm.tmMaxCharWidth, 1);
}

}  // namespace

// The inverse of ApplyColumnWidth, which adds one character of padding: at 8 pixels a character,
// 10 characters make 88 pixels, and 88 / 8 - 1 is 10 again. Column 1 speaks for the whole table,
// even when others were sized one by one.
ULONG DataTable::GetColumnWidthChars(MvDC& dc) {
  LONG w = ColumnWidth(1) / maxCharWidth(dc) - 1;
  return w > 0 ? static_cast<ULONG>(w) : 0;
}

void DataTable::ApplyColumnWidth(MvDC& dc, ULONG n) {
  if (n == 0) n = widthChars_;
  // A count from a verb can be any 32-bit value: the product is taken whole and kept to what a
  // window coordinate holds.
  constexpr int64_t kWidest = 32767;
  int width = static_cast<int>(std::min<int64_t>((int64_t{n} + 1) * maxCharWidth(dc), kWidest));
  // Overwrites widths set for single columns too. Columns added later start at kDefaultWidth, not
  // at this width.
  std::fill(widths_.begin(), widths_.end(), width);
  rowNameWidth_ = width;
  computeGeometry();
  computeVisible();
}

void DataTable::SetColumnWidth(ULONG column, int width) {
  // Widths are stored unsigned, so a negative one is raised to 0 first. A column outside the table
  // is ignored.
  if (column >= 1 && column <= widths_.size()) widths_[column - 1] = static_cast<ULONG>(std::max(width, 0));
  computeVisible();
}

void DataTable::SetRowHeight(ULONG row, int height) {
  if (row >= 1 && row <= heights_.size()) heights_[row - 1] = static_cast<ULONG>(std::max(height, 0));
  computeVisible();
}

void DataTable::Expand(MvDC& dc) {
  if (expanded_) return;
  // Set before SetScrollRanges is called, which does nothing for a table that is not expanded.
  expanded_ = true;
  SetDisplayMode(3);
  HWND hwnd = dc.GetHWND();
  ShowScrollBar(hwnd, SB_HORZ, TRUE);
  ShowScrollBar(hwnd, SB_VERT, TRUE);
  // SetFocus with a null window would take the keyboard focus away from whatever has it.
  if (hwnd) SetFocus(hwnd);
  hasFocus_ = true;
  SetScrollRanges(dc);
  scrollStale_ = false;
}

void DataTable::Shrink(MvDC& dc) {
  if (!expanded_) return;
  expanded_ = false;
  // A range whose two ends are equal hides a window's standard scroll bar. The header flags that
  // Expand switched on are not restored here.
  SetScrollRange(dc.GetHWND(), SB_HORZ, 1, 1, TRUE);
  SetScrollRange(dc.GetHWND(), SB_VERT, 1, 1, TRUE);
  hasFocus_ = false;
}

void DataTable::SetScrollRanges(MvDC& dc) {
  if (!expanded_) return;
  HWND hwnd = dc.GetHWND();
  // The ranges are set without redrawing and come before the positions, because a position is kept
  // within the current range. The positions then redraw each bar once.
  SetScrollRange(hwnd, SB_HORZ, 1, static_cast<int>(std::max<ULONG>(data_.GetCols(), 1)), FALSE);
  SetScrollRange(hwnd, SB_VERT, 1, static_cast<int>(std::max<ULONG>(data_.GetRows(), 1)), FALSE);
  SetScrollPos(hwnd, SB_HORZ, static_cast<int>(firstCol_), TRUE);
  SetScrollPos(hwnd, SB_VERT, static_cast<int>(firstRow_), TRUE);
}

// The new list is returned without a reference of its own, so the caller has to take one.
MvNames* DataTable::ColumnNumberLabels() {
  MvNames* labels = new MvNames;
  char text[32];
  for (ULONG c = 1; c <= data_.GetCols(); ++c) {
    columnLabel(c, text, sizeof text);
    labels->Add(text);
  }
  return labels;
}

MvNames* DataTable::RowNumberLabels() {
  MvNames* labels = new MvNames;
  char text[32];
  for (ULONG r = 1; r <= data_.GetRows(); ++r) {
    std::snprintf(text, sizeof text, "%u", r);
    labels->Add(text);
  }
  return labels;
}

// Class 3 needs at least 162 in both directions, so 200 by 100 is class 2, and 60 by 400 is class
// 1 because of its width. An inverted rectangle counts as size 0.
ULONG DataTable::SizeClass(const RECT& rect) {
  int w = std::max<int>(rect.right - rect.left, 0), h = std::max<int>(rect.bottom - rect.top, 0);
  if (w < 64 || h < 54) return 1;
  if (w < 162 || h < 162) return 2;
  return 3;
}

// Columns without a stored width get the default. VisibleColumns relies on this when it counts
// past the last column.
int DataTable::ColumnWidth(ULONG column) const {
  return column >= 1 && column <= widths_.size() ? static_cast<int>(widths_[column - 1]) : kDefaultWidth;
}

int DataTable::RowHeight(ULONG row) const {
  return row >= 1 && row <= heights_.size() ? static_cast<int>(heights_[row - 1]) : kRowHeight;
}

int64_t DataTable::ColumnsWidth(ULONG from, ULONG to) const {
  int64_t sum = 0;
  // The 64-bit counter lets the loop end even when to is the largest 32-bit value, where a 32-bit
  // one would wrap to 0 and start over. From beyond to gives 0.
  for (uint64_t c = from; c <= to; ++c) sum += ColumnWidth(static_cast<ULONG>(c));
  return sum;
}

int64_t DataTable::RowsHeight(ULONG from, ULONG to) const {
  int64_t sum = 0;
  for (uint64_t r = from; r <= to; ++r) sum += RowHeight(static_cast<ULONG>(r));
  return sum;
}

// A row or column of 0 means a header and is not tested, so (0, 5) asks only whether column 5 is
// in the window.
bool DataTable::IsCellShown(ULONG row, ULONG column) const {
  if (row && (row < firstRow_ || row > lastRow_)) return false;
  return !(column && (column < firstCol_ || column > lastCol_));
}

bool DataTable::IsRowExcluded(ULONG row) const {
  return row >= 1 && row <= data_.GetRows() && data_.IsRowExcluded(row);
}

bool DataTable::IsColumnExcluded(ULONG column) const {
  return column >= 1 && column <= data_.GetCols() && data_.IsColExcluded(column);
}

bool DataTable::IsIndependentColumn(ULONG column) const {
  return originalData_ && column >= 1 && column <= qemGetNumIndepVars();
}

// Original data keeps independent, class and dependent columns in that order. With 3 independent
// and 1 class variable, columns 1 to 3 are independent, 4 is class, and dependent ones begin at 5.
bool DataTable::IsClassColumn(ULONG column) const {
  ULONG x = qemGetNumIndepVars();
  return originalData_ && column > x && column <= x + qemGetNumClassVars();
}

bool DataTable::IsDependentColumn(ULONG column) const {
  return originalData_ && column > qemGetNumIndepVars() + qemGetNumClassVars() && column <= data_.GetCols();
}

// Header cells and the cursor's own cell are reported as not selected, even inside a selected line
// or range. Otherwise a selected column, a selected row or a range is enough.
bool DataTable::IsCellSelected(ULONG row, ULONG column) const {
  if (row == 0 || column == 0) return false;
  if (row == cursorRow_ && column == cursorCol_) return false;
  return IsColumnSelected(column) || IsRowSelected(row) || IsInRange(row, column);
}

