#include "ondrel/selection/hyperblock.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "velmar/numerics/svd.h"
#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

using Hyperblock = numtest::NumericTest;

TEST_F(Hyperblock, OneWantedIsTheSampleNearestTheCentreOfTheScoreRanges) {
  Matrix x;
  numtest::fill(x, {{0, 1, 2, 5, 10}, {0.1f, -0.1f, 0.1f, -0.1f, 0.1f}});
  std::unique_ptr<Vector> r(SelectPCA_hyperblock(&x, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(numtest::values(*r), (std::vector<float>{4}));
}

// Two variables keep two factors; three wanted make 2 x 2 blocks, so one of the four is left out.
TEST_F(Hyperblock, FewerWantedThanBlocksTakeTheLowestNumberedBlocks) {
  Matrix x;
  numtest::fill(x, {{0, 1, 9, 10, 0.5f, 9.5f, 1, 9}, {0, 1, 0, 1, 9, 10, 10, 9}});
  std::unique_ptr<Vector> r(SelectPCA_hyperblock(&x, 3));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->Size(), 3u);

  // The blocks worked out plainly over the decomposition's scores.
  Matrix centred(&x);
  centred.ColMeanCenter(nullptr);
  SVD svd(&centred, 2);
  ASSERT_TRUE(svd.Run(true));
  std::unique_ptr<Matrix> t(svd.GetBestiScores(2));
  std::vector<int> block(9, 0);
  for (ULONG j = 1; j <= 2; ++j) {
    float lo = 1e38f, hi = -1e38f;
    for (ULONG i = 1; i <= 8; ++i) lo = std::min(lo, t->Get(j, i)), hi = std::max(hi, t->Get(j, i));
    for (ULONG i = 1; i <= 8; ++i) {
      int index = std::min(1, int(std::floor((t->Get(j, i) - lo) * 2 / (hi - lo))));
      block[i] += index * (j == 1 ? 1 : 2);
    }
  }
  std::set<int> nonEmpty(block.begin() + 1, block.end());
  ASSERT_EQ(nonEmpty.size(), 4u);
  std::vector<int> want(nonEmpty.begin(), std::next(nonEmpty.begin(), 3)), got;
  for (ULONG i = 1; i <= 3; ++i) got.push_back(block[static_cast<size_t>(r->Get(i))]);
  EXPECT_EQ(got, want);
}

// One variable has one factor to block on, never the two the share rule asks for.
TEST_F(Hyperblock, OneVariableBlocksItsOnlyFactor) {
  Matrix x;
  numtest::fill(x, {{1, 2, 3, 4}});
  std::unique_ptr<Vector> r(SelectPCA_hyperblock(&x, 4));
  ASSERT_TRUE(r);
  const std::vector<float> v = numtest::values(*r), up{1, 2, 3, 4}, down{4, 3, 2, 1};
  EXPECT_TRUE(v == up || v == down);
}

// Fewer samples than variables: the centred table has rank n - 1 below the n factors kept, and
// the selection still answers distinct samples.
TEST_F(Hyperblock, FewerSamplesThanVariablesStillSelect) {
  Matrix x(10, 6);
  unsigned s = 7;
  for (ULONG c = 1; c <= 10; ++c)
    for (ULONG r = 1; r <= 6; ++r) {
      s = s * 1103515245u + 12345u;
      x.Set(c, r, float((s >> 16) % 1000) / 100.0f);
    }
  std::unique_ptr<Vector> r(SelectPCA_hyperblock(&x, 3));
  ASSERT_TRUE(r);
  std::set<float> chosen;
  for (float v : numtest::values(*r)) {
    EXPECT_TRUE(v >= 1 && v <= 6) << v;
    chosen.insert(v);
  }
  EXPECT_EQ(chosen.size(), 3u);
}

}  // namespace
}  // namespace ondrel
