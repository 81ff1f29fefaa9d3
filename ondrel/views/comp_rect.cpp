/*
 * Draws a text box and takes it away again. Show works out the rectangle from the text and
 * position, keeps the pixels beneath when asked, then fills and writes; Hide puts them back and
 * drops the copy, so the next Show can keep one of another size.
 */
#include "ondrel/views/comp_rect.h"

#include "velmar/data/mv_name.h"

namespace ondrel {

CompRect::~CompRect() {
  delete font_;
  Invalidate();
}

void CompRect::SetText(MvName* name) {
  if (!name) return;
  // The new reference comes before the old release, so setting the name already held cannot
  // destroy it in between.
  name->AddRef();
  if (text_) text_->Release();
  text_ = name;
}

void CompRect::SetText(const char* text) {
  if (text) SetText(new MvName(text, 0));
}

const char* CompRect::GetTextString() const { return text_ ? text_->Text() : nullptr; }

void CompRect::SetFont(LOGFONTA* description) {
  // Without this return, the description already held would be deleted and then kept.
  if (description == font_) return;
  delete font_;
  font_ = description;
}

void CompRect::ComputeRect(MvDC& dc, const MvPoint& p) {
  CSize extent = dc.GetTextExtent(GetTextString());
  int right = p.x - 1, bottom = p.y - 1;
  // For p (100, 50) and text 30 by 12, the box is 68 to 99 by 37 to 49.
  back_.Set(MvRect(right - extent.cx - 1, bottom - extent.cy, right, bottom));
}

void CompRect::Show(MvDC& dc, bool save) {
  if (!text_) return;
  MvFont* font = font_ ? new MvFont(font_) : nullptr;
  CFont* previous = font ? dc.SelectObject(font) : nullptr;
  // Measured only once the font is selected, and saved before the fill covers the pixels.
  ComputeRect(dc, position_);
  if (save) back_.Save(dc);
  MvRect box = back_.GetRect();
  box.InflateRect(0, 0, 1, 1);  // a fill leaves out its right and bottom edges
  MvBrush brush(backColour_);
  dc.FillRect(&box, &brush);
  int mode = dc.SetBkMode(TRANSPARENT);
  UINT align = dc.SetTextAlign(TA_LEFT | TA_TOP);
  dc.SetTextColor(textColour_);
  dc.TextOutA(back_.GetRect().left, back_.GetRect().top, GetTextString());
  dc.SetTextAlign(align);
  dc.SetBkMode(mode);
  if (previous) dc.SelectObject(previous);
  delete font;
  shown_ = true;
}

void CompRect::Hide(MvDC& dc) {
  back_.Restore(dc);
  back_.Invalidate();
  shown_ = false;
}

void CompRect::Invalidate() {
  if (text_) text_->Release();
  text_ = nullptr;
}

}  // namespace ondrel
