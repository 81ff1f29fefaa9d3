// The left-out sets every validating server uses.
#include "components/algservers/common/validation_folds.h"

#include <gtest/gtest.h>

namespace {

TEST(ValidationFoldsTest, CrossStepAndClassFoldsLeaveOutTheirSets) {
  // Cross and step cases pass no classes, and the class case passes a leave-out of 0, which is not
  // checked there. Step folds can be shorter than l: 10 samples with l 3 give ceil(10 / 3) = 4
  // subsets of sizes 3, 3, 2 and 2.
  const struct {
    VALIDATING kind;
    Eigen::Index n;
    unsigned l;
    std::vector<double> classes;
    std::vector<Fold> want;
  } cases[] = {
      {VALIDATING_CROSS, 7, 3, {}, {{0, 1, 2}, {3, 4, 5}, {6}}},
      {VALIDATING_CROSS, 4, 1, {}, {{0}, {1}, {2}, {3}}},
      {VALIDATING_STEP, 7, 3, {}, {{0, 3, 6}, {1, 4}, {2, 5}}},
      {VALIDATING_STEP, 10, 3, {}, {{0, 4, 8}, {1, 5, 9}, {2, 6}, {3, 7}}},
      {VALIDATING_CLASS, 5, 0, {2, 1, 2, 3, 1}, {{1, 4}, {0, 2}, {3}}},
  };
  for (const auto& c : cases) {
    std::vector<Fold> folds;
    std::string error;
    // The copy into a VectorXd has size 0 where a case lists no classes.
    const Eigen::VectorXd classes = Eigen::Map<const Eigen::VectorXd>(c.classes.data(), Eigen::Index(c.classes.size()));
    ASSERT_TRUE(ValidationFolds(c.kind, c.n, c.l, classes, folds, error)) << error;
    EXPECT_EQ(folds, c.want) << int(c.kind) << " n " << c.n << " l " << c.l;
  }
  // Each entry spells its own place, row 3 being 30, 31, so a wrong or shifted row shows in the
  // comparison. Leaving out {1, 3} of five rows must keep 0, 2 and 4 in that order.
  const Eigen::MatrixXd x = Eigen::MatrixXd::NullaryExpr(5, 2, [](Eigen::Index i, Eigen::Index j) { return 10.0 * i + j; });
  EXPECT_EQ(TrainingRows(x, {1, 3}), x(std::vector<Eigen::Index>{0, 2, 4}, Eigen::all));
  EXPECT_EQ(FoldRows(x, {1, 3}), x(std::vector<Eigen::Index>{1, 3}, Eigen::all));
}

TEST(ValidationFoldsTest, FoldsThatCannotBeFormedAreRefusedWithAText) {
  const Eigen::VectorXd oneClass = Eigen::VectorXd::Ones(4);
  // All cases run with 4 samples. A leave-out of 4 would leave nothing to train on, three class
  // values are one short, and four equal ones form a single class.
  const struct {
    VALIDATING kind;
    unsigned l;
    Eigen::VectorXd classes;
    // A fragment of the expected message, enough to tell which check refused the case.
    const char* text;
  } cases[] = {
      {VALIDATING_NONE, 1, {}, "Unknown"},
      {VALIDATING_CROSS, 0, {}, "leave-out"},
      {VALIDATING_STEP, 4, {}, "leave-out"},
      {VALIDATING_CLASS, 1, {}, "Class validation needs an active class variable"},
      {VALIDATING_CLASS, 1, Eigen::VectorXd::Ones(3), "do not match"},
      {VALIDATING_CLASS, 1, oneClass, "two class values"},
  };
  for (const auto& c : cases) {
    std::vector<Fold> folds;
    std::string error;
    EXPECT_FALSE(ValidationFolds(c.kind, 4, c.l, c.classes, folds, error));
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
  }
}

}  // namespace
