/*
 * Collects lines of text in one reference-counted list and paints them as a filled box below and
 * to the right of a point. Show measures, saves the covered pixels, fills and writes; Hide puts
 * the pixels back but keeps the text, which only Invalidate drops.
 */
#include "grafon/plot/info_rect.h"

#include <algorithm>
#include <cstring>

#include "grafon/drawing/drawing.h"
#include "grafon/drawing/limit_shift.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/no_memory.h"

void InfoRect::AddText(const char* text) {
  if (!text) return;
  if (!lines_) {
    lines_ = new MvNames();
    if (NoMemoryFor(lines_, "InfoRect::AddText")) return;
    lines_->AddRef();
  }
  // A line the list refuses is not counted, so lineCount_ stays in step with the list.
  if (!lines_->Add(text)) return;
  UINT length = static_cast<UINT>(std::strlen(text)) + 1;
  // The comparison is strict, so among lines of equal length the first stays the longest.
  if (length > longestLength_) longest_ = lineCount_, longestLength_ = length;
  ++lineCount_;
}

void InfoRect::AddText(MvNames* names) {
  if (!names) return;
  ULONG base = names->GetBaseIndex();
  for (ULONG i = base; i < base + names->Size(); ++i) {
    // A null entry becomes an empty line, which keeps the rows below it in their places.
    const char* text = names->Ref(i);
    AddText(text ? text : "");
  }
}

void InfoRect::ReplaceTextA(MvNames* names) {
  Invalidate();
  AddText(names);
}

const char* InfoRect::LineAt(UINT i) const {
  return lines_ ? lines_->Ref(lines_->GetBaseIndex() + i) : nullptr;
}

const tagRECT& InfoRect::ComputeRect(MvDC& dc, tagPOINT p) {
  int width = 0, height = 0;
  for (UINT i = 0; i < lineCount_; ++i) {
    const char* text = LineAt(i);
    width = std::max(width, GetTextWd(dc, text));
    height = std::max(height, GetTextHt(dc, text));
  }
  rect_ = tagRECT{p.x, p.y, p.x + width, p.y + height * static_cast<int>(lineCount_)};
  if (limited_) ShiftIntoLimit(rect_, limit_);
  return rect_;
}

void InfoRect::Show(MvDC& dc, tagPOINT p) {
  if (font_) font_->Use(dc);
  // The font must be selected by now, because the measuring uses whatever font the dc holds.
  ComputeRect(dc, p);
  back_.Resize(rect_);
  back_.Save(dc);
  int lineHeight = GetTextHt(dc, "A");
  if (brush_) FillRect(dc, rect_, *brush_);
  HDC h = dc.GetHDC();
  UINT old = SetTextAlign(h, TA_LEFT | TA_TOP);
  for (UINT i = 0; i < lineCount_; ++i) {
    const char* text = LineAt(i);
    if (text && *text)
      TextOutA(h, rect_.left, rect_.top + static_cast<int>(i) * lineHeight, text, static_cast<int>(std::strlen(text)));
  }
  SetTextAlign(h, old);
  if (font_) font_->Return(dc);
}

void InfoRect::Hide(MvDC& dc) {
  back_.Restore(dc);
  back_.Invalidate();
}

void InfoRect::Invalidate() {
  if (lines_) lines_->Release();
  lines_ = nullptr;
  lineCount_ = longest_ = longestLength_ = 0;
}
