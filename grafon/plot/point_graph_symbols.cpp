/*
 * Draws a point as a small diamond, hollow when unselected and filled when selected.
 * CreatePointSymbols turns the size into two byte masks; the Brush methods paint one into a memory
 * bitmap, made on first use, and XOR it onto the target. The Draw methods use a pen and a region
 * instead, and SetBitmapPointUsage picks the pair in use.
 */
#include "grafon/plot/point_graph.h"

#include "grafon/drawing/pen.h"

void ImGraph::SetBitmapPointUsage(int on) {
  bitmapPoints_ = on;
  drawPt_ = on ? &ImGraph::BrushPt : &ImGraph::DrawPt;
  drawSelPt_ = on ? &ImGraph::BrushSelPt : &ImGraph::DrawSelPt;
}

void ImGraph::SetPointSize(unsigned size) {
  if (size < 3) return;
  // An odd size has a true centre pixel: 8 becomes 7, with 3 on either side. The bitmap still has
  // the old size, so it is dropped with the masks.
  ptSize_ = size % 2 ? size : size - 1;
  DestroyBitmaps();
  CreatePointSymbols();
}

void ImGraph::CreatePointSymbols() {
  unsigned n = ptSize_, c = n / 2;
  delete[] ptMask_;
  delete[] selPtMask_;
  ptMask_ = new unsigned char[n * n]();
  selPtMask_ = new unsigned char[n * n]();
  for (unsigned i = 0; i <= c; ++i) {
    // Rows are filled in mirrored pairs. For n = 5, i = 0 marks column 2 of rows 0 and 4, and i =
    // 2 marks columns 0 and 4 of row 2.
    unsigned rows[2] = {i, n - 1 - i};
    for (unsigned row : rows) {
      ptMask_[row * n + c - i] = ptMask_[row * n + c + i] = 1;
      for (unsigned col = c - i; col <= c + i; ++col) selPtMask_[row * n + col] = 1;
    }
  }
}

void ImGraph::CreatePtBitmaps(MvDC& dc) {
  if (ptBitmapsCreated_) return;
  ptDC_ = CreateCompatibleDC(dc.GetHDC());
  ptBitmap_ = CreateCompatibleBitmap(dc.GetHDC(), ptSize_, ptSize_);
  if (!ptDC_ || !ptBitmap_) {
    // Frees whichever half was made; the flag stays false, so the next draw tries again.
    DestroyBitmaps();
    return;
  }
  ptOldBitmap_ = SelectObject(ptDC_, ptBitmap_);
  ptBitmapsCreated_ = true;
}

void ImGraph::DestroyBitmaps() {
  if (ptDC_) {
    // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
    // first.
    if (ptOldBitmap_) SelectObject(ptDC_, ptOldBitmap_);
    DeleteDC(ptDC_);
  }
  if (ptBitmap_) DeleteObject(ptBitmap_);
  ptDC_ = 0, ptBitmap_ = 0, ptOldBitmap_ = 0;
  ptBitmapsCreated_ = false;
}

// No memory DC of its own is made here; a size change only has to drop it.
void ImGraph::DestroyMemDC() {}

void ImGraph::SelectPtBitmap(const unsigned char* mask, ULONG colour) {
  if (!ptBitmapsCreated_) return;
  // XOR with the background cancels out in the blit: 0x0000FF on 0xFFFFFF is stored as 0xFFFF00
  // and shows as 0x0000FF. Zero leaves the target alone, and a second blit at the same place
  // erases the point.
  for (unsigned row = 0; row < ptSize_; ++row)
    for (unsigned col = 0; col < ptSize_; ++col)
      SetPixel(ptDC_, col, row, mask[row * ptSize_ + col] ? (colour ^ backColor_) : 0);
}

void ImGraph::BrushPt(MvDC& dc, tagPOINT p) {
  CreatePtBitmaps(dc);
  SelectPtBitmap(ptMask_, ptColor_);
  int c = ptSize_ / 2;
  BitBlt(dc.GetHDC(), p.x - c, p.y - c, ptSize_, ptSize_, ptDC_, 0, 0, SRCINVERT);
  lastBitmapPoint_ = p;
}

void ImGraph::BrushSelPt(MvDC& dc, tagPOINT p) {
  CreatePtBitmaps(dc);
  SelectPtBitmap(selPtMask_, ptColor_);
  int c = ptSize_ / 2;
  BitBlt(dc.GetHDC(), p.x - c, p.y - c, ptSize_, ptSize_, ptDC_, 0, 0, SRCINVERT);
  lastBitmapPoint_ = p;
}

void ImGraph::DrawPt(MvDC& dc, tagPOINT p) {
  int c = ptSize_ / 2;
  Pen pen(ptColor_, 0, PS_SOLID);
  pen.Use(dc);
  HDC h = dc.GetHDC();
  MoveToEx(h, p.x - c, p.y, nullptr);
  LineTo(h, p.x, p.y - c);
  LineTo(h, p.x + c, p.y);
  LineTo(h, p.x, p.y + c);
  LineTo(h, p.x - c, p.y);
  pen.Return(dc);
}

void ImGraph::DrawSelPt(MvDC& dc, tagPOINT p) {
  int c = ptSize_ / 2;
  POINT diamond[4] = {{p.x - c, p.y}, {p.x, p.y - c}, {p.x + c, p.y}, {p.x, p.y + c}};
  // A region counts in device units: on a mapped page the fill must land inside the outline.
  LPtoDP(dc.GetHDC(), diamond, 4);
  HRGN region = CreatePolygonRgn(diamond, 4, WINDING);
  HBRUSH brush = CreateSolidBrush(ptColor_);
  if (region && brush) FillRgn(dc.GetHDC(), region, brush);
  if (brush) DeleteObject(brush);
  if (region) DeleteObject(region);
  // The outline comes last so that it covers the edge of the fill.
  DrawPt(dc, p);
}
