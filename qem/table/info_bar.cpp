/*
 * Shows the cursor cell's position and text above the grid and lets the user edit that text in a
 * Windows edit control. The bar lays out and paints its parts and passes mouse and key events to
 * the field, which echoes typing into the grid and then commits or cancels it. Both outcomes hand
 * activity back to the grid. Layout must run before the field exists, and until then the key
 * handlers return 0. Whether the field has focus decides if the cancel and OK buttons are drawn
 * and react.
 */
#include "qem/table/info_bar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "grafon/drawing/brush.h"
#include "grafon/drawing/drawing.h"
#include "grafon/drawing/gr_bitmap.h"
#include "grafon/drawing/mv_dc.h"
#include "grafon/windows/mv_bitmap_button.h"
#include "grafon/windows/mv_window.h"
#include "platform/user/cursor.h"
#include "platform/user/edit_control.h"
#include "platform/user/message_beep.h"
#include "platform/user/window.h"
#include "qem/table/data_table.h"

namespace {

// The pictures and the white brush every bar shares: made empty when the library loads, the
// pictures read by the first bar, all freed when the library unloads.
struct SharedBarObjects {
  GrBitMap cancel, ok;
  Brush white{BS_SOLID, ULONG{0xFFFFFF}, 0, TRANSPARENT};
  bool loaded = false;
};
SharedBarObjects theShared;

// One commit at a time across all fields: the question box of a commit must not start another.
bool g_committing = false;

bool isArrow(ULONG key) { return key >= 37 && key <= 40; }

// Right and bottom edges are outside, so rectangles sharing an edge never both claim a point.
bool inside(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

void line(HDC hdc, int x0, int y0, int x1, int y1) {
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
}

}  // namespace

InfoEdit::InfoEdit(MvWindow* window, const RECT& rect, bool editable)
    : edit_(std::make_unique<MvEdit>(window, rect)), editable_(editable), rect_(rect) {
  // One character less than the buffer, leaving room for the terminating zero.
  SendMessage(edit_->GetWnd(), EM_LIMITTEXT, kTextLength - 1, 0);
  edit_->SetReadOnly(!editable_);
}

InfoEdit::~InfoEdit() = default;

void InfoEdit::SetSize(const RECT& rect) {
  rect_ = rect;
  edit_->SetSize(rect);
}

// Loads a cell's text, cutting it to the buffer and treating null as empty. The copy in saved_ is
// what Cancel puts back.
void InfoEdit::ShowText(const char* text, bool editable) {
  std::snprintf(text_, sizeof text_, "%s", text ? text : "");
  std::memcpy(saved_, text_, sizeof saved_);
  edit_->SetText(text_);
  editable_ = editable;
  edit_->SetReadOnly(!editable_);
}

// The buffer is emptied first and its last byte forced to zero, so text_ is a terminated string
// whatever the control delivers.
void InfoEdit::readControl() {
  text_[0] = 0;
  edit_->GetText(text_, kTextLength);
  text_[kTextLength - 1] = 0;
}

// Decides whether Tab and the arrows belong to the grid or to the text. With the grid pressed at
// tick 5000 and clickTick_ at 0, they leave the cell; with clickTick_ at 6000, they stay in the
// field.
bool InfoEdit::gridPressedLater() const { return grid_ && grid_->ButtonTick() > clickTick_; }

void InfoEdit::TakeFocus(MvDC& dc) {
  if (focused_) return;
  // Set before the calls below, so a nested TakeFocus returns at once.
  focused_ = true;
  // The grid keeps its scroll bars: the bar is editing now.
  if (grid_) grid_->Deactivate(dc);
  focusTick_ = GetTickCount();
  edit_->SetFocus();
}

void InfoEdit::DropFocus() {
  if (!focused_) return;
  focused_ = false;
  edit_->KillFocus();
}

// Acts only when the grid was pressed last: the edit is committed first, because the grid's key
// handling may move the cursor to another cell.
void InfoEdit::KeyDown(MvTextEvent& e) {
  if (!(e.key == VK_TAB || isArrow(e.key)) || !gridPressedLater()) return;
  Commit(e.dc);
  if (grid_) grid_->KeyDown(e);
}

void InfoEdit::KeyUp(MvTextEvent& e) {
  // KeyDown has already handled these keys, so acting again would move the cursor twice.
  if (gridPressedLater() && (e.key == VK_TAB || isArrow(e.key))) return;
  if (e.key == VK_TAB) {
    Commit(e.dc);
    // After a click in the field, Tab was not passed on at key-down, so the grid gets a made-up
    // key-down here, after the commit. Its DC is borrowed from the event and cleared before the
    // local event is destroyed.
    MvTextEvent down;
    down.kind = kTextKeyDown;
    down.key = VK_TAB;
    down.dc = e.dc;
    if (grid_) grid_->KeyDown(down);
    down.dc.Clear();
  } else if (e.key == VK_RETURN) {
    Commit(e.dc);
  } else if (e.key == VK_ESCAPE) {
    Cancel(e.dc);
  } else if (editable_) {
    // Read at key-up, when the control already holds the typed character. This also sets changed_,
    // without which Commit and Cancel leave the text alone.
    readControl();
    if (grid_) grid_->EchoCursorText(e.dc, text_);
    changed_ = true;
  } else {
    MessageBeep(0);
  }
}

// Replaces the cell's text instead of appending to it. A character event supplies the first
// letter, because that keystroke went to the grid and not to the control; other events start with
// an empty field.
void InfoEdit::StartTyping(MvTextEvent& e) {
  edit_->Clear();
  if (e.kind == kTextChar) {
    const char typed[2] = {static_cast<char>(e.key), 0};
    edit_->Insert(typed);
  }
  TakeFocus(e.dc);
}

// Enters changed text after the grid confirms it, or restores the old text if it refuses. With
// nothing changed it only reactivates the grid; a nested call does nothing at all.
void InfoEdit::Commit(MvDC& dc) {
  if (g_committing) return;
  g_committing = true;
  if (grid_ && editable_ && changed_) {
    if (grid_->ConfirmCursorEdit(dc)) {
      readControl();
      grid_->EnterCursorText(dc, text_);
      // The grid's own version of the entry is read back, so field and saved_ match what the cell
      // now holds, even if it differs from what was typed.
      grid_->GetCursorText(text_, sizeof text_);
      edit_->SetText(text_);
      grid_->DrawCursor(dc);
      std::memcpy(saved_, text_, sizeof saved_);
      clickTick_ = 0;
      changed_ = false;
    } else {
      // changed_ must still be true here, or Cancel would not restore the saved text.
      Cancel(dc);
    }
  }
  if (grid_) grid_->Activate(dc, true);
  g_committing = false;
}

void InfoEdit::Cancel(MvDC& dc) {
  if (grid_ && editable_ && changed_) {
    std::memcpy(text_, saved_, sizeof text_);
    edit_->SetText(saved_);
    grid_->DrawCursor(dc);
    clickTick_ = 0;
    changed_ = false;
  }
  if (grid_) grid_->Activate(dc, true);
}

InfoBar::InfoBar(HINSTANCE module, MvWindow* window, bool edited)
    : module_(module), window_(window), edited_(edited), parts_(edited ? 7 : 5) {
  // Only the first bar loads the pictures, from its own module; later bars reuse them.
  if (!theShared.loaded) {
    theShared.cancel.Set(module, "DTBL_BMP_CANCEL", 0xCC0020);
    theShared.ok.Set(module, "DTBL_BMP_OK", 0xCC0020);
    theShared.loaded = true;
  }
}

InfoBar::~InfoBar() = default;

void InfoBar::SetTable(DataTable* grid) {
  grid_ = grid;
  if (field_) field_->SetGrid(grid);
}

HWND InfoBar::windowHandle() const { return window_ ? window_->GetWindowHandle() : 0; }

// Draws on the caller's DC if there is one, otherwise on a temporary DC of the window. The
// temporary one is destroyed on return, so draw must not keep it.
template <class F>
void InfoBar::withDC(MvDC* dc, F draw) {
  if (dc) {
    draw(*dc);
    return;
  }
  MvDC own;
  own.Create(windowHandle());
  draw(own);
  own.Destroy();
}

// Takes kHeight off the top of r, leaving the caller the space below, and hands out the parts from
// left to right. Controls are created on the first pass and only resized later.
void InfoBar::Layout(RECT& r) {
  rect_ = RECT{r.left, r.top, r.right, r.top + kHeight};
  if (!expanded_) {
    rect_.left += 1;
    rect_.top += 1;
  }
  RECT work = rect_;
  if (parts_ & kPartBox) {
    box_ = rect_;
    box_.right = std::min<LONG>(rect_.left + kBoxRight, rect_.right);
    work.left = std::min<LONG>(rect_.left + kBoxStep, rect_.right);
  }
  if (parts_ & kPartButtons) {
    buttons_ = work;
    buttons_.right = work.left + kButtonsWidth;
    work.left += kButtonsWidth;
    RECT c{buttons_.left, buttons_.top, buttons_.left + kButtonSide, buttons_.bottom};
    RECT o{buttons_.right - kButtonSide, buttons_.top, buttons_.right, buttons_.bottom};
    // Too narrow for both buttons: they are deleted, and a later, wider layout creates them again.
    if (rect_.right < buttons_.right) {
      cancel_.reset();
      ok_.reset();
    } else if (!cancel_) {
      cancel_ = std::make_unique<MvBitmapButton>(c);
      cancel_->SetBitmap(&theShared.cancel);
      ok_ = std::make_unique<MvBitmapButton>(o);
      ok_->SetBitmap(&theShared.ok);
    } else {
      cancel_->SetSize(c);
      ok_->SetSize(o);
    }
  }
  if ((parts_ & kPartField) && window_) {
    if (!field_) {
      field_ = std::make_unique<InfoEdit>(window_, work, edited_);
      field_->SetGrid(grid_);
    } else {
      field_->SetSize(work);
    }
  }
  r.top += kHeight;
}

void InfoBar::Invalidate() {
  if (HWND hwnd = windowHandle()) InvalidateRect(hwnd, &rect_, FALSE);
}

// Despite the name, it repaints when the editing state differs from wasEditing, in either
// direction, because Paint draws the button faces only during editing.
void InfoBar::invalidateButtonsIf(bool wasEditing) {
  if (wasEditing == IsEditing()) return;
  if (HWND hwnd = windowHandle()) InvalidateRect(hwnd, &buttons_, FALSE);
}

void InfoBar::Paint(MvDC& given) {
  MvDC dc(given);
  HDC hdc = dc.GetHDC();
  if (parts_ & kPartBox) line(hdc, box_.right, box_.top, box_.right, box_.bottom);
  if ((parts_ & kPartButtons) && IsEditing() && HasButtons()) {
    cancel_->DrawButton(dc, kButtonUp);
    ok_->DrawButton(dc, kButtonUp);
  }
  if (HasButtons()) line(hdc, buttons_.right - 1, buttons_.top, buttons_.right - 1, buttons_.bottom);
  const int l = rect_.left - 1, t = rect_.top - 1, r = rect_.right, b = rect_.bottom;
  MoveToEx(hdc, l, t, nullptr);
  LineTo(hdc, r, t);
  LineTo(hdc, r, b);
  LineTo(hdc, l, b);
  LineTo(hdc, l, t);
}

void InfoBar::ShowCell(MvDC& dc, ULONG row, ULONG column, const char* text, bool editable) {
  // Painted directly, with clipping so that long numbers cannot spill out of the box; RestoreDC
  // lifts the clip. Row 12, column 3 reads "12,3", and two full-length ints need at most 24 bytes
  // with comma and zero.
  if (parts_ & kPartBox) {
    HDC hdc = dc.GetHDC();
    int saved = SaveDC(hdc);
    IntersectClipRect(hdc, box_.left, box_.top, box_.right, box_.bottom);
    FillRect(dc, box_, theShared.white);
    char place[32];
    int n = std::snprintf(place, sizeof place, "%d,%d", static_cast<int>(row), static_cast<int>(column));
    TextOutA(hdc, box_.left + 1, box_.top + 1, place, n);
    RestoreDC(hdc, saved);
  }
  if ((parts_ & kPartField) && field_) field_->ShowText(text, editable);
}

int InfoBar::Press(MvPointerEvent& e) {
  bool was = IsEditing();
  if (IsEditing() && HasButtons()) {
    cancel_->LButtonDown(e);
    ok_->LButtonDown(e);
  }
  if (field_ && inside(field_->GetRect(), e.x, e.y)) {
    // Noted on every click in the field, since TakeFocus returns early when the field already has
    // focus.
    field_->NoteClick();
    field_->TakeFocus(e.dc);
  }
  invalidateButtonsIf(was);
  return 1;
}

int InfoBar::Release(MvPointerEvent& e) {
  if (!IsEditing() || !HasButtons()) return 1;
  // Cancel is asked first, and the OK button sees the release only if Cancel did not take it.
  if (cancel_->LButtonUp(e)) Cancel(&e.dc);
  else if (ok_->LButtonUp(e)) Commit(&e.dc);
  return 1;
}

int InfoBar::Move(MvPointerEvent& e) {
  SetCursor(LoadCursor(0, IDC_ARROW));
  if (IsEditing() && HasButtons()) {
    cancel_->MouseMove(e);
    ok_->MouseMove(e);
  }
  return 1;
}

int InfoBar::KeyDown(MvTextEvent& e) {
  if (!field_) return 0;
  bool was = IsEditing();
  field_->KeyDown(e);
  invalidateButtonsIf(was);
  return 1;
}

int InfoBar::KeyUp(MvTextEvent& e) {
  if (!field_) return 0;
  bool was = IsEditing();
  field_->KeyUp(e);
  invalidateButtonsIf(was);
  return 1;
}

// The control types the character itself; its key-up does the rest.
int InfoBar::Char(MvTextEvent&) { return field_ ? 1 : 0; }

void InfoBar::StartTyping(MvTextEvent& e) {
  if (!field_) return;
  bool was = IsEditing();
  field_->StartTyping(e);
  invalidateButtonsIf(was);
}

void InfoBar::Commit(MvDC* dc) {
  if (!(parts_ & kPartField) || !field_) return;
  withDC(dc, [&](MvDC& d) { field_->Commit(d); });
}

void InfoBar::Cancel(MvDC* dc) {
  if (!(parts_ & kPartField) || !field_) return;
  withDC(dc, [&](MvDC& d) { field_->Cancel(d); });
}

void InfoBar::EndFocus(MvDC*) {
  if (!field_) return;
  bool was = IsEditing();
  field_->DropFocus();
  invalidateButtonsIf(was);
}

// Only records the state and shows the field; the changed one-pixel inset takes effect at the next
// Layout.
void InfoBar::Expand() {
  expanded_ = true;
  if (!field_) return;
  field_->Show();
  field_->DropFocus();
}

void InfoBar::Shrink() {
  expanded_ = false;
  if (!field_) return;
  field_->Hide();
  field_->DropFocus();
}

bool InfoBar::IsEditing() const { return field_ && field_->HasFocus(); }
