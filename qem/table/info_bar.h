#pragma once
// The edit bar: a strip of 19 pixels above the data grid that shows the cursor cell's position
// and text and takes typed values. Its least form lays itself out and takes no input yet.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class DataTable;
class MvDC;
class MvWindow;
struct MvPointerEvent;
struct MvTextEvent;

class QEM_API InfoBar {
 public:
  static constexpr int kHeight = 19;

  InfoBar(HINSTANCE module, MvWindow* window, bool edited);
  InfoBar(const InfoBar&) = delete;
  InfoBar& operator=(const InfoBar&) = delete;

  void SetTable(DataTable* grid) { grid_ = grid; }
  DataTable* GetTable() const { return grid_; }
  // Takes the top of the rectangle and moves the rectangle's top below the bar.
  void Layout(RECT& rect);
  const RECT& GetRect() const { return rect_; }
  bool IsEditable() const { return edited_; }

  void Paint(MvDC& dc);
  int Press(MvPointerEvent& event);
  int Release(MvPointerEvent& event);
  int Move(MvPointerEvent& event);
  int KeyDown(MvTextEvent& event);
  int KeyUp(MvTextEvent& event);
  int Char(MvTextEvent& event);
  void Commit();
  void EndFocus();
  void Expand();
  void Shrink();
  bool IsEditing() const;

 private:
  HINSTANCE module_;
  MvWindow* window_;
  bool edited_;
  DataTable* grid_ = nullptr;
  RECT rect_{0, 0, 0, 0};
};
