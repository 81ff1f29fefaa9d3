#pragma once
// The small pop-up that shows an object's information lines while the right button is held over
// its node.
#include "platform/owl/window.h"

class Font;
class MvNames;

class ObjInfoWin : public TWindow {
 public:
  // At the point (parent client coordinates) moved 10 pixels right; 20 x 20 until it has lines.
  ObjInfoWin(TWindow* parent, POINT point);
  ~ObjInfoWin() override;

  const char* GetClassName() override { return "SlvObjInfoWin"; }
  void GetWindowClass(WNDCLASS& wc) override;
  // Frees a font set before; the last one set belongs to whoever gave it.
  void SetFont(Font* font);
  // Takes a reference on the lines; none leaves the window as it is.
  void SetInfoBuffer(MvNames* lines);
  // Sized to the lines and kept inside the parent's client area, then shown.
  void AdjustSize();
  void Paint(HDC dc, bool erase, RECT& rect) override;
  bool CanClose() override { return true; }

 private:
  struct Metrics {
    int widest;
    int charWidth;
    int charHeight;
  };
  Metrics measure(HDC dc);
  void placeInsideParent(int width, int height);

  Font* font_ = nullptr;
  MvNames* lines_ = nullptr;
};
