#pragma once
// The edit bar: a strip of 19 pixels above the data grid holding, from left to right, the cursor
// cell's position, a Cancel and an OK button and an in-place edit field in which a new value or
// name is typed. Committing the field stores the text in the grid's cursor cell.
#include <memory>

#include "grafon/windows/mv_edit.h"
#include "grafon/windows/mv_event.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/local_time.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class DataTable;
class MvBitmapButton;
class MvDC;
class MvWindow;

// The field: a single-line edit whose text goes to the grid's cursor cell.
class QEM_API InfoEdit {
 public:
  // Characters including the zero byte; the control takes one fewer.
  static constexpr int kTextLength = 80;

  InfoEdit(MvWindow* window, const RECT& rect, bool editable);
  InfoEdit(const InfoEdit&) = delete;
  InfoEdit& operator=(const InfoEdit&) = delete;
  ~InfoEdit();

  void SetGrid(DataTable* grid) { grid_ = grid; }
  void SetSize(const RECT& rect);
  void Show() { edit_->Show(); }
  void Hide() { edit_->Hide(); }
  // The cell's text becomes the shown and the saved text.
  void ShowText(const char* text, bool editable);
  void TakeFocus(MvDC& dc);
  void DropFocus();
  void KeyDown(MvTextEvent& e);
  void KeyUp(MvTextEvent& e);
  void StartTyping(MvTextEvent& e);
  void Commit(MvDC& dc);
  void Cancel(MvDC& dc);
  void NoteClick() { clickTick_ = GetTickCount(); }

  bool HasFocus() const { return focused_; }
  bool IsChanged() const { return changed_; }
  bool IsEditable() const { return editable_; }
  DWORD FocusTick() const { return focusTick_; }
  DWORD ClickTick() const { return clickTick_; }
  const RECT& GetRect() const { return rect_; }
  const char* Text() const { return text_; }
  HWND GetWnd() const { return edit_->GetWnd(); }

 private:
  // The control's text, at most kTextLength - 1 characters, into the current text.
  void readControl();
  bool gridPressedLater() const;

  std::unique_ptr<MvEdit> edit_;
  char text_[kTextLength] = {0};
  char saved_[kTextLength] = {0};
  bool editable_;
  RECT rect_;
  DataTable* grid_ = nullptr;
  bool focused_ = false, changed_ = false;
  DWORD clickTick_ = 0, focusTick_ = 0;
};

class QEM_API InfoBar {
 public:
  static constexpr int kHeight = 19;
  static constexpr int kBoxRight = 79;
  static constexpr int kBoxStep = 80;
  static constexpr int kButtonsWidth = 38;
  static constexpr int kButtonSide = 19;
  // Parts: 1 position box, 2 buttons, 4 edit field.
  static constexpr ULONG kPartBox = 1, kPartButtons = 2, kPartField = 4;

  InfoBar(HINSTANCE module, MvWindow* window, bool edited);
  ~InfoBar();
  InfoBar(const InfoBar&) = delete;
  InfoBar& operator=(const InfoBar&) = delete;

  void SetTable(DataTable* grid);
  DataTable* GetTable() const { return grid_; }
  // Takes the top of the rectangle and moves the rectangle's top below the bar.
  void Layout(RECT& rect);
  const RECT& GetRect() const { return rect_; }
  const RECT& BoxRect() const { return box_; }
  const RECT& ButtonArea() const { return buttons_; }
  ULONG Parts() const { return parts_; }
  bool IsEditable() const { return edited_; }
  bool HasButtons() const { return cancel_ && ok_; }
  InfoEdit* Field() const { return field_.get(); }
  HWND GetWindow() const { return windowHandle(); }
  void Invalidate();

  void Paint(MvDC& dc);
  void ShowCell(MvDC& dc, ULONG row, ULONG column, const char* text, bool editable);
  int Press(MvPointerEvent& event);
  int Release(MvPointerEvent& event);
  int Move(MvPointerEvent& event);
  int KeyDown(MvTextEvent& event);
  int KeyUp(MvTextEvent& event);
  int Char(MvTextEvent& event);
  void StartTyping(MvTextEvent& event);
  // Without a context the bar draws through one of its window's.
  void Commit(MvDC* dc = nullptr);
  void Cancel(MvDC* dc = nullptr);
  void EndFocus(MvDC* dc = nullptr);
  void Expand();
  void Shrink();
  bool IsEditing() const;
  bool IsExpanded() const { return expanded_; }
  // When the field took the focus last; 0 without a field.
  DWORD FieldFocusTick() const { return field_ ? field_->FocusTick() : 0; }

 private:
  HWND windowHandle() const;
  // The button area is redrawn when the field's editing state is not what it was.
  void invalidateButtonsIf(bool wasEditing);
  template <class F>
  void withDC(MvDC* dc, F draw);

  HINSTANCE module_;
  MvWindow* window_;
  bool edited_;
  ULONG parts_;
  DataTable* grid_ = nullptr;
  RECT rect_{0, 0, 0, 0}, box_{0, 0, 0, 0}, buttons_{0, 0, 0, 0};
  std::unique_ptr<MvBitmapButton> cancel_, ok_;
  std::unique_ptr<InfoEdit> field_;
  bool expanded_ = true;
};
