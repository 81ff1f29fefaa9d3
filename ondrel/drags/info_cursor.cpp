/*
 * Shows the info box by painting over a saved copy of the pixels and hides it by putting that copy
 * back, where the base cursor relies on XOR. The old copy must be restored before the next is
 * saved, or the new copy would hold pieces of the old box.
 */
#include "ondrel/drags/info_cursor.h"

#include "ondrel/views/drag_info_pack.h"
#include "ondrel/views/view_context.h"

namespace ondrel {

namespace {
const char* line(MvNames* lines, ULONG k) {
  return lines ? lines->Ref(lines->GetBaseIndex() + k) : nullptr;
}

void drawBox(MvDC& dc, _DragStructTag& pack) {
  if (pack.brush) dc.FillRect(&pack.box, pack.brush);
  COLORREF oldColour = dc.SetTextColor(pack.textColor);
  int oldMode = dc.SetBkMode(TRANSPARENT);
  UINT oldAlign = dc.SetTextAlign(0);
  CFont* oldFont = pack.font ? dc.SelectObject(pack.font) : nullptr;
  const char* first = line(pack.lines, 0);
  const char* second = line(pack.lines, 1);
  if (first) dc.TextOutA(pack.box.left, pack.box.top, first);
  int height = first ? dc.GetTextExtent(first).cy : 0;
  // Without a first line the height is 0 and the second line moves up to the top of the box.
  if (second) dc.TextOutA(pack.box.left, pack.box.top + height, second);
  if (oldFont) dc.SelectObject(oldFont);
  dc.SetTextAlign(oldAlign);
  dc.SetBkMode(oldMode);
  dc.SetTextColor(oldColour);
}
}  // namespace

InfoCursor::~InfoCursor() { delete saved_; }

void InfoCursor::putBack(MvDC& dc) {
  if (!saved_) return;
  saved_->Restore(dc);
  delete saved_;
  saved_ = nullptr;
}

void InfoCursor::Draw(MvDC& dc) {
  _DragStructTag pack(&dc, current_);
  if (ctx_) ctx_->FillInfoDragPack(&pack);
  if (pack.point == lastShown_) return;
  putBack(dc);
  if (!pack.show) return;
  saved_ = new BackRect(dc, pack.box);
  saved_->Save(dc);
  drawBox(dc, pack);
  lastShown_ = pack.point;
}

MvRect InfoCursor::Terminate(MvDC& dc, const MvPoint& p) {
  if (saved_) {
    Update(dc, p);
    Erase(dc);
    // Erase merely calls Draw, which leaves a box already at its point alone, so the saved pixels
    // are put back here.
    putBack(dc);
  }
  return band_;
}

}  // namespace ondrel
