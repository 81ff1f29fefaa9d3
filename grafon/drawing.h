#pragma once
// The free drawing calls of the plots.
#include "grafon/brush.h"
#include "grafon/mv_point.h"
#include "grafon/pen.h"

void Line(MvDC& dc, const _IPT& a, const _IPT& b);
void LineRel(MvDC& dc, const _IPT& b);
void FrameRect(MvDC& dc, const tagRECT* rect, Brush& brush);
// The inclusive rectangle's outline in the pen: every edge pixel once.
void FrameRect(MvDC& dc, const tagRECT& rect, Pen& pen);
// A closed polygon of 360 vertices, turned counter-clockwise on the screen by angle degrees.
void Ellipse(MvDC& dc, Pen& pen, float cx, float cy, float rx, float ry, float angle);
void EraseRect(MvDC& dc, const tagRECT& rect, Brush& brush);
void FillRect(MvDC& dc, const tagRECT& rect, Brush& brush);
void Rectangle(MvDC& dc, const tagRECT& rect);
// Point symbols are bitmaps; this call draws nothing.
void PlotSymbol(MvDC& dc, unsigned symbol, int x, int y);
int GetTextHt(MvDC& dc, const char* text);
int GetTextWd(MvDC& dc, const char* text);

// The vertices the ellipse is drawn through, as the drawing truncates them.
void EllipseVertices(float cx, float cy, float rx, float ry, float angle, POINT out[360]);
