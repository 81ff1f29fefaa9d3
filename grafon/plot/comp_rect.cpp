/*
 * Holds one reference-counted string and paints it with its bottom-right corner at a given point;
 * Show can save the covered pixels first, so that Hide can put them back.
 */
#include "grafon/plot/comp_rect.h"

#include "grafon/drawing/drawing.h"
#include "grafon/drawing/limit_shift.h"
#include "velmar/data/text_string.h"

void CompRect::SetText(const char* text) {
  if (text) SetText(new TextString(text));
}

void CompRect::SetText(TextString* text) {
  if (!text) return;
  // The new text is referenced before the old one is released, so passing the text already held
  // cannot drop its last reference.
  text->AddRef();
  if (text_) text_->Release();
  text_ = text;
  length_ = text->Length();
}

const tagRECT& CompRect::ComputeRect(MvDC& dc, tagPOINT p) {
  const char* t = text_ ? text_->Text() : "";
  int w = static_cast<uint16_t>(GetTextWd(dc, t)), h = static_cast<uint16_t>(GetTextHt(dc, t));
  // With p at (100, 50) and a text 40 wide and 12 high the box is (60, 38) to (100, 50).
  rect_ = tagRECT{p.x - w, p.y - h, p.x, p.y};
  if (limited_) ShiftIntoLimit(rect_, limit_);
  return rect_;
}

void CompRect::Show(MvDC& dc, tagPOINT p, int save) {
  if (!text_) return;
  if (font_) font_->Use(dc);
  ComputeRect(dc, p);
  if (save) {
    back_.Resize(rect_);
    back_.Save(dc);
  }
  if (brush_) FillRect(dc, rect_, *brush_);
  HDC h = dc.GetHDC();
  UINT old = SetTextAlign(h, TA_LEFT | TA_TOP);
  TextOutA(h, rect_.left, rect_.top, text_->Text(), static_cast<int>(length_));
  SetTextAlign(h, old);
  if (font_) font_->Return(dc);
  shown_ = true;
}

void CompRect::Hide(MvDC& dc) {
  back_.Restore(dc);
  back_.Invalidate();
  shown_ = false;
}

void CompRect::Invalidate() {
  // The box's reference goes for good: a later text must not release this one again.
  length_ = 0;
  if (text_) text_->Release();
  text_ = nullptr;
}
