// The PLS prediction server and the reload of the PLS run server through their class ids: a
// model made from a run's items predicts the calibration set as the run fitted it, with the
// figures of a perfect match and the run's X reconstruction; a reload from the run's own
// arrays answers every item as the run did, until the next run answers for itself.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/regression/tests/regression_predict_fixture.h"
#include "testing/regression_test_data.h"
#include "interfaces/algservers/pls.h"

namespace {

using regtest::Fetch;
using regtest::Relative;

// The fixed arguments are a probability of 0.95, a leave-out of 1 and an OSC tolerance of 1e-3;
// with osc at 0 the run takes no orthogonal signal correction.
RunOptionsPLS* Options(SCALING scaling, uint32_t factors, VALIDATING validation, uint32_t osc = 0) {
  auto* o = new RunOptionsPLS;
  o->Init(scaling, factors, 0.95f, validation, 1, osc, 1e-3f);
  return o;
}

// Gives each test a fresh run server and the same 30 samples of 50 variables with one Y. The base
// fixture is set up first and torn down last, so the server is released while the store is still
// there.
class PlsPredictServerTest : public regtest::RegressionServerTest {
 protected:
  void SetUp() override {
    RegressionServerTest::SetUp();
    run = static_cast<IUPLSRun*>(GetCOMInterface(CLSID_PLSRun, IID_IUPLSRun, false));
    ASSERT_NE(run, nullptr);
    Eigen::VectorXd y0;
    regtest::NirLike(30, 50, x, y0);
    // The values go through float as they do on their way into the store, so the test computes on
    // the numbers the server sees and rounding doesn't show up as a difference.
    x = x.cast<float>().cast<double>();
    y = y0.cast<float>().cast<double>();
  }
  void TearDown() override {
    if (run) run->Release();
    RegressionServerTest::TearDown();
  }
  Eigen::MatrixXd Item(IUPLSRun* server, BYTE which, BYTE k) {
    return Fetch(server, &IUPLSRun::GetResultMatrix, which, 0, k);
  }
  // The array comes without a separate size, so the element count of its first bound serves as the
  // number of rows. The array belongs to the caller and is destroyed after the copy.
  Eigen::VectorXd Vector(IUPLSRun* server, BYTE which, bool yBlock) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(server->GetScalingVector(which, yBlock ? VARIANT_TRUE : VARIANT_FALSE, &a), S_OK);
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, 1, a ? ULONG(a->rgsabound[0].cElements) : 0, m, error), S_OK) << error;
    if (a) SafeArrayDestroy(a);
    return m.col(0);
  }

  IUPLSRun* run = nullptr;
  Eigen::MatrixXd x, y;
};

TEST_F(PlsPredictServerTest, PredictingTheCalibrationSetGivesTheFitAndPerfectFigures) {
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_MEAN_CENTER, 6, VALIDATING_NONE)), 0), S_OK);
  regtest::ModelParts parts;
  parts.algo = kAlgoPLS;
  parts.samples = 30;
  parts.xMeans = Vector(run, PLS_VEC_MEANS, false);
  parts.xNorms = Vector(run, PLS_VEC_NORMS, false);
  parts.yMeans = Vector(run, PLS_VEC_MEANS, true);
  parts.yNorms = Vector(run, PLS_VEC_NORMS, true);
  // The last value, 3, is the factor count chosen for this Y. It differs from the 6 computed
  // factors, so the check of item 0 at count 0 below can tell the two apart.
  parts.ys.push_back({Item(run, PLS_MAT_V, 0), Item(run, PLS_MAT_S, 0), Item(run, PLS_MAT_UY, 0),
                      Item(run, PLS_MAT_SCORES, 0), Item(run, PLS_MAT_ERRORS, 0),
                      Item(run, PLS_MAT_RES_SUM_SQUARES, 0), 3});
  auto* p = static_cast<IUPLSPredict*>(GetCOMInterface(CLSID_PLSPredict, IID_IUPLSPredict, false));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->LoadModel(PushModel(regtest::BuildModel(parts)), 0, 0, 1e-4f, 0, nullptr, nullptr), S_OK)
      << testkit::ServerErrorText(p, IID_IUPLSPredict);
  SAFEARRAY* match = regtest::Array(Eigen::VectorXd::Ones(1));
  ASSERT_EQ(p->PredictNode(Push(x, y, nullptr), 0.95f, match), S_OK) << testkit::ServerErrorText(p, IID_IUPLSPredict);
  SafeArrayDestroy(match);
  auto pdt = [&](BYTE which, BYTE k) { return Fetch(p, &IUPLSPredict::GetPredictMatrix, which, 0, k); };
  for (BYTE k = 1; k <= 6; ++k) {
    // The prediction sits in column 0 of its item, the run's fit in column 1 of its own.
    EXPECT_LE(Relative(pdt(4, k).col(0), Item(run, PLS_MAT_Y_FIT, k).col(1)), 1e-5) << int(k);
    EXPECT_LE(Relative(pdt(1, k), Item(run, PLS_MAT_SCORES, 0)), 1e-5);
    // The reconstruction is U_k U_k' X up to the last factor, whose next direction is not kept.
    if (k < 6) {
      EXPECT_LE(Relative(pdt(7, k), Item(run, PLS_MAT_X_RECONSTRUCTED, k)), 1e-4) << int(k);
    }
  }
  // The figures are read at 3 factors, which is row 2 of the run's error table, since its rows
  // start at one factor.
  const Eigen::VectorXd e = pdt(0, 3).col(0);
  const Eigen::MatrixXd errors = Item(run, PLS_MAT_ERRORS, 0);
  const double r = errors(2, 5), spread = y.maxCoeff() - y.minCoeff();
  EXPECT_NEAR(e(0), errors(2, 3), 1e-5 * errors(2, 3));
  // The model is mean centered and predicts its own calibration samples, so the mean error must
  // vanish. The tolerance follows the spread of y because the figure is in y's units.
  EXPECT_NEAR(e(2), 0.0, 1e-6 * spread);
  EXPECT_NEAR(e(4), r, 1e-6);
  // Fitted values are a least squares projection of the centered y, so the line of predicted
  // against actual has slope r² and intercept (1 - r²) times the mean. With r² at 0.9 and a mean
  // of 10, that is a slope of 0.9 and an intercept of 1.
  EXPECT_NEAR(e(6), r * r, 1e-5);
  EXPECT_NEAR(e(7), (1 - r * r) * y.mean(), 1e-5 * spread);
  EXPECT_EQ(pdt(0, 0)(5, 0), 3) << "the model's chosen count";
  EXPECT_EQ(pdt(PLS_PDT_SCORE_STATS, 0).rows(), 2);
  EXPECT_EQ(pdt(11, 0).size(), 0) << "no item 11 here";
  p->Release();
}

TEST_F(PlsPredictServerTest, ReloadAnswersAsTheRunUntilTheNextRun) {
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_MEAN_CENTER, 5, VALIDATING_CROSS)), 0), S_OK);
  auto* fresh = static_cast<IUPLSRun*>(GetCOMInterface(CLSID_PLSRun, IID_IUPLSRun, false));
  ASSERT_NE(fresh, nullptr);
  IUPLSReload* reload = nullptr;
  ASSERT_EQ(fresh->QueryInterface(IID_IUPLSReload, reinterpret_cast<void**>(&reload)), S_OK);
  std::vector<SAFEARRAY*> arrays;
  // The helper below hands out addresses of elements in this vector, and growing it would move
  // them. The 10 arrays pushed here stay within the reserved 32, so the pointers hold until the
  // calls are done.
  arrays.reserve(32);
  auto array = [&](const Eigen::MatrixXd& m) {
    arrays.push_back(regtest::Array(m));
    return &arrays.back();
  };
  RunTree t = PushRunTree(sv, regtest::Block(x), nullptr, regtest::Block(y), nullptr,
                          ExclusionMarks(ULONG(x.cols()), {}), Options(SCALING_MEAN_CENTER, 5, VALIDATING_CROSS));
  // ReloadScaling comes first because it creates the run that the Y and validation reloads fill
  // in.
  ASSERT_EQ(reload->ReloadScaling(t.options, array(Vector(run, 0, false)), array(Vector(run, 1, false)),
                                  array(Vector(run, 0, true)), array(Vector(run, 1, true))),
            S_OK);
  ASSERT_EQ(reload->ReloadY(0, array(Item(run, PLS_MAT_U, 0)), array(Item(run, PLS_MAT_S, 0)),
                            array(Item(run, PLS_MAT_V, 0)), array(Item(run, PLS_MAT_UY, 0)),
                            array(Item(run, PLS_MAT_ERRORS, 0)), nullptr, nullptr, nullptr, BYTE(2)),
            S_OK)
      << testkit::ServerErrorText(reload, IID_IUPLSReload);
  ASSERT_EQ(reload->ReloadValidation(0, 5, 30, array(Item(run, PLS_MAT_VALIDATED_Y, 0)), nullptr, nullptr), S_OK);
  // The arrays and the node tree go before anything is compared, so the reloaded server has to
  // answer from what it holds itself.
  for (SAFEARRAY* a : arrays) SafeArrayDestroy(a);
  sv->DeleteNode(t.root);
  // Asking this item at 2 makes 2 the run's optimum, the same count that ReloadY was given.
  // Without it, count 0 in the loop below could mean different factor counts on the two servers.
  Item(run, PLS_MAT_FACTOR_SELECT, 2);
  for (BYTE which = 0; which <= PLS_MAT_PREPROCESSED_X; ++which) {
    // The reload passed null for these distances, so the item is checked on its own further down.
    if (which == PLS_MAT_VALIDATED_MAHAL) continue;
    EXPECT_LE(Relative(Item(fresh, which, 0), Item(run, which, 0)), 1e-6) << "item " << int(which);
  }
  EXPECT_LE(Relative(Item(fresh, PLS_MAT_CONTRIBUTION_SCORES, 2), Item(run, PLS_MAT_CONTRIBUTION_SCORES, 2)), 1e-6);
  EXPECT_EQ(Item(fresh, PLS_MAT_VALIDATED_MAHAL, 0).size(), 0) << "the distances were not handed back: refused";
  EXPECT_LE(Relative(Vector(fresh, PLS_VEC_NORMS, false), Vector(run, PLS_VEC_NORMS, false)), 1e-7);
  // A run on the same object answers for itself again.
  const Eigen::MatrixXd other = x.leftCols(20);
  ASSERT_EQ(fresh->RunNode(Push(other, y, Options(SCALING_MEAN_CENTER, 3, VALIDATING_NONE)), 0), S_OK);
  // V has one row per X variable, so 20 rows show that the new run's 20 columns answer and not the
  // reloaded 50.
  EXPECT_EQ(Item(fresh, PLS_MAT_V, 0).rows(), 20);
  reload->Release();
  fresh->Release();
}

// A run with OSC comes back with its stored weights and loadings: the corrected X and what the
// factors describe of it are the run's again. Products without OSC in the options, or OSC
// without its products, are refused.
TEST_F(PlsPredictServerTest, AReloadTakesTheOscProductsBackOnlyWithOscInItsOptions) {
  ASSERT_EQ(run->RunNode(Push(x, y, Options(SCALING_MEAN_CENTER, 5, VALIDATING_NONE, 1)), 0), S_OK);
  ASSERT_EQ(Item(run, PLS_MAT_OSC_WEIGHTS, 0).cols(), 1);
  const struct {
    uint32_t osc;
    bool products;
    const char* refused;
  } cases[] = {{1, true, nullptr}, {0, true, "takes no orthogonal signal correction"}, {1, false, "are missing"}};
  for (const auto& c : cases) {
    // The trace number shows the case: 11 for OSC with products, 1 for products alone, 10 for OSC
    // alone.
    SCOPED_TRACE(c.osc * 10 + c.products);
    auto* fresh = static_cast<IUPLSRun*>(GetCOMInterface(CLSID_PLSRun, IID_IUPLSRun, false));
    ASSERT_NE(fresh, nullptr);
    IUPLSReload* reload = nullptr;
    ASSERT_EQ(fresh->QueryInterface(IID_IUPLSReload, reinterpret_cast<void**>(&reload)), S_OK);
    std::vector<SAFEARRAY*> arrays;
    // At most 11 arrays are pushed in a case: 4 for the scaling, 2 for the OSC products and 5 for
    // the factors. The addresses handed out therefore stay valid.
    arrays.reserve(16);
    auto array = [&](const Eigen::MatrixXd& m) {
      arrays.push_back(regtest::Array(m));
      return &arrays.back();
    };
    RunTree t = PushRunTree(sv, regtest::Block(x), nullptr, regtest::Block(y), nullptr,
                            ExclusionMarks(ULONG(x.cols()), {}), Options(SCALING_MEAN_CENTER, 5, VALIDATING_NONE, c.osc));
    ASSERT_EQ(reload->ReloadScaling(t.options, array(Vector(run, 0, false)), array(Vector(run, 1, false)),
                                    array(Vector(run, 0, true)), array(Vector(run, 1, true))),
              S_OK);
    SAFEARRAY** weights = c.products ? array(Item(run, PLS_MAT_OSC_WEIGHTS, 0)) : nullptr;
    SAFEARRAY** loadings = c.products ? array(Item(run, PLS_MAT_OSC_LOADINGS, 0)) : nullptr;
    // The status is kept and checked only after the arrays and the tree are freed, so a failing
    // assertion doesn't leave them behind.
    const HRESULT hr = reload->ReloadY(0, array(Item(run, PLS_MAT_U, 0)), array(Item(run, PLS_MAT_S, 0)),
                                       array(Item(run, PLS_MAT_V, 0)), array(Item(run, PLS_MAT_UY, 0)),
                                       array(Item(run, PLS_MAT_ERRORS, 0)), nullptr, weights, loadings, BYTE(3));
    for (SAFEARRAY* a : arrays) SafeArrayDestroy(a);
    sv->DeleteNode(t.root);
    if (c.refused) {
      EXPECT_LT(hr, 0);
      EXPECT_NE(testkit::ServerErrorText(reload, IID_IUPLSReload).find(c.refused), std::string::npos);
    } else {
      ASSERT_EQ(hr, S_OK) << testkit::ServerErrorText(reload, IID_IUPLSReload);
      // Sets the run's optimum to the 3 factors handed to ReloadY, so count 0 asks both servers
      // for the same thing.
      Item(run, PLS_MAT_FACTOR_SELECT, 3);
      for (BYTE which : {PLS_MAT_OSC_SCORES, PLS_MAT_X_OSC, PLS_MAT_Y_FIT, PLS_MAT_X_RECONSTRUCTED,
                         PLS_MAT_EIGENVALUES, PLS_MAT_RES_SUM_SQUARES})
        EXPECT_LE(Relative(Item(fresh, which, 0), Item(run, which, 0)), 1e-6) << "item " << int(which);
    }
    reload->Release();
    fresh->Release();
  }
}

}  // namespace
