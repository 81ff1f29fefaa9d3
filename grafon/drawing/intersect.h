#pragma once
// Where lines through a point at an angle (degrees) meet segments and rectangles.
#include "grafon/grafon_api.h"
#include "grafon/drawing/mv_point.h"

GRAFON_API bool IntersectHorzLine(const _IPT& a, const _IPT& b, const _IPT& p, float angle, _IPT& out);
GRAFON_API bool IntersectVertLine(const _IPT& a, const _IPT& b, const _IPT& p, float angle, _IPT& out);
// The chord of r cut by the line through p: true when it meets r in exactly two points.
GRAFON_API bool IntersectRect(const tagRECT& r, const _IPT& p, float angle, _IPT& out1, _IPT& out2);
// The visible edges of the rectangle with corners p1, p2 inside the plot rectangle r: n is the
// number of inside flags; n from 1 to 3 gives that many segments (one when n is 1) in o1 .. o6.
GRAFON_API bool IntersectRect(const tagRECT& r, const _IPT& p1, const _IPT& p2, _IPT& o1, _IPT& o2, _IPT& o3, _IPT& o4,
                   _IPT& o5, _IPT& o6, unsigned& n);
