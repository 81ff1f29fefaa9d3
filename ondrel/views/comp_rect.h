#pragma once
// A one-line text box anchored at its bottom-right corner: the text over a filled background,
// taken away again by restoring what lay under it.
#include "ondrel/views/back_rect.h"

class MvName;

namespace ondrel {

class ONDREL_API CompRect {
 public:
  CompRect() {}
  ~CompRect();
  CompRect(const CompRect&) = delete;
  CompRect& operator=(const CompRect&) = delete;

  // Takes a reference to the name (null is ignored) and drops the previous text.
  void SetText(MvName* name);
  void SetText(const char* text);
  MvName* GetText() const { return text_; }
  const char* GetTextString() const;
  // The point just beyond the box's bottom-right corner.
  void SetPosition(const MvPoint& p) { position_ = p; }
  // Takes ownership of the description.
  void SetFont(LOGFONTA* description);
  void SetTextColor(COLORREF colour) { textColour_ = colour; }
  void SetBackgroundColor(COLORREF colour) { backColour_ = colour; }

  // The box for the text in dc's selected font: its right and bottom one pixel before p, one
  // pixel of margin on the left. Its edges are inclusive, as the saved rectangle's are.
  void ComputeRect(MvDC& dc, const MvPoint& p);
  // Draws the box; with save, what lies under it is kept first so that Hide can restore it.
  void Show(MvDC& dc, bool save);
  void Hide(MvDC& dc);
  // Drops the text.
  void Invalidate();

  const MvRect& GetRect() const { return back_.GetRect(); }
  bool IsShown() const { return shown_; }
  BackRect& GetBackRect() { return back_; }

 private:
  MvName* text_ = nullptr;
  MvPoint position_;
  BackRect back_;
  LOGFONTA* font_ = nullptr;
  COLORREF textColour_ = 0;
  COLORREF backColour_ = 0xFFFFFF;
  bool shown_ = false;
};

}  // namespace ondrel
