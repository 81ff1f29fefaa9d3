/*
 * Builds, combines and converts the rotations applied to the cloud. AboutAxis makes a matrix from
 * an axis and angle, After chains two of them, and FromVector and ToVector translate to and from
 * the compact vector form. Normalised turns unusable axes into zero, which AboutAxis answers with
 * the identity.
 */
#include "qem/dadudiv/rotation.h"

#include <algorithm>
#include <cmath>

Vec3 Normalised(const Vec3& v) {
  double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (n == 0 || !std::isfinite(n)) return Vec3{0, 0, 0};
  return Vec3{v.x / n, v.y / n, v.z / n};
}

Rotation Rotation::After(const Rotation& other) const {
  Rotation out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += m[r][k] * other.m[k][c];
      out.m[r][c] = s;
    }
  return out;
}

Rotation Rotation::AboutAxis(Vec3 axis, double theta) {
  Rotation out;
  Vec3 u = Normalised(axis);
  if ((u.x == 0 && u.y == 0 && u.z == 0) || !std::isfinite(theta)) return out;
  // Note that c is one minus the cosine, the factor of the squared matrix, not the cosine itself.
  double s = std::sin(theta), c = 1 - std::cos(theta);
  double k[3][3] = {{0, -u.z, u.y}, {u.z, 0, -u.x}, {-u.y, u.x, 0}};
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) {
      double k2 = 0;
      for (int i = 0; i < 3; ++i) k2 += k[r][i] * k[i][col];
      out.m[r][col] = (r == col ? 1.0 : 0.0) + s * k[r][col] + c * k2;
    }
  return out;
}

Rotation Rotation::FromVector(const Vec3& v) {
  double angle = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return AboutAxis(v, angle);
}

Vec3 Rotation::ToVector() const {
  // The trace is 1 + 2 cos(angle). Rounding can push the result just past 1, where acos would give
  // NaN, hence the clamp.
  double cosine = std::clamp((m[0][0] + m[1][1] + m[2][2] - 1) / 2, -1.0, 1.0);
  double angle = std::acos(cosine);
  Vec3 skew{m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1]};
  double sine = std::sin(angle);
  if (angle < 1e-12) return Vec3{0, 0, 0};
  if (sine > 1e-6) {
    // skew is the axis times 2 sin(angle). A quarter turn about z has skew.z = 2 and f = pi/4,
    // which gives pi/2.
    double f = angle / (2 * sine);
    return Vec3{skew.x * f, skew.y * f, skew.z * f};
  }
  // Near pi the skew part vanishes: the axis comes from the diagonal, R = 2 u u^T - I, its sign
  // from the largest component.
  double xx = std::sqrt(std::max(0.0, (m[0][0] + 1) / 2)), yy = std::sqrt(std::max(0.0, (m[1][1] + 1) / 2)),
         zz = std::sqrt(std::max(0.0, (m[2][2] + 1) / 2));
  Vec3 u{xx, yy, zz};
  if (xx >= yy && xx >= zz) {
    u.y = std::copysign(yy, m[0][1] + m[1][0]);
    u.z = std::copysign(zz, m[0][2] + m[2][0]);
  } else if (yy >= zz) {
    u.x = std::copysign(xx, m[0][1] + m[1][0]);
    u.z = std::copysign(zz, m[1][2] + m[2][1]);
  } else {
    u.x = std::copysign(xx, m[0][2] + m[2][0]);
    u.y = std::copysign(yy, m[1][2] + m[2][1]);
  }
  u = Normalised(u);
  return Vec3{u.x * angle, u.y * angle, u.z * angle};
}
