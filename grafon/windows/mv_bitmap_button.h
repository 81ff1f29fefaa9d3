#pragma once
// A light owner-drawn button: border, bevels, an image and a grayed look, drawn by its owner's
// paint and driven by its owner's pointer events.
#include "grafon/grafon_api.h"
#include <initializer_list>

#include "grafon/drawing/gr_bitmap.h"
#include "grafon/windows/mv_event.h"

enum ButtonState : ULONG {
  kButtonUp = 0,
  kButtonPressed = 1,
  kButtonGrayed = 2,
};

class GRAFON_API MvBitmapButton {
 public:
  explicit MvBitmapButton(RECT rect);
  ~MvBitmapButton();
  MvBitmapButton(const MvBitmapButton&) = delete;
  MvBitmapButton& operator=(const MvBitmapButton&) = delete;

  void Init();
  void SetSize(RECT& rect);
  void SetFlags(unsigned flags);  // bit 0 bevel, bit 1 border
  void CalcBitmapDimensions();
  void SetBitmap(HINSTANCE module, const char* name);
  void SetBitmap(HBITMAP bitmap);
  void SetBitmap(GrBitMap* image);  // borrowed

  void DrawButton(MvDC& dc, ButtonState state);
  void DrawButtonFrame(MvDC& dc, ButtonState state);
  void DrawBorder(MvDC& dc);
  void DrawRaisedBevels(MvDC& dc);
  void DrawPressedBevels(MvDC& dc);
  void GrayButton(MvDC& dc);

  // Each answers 1 when it redrew the button; 1 from LButtonUp is a click.
  int LButtonDown(MvPointerEvent& e);
  int LButtonUp(MvPointerEvent& e);
  int MouseMove(MvPointerEvent& e);

  ButtonState GetState() const { return state_; }
  int GetImageWidth() const { return imageWidth_; }
  int GetImageHeight() const { return imageHeight_; }

 private:
  GrBitMap* OwnImage();
  bool Inside(const MvPointerEvent& e) const;
  // One pen-drawn polyline in button coordinates.
  void Lines(MvDC& dc, COLORREF colour, std::initializer_list<POINT> points);

  RECT rect_;
  ButtonState state_;
  int32_t width_, height_;
  COLORREF face_;
  GrBitMap* image_;
  int32_t imageX_, imageY_;
  int32_t imageWidth_, imageHeight_;
  int32_t border_;
  COLORREF borderColour_;
  uint8_t borderWidth_;
  COLORREF cornerColour_;
  int32_t bevel_;
  COLORREF highlight_;
  COLORREF shadow_;
  uint8_t bevelWidth_;
  uint8_t imageOwned_;
};
