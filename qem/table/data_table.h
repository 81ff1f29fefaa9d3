#pragma once
// The spreadsheet grid of the data table view: one matrix of the workspace with its names, the
// window of rows and columns shown, the cursor, the selected ranges and the row and column
// selection bitmaps, the exclusion and column blocks, the number format and the print layout.
// Rows and columns count from 1; 0 is the header. Every (row, column) pair is given in that order.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "grafon/drawing/mv_dc.h"
#include "grafon/windows/mv_event.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/table/data_mgr.h"
#include "qem/views/view_info.h"

class DataBitmap;
class Font;
class BroadcastPacket;
class InfoBar;
class InvID;
class List;
class Matrix;
class MvName;
class MvNames;
class PlotDescriptor;
class Vector;


// One selected range: kind 1 whole columns, 2 whole rows, 3 cell block, 4 whole table.
struct TableRange {
  int32_t firstCol, firstRow, lastCol, lastRow, kind;
};

// The three colours and the colours of the eight cell and header fonts.
struct TableDrawSettings {
  ULONG normal, selected, excluded;
  ULONG fonts[8];
  bool operator==(const TableDrawSettings& o) const {
    return normal == o.normal && selected == o.selected && excluded == o.excluded && std::equal(fonts, fonts + 8, o.fonts);
  }
};

// A 1-based list of positions in the main data; absent entries mean identity.
struct QEM_API TableIndexMap {
  bool identity = true;
  std::vector<ULONG> entries;
  ULONG Count(ULONG n) const { return identity ? n : static_cast<ULONG>(entries.size()); }
  // 0 when i has no position.
  ULONG At(ULONG i) const;
};

class QEM_API DataTable {
 public:
  static constexpr float kMissing = 1e38f;
  static constexpr int kRowHeight = 18;
  static constexpr int kDefaultWidth = 64;
  static constexpr int kTextHeight = 12;
  static constexpr int kTextMargin = 4;
  static constexpr int kHeaderGap = 2;
  static constexpr int kHeaderLine = 9;

  DataTable(int left, int top, int right, int bottom, InfoBar* editBar, HINSTANCE module, PlotDescriptor* plot);
  ~DataTable();
  DataTable(const DataTable&) = delete;
  DataTable& operator=(const DataTable&) = delete;

  // Binding, in this order.
  void SetSampleMap(Vector* map);
  void SetData(Matrix* matrix, MvNames* colNames, MvNames* rowNames, LabelNamesType colType, LabelNamesType rowType,
               DataBitmap* colBits, DataBitmap* rowBits, bool originalData, bool integerDisplay);
  bool SetSelectionName(MvName* name, ULONG which);
  void SetInvalidationId(InvID* id);
  void SetCursorCell(ULONG row, ULONG column);
  void SetShownCells(ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow);
  void RebuildRanges();
  void SetDisplayMode(ULONG mode);
  void SetRect(int left, int top, int right, int bottom);

  bool SyncToData();
  void SetExclusion(ULONG xclHandle);
  bool Resize(MvDC& dc, ULONG columns, ULONG rows);
  void ResetCells(ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow);
  void SetColumnName(ULONG column, const char* name);
  void SetRowName(ULONG row, const char* name);
  void InvalidateColumn(MvDC& dc, ULONG column);
  void InvalidateRow(MvDC& dc, ULONG row);
  void InvalidateRange(MvDC& dc, ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow);
  void SetDataChanged(bool changed);
  bool IsDataChanged() const { return dataChanged_; }
  void SetOptions(ULONG bits);
  void SetColours(ULONG normal, ULONG selected, ULONG excluded);
  void SetNormalFont(const Font& font);
  void SetSelectedFont(const Font& font);
  void SetExcludedFont(const Font& font);
  TableDrawSettings GetDrawSettings() const;
  void SetDataFormat(bool fixed) { fixed_ = fixed; }
  void SetDecimalPlaces(ULONG n) { decimals_ = n; }
  void SetColumnWidthChars(ULONG n) { widthChars_ = n ? n : 1; }
  ULONG GetColumnWidthChars(MvDC& dc);
  void ApplyColumnWidth(MvDC& dc, ULONG n);
  void Expand(MvDC& dc);
  void Shrink(MvDC& dc);
  void SetScrollRanges(MvDC& dc);

  // Accessors.
  DataMgr& Data() { return data_; }
  MvNames* ColumnNumberLabels();
  MvNames* RowNumberLabels();
  bool IsOriginalData() const { return originalData_; }
  bool CanEdit() const { return canEdit_; }
  const RECT& GetRect() const { return rect_; }
  ULONG GetDisplayMode() const { return displayMode_; }
  bool IsExpanded() const { return expanded_; }
  static ULONG SizeClass(const RECT& rect);
  ULONG FirstVisibleColumn() const { return firstCol_; }
  ULONG LastVisibleColumn() const { return lastCol_; }
  ULONG FirstVisibleRow() const { return firstRow_; }
  ULONG LastVisibleRow() const { return lastRow_; }
  const RECT& CellArea() const { return cellArea_; }
  const RECT& Corner() const { return corner_; }
  const RECT& ColumnBand() const { return colBand_; }
  const RECT& RowBand() const { return rowBand_; }
  ULONG Rows() const { return data_.GetRows(); }
  ULONG Columns() const { return data_.GetCols(); }
  const TableIndexMap& ColumnMap() const { return colMap_; }
  const TableIndexMap& RowMap() const { return rowMap_; }
  DataBitmap* RowSelection() const { return rowSel_; }
  DataBitmap* ColumnSelection() const { return colSel_; }
  List* Ranges() const { return ranges_; }
  ULONG CursorRow() const { return cursorRow_; }
  ULONG CursorColumn() const { return cursorCol_; }

  // Typing into the grid: cell and header texts, the echo, the commits and the checks before an
  // edit (each check answers whether the edit may go on; a question shown sets the box-shown flag).
  static constexpr ULONG MaxNameLength = 80;
  // Values this close to the stored one are not stored again.
  static constexpr float kValueTolerance = 1.1920929e-7f;
  char* GetCellText(ULONG row, ULONG column, char* buffer, size_t size, ULONG decimals);
  char* GetCursorText(char* buffer, size_t size);
  void SetEditBarText(MvDC& dc, const char* text);
  void EchoText(MvDC& dc, ULONG row, ULONG column, const char* text);
  void EchoCursorText(MvDC& dc, const char* text);
  void EnterText(MvDC& dc, ULONG row, ULONG column, const char* text);
  void EnterCursorText(MvDC& dc, const char* text);
  bool SetCellText(ULONG row, ULONG column, const char* text);
  bool ConfirmCursorEdit(MvDC& dc);
  bool ConfirmRangeEdit(MvDC& dc, ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow);
  bool ConfirmFillMissing(MvDC& dc);
  bool ConfirmInclude();
  bool ConfirmExclude();
  // The invalidation question: true on Yes.
  bool AskInvalidation();
  bool WasBoxShown() const { return boxShown_; }
  ULONG FocusTick() const { return focusTick_; }
  ULONG ButtonTick() const { return buttonTick_; }
  InfoBar* EditBar() const { return editBar_; }

  // Keeping the other charts of the data and the active class in step.
  void NoteValueEntered();
  void NoteNameEntered(ULONG row, ULONG column);
  void NoteExclusionChange();
  void NoteInclusionChange();
  // True when the grid must be bound again; the grid is invalidated through the context's window,
  // else the edit bar's.
  bool ReceiveSelChange(BroadcastPacket* packet, MvDC* dc = nullptr);
  // The index in the class block of the first selected class column; 0 for none.
  ULONG FirstSelectedClass() const;
  bool CanActivateClass() const;
  void RedrawSelection(MvDC& dc);
  // The view's refresh after a change of data: the view switches, the menu states, the changed flag.
  void RefreshAfterEdit();

  // Geometry.
  int ColumnWidth(ULONG column) const;
  int RowHeight(ULONG row) const;
  int64_t ColumnsWidth(ULONG from, ULONG to) const;
  int64_t RowsHeight(ULONG from, ULONG to) const;
  bool IsCellShown(ULONG row, ULONG column) const;
  void SetColumnWidth(ULONG column, int width);
  void SetRowHeight(ULONG row, int height);
  ULONG VisibleRows(ULONG from) const;
  ULONG VisibleColumns(ULONG from) const;
  int RowNumberWidth() const { return rowNumberWidth_; }

  // Exclusion and blocks.
  bool IsRowExcluded(ULONG row) const;
  bool IsColumnExcluded(ULONG column) const;
  bool IsCellExcluded(ULONG row, ULONG column) const { return IsRowExcluded(row) || IsColumnExcluded(column); }
  bool IsIndependentColumn(ULONG column) const;
  bool IsClassColumn(ULONG column) const;
  bool IsDependentColumn(ULONG column) const;

  // Index maps: the map built for n entries, and the copies between data-set and table bitmaps.
  TableIndexMap BuildIndexMap(ULONG n, bool samples, DataBitmap* exclusion) const;
  static void CopyThroughMap(DataBitmap* table, const TableIndexMap& map, DataBitmap* source);
  static void CopyBackThroughMap(DataBitmap* table, const TableIndexMap& map, DataBitmap* target);

  // Selection tests and announcements (their fuller forms come with range selection).
  bool IsColumnSelected(ULONG column) const;
  bool IsRowSelected(ULONG row) const;
  bool IsInRange(ULONG row, ULONG column) const;
  bool IsCellSelected(ULONG row, ULONG column) const;
  void AnnounceChange();
  void UpdateEditBar(MvDC& dc, ULONG row, ULONG column);

  // Range selection, scrolling, keys and mouse. A null context changes the state without drawing.
  bool HasRowSelection() const;
  bool HasColumnSelection() const;
  bool HasNoHeaderSelection() const { return !HasRowSelection() && !HasColumnSelection(); }
  bool HasIndependentColumnSelected() const;
  bool HasClassColumnSelected() const;
  bool HasDependentColumnSelected() const;
  bool IsAllSelected() const { return allSelected_; }
  bool IsMerging() const { return merge_; }
  bool IsOwnBroadcast() const { return ownBroadcast_; }
  ULONG DragMode() const { return dragMode_; }
  void SetBoxShown(bool shown) { boxShown_ = shown; }
  bool HasFocus() const { return hasFocus_; }
  TableRange* CurrentRange() const;
  void SetCursor(MvDC* dc, ULONG row, ULONG column);
  void ClearSelection(MvDC* dc, bool broadcast);
  void EraseBlocks(MvDC* dc);
  void SelectAll(MvDC* dc);
  void SelectAllQuiet();
  void MarkAllSelected();
  void SelectColumnHeader(MvDC* dc, ULONG column);
  void SelectRowHeader(MvDC* dc, ULONG row);
  void SelectColumn(MvDC* dc, ULONG column);
  void SelectRow(MvDC* dc, ULONG row);
  void DeselectColumn(MvDC* dc, ULONG column);
  void DeselectRow(MvDC* dc, ULONG row);
  void ClearColumnSelection(MvDC* dc, bool broadcast);
  void ClearRowSelection(MvDC* dc, bool broadcast);
  void ExtendColumns(MvDC* dc, ULONG end);
  void ExtendRows(MvDC* dc, ULONG end);
  void ExtendColumnsRight(MvDC* dc);
  void ExtendColumnsLeft(MvDC* dc);
  void ExtendRowsDown(MvDC* dc);
  void ExtendRowsUp(MvDC* dc);
  void ExtendBlock(MvDC* dc, ULONG row, ULONG column);
  void ExtendBlockToRow(MvDC* dc, ULONG row);
  void ExtendBlockToColumn(MvDC* dc, ULONG column);
  void ExtendBlockDown(MvDC* dc);
  void ExtendBlockUp(MvDC* dc);
  void ExtendBlockRight(MvDC* dc);
  void ExtendBlockLeft(MvDC* dc);
  void ToggleRow(MvDC* dc, ULONG row, bool broadcast);
  void ToggleColumn(MvDC* dc, ULONG column);
  // which: 0 rows, 1 columns.
  void BroadcastSelection(ULONG which, bool merge);
  bool RowRangesFromBitmap(DataBitmap* bits);
  bool ColumnRangesFromBitmap(DataBitmap* bits);
  void RedrawSelectedNeighbours(MvDC& dc, ULONG row, ULONG column);
  ULONG RowsBefore(ULONG row) const;
  ULONG ColumnsBefore(ULONG column) const;
  void ScrollRowsTo(MvDC& dc, ULONG row);
  void ScrollColumnsTo(MvDC& dc, ULONG column);
  void SetFirstRow(ULONG row);
  void SetFirstColumn(ULONG column);
  void VerticalScroll(MvScrollEvent& e);
  void HorizontalScroll(MvScrollEvent& e);
  void KeyDown(MvTextEvent& e);
  void KeyUp(MvTextEvent& e);
  void Char(MvTextEvent& e);
  static bool IsNavigationKey(const MvTextEvent& e);
  void ButtonDown(MvPointerEvent& e);
  void ButtonUp(MvPointerEvent& e);
  void MouseMove(MvPointerEvent& e);
  void Activate(MvDC& dc, bool showScrollBars);
  void Deactivate(MvDC& dc);
  void HitTest(int x, int y, ULONG& row, ULONG& column) const;
  void AutoScrollRight(MvDC& dc, POINT pointer);
  void AutoScrollLeft(MvDC& dc, POINT pointer);
  void AutoScrollDown(MvDC& dc, POINT pointer);
  void AutoScrollUp(MvDC& dc, POINT pointer);
  void AutoScrollBlock(MvDC& dc, POINT pointer);

  // Painting.
  void Paint(MvDC& dc);
  void Paint(MvDC& dc, const RECT& update);
  void MakeLineBitmaps(MvDC& dc);
  void FreeLineBitmaps();
  void DrawCell(MvDC& dc, ULONG row, ULONG column);
  void DrawCellSelected(MvDC& dc, ULONG row, ULONG column);
  void FillCellBackground(MvDC& dc, ULONG row, ULONG column);
  void EraseCellSelection(MvDC& dc, ULONG row, ULONG column);
  void DrawSelectionBorder(MvDC& dc, ULONG row, ULONG column, bool erase);
  void DrawHeaderSelectionBorder(MvDC& dc, ULONG row, ULONG column, bool erase);
  void DrawCursor(MvDC& dc);
  void DrawColumnHeader(MvDC& dc, ULONG column);
  void DrawColumnHeaderSelected(MvDC& dc, ULONG column);
  void DrawRowHeader(MvDC& dc, ULONG row);
  void DrawRowHeaderSelected(MvDC& dc, ULONG row);
  void DrawFrame(MvDC& dc);
  void DrawFrameRect(MvDC& dc, int left, int top, int right, int bottom);
  void DrawMarks(MvDC& dc);
  RECT ClipToGrid(const RECT& r) const;
  ULONG RowAt(int y) const;
  ULONG ColumnAt(int x) const;
  int ColumnLeft(ULONG column) const;
  int RowTop(ULONG row) const;
  RECT CellRect(ULONG row, ULONG column) const;

  // Clipboard, structural edits and fills; each takes the context of its verb, whose window owns
  // the clipboard and the marks' timer.
  bool CanCopy() const;
  bool CanCut() const;
  bool CanPaste() const;
  void Copy(MvDC& dc);
  void Cut(MvDC& dc);
  void Paste(MvDC& dc);
  void MarkTick(MvDC& dc);
  void ClearMarks(MvDC& dc);
  bool HasMarks() const { return marksShown_; }
  bool IsCutPending() const { return marksShown_ && marksCut_; }
  void Clear(MvDC& dc);
  bool Insert(MvDC& dc);
  bool Delete(MvDC& dc);
  void Sort(MvDC& dc, ULONG type);
  void ToClass(MvDC& dc);
  void ToIndependent(MvDC& dc);
  void ToDependent(MvDC& dc);
  // The sort dialog's state: true when editable with rows or columns selected; stores the sorts
  // allowed (15 both, 3 columns only, 12 rows only, 0 neither) for GetAllowedSorts.
  bool CanSort() const;
  // The edits' state rules: the clearing, the whole-line rule with editing for inserting and
  // deleting, and the moves between blocks.
  bool CanClear() const;
  bool CanInsertOrDelete() const;
  bool CanChangeColumnType() const;
  // The state rules by verb: "EditClear", "EditInsert", "DeleteSel", "SortDlg" and the three
  // "Column...Var"; the seven fill verbs ("FillValueDlg" for the value fill).
  bool EditEnabled(const char* verb) const;
  bool FillEnabled(const char* verb) const;
  ULONG GetAllowedSorts() const { return allowedSorts_; }
  // The broadcast mappings of an insertion and a deletion of the selected entries.
  static Mapping* InsertionMapping(DataBitmap* bits);
  static Mapping* DeletionMapping(DataBitmap* bits);
  void FillZero(MvDC& dc);
  void FillMean(MvDC& dc);
  void FillMedian(MvDC& dc);
  void FillInterpolated(MvDC& dc);
  bool FillSVD(MvDC& dc);
  void FillWithValue(MvDC& dc, float value);
  void FillAsMask(MvDC& dc);
  // The fills' state rules.
  bool CanFillZero() const;
  bool CanFillMean() const;
  bool CanFillInterpolated() const;
  bool CanFillSVD() const;
  bool CanFillWithValue() const;
  bool CanFillAsMask() const;
  // Some range is a whole row, column or table range over lines labelled by sample or variable
  // names.
  bool HasWholeLineRange() const;
  // The scroll ranges are set again at the next paint.
  void MarkScrollRangesStale() { scrollStale_ = true; }

  // Printing.
  void PrintLayout();
  RECT GetPrintRect();
  ULONG PageCount() const;
  void PrintPage(MvDC& dc, ULONG page, const char* title);
  void EndPrint();
  int64_t RowPageOffset(ULONG page) const;
  int64_t ColumnPageOffset(ULONG page) const;
  void SetPrintColours();
  void RestoreColours();
  int PageWidth() const { return pageW_; }
  int PageHeight() const { return pageH_; }
  ULONG PagesDown() const { return pagesDown_; }
  ULONG PagesAcross() const { return pagesAcross_; }
  // Pages run down the rows first: page n's row page and column page.
  ULONG RowPageOf(ULONG page) const { return page ? (page - 1) % std::max<ULONG>(pagesDown_, 1) + 1 : 1; }
  ULONG ColumnPageOf(ULONG page) const;
  bool IsPrinting() const { return printing_; }

 private:
  void computeGeometry();
  void computeVisible();
  int cellAreaHeight() const;
  int cellAreaWidth() const;
  bool showsRowHeader() const { return showRowNames_ || showRowNumbers_; }
  bool showsColumnHeader() const { return showColNames_ || showColNumbers_; }
  ULONG firstDrawnColumn() const;
  ULONG lastDrawnColumn() const;
  ULONG firstDrawnRow() const;
  ULONG lastDrawnRow() const;
  void drawCellText(MvDC& dc, ULONG row, ULONG column, const RECT& cell, Font& font);
  void drawText(MvDC& dc, int x, int y, const char* text, int length, const RECT& clip, Font& font);
  void drawCorner(MvDC& dc);
  void drawColumnHeaders(MvDC& dc);
  void drawColumnHeader(MvDC& dc, ULONG column, bool selected);
  void drawRowHeader(MvDC& dc, ULONG row, bool selected);
  void drawRowHeaders(MvDC& dc);
  void drawGridLines(MvDC& dc);
  void drawHeaderGaps(MvDC& dc);
  void drawCells(MvDC& dc);
  void drawNumberCell(MvDC& dc, const RECT& cell, const char* label, bool selected, bool centreOnColumn);
  bool updateSkips(const RECT& r) const;
  const char* columnName(ULONG column);
  const char* rowName(ULONG row);
  void columnLabel(ULONG column, char* out, size_t size) const;
  void paintSequence(MvDC& dc);
  void setRectRaw(const RECT& r);
  void askPrinter();
  void computeBreaks(bool rows, std::vector<int64_t>& breaks, std::vector<ULONG>& lasts) const;

  DataMgr data_;
  ULONG cellKind_ = 0;
  LabelNamesType colType_ = LNT_Own;
  LabelNamesType rowType_ = LNT_Own;
  TableIndexMap colMap_, rowMap_;
  Vector* sampleMap_ = nullptr;
  PlotDescriptor* plot_ = nullptr;
  bool originalData_ = true;
  bool integerDisplay_ = false;
  bool canEdit_ = true;
  bool dataChanged_ = false;

  DataBitmap* rowSel_ = nullptr;
  DataBitmap* colSel_ = nullptr;
  MvName* rowSelName_ = nullptr;
  MvName* colSelName_ = nullptr;
  InvID* invId_ = nullptr;
  List* ranges_ = nullptr;
  ULONG extFirstRow_ = 0, extLastRow_ = 0, extFirstCol_ = 0, extLastCol_ = 0;
  bool allSelected_ = false, merge_ = true, boxShown_ = false, ownBroadcast_ = false;
  ULONG dragMode_ = 0;
  // 1 after each selection announcement, the sort kinds allowed after the sort command's state rule.
  mutable ULONG allowedSorts_ = 0;
  // Set-bit counts of the two selection bitmaps, so the all-selected test reads no bits.
  ULONG rowSetCount_ = 0, colSetCount_ = 0;
  ULONG rowDigits_ = 2;
  DWORD lastTurnTick_ = 0;
  bool turned_ = false;
  // The ranges meeting the window, gathered once per paint.
  std::vector<const TableRange*> paintRanges_;
  bool paintRangesGathered_ = false;
  void recountSelection();
  void gatherPaintRanges();
  TableRange* appendRange(int32_t firstCol, int32_t firstRow, int32_t lastCol, int32_t lastRow, int32_t kind);
  bool inAnyRange(ULONG row, ULONG column) const;
  void repaintCell(MvDC* dc, ULONG row, ULONG column);
  void repaintOldCursor(MvDC* dc, ULONG row, ULONG column);
  void drawCursorAt(MvDC* dc);
  void extendSpan(MvDC* dc, ULONG end, bool columns);
  void blockColumns(MvDC* dc, TableRange& r, ULONG from, ULONG to, bool select);
  void blockRows(MvDC* dc, TableRange& r, ULONG from, ULONG to, bool select);
  void removeFromRanges(ULONG index, bool columns);
  bool rangesFromBitmap(DataBitmap* bits, bool columns);
  void checkAllSelected(MvDC* dc);
  void keepCursorInView(MvDC& dc);
  void walkTab(MvDC& dc, bool back, bool nextRange);
  void walkEnter(MvDC& dc, bool back);
  void moveCursor(MvDC& dc, ULONG row, ULONG column);
  bool turnDue();
  bool dispatchDuringDrag(bool timers);
  void pointerNow(MvDC& dc, POINT& p) const;

  ULONG cursorRow_ = 1, cursorCol_ = 1, prevCursorRow_ = 1, prevCursorCol_ = 1;

  RECT rect_{0, 0, 0, 0};
  RECT corner_{0, 0, 0, 0}, colBand_{0, 0, 0, 0}, rowBand_{0, 0, 0, 0}, cellArea_{0, 0, 0, 0};
  ULONG firstCol_ = 1, lastCol_ = 1, firstRow_ = 1, lastRow_ = 1;
  std::vector<ULONG> widths_, heights_;  // index 0 is column or row 1
  int rowNumberWidth_ = 24;
  int rowNameWidth_ = kDefaultWidth;
  ULONG widthChars_ = 7;

  bool showColNames_ = true, showRowNames_ = true, showColNumbers_ = true, showRowNumbers_ = true;
  bool allowRowSel_ = true, allowColSel_ = true, allowCellSel_ = true;
  bool allowColCountChange_ = true, allowRowCountChange_ = true, confirmKindChange_ = true;
  ULONG displayMode_ = 3;
  bool fixed_ = true;
  ULONG decimals_ = 6;

  InfoBar* editBar_ = nullptr;
  HINSTANCE module_ = 0;
  HCURSOR cursor_ = 0;
  bool expanded_ = true, hasFocus_ = false, painting_ = false, printing_ = false, scrollStale_ = true;
  ULONG focusTick_ = 0, buttonTick_ = 1;
  TableRange marks_{0, 0, 0, 0, 0};
  bool marksShown_ = false, marksCut_ = false;
  // The prompts of the edits and the permission checks before a write.
  bool askYesNo(const char* text);
  void showStop(const char* text);
  void showStopText(ULONG number);
  bool confirmRangeEdit(const TableRange& r);
  bool confirmRangesEdit();
  // Each point is (column, row) of a missing cell about to be written.
  bool confirmMissingCells(const std::vector<POINT>& cells);
  // Fills.
  bool fillLine(MvDC& dc, bool down, ULONG line, ULONG p, ULONG first, ULONG last);
  void afterFill(bool written);
  bool rangeHasMissing(const TableRange& r, ULONG lastColumn, bool selectedOnly) const;
  // Clipboard: the text read from it, the range copied or cut, and the paste's placement.
  struct ClipText;
  bool copyRange(MvDC& dc);
  void putOnClipboard(MvDC& dc, bool cut);
  bool placePaste(MvDC& dc, const ClipText& clip, TableRange dest, bool check);
  uint64_t writeBlock(const ClipText& clip, uint64_t row, uint64_t column);
  // Structural edits.
  ULONG blockOf(ULONG column) const;
  bool blockCheck(ULONG first, ULONG last);
  bool askResultRemoval();
  bool afterShapeChange(MvDC& dc, bool keepSelection);
  bool moveRange(ULONG& first, ULONG& last);
  void moveColumns(MvDC& dc, ULONG first, ULONG last, ULONG to, ULONG x, ULONG c, ULONG y);
  RECT update_{0, 0, 0, 0};

  // The dotted lines: horizontal and vertical, each in a memory DC of its own.
  HDC hLineDC_ = 0, vLineDC_ = 0;
  HBITMAP hLine_ = 0, vLine_ = 0;
  HGDIOBJ hLineOld_ = 0, vLineOld_ = 0;
  int hLineLength_ = 0, vLineLength_ = 0;

  // Print layout.
  int pageW_ = 0, pageH_ = 0;
  ULONG pagesDown_ = 1, pagesAcross_ = 1;
  std::vector<int64_t> rowBreaks_, colBreaks_;  // offsets after each page, from page 1
  std::vector<ULONG> rowPageLast_, colPageLast_;  // the last row or column of each page
  std::vector<int64_t> rowPrefix_, colPrefix_;    // sums of heights and widths from 1, while printing
  ULONG printFirstRow_ = 1, printLastRow_ = 0, printFirstCol_ = 1, printLastCol_ = 0;
  RECT lineWindow_{0, 0, 0, 0};  // where the dotted lines are needed: the grid, or a printed page
  int marginX_ = 0, marginY_ = 0;
  RECT savedRect_{0, 0, 0, 0};
  bool rectSaved_ = false;
  // The printer's answers, asked once per print job (each question opens a printer context).
  bool jobAsked_ = false, jobColour_ = false;
  SIZE jobPage_{0, 0};
  TableDrawSettings savedColours_{};
  bool coloursReplaced_ = false;
  ULONG printNormal_ = 0xFFFFFF, printExcluded_ = 0xC0C0C0, printSelected_ = 0;
};
