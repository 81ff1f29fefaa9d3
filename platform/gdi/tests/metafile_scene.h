#pragma once
// The drawings the metafile tests record and draw directly: every kind of call a view makes, and
// the state calls (clip, saved states, mapping) around drawing.
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/printer.h"
#include "testing/canvas.h"

namespace metafiletest {

using testkit::Canvas;

// A drawing with every kind of call a view makes: lines, a dotted pen, filled and hatched
// rectangles, text, an XOR line drawn twice, the two-blit point symbol and a stretched bitmap.
inline void drawScene(HDC dc) {
  RECT back{0, 0, 400, 300};
  HBRUSH white = CreateSolidBrush(RGB(250, 250, 240));
  FillRect(dc, &back, white);
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 390, 290);
  HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 200));
  HGDIOBJ oldPen = SelectObject(dc, dotted);
  POINT zigzag[] = {{20, 280}, {60, 200}, {100, 280}, {140, 200}};
  Polyline(dc, zigzag, 4);
  HBRUSH red = CreateSolidBrush(RGB(200, 30, 30));
  HGDIOBJ oldBrush = SelectObject(dc, red);
  Rectangle(dc, 150, 20, 230, 90);
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 120, 0));
  SelectObject(dc, hatch);
  SetBkMode(dc, TRANSPARENT);
  POINT triangle[] = {{250, 20}, {380, 40}, {300, 120}};
  Polygon(dc, triangle, 3);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  LOGFONTA lf{};
  lf.lfHeight = 12;
  std::strcpy(lf.lfFaceName, kFixedTestFace);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetTextColor(dc, RGB(10, 10, 120));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 0));
  SetTextAlign(dc, TA_CENTER | TA_BASELINE);
  TextOutA(dc, 200, 150, "Scores 1", 8);
  SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, 0, 299, nullptr);
  LineTo(dc, 399, 0);
  MoveToEx(dc, 0, 200, nullptr);
  LineTo(dc, 399, 100);
  MoveToEx(dc, 0, 200, nullptr);
  LineTo(dc, 399, 100);  // the second pass restores what the first changed
  SetROP2(dc, R2_COPYPEN);
  SetPixel(dc, 5, 295, RGB(1, 2, 3));
  Canvas mask(5, 5, 0xFFFFFF), symbol(5, 5, 0);
  for (int i = 0; i < 5; ++i) {
    SetPixel(mask.dc, i, 2, 0);
    SetPixel(mask.dc, 2, i, 0);
    SetPixel(symbol.dc, i, 2, RGB(255, 0, 255));
    SetPixel(symbol.dc, 2, i, RGB(255, 0, 255));
  }
  BitBlt(dc, 60, 60, 5, 5, mask.dc, 0, 0, SRCAND);
  BitBlt(dc, 60, 60, 5, 5, symbol.dc, 0, 0, SRCINVERT);
  StretchBlt(dc, 300, 200, 40, 30, symbol.dc, 0, 0, 5, 5, SRCCOPY);
  PatBlt(dc, 340, 250, 20, 20, DSTINVERT);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  for (HGDIOBJ o : {HGDIOBJ(white), HGDIOBJ(dotted), HGDIOBJ(red), HGDIOBJ(hatch), HGDIOBJ(font)}) DeleteObject(o);
}

// Clip regions and rectangles nested through saved states, objects changed and given back by a
// restore, a region filled and one painted with a mix, a recorded mapping, then the state from
// before.
inline void drawStates(HDC dc) {
  int level = SaveDC(dc);
  HRGN region = CreateRectRgn(20, 20, 120, 80);
  HRGN more = CreateRectRgn(60, 60, 180, 140);
  CombineRgn(region, region, more, RGN_OR);
  SelectClipRgn(dc, region);
  RECT all{0, 0, 400, 300};
  HBRUSH blue = CreateSolidBrush(RGB(0, 150, 200));
  FillRect(dc, &all, blue);
  HPEN thick = CreatePen(PS_SOLID, 3, RGB(90, 0, 90));
  SelectObject(dc, thick);
  SaveDC(dc);
  IntersectClipRect(dc, 0, 0, 100, 300);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  SetTextColor(dc, RGB(255, 255, 0));
  MoveToEx(dc, 0, 50, nullptr);
  LineTo(dc, 400, 50);
  RestoreDC(dc, -1);  // the thick pen and the region clip again
  MoveToEx(dc, 0, 70, nullptr);
  LineTo(dc, 400, 70);
  SelectClipRgn(dc, 0);
  MoveToEx(dc, 0, 200, nullptr);
  LineTo(dc, 400, 200);
  HRGN ring = CreateRectRgn(200, 100, 260, 160), hole = CreateRectRgn(220, 120, 240, 140);
  CombineRgn(ring, ring, hole, RGN_DIFF);
  HBRUSH green = CreateSolidBrush(RGB(0, 180, 0));
  FillRgn(dc, ring, green);
  OffsetRgn(ring, 40, 20);
  SelectObject(dc, green);
  SetROP2(dc, R2_NOTXORPEN);
  PaintRgn(dc, ring);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 400, 300, nullptr);
  SetViewportExtEx(dc, 400, 300, nullptr);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  RestoreDC(dc, level);
  MoveToEx(dc, 0, 250, nullptr);
  LineTo(dc, 400, 250);
  for (HGDIOBJ o : {HGDIOBJ(region), HGDIOBJ(more), HGDIOBJ(blue), HGDIOBJ(thick), HGDIOBJ(ring), HGDIOBJ(hole),
                    HGDIOBJ(green)})
    DeleteObject(o);
}

}  // namespace metafiletest
