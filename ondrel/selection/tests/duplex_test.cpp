/*
 * Runs SelectDuplex on small tables whose picks can be worked out by hand. Each table lists its
 * columns, so a single list is one variable over several samples. The result has one column per
 * set and one row per sample, with sample numbers in pick order and zeros after the last pick.
 */
#include "ondrel/selection/duplex.h"

#include <memory>
#include <string>
#include <vector>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

using Duplex = numtest::NumericTest;

// Samples 1 and 6 (0 and 10) lie farthest apart and seed the first set, then 2 and 5 (1 and 8)
// seed the second. Samples 3 and 4 (3 and 7) are both 3 from their nearest seed in the first set,
// and the tie goes to sample 3.
TEST_F(Duplex, SeedsWithTheFarthestPairsAndGrowsByTheFarthestNearestSample) {
  Matrix x;
  numtest::fill(x, {{0, 1, 3, 7, 8, 10}});
  std::unique_ptr<Matrix> r(SelectDuplex(&x, 3, 2));
  ASSERT_TRUE(r);
  EXPECT_EQ(numtest::column(*r, 1), (std::vector<float>{6, 1, 3, 0, 0, 0}));
  EXPECT_EQ(numtest::column(*r, 2), (std::vector<float>{5, 2, 0, 0, 0, 0}));
  EXPECT_EQ(testkit::TakeError(), 0u);
}

// Ten are wanted from six samples, so the 2 x 6 result holds six numbers and six zeros.
TEST_F(Duplex, MoreWantedThanSamplesEndsWhenNoneIsLeft) {
  Matrix x;
  numtest::fill(x, {{0, 1, 3, 7, 8, 10}, {1, 0, 2, 5, 1, 3}});
  std::unique_ptr<Matrix> r(SelectDuplex(&x, 5, 5));
  ASSERT_TRUE(r);
  std::vector<float> all = numtest::column(*r, 1), second = numtest::column(*r, 2);
  all.insert(all.end(), second.begin(), second.end());
  std::vector<int> seen(7, 0);
  for (float s : all) ++seen[static_cast<size_t>(s)];
  EXPECT_EQ(seen, (std::vector<int>{6, 1, 1, 1, 1, 1, 1}));  // six zeros, every sample once
}

TEST_F(Duplex, TooFewSamplesOrSetSizesAreRefused) {
  struct Case {
    std::initializer_list<float> samples;
    unsigned a, b;
    const char* text;
  };
  for (const Case& k : {Case{{0, 1, 2}, 2, 2, "Duplex requires at least 4 samples be supplied."},
                        Case{{0, 1, 2, 3}, 1, 2, "Duplex requires that at least 2 cal & 2 val samples be ranked."},
                        Case{{0, 1, 2, 3}, 2, 1, "Duplex requires that at least 2 cal & 2 val samples be ranked."}}) {
    Matrix x;
    numtest::fill(x, {k.samples});
    EXPECT_EQ(SelectDuplex(&x, k.a, k.b), nullptr);
    EXPECT_EQ(testkit::NewestErrorParamText(), k.text);
    ULONG severity = 0;
    EXPECT_TRUE(err_GetSeverity(err_IsError(), severity));
    EXPECT_EQ(severity, 2u);
    std::string source;
    EXPECT_EQ(testkit::TakeError(&source), 20000u);
    EXPECT_EQ(source, "SelectDuplex");
  }
}

}  // namespace
}  // namespace ondrel
