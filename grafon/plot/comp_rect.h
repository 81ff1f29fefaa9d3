#pragma once
// A one-line text box anchored at its bottom-right corner, drawn straight onto the window and
// removed again by restoring the pixels it covered.
#include "grafon/grafon_api.h"
#include "grafon/drawing/back_rect.h"
#include "grafon/drawing/brush.h"
#include "grafon/drawing/font.h"

class TextString;

class GRAFON_API CompRect {
 public:
  CompRect() = default;
  CompRect(const CompRect&) = delete;
  CompRect& operator=(const CompRect&) = delete;
  ~CompRect() { Invalidate(); }

  void SetText(const char* text);
  void SetText(TextString* text);
  const TextString* GetText() const { return text_; }
  void SetLimit(const tagRECT& limit) {
    limit_ = limit;
    limited_ = true;
  }
  void SetFont(Font* font) { font_ = font; }
  void SetBrush(Brush* brush) { brush_ = brush; }
  const tagRECT& ComputeRect(MvDC& dc, tagPOINT p);
  const tagRECT& GetRect() const { return rect_; }
  void Show(MvDC& dc, tagPOINT p, int save);
  void Hide(MvDC& dc);
  void Invalidate();
  bool IsShown() const { return shown_; }

 private:
  TextString* text_ = nullptr;
  UINT length_ = 0;
  tagRECT limit_{0, 0, 0, 0};
  bool limited_ = false;
  BackRect back_;
  Font* font_ = nullptr;
  Brush* brush_ = nullptr;
  bool shown_ = false;
  tagRECT rect_{0, 0, 0, 0};
};
