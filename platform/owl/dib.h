#pragma once
// A device-independent copy of a module bitmap, whose fixed button colours can be mapped to the
// system's current ones before it is drawn.
#include <vector>

#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

class TDib {
 public:
  // The flags of MapUIColors: which of the fixed colours are replaced.
  enum { MapFace = 1, MapText = 2, MapShadow = 4, MapHighlight = 8 };

  // Not OK when the module holds no bitmap of that name.
  TDib(HINSTANCE module, const char* name);

  bool IsOK() const { return width_ > 0; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  COLORREF GetColor(int x, int y) const;  // CLR_INVALID outside the bitmap

  // Face 0xC0C0C0, text 0x000000, shadow 0x808080 and highlight 0xFFFFFF become the button
  // face, text, shadow and highlight colours; with bkColor, the face becomes that colour. Each
  // pixel is mapped once, so a replacement that equals another fixed colour stays as it is.
  void MapUIColors(UINT flags, const COLORREF* bkColor = nullptr);

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<uint32_t> pixels_;  // 0x00RRGGBB, rows top down
};

#pragma GCC visibility pop
