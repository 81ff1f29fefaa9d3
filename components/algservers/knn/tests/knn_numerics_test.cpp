// Votes and neighbour order on small fixtures where ties decide: equal distances, equal counts,
// equal summed distances and exact duplicates.
#include <gtest/gtest.h>

#include "components/algservers/knn/knn_numerics.h"
#include <cmath>

#include "components/algservers/knn/tests/knn_brute_force.h"

namespace {

struct Case {
  const char* what;
  std::vector<double> points;   // one variable
  std::vector<double> classes;
  int k;
  double expected;              // vote of sample 0
};

TEST(KnnNumericsTest, TiesFollowCountThenSummedDistanceThenClassValue) {
  const Case cases[] = {
      // Neighbours of 0: 1 (class 2) at 1, 2 (class 3) at 1, 3 (class 2) at 2, 4 (class 3) at 3.
      {"two each: class 2's distances sum lower", {0, 1, -1, 2, 3}, {1, 2, 3, 2, 3}, 4, 2},
      // Equal sums: the smaller class value.
      {"two each, equal sums", {0, 1, -1, 2, -2}, {1, 3, 2, 3, 2}, 4, 2},
      // Equal distance: the earlier position comes first, so k = 1 takes sample 1.
      {"one at equal distance", {0, 1, -1}, {1, 3, 2}, 1, 3},
      // An exact duplicate stays a neighbour at distance 0.
      {"duplicate", {0, 0, 0.5, 0.6}, {1, 2, 3, 3}, 1, 2},
      {"majority over nearness", {0, 0.1, 1, 1.1}, {9, 4, 6, 6}, 3, 6},
  };
  for (const Case& c : cases) {
    const auto n = Eigen::Index(c.points.size());
    Eigen::MatrixXd x = Eigen::Map<const Eigen::VectorXd>(c.points.data(), n);
    Eigen::VectorXd cls = Eigen::Map<const Eigen::VectorXd>(c.classes.data(), n);
    knn::ClassTable table;
    std::string error;
    ASSERT_TRUE(knn::MakeClassTable(cls, table, error)) << error;
    knn::Neighbours nb;
    Eigen::MatrixXd nearest;
    knn::LeaveOneOutNeighbours(x, cls, table, c.k, nb, nearest);
    EXPECT_EQ(knn::Vote(nb, 0, c.k, cls), c.expected) << c.what;
    EXPECT_EQ(knn::VoteTable(nb, c.k, cls), knntest::LooVotes(x, cls, c.k)) << c.what;
  }
}

TEST(KnnNumericsTest, ManyRowsAcrossTilesMatchTheBruteForce) {
  // More rows than one distance tile, with repeated rows and coarse values that tie often.
  Eigen::MatrixXd x(600, 3);
  Eigen::VectorXd cls(600);
  for (int i = 0; i < 600; ++i) {
    x(i, 0) = (i * 7) % 13, x(i, 1) = (i * 5) % 11, x(i, 2) = (i % 17 == 0) ? 0 : (i * 3) % 7;
    cls(i) = 1 + (i * 11) % 4;
  }
  knn::ClassTable table;
  std::string error;
  ASSERT_TRUE(knn::MakeClassTable(cls, table, error));
  knn::Neighbours nb;
  Eigen::MatrixXd nearest;
  knn::LeaveOneOutNeighbours(x, cls, table, 9, nb, nearest);
  EXPECT_EQ(knn::VoteTable(nb, 9, cls), knntest::LooVotes(x, cls, 9));
  for (Eigen::Index i = 0; i < 600; i += 37)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(nearest(i, c), knntest::NearestOfClass(x, cls, c + 1, x, i, i), 1e-12) << i;
}

TEST(KnnNumericsTest, MissingOrFractionalClassValuesAreRefused) {
  knn::ClassTable table;
  std::string error;
  for (double bad : {1e38, 1.5, std::nan("")}) {
    Eigen::VectorXd cls(3);
    cls << 1, bad, 2;
    EXPECT_FALSE(knn::MakeClassTable(cls, table, error));
    EXPECT_NE(error.find("Sample 2"), std::string::npos);
  }
}

}  // namespace
