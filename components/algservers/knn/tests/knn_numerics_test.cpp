// Votes and neighbour order on small fixtures where ties decide: equal distances, equal counts,
// equal summed distances and exact duplicates; and neighbours against a plain search where the
// single-precision screening resolves them and where its rounding cannot.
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

TEST(KnnNumericsTest, AVoteTalliesMoreClassesThanATileHasRows) {
  // 300 neighbours, each of its own class, the nearest last: every count ties, so the smallest
  // summed distance (the nearest's own) decides.
  const int k = 300;
  knn::Neighbours nb;
  nb.index.resize(1, k);
  nb.distance.resize(1, k);
  Eigen::VectorXd cls(k);
  for (int t = 0; t < k; ++t) nb.index(0, t) = t, nb.distance(0, t) = double(k - t), cls(t) = t + 1;
  EXPECT_EQ(knn::Vote(nb, 0, k, cls), double(k));
  EXPECT_EQ(knn::VoteTable(nb, k, cls)(0, k - 1), double(k));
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

TEST(KnnNumericsTest, NeighboursAreTheExactOnesWhetherOrNotTheScreeningCanVouchForThem) {
  struct Case {
    const char* what;
    double spread, step;  // clusters this far apart, their points this far from each other
  } cases[] = {{"noise the screening resolves", 0.0, 1.0}, {"tight clusters far apart", 1e4, 1e-4}};
  for (const Case& c : cases) {
    srand(3);
    Eigen::MatrixXd x = c.step * Eigen::MatrixXd::Random(300, 6), q = c.step * Eigen::MatrixXd::Random(40, 6);
    Eigen::VectorXd cls(300);
    for (int i = 0; i < 300; ++i) {
      x.row(i).array() += c.spread * (i % 3);
      cls(i) = 1 + (i * 7) % 3;
    }
    for (int i = 0; i < 40; ++i) q.row(i).array() += c.spread * (i % 3);
    knn::ClassTable table;
    std::string error;
    ASSERT_TRUE(knn::MakeClassTable(cls, table, error));
    knn::Neighbours loo, query;
    Eigen::MatrixXd nearLoo, nearQuery;
    knn::LeaveOneOutNeighbours(x, cls, table, 7, loo, nearLoo);
    knn::QueryNeighbours(x, cls, table, q, 5, query, nearQuery);
    for (Eigen::Index i = 0; i < 300; i += 7) {
      const auto order = knntest::Ordered(x, x, i, i);
      for (int t = 0; t < 7; ++t) {
        EXPECT_EQ(loo.index(i, t), order[size_t(t)].second) << c.what << " row " << i;
        EXPECT_NEAR(loo.distance(i, t), order[size_t(t)].first, 1e-12 * (1 + c.spread)) << c.what;
      }
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(nearLoo(i, k), knntest::NearestOfClass(x, cls, k + 1, x, i, i), 1e-12 * (1 + c.spread)) << c.what;
    }
    for (Eigen::Index i = 0; i < 40; ++i) {
      const auto order = knntest::Ordered(x, q, i, -1);
      for (int t = 0; t < 5; ++t) EXPECT_EQ(query.index(i, t), order[size_t(t)].second) << c.what << " query " << i;
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(nearQuery(i, k), knntest::NearestOfClass(x, cls, k + 1, q, i, -1), 1e-12 * (1 + c.spread)) << c.what;
    }
  }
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
