/*
 * Checks the variable rankings on tables small enough to work out by hand and against weights
 * recomputed with plain loops. The seeded generator gives repeatable values, which TwoClasses
 * shifts into two classes for the weight tests, and picks unwraps a result while reporting its
 * failure text. Ties, oversized counts and refusals are covered too.
 */
#include "components/ranking/variable_selection.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using ranking::Ranking;
using Ints = std::vector<int>;

Eigen::MatrixXd seeded(int rows, int cols, std::uint32_t seed) {
  Eigen::MatrixXd X(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      seed = seed * 1664525u + 1013904223u;
      // The shift leaves 24 bits, and dividing by 2^24 brings them into [0, 1).
      X(r, c) = static_cast<double>(seed >> 8) / 16777216.0;
    }
  return X;
}

Ints picks(const Ranking& r) {
  // A failed ranking marks the test as failed but does not stop it; the positions returned are
  // then empty.
  EXPECT_TRUE(r.ok()) << r.failure;
  return r.positions;
}

TEST(VariableSelection, StandardDeviationsRankDescendingWithTheHigherNumberFirstOnEqualOnes) {
  Eigen::MatrixXd X(3, 3);
  X << -1, -3, -2, 0, 0, 0, 1, 3, 2;  // deviations 1, 3, 2
  EXPECT_EQ(picks(ranking::SelectStdDevRank(X, 3)), (Ints{2, 3, 1}));
  EXPECT_EQ(picks(ranking::SelectStdDevRank(X, 2)), (Ints{2, 3}));
  Eigen::MatrixXd equal(2, 3);
  // Columns 1 and 2 have equal deviations, so 2 comes before 1, and the constant column 3 is last.
  // The count of 9 is cut to 3.
  equal << 0, 0, 5, 1, 1, 5;
  EXPECT_EQ(picks(ranking::SelectStdDevRank(equal, 9)), (Ints{2, 1, 3}));
}

// A two-class table whose variables separate the classes to different degrees.
struct TwoClasses {
  Eigen::MatrixXd X = seeded(12, 6, 31);
  Eigen::VectorXd y = Eigen::VectorXd::Zero(12);
  TwoClasses() {
    // Seven samples keep class 0 and the last five get class 2, so class values need not be
    // consecutive.
    y.tail(5).setConstant(2.0);
    // Columns 1 to 6 are shifted by 0, 0.3, -0.6, 0.9, -1.2 and 1.5. The alternating sign shows
    // that only the size of the separation may count.
    for (int c = 0; c < 6; ++c) X.col(c).tail(5).array() += 0.3 * c * ((c % 2) ? 1 : -1);
  }
};

// Fisher's weight of each variable written out from its definition: (m1 - m2)^2 / (s1 + s2) with
// the class variances of divisor n - 1.
int largestFisherWeight(const Eigen::MatrixXd& X, const Eigen::VectorXd& y) {
  int best = 0;
  double bestWeight = -1;
  for (int c = 0; c < X.cols(); ++c) {
    double sum[2] = {0, 0}, n[2] = {0, 0};
    // The comparison serves as index: 0 for the first class, 1 for the class with value 2.
    for (int r = 0; r < X.rows(); ++r) sum[y(r) == 2.0] += X(r, c), n[y(r) == 2.0] += 1;
    double var[2] = {0, 0};
    for (int r = 0; r < X.rows(); ++r) {
      const int k = y(r) == 2.0;
      var[k] += (X(r, c) - sum[k] / n[k]) * (X(r, c) - sum[k] / n[k]) / (n[k] - 1);
    }
    const double d = sum[0] / n[0] - sum[1] / n[1];
    const double weight = d * d / (var[0] + var[1]);
    // Weights are not negative, so the start of -1 gives way to the first; best is 1-based like
    // the routines' answers.
    if (weight > bestWeight) bestWeight = weight, best = c + 1;
  }
  return best;
}

TEST(VariableSelection, FisherWeightsPickTheBestSeparatingVariableFirst) {
  TwoClasses t;
  const int expected = largestFisherWeight(t.X, t.y);
  std::string failure;
  EXPECT_EQ(ranking::FisherWeightMaxIdx(t.X, t.y, failure), expected);
  const Ints chosen = picks(ranking::SelectFeatureWeight(t.X, t.y, 4, 0));
  ASSERT_EQ(chosen.size(), 4u);
  // The first pick must be the variable of largest weight; the set below shows that no variable is
  // chosen twice.
  EXPECT_EQ(chosen[0], expected);
  EXPECT_EQ(std::set<int>(chosen.begin(), chosen.end()).size(), 4u);
}

TEST(VariableSelection, VarianceWeightsFollowTheirDefinition) {
  TwoClasses t;
  // 2 (Q2/n2 + Q1/n1 - 2 S1 S2/(n1 n2)) / (s1 + s2) per variable, by plain loops.
  int best = 0;
  double bestWeight = -1;
  for (int c = 0; c < t.X.cols(); ++c) {
    double S[2] = {0, 0}, Q[2] = {0, 0}, n[2] = {0, 0};
    for (int r = 0; r < t.X.rows(); ++r) {
      const int k = t.y(r) == 2.0;
      S[k] += t.X(r, c), Q[k] += t.X(r, c) * t.X(r, c), n[k] += 1;
    }
    // The class variance comes from the sums alone: the sum of squares less S^2/n, divided by n -
    // 1.
    const double s0 = (Q[0] - S[0] * S[0] / n[0]) / (n[0] - 1), s1 = (Q[1] - S[1] * S[1] / n[1]) / (n[1] - 1);
    const double w = 2 * (Q[1] / n[1] + Q[0] / n[0] - 2 * S[0] * S[1] / (n[0] * n[1])) / (s0 + s1);
    if (w > bestWeight) bestWeight = w, best = c + 1;
  }
  std::string failure;
  EXPECT_EQ(ranking::VarianceWeightMaxIdx(t.X, t.y, failure), best);
  // The last argument chooses the weight: 1 for variance weights, 0 for Fisher's.
  EXPECT_EQ(picks(ranking::SelectFeatureWeight(t.X, t.y, 1, 1)), (Ints{best}));
}

TEST(VariableSelection, ClassWeightsRefuseTooFewClassesOrSamples) {
  TwoClasses t;
  std::string failure;
  // Answers are 1-based, so 0 is free to signal a refusal, with the reason in failure.
  EXPECT_EQ(ranking::FisherWeightMaxIdx(t.X, Eigen::VectorXd::Ones(12), failure), 0);
  EXPECT_NE(failure.find("The number of classes"), std::string::npos) << failure;
  Eigen::VectorXd single = t.y;
  // The value 7 occurs once, which makes a class of one sample; its variance would divide by n - 1
  // = 0.
  single(0) = 7;
  // Emptied so that the next check sees only text from the second call.
  failure.clear();
  EXPECT_EQ(ranking::VarianceWeightMaxIdx(t.X, single, failure), 0);
  EXPECT_NE(failure.find("The smallest class size"), std::string::npos) << failure;
  const Ranking r = ranking::SelectFeatureWeight(t.X, Eigen::VectorXd::Ones(12), 3, 0);
  EXPECT_FALSE(r.ok());
  EXPECT_NE(r.failure.find("The number of classes"), std::string::npos);
  EXPECT_TRUE(r.positions.empty());
}

TEST(VariableSelection, FeatureWeightsEndOnceTheDataAreExplained) {
  TwoClasses t;
  // Column 3 is the sum of columns 1 and 2: two picks explain everything.
  Eigen::MatrixXd X = t.X.leftCols(3);
  X.col(2) = X.col(0) + X.col(1);
  EXPECT_EQ(picks(ranking::SelectFeatureWeight(X, t.y, 3, 0)).size(), 2u);
  // In a constant table the class variances, the divisor of the weight, are all 0; this must come
  // back as a failure, not as a ranking.
  const Ranking flat = ranking::SelectFeatureWeight(Eigen::MatrixXd::Constant(12, 3, 4.0), t.y, 2, 0);
  EXPECT_NE(flat.failure.find("Division by zero"), std::string::npos) << flat.failure;
}

TEST(VariableSelection, SlatzWithoutNearPairsRanksDescending) {
  const Eigen::MatrixXd X = seeded(10, 5, 8);
  // No two rows coincide, so a near threshold of 0 keeps no pair. Every score is 0 and the tie
  // rule alone sets the order.
  EXPECT_EQ(picks(ranking::SelectSlatz(X, 0.0, 0.5, 5)), (Ints{5, 4, 3, 2, 1}));
  EXPECT_EQ(picks(ranking::SelectSlatz(X, 0.0, 0.5, 9)).size(), 5u);
  EXPECT_FALSE(ranking::SelectSlatz(Eigen::MatrixXd::Constant(4, 2, 1.0), 0.25, 0.5, 2).ok());
}

TEST(VariableSelection, SlatzPutsTheVariableThatDiffersBetweenNeighboursLast) {
  // Samples 1, 2 and 3, 4 are near pairs; only variable 2 tells the neighbours apart.
  Eigen::MatrixXd X(4, 2);
  X << 0, 0, 0, 0.1, 1, 1, 1, 0.9;
  // The near pairs lie 0.05 apart, the far ones at least 0.95. Both far means, 1 and about 0.93,
  // exceed 0.7, so the score is the largest near difference: 0 for variable 1 and 0.1 for variable
  // 2.
  EXPECT_EQ(picks(ranking::SelectSlatz(X, 0.25, 0.5, 2)), (Ints{1, 2}));
}

}  // namespace
