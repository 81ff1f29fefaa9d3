// Class confidence ellipsoids: the outlines' points on their ellipse, and an ellipsoid of class
// scores whose axes and size follow the class's own decomposition.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>

#include "components/algservers/simca/simca_ellipsoid.h"
#include "velmar/numerics/distributions.h"

namespace {

TEST(SimcaEllipsoid, OutlinesSweepTheirEllipse) {
  Eigen::MatrixXd e;
  ASSERT_TRUE(simca::EllipsePoints(2, 1, 0, 400, e));
  ASSERT_EQ(e.rows(), 400);
  EXPECT_EQ(e.row(0), Eigen::RowVector3d(-2, 0, 0));
  EXPECT_EQ(e.row(200), Eigen::RowVector3d(2, 0, 0));
  for (Eigen::Index i = 0; i < 400; ++i) {
    EXPECT_NEAR(e(i, 0) * e(i, 0) / 4 + e(i, 1) * e(i, 1), 1, 1e-5) << i;
    EXPECT_EQ(e(i, 2), 0);
  }
  ASSERT_TRUE(simca::EllipsePoints(2, 0, 0, 400, e));
  EXPECT_EQ(e.rightCols(2).cwiseAbs().maxCoeff(), 0);
  ASSERT_TRUE(simca::EllipsePoints(2, 1, 0, 401, e));
  EXPECT_EQ(e.row(400), Eigen::RowVector3d(0, 0, 0));
  // A third axis lifts every point onto the ellipsoid's surface.
  ASSERT_TRUE(simca::EllipsePoints(3, 0.5, 2, 400, e));
  for (Eigen::Index i = 0; i < 400; ++i)
    EXPECT_NEAR(e(i, 0) * e(i, 0) / 9 + e(i, 1) * e(i, 1) / 0.25 + e(i, 2) * e(i, 2) / 4, 1, 1e-5) << i;
}

TEST(SimcaEllipsoid, ClassEllipsoidFollowsTheClassAxes) {
  // Scores spread along (1, 1, 0)/sqrt 2, then (0, 0, 1), then (1, -1, 0)/sqrt 2, around (5, -1, 2).
  Eigen::MatrixXd local(8, 3);
  local << 4, 1, 0.2, -4, -1, -0.2, 2, -1, 0.1, -2, 1, -0.1, 1, 0.5, -0.3, -1, -0.5, 0.3, 3, 0, 0, -3, 0, 0;
  Eigen::Matrix3d axes;
  axes << 1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0), 1 / std::sqrt(2.0), 0, -1 / std::sqrt(2.0), 0, 1, 0;
  const Eigen::RowVector3d centre(5, -1, 2);
  const Eigen::MatrixXd scores = (local * axes.transpose()).rowwise() + centre;
  Eigen::MatrixXd e;
  ASSERT_TRUE(simca::ClassEllipsoid(scores, 400, 0.95f, e));
  ASSERT_EQ(e.rows(), 1200);
  // Every point, in the class's own axes and scaled by its semi-axes, lies on the unit sphere.
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(scores.rowwise() - scores.colwise().mean(), Eigen::ComputeThinV | Eigen::ComputeThinU);
  const double n = 8, f = FTabl(2, 6, 0.95f);
  const double k = std::sqrt(f * 2 * (n * n - 1) / (n * (n - 2)));
  const Eigen::VectorXd semi = k * svd.singularValues() / std::sqrt(n - 1);
  const Eigen::MatrixXd inAxes = (e.rowwise() - scores.colwise().mean()) * svd.matrixV();
  for (Eigen::Index i = 0; i < 1200; ++i)
    EXPECT_NEAR((inAxes.row(i).transpose().array() / semi.array()).matrix().squaredNorm(), 1, 1e-4) << i;
  // The first outline lies in the plane of the first two axes (up to the single-precision
  // rounding under the third axis's root).
  EXPECT_LT(inAxes.topRows(400).col(2).cwiseAbs().maxCoeff(), 2e-3 * semi(2));
}

TEST(SimcaEllipsoid, TinyClassesGiveFiniteShapes) {
  Eigen::MatrixXd three(3, 3), e;
  three << 1, 2, 3, 2, 2, 2, 0, 1, 5;
  ASSERT_TRUE(simca::ClassEllipsoid(three, 400, 0.95f, e));
  EXPECT_EQ(e.rows(), 1200);
  EXPECT_TRUE(e.allFinite());
  Eigen::MatrixXd two(2, 3);
  two << 1, 2, 3, 3, 2, 1;
  ASSERT_TRUE(simca::ClassEllipsoid(two, 400, 0.95f, e));
  EXPECT_TRUE(e.allFinite());
  EXPECT_EQ(e.row(7), Eigen::RowVector3d(2, 2, 2));
}

}  // namespace
