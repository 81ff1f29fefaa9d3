#pragma once
// The free drawing calls of the plots.
#include "grafon/grafon_api.h"
#include "grafon/drawing/brush.h"
#include "grafon/drawing/mv_point.h"
#include "grafon/drawing/pen.h"

GRAFON_API void Line(MvDC& dc, const _IPT& a, const _IPT& b);
GRAFON_API void LineRel(MvDC& dc, const _IPT& b);
GRAFON_API void FrameRect(MvDC& dc, const tagRECT* rect, Brush& brush);
// The inclusive rectangle's outline in the pen: every edge pixel once.
GRAFON_API void FrameRect(MvDC& dc, const tagRECT& rect, Pen& pen);
// A closed polygon of 360 vertices, turned counter-clockwise on the screen by angle degrees.
GRAFON_API void Ellipse(MvDC& dc, Pen& pen, float cx, float cy, float rx, float ry, float angle);
GRAFON_API void EraseRect(MvDC& dc, const tagRECT& rect, Brush& brush);
GRAFON_API void FillRect(MvDC& dc, const tagRECT& rect, Brush& brush);
GRAFON_API void Rectangle(MvDC& dc, const tagRECT& rect);
// Point symbols are bitmaps; this call draws nothing.
GRAFON_API void PlotSymbol(MvDC& dc, unsigned symbol, int x, int y);
GRAFON_API int GetTextHt(MvDC& dc, const char* text);
GRAFON_API int GetTextWd(MvDC& dc, const char* text);

// The vertices the ellipse is drawn through, as the drawing truncates them.
GRAFON_API void EllipseVertices(float cx, float cy, float rx, float ry, float angle, POINT out[360]);
