#pragma once
// Rotations of the point cloud: 3 x 3 matrices composed from axis-angle steps by Rodrigues'
// formula, and the rotation vector (axis times angle) the settings record keeps.

struct Vec3 {
  double x, y, z;
};

struct Rotation {
  // Row-major; m[r][c].
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

  Vec3 Apply(const Vec3& v) const {
    return Vec3{m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  // This rotation after other: (this * other) v = this (other v).
  Rotation After(const Rotation& other) const;

  // R(u, theta) = I + sin(theta) K + (1 - cos(theta)) K^2, K the cross-product matrix of the unit
  // u. A zero axis gives the identity.
  static Rotation AboutAxis(Vec3 axis, double theta);
  // Axis times angle; the angle in [0, pi].
  static Rotation FromVector(const Vec3& v);
  Vec3 ToVector() const;
};

// The axis scaled to length 1; zero stays zero.
Vec3 Normalised(const Vec3& v);
