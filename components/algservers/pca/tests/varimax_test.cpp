// Varimax: a turned simple structure is found again, and no rotation changes the model.
#include "components/algservers/pca/varimax.h"

#include <gtest/gtest.h>

#include <cmath>

#include "components/algservers/pca/pca_answers.h"
#include "components/algservers/pca/pca_fit.h"
#include "testing/pca_test_data.h"
#include "interfaces/algservers/pca.h"

namespace {

// Only sign and order are left open, because varimax is indifferent to both: flipping or swapping
// columns leaves the criterion unchanged.
TEST(VarimaxTest, SimpleStructureTurnedByThirtyDegreesIsRecoveredUpToSignAndOrder) {
  Eigen::MatrixXd simple = Eigen::MatrixXd::Zero(6, 2);
  // Three entries of 1/sqrt(3) have squares summing to 1, so both columns have unit length and a
  // dot product of 1 or -1 below means the same direction.
  simple.col(0).head(3).setConstant(1 / std::sqrt(3.0));
  simple.col(1).tail(3).setConstant(1 / std::sqrt(3.0));
  const double angle = M_PI / 6;
  Eigen::Matrix2d turn;
  turn << std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle);
  const Eigen::MatrixXd loadings = simple * turn;
  const Eigen::MatrixXd scores = Eigen::MatrixXd::Random(9, 2) * turn;
  for (ROTATING kind : {ROTATING_RAW, ROTATING_NORMAL, ROTATING_WEIGHTED, ROTATING_WEIGHTED_NORMAL}) {
    // Equal eigenvalues make the weighted kinds scale both columns by 2, and a common scale leaves
    // the angle unchanged, so all four kinds must find the same turn.
    const pca::Rotated r = pca::RotateFactors(scores, loadings, Eigen::Vector2d(4.0, 4.0), kind, 2);
    for (Eigen::Index a = 0; a < 2; ++a) {
      // Each rotated column is one of the simple ones, up to its sign.
      const double best = std::max(std::fabs(r.loadings.col(a).dot(simple.col(0))),
                                   std::fabs(r.loadings.col(a).dot(simple.col(1))));
      EXPECT_NEAR(best, 1.0, 1e-9) << "kind " << int(kind) << " factor " << a;
    }
    // The product is compared because the same orthogonal matrix on both sides cancels in it.
    EXPECT_LT((r.scores * r.loadings.transpose() - scores * loadings.transpose()).norm(), 1e-12);
  }
}

TEST(VarimaxTest, RotatedScoresTimesRotatedLoadingsGiveTheUnrotatedReconstruction) {
  for (ROTATING kind : {ROTATING_RAW, ROTATING_NORMAL, ROTATING_WEIGHTED, ROTATING_WEIGHTED_NORMAL}) {
    pca::Settings s;
    s.scaling = SCALING_AUTOSCALE;
    // Five factors with three rotated leave the last two as a control that must stay untouched.
    s.factors = 5;
    s.rotation = kind;
    s.rotated = 3;
    pca::PcaModel model;
    std::string error;
    ASSERT_TRUE(pca::FitPca(pcatest::Wine(), s, Eigen::VectorXd(), model, error)) << error;
    Eigen::MatrixXd t, p, eigen;
    ASSERT_TRUE(pca::ResultMatrix(model, PCA_MAT_ROTATED_SCORES, 0, t, error));
    ASSERT_TRUE(pca::ResultMatrix(model, PCA_MAT_ROTATED_LOADINGS, 0, p, error));
    ASSERT_TRUE(pca::ResultMatrix(model, PCA_MAT_ROTATED_EIGENVALUES, 0, eigen, error));
    ASSERT_EQ(t.cols(), 5) << "every factor named";
    const Eigen::MatrixXd x = model.scores * model.loadings.transpose();
    EXPECT_LT((t * p.transpose() - x).norm() / x.norm(), 1e-12) << int(kind);
    EXPECT_LT((p.transpose() * p - Eigen::MatrixXd::Identity(5, 5)).norm(), 1e-10) << "still orthonormal";
    EXPECT_EQ(t.rightCols(2), model.scores.rightCols(2)) << "beyond R unrotated";
    // The turn moves variance between the three factors but keeps its sum. The tolerance scales
    // with the first rotated eigenvalue.
    EXPECT_NEAR(eigen.col(0).head(3).sum(), model.eigenvalues.col(0).head(3).sum(), 1e-9 * eigen(0, 0))
        << "the rotated factors share the same variance";
    EXPECT_NEAR(eigen(2, 2), model.eigenvalues(2, 2), 1e-9);
    // An eigenvalue here is the squared norm of its score column, not divided by the number of
    // samples.
    for (Eigen::Index a = 0; a < 3; ++a) EXPECT_NEAR(eigen(a, 0), t.col(a).squaredNorm(), 1e-9 * eigen(a, 0));
  }
}

}  // namespace
