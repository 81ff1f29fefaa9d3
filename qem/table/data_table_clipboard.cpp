// Copying and cutting rectangular parts of the table, names included, to the clipboard as
// tab-separated text with a description of the copy, and pasting such text back: repeated over a
// larger selection, growing the table when it reaches beyond it, and moving the cells of a cut of
// this table. The copied range keeps a moving dotted outline until another owner takes the
// clipboard.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/timer.h"
#include "platform/user/window.h"
#include "qem/library/library_functions.h"
#include "qem/table/data_table.h"
#include "qem/table/table_drawing_set.h"
#include "qem/workspace/rule_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/list.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr UINT_PTR kMarksTimer = 0;
constexpr UINT kMarksPeriod = 100;
constexpr ULONG kDoesNotFit = 10213;
constexpr ULONG kColumnsApart = 10215;
constexpr ULONG kRowsApart = 10275;
constexpr ULONG kNoMemory = 10151;
constexpr uint64_t kLargestSide = 0x7FFFFFFF;

// Switched at every drawing of an outline, by whichever grid draws it.
bool g_outlinePhase = false;

const TableRange& rangeAt(ListNode* n) { return *static_cast<TableRange*>(n->Content()); }

bool covered(List* ranges, int64_t col, int64_t row) {
  for (ListNode* n = ranges->FirstListNode(); n; n = n->NxtNode()) {
    const TableRange& r = rangeAt(n);
    if (col >= r.firstCol && col <= r.lastCol && row >= r.firstRow && row <= r.lastRow) return true;
  }
  return false;
}

// The bytes of one clipboard format up to its zero byte, never past the block.
bool readFormat(UINT format, std::string& out) {
  HANDLE h = GetClipboardData(format);
  if (!h) return false;
  SIZE_T size = GlobalSize(h);
  const char* p = static_cast<const char*>(GlobalLock(h));
  if (!p) return false;
  out.assign(p, strnlen(p, size));
  GlobalUnlock(h);
  return true;
}

HGLOBAL globalBlock(const std::string& text) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, text.size() + 1);
  if (!h) return 0;
  if (char* p = static_cast<char*>(GlobalLock(h))) {
    std::memcpy(p, text.data(), text.size());
    GlobalUnlock(h);
  }
  return h;
}

}  // namespace

struct DataTable::ClipText {
  std::string text, desc;
  bool hasText = false, hasDesc = false;
  uint64_t rows = 0, cols = 0;
  bool IsCut() const { return hasDesc && desc.find("Cut") != std::string::npos; }
  bool IsCopy() const {
    return hasDesc && !IsCut() && (desc.find("Copy") != std::string::npos || desc.find('C') != std::string::npos);
  }
  // Lines end with a line feed; the columns are the tabs before the first one, plus one.
  void Count() {
    rows = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
    size_t lf = text.find('\n');
    cols = lf == std::string::npos ? 0 : static_cast<uint64_t>(std::count(text.begin(), text.begin() + lf, '\t')) + 1;
  }
  // Opens, reads and closes the clipboard; false when it cannot be opened.
  bool Read(HWND owner) {
    if (!OpenClipboard(owner)) return false;
    hasText = readFormat(CF_TEXT, text);
    hasDesc = readFormat(CF_DSPTEXT, desc);
    CloseClipboard();
    Count();
    return true;
  }
};

bool DataTable::CanCopy() const {
  const TableRange* r = CurrentRange();
  return r && r->lastCol >= 0 && r->lastRow >= 0 && ULONG(r->lastCol) <= Columns() && ULONG(r->lastRow) <= Rows();
}

bool DataTable::CanCut() const { return CanCopy() && canEdit_; }

bool DataTable::CanPaste() const {
  ClipText clip;
  if (!canEdit_ || !clip.Read(0)) return false;
  return clip.hasText && clip.rows >= 1 && clip.cols >= 1;
}

// The range of a copy or cut from the selection, marked; false, with nothing marked, when the
// selection is no rectangle.
bool DataTable::copyRange(MvDC& dc) {
  ListNode* firstNode = ranges_->FirstListNode();
  if (!firstNode) return false;
  const TableRange& first = rangeAt(firstNode);
  for (ListNode* n = firstNode->NxtNode(); n; n = n->NxtNode())
    if (rangeAt(n).kind != first.kind) {
      showStop("Selections for Copy and Cut must all be of the same type.");
      return false;
    }
  TableRange r{};
  auto run = [&](DataBitmap* bits, ULONG refusal, int32_t& from, int32_t& to) {
    ULONG a = bits->FirstSetBit(1), b = bits->LastSetBit(~0u), set = bits->TotalSet();
    if (!set || b < a || set != b - a + 1) {
      showStopText(refusal);
      return false;
    }
    from = int32_t(a);
    to = int32_t(b);
    return true;
  };
  switch (first.kind) {
    case 1:
      if (!run(colSel_, kColumnsApart, r.firstCol, r.lastCol)) return false;
      r.lastRow = int32_t(Rows());
      break;
    case 2:
      if (!run(rowSel_, kRowsApart, r.firstRow, r.lastRow)) return false;
      r.lastCol = int32_t(Columns());
      break;
    case 3: {
      r = first;
      for (ListNode* n = firstNode->NxtNode(); n; n = n->NxtNode()) {
        const TableRange& k = rangeAt(n);
        r = TableRange{std::min(r.firstCol, k.firstCol), std::min(r.firstRow, k.firstRow), std::max(r.lastCol, k.lastCol),
                       std::max(r.lastRow, k.lastRow), 3};
      }
      if (firstNode->NxtNode())
        for (int64_t c = r.firstCol; c <= r.lastCol; ++c)
          for (int64_t row = r.firstRow; row <= r.lastRow; ++row)
            if (!covered(ranges_, c, row)) {
              showStop("Selections do not conform to a rectangle.");
              return false;
            }
      break;
    }
    case 4:
      r.lastCol = int32_t(Columns());
      r.lastRow = int32_t(Rows());
      break;
    default: return false;
  }
  if (marksShown_) ClearMarks(dc);
  r.kind = first.kind;
  if (first.kind == 2 || first.kind == 4) r.firstCol = 0;
  if (first.kind == 1 || first.kind == 4) r.firstRow = 0;
  marks_ = r;
  marksShown_ = true;
  DrawMarks(dc);
  return true;
}

// The two blocks of the marked range: the cells as text, and "Cut " or "Copy " with the counts.
void DataTable::putOnClipboard(MvDC& dc, bool cut) {
  ULONG lastRow = std::min<ULONG>(ULONG(std::max(marks_.lastRow, 0)), Rows());
  ULONG lastCol = std::min<ULONG>(ULONG(std::max(marks_.lastCol, 0)), Columns());
  ULONG firstRow = ULONG(std::max(marks_.firstRow, 0)), firstCol = ULONG(std::max(marks_.firstCol, 0));
  std::string text;
  text.reserve(size_t(lastRow - firstRow + 1) * (lastCol - firstCol + 1) * 12);
  char cell[64];
  for (uint64_t row = firstRow; row <= lastRow; ++row) {
    for (uint64_t c = firstCol; c <= lastCol; ++c) {
      if (c > firstCol) text += '\t';
      if (row == 0 && c == 0) continue;
      const char* s = row == 0 ? columnName(ULONG(c)) : c == 0 ? rowName(ULONG(row)) : nullptr;
      if (!s) s = data_.GetCellText(cell, sizeof cell, ULONG(c), ULONG(row), 6, fixed_);
      text += s ? s : "";
    }
    text += "\r\n";
  }
  char desc[64];
  std::snprintf(desc, sizeof desc, "%s%luR x %luC", cut ? "Cut " : "Copy ",
                static_cast<unsigned long>(lastRow >= firstRow ? lastRow - firstRow + 1 : 0),
                static_cast<unsigned long>(lastCol >= firstCol ? lastCol - firstCol + 1 : 0));
  HGLOBAL textBlock = globalBlock(text), descBlock = globalBlock(desc);
  bool opened = (textBlock && descBlock) || !cut ? OpenClipboard(dc.GetHWND()) : false;
  if (opened) EmptyClipboard();
  if (opened && textBlock && descBlock) {
    if (!SetClipboardData(CF_TEXT, textBlock)) GlobalFree(textBlock);
    if (!SetClipboardData(CF_DSPTEXT, descBlock)) GlobalFree(descBlock);
  } else {
    if (textBlock) GlobalFree(textBlock);
    if (descBlock) GlobalFree(descBlock);
  }
  if (opened) CloseClipboard();
}

void DataTable::Copy(MvDC& dc) {
  if (!copyRange(dc)) return;
  marksCut_ = false;
  if (dc.GetHWND()) SetTimer(dc.GetHWND(), kMarksTimer, kMarksPeriod, nullptr);
  putOnClipboard(dc, false);
}

// A cut changes nothing until it is pasted: then its cells are cleared.
void DataTable::Cut(MvDC& dc) {
  if (!copyRange(dc)) return;
  marksCut_ = true;
  if (dc.GetHWND()) SetTimer(dc.GetHWND(), kMarksTimer, kMarksPeriod, nullptr);
  putOnClipboard(dc, true);
}

void DataTable::MarkTick(MvDC& dc) {
  if (marksShown_ && GetClipboardOwner() != dc.GetHWND()) {
    ClearMarks(dc);
    return;
  }
  DrawMarks(dc);
}

void DataTable::ClearMarks(MvDC& dc) {
  marksShown_ = marksCut_ = false;
  if (dc.GetHWND()) KillTimer(dc.GetHWND(), kMarksTimer);
  InvalidateRange(dc, ULONG(std::max(marks_.firstCol, 0)), ULONG(std::max(marks_.firstRow, 0)),
                  ULONG(std::max(marks_.lastCol, 0)), ULONG(std::max(marks_.lastRow, 0)));
  marks_ = TableRange{0, 0, 0, 0, 0};
}

// The outline of the marked range over the visible cells, dotted in the selected colour over a
// gap colour that alternates between the selected and the normal background, so it seems to move.
void DataTable::DrawMarks(MvDC& dc) {
  if (!marksShown_ || marks_.lastCol <= 0 || marks_.lastRow <= 0 || !expanded_) return;
  HWND hwnd = dc.GetHWND();
  HDC hdc = dc.GetHDC();
  bool own = !hdc && hwnd;
  if (own) hdc = GetDC(hwnd);
  if (!hdc) return;
  MvDC target;
  target.Set(hwnd, hdc, 0);
  auto edge = [](int64_t from, int64_t width, LONG limit) {
    return static_cast<int>(std::min<int64_t>(from + width, limit));
  };
  int left = edge(cellArea_.left, marks_.firstCol >= 1 ? ColumnsWidth(firstCol_, ULONG(marks_.firstCol - 1)) : 0,
                  cellArea_.right);
  int right = edge(cellArea_.left, ColumnsWidth(firstCol_, ULONG(marks_.lastCol)), cellArea_.right);
  int top = edge(cellArea_.top, marks_.firstRow >= 1 ? RowsHeight(firstRow_, ULONG(marks_.firstRow - 1)) : 0,
                 cellArea_.bottom);
  int bottom = edge(cellArea_.top, RowsHeight(firstRow_, ULONG(marks_.lastRow)), cellArea_.bottom);
  TableDrawingSet& s = TableDrawing();
  Pen& pen = g_outlinePhase ? s.dottedPenB : s.dottedPenA;
  ULONG gap = g_outlinePhase ? s.normalColour : s.selectedColour;
  int saved = SaveDC(hdc);
  IntersectClipRect(hdc, cellArea_.left + 1, cellArea_.top + 1, cellArea_.right, cellArea_.bottom);
  pen.Use(target);
  int mode = SetBkMode(hdc, OPAQUE);
  COLORREF colour = SetBkColor(hdc, gap);
  MoveToEx(hdc, left, top, nullptr);
  LineTo(hdc, right, top);
  LineTo(hdc, right, bottom);
  LineTo(hdc, left, bottom);
  LineTo(hdc, left, top);
  SetBkColor(hdc, colour);
  SetBkMode(hdc, mode);
  pen.Return(target);
  RestoreDC(hdc, saved);
  if (own) ReleaseDC(hwnd, hdc);
  g_outlinePhase = !g_outlinePhase;
}

// Writes the text from (row, column): a tab ends a cell, a line feed (after a carriage return or
// not) ends a cell and its line, a lone carriage return ends the writing, and what follows the
// last line end is not stored. Answers the lines written.
uint64_t DataTable::writeBlock(const ClipText& clip, uint64_t row, uint64_t column) {
  const std::string& t = clip.text;
  std::string cell;
  uint64_t r = row, c = column, lines = 0;
  auto store = [&]() { SetCellText(ULONG(r), ULONG(c), cell.c_str()); };
  for (size_t i = 0; i < t.size(); ++i) {
    char ch = t[i];
    if (ch == '\t') {
      store();
      cell.clear();
      ++c;
    } else if (ch == '\n' || ch == '\r') {
      if (ch == '\r') {
        if (i + 1 >= t.size() || t[i + 1] != '\n') break;
        ++i;
      }
      store();
      cell.clear();
      ++lines;
      ++r;
      c = column;
    } else {
      cell += ch;
    }
  }
  return lines;
}

// The placement of a paste: its repeats over the destination, checked only, or carried out.
bool DataTable::placePaste(MvDC& dc, const ClipText& clip, TableRange dest, bool check) {
  // A block whose first cell is empty carries a table's corner, so its first line is the names'
  // row; any other block starts at the first row of cells.
  if (dest.firstRow == 0 && dest.firstCol == 0 && clip.text.compare(0, 1, "\t") != 0) dest.firstRow = 1;
  if (!clip.hasText || clip.rows == 0 || clip.cols == 0) {
    qemMessageBeep(0, 1);
    return false;
  }
  const TableRange* cur = CurrentRange();
  uint64_t width = uint64_t(int64_t(dest.lastCol) - dest.firstCol + 1);
  uint64_t height = uint64_t(int64_t(dest.lastRow) - dest.firstRow + 1);
  uint64_t colRepeats = 0, rowRepeats = 0;
  if (!clip.hasDesc || clip.IsCopy()) {
    auto repeats = [](uint64_t extent, uint64_t pasted) -> uint64_t {
      if (extent == 1) return 1;
      return extent >= pasted && extent % pasted == 0 ? extent / pasted : 0;
    };
    bool whole = cur && cur->kind == 4;
    colRepeats = whole ? 1 : repeats(width, clip.cols);
    rowRepeats = whole ? 1 : repeats(height, clip.rows);
  } else if (clip.IsCut()) {
    bool fitsCols = width == clip.cols || width == 1 || (dest.firstCol == 0 && ULONG(dest.lastCol) == Columns());
    bool fitsRows = height == clip.rows || height == 1 || (dest.firstRow == 0 && ULONG(dest.lastRow) == Rows());
    colRepeats = rowRepeats = fitsCols && fitsRows ? 1 : 0;
  }
  if (check) {
    if (colRepeats && rowRepeats) return true;
    showStopText(kDoesNotFit);
    return false;
  }
  if (!colRepeats || !rowRepeats) return false;
  uint64_t needCols = uint64_t(dest.firstCol) + clip.cols * colRepeats - 1;
  uint64_t needRows = uint64_t(dest.firstRow) + clip.rows * rowRepeats - 1;
  if (needCols > Columns() || needRows > Rows()) {
    bool grown = needCols <= kLargestSide && needRows <= kLargestSide &&
                 Resize(dc, ULONG(std::max<uint64_t>(needCols, Columns())), ULONG(std::max<uint64_t>(needRows, Rows())));
    if (!grown) {
      err_Declare("DataTable::Paste", ERR_ERROR, kNoMemory, 0);
      qemMessageBeep(0, 1);
      return false;
    }
  }
  bool ownCut = GetClipboardOwner() == dc.GetHWND() && clip.IsCut();
  if (ownCut && marks_.lastCol >= 0 && marks_.lastRow >= 0)
    ResetCells(ULONG(std::max(marks_.firstCol, 0)), ULONG(std::max(marks_.firstRow, 0)),
               std::min<ULONG>(ULONG(marks_.lastCol), Columns()), std::min<ULONG>(ULONG(marks_.lastRow), Rows()));
  ResetCells(ULONG(dest.firstCol), ULONG(dest.firstRow), std::min<ULONG>(ULONG(dest.lastCol), Columns()),
             std::min<ULONG>(ULONG(dest.lastRow), Rows()));
  for (uint64_t i = 0; i < rowRepeats; ++i)
    for (uint64_t j = 0; j < colRepeats; ++j)
      writeBlock(clip, uint64_t(dest.firstRow) + clip.rows * i, uint64_t(dest.firstCol) + clip.cols * j);
  SetDataChanged(true);
  InvalidateRange(dc, ULONG(dest.firstCol), ULONG(dest.firstRow), ULONG(needCols), ULONG(needRows));
  if (ownCut) {
    ClearMarks(dc);
    if (OpenClipboard(dc.GetHWND())) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
  if (dc.GetHWND()) UpdateWindow(dc.GetHWND());
  return true;
}

void DataTable::Paste(MvDC& dc) {
  ClipText clip;
  TableRange* cur = CurrentRange();
  if (!cur) return;
  if (!clip.Read(dc.GetHWND())) {
    qemMessageBeep(0, 1);
    return;
  }
  TableRange dest = *cur;
  bool names = dest.kind == 1 || dest.kind == 2 || dest.kind == 4;
  if (dest.kind == 2 || dest.kind == 4) dest.firstCol = 0;
  if (dest.kind == 1 || dest.kind == 4) dest.firstRow = 0;
  bool singleName = clip.rows == 1 && clip.cols == 1 && (marks_.firstRow == 0 || marks_.firstCol == 0);
  if (dest.kind == 3 && !singleName && clip.rows && clip.cols) {
    auto i32 = [](uint64_t v) { return int32_t(std::min<uint64_t>(v, kLargestSide)); };
    if (dest.firstRow == 0 && dest.lastRow == 0) {
      names = true;
      dest.lastCol = i32(uint64_t(dest.firstCol) + clip.cols - 1);
      dest.lastRow = i32(clip.rows - 1);
    } else if (dest.firstCol == 0 && dest.lastCol == 0) {
      names = true;
      dest.lastCol = i32(clip.cols - 1);
      dest.lastRow = i32(uint64_t(dest.firstRow) + clip.rows - 1);
    }
  }
  if (!placePaste(dc, clip, dest, true)) return;

  bool cutPending = marksShown_ && marksCut_;
  RECT to{dest.firstCol, dest.firstRow, dest.lastCol, dest.lastRow};
  RECT from{marks_.firstCol, marks_.firstRow, marks_.lastCol, marks_.lastRow};
  bool nameTo = false, nameFrom = false, dataTo = false, dataFrom = false;
  if (names || singleName) {
    nameTo = qemFindAlgResInvalidatedByNameEdit(to, false);
    nameFrom = !nameTo && cutPending && qemFindAlgResInvalidatedByNameEdit(from, false);
  }
  if (!singleName) {
    dataTo = qemFindAlgResInvalidatedByDataEdit(to, false);
    dataFrom = !dataTo && cutPending && qemFindAlgResInvalidatedByDataEdit(from, false);
  }
  if (nameTo || nameFrom || dataTo || dataFrom) {
    if (!AskInvalidation()) return;
    if (nameTo) qemFindAlgResInvalidatedByNameEdit(to, true);
    if (nameFrom) qemFindAlgResInvalidatedByNameEdit(from, true);
    if (dataTo) qemFindAlgResInvalidatedByDataEdit(to, true);
    if (dataFrom) qemFindAlgResInvalidatedByDataEdit(from, true);
  }
  if (!placePaste(dc, clip, dest, false)) return;
  AnnounceChange();
  RefreshAfterEdit();
}
