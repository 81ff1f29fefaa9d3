// Typing into the grid: the texts of cells and headers, the echo of a text being typed, the
// commit of a typed value or name, and the checks that guard results computed from the data.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "grafon/drawing/drawing.h"
#include "grafon/drawing/font.h"
#include "grafon/windows/message_box.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/table/data_table.h"
#include "qem/table/info_bar.h"
#include "qem/table/table_drawing_set.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/rule_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"

namespace {

// GetCursorText and UpdateEditBar both format with this count, so the two texts of one cell agree;
// decimals_ plays no part in either.
constexpr ULONG kEditBarDecimals = 6;
constexpr ULONG kCaptionConfirm = 10202;
constexpr ULONG kTextInvalidates = 10214;
constexpr UINT kYesNoQuestion = 36;

// Null counts as no word, and so does a text of only blanks, tabs and line ends. setName then
// falls back to the default name.
bool hasWord(const char* text) {
  for (const char* p = text; p && *p; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return true;
  return false;
}

// GetTextMetricsA measures the font selected in the dc, so the font goes in before the call and
// out after it. The result is at least 1 because EchoText divides by it; tm starts zeroed, which
// also covers a failed call.
LONG widestCharacter(MvDC& dc, Font& font) {
  font.Use(dc);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc.GetHDC(), &tm);
  font.Return(dc);
  return std::max<LONG>(tm.tmMaxCharWidth, 1);
}

// The name typed, or the default name when the text holds no word.
template <class Default, class Set>
void setName(const char* text, ULONG n, Default makeDefault, Set set) {
  if (hasWord(text)) {
    set(text);
    return;
  }
  // When no default name can be made, set is not called and the old name stays. The reference is
  // held until set has finished with the text, which belongs to the MvName.
  if (MvName* name = makeDefault(n)) {
    name->AddRef();
    set(name->Text());
    name->Release();
  }
}

}  // namespace

// Row 0 addresses the column names and column 0 the row names. The corner and places beyond the
// table give an empty text, so a buffer of at least one byte comes back terminated.
char* DataTable::GetCellText(ULONG row, ULONG column, char* buffer, size_t size, ULONG decimals) {
  if (!buffer || size == 0) return buffer;
  buffer[0] = 0;
  if ((row == 0 && column == 0) || row > data_.GetRows() || column > data_.GetCols()) return buffer;
  if (row == 0 || column == 0) {
    const char* name = column == 0 ? data_.GetRowName(row) : data_.GetColName(column);
    // The extra 1 is room for the terminator: at most MaxNameLength characters of a name are
    // copied, fewer when the buffer is smaller.
    std::snprintf(buffer, std::min<size_t>(size, MaxNameLength + 1), "%s", name ? name : "");
    return buffer;
  }
  // The data takes the column before the row, the reverse of this method's own parameters.
  return data_.GetCellText(buffer, size, column, row, decimals, fixed_);
}

char* DataTable::GetCursorText(char* buffer, size_t size) {
  return GetCellText(cursorRow_, cursorCol_, buffer, size, kEditBarDecimals);
}

void DataTable::UpdateEditBar(MvDC& dc, ULONG row, ULONG column) {
  if (!data_.isValid() || !editBar_) return;
  // The field took the focus after the grid: what it shows is being typed. The field's focus
  // counts as well, since both may take it within one tick.
  if (editBar_->IsEditing() || editBar_->FieldFocusTick() > focusTick_) return;
  char text[128];
  GetCellText(row, column, text, sizeof text, kEditBarDecimals);
  editBar_->ShowCell(dc, row, column, text, canEdit_);
}

// Shows the given text at the cursor without the focus tests of UpdateEditBar, so it also replaces
// a text being typed.
void DataTable::SetEditBarText(MvDC& dc, const char* text) {
  if (editBar_) editBar_->ShowCell(dc, cursorRow_, cursorCol_, text, canEdit_);
}

// Only paints: the data stays as it is until EnterText commits the text. Headers and cells need
// separate branches because their rectangles, fonts and backgrounds come from different sources.
void DataTable::EchoText(MvDC& dc, ULONG row, ULONG column, const char* text) {
  TableDrawingSet& s = TableDrawing();
  const int length = text ? static_cast<int>(std::strlen(text)) : 0;
  if (column == 0 || row == 0) {
    if (row == 0 && column == 0) return;
    bool rowHeader = column == 0;
    if (rowHeader ? !showRowNames_ : !showColNames_) return;
    if (!IsCellShown(row, column)) return;
    bool excluded = rowHeader ? IsRowExcluded(row) : IsColumnExcluded(column);
    RECT name;
    if (rowHeader) {
      int top = RowTop(row);
      // The name begins to the right of the row numbers when these are shown, so the echo does not
      // paint over them.
      name = RECT{rowBand_.left + (showRowNumbers_ ? rowNumberWidth_ : 0), top, rowBand_.right, top + RowHeight(row)};
    } else {
      int left = ColumnLeft(column), top = colBand_.top + (showColNumbers_ ? kRowHeight : 0);
      name = RECT{left, top, left + ColumnWidth(column), colBand_.bottom};
    }
    RECT fill = ClipToGrid(RECT{name.left + 2, name.top + 2, name.right - 1, name.bottom - 1});
    FillRect(dc, fill, excluded ? s.excludedBrush : s.normalBrush);
    Font& font = excluded ? s.excludedFont : s.normalFont;
    // Counts how many of the widest characters fit, so a text of narrow letters may be cut early.
    // A column 80 wide with a widest character of 12 gives 6 characters.
    int room = static_cast<int>((rowHeader ? rowNameWidth_ : ColumnWidth(column)) / widestCharacter(dc, font));
    // Centres the text vertically; a line no taller than the text starts at its top instead of
    // getting a negative offset.
    int h = name.bottom - name.top, dy = h > kTextHeight ? (h - kTextHeight) / 2 : 0;
    drawText(dc, name.left + kTextMargin, name.top + dy, text, std::min(length, room), fill, font);
    return;
  }
  if (!IsCellShown(row, column)) return;
  // A shown cell may lie beyond the table, since typing there makes the table grow.
  bool inTable = row <= data_.GetRows() && column <= data_.GetCols();
  // The old value stays in view until something is typed.
  if (length == 0 && inTable && hasFocus_) return;
  // The background goes first, so that no remains of a longer earlier text show beside the new
  // one.
  FillCellBackground(dc, row, column);
  RECT cell = CellRect(row, column);
  int room = static_cast<int>(ColumnWidth(column) / widestCharacter(dc, s.normalFont));
  int h = cell.bottom - cell.top, dy = h > kTextHeight ? (h - kTextHeight) / 2 : 0;
  RECT clip = ClipToGrid(RECT{cell.left + 1, cell.top + 1, cell.right, cell.bottom});
  drawText(dc, cell.left + kTextMargin, cell.top + dy, text, std::min(length, room), clip, s.normalFont);
}

void DataTable::EchoCursorText(MvDC& dc, const char* text) { EchoText(dc, cursorRow_, cursorCol_, text); }

void DataTable::EnterText(MvDC& dc, ULONG row, ULONG column, const char* text) {
  if (!text) text = "";
  if (row == 0 && column == 0) return;
  // An empty text never enlarges the table. Otherwise the table grows before the write, and the
  // larger of old and new size is kept in each direction: with 10 columns and 20 rows, a text for
  // column 12, row 5 asks for 12 columns and 20 rows. If Resize refuses, nothing is entered.
  bool beyond = row > data_.GetRows() || column > data_.GetCols();
  if (*text == 0 && beyond) return;
  if (beyond && !Resize(dc, std::max(column, data_.GetCols()), std::max(row, data_.GetRows()))) return;
  if (column == 0) {
    setName(text, row, qemGenDefaultRowName, [&](const char* name) { data_.SetRowName(row, name); });
    SetDataChanged(true);
    NoteNameEntered(row, 0);
  } else if (row == 0) {
    setName(text, column, qemGenDefaultColName, [&](const char* name) { data_.SetColName(column, name); });
    SetDataChanged(true);
    NoteNameEntered(0, column);
    ULONG active = qemACGet();
    // Class columns follow the X columns: with 10 X variables and class variable 2 active, only a
    // new name for column 12 updates the display.
    if (qemGetNumClassVars() > 0 && active && column == qemGetNumIndepVars() + active) qemACUpdateDisplay();
  } else if (cellKind_ == 0) {
    // An empty text or a lone asterisk clears the cell to the missing mark.
    float value = (std::strcmp(text, "*") == 0 || *text == 0) ? kMissing : DataMgr::ReadCellValue(text);
    // Class values are kept whole by cutting towards zero, so 2.7 becomes 2. A missing entry calls
    // qemACActivate(0) instead, even if the cell was already missing.
    if (IsClassColumn(column)) {
      if (value != kMissing) value = std::trunc(value);
      else qemACActivate(0);
    }
    double stored = data_.GetValue(column, row);
    // A difference within the tolerance counts as no edit, so confirming an unchanged value does
    // not mark the data as changed.
    if (std::fabs(static_cast<double>(value) - stored) > static_cast<double>(kValueTolerance)) {
      data_.SetValue(column, row, value);
      SetDataChanged(true);
    }
    NoteValueEntered();
  } else {
    // Cells of other kinds are compared as text, formatted with decimals_, and are written only if
    // the text differs.
    char current[128];
    GetCellText(row, column, current, sizeof current, decimals_);
    if (std::strcmp(current, text) != 0) {
      data_.SetCellText(column, row, text);
      SetDataChanged(true);
    }
    NoteValueEntered();
  }
  if (beyond) RefreshAfterEdit();
}

void DataTable::EnterCursorText(MvDC& dc, const char* text) { EnterText(dc, cursorRow_, cursorCol_, text); }

// Writes directly: unlike EnterText it neither enlarges the table nor marks the data as changed,
// so both are left to the caller. A leading asterisk is enough for a missing value here.
bool DataTable::SetCellText(ULONG row, ULONG column, const char* text) {
  if (row == 0 && column == 0) return false;
  if (row == 0 || column == 0) {
    if (column == 0)
      setName(text, row, qemGenDefaultRowName, [&](const char* name) { data_.SetRowName(row, name); });
    else
      setName(text, column, qemGenDefaultColName, [&](const char* name) { data_.SetColName(column, name); });
    return true;
  }
  if (cellKind_ != 0) return data_.SetCellText(column, row, text ? text : "");
  bool missing = !text || *text == 0 || *text == '*';
  return data_.SetValue(column, row, missing ? kMissing : DataMgr::ReadCellValue(text));
}

// Only a Yes lets the edit go on; closing the box counts as a refusal. Texts that cannot be found
// are replaced by empty ones.
bool DataTable::AskInvalidation() {
  boxShown_ = true;
  const char* caption = qemLangStr(kCaptionConfirm);
  const char* text = qemLangStr(kTextInvalidates);
  return MvhlMessageBox(caption ? caption : "", text ? text : "", kYesNoQuestion) == IDYES;
}

bool DataTable::ConfirmCursorEdit(MvDC&) {
  const ULONG row = cursorRow_, column = cursorCol_;
  const bool cell = row != 0 && column != 0;
  // The RECT holds table positions, not pixels: left and right are columns, top and bottom are
  // rows, and both ends belong to the range.
  const RECT one{static_cast<LONG>(column), static_cast<LONG>(row), static_cast<LONG>(column), static_cast<LONG>(row)};
  auto find = cell ? qemFindAlgResInvalidatedByDataEdit : qemFindAlgResInvalidatedByNameEdit;
  // The call with false only asks whether stored results depend on the cell; the call with true
  // follows after consent. A refusal therefore returns before results, announcement or display are
  // touched.
  if (find(one, false) && !AskInvalidation()) return false;
  find(one, true);
  AnnounceChange();
  RefreshAfterEdit();
  if (cell && qemLibraryState().centralData) qemLibraryState().centralData->ValuesChanged();
  return true;
}

bool DataTable::ConfirmRangeEdit(MvDC&, ULONG firstCol, ULONG firstRow, ULONG lastCol, ULONG lastRow) {
  const RECT cells{static_cast<LONG>(firstCol), static_cast<LONG>(firstRow), static_cast<LONG>(lastCol),
                   static_cast<LONG>(lastRow)};
  // A range wholly inside the header row or header column changes names only, so it needs the name
  // check; every other range goes to qemOkToEdit.
  if ((firstRow == 0 && lastRow == 0) || (firstCol == 0 && lastCol == 0))
    return !qemFindAlgResInvalidatedByNameEdit(cells, false) || AskInvalidation();
  return qemOkToEdit(cells);
}

// The user is asked once at most, at the first missing cell that a stored result depends on. A
// refusal there comes before any call with true, and a Yes holds for all later cells.
bool DataTable::ConfirmFillMissing(MvDC&) {
  bool asked = false;
  const ULONG cols = data_.GetCols(), rows = data_.GetRows();
  for (ListNode* n = ranges_ ? ranges_->FirstListNode() : nullptr; n; n = n->NxtNode()) {
    const auto* r = static_cast<const TableRange*>(n->Content());
    // The limits leave out the headers and whatever lies beyond the table. A range ending at row 0
    // gives r0 = 1 and r1 = 0, so its loop does not run.
    const ULONG c0 = ULONG(std::max(r->firstCol, 1)), r0 = ULONG(std::max(r->firstRow, 1));
    const ULONG c1 = std::min(ULONG(std::max(r->lastCol, 0)), cols), r1 = std::min(ULONG(std::max(r->lastRow, 0)), rows);
    for (ULONG c = c0; c <= c1; ++c)
      for (ULONG w = r0; w <= r1; ++w) {
        if (data_.GetValue(c, w) != kMissing) continue;
        const RECT one{static_cast<LONG>(c), static_cast<LONG>(w), static_cast<LONG>(c), static_cast<LONG>(w)};
        if (!qemFindAlgResInvalidatedByDataEdit(one, false)) continue;
        if (!asked) {
          asked = true;
          if (!AskInvalidation()) return false;
        }
        qemFindAlgResInvalidatedByDataEdit(one, true);
      }
  }
  return true;
}

// Only asks and returns the answer; there is no second call with true here. Without a plot the
// exclusion passed is 0.
bool DataTable::ConfirmInclude() {
  const ULONG xcl = plot_ ? plot_->GetExclude() : 0;
  return !qemFindAlgResInvalidatedByInclude(xcl, colSel_, rowSel_, false) || AskInvalidation();
}

bool DataTable::ConfirmExclude() {
  const ULONG xcl = plot_ ? plot_->GetExclude() : 0;
  return !qemFindAlgResInvalidatedByExclude(xcl, colSel_, rowSel_, false) || AskInvalidation();
}
