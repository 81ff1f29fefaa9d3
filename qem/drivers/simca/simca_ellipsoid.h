#pragma once
// Confidence ellipsoids of the SIMCA class projections: three closed outlines around a class's
// training samples, one in each plane of two of the class's own principal axes, mapped back into
// the coordinates of the class's scores on the first three global components.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"

class Matrix;

// N rows of (x, y, z): x sweeps from -a up to a (1 - 2/h), h = N/2, in rows 1..h and is mirrored
// through the centre in rows h+1..2h; y lies on the ellipse of semi-axes a and b, z lifts the
// point onto the ellipsoid of semi-axes a, b and c. A semi-axis that is not positive leaves its
// column at 0; with N odd the last row stays 0. A new matrix for the caller, or null when a point
// falls outside the ellipsoid or memory is short.
QEM_API Matrix* GenEllipsePoints(float a, float b, float c, ULONG n);

// 3N rows, the outlines E1, E2 and E3 of a class's scores (n samples by 3) at probability p,
// scaled by k = sqrt(F(2, n - 2; p) 2(n^2 - 1) / (n (n - 2))) times the class scores' standard
// deviations. A class of 2 or fewer samples leaves no degrees of freedom for the region: each of
// its 3N points is the class centre. A new matrix for the caller, or null on a failed step.
QEM_API Matrix* GenClassEllipsoid(Matrix* scores, ULONG n, float p);
