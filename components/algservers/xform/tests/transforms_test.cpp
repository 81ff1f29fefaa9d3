// The transforms against closed forms, each through a transform record as a server receives it.
#include "components/algservers/xform/transforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "components/algservers/common/run_input.h"
#include "components/algservers/xform/apply_transforms.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"

namespace {

using Eigen::MatrixXd;
using Eigen::RowVectorXd;

// Values are narrowed to float, so fixtures compared to 1e-12 need vectors a float holds exactly,
// such as 0.5 or 3.5.
NVectorFloat* VectorRecord(const RowVectorXd& v) {
  auto* r = new NVectorFloat(1, ULONG(v.size()));
  for (Eigen::Index j = 0; j < v.size(); ++j) r->Set(float(v(j)), ULONG(j));
  return r;
}

// Mark 1 on the listed 0-based variables.
NMark* MaskRecord(Eigen::Index size, const std::vector<int>& on) {
  auto* m = new NMark(1, 1, ULONG(size));
  // Every mark is written as 0 first, so variables not listed in on are explicitly outside the
  // mask.
  for (Eigen::Index j = 0; j < size; ++j) m->Set(0, ULONG(j));
  for (int j : on) m->Set(1, ULONG(j));
  return m;
}

// The 1-based positions 1 to n, the same scale on which the baseline fit and Align count columns.
RowVectorXd Positions(int n) { return RowVectorXd::LinSpaced(n, 1.0, double(n)); }

// A peak of unit width at a 1-based position: the cell at index centre − 1 holds height itself,
// and its two neighbours are equal, so a parabola through the three has its top exactly at centre.
RowVectorXd Gaussian(int n, double centre, double height) {
  return (-(Positions(n).array() - centre).square() / 2.0).exp() * height;
}

// One transform run with its expected rows. An empty settings function leaves the record at its
// defaults, and tolerance is absolute up to a magnitude of 1 and relative beyond it.
struct Fixture {
  const char* name;
  std::vector<ULONG> methods;
  std::function<void(TransformOptionsTR&)> settings;
  MatrixXd x;
  MatrixXd want;  // from the closed form
  double tolerance;
};

// The first row sets the width, so the list must not be empty and its rows must share one length.
MatrixXd Rows(std::initializer_list<RowVectorXd> rows) {
  MatrixXd m(Eigen::Index(rows.size()), rows.begin()->size());
  Eigen::Index i = 0;
  for (const auto& r : rows) m.row(i++) = r;
  return m;
}

// Builds a row from literal values, with its length taken from the list.
RowVectorXd Row(std::initializer_list<double> v) {
  RowVectorXd r(Eigen::Index(v.size()));
  Eigen::Index j = 0;
  for (double d : v) r(j++) = d;
  return r;
}

// Each input is chosen so that the exact answer is known without running the transform. Quadratics
// suit Savitzky-Golay because its fit reproduces them at the row ends too, where the first and
// last full windows are reused.
std::vector<Fixture> Fixtures() {
  const RowVectorXd j = Positions(8);
  const RowVectorXd r = Row({1, 3, 2, 5, 4, 7, 6, 8});
  // Rows a + b·r whose mean row (2 + 2r) a float member holds exactly.
  const MatrixXd scattered = Rows({2.0 + 3.0 * r.array(), -1.0 + r.array(), 5.0 + 2.0 * r.array()});
  // The average of 2 + 3r, −1 + r and 5 + 2r. Row 0 is then −1 + 1.5 · mean, so MSC takes a = −1
  // and b = 1.5 and (row + 1) / 1.5 gives back the mean.
  const RowVectorXd mean = scattered.colwise().mean();
  const RowVectorXd d = Row({1, 2, 3, 4});
  const RowVectorXd by = Row({2, 2, 4, 8});
  const MatrixXd pair = Rows({d, 2.0 * d.array() + 1.0});
  // The columns of 1, 2, 3, 4 and 3, 5, 7, 9 average to 2, 3.5, 5 and 6.5, all exact in a float.
  const RowVectorXd pairMean = pair.colwise().mean();
  const RowVectorXd j12 = Positions(12);
  const RowVectorXd cubic = 1.0 + 0.5 * j12.array() - 0.2 * j12.array().square() + 0.01 * j12.array().cube();
  RowVectorXd peak = RowVectorXd::Zero(12);
  // Index 5 is the one column the cubic baseline's mask omits, so the fit sees the pure cubic and
  // subtracting it leaves only this peak.
  peak(5) = 5.0;
  // A straight line has zero second differences, so it meets both the fit and the smoothness term
  // of the Whittaker baseline at no cost and is its own baseline.
  const RowVectorXd line = 3.0 + 0.25 * Positions(60).array();
  // Sets the smoothing and the derivative width together, so one helper serves all the
  // Savitzky-Golay fixtures.
  auto windows = [](ULONG w) { return [w](TransformOptionsTR& t) { t.SetDerivative(w); t.SetSmooth(w); }; };
  // The variable number matters only for choice 4. It counts from 1, so 2 picks the value 2 out of
  // 1, 2, 3, 4 and the row is halved.
  auto divide = [](ULONG choice) { return [choice](TransformOptionsTR& t) { t.SetDivChoice(choice); t.SetDivVar(2); }; };
  // The divisor sample travels in role 7 and is applied cell by cell: 1/2, 2/2, 3/4 and 4/8 give
  // 0.5, 1, 0.75 and 0.5.
  auto divideBy = [](RowVectorXd v) {
    return [v](TransformOptionsTR& t) { t.SetDivChoice(DIV_SampleVector); t.MemberShare(7, VectorRecord(v)); };
  };
  // The same elementwise division, but with the divisor taken from role 13 under the subset-mean
  // choice.
  auto divideByMean = [](RowVectorXd v) {
    return [v](TransformOptionsTR& t) { t.SetDivChoice(DIV_SubsetMean); t.MemberShare(13, VectorRecord(v)); };
  };
  // Cells of 1e38 are missing values: Log10 makes one out of 0, and multiplying or subtracting
  // leaves them alone. Normalize without settings shows the default target of 100: 1 and −3 have
  // an absolute sum of 4 and become 25 and −75. The range over a mask of columns 0 and 1 is 2 − 1
  // = 1, so that row comes back unchanged.
  return {
      {"smooth keeps a quadratic", {XFM_Smooth}, windows(5), Rows({3.0 - 2.0 * j.array() + 0.5 * j.array().square()}),
       Rows({3.0 - 2.0 * j.array() + 0.5 * j.array().square()}), 1e-12},
      {"first derivative of j^2, window 5", {XFM_FirstDerivative}, windows(5), Rows({j.array().square()}),
       Rows({2.0 * j}), 1e-12},
      {"first derivative of j^2, window 7", {XFM_FirstDerivative}, windows(7), Rows({j.array().square()}),
       Rows({2.0 * j}), 1e-12},
      {"second derivative of j^2", {XFM_SecondDerivative}, windows(5), Rows({j.array().square()}),
       Rows({RowVectorXd::Constant(8, 2.0)}), 1e-12},
      {"log10", {XFM_Log10}, nullptr, Rows({Row({1, 10, 100, 0})}), Rows({Row({0, 1, 2, 1e38})}), 1e-12},
      {"multiply by value keeps a missing cell", {XFM_Multiply}, [](TransformOptionsTR& t) { t.SetMultiplyVal(3); },
       Rows({Row({1, 1e38, -2})}), Rows({Row({3, 1e38, -6})}), 1e-12},
      {"multiply by sample", {XFM_Multiply},
       [](TransformOptionsTR& t) { t.SetMultChoice(MULT_BySample); t.MemberShare(10, VectorRecord(Row({2, 0.5, -1}))); },
       Rows({Row({1, 4, 3})}), Rows({Row({2, 2, -3})}), 1e-12},
      {"normalize to 100", {XFM_Normalize}, nullptr, Rows({Row({1, -3})}), Rows({Row({25, -75})}), 1e-12},
      {"subtract a value", {XFM_Subtract}, [](TransformOptionsTR& t) { t.SetSubValue(1.5); },
       Rows({Row({1, 2, 1e38})}), Rows({Row({-0.5, 0.5, 1e38})}), 1e-12},
      {"subtract at a variable", {XFM_Subtract},
       [](TransformOptionsTR& t) { t.SetSubButton1(false); t.SetSubButton2(true); t.SetSubVar(3); },
       Rows({Row({1, 2, 5, 7}), Row({0, 0, 1, 0})}), Rows({Row({-4, -3, 0, 2}), Row({-1, -1, 0, -1})}), 1e-12},
      {"MSC gives the mean row", {XFM_MSC}, [mean](TransformOptionsTR& t) { t.MemberShare(0, VectorRecord(mean)); },
       scattered, Rows({mean, mean, mean}), 1e-9},
      {"MSC fitted over a mask", {XFM_MSC},
       [mean](TransformOptionsTR& t) {
         // Every scattered row is an exact line in the mean row, so fitting over the first four
         // columns finds the same a and b as fitting over all eight.
         t.MemberShare(0, VectorRecord(mean));
         t.MemberShare(1, MaskRecord(8, {0, 1, 2, 3}));
       },
       scattered, Rows({mean, mean, mean}), 1e-9},
      {"divide by 1-norm", {XFM_DivideBy}, divide(0), Rows({d}), Rows({d / 10.0}), 1e-12},
      {"divide by 2-norm", {XFM_DivideBy}, divide(1), Rows({d}), Rows({d / std::sqrt(30.0)}), 1e-12},
      {"divide by max", {XFM_DivideBy}, divide(2), Rows({d}), Rows({d / 4.0}), 1e-12},
      {"divide by range", {XFM_DivideBy}, divide(3), Rows({d}), Rows({d / 3.0}), 1e-12},
      {"divide by range over a mask", {XFM_DivideBy},
       [](TransformOptionsTR& t) { t.SetDivChoice(3); t.MemberShare(2, MaskRecord(4, {0, 1})); }, Rows({d}),
       Rows({d}), 1e-12},
      {"divide by the value at variable 2", {XFM_DivideBy}, divide(4), Rows({d}), Rows({d / 2.0}), 1e-12},
      {"divide by a sample", {XFM_DivideBy}, divideBy(by), Rows({d}), Rows({Row({0.5, 1, 0.75, 0.5})}), 1e-12},
      {"divide by the subset mean", {XFM_DivideBy}, divideByMean(pairMean), pair,
       Rows({d.array() / pairMean.array(), (2.0 * d.array() + 1.0) / pairMean.array()}), 1e-12},
      {"baseline: subtract a sample", {XFM_BaselineCorrect},
       [](TransformOptionsTR& t) { t.SetBLChoice(BL_SubtractSample); t.MemberShare(4, VectorRecord(Row({1, 1, 2}))); },
       Rows({Row({3, 4, 5})}), Rows({Row({2, 3, 3})}), 1e-12},
      {"cubic baseline leaves the peak outside the mask (rows of 12)", {XFM_BaselineCorrect},
       [](TransformOptionsTR& t) {
         // The mask holds eleven columns, well above the four coefficients a cubic needs.
         t.SetBLChoice(BL_CubicFit);
         t.MemberShare(3, MaskRecord(12, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
       },
       Rows({cubic + peak}), Rows({peak}), 1e-9},
      {"linear baseline over every variable", {XFM_BaselineCorrect}, [](TransformOptionsTR& t) { t.SetBLChoice(1); },
       Rows({2.0 - 0.5 * j.array()}), Rows({RowVectorXd::Zero(8)}), 1e-12},
      {"Whittaker of a straight line is 0 (rows of 60)", {XFM_Whittaker}, nullptr, Rows({line}),
       Rows({RowVectorXd::Zero(60)}), 1e-6},
  };
}

TEST(TransformsTest, FixturesMatchTheirClosedForms) {
  for (const Fixture& f : Fixtures()) {
    SCOPED_TRACE(f.name);
    KeptRecord kept(new TransformOptionsTR);
    auto* t = static_cast<TransformOptionsTR*>(kept.get());
    ASSERT_TRUE(t->SetUsedMethods(ULONG(f.methods.size()), f.methods.data()));
    // Calling an empty std::function would throw, hence the test before the call.
    if (f.settings) f.settings(*t);
    MatrixXd x = f.x;
    TransformOutcome outcome;
    std::string error;
    // Y and the sample numbers stay empty because no fixture runs Align or expects a refusal.
    ASSERT_TRUE(ApplyTransforms(*t, x, MatrixXd(), {}, outcome, error)) << error;
    ASSERT_EQ(x.rows(), f.want.rows());
    ASSERT_EQ(x.cols(), f.want.cols());
    // The tolerance grows with the expected value; an absolute 1e-12 would be meaningless beside
    // cells of 1e38.
    for (Eigen::Index i = 0; i < x.rows(); ++i)
      for (Eigen::Index c = 0; c < x.cols(); ++c)
        EXPECT_NEAR(x(i, c), f.want(i, c), f.tolerance * std::max(1.0, std::abs(f.want(i, c))))
            << "row " << i << " column " << c;
    // Only Align sets this flag, and it is not among the fixtures.
    EXPECT_FALSE(outcome.aligned);
  }
}

TEST(TransformsTest, SnvRowsHaveMeanZeroAndDeviationOne) {
  MatrixXd x = Rows({Row({1, 4, 2, 8, 5, 7, 3, 6}), Row({-2, 0, 10, 1, 1, 3, 2, 9})});
  // Snv is called directly here, so its own answer, kNoRow for no refused row, is checked as well.
  ASSERT_EQ(xform::Snv(x), xform::kNoRow);
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    double sum = 0, squares = 0;
    for (Eigen::Index c = 0; c < 8; ++c) sum += x(i, c);
    for (Eigen::Index c = 0; c < 8; ++c) squares += (x(i, c) - sum / 8) * (x(i, c) - sum / 8);
    EXPECT_NEAR(sum / 8, 0.0, 1e-12);
    // The divisor is 7, one less than the 8 values, to match the n − 1 deviation that Snv uses.
    EXPECT_NEAR(std::sqrt(squares / 7), 1.0, 1e-12);
  }
}

TEST(TransformsTest, WhittakerFollowsALineUnderNarrowPeaks) {
  const int n = 200;
  const RowVectorXd line = 5.0 - 0.02 * Positions(n).array();
  const double height = 10.0;
  const RowVectorXd peaks = Gaussian(n, 50, height) + Gaussian(n, 120, height) + Gaussian(n, 170, height);
  MatrixXd x = Rows({line + peaks});
  // With p = 0.01, points above the baseline weigh 0.01 and those below 0.99, so the peaks hardly
  // lift it. The large lambda keeps it too stiff to bend into peaks this narrow.
  xform::WhittakerBaseline(x, 1e5, 0.01);
  // What remains after the subtraction should be the peaks alone, to within 0.01 on a height of
  // 10.
  EXPECT_LT((x.row(0) - peaks).cwiseAbs().maxCoeff(), 1e-3 * height);
}

TEST(TransformsTest, AlignMovesShiftedPeaksOntoTheAnchorsAndReportsTheFoundOnes) {
  const int n = 40;  // rows of 40
  const RowVectorXd anchor = Gaussian(n, 12, 4) + Gaussian(n, 26, 6);
  const RowVectorXd shifted = Gaussian(n, 14, 4) + Gaussian(n, 28, 6);
  KeptRecord kept(new TransformOptionsTR);
  auto* t = static_cast<TransformOptionsTR*>(kept.get());
  const ULONG align[] = {XFM_Align};
  t->SetUsedMethods(1, align);
  // A window of 5 searches 2 positions to each side of a given centre.
  t->SetAlignWindowSize(5);
  t->MemberShare(8, VectorRecord(anchor));
  // The searches cover 11 to 15 and 23 to 27, which hold the anchor's peaks at 12 and 26.
  t->MemberShare(11, VectorRecord(Row({13, 25})));  // near the anchor's peaks, within the window
  MatrixXd x = Rows({shifted, anchor});
  // One row of approximate centres per sample. For the shifted sample 15 and 27 search 13 to 17
  // and 25 to 29, finding 14 and 28; for the anchor 11 and 27 lead to 12 and 26.
  const MatrixXd y = Rows({Row({15, 27}), Row({11, 27})});
  TransformOutcome outcome;
  std::string error;
  ASSERT_TRUE(ApplyTransforms(*t, x, y, {}, outcome, error)) << error;
  ASSERT_TRUE(outcome.aligned);
  EXPECT_TRUE(outcome.targets.isApprox(Row({12, 26}), 1e-12));
  EXPECT_TRUE(outcome.found.isApprox(Rows({Row({14, 28}), Row({12, 26})}), 1e-12));
  // Index 11 is position 12, where the warp must place the peak found at 14 with its full height.
  EXPECT_NEAR(x(0, 11), 4.0, 1e-12);
  EXPECT_NEAR(x(0, 25), 6.0, 1e-12);
  // Only the first 20 columns are searched, since the taller peak near index 25 would otherwise be
  // the maximum.
  Eigen::Index at = 0;
  x.row(0).head(20).maxCoeff(&at);
  EXPECT_EQ(at, 11);
  EXPECT_TRUE(x.row(1).isApprox(anchor, 1e-12)) << "the anchor sample stays as it was";

  // A model's stored positions stand in for the anchor sample.
  KeptRecord model(new TransformOptionsTR(t));
  auto* m = static_cast<TransformOptionsTR*>(model.get());
  m->MemberShare(kXfmRoleAlignAnchor, VectorRecord(Row({12, 26})));
  // With the anchor sample's row removed, the targets can come only from the stored positions 12
  // and 26.
  m->MemberShare(8, nullptr);
  MatrixXd again = Rows({shifted});
  ASSERT_TRUE(ApplyTransforms(*m, again, y.topRows(1), {}, outcome, error)) << error;
  EXPECT_TRUE(again.row(0).isApprox(x.row(0), 1e-12));
}

// One run that must be refused. y is filled only where Align needs it to get as far as the
// expected refusal, and text is a part of the message, not always the whole.
struct Refusal {
  const char* name;
  std::vector<ULONG> methods;
  std::function<void(TransformOptionsTR&)> settings;
  MatrixXd x, y;
  const char* text;
};

TEST(TransformsTest, RefusalsNameTheirCauseAndLeaveTheRowsAsTheyWere) {
  const RowVectorXd j = Positions(8);
  const MatrixXd two = Rows({j, j.array().square()});
  // The second row holds the missing cell, so a message has to name the second sample number, not
  // the first.
  const MatrixXd missing = Rows({j, Row({1, 2, 1e38, 4, 5, 6, 7, 8})});
  // In the Log10 and SNV case the negated row turns entirely into missing values in the first
  // step, and SNV then refuses what Log10 produced.
  const std::vector<Refusal> cases = {
      {"window wider than the row", {XFM_Smooth}, [](TransformOptionsTR& t) { t.SetSmooth(9); }, two, MatrixXd(),
       "Smooth: a window of 9 points does not fit rows of 8 variables"},
      {"window never chosen", {XFM_FirstDerivative}, nullptr, two, MatrixXd(), "a window of 0 points"},
      {"Align window wider than the row", {XFM_Align},
       [](TransformOptionsTR& t) {
         // One point wider than the 8 variables. The stored anchor position and the Y rows are
         // supplied so that the window is the only cause left.
         t.SetAlignWindowSize(9);
         t.MemberShare(kXfmRoleAlignAnchor, VectorRecord(Row({3})));
       },
       two, Rows({Row({3}), Row({3})}), "Align: a window of 9 points is wider than rows of 8 variables."},
      {"SNV through a missing value", {XFM_SNV}, nullptr, missing, MatrixXd(), "SNV: sample 9 holds a missing value."},
      {"log10 first, then SNV", {XFM_Log10, XFM_SNV}, nullptr, Rows({j, -j}), MatrixXd(),
       "SNV: sample 9 holds a missing value."},
      {"SNV of a constant row", {XFM_SNV}, nullptr, Rows({RowVectorXd::Ones(8)}), MatrixXd(),
       "SNV: sample 4 has no spread."},
      {"obsolete method", {XFM_CalTransfer}, nullptr, two, MatrixXd(), "This TOC transform method is obsolete."},
      {"MSC without its ideal vector", {XFM_MSC}, nullptr, two, MatrixXd(), "MSC: the ideal vector is missing."},
      {"divide at a variable beyond the row", {XFM_DivideBy},
       [](TransformOptionsTR& t) { t.SetDivChoice(4); t.SetDivVar(9); }, two, MatrixXd(), "there is no variable 9"},
      {"normalize a zero row", {XFM_Normalize}, nullptr, Rows({j, RowVectorXd::Zero(8)}), MatrixXd(),
       "Normalize: sample 9 sums to 0."},
      {"Align without Y", {XFM_Align}, [](TransformOptionsTR& t) { t.MemberShare(8, VectorRecord(Positions(8))); },
       two, MatrixXd(), "the samples' Y values are missing"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    KeptRecord kept(new TransformOptionsTR);
    auto* t = static_cast<TransformOptionsTR*>(kept.get());
    ASSERT_TRUE(t->SetUsedMethods(ULONG(c.methods.size()), c.methods.data()));
    if (c.settings) c.settings(*t);
    MatrixXd x = c.x;
    TransformOutcome outcome;
    std::string error;
    // Sample numbers deliberately differ from row positions: row 1 must be reported as sample 9
    // and a lone row as sample 4, so a message built from the row index fails.
    const std::vector<ULONG> samples = x.rows() == 1 ? std::vector<ULONG>{4} : std::vector<ULONG>{2, 9};
    EXPECT_FALSE(ApplyTransforms(*t, x, c.y, samples, outcome, error));
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
    // Exact equality is intended. It also covers the case where Log10 had succeeded before SNV
    // refused, so partial work must not reach x.
    EXPECT_EQ(x, c.x);
  }
}

}  // namespace
