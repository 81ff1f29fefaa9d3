#include "qem/table/info_bar.h"

#include <algorithm>

InfoBar::InfoBar(HINSTANCE module, MvWindow* window, bool edited) : module_(module), window_(window), edited_(edited) {}

void InfoBar::Layout(RECT& rect) {
  rect_ = RECT{rect.left, rect.top, rect.right, std::min<LONG>(rect.top + kHeight, rect.bottom)};
  rect.top = rect_.bottom;
}

// Least forms until typing into the table is built: no drawing, no input taken, never editing.
void InfoBar::Paint(MvDC&) {}
int InfoBar::Press(MvPointerEvent&) { return 0; }
int InfoBar::Release(MvPointerEvent&) { return 0; }
int InfoBar::Move(MvPointerEvent&) { return 0; }
int InfoBar::KeyDown(MvTextEvent&) { return 0; }
int InfoBar::KeyUp(MvTextEvent&) { return 0; }
int InfoBar::Char(MvTextEvent&) { return 0; }
void InfoBar::Commit() {}
void InfoBar::EndFocus() {}
void InfoBar::Expand() {}
void InfoBar::Shrink() {}
bool InfoBar::IsEditing() const { return false; }
