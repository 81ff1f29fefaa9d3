/*
 * A GDI pen whose attributes are kept beside its handle, so that changing the colour can remake it
 * from the others.
 */
#pragma once
#include "grafon/grafon_api.h"
#include "grafon/drawing/graph_object.h"

class GRAFON_API Pen : public GraphObject {
 public:
  Pen(ULONG colour = 0, UINT width = 0, UINT style = PS_SOLID, int bkMode = TRANSPARENT) {
    Set(colour, width, style, bkMode);
  }
  void Set(ULONG colour, UINT width, UINT style, int bkMode);
  void Set(const Pen& other) { Set(other.colour_, other.width_, other.style_, other.bkMode_); }
  void SetColor(ULONG colour) { Set(colour, width_, style_, bkMode_); }
  ULONG GetColor() const { return colour_; }
  void Use(MvDC& dc);
  void Return(MvDC& dc);

 private:
  COLORREF colour_ = 0;
  UINT width_ = 0;
  UINT style_ = PS_SOLID;
  int32_t bkMode_ = TRANSPARENT;
  /* The mode found by Use; there is one slot, so each Use needs its Return before the next. */
  int32_t keptBkMode_ = 0;
};
