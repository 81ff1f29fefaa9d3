// The seven linkages on their own: closed forms on four points, and merge lists held against the
// naive agglomeration on data full of ties and on scattered data.
#include "components/algservers/hca/hca_linkage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "components/algservers/hca/tests/naive_agglomeration.h"

namespace {

using hca::Linkage;

std::vector<naive::Record> Records(const std::vector<hca::Merge>& merges, double& dmax) {
  std::vector<naive::Record> out;
  dmax = 0;
  for (const hca::Merge& m : merges) out.push_back({m.high, m.low, m.size, m.height}), dmax = std::max(dmax, m.height);
  return out;
}

TEST(HcaLinkageTest, FourPointsOnALineGiveTheClosedForms) {
  Eigen::MatrixXd x(4, 1);
  x << 0, 1, 3, 7;
  struct Case {
    Linkage linkage;
    double h1, h2, h3;
  };
  const Case cases[] = {
      {hca::kSingle, 1, 2, 4},          {hca::kComplete, 1, 3, 7},
      {hca::kGroupAverage, 1, 2.5, 17.0 / 3}, {hca::kCentroid, 1, 2.5, 17.0 / 3},
      {hca::kMedian, 1, 2.5, 5.25},     {hca::kIncremental, 1, 2.886751345948129, 6.940220937885672},
      {hca::kFlexible, 1, 2.875, 6.703125},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linkage);
    const std::vector<hca::Merge> m = hca::Agglomerate(x, c.linkage);
    ASSERT_EQ(m.size(), 3u);
    const uint32_t ids[3][3] = {{2, 1, 2}, {3, 1, 3}, {4, 1, 4}};
    const double heights[3] = {c.h1, c.h2, c.h3};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(m[k].high, ids[k][0]);
      EXPECT_EQ(m[k].low, ids[k][1]);
      EXPECT_EQ(m[k].size, ids[k][2]);
      EXPECT_NEAR(m[k].height, heights[k], 1e-12);
    }
  }
}

// The objects given in reverse so the smallest id is not always the first found.
TEST(HcaLinkageTest, RepresentativesAreTheSmallestIdsWhicheverSlotAJoinKeeps) {
  Eigen::MatrixXd x(4, 1);
  x << 7, 3, 1, 0;
  const std::vector<hca::Merge> m = hca::Agglomerate(x, hca::kComplete);
  ASSERT_EQ(m.size(), 3u);
  const uint32_t ids[3][2] = {{4, 3}, {3, 2}, {2, 1}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(m[k].high, ids[k][0]);
    EXPECT_EQ(m[k].low, ids[k][1]);
  }
}

// A 6 x 5 integer grid: almost every distance is shared by many pairs, so each algorithm's
// choice among equal minima and the chain's tie rule are exercised.
TEST(HcaLinkageTest, EveryLinkageFollowsTheNaiveAgglomerationAmongTies) {
  Eigen::MatrixXd grid(30, 2);
  for (int i = 0; i < 30; ++i) grid(i, 0) = i % 6, grid(i, 1) = i / 6;
  for (uint32_t l = 0; l < hca::kLinkageCount; ++l) {
    SCOPED_TRACE(l);
    double dmax = 0;
    const auto list = Records(hca::Agglomerate(grid, static_cast<Linkage>(l)), dmax);
    naive::ExpectFollows(grid, static_cast<int>(l), list, dmax);
    EXPECT_EQ(naive::LeavesUnderRoot(list), 30);
  }
}

TEST(HcaLinkageTest, EveryLinkageFollowsTheNaiveAgglomerationOnScatteredData) {
  std::mt19937 gen(5);
  std::normal_distribution<double> z;
  Eigen::MatrixXd x(80, 6);
  for (Eigen::Index r = 0; r < x.rows(); ++r)
    for (Eigen::Index c = 0; c < x.cols(); ++c) x(r, c) = z(gen) + (r % 4) * 1.5;
  for (uint32_t l = 0; l < hca::kLinkageCount; ++l) {
    SCOPED_TRACE(l);
    double dmax = 0;
    const auto list = Records(hca::Agglomerate(x, static_cast<Linkage>(l)), dmax);
    naive::ExpectFollows(x, static_cast<int>(l), list, dmax);
  }
}

TEST(HcaLinkageTest, WorkBytesAreLinearForSingleLinkageAndATriangleOtherwise) {
  EXPECT_LT(hca::WorkBytes(100000, 10, hca::kSingle), size_t(100) << 20);
  EXPECT_GE(hca::WorkBytes(100000, 10, hca::kComplete), size_t(100000) * 99999 / 2 * 8);
  EXPECT_EQ(hca::WorkBytes(size_t(1) << 40, 1, hca::kMedian), SIZE_MAX);
  EXPECT_EQ(hca::WorkBytes(size_t(1) << 33, size_t(1) << 33, hca::kSingle), SIZE_MAX);
}

}  // namespace
