#include "components/ranking/sample_selection.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/sample_selection.h"
#include "velmar/numerics/vector.h"

namespace {

using ranking::Ranking;
using Ints = std::vector<int>;

// A seeded table of uniform values in [0, 1): ties between its distances are most unlikely.
Eigen::MatrixXd seeded(int rows, int cols, std::uint32_t seed) {
  Eigen::MatrixXd X(rows, cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      seed = seed * 1664525u + 1013904223u;
      X(r, c) = static_cast<double>(seed >> 8) / 16777216.0;
    }
  return X;
}

Eigen::MatrixXd column(std::initializer_list<double> values) {
  Eigen::VectorXd v(static_cast<Eigen::Index>(values.size()));
  std::copy(values.begin(), values.end(), v.data());
  return v;
}

// velmar's single-precision selection on the same values.
Ints velmarPicks(Vector* (*select)(Matrix*, unsigned), const Eigen::MatrixXd& X, unsigned n) {
  Matrix m(static_cast<ULONG>(X.cols()), static_cast<ULONG>(X.rows()));
  for (Eigen::Index r = 0; r < X.rows(); ++r)
    for (Eigen::Index c = 0; c < X.cols(); ++c)
      m.Set(static_cast<ULONG>(c + 1), static_cast<ULONG>(r + 1), static_cast<float>(X(r, c)));
  std::unique_ptr<Vector> v(select(&m, n));
  Ints out;
  for (ULONG i = 1; v && i <= v->Size(); ++i) out.push_back(static_cast<int>(v->Get(i)));
  return out;
}

Ints picks(const Ranking& r) {
  EXPECT_TRUE(r.ok()) << r.failure;
  return r.positions;
}

TEST(SampleSelection, KennardStoneAndLeverageAgreeWithTheSinglePrecisionRoutines) {
  for (std::uint32_t seed : {11u, 2024u, 777u}) {
    const Eigen::MatrixXd X = seeded(20, 5, seed);
    for (int n : {1, 2, 8, 20}) EXPECT_EQ(picks(ranking::SelectKS(X, n)), velmarPicks(SelectKS, X, n)) << seed << " " << n;
    for (int n : {1, 3, 5}) EXPECT_EQ(picks(ranking::SelectLEV(X, n)), velmarPicks(SelectLEV, X, n)) << seed << " " << n;
  }
}

TEST(SampleSelection, KennardStoneSpreadsFromTheLowerRowOfTheMostDistantPair) {
  const Eigen::MatrixXd line = column({0, 1, 2, 10});
  EXPECT_EQ(picks(ranking::SelectKS(line, 3)), (Ints{1, 4, 3}));
  EXPECT_EQ(picks(ranking::SelectKS(line, 9)), (Ints{1, 4, 3, 2}));
  EXPECT_EQ(picks(ranking::SelectKS(line, 1)), (Ints{3}));  // nearest the mean 3.25
  EXPECT_EQ(picks(ranking::SelectKS(line, 0)), (Ints{}));
  // Equal distances: the lower row of the first pair, then the first of the farthest.
  EXPECT_EQ(picks(ranking::SelectKS(column({0, 10, 0, 10}), 3)), (Ints{1, 2, 3}));
  EXPECT_EQ(picks(ranking::SelectKS(column({5, 5, 5}), 2)), (Ints{1, 2}));
}

TEST(SampleSelection, LeverageStopsAtTheRankOfTheCentredData) {
  // Four points on a line through the mean: one direction only.
  Eigen::MatrixXd X(4, 2);
  X << 0, 0, 1, 2, 2, 4, 5, 10;
  EXPECT_EQ(picks(ranking::SelectLEV(X, 3)), (Ints{4}));
  EXPECT_EQ(picks(ranking::SelectLEV(Eigen::MatrixXd::Constant(3, 2, 7.0), 2)), (Ints{}));
}

TEST(SampleSelection, DuplexAlternatesCalibrationAndValidation) {
  const Eigen::MatrixXd X = column({0, 10, 1, 9, 4, 5});
  EXPECT_EQ(picks(ranking::SelectDuplex(X, 2, 2)), (Ints{2, 1, 0, 0, 0, 0, 4, 3, 0, 0, 0, 0}));
  // One calibration row more: of the free rows 4 and 5, the value 5 lies farther from 0 and 10.
  EXPECT_EQ(picks(ranking::SelectDuplex(X, 3, 2)), (Ints{2, 1, 6, 0, 0, 0, 4, 3, 0, 0, 0, 0}));
  // More than there are rows: every row is placed once.
  const Ints all = picks(ranking::SelectDuplex(X, 5, 5));
  Ints placed;
  std::copy_if(all.begin(), all.end(), std::back_inserter(placed), [](int p) { return p != 0; });
  std::sort(placed.begin(), placed.end());
  EXPECT_EQ(placed, (Ints{1, 2, 3, 4, 5, 6}));
}

TEST(SampleSelection, DuplexRefusesTooFewSamplesOrPicks) {
  EXPECT_EQ(ranking::SelectDuplex(column({0, 1, 2}), 2, 2).failure, "Duplex requires at least 4 samples be supplied.");
  EXPECT_EQ(ranking::SelectDuplex(column({0, 1, 2, 3}), 1, 2).failure,
            "Duplex requires that at least 2 cal & 2 val samples be ranked.");
  EXPECT_FALSE(ranking::SelectDuplex(column({0, 1, 2, 3}), 2, 1).ok());
}

TEST(SampleSelection, OneHyperblockGivesTheSampleNearestTheCentreOfTheScoreRanges) {
  const Eigen::MatrixXd X = seeded(15, 2, 99) * Eigen::Vector2d(3.0, 1.0).asDiagonal();
  // The scores from the eigenvectors of the covariance: the box of their ranges and its centre.
  const Eigen::MatrixXd centred = X.rowwise() - X.colwise().mean();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(centred.transpose() * centred);
  const Eigen::MatrixXd scores = centred * eigen.eigenvectors();
  const Eigen::RowVectorXd middle = (scores.colwise().maxCoeff() + scores.colwise().minCoeff()) / 2;
  Eigen::Index nearest = 0;
  (scores.rowwise() - middle).rowwise().squaredNorm().minCoeff(&nearest);
  EXPECT_EQ(picks(ranking::SelectPCA_hyperblock(X, 1)), (Ints{static_cast<int>(nearest + 1)}));
}

TEST(SampleSelection, HyperblocksTakeOneSamplePerBlockAndEverySampleInTheEnd) {
  // Two clusters of four along one axis, a small spread across: two blocks per factor, and the
  // first pass takes one sample of each occupied block before a second sample of any.
  Eigen::MatrixXd X(8, 2);
  X << 0, 0, 0.2, 1, 0.1, 2, 0.3, 3, 10, 0, 10.2, 1, 10.1, 2, 10.3, 3;
  const Ints four = picks(ranking::SelectPCA_hyperblock(X, 4));
  ASSERT_EQ(four.size(), 4u);
  Ints blocks;
  for (int p : four) blocks.push_back((p > 4 ? 2 : 0) + (X(p - 1, 1) >= 1.5 ? 1 : 0));
  std::sort(blocks.begin(), blocks.end());
  EXPECT_EQ(blocks, (Ints{0, 1, 2, 3}));
  Ints every = picks(ranking::SelectPCA_hyperblock(X, 20));
  std::sort(every.begin(), every.end());
  EXPECT_EQ(every, (Ints{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(SampleSelection, RandomDrawsDistinctRows) {
  const Eigen::MatrixXd X = seeded(30, 2, 5);
  Ints all = picks(ranking::SelectRandom(X, 30, 42));
  std::sort(all.begin(), all.end());
  Ints expected(30);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(all, expected);
  EXPECT_EQ(ranking::SelectRandom(X, 7, 42).positions, ranking::SelectRandom(X, 7, 42).positions);
  Ints seven = picks(ranking::SelectRandom(X, 7, 43));
  std::sort(seven.begin(), seven.end());
  EXPECT_EQ(std::unique(seven.begin(), seven.end()), seven.end());
  EXPECT_EQ(picks(ranking::SelectRandom(X, 40, 1)).size(), 30u);
}

}  // namespace
