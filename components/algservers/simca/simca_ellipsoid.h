#pragma once
// Confidence ellipsoids of a class in the space of the first three global components: three
// closed outlines, one in each plane of two of the class's own principal axes, mapped back into
// the coordinates of the scores.
#include <Eigen/Dense>

namespace simca {

// N rows of (x, y, z) on the ellipse of semi-axes a, b, c (c > 0 lifts it onto the ellipsoid);
// false when a point falls outside it.
bool EllipsePoints(float a, float b, float c, unsigned n, Eigen::MatrixXd& out);
// 3N rows of a class's n x 3 scores at probability p. A class of 2 or fewer samples leaves no
// degrees of freedom for the region: its ellipsoid is the class centre at every point.
bool ClassEllipsoid(const Eigen::MatrixXd& scores, unsigned n, float p, Eigen::MatrixXd& out);

}  // namespace simca
