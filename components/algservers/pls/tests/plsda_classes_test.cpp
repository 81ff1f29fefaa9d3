// The class coding and class tables of PLS-DA on hand-made values: classes ascending with their
// sizes, the dummy columns, the candidate rule for best and next best, and the counts.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/pls/plsda_classes.h"

namespace {

using plsda::kNoClass;

TEST(PlsDaClasses, CodingIsAscendingWithSizesAndRefusesWhatIsNoClass) {
  plsda::ClassCoding c;
  std::string error;
  ASSERT_TRUE(plsda::CodeClasses(Eigen::Vector4d(3, 1, 3, 2), c, error)) << error;
  EXPECT_EQ(c.values, Eigen::Vector3d(1, 2, 3));
  EXPECT_EQ(c.sizes, Eigen::Vector3d(1, 1, 2));
  Eigen::MatrixXd want(4, 3);
  want << 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0;
  EXPECT_EQ(plsda::DummyY(Eigen::Vector4d(3, 1, 3, 2), c.values), want);
  // A value between the classes belongs to none.
  EXPECT_EQ(plsda::DummyY(Eigen::Vector2d(2.7, kNoClass), c.values).row(0).sum(), 0);
  EXPECT_EQ(plsda::DummyY(Eigen::Vector2d(2.7, kNoClass), c.values)(1, 0), kNoClass);

  struct Case {
    Eigen::VectorXd column;
    const char* text;
  } cases[] = {{Eigen::Vector3d(1, kNoClass, 2), "no value"},
               {Eigen::Vector3d(1, std::nan(""), 2), "no value"},
               {Eigen::Vector3d(1, 0, 2), "0 is no class"},
               {Eigen::Vector3d(4, 4, 4), "at least two classes"}};
  for (const Case& k : cases) {
    plsda::ClassCoding kept = c;
    EXPECT_FALSE(plsda::CodeClasses(k.column, kept, error));
    EXPECT_NE(error.find(k.text), std::string::npos) << error;
    EXPECT_EQ(kept.values, c.values);
  }
}

TEST(PlsDaClasses, BestAndNextBestAreTheLargestCandidates) {
  const Eigen::Vector3d values(2, 5, 7);
  struct Case {
    Eigen::RowVector3d predicted, probability;
    double best, next;
  } cases[] = {
      {{0.9, 0.6, 0.1}, {0.5, 0.5, 0.5}, 2, 5},   // both above 0.5, in order
      {{0.6, 0.9, 0.7}, {0.5, 0.5, 0.5}, 5, 7},   // the largest first whatever the class order
      {{0.9, 0.6, 0.1}, {0.99, 0.5, 0.5}, 5, 0},  // an outlier in a class's model is no candidate
      {{0.5, 0.49, 0.2}, {0.5, 0.5, 0.5}, 2, 0},  // 0.5 itself is enough
      {{0.4, 0.3, 0.2}, {0.1, 0.1, 0.1}, 0, 0},   // none
      {{0.9, 0.9, 0.1}, {0.95, 0.5, 0.5}, 2, 5},  // the limit itself is not exceeded
  };
  for (const Case& c : cases) {
    const Eigen::MatrixXd got = plsda::AssignClasses(c.predicted, c.probability, values, 0.95);
    EXPECT_EQ(got(0, 0), c.best) << c.predicted;
    EXPECT_EQ(got(0, 1), c.next) << c.predicted;
  }
}

TEST(PlsDaClasses, MisclassificationCountsActualByBestWithNoMatchAndUnmodelled) {
  const Eigen::Vector2d values(1, 2);
  Eigen::MatrixXd assigned(6, 2);
  assigned << 1, 0, 2, 1, 0, 0, 2, 0, 1, 0, 2, 0;
  Eigen::VectorXd actual(6);
  actual << 1, 1, 2, 2, 9, kNoClass;  // a value the model lacks, and a sample without one
  Eigen::MatrixXd fitted(2, 3), predicted(3, 3);
  fitted << 1, 1, 0, 0, 1, 1;
  predicted << 1, 1, 0, 0, 1, 1, 1, 0, 0;
  EXPECT_EQ(plsda::Misclassification(assigned, actual, values, false), fitted);
  EXPECT_EQ(plsda::Misclassification(assigned, actual, values, true), predicted);
}

TEST(PlsDaClasses, ChosenFactorsTakeTheOptimumForZeroAndRefuseTheRest) {
  std::vector<unsigned> k;
  std::string error;
  ASSERT_TRUE(plsda::ChosenFactors(Eigen::Vector3d(0, 4, 1), {2, 3, 3}, 5, k, error)) << error;
  EXPECT_EQ(k, (std::vector<unsigned>{2, 4, 1}));
  EXPECT_FALSE(plsda::ChosenFactors(Eigen::Vector2d(1, 1), {2, 3, 3}, 5, k, error));
  EXPECT_NE(error.find("one per class of the 3"), std::string::npos) << error;
  EXPECT_FALSE(plsda::ChosenFactors(Eigen::Vector3d(1, 6, 1), {2, 3, 3}, 5, k, error));
  EXPECT_NE(error.find("class 2 lies outside 0..5"), std::string::npos) << error;
  EXPECT_FALSE(plsda::ChosenFactors(Eigen::Vector3d(1, 1.5, 1), {2, 3, 3}, 5, k, error));
}

}  // namespace
