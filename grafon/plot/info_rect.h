#pragma once
// A multi-line text box anchored at its top-left corner: the labels of the points under the
// pointer. The pixels under it are kept so that hiding it is one blit.
#include "grafon/grafon_api.h"
#include "grafon/drawing/back_rect.h"
#include "grafon/drawing/brush.h"
#include "grafon/drawing/font.h"

class MvNames;

class GRAFON_API InfoRect {
 public:
  InfoRect() = default;
  InfoRect(const InfoRect&) = delete;
  InfoRect& operator=(const InfoRect&) = delete;
  ~InfoRect() { Invalidate(); }

  void AddText(const char* text);
  void AddText(MvNames* names);
  void ReplaceTextA(MvNames* names);
  void SetLimit(const tagRECT& limit) {
    limit_ = limit;
    limited_ = true;
  }
  void SetFont(Font* font) { font_ = font; }
  void SetBrush(Brush* brush) { brush_ = brush; }
  const tagRECT& ComputeRect(MvDC& dc, tagPOINT p);
  void Show(MvDC& dc, tagPOINT p);
  void Hide(MvDC& dc);
  void Invalidate();
  UINT GetLineCount() const { return lineCount_; }
  UINT GetLongest() const { return longest_; }
  // Line i from 0, or null.
  const char* LineAt(UINT i) const;

 private:

  MvNames* lines_ = nullptr;
  UINT longest_ = 0, longestLength_ = 0;
  UINT lineCount_ = 0;
  tagRECT limit_{0, 0, 0, 0};
  bool limited_ = false;
  BackRect back_;
  Font* font_ = nullptr;
  Brush* brush_ = nullptr;
  tagRECT rect_{0, 0, 0, 0};
};
