/*
 * Checks the corrections that carry transfer rows over to model rows. Most tests distort a small
 * table in a known way, fit a correction through FitOn and compare the corrected rows, and often
 * the correction itself, with the exact answer. Others check that a refusal names its cause and
 * leaves an earlier fit standing, and that the pseudo-inverse agrees with Eigen's decomposition
 * where the solution is not unique.
 */
#include "components/algservers/common/adjustment.h"

#include <gtest/gtest.h>

#include <Eigen/QR>

namespace {

// Six adjustment spectra over four variables, full column rank.
Eigen::MatrixXd ModelRows() {
  Eigen::MatrixXd m(6, 4);
  m << 1.0, 2.0, 3.0, 4.0,  //
      2.0, 1.5, 0.5, 3.0,   //
      0.5, 4.0, 2.5, 1.0,   //
      3.0, 3.5, 1.0, 2.0,   //
      1.5, 0.5, 4.0, 2.5,   //
      2.5, 2.0, 2.0, 0.5;
  return m;
}

struct Fitted {
  Adjustment adjustment;
  bool ok = false;
  std::string error;
};

// The input holds only pointers, so a temporary such as model.topRows(5) lives just until this
// call is over. The tests read the results later, so those must not depend on the input matrices.
// The class vectors stay unset, which pairs the rows by position.
void FitOn(Fitted& out, MvADJUST type, const Eigen::MatrixXd& model, const Eigen::MatrixXd& transfer,
           unsigned window = 0) {
  AdjustmentInput in;
  in.type = type;
  in.model = &model;
  in.transfer = &transfer;
  in.window = window;
  out.ok = out.adjustment.Fit(in, out.error);
}

TEST(Adjustment, EachKindRecoversTheModelRowsItWasBuiltFrom) {
  const Eigen::MatrixXd model = ModelRows();
  const Eigen::RowVector4d bias(0.3, -1.0, 2.0, 0.05);
  const Eigen::RowVector4d scale(1.1, 0.8, 2.5, 0.5);
  Eigen::Matrix4d a;  // invertible
  a << 1.0, 0.2, 0.0, 0.1,  //
      0.1, 0.9, 0.3, 0.0,   //
      0.0, 0.2, 1.2, 0.2,   //
      0.3, 0.0, 0.1, 0.8;

  // The correction is the shift taken back: the first variable was raised by 0.3, so its entry is
  // -0.3.
  Fitted additive;
  FitOn(additive, MvADJUST_ADDITIVE, model, model.rowwise() + bias);
  ASSERT_TRUE(additive.ok) << additive.error;
  EXPECT_TRUE(additive.adjustment.Corrected().isApprox(model, 1e-12));
  EXPECT_TRUE(additive.adjustment.PerVariable().isApprox(-bias, 1e-12));

  // The correction is the reciprocal: the third variable was multiplied by 2.5, so its entry is
  // 0.4.
  Fitted multiplicative;
  FitOn(multiplicative, MvADJUST_MULTIPLICATIVE, model, model.array().rowwise() * scale.array());
  ASSERT_TRUE(multiplicative.ok) << multiplicative.error;
  EXPECT_TRUE(multiplicative.adjustment.Corrected().isApprox(model, 1e-12));
  EXPECT_TRUE(multiplicative.adjustment.PerVariable().isApprox(scale.cwiseInverse(), 1e-12));

  // With full column rank and an invertible a, only one matrix maps the transfer rows back, so it
  // can be compared with the inverse of a and not just through the corrected rows.
  Fitted direct;
  FitOn(direct, MvADJUST_DIRECT, model, model * a);
  ASSERT_TRUE(direct.ok) << direct.error;
  EXPECT_TRUE(direct.adjustment.Corrected().isApprox(model, 1e-9));
  EXPECT_TRUE(direct.adjustment.TransferMatrix().isApprox(a.inverse(), 1e-9));

  // Each model variable a combination of the new variables within one place of it.
  const Eigen::MatrixXd transfer = model * a;
  // Column j holds the coefficients of model variable j. The second column, 0.3, 0.9 and 0.1,
  // draws on variables 1 to 3; the first has only 1.0 and -0.2, because its window is cut at the
  // edge.
  Eigen::Matrix4d band;
  band << 1.0, 0.3, 0.0, 0.0,  //
      -0.2, 0.9, 0.4, 0.0,     //
      0.0, 0.1, 1.1, -0.3,     //
      0.0, 0.0, 0.2, 0.7;
  Fitted piecewise;
  FitOn(piecewise, MvADJUST_PIECEWISE, transfer * band, transfer, 1);
  ASSERT_TRUE(piecewise.ok) << piecewise.error;
  EXPECT_TRUE(piecewise.adjustment.Corrected().isApprox(transfer * band, 1e-9));
  EXPECT_TRUE(piecewise.adjustment.TransferMatrix().isApprox(band, 1e-9));

  // A fitted correction applies the same way to further rows.
  Eigen::MatrixXd later = Eigen::MatrixXd::Ones(2, 4) * a;
  std::string error;
  ASSERT_TRUE(direct.adjustment.Apply(later, error)) << error;
  EXPECT_TRUE(later.isApprox(Eigen::MatrixXd::Ones(2, 4), 1e-9));
}

TEST(Adjustment, PiecewiseWindowsStopAtTheEnds) {
  const Eigen::MatrixXd transfer = ModelRows();
  const Eigen::MatrixXd model = transfer * 2.0;
  Fitted wide;
  FitOn(wide, MvADJUST_PIECEWISE, model, transfer, 10);  // every window clipped to all four
  ASSERT_TRUE(wide.ok) << wide.error;
  // A window over all four variables leaves nothing out, and the independent columns of the
  // transfer rows make twice the identity the only solution.
  EXPECT_TRUE(wide.adjustment.TransferMatrix().isApprox(2.0 * Eigen::MatrixXd::Identity(4, 4), 1e-9));
  // With window 0 each variable is fitted from itself alone, here with the single coefficient 2.
  Fitted single;
  FitOn(single, MvADJUST_PIECEWISE, model, transfer, 0);
  ASSERT_TRUE(single.ok) << single.error;
  EXPECT_TRUE(single.adjustment.Corrected().isApprox(model, 1e-12));
}

TEST(Adjustment, RefusalsLeaveTheAdjustmentAsItWas) {
  const Eigen::MatrixXd model = ModelRows();
  Fitted five;
  FitOn(five, MvADJUST_DIRECT, model, model.topRows(5));
  EXPECT_FALSE(five.ok);
  EXPECT_EQ(five.error,
            "Standardisation pairs each transfer row with an adjustment spectrum: 5 transfer rows against 6 spectra.");
  EXPECT_FALSE(five.adjustment.IsFitted());

  // Each text is a fragment looked for in the full message. Variables are counted from 1 in it:
  // the zeroed table has a zero mean in every column, and the first is the one named.
  struct Case {
    MvADJUST type;
    Eigen::MatrixXd transfer;
    const char* text;
  } cases[] = {
      {MvADJUST_PIECEWISE, model.topRows(5), "5 transfer rows against 6 spectra"},
      {MvADJUST_ADDITIVE, model.leftCols(3),
       "The transfer rows have 3 variables and the model's adjustment spectra 4."},
      {static_cast<MvADJUST>(5), model, "Unknown adjustment type 5."},
      {MvADJUST_MULTIPLICATIVE, model * 0.0, "zero mean at variable 1"},
      {MvADJUST_ADDITIVE, Eigen::MatrixXd(0, 4), "at least one transfer row"},
  };
  for (const Case& c : cases) {
    Fitted f;
    FitOn(f, c.type, model, c.transfer);
    EXPECT_FALSE(f.ok) << c.text;
    EXPECT_NE(f.error.find(c.text), std::string::npos) << f.error;
  }
  Eigen::MatrixXd missing = model;
  // One missing value among the 24 is enough to refuse the whole fit.
  missing(2, 1) = 1e38;
  Fitted withMissing;
  FitOn(withMissing, MvADJUST_ADDITIVE, model, missing);
  EXPECT_FALSE(withMissing.ok);

  // A refused refit keeps the fitted correction.
  Fitted kept;
  FitOn(kept, MvADJUST_ADDITIVE, model, model.array() + 1.0);
  ASSERT_TRUE(kept.ok);
  AdjustmentInput in;
  in.type = MvADJUST_DIRECT;
  const Eigen::MatrixXd short5 = model.topRows(5);
  in.model = &model;
  in.transfer = &short5;
  EXPECT_FALSE(kept.adjustment.Fit(in, kept.error));
  EXPECT_EQ(kept.adjustment.Type(), MvADJUST_ADDITIVE);
  // Left without values, since the refusal has to come from the width alone.
  Eigen::MatrixXd three(1, 3);
  std::string error;
  EXPECT_FALSE(kept.adjustment.Apply(three, error));
  EXPECT_EQ(error, "The rows to adjust have 3 variables and the adjustment 4.");
}

TEST(Adjustment, RepeatedTransferRowsStillGiveAFiniteCorrection) {
  // Three distinct rows, each twice, one copy off by 1e-12: without the tolerance the pseudo-
  // inverse would scale that difference by 1e12.
  Eigen::MatrixXd transfer(6, 4);
  transfer.topRows(3) = ModelRows().topRows(3);
  transfer.bottomRows(3) = ModelRows().topRows(3);
  transfer(5, 2) += 1e-12;
  Eigen::Matrix4d a = Eigen::Matrix4d::Identity() * 1.5;
  // The fourth model variable becomes 0.25 times the first transfer variable plus 1.5 times the
  // fourth.
  a(0, 3) = 0.25;
  const Eigen::MatrixXd model = transfer * a;
  Fitted direct;
  FitOn(direct, MvADJUST_DIRECT, model, transfer);
  ASSERT_TRUE(direct.ok) << direct.error;
  // Three distinct rows over four variables are met by many matrices, so f need not equal a. The
  // norm of a is about 3, which a smallest-norm solution stays near, and the bound of 10 leaves
  // room above that.
  const Eigen::MatrixXd f = direct.adjustment.TransferMatrix();
  EXPECT_TRUE(f.allFinite());
  EXPECT_LT(f.norm(), 10.0);
  EXPECT_TRUE(direct.adjustment.Corrected().isApprox(model, 1e-9));

  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod;
  // Set before compute, which already uses the rank to build the decomposition. At this threshold
  // the 1e-12 difference does not count, the rank is 3, and solve gives the smallest-norm
  // solution.
  cod.setThreshold(1e-4);
  cod.compute(transfer);
  EXPECT_TRUE(f.isApprox(cod.solve(model), 1e-6));
}

// Six spectra meet four transfer rows here, which works only because three class means are paired
// on each side. The classes come in different orders: class 2 is rows 1 and 5 of the model but
// rows 3 and 4 of the transfer.
TEST(Adjustment, ClassMeansArePairedWhenBothClassVectorsAreGiven) {
  const Eigen::MatrixXd model = ModelRows();
  Eigen::VectorXd modelClasses(6);
  modelClasses << 2, 1, 3, 1, 2, 3;
  Eigen::Matrix4d a = Eigen::Matrix4d::Identity();
  a(1, 0) = 0.5;
  const Eigen::MatrixXd transfer = model.topRows(4) * a;
  Eigen::VectorXd transferClasses(4);
  transferClasses << 3, 1, 2, 2;

  AdjustmentInput in;
  in.type = MvADJUST_DIRECT;
  in.model = &model;
  in.transfer = &transfer;
  in.modelClasses = &modelClasses;
  in.transferClasses = &transferClasses;
  Adjustment adjustment;
  std::string error;
  ASSERT_TRUE(adjustment.Fit(in, error)) << error;
  // Means written out by hand, class by class.
  auto mean = [](const Eigen::MatrixXd& rows, const Eigen::VectorXd& classes, double value) {
    Eigen::RowVectorXd sum = Eigen::RowVectorXd::Zero(rows.cols());
    int n = 0;
    // The comma keeps the sum and the count under the same condition.
    for (int r = 0; r < rows.rows(); ++r)
      if (classes(r) == value) sum += rows.row(r), ++n;
    // Made a vector before returning: the bare quotient is an Eigen expression that would still
    // refer to the local sum.
    return Eigen::RowVectorXd(sum / n);
  };
  // Three means cannot fix a matrix over four variables, so f is checked by what it does to each
  // mean and not against a.
  const Eigen::MatrixXd f = adjustment.TransferMatrix();
  for (double value : {1.0, 2.0, 3.0})
    EXPECT_TRUE((mean(transfer, transferClasses, value) * f).isApprox(mean(model, modelClasses, value), 1e-9))
        << value;

  // The second case has classes 1, 3 and 4 against 1, 2 and 3, which a comparison of counts would
  // let through. The input still points at transferClasses, so assigning to it is enough to change
  // what the next fit sees.
  for (Eigen::Vector4d classes : {Eigen::Vector4d(3, 1, 2, 4), Eigen::Vector4d(3, 1, 4, 4)}) {
    transferClasses = classes;  // one class too many; as many classes, one of them other
    error.clear();
    EXPECT_FALSE(adjustment.Fit(in, error));
    EXPECT_EQ(error, "The transfer rows and the model's adjustment spectra do not hold the same classes.");
  }
}

// The wide case has many exact solutions and must give the one of smallest norm; the tall case
// generally has none and must give the least-squares one. A zero matrix has rank 0, and its answer
// is zero instead of a division by zero.
TEST(Adjustment, PseudoInverseSolveMatchesEigensOwnDecomposition) {
  Eigen::MatrixXd wide = Eigen::MatrixXd::Random(7, 19);
  Eigen::MatrixXd tall = Eigen::MatrixXd::Random(19, 7);
  for (const Eigen::MatrixXd* a : {&wide, &tall}) {
    const Eigen::MatrixXd b = Eigen::MatrixXd::Random(a->rows(), 5);
    Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> cod(*a);
    EXPECT_TRUE(PseudoInverseSolve(*a, b, 1e-4).isApprox(cod.solve(b), 1e-9)) << a->rows();
  }
  EXPECT_TRUE(PseudoInverseSolve(Eigen::MatrixXd::Zero(3, 2), Eigen::MatrixXd::Ones(3, 1), 1e-4).isZero());
}

}  // namespace
