#include "ondrel/selection/variable_ranking.h"

#include <memory>
#include <string>
#include <vector>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

using VariableRanking = numtest::NumericTest;

void data(Matrix& x) { numtest::fill(x, {{0, 1, 5, 9}, {3, 3, 4, 0}, {2, 8, 1, 1}}); }

TEST_F(VariableRanking, SlatzWithoutNearPairsListsTheVariablesInDescendingNumber) {
  Matrix x;
  data(x);
  std::unique_ptr<Vector> r(SelectSlatz(&x, -1, 0.5f, 2));
  ASSERT_TRUE(r);
  EXPECT_EQ(numtest::values(*r), (std::vector<float>{3, 2}));
  r.reset(SelectSlatz(&x, -1, 0.5f, 10));
  EXPECT_EQ(numtest::values(*r), (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(numtest::column(x, 1), (std::vector<float>{0, 1, 5, 9}));
}

// Two samples make the one pair, the nearest and farthest of both: with the far mean at 1 each
// score is the variable's scaled difference, 1 for every column, so the order is by number.
TEST_F(VariableRanking, SlatzWorksOnOnePairAndRefusesOneSample) {
  Matrix two;
  numtest::fill(two, {{0, 1}, {5, 3}});
  std::unique_ptr<Vector> r(SelectSlatz(&two, 2, 0, 2));
  ASSERT_TRUE(r);
  EXPECT_EQ(numtest::values(*r), (std::vector<float>{2, 1}));

  Matrix one;
  numtest::fill(one, {{1}, {2}});
  EXPECT_EQ(SelectSlatz(&one, 0.25f, 0.5f, 2), nullptr);
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "SelectSlatz");
}

// The nearest pair of every sample is (1, 2) or (3, 4); variable 1 differs within those pairs and
// variable 2 does not, so variable 2 scores lower and comes first.
TEST_F(VariableRanking, SlatzRanksVariablesThatVaryWithinNearPairsLast) {
  Matrix x;
  numtest::fill(x, {{0, 0.2f, 0.8f, 1}, {0, 0, 1, 1}});
  std::unique_ptr<Vector> r(SelectSlatz(&x, 0.3f, 2, 2));
  ASSERT_TRUE(r);
  EXPECT_EQ(numtest::values(*r), (std::vector<float>{2, 1}));
}

TEST_F(VariableRanking, StdDevRankDescendsAndPutsTheHigherNumberFirstOnATie) {
  Matrix x;
  numtest::fill(x, {{1, 2, 3}, {0, 10, 0}, {5, 6, 7}, {2, 2, 9}});
  std::unique_ptr<Vector> r(SelectStdDevRank(&x, 4));
  ASSERT_TRUE(r);
  EXPECT_EQ(numtest::values(*r), (std::vector<float>{2, 4, 3, 1}));
  r.reset(SelectStdDevRank(&x, 2));
  EXPECT_EQ(numtest::values(*r), (std::vector<float>{2, 4}));
}

}  // namespace
}  // namespace ondrel
