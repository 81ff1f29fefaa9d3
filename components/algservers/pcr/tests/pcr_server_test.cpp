// The PCR servers through their class ids: a run pushed through the store answers as the
// test's own SVD; a reload from the run's own arrays answers every item as the run did after
// its tree is gone; a model made from the run's items predicts the calibration set as the run
// fitted it, with the prediction figures a perfect match gives; a run with OSC reloads and
// predicts through its stored products; the adjustment with the model's own spectra as
// transfer rows changes nothing and takes out an offset or a scale.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/regression/tests/regression_predict_fixture.h"
#include "components/algservers/common/bdc_svd.h"
#include "testing/regression_test_data.h"
#include "interfaces/algservers/pcr.h"

namespace {

using regtest::Fetch;
using regtest::Relative;

// Makes a new heap object per call and keeps no pointer to it. The tests build a fresh one for
// each tree they push, even where the settings are the same as before.
RunOptionsPCR* Options(SCALING scaling, uint32_t factors, VALIDATING validation, uint32_t osc = 0) {
  auto* o = new RunOptionsPCR;
  o->Init(scaling, factors, 0.95f, validation, 1, osc, 1e-3f);
  return o;
}

// Shared ground for the server tests: one run server from its class id, a 30 x 50 X and two Ys.
// The helpers turn the servers' arrays into Eigen matrices, so a test can compare items directly.
// SetUp calibrates nothing, so a test must call RunNode before it reads items or calls Parts.
class PcrServerTest : public regtest::RegressionServerTest {
 protected:
  void SetUp() override {
    RegressionServerTest::SetUp();
    run = static_cast<IUPCRRun*>(GetCOMInterface(CLSID_PCRRun, IID_IUPCRRun, false));
    ASSERT_NE(run, nullptr);
    Eigen::VectorXd y0;
    regtest::NirLike(30, 50, x, y0);
    // After this every value is exactly representable in single precision, so a pass through float
    // storage would not change it and the test's own SVD works on the same numbers the server
    // gets. Both Y columns below are rounded the same way.
    x = x.cast<float>().cast<double>();
    y.resize(30, 2);
    y.col(0) = y0.cast<float>().cast<double>();
    // The second Y is a combination of two X columns, so the two Ys differ and a mix-up of Y
    // indices shows in the comparisons.
    y.col(1) = (x.col(3) - 0.5 * x.col(17)).cast<float>().cast<double>();
  }
  void TearDown() override {
    // The check is needed because TearDown also runs when the assertion in SetUp fails, and run is
    // then still null. The server goes before the base class takes down its part.
    if (run) run->Release();
    RegressionServerTest::TearDown();
  }
  Eigen::MatrixXd Item(IUPCRRun* server, BYTE which, ULONG yi, BYTE k) {
    // A refused request shows up here as an empty matrix. Tests of refusals rely on that by
    // checking size() and then reading the server's error text.
    return Fetch(server, &IUPCRRun::GetResultMatrix, which, yi, k);
  }
  // Takes over the array: the values are copied into m and the array is destroyed here, so the
  // caller must not touch it afterwards. The length comes from the array's own bound, which is
  // read only when the pointer is not null.
  Eigen::VectorXd Vector(SAFEARRAY* a) {
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, 1, a ? ULONG(a->rgsabound[0].cElements) : 0, m, error), S_OK) << error;
    if (a) SafeArrayDestroy(a);
    return m.col(0);
  }
  // Block 0 asks for the X vector and block -1 for the one over the Ys.
  Eigen::VectorXd Scaling(IUPCRRun* server, BYTE which, LONG block) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(server->GetScalingVector(which, block, &a), S_OK);
    return Vector(a);
  }
  // The model a driver makes of the run: its scaling vectors and per Y V, S, UY, the
  // training scores, the error table and the X residual sums, at the run's optimal counts.
  regtest::ModelParts Parts(SCALING scaling, bool osc = false) {
    // Everything below is read back from run, so a successful RunNode must come first, and the
    // scaling passed in must be the one that run used; it is not checked against it.
    regtest::ModelParts p;
    p.algo = kAlgoPCR;
    p.scaling = scaling;
    p.samples = ULONG(x.rows());
    p.xMeans = Scaling(run, PCR_VEC_MEANS, 0);
    p.xNorms = Scaling(run, PCR_VEC_NORMS, 0);
    p.yMeans = Scaling(run, PCR_VEC_MEANS, -1);
    p.yNorms = Scaling(run, PCR_VEC_NORMS, -1);
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetOptimalFactors(&a), S_OK);
    const Eigen::VectorXd best = Vector(a);
    // Count 0 is passed for these whole-factor items, and best(j) sets the count the model will
    // treat as chosen for this Y.
    for (ULONG j = 0; j < ULONG(y.cols()); ++j)
      p.ys.push_back({Item(run, PCR_MAT_V, j, 0), Item(run, PCR_MAT_S, j, 0), Item(run, PCR_MAT_UY, j, 0),
                      Item(run, PCR_MAT_SCORES, j, 0), Item(run, PCR_MAT_ERRORS, j, 0),
                      Item(run, PCR_MAT_RES_SUM_SQUARES, j, 0), unsigned(best(j))});
    // With osc false the condition fails at once and both lists stay empty, which gives a model
    // without OSC products.
    for (ULONG j = 0; osc && j < ULONG(y.cols()); ++j) {
      p.oscWeights.push_back(Item(run, PCR_MAT_OSC_WEIGHTS, j, 0));
      p.oscLoadings.push_back(Item(run, PCR_MAT_OSC_LOADINGS, j, 0));
    }
    return p;
  }
  IUPCRPredict* Predictor() {
    // The caller owns the returned reference and must release it. EXPECT is used because the
    // ASSERT macros return without a value and cannot stand in a function that returns a pointer.
    auto* p = static_cast<IUPCRPredict*>(GetCOMInterface(CLSID_PCRPredict, IID_IUPCRPredict, false));
    EXPECT_NE(p, nullptr);
    return p;
  }
  Eigen::MatrixXd PdtItem(IUPCRPredict* p, BYTE which, ULONG yi, BYTE k) {
    return Fetch(p, &IUPCRPredict::GetPredictMatrix, which, yi, k);
  }
  // Predictions at count k of rows after loading the model with an adjustment.
  Eigen::MatrixXd Predicted(TagRef* model, ULONG type, const Eigen::MatrixXd& transfer, const Eigen::MatrixXd& rows,
                            BYTE k) {
    // Each call uses its own predictor, so no model or adjustment carries over from one call to
    // the next.
    IUPCRPredict* p = Predictor();
    // An empty transfer matrix gives a null array and a row count of 0, the form used with type 0
    // for an unadjusted prediction.
    SAFEARRAY* block = transfer.size() ? regtest::Array(transfer) : nullptr;
    EXPECT_EQ(p->LoadModel(PushModel(model), type, 3, 1e-4f, ULONG(transfer.rows()), &block, nullptr), S_OK)
        << (type ? testkit::ServerErrorText(p, IID_IUPCRPredict) : "");
    // The transfer array is gone before PredictNode runs, so the prediction has to work from what
    // LoadModel took from it.
    if (block) SafeArrayDestroy(block);
    EXPECT_EQ(p->PredictNode(Push(rows, Eigen::MatrixXd(), nullptr), 0.95f, nullptr), S_OK);
    Eigen::MatrixXd out = PdtItem(p, PCR_PDT_Y, 0, k);
    p->Release();
    return out;
  }

  // Holds the one reference obtained in SetUp and given back in TearDown.
  IUPCRRun* run = nullptr;
  Eigen::MatrixXd x, y;
};

TEST_F(PcrServerTest, RunAnswersAsTheTestsSvd) {
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_MEAN_CENTER, 6, VALIDATING_CROSS)), 0), S_OK);
  const Eigen::MatrixXd xc = x.rowwise() - regtest::Means(x);
  Eigen::BDCSVD<Eigen::MatrixXd> svd(xc, Eigen::ComputeThinU | Eigen::ComputeThinV);
  for (ULONG j = 0; j < 2; ++j) {
    const Eigen::VectorXd yc = y.col(j).array() - y.col(j).mean();
    // b grows by v_a (u_a' yc) / s_a per factor, so after step a it is the regression vector for a
    // + 1 factors and one SVD checks all six counts. The sign of a singular pair is arbitrary, but
    // it occurs in both u_a and v_a and cancels in the product.
    Eigen::VectorXd b = Eigen::VectorXd::Zero(x.cols());
    for (int a = 0; a < 6; ++a) {
      b += svd.matrixV().col(a) * (svd.matrixU().col(a).dot(yc) / svd.singularValues()(a));
      EXPECT_LE((Item(run, PCR_MAT_REGRESSION, j, BYTE(a + 1)) - b).norm(), 1e-5 * b.norm()) << j << " " << a;
    }
  }
  EXPECT_LE((Scaling(run, PCR_VEC_MEANS, 0).transpose() - regtest::Means(x)).norm(), 1e-6);
  EXPECT_LE((Scaling(run, PCR_VEC_MEANS, -1).transpose() - regtest::Means(y)).norm(), 1e-6);
  // One column per factor count, so six factors give six columns of validated predictions.
  EXPECT_EQ(Item(run, PCR_MAT_VALIDATED_Y, 1, 0).cols(), 6);
  EXPECT_EQ(Item(run, PCR_MAT_PREPROCESSED_X, 0, 0).rows(), 30);
  EXPECT_EQ(run->Unused3(), E_NOTIMPL);
}

TEST_F(PcrServerTest, BadInputIsRefusedWithATextNamingIt) {
  SAFEARRAY* a = nullptr;
  // Must come before any RunNode, as it checks the answer of a server that holds no run. Failures
  // are negative HRESULTs, hence the comparisons with 0.
  EXPECT_LT(run->GetOptimalFactors(&a), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPCRRun).find("Nothing has been calibrated"), std::string::npos);
  // The cases sit at or just past a limit: 256 factors is one more than a BYTE count can name, and
  // 30 OSC components equal the 30 samples where fewer are required.
  const struct {
    RunOptionsPCR* options;
    const char* text;
  } cases[] = {{Options(SCALING_MEAN_CENTER, 256, VALIDATING_NONE), "between 1 and 255"},
               {Options(SCALING_MEAN_CENTER, 3, VALIDATING_NONE, 30), "OSC components must be below"},
               {Options(SCALING_MEAN_CENTER, 3, VALIDATING_CLASS), "Class validation"}};
  for (const auto& c : cases) {
    EXPECT_LT(run->RunNode(Push(x, y, c.options), 0), 0) << c.text;
    EXPECT_NE(testkit::ServerErrorText(run, IID_IUPCRRun).find(c.text), std::string::npos) << c.text;
  }
  // The same server takes a good run after three refusals. Asking it for 4 factors when 3 were
  // computed must then be refused instead of answered with the nearest count.
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_AUTOSCALE, 3, VALIDATING_NONE)), 0), S_OK);
  EXPECT_EQ(Item(run, PCR_MAT_REGRESSION, 0, 4).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPCRRun).find("computed 3 factors"), std::string::npos);
  EXPECT_EQ(Item(run, PCR_MAT_OSC_SCORES, 0, 0).size(), 0);
  EXPECT_EQ(Item(run, PCR_MAT_VALIDATED_Y, 0, 0).size(), 0);
  // The text belongs to the latest refusal, the validated Y just above, not to the OSC scores
  // refused before it.
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPCRRun).find("not validated"), std::string::npos);
}

TEST_F(PcrServerTest, ReloadAnswersEveryItemAsTheRunAfterItsTreeIsGone) {
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_MEAN_CENTER, 6, VALIDATING_CROSS)), 0), S_OK);
  auto* fresh = static_cast<IUPCRRun*>(GetCOMInterface(CLSID_PCRRun, IID_IUPCRRun, false));
  ASSERT_NE(fresh, nullptr);
  IUPCRReload* reload = nullptr;
  // QueryInterface adds a reference of its own, so reload and fresh are two references to one
  // object and each is released at the end.
  ASSERT_EQ(fresh->QueryInterface(IID_IUPCRReload, reinterpret_cast<void**>(&reload)), S_OK);
  std::vector<SAFEARRAY*> arrays;
  // Keeps the new array for later clean-up and returns the address of its slot in the vector,
  // since the reload methods take pointers to array pointers.
  auto array = [&](const Eigen::MatrixXd& m) {
    arrays.push_back(regtest::Array(m));
    return &arrays.back();
  };
  // Several slot addresses are in use within one call, so the vector must not reallocate while it
  // grows. This test stores 4 scaling arrays and 9 for each of two Ys, 22 in all, well within 64.
  arrays.reserve(64);
  RunTree t = PushRunTree(sv, regtest::Block(x), nullptr, regtest::Block(y), nullptr,
                          ExclusionMarks(ULONG(x.cols()), {}), Options(SCALING_MEAN_CENTER, 6, VALIDATING_CROSS));
  // The scaling goes in first, then each Y, then that Y's validation; the numerics reload follows
  // the same sequence.
  ASSERT_EQ(reload->ReloadScaling(t.options, array(Scaling(run, 0, 0)), array(Scaling(run, 1, 0)),
                                  array(Scaling(run, 0, -1)), array(Scaling(run, 1, -1))),
            S_OK);
  for (ULONG j = 0; j < 2; ++j) {
    ASSERT_EQ(reload->ReloadY(j, array(Item(run, PCR_MAT_U, j, 0)), array(Item(run, PCR_MAT_S, j, 0)),
                              array(Item(run, PCR_MAT_V, j, 0)), array(Item(run, PCR_MAT_UY, j, 0)),
                              array(Item(run, PCR_MAT_ERRORS, j, 0)), array(Item(run, PCR_MAT_EIGENVALUES, j, 0)),
                              nullptr, nullptr, BYTE(4)),
              S_OK)
        << testkit::ServerErrorText(reload, IID_IUPCRReload);
    ASSERT_EQ(reload->ReloadValidation(j, 6, 30, array(Item(run, PCR_MAT_VALIDATED_Y, j, 0)),
                                       array(Item(run, PCR_MAT_VALIDATED_ESS, j, 0)),
                                       array(Item(run, PCR_MAT_VALIDATED_MAHAL, j, 0))),
              S_OK);
  }
  // The arrays and then the tree are removed before any item is read, so an answer that still
  // leaned on either would fail below.
  for (SAFEARRAY* a : arrays) SafeArrayDestroy(a);
  sv->DeleteNode(t.root);
  // The run's own answers at the chosen count, from the factor selection on.
  Item(run, PCR_MAT_FACTOR_SELECT, 0, 4);
  // The reload was given 4 as the chosen count for both Ys. The comparisons below mostly pass
  // count 0, which leaves the count to the server, so run has to stand at 4 for each Y as well.
  Item(run, PCR_MAT_FACTOR_SELECT, 1, 4);
  for (ULONG j = 0; j < 2; ++j)
    for (BYTE which = 0; which <= PCR_MAT_CONTRIBUTION_SCORES; ++which) {
      // This run has no OSC, so these items would be refused on both sides.
      if (which >= PCR_MAT_OSC_WEIGHTS && which <= PCR_MAT_X_OSC) continue;
      const BYTE k = which == PCR_MAT_CONTRIBUTION_SCORES ? 2 : 0;
      EXPECT_LE(Relative(Item(fresh, which, j, k), Item(run, which, j, k)), 1e-6) << "item " << int(which) << " Y " << j;
    }
  SAFEARRAY* a = nullptr;
  ASSERT_EQ(fresh->GetOptimalFactors(&a), S_OK);
  EXPECT_EQ(Vector(a), Eigen::Vector2d(4, 4));
  // A misshapen array is refused and leaves the reloaded run answering.
  SAFEARRAY* bad = regtest::Array(Eigen::MatrixXd::Ones(7, 1));
  // Six counts for 30 samples are announced, but the array has 7 rows and one column. The item
  // read afterwards must still have its six columns.
  EXPECT_LT(reload->ReloadValidation(0, 6, 30, &bad, nullptr, nullptr), 0);
  EXPECT_NE(testkit::ServerErrorText(reload, IID_IUPCRReload).find("not 30 rows"), std::string::npos);
  SafeArrayDestroy(bad);
  EXPECT_EQ(Item(fresh, PCR_MAT_VALIDATED_Y, 0, 0).cols(), 6);
  reload->Release();
  fresh->Release();
}

// Through the servers as the driver uses them: a validated run with two OSC components per Y,
// its reload from the stored arrays with the OSC products, and a model holding them, which
// predicts the calibration rows as the run fitted them.
TEST_F(PcrServerTest, ARunWithOscReloadsAndPredictsThroughItsStoredProducts) {
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_AUTOSCALE, 5, VALIDATING_CROSS, 2)), 0), S_OK)
      << testkit::ServerErrorText(run, IID_IUPCRRun);
  auto* fresh = static_cast<IUPCRRun*>(GetCOMInterface(CLSID_PCRRun, IID_IUPCRRun, false));
  ASSERT_NE(fresh, nullptr);
  IUPCRReload* reload = nullptr;
  ASSERT_EQ(fresh->QueryInterface(IID_IUPCRReload, reinterpret_cast<void**>(&reload)), S_OK);
  std::vector<SAFEARRAY*> arrays;
  arrays.reserve(64);
  auto array = [&](const Eigen::MatrixXd& m) {
    arrays.push_back(regtest::Array(m));
    return &arrays.back();
  };
  RunTree t = PushRunTree(sv, regtest::Block(x), nullptr, regtest::Block(y), nullptr,
                          ExclusionMarks(ULONG(x.cols()), {}), Options(SCALING_AUTOSCALE, 5, VALIDATING_CROSS, 2));
  ASSERT_EQ(reload->ReloadScaling(t.options, array(Scaling(run, 0, 0)), array(Scaling(run, 1, 0)),
                                  array(Scaling(run, 0, -1)), array(Scaling(run, 1, -1))),
            S_OK);
  // No eigenvalue table is passed this time, yet the eigenvalues are compared below, so the reload
  // must work them out from the other arrays.
  for (ULONG j = 0; j < 2; ++j)
    ASSERT_EQ(reload->ReloadY(j, array(Item(run, PCR_MAT_U, j, 0)), array(Item(run, PCR_MAT_S, j, 0)),
                              array(Item(run, PCR_MAT_V, j, 0)), array(Item(run, PCR_MAT_UY, j, 0)),
                              array(Item(run, PCR_MAT_ERRORS, j, 0)), nullptr,
                              array(Item(run, PCR_MAT_OSC_WEIGHTS, j, 0)), array(Item(run, PCR_MAT_OSC_LOADINGS, j, 0)),
                              BYTE(3)),
              S_OK)
        << testkit::ServerErrorText(reload, IID_IUPCRReload);
  for (SAFEARRAY* a : arrays) SafeArrayDestroy(a);
  sv->DeleteNode(t.root);
  for (ULONG j = 0; j < 2; ++j) {
    // Makes sure there really are two OSC components, so that the comparisons are not between
    // empty matrices.
    ASSERT_EQ(Item(run, PCR_MAT_OSC_WEIGHTS, j, 0).cols(), 2);
    for (BYTE which : {PCR_MAT_OSC_SCORES, PCR_MAT_X_OSC, PCR_MAT_X_RESIDUALS, PCR_MAT_EIGENVALUES,
                       PCR_MAT_RES_SUM_SQUARES, PCR_MAT_REGRESSION})
      EXPECT_LE(Relative(Item(fresh, which, j, 3), Item(run, which, j, 3)), 1e-5) << "item " << int(which);
  }
  reload->Release();
  fresh->Release();

  IUPCRPredict* p = Predictor();
  ASSERT_EQ(p->LoadModel(PushModel(regtest::BuildModel(Parts(SCALING_AUTOSCALE, true))), 0, 0, 1e-4f, 0, nullptr,
                         nullptr),
            S_OK)
      << testkit::ServerErrorText(p, IID_IUPCRPredict);
  ASSERT_EQ(p->PredictNode(Push(x, Eigen::MatrixXd(), nullptr), 0.95f, nullptr), S_OK) << testkit::ServerErrorText(p, IID_IUPCRPredict);
  for (ULONG j = 0; j < 2; ++j) {
    EXPECT_LE(Relative(PdtItem(p, PCR_PDT_X_OSC, j, 0), Item(run, PCR_MAT_X_OSC, j, 0)), 1e-4);
    // Column 0 of the prediction is the predicted value, and column 1 of the run's fit is the
    // fitted one. Agreement at each count shows that the stored weights and loadings correct new
    // rows as the run corrected its own.
    for (BYTE k = 1; k <= 5; ++k)
      EXPECT_LE(Relative(PdtItem(p, PCR_PDT_Y, j, k).col(0), Item(run, PCR_MAT_Y_FIT, j, k).col(1)), 1e-4)
          << "Y " << j << " k = " << int(k);
  }
  p->Release();
}

TEST_F(PcrServerTest, PredictingTheCalibrationSetGivesTheFitAndPerfectFigures) {
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_MEAN_CENTER, 6, VALIDATING_NONE)), 0), S_OK);
  IUPCRPredict* p = Predictor();
  ASSERT_EQ(p->LoadModel(PushModel(regtest::BuildModel(Parts(SCALING_MEAN_CENTER))), 0, 0, 1e-4f, 0, nullptr, nullptr),
            S_OK);
  // Both Ys measured, the target's columns in the other order.
  Eigen::MatrixXd swapped(30, 2);
  swapped << y.col(1), y.col(0);
  // Entry j is the 1-based target column that holds the model's Y j. The model's first Y is in
  // column 2 of swapped and its second in column 1, hence (2, 1).
  SAFEARRAY* match = regtest::Array(Eigen::Vector2d(2, 1));
  ASSERT_EQ(p->PredictNode(Push(x, swapped, nullptr), 0.95f, match), S_OK) << testkit::ServerErrorText(p, IID_IUPCRPredict);
  SafeArrayDestroy(match);
  for (ULONG j = 0; j < 2; ++j) {
    for (BYTE k = 1; k <= 6; ++k) {
      EXPECT_LE(Relative(PdtItem(p, PCR_PDT_Y, j, k).col(0), Item(run, PCR_MAT_Y_FIT, j, k).col(1)), 1e-5) << int(k);
      EXPECT_LE(Relative(PdtItem(p, PCR_PDT_X_RESIDUALS, j, k), Item(run, PCR_MAT_X_RESIDUALS, j, k)), 1e-4);
    }
    const BYTE k = 4;
    const Eigen::VectorXd e = PdtItem(p, PCR_PDT_ERROR_ANALYSIS, j, k).col(0);
    const Eigen::MatrixXd errors = Item(run, PCR_MAT_ERRORS, j, 0);
    // Column 5 of the error table is the calibration correlation and column 3 the RMSEC, in the
    // row of count k. The spread of y turns the absolute tolerances below into relative ones.
    const double r = errors(k - 1, 5), spread = y.col(j).maxCoeff() - y.col(j).minCoeff();
    EXPECT_NEAR(e(0), errors(k - 1, 3), 1e-5 * errors(k - 1, 3)) << "RMSEP = RMSEC";
    // A least-squares fit on centred data has residuals that sum to zero, so predicting the
    // calibration rows leaves only rounding.
    EXPECT_NEAR(e(2), 0.0, 1e-6 * spread) << "Bias";
    EXPECT_NEAR(e(4), r, 1e-6) << "r = r Cal";
    EXPECT_EQ(e(5), k);
    // The line is fitted values against measured ones. For a least-squares fit their covariance
    // equals the variance of the fit, so the slope is r squared, and as both means agree the
    // intercept is (1 - r squared) times the mean. With r = 0.9 the slope is 0.81 and the
    // intercept 0.19 of the mean.
    EXPECT_NEAR(e(6), r * r, 1e-5) << "Slope";
    EXPECT_NEAR(e(7), (1 - r * r) * y.col(j).mean(), 1e-5 * spread) << "Intercept";
    // Column 0 is the measured value, so this fails if the match had paired the model's Y with the
    // wrong target column.
    EXPECT_LE(Relative(PdtItem(p, PCR_PDT_Y_FIT, j, k).col(0), y.col(j)), 1e-7);
    // The leverage of a training row is the run's; the score statistics are those of the scores.
    EXPECT_LE(Relative(PdtItem(p, PCR_PDT_OUTLIER_DIAGNOSTICS, j, k).col(4),
                       Item(run, PCR_MAT_OUTLIER_DIAGNOSTICS, j, k).col(4)), 1e-4);
    const Eigen::MatrixXd stats = PdtItem(p, PCR_PDT_SCORE_STATS, j, 0);
    EXPECT_LE(Relative(stats.row(1), regtest::Sds(Item(run, PCR_MAT_SCORES, j, 0))), 1e-5);
    EXPECT_LE(Relative(PdtItem(p, PCR_PDT_OUTLIER_THRESHOLDS, j, k), Item(run, PCR_MAT_OUTLIER_THRESHOLDS, j, k)), 1e-6);
  }
  p->Release();
}

TEST_F(PcrServerTest, WithoutAMatchNothingIsMeasured) {
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_MEAN_CENTER, 6, VALIDATING_NONE)), 0), S_OK);
  IUPCRPredict* p = Predictor();
  ASSERT_EQ(p->LoadModel(PushModel(regtest::BuildModel(Parts(SCALING_MEAN_CENTER))), 0, 0, 1e-4f, 0, nullptr, nullptr),
            S_OK);
  SAFEARRAY* a = nullptr;
  ULONG cols = 0, rows = 0;
  // Called directly instead of through PdtItem because the return code is wanted. A model is
  // loaded by now, but no data has been predicted.
  EXPECT_LT(p->GetPredictMatrix(PCR_PDT_Y, 0, 0, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPCRPredict).find("Nothing has been predicted"), std::string::npos);
  ASSERT_EQ(p->PredictNode(Push(x.topRows(5), Eigen::MatrixXd(), nullptr), 0.95f, nullptr), S_OK);
  // 1e38f marks a figure that needs a measured Y. The exact comparison works because the marker
  // comes back as the same float value.
  EXPECT_TRUE((PdtItem(p, PCR_PDT_Y_FIT, 1, 0).col(0).array() == 1e38f).all());
  const Eigen::VectorXd e = PdtItem(p, PCR_PDT_ERROR_ANALYSIS, 0, 3).col(0);
  // The factor count is known without measurements, so it is filled in while the five figures
  // before it carry the marker.
  EXPECT_EQ(e(5), 3);
  EXPECT_TRUE((e.head(5).array() == 1e38f).all());
  EXPECT_TRUE((PdtItem(p, PCR_PDT_OUTLIER_DIAGNOSTICS, 0, 3).col(1).array() == 1e38f).all()) << "no residual";
  EXPECT_EQ(PdtItem(p, PCR_PDT_ADJUSTED_X, 0, 0).size(), 0) << "not adjusted";
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPCRPredict).find("not adjusted"), std::string::npos);
  // A match of the wrong length, data of another width, a model of another algorithm.
  SAFEARRAY* match = regtest::Array(Eigen::Vector3d(1, 0, 0));
  // Three entries for a model and a target of two Ys each.
  EXPECT_LT(p->PredictNode(Push(x, y, nullptr), 0.95f, match), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPCRPredict).find("name match"), std::string::npos);
  SafeArrayDestroy(match);
  EXPECT_LT(p->PredictNode(Push(x.leftCols(20), y, nullptr), 0.95f, nullptr), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPCRPredict).find("20 X variables"), std::string::npos);
  regtest::ModelParts pls = Parts(SCALING_MEAN_CENTER);
  // Only the algorithm differs from a model that loads, so the refusal can have no other cause.
  // The next case likewise changes one thing, a chosen count of 7 where there are 6 factors.
  pls.algo = kAlgoPLS;
  EXPECT_LT(p->LoadModel(PushModel(regtest::BuildModel(pls)), 0, 0, 1e-4f, 0, nullptr, nullptr), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPCRPredict).find("algorithm 5"), std::string::npos);
  regtest::ModelParts broken = Parts(SCALING_MEAN_CENTER);
  broken.ys[1].best = 7;
  EXPECT_LT(p->LoadModel(PushModel(regtest::BuildModel(broken)), 0, 0, 1e-4f, 0, nullptr, nullptr), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPCRPredict).find("chosen count"), std::string::npos);
  // The model loaded before still predicts.
  EXPECT_EQ(PdtItem(p, PCR_PDT_Y, 0, 0).rows(), 5);
  p->Release();
}

TEST_F(PcrServerTest, AdjustmentWithTheModelsOwnSpectraTakesOutAnOffsetOrScale) {
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_MEAN_CENTER, 6, VALIDATING_NONE)), 0), S_OK);
  regtest::ModelParts parts = Parts(SCALING_MEAN_CENTER);
  const Eigen::MatrixXd spectra = x.topRows(12);
  parts.adjustSpectra = spectra;
  // The yardstick for the rest of the test: type 0, no transfer rows, the untouched spectra at 4
  // factors.
  const Eigen::MatrixXd plain = Predicted(regtest::BuildModel(parts), 0, Eigen::MatrixXd(), spectra, 4);
  // The transfer rows equal the spectra kept in the model, so each of the four types has nothing
  // to correct and must leave the prediction as it was.
  for (ULONG type = 1; type <= 4; ++type)
    EXPECT_LE(Relative(Predicted(regtest::BuildModel(parts), type, spectra, spectra, 4).col(0), plain.col(0)), 1e-5)
        << "type " << type;
  // The altered spectra serve both as transfer rows and as the rows to predict. Type 1 has to find
  // the added 0.05 and type 2 the factor 1.1 by comparison with the model's own spectra, and the
  // predictions then fall back onto plain.
  const Eigen::MatrixXd shifted = spectra.array() + 0.05, scaled = spectra * 1.1;
  EXPECT_LE(Relative(Predicted(regtest::BuildModel(parts), 1, shifted, shifted, 4).col(0), plain.col(0)), 1e-5);
  EXPECT_LE(Relative(Predicted(regtest::BuildModel(parts), 2, scaled, scaled, 4).col(0), plain.col(0)), 1e-5);
  // Without the model's spectra there is nothing to adjust to.
  IUPCRPredict* p = Predictor();
  SAFEARRAY* block = regtest::Array(spectra);
  // Parts leaves adjustSpectra empty, so the 12 transfer rows have no counterpart in the model and
  // the load is refused. The array stays with the caller after the failure and is destroyed below.
  EXPECT_LT(p->LoadModel(PushModel(regtest::BuildModel(Parts(SCALING_MEAN_CENTER))), 1, 0, 1e-4f, 12, &block, nullptr), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPCRPredict).find("keeps no adjustment samples"), std::string::npos);
  SafeArrayDestroy(block);
  p->Release();
}

}  // namespace
