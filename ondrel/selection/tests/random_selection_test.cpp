/*
 * Pins the random numbers to chosen values to test the mapping onto 1..m, then draws samples with
 * the library's generator. The drawn order is unknown, so the second test sorts the result and
 * checks only that each sample number occurs once.
 */
#include "ondrel/selection/random_selection.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

// The generator is a plain function pointer that can't carry state, so its next value is kept
// here.
unsigned fixed_ = 0;
unsigned fixedGenerator() { return fixed_; }

class RandomSelection : public numtest::NumericTest {
 protected:
  // The replaced generator outlives a test, so it is put back for the next one.
  void TearDown() override {
    SetRandomGenerator(nullptr);
    numtest::NumericTest::TearDown();
  }
};

TEST_F(RandomSelection, PositiveIntegersSpanOneToTheBound) {
  SetRandomGenerator(fixedGenerator);
  struct Case {
    unsigned r, m, want;
  };
  // For m = 3, r = 8191 gives 1.99994 and so 1, while 8192 gives 2.00002 and so 2.
  for (const Case& k : {Case{0, 1, 1}, Case{32767, 1, 1}, Case{16384, 1, 1}, Case{0, 10, 1}, Case{32767, 10, 10},
                        Case{16383, 3, 2}, Case{8191, 3, 1}, Case{8192, 3, 2}}) {
    fixed_ = k.r;
    EXPECT_EQ(RandomPositiveInteger(k.m), k.want) << k.r << " " << k.m;
  }
}

TEST_F(RandomSelection, AllSamplesGiveAPermutationAndMoreAreRefused) {
  Matrix x(2, 40);
  std::unique_ptr<Vector> r(SelectRandom(&x, 40));
  ASSERT_TRUE(r);
  std::vector<float> v = numtest::values(*r);
  std::sort(v.begin(), v.end());
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], float(i + 1));

  EXPECT_EQ(SelectRandom(&x, 41), nullptr);
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "SelectRandom");
}

}  // namespace
}  // namespace ondrel
