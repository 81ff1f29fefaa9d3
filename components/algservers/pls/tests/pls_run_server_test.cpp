// The PLS run server through its class id: a run pushed through the store answers as the
// test's own NIPALS on the same values, its preprocessing vectors and optimal counts, and
// refused input declares its text.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "testing/regression_test_data.h"
#include "interfaces/algservers/pls.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// The block is indexed by variable first and sample second, the reverse of the Eigen matrix, so
// the indices are swapped on the way in.
NVectorFloat* Block(const Eigen::MatrixXd& x) {
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) b->Set(float(x(j, v)), ULONG(v), ULONG(j));
  return b;
}

RunOptionsPLS* Options(SCALING scaling, uint32_t factors, VALIDATING validation, uint32_t oscComponents = 0) {
  auto* o = new RunOptionsPLS;
  o->Init(scaling, factors, 0.95f, validation, 1, oscComponents, 1e-3f);
  return o;
}

// Keeps one store and one run server per test, with 20 samples of 30 variables and two Ys. Pushed
// trees are remembered in roots and deleted at the end, so a test may push several runs without
// cleaning up itself.
class PlsRunServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    run = static_cast<IUPLSRun*>(GetCOMInterface(CLSID_PLSRun, IID_IUPLSRun, false));
    ASSERT_NE(run, nullptr);
    Eigen::VectorXd y0;
    regtest::NirLike(20, 30, x, y0);
    // The values as the store holds them, so the reference sees what the server sees.
    x = x.cast<float>().cast<double>();
    y.resize(20, 2);
    y.col(0) = y0.cast<float>().cast<double>();
    // The second Y is an exact linear mix of two X columns, apart from float rounding, so the two
    // Ys differ and a mix-up of their results would show.
    y.col(1) = (x.col(3) - 0.5 * x.col(17)).cast<float>().cast<double>();
  }
  void TearDown() override {
    // The trees are deleted through sv, so this has to happen before the store is released.
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (run) run->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  STOR_VANE_ID Push(RunOptionsPLS* options) {
    RunTree t = PushRunTree(sv, Block(x), nullptr, Block(y), nullptr, ExclusionMarks(ULONG(x.cols()), {}), options);
    roots.push_back(t.root);
    return t.options;
  }
  // A refused item comes back as an empty matrix and doesn't fail the test by itself; the callers'
  // size checks catch it.
  Eigen::MatrixXd Get(BYTE which, ULONG yIndex, BYTE k) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    if (FAILED(run->GetResultMatrix(which, yIndex, k, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  // Checks the status of a call already made and takes over its array. A vector has no size of its
  // own in these entries, so the bound of the array gives the rows.
  Eigen::VectorXd Vector(HRESULT hr, SAFEARRAY* a) {
    EXPECT_EQ(hr, S_OK);
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, 1, a ? ULONG(a->rgsabound[0].cElements) : 0, m, error), S_OK) << error;
    if (a) SafeArrayDestroy(a);
    return m.col(0);
  }
  Eigen::VectorXd Scaling(BYTE which, bool yBlock) {
    SAFEARRAY* a = nullptr;
    HRESULT hr = run->GetScalingVector(which, yBlock ? VARIANT_TRUE : VARIANT_FALSE, &a);
    return Vector(hr, a);
  }
  Eigen::VectorXd Optimal() {
    SAFEARRAY* a = nullptr;
    HRESULT hr = run->GetOptimalFactors(&a);
    return Vector(hr, a);
  }

  IShareData* sv = nullptr;
  IUPLSRun* run = nullptr;
  std::vector<STOR_VANE_ID> roots;
  Eigen::MatrixXd x, y;
};

TEST_F(PlsRunServerTest, ARunAnswersAsNipalsOnTheStoredValues) {
  ASSERT_EQ(run->RunNode(Push(Options(SCALING_MEAN_CENTER, 6, VALIDATING_CROSS)), 0), S_OK);
  const Eigen::RowVectorXd mx = regtest::Means(x);
  EXPECT_LE((Scaling(PLS_VEC_MEANS, false).transpose() - mx).norm(), 1e-5 * mx.norm());
  EXPECT_LE((Scaling(PLS_VEC_MEANS, true).transpose() - regtest::Means(y)).norm(), 1e-5);
  // Mean centering alone leaves the variables unscaled, so each of the 30 norms is exactly one.
  EXPECT_EQ(Scaling(PLS_VEC_NORMS, false), Eigen::VectorXd::Ones(30));
  const Eigen::MatrixXd xc = x.rowwise() - mx;
  for (ULONG j = 0; j < 2; ++j) {
    // Each Y is checked against its own single-Y reference on the centered data. Column k - 1 of
    // the reference holds the coefficients at k factors, so k = 6 reads column 5.
    const regtest::Nipals ref = regtest::NipalsPls1(xc, y.col(j).array() - y.col(j).mean(), 6);
    for (BYTE k = 1; k <= 6; ++k) {
      const Eigen::MatrixXd b = Get(PLS_MAT_REGRESSION, j, k);
      ASSERT_EQ(b.rows(), 30);
      EXPECT_LE((b.col(0) - ref.b.col(k - 1)).norm(), 1e-5 * ref.b.col(k - 1).norm()) << j << " at " << int(k);
    }
    EXPECT_EQ(Get(PLS_MAT_ERRORS, j, 0).cols(), 6);
    EXPECT_EQ(Get(PLS_MAT_VALIDATED_Y, j, 0).cols(), 6);
  }
  // Asking the factor selection at k makes k the optimum of that Y only.
  const Eigen::VectorXd before = Optimal();
  ASSERT_EQ(before.size(), 2);
  // Picks a count that is sure to differ from the present optimum: 5 if that is 4, otherwise 4.
  // Both lie within the 6 computed factors, so the request is valid and the change is visible.
  const BYTE chosen = before(0) == 4 ? 5 : 4;
  EXPECT_EQ(Get(PLS_MAT_FACTOR_SELECT, 0, chosen).rows(), 6);
  const Eigen::VectorXd after = Optimal();
  EXPECT_EQ(after(0), chosen);
  EXPECT_EQ(after(1), before(1));
}

TEST_F(PlsRunServerTest, BadInputIsRefusedWithATextNamingIt) {
  SAFEARRAY* a = nullptr;
  EXPECT_LT(run->GetOptimalFactors(&a), 0) << "nothing was run";
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPLSRun).find("Nothing has been calibrated"), std::string::npos);
  // Each case is refused for one reason: 256 and 0 lie just outside the accepted factor counts of
  // 1 to 255, and the last asks for class validation on data pushed without classes.
  const struct {
    RunOptionsPLS* options;
    const char* text;
  } cases[] = {{Options(SCALING_MEAN_CENTER, 256, VALIDATING_NONE), "between 1 and 255"},
               {Options(SCALING_MEAN_CENTER, 0, VALIDATING_NONE), "between 1 and 255"},
               {Options(SCALING_MEAN_CENTER, 3, VALIDATING_CLASS), "Class validation"}};
  for (const auto& c : cases) {
    EXPECT_LT(run->RunNode(Push(c.options), 0), 0) << c.text;
    EXPECT_NE(testkit::ServerErrorText(run, IID_IUPLSRun).find(c.text), std::string::npos) << c.text;
  }
  // The same object must still run after the refusals. This run has 3 factors and no validation,
  // which sets up the two refused items below.
  ASSERT_EQ(run->RunNode(Push(Options(SCALING_AUTOSCALE, 3, VALIDATING_NONE)), 0), S_OK);
  ULONG cols = 0, rows = 0;
  // A count of 4 is one past the 3 computed factors, and the text must name how many there are.
  EXPECT_LT(run->GetResultMatrix(PLS_MAT_REGRESSION, 0, 4, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPLSRun).find("computed 3 factors"), std::string::npos);
  EXPECT_LT(run->GetResultMatrix(PLS_MAT_VALIDATED_Y, 0, 0, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPLSRun).find("not validated"), std::string::npos);
  // The second Y still answers after the refused items, with one error row per factor.
  EXPECT_EQ(Get(PLS_MAT_ERRORS, 1, 0).rows(), 3);
}

}  // namespace
