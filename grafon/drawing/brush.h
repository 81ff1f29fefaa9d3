/*
 * Declares a brush that keeps its colour, style and hatch beside the handle, so that it can be
 * re-made.
 */
#pragma once
#include "grafon/grafon_api.h"
#include "grafon/drawing/graph_object.h"

class GRAFON_API Brush : public GraphObject {
 public:
  Brush(UINT style = BS_SOLID, ULONG colour = 0, UINT hatch = 0, UINT bkMode = TRANSPARENT) {
    Set(style, colour, hatch, bkMode);
  }
  Brush(HBITMAP bitmap, UINT bkMode) { Set(bitmap, bkMode); }
  void Set(UINT style, ULONG colour, UINT hatch, UINT bkMode);
  void Set(HBITMAP bitmap, UINT bkMode);
  ULONG GetColor() const { return colour_; }
  // Records the colour; a brush that owns its handle is re-made in it.
  void SetColor(ULONG colour);
  // Hides the base's Use, which is not virtual: a call through a GraphObject reference would leave
  // the background mode alone.
  void Use(MvDC& dc);
  void Return(MvDC& dc);

 private:
  COLORREF colour_ = 0;
  UINT style_ = BS_SOLID;
  UINT hatch_ = 0;
  int32_t bkMode_ = TRANSPARENT;
  int32_t keptBkMode_ = 0;
};
