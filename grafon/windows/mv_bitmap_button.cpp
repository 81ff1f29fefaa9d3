/*
 * Draws a button with an optional border, bevel and image, and turns pointer events into clicks.
 * The mouse handlers test state_, redraw through DrawButton and return 1 when they acted;
 * DrawButton stores the new state, which decides what the next event may do. A click is a press
 * followed by a release inside.
 */
#include "grafon/windows/mv_bitmap_button.h"

MvBitmapButton::MvBitmapButton(RECT rect) {
  // Has to come first, as it zeroes the size.
  Init();
  SetSize(rect);
}

MvBitmapButton::~MvBitmapButton() {
  if (imageOwned_) delete image_;
}

void MvBitmapButton::Init() {
  state_ = kButtonUp;
  rect_ = RECT{0, 0, 0, 0};
  width_ = height_ = 0;
  face_ = 0xC0C0C0;
  image_ = nullptr;
  imageX_ = imageY_ = 0;
  imageWidth_ = imageHeight_ = 0;
  border_ = 1;
  borderColour_ = 0;
  borderWidth_ = 1;
  cornerColour_ = 0xC0C0C0;
  bevel_ = 1;
  highlight_ = 0xFFFFFF;
  shadow_ = 0x808080;
  bevelWidth_ = 2;
  imageOwned_ = 0;
}

void MvBitmapButton::SetSize(RECT& rect) {
  rect_ = rect;
  width_ = rect.right - rect.left;
  height_ = rect.bottom - rect.top;
  imageWidth_ = width_;
  imageHeight_ = height_;
}

void MvBitmapButton::SetFlags(unsigned flags) {
  // Bit 0 is the bevel and bit 1 the border, so 3 turns on both.
  bevel_ = flags & 1;
  border_ = (flags >> 1) & 1;
  CalcBitmapDimensions();
}

void MvBitmapButton::CalcBitmapDimensions() {
  imageWidth_ = width_;
  imageHeight_ = height_;
  // Each frame takes its width off both sides: 40 wide with a bevel of 2 and a border of 1 leaves
  // 34 for the image.
  if (bevel_) {
    imageWidth_ -= 2 * bevelWidth_;
    imageHeight_ -= 2 * bevelWidth_;
  }
  if (border_) {
    imageWidth_ -= 2 * borderWidth_;
    imageHeight_ -= 2 * borderWidth_;
  }
}

GrBitMap* MvBitmapButton::OwnImage() {
  // A caller's image is replaced by a new one and not deleted; the button's own is reused.
  if (!imageOwned_ || !image_) {
    image_ = new GrBitMap;
    imageOwned_ = 1;
  }
  return image_;
}

void MvBitmapButton::SetBitmap(HINSTANCE module, const char* name) { OwnImage()->Set(module, name, SRCCOPY); }
void MvBitmapButton::SetBitmap(HBITMAP bitmap) { OwnImage()->Set(bitmap, SRCCOPY); }

void MvBitmapButton::SetBitmap(GrBitMap* image) {
  if (imageOwned_) delete image_;
  // The caller keeps ownership, so the image has to outlive its use here.
  image_ = image;
  imageOwned_ = 0;
}

// Points are relative to the button, and there must be at least one. LineTo leaves out its end
// pixel, so callers run one further where it has to be drawn.
void MvBitmapButton::Lines(MvDC& dc, COLORREF colour, std::initializer_list<POINT> points) {
  HDC hdc = dc.GetHDC();
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(hdc, pen);
  const POINT* p = points.begin();
  MoveToEx(hdc, rect_.left + p->x, rect_.top + p->y, nullptr);
  for (++p; p != points.end(); ++p) LineTo(hdc, rect_.left + p->x, rect_.top + p->y);
  // The pen must be out of the DC before it is deleted.
  SelectObject(hdc, old);
  DeleteObject(pen);
}

void MvBitmapButton::DrawBorder(MvDC& dc) {
  if (!border_) return;
  int w1 = width_ - 1, h1 = height_ - 1;
  for (int i = 0; i < borderWidth_; ++i)
    Lines(dc, borderColour_, {{i, i}, {w1 - i, i}, {w1 - i, h1 - i}, {i, h1 - i}, {i, i}});
  const POINT corners[] = {{w1, 0}, {w1, h1}, {0, h1}, {0, 0}};
  for (const POINT& c : corners) SetPixel(dc.GetHDC(), rect_.left + c.x, rect_.top + c.y, cornerColour_);
}

void MvBitmapButton::DrawRaisedBevels(MvDC& dc) {
  int w1 = width_ - 1, h1 = height_ - 1;
  for (int k = 0; k < bevelWidth_; ++k) {
    int b = borderWidth_ + k;
    Lines(dc, highlight_, {{b, h1 - b}, {b, b}, {w1 - b + 1, b}});
    Lines(dc, shadow_, {{b, h1 - b}, {w1 - b, h1 - b}, {w1 - b, b - 1}});
  }
}

void MvBitmapButton::DrawPressedBevels(MvDC& dc) {
  int w1 = width_ - 1, h1 = height_ - 1;
  for (int k = 0; k < bevelWidth_; ++k) {
    int b = borderWidth_ + k;
    Lines(dc, face_, {{b, b}, {w1 - b, b}, {w1 - b, h1 - b}, {b, h1 - b}, {b, b}});
  }
  int b = borderWidth_ + bevelWidth_;
  Lines(dc, face_, {{b, h1 - b}, {b, b}, {w1 - b, b}});
  // The shadow covers half the bevel, rounded up: 1 line for a width of 2.
  for (int k = 0; k < (bevelWidth_ + 1) / 2; ++k) {
    int c = borderWidth_ + k;
    Lines(dc, shadow_, {{c, h1 - c}, {c, c}, {w1 - c + 1, c}});
  }
}

void MvBitmapButton::DrawButtonFrame(MvDC& dc, ButtonState state) {
  DrawBorder(dc);
  if (!bevel_) return;
  if (state == kButtonPressed) DrawPressedBevels(dc);
  else DrawRaisedBevels(dc);
}

void MvBitmapButton::DrawButton(MvDC& dc, ButtonState state) {
  DrawButtonFrame(dc, state);
  if (image_) {
    // Pressed moves the image one pixel right and down.
    int at = borderWidth_ + bevelWidth_ + (state == kButtonPressed ? 1 : 0);
    image_->Show(dc, rect_.left + at, rect_.top + at, imageWidth_, imageHeight_, imageX_, imageY_, SRCCOPY);
  }
  // After the image, so that the grid lies over it.
  if (state == kButtonGrayed) GrayButton(dc);
  state_ = state;
}

void MvBitmapButton::GrayButton(MvDC& dc) {
  int a = (bevel_ ? bevelWidth_ : 0) + (border_ ? borderWidth_ : 0);
  for (int y = a + 1; y < height_ - a; y += 2) Lines(dc, 0xC0C0C0, {{a, y}, {width_ - a, y}});
  for (int x = a + 1; x < width_ - a; x += 2) Lines(dc, 0xC0C0C0, {{x, a}, {x, height_ - a}});
}

bool MvBitmapButton::Inside(const MvPointerEvent& e) const {
  // The right and bottom edges count as outside.
  return e.x >= rect_.left && e.x < rect_.right && e.y >= rect_.top && e.y < rect_.bottom;
}

int MvBitmapButton::LButtonDown(MvPointerEvent& e) {
  if (!Inside(e) || state_ != kButtonUp) return 0;
  DrawButton(e.dc, kButtonPressed);
  return 1;
}

// Only a pressed button is released: a grayed one stays grayed and gives no click.
int MvBitmapButton::LButtonUp(MvPointerEvent& e) {
  if (!Inside(e) || state_ != kButtonPressed) return 0;
  DrawButton(e.dc, kButtonUp);
  return 1;
}

int MvBitmapButton::MouseMove(MvPointerEvent& e) {
  // Leaving while pressed cancels the click: the state is up again, so a later LButtonUp returns
  // 0.
  if (state_ != kButtonPressed || Inside(e)) return 0;
  DrawButton(e.dc, kButtonUp);
  return 1;
}
