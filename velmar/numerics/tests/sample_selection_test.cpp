/*
 * Checks two ways of picking rows from a matrix, by distance and by leverage. Both return a new
 * vector of 1-based row numbers in the order picked, empty when nothing can be picked and null
 * without a matrix. The chosen helper reads and frees that vector, so picks are compared as plain
 * lists.
 */
#include "velmar/numerics/sample_selection.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace {

class SampleSelectionTest : public numtest::NumericTest {};

using Rows = std::vector<std::vector<float>>;

std::unique_ptr<Matrix> fromRows(const Rows& rows) {
  auto m = std::make_unique<Matrix>(static_cast<ULONG>(rows[0].size()), static_cast<ULONG>(rows.size()));
  for (ULONG r = 0; r < rows.size(); ++r)
    for (ULONG c = 0; c < rows[r].size(); ++c) m->Set(c + 1, r + 1, rows[r][c]);
  return m;
}

std::vector<float> chosen(Vector* v) {
  EXPECT_NE(v, nullptr);
  if (!v) return {};
  std::vector<float> out = numtest::values(*v);
  delete v;
  return out;
}

TEST_F(SampleSelectionTest, KennardStoneSpreadsThePicksFromTheMostDistantPair) {
  // Rows 1 and 4 lie furthest apart, then row 3 wins because its nearest pick is 2 away and that
  // of row 2 only 1. A single pick is the row nearest the mean 3.25, again row 3. Equal distances
  // go to the lowest rows, and a request beyond the row count returns each row once.
  const Rows line = {{0}, {1}, {2}, {10}};
  const Rows plane = {{0, 0}, {3, 4}, {0, 1}, {6, 8}};
  const Rows ties = {{0}, {10}, {0}, {10}};
  struct Case {
    const Rows* x;
    unsigned n;
    std::vector<float> expected;
  } cases[] = {
      {&line, 3, {1, 4, 3}},  {&line, 1, {3}},       {&line, 2, {1, 4}},  {&line, 9, {1, 4, 3, 2}},
      {&plane, 4, {1, 4, 2, 3}}, {&plane, 1, {2}},   {&ties, 2, {1, 2}},  {&line, 0, {}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Matrix> x = fromRows(*c.x);
    EXPECT_EQ(chosen(SelectKS(x.get(), c.n)), c.expected) << c.x->size() << " rows, n " << c.n;
  }
  EXPECT_EQ(SelectKS(nullptr, 2), nullptr);
}

TEST_F(SampleSelectionTest, LeverageTakesTheLongestRowAndRemovesItsDirection) {
  // Rows 1 and 3 tie at length 2 and the first wins. Removing its direction turns row 3 into zero,
  // so row 2 is next.
  std::unique_ptr<Matrix> x = fromRows({{2, 0}, {0, 1}, {-2, 0}, {0, -1}});
  EXPECT_EQ(chosen(SelectLEV(x.get(), 2)), (std::vector<float>{1, 2}));
  EXPECT_EQ(chosen(SelectLEV(x.get(), 1)), (std::vector<float>{1}));
  EXPECT_EQ(chosen(SelectLEV(x.get(), 0)), (std::vector<float>{}));
  EXPECT_EQ(SelectLEV(nullptr, 2), nullptr);
  // The input is left as it was.
  EXPECT_EQ(numtest::column(*x, 1), (std::vector<float>{2, 0, -2, 0}));
}

TEST_F(SampleSelectionTest, LeverageStopsAtTheRankOfTheCentredData) {
  // Rank 2 exactly, and rank 1 up to float rounding of its second column: past the rank the
  // remaining rows are zero and offer no direction.
  std::unique_ptr<Matrix> square = fromRows({{2, 0}, {0, 1}, {-2, 0}, {0, -1}});
  std::unique_ptr<Matrix> line = fromRows({{0.1f, 0.7f}, {0.3f, 2.1f}, {0.7f, 4.9f}, {1.3f, 9.1f}});
  EXPECT_EQ(chosen(SelectLEV(square.get(), 4)), (std::vector<float>{1, 2}));
  EXPECT_EQ(chosen(SelectLEV(line.get(), 3)), (std::vector<float>{4}));
  // Equal rows centre to zero, so nothing is picked; without centring their length would not be
  // zero.
  Matrix flat(2, 3);
  flat.Set(1.5f);
  EXPECT_EQ(chosen(SelectLEV(&flat, 2)), (std::vector<float>{}));
}

}  // namespace
