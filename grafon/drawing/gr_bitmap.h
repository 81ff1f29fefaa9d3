#pragma once
// A bitmap shown onto a DC with its own raster operation.
#include "grafon/grafon_api.h"
#include "grafon/drawing/graph_object.h"

class GRAFON_API GrBitMap : public GraphObject {
 public:
  GrBitMap() = default;
  GrBitMap(HBITMAP bitmap, ULONG rop) { Set(bitmap, rop); }
  GrBitMap(MvDC& dc, unsigned short width, unsigned short height, ULONG rop);
  GrBitMap(HINSTANCE module, const char* name, ULONG rop) { Set(module, name, rop); }
  ~GrBitMap();

  void Set(HBITMAP bitmap, ULONG rop);
  void Set(HINSTANCE module, const char* name, ULONG rop);
  // Needs the size: a bitmap made without a header is measured first.
  void Show(MvDC& dc, int x, int y);
  void Show(MvDC& dc, int x, int y, int w, int h, int srcX, int srcY, ULONG rop);
  // A copy with every pixel whose x + y is even set to light grey; the caller owns it.
  HBITMAP MakeGrayCopy() const;

  const BITMAP* GetHeader() const { return header_; }
  ULONG GetRop() const { return rop_; }

 private:
  void FillHeader();
  BITMAP* header_ = nullptr;
  ULONG rop_ = SRCCOPY;
};
