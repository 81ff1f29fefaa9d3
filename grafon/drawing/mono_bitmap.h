#pragma once
// A two-colour symbol shown in any colour: the mask clears the symbol's pixels, the colour
// bitmap paints the chosen brush where the bitmap is black and keeps the destination where white.
#include "grafon/grafon_api.h"
#include "grafon/drawing/gr_bitmap.h"
#include "velmar/data/ref_class.h"

constexpr ULONG kMonoColourRop = 0xB80746;  // ((destination ^ brush) & bitmap) ^ brush

class GRAFON_API MonoBitMap : public RefClass {
 public:
  MonoBitMap() = default;
  void Set(HINSTANCE module, const char* name);
  void Show(MvDC& dc, ULONG colour, int x, int y);
  void Show(MvDC& dc, ULONG colour, int x, int y, int w, int h, int srcX, int srcY);
  GrBitMap& Mask() { return mask_; }
  GrBitMap& Overlay() { return overlay_; }
  GrBitMap& Colour() { return colour_; }

 private:
  template <class Draw>
  void Paint(MvDC& dc, ULONG colour, Draw draw);
  GrBitMap mask_;
  GrBitMap overlay_;
  GrBitMap colour_;
};
