// The grid's left button and pointer: what a click selects by region and modifier keys, the drag
// that extends it, the paced auto-scroll past the grid's edges, the announcement at release, and
// the keyboard focus with the scroll bars.
#include <algorithm>

#include "platform/kernel/local_time.h"
#include "platform/kernel/process.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/scroll_bar.h"
#include "platform/user/window.h"
#include "qem/table/data_table.h"
#include "qem/table/info_bar.h"
#include "qem/workspace/selection_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/system/sys_layer.h"

namespace {

// GetTickCount counts milliseconds, so an auto-scroll makes at most about 20 turns a second.
constexpr DWORD kTurnTicks = 50;

bool down(int key) { return GetKeyState(key) < 0; }

// Right and bottom are outside, so rectangles that touch do not share a pixel.
bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// False for a null name and for a stored object that is not a DataBitmap, as well as for one with
// no bit set.
bool storedHasBits(MvName* name) {
  auto* set = name ? dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name->Text())) : nullptr;
  return set && set->TotalSet() > 0;
}

}  // namespace

// A result of 0 means the header, one less than the first shown column or row means before the
// cells, and past the end the last shown one is given. With firstCol_ 3, columns of 50 and the
// cells starting at x 100, x 160 passes column 3's right edge at 150 and gives column 4. With
// firstCol_ 1, before the cells is also 0.
void DataTable::HitTest(int x, int y, ULONG& row, ULONG& column) const {
  if (showsRowHeader() && x >= rowBand_.left && x < rowBand_.right) {
    column = 0;
  } else if (x < cellArea_.left) {
    column = firstCol_ - 1;
  } else {
    int64_t left = cellArea_.left;
    for (column = firstCol_;; ++column) {
      int64_t right = left + ColumnWidth(column);
      if (x < right || right >= cellArea_.right || column >= lastCol_) break;
      left = right;
    }
  }
  if (showsColumnHeader() && y >= colBand_.top && y < colBand_.bottom) {
    row = 0;
  } else if (y < cellArea_.top) {
    row = firstRow_ - 1;
  } else {
    int64_t top = cellArea_.top;
    for (row = firstRow_;; ++row) {
      int64_t bottom = top + RowHeight(row);
      if (y < bottom || bottom >= cellArea_.bottom || row >= lastRow_) break;
      top = bottom;
    }
  }
}

void DataTable::Activate(MvDC& dc, bool showScrollBars) {
  if (hasFocus_) return;
  HWND hwnd = dc.GetHWND();
  if (hwnd) SetFocus(hwnd);
  // The ranges still hold when the focus comes back from the edit field.
  if (!editBar_ || !editBar_->IsEditing()) scrollStale_ = true;
  if (editBar_) editBar_->EndFocus(&dc);
  focusTick_ = GetTickCount();
  hasFocus_ = true;
  if (!expanded_ || !showScrollBars) {
    SetScrollRange(hwnd, SB_HORZ, 1, 1, TRUE);
    SetScrollRange(hwnd, SB_VERT, 1, 1, TRUE);
  } else if (scrollStale_) {
    SetScrollRanges(dc);
    scrollStale_ = false;
  }
  // SetScrollRange hides a bar whose two ends are equal, as 1 and 1 above, so the bars are shown
  // again afterwards.
  ShowScrollBar(hwnd, SB_HORZ, TRUE);
  ShowScrollBar(hwnd, SB_VERT, TRUE);
}

void DataTable::Deactivate(MvDC& dc) {
  if (!hasFocus_) return;
  hasFocus_ = false;
  // While the edit field is in use the bars keep their ranges; Activate leaves scrollStale_ alone
  // in the same case.
  if (editBar_ && editBar_->IsEditing()) return;
  SetScrollRange(dc.GetHWND(), SB_HORZ, 1, 1, TRUE);
  SetScrollRange(dc.GetHWND(), SB_VERT, 1, 1, TRUE);
}

void DataTable::pointerNow(MvDC& dc, POINT& p) const {
  // On failure p keeps the value the caller put in.
  if (!GetCursorPos(&p)) return;
  if (dc.GetHWND()) ScreenToClient(dc.GetHWND(), &p);
}

void DataTable::ButtonDown(MvPointerEvent& e) {
  MvDC& dc = e.dc;
  // An edit in progress is committed before the click can move the cursor off its cell.
  if (editBar_) editBar_->Commit(&dc);
  Activate(dc, true);
  buttonTick_ = GetTickCount();
  // Lets the first auto-scroll turn of the new drag run without waiting.
  turned_ = false;
  bool shift = down(VK_SHIFT), ctrl = down(VK_CONTROL), plain = !shift && !ctrl;
  int x = static_cast<int>(e.x), y = static_cast<int>(e.y);
  ULONG row = 0, col = 0;
  // The same place where drawCorner paints the select-all box, measured from the corner's lower
  // right.
  RECT button{corner_.right - rowNameWidth_, corner_.bottom - kRowHeight, corner_.right, corner_.bottom};
  if (inside(cellArea_, x, y) && allowCellSel_) {
    if (plain) ClearSelection(&dc, false);
    HitTest(x, y, row, col);
    TableRange* cur = CurrentRange();
    if (shift && cur && cur->kind == 2) {
      ExtendRows(&dc, row);
    } else if (shift && cur && cur->kind == 1) {
      ExtendColumns(&dc, col);
    } else if (shift) {
      cur ? ExtendBlock(&dc, row, col) : SetCursor(&dc, cursorRow_, cursorCol_);
      dragMode_ = 3;
    } else {
      SetCursor(&dc, row, col);
      // When boxShown_ is set by now, no drag is started and, at the end, the mouse is not
      // captured. Drag mode 1 extends columns, 2 rows and 3 a block, while 4 follows a select-all.
      if (!boxShown_) dragMode_ = 3;
    }
  } else if (inside(cellArea_, x, y)) {
    HitTest(x, y, row, col);
    cursorRow_ = row;
    cursorCol_ = col;
    DrawCursor(dc);
  } else if (inside(corner_, x, y)) {
    if (allowRowSel_ && allowColSel_ && inside(button, x, y)) {
      if (plain) ClearSelection(&dc, false);
      SelectAll(&dc);
      dragMode_ = 4;
      }
  } else if (inside(colBand_, x, y) && allowColSel_) {
    if (plain) ClearSelection(&dc, false);
    HitTest(x, y, row, col);
    if (!boxShown_) dragMode_ = 1;
    // The strip of numbers is the top kRowHeight - 1 pixels of the band. A plain click there
    // selects the column; one on the name puts the cursor on the header cell, with no drag.
    bool numbers = showColNumbers_ && y < colBand_.top + kRowHeight - 1;
    TableRange* cur = CurrentRange();
    if (shift) {
      if (cur && cur->kind == 1) {
        ExtendColumns(&dc, col);
      } else {
        ClearRowSelection(&dc, false);
        EraseBlocks(&dc);
        SelectColumnHeader(&dc, col);
      }
    } else if (ctrl && numbers && IsColumnSelected(col)) {
      // A selected column stays selected: only rows have the Ctrl-click removal.
    } else if (!numbers) {
      SetCursor(&dc, 0, col);
      dragMode_ = 0;
    } else {
      SelectColumnHeader(&dc, col);
      if (!boxShown_) {
        // The pointer may have moved while the column was being selected, so the selection extends
        // to where it is now; x and y remain if that cannot be read.
        POINT p{x, y};
        pointerNow(dc, p);
        ULONG r = 0, c = 0;
        HitTest(p.x, p.y, r, c);
        ExtendColumns(&dc, c);
      }
    }
  } else if (inside(rowBand_, x, y) && allowRowSel_) {
    if (plain) ClearSelection(&dc, false);
    HitTest(x, y, row, col);
    if (!boxShown_) dragMode_ = 2;
    bool numbers = showRowNumbers_ && x < rowBand_.left + rowNumberWidth_ - 1;
    TableRange* cur = CurrentRange();
    if (shift) {
      if (cur && cur->kind == 2) {
        ExtendRows(&dc, row);
      } else {
        ClearColumnSelection(&dc, false);
        EraseBlocks(&dc);
        SelectRowHeader(&dc, row);
      }
    } else if (ctrl && numbers && IsRowSelected(row)) {
      merge_ = false;
      ToggleRow(&dc, row, false);
    } else if (!numbers) {
      SetCursor(&dc, row, 0);
      dragMode_ = 0;
    } else {
      SelectRowHeader(&dc, row);
      if (!boxShown_) {
        POINT p{x, y};
        pointerNow(dc, p);
        ULONG r = 0, c = 0;
        HitTest(p.x, p.y, r, c);
        ExtendRows(&dc, r);
      }
    }
  }
  // Capture brings moves and the release from outside the window as well.
  if (!boxShown_ && dc.GetHWND()) SetCapture(dc.GetHWND());
  boxShown_ = false;
}

void DataTable::ButtonUp(MvPointerEvent&) {
  if (dragMode_ == 1 || dragMode_ == 2 || dragMode_ == 4) {
    BroadcastSelection(0, true);
    BroadcastSelection(1, true);
  } else if (dragMode_ == 3) {
    // After a block drag an empty stored selection is not announced, unlike after a header drag or
    // a select-all.
    if (storedHasBits(colSelName_)) BroadcastSelection(1, true);
    if (storedHasBits(rowSelName_)) BroadcastSelection(0, true);
  }
  // The auto-scroll loops test this after each dispatch, so clearing it ends them.
  dragMode_ = 0;
  ReleaseCapture();
}

void DataTable::MouseMove(MvPointerEvent& e) {
  MvDC& dc = e.dc;
  ::SetCursor(cursor_);
  POINT p{static_cast<int>(e.x), static_cast<int>(e.y)};
  ULONG row = 0, col = 0;
  HitTest(p.x, p.y, row, col);
  bool valid = cursorRow_ >= 1 && cursorCol_ >= 1;
  // Past an edge, the auto-scroll call does not return until the pointer comes back or the drag
  // ends.
  if (dragMode_ == 1 && allowColSel_) {
    if (p.x >= cellArea_.right) AutoScrollRight(dc, p);
    else if (p.x < cellArea_.left) AutoScrollLeft(dc, p);
    else ExtendColumns(&dc, col);
  } else if (dragMode_ == 2 && allowRowSel_) {
    if (p.y >= cellArea_.bottom) AutoScrollDown(dc, p);
    else if (p.y < cellArea_.top) AutoScrollUp(dc, p);
    else ExtendRows(&dc, row);
  } else if (dragMode_ == 3 && allowCellSel_ && valid) {
    if (inside(cellArea_, p.x, p.y)) ExtendBlock(&dc, row, col);
    else AutoScrollBlock(dc, p);
  }
}

// A turn of an auto-scroll loop is due once per pacing interval of the tick source; between
// turns the loop sleeps briefly rather than spin.
bool DataTable::turnDue() {
  DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x20 it gives
  // 48, still inside the interval.
  if (turned_ && now - lastTurnTick_ < kTurnTicks) {
    Sleep(1);
    return false;
  }
  lastTurnTick_ = now;
  turned_ = true;
  return true;
}

// Only a release and the timer are let through; the drag ends when the release came, or when
// the button is up although its release was taken elsewhere.
bool DataTable::dispatchDuringDrag(bool timers) {
  SysReleaseControl(WM_LBUTTONUP);
  if (timers) SysReleaseControl(WM_TIMER);
  // GetAsyncKeyState reads the button as it is now; GetKeyState would follow the messages that
  // this loop holds back.
  return dragMode_ != 0 && GetAsyncKeyState(VK_LBUTTON) < 0;
}

// Each due turn moves the window one column and extends the selection to the new last column, so
// both advance together. The button and pointer are checked between turns too, and at the last
// column the loop keeps waiting without scrolling.
void DataTable::AutoScrollRight(MvDC& dc, POINT p) {
  while (p.x >= cellArea_.right && dragMode_ != 0) {
    if (turnDue() && firstCol_ < Columns()) {
      ScrollColumnsTo(dc, firstCol_ + 1);
      ExtendColumns(&dc, std::min(lastCol_, Columns()));
      if (dc.GetHWND()) UpdateWindow(dc.GetHWND());
    }
    if (!dispatchDuringDrag(false)) break;
    pointerNow(dc, p);
  }
}

void DataTable::AutoScrollLeft(MvDC& dc, POINT p) {
  while (p.x < cellArea_.left && dragMode_ != 0) {
    if (turnDue() && firstCol_ > 1) {
      ScrollColumnsTo(dc, firstCol_ - 1);
      ExtendColumns(&dc, firstCol_);
      if (dc.GetHWND()) UpdateWindow(dc.GetHWND());
    }
    if (!dispatchDuringDrag(false)) break;
    pointerNow(dc, p);
  }
}

void DataTable::AutoScrollDown(MvDC& dc, POINT p) {
  while (p.y >= cellArea_.bottom && dragMode_ != 0) {
    if (turnDue() && firstRow_ < Rows()) {
      ScrollRowsTo(dc, firstRow_ + 1);
      ExtendRows(&dc, std::min(lastRow_, Rows()));
      if (dc.GetHWND()) UpdateWindow(dc.GetHWND());
    }
    if (!dispatchDuringDrag(false)) break;
    pointerNow(dc, p);
  }
}

// Extends to the new first row, where the downward direction takes the last shown row capped at
// Rows().
void DataTable::AutoScrollUp(MvDC& dc, POINT p) {
  while (p.y < cellArea_.top && dragMode_ != 0) {
    if (turnDue() && firstRow_ > 1) {
      ScrollRowsTo(dc, firstRow_ - 1);
      ExtendRows(&dc, firstRow_);
      if (dc.GetHWND()) UpdateWindow(dc.GetHWND());
    }
    if (!dispatchDuringDrag(false)) break;
    pointerNow(dc, p);
  }
}

void DataTable::AutoScrollBlock(MvDC& dc, POINT p) {
  ULONG row = 0, col = 0;
  HitTest(p.x, p.y, row, col);
  while (!inside(cellArea_, p.x, p.y) && dragMode_ != 0) {
    if (turnDue()) {
      // A pointer off a corner scrolls both ways in one turn.
      if (p.x >= cellArea_.right && firstCol_ < Columns()) ScrollColumnsTo(dc, firstCol_ + 1);
      if (p.x < cellArea_.left && firstCol_ > 1) ScrollColumnsTo(dc, firstCol_ - 1);
      if (p.y >= cellArea_.bottom && firstRow_ < Rows()) ScrollRowsTo(dc, firstRow_ + 1);
      if (p.y < cellArea_.top && firstRow_ > 1) ScrollRowsTo(dc, firstRow_ - 1);
      HitTest(p.x, p.y, row, col);
      // Above the cells HitTest gives 0 or firstRow_ - 1, so the result is lifted to the first
      // shown row: with firstRow_ 5, both 0 and 4 become 5. Columns are treated alike.
      ExtendBlock(&dc, std::max<ULONG>(row, firstRow_), std::max<ULONG>(col, firstCol_));
      if (dc.GetHWND()) UpdateWindow(dc.GetHWND());
    }
    if (!dispatchDuringDrag(true)) break;
    pointerNow(dc, p);
  }
}
