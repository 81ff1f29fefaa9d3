// The class confidence ellipsoids of SIMCA predictions: the outline rows, the ellipsoid's three
// outlines in the class's own axes (taken here from Eigen's decomposition of the centred
// scores), the scale k at a published F value, the degenerate classes, and agreement with the
// reference points a SIMCA run gives for its classes.
#include "qem/drivers/simca/simca_ellipsoid.h"
#include "qem/tests/reference_svd.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>

#include "testing/run_tree.h"
#include "interfaces/algservers/simca.h"
#include "qem/algorithms/counted.h"
#include "testing/error_store_test.h"
#include "velmar/com/com_access.h"
#include "velmar/numerics/matrix.h"

namespace {

Eigen::MatrixXd ToEigen(Matrix* m) {
  Eigen::MatrixXd out(m->GetRows(), m->GetCols());
  for (ULONG r = 1; r <= m->GetRows(); ++r)
    for (ULONG c = 1; c <= m->GetCols(); ++c) out(r - 1, c - 1) = m->Get(c, r);
  return out;
}

Matrix* FromEigen(const Eigen::MatrixXd& x) {
  auto* m = new Matrix(ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index r = 0; r < x.rows(); ++r)
    for (Eigen::Index c = 0; c < x.cols(); ++c) m->Set(ULONG(c + 1), ULONG(r + 1), float(x(r, c)));
  return m;
}

// The generated matrix, released after reading; empty when none was made.
Eigen::MatrixXd Taken(Matrix* m) {
  Counted<Matrix> held = Counted<Matrix>::Hold(m);
  return m ? ToEigen(m) : Eigen::MatrixXd();
}

Eigen::MatrixXd Ellipsoid(const Eigen::MatrixXd& scores, float p = 0.95f) {
  Counted<Matrix> s = Counted<Matrix>::Hold(FromEigen(scores));
  return Taken(GenClassEllipsoid(s.get(), 400, p));
}

TEST(SimcaEllipsoidDriver, OutlineRows) {
  const Eigen::MatrixXd e = Taken(GenEllipsePoints(2, 1, 0, 400));
  ASSERT_EQ(e.rows(), 400);
  ASSERT_EQ(e.cols(), 3);
  EXPECT_EQ(e.row(0), Eigen::RowVector3d(-2, 0, 0));    // row 1
  EXPECT_EQ(e.row(200), Eigen::RowVector3d(2, 0, 0));   // row 201
  for (Eigen::Index i = 0; i < 400; ++i) {
    EXPECT_NEAR(e(i, 0) * e(i, 0) / 4 + e(i, 1) * e(i, 1), 1, 2e-6) << i;
    EXPECT_EQ(e(i, 2), 0) << i;
    EXPECT_EQ(e.row(i), -e.row((i + 200) % 400)) << i;  // mirrored through the centre
  }
  EXPECT_EQ(e(199, 0), float(2 * (-1 + 199 * 2.0 / 200)));  // up to a (1 - 2/h)

  const Eigen::MatrixXd flat = Taken(GenEllipsePoints(2, 0, 0, 400));
  ASSERT_EQ(flat.rows(), 400);
  EXPECT_EQ(flat.rightCols(2).cwiseAbs().maxCoeff(), 0);

  const Eigen::MatrixXd odd = Taken(GenEllipsePoints(2, 1, 0.5f, 401));
  ASSERT_EQ(odd.rows(), 401);
  EXPECT_EQ(odd.row(400), Eigen::RowVector3d(0, 0, 0));
  for (Eigen::Index i = 0; i < 400; ++i)  // the third axis keeps every point on the surface
    EXPECT_NEAR(odd(i, 0) * odd(i, 0) / 4 + odd(i, 1) * odd(i, 1) + odd(i, 2) * odd(i, 2) / 0.25, 1, 1e-5) << i;
}

// Scores of 20 samples around (5, -1, 2), spread unequally along three tilted directions.
Eigen::MatrixXd TwentyScores() {
  Eigen::MatrixXd s(20, 3);
  for (int i = 0; i < 20; ++i) {
    const double a = std::sin(1.3 * i) * 4, b = std::cos(0.7 * i + 0.4) * 2, c = std::sin(2.9 * i + 1) * 0.6;
    s.row(i) << 5 + a + 0.3 * b, -1 + 0.5 * a - b + 0.2 * c, 2 + 0.1 * a + c;
  }
  return s;
}

TEST(SimcaEllipsoidDriver, TwentySampleClassLiesOnItsOwnAxes) {
  const Eigen::MatrixXd scores = TwentyScores();
  const Eigen::MatrixXd e = Ellipsoid(scores);
  ASSERT_EQ(e.rows(), 1200);
  ASSERT_EQ(e.cols(), 3);
  const Eigen::RowVector3d mean = scores.colwise().mean();
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(scores.rowwise() - mean, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::Matrix3d v = svd.matrixV();
  // k = sqrt(F(2, 18; 0.95) 2 (n^2 - 1) / (n (n - 2))) with the published F(2, 18; 0.95) = 3.5546.
  const double published = std::sqrt(3.5546 * 2 * 399 / (20.0 * 18));
  EXPECT_NEAR(published, 2.8070, 1e-4);
  const Eigen::Vector3d sd = svd.singularValues() / std::sqrt(19.0);
  // Row 1 sits at -a1 on the first axis, which gives the k used; the F search stops within
  // 1e-4 of the tail probability, so k agrees with the published value to about 3e-4.
  const double k = std::fabs((e.row(0) - mean).dot(v.col(0))) / sd(0);
  EXPECT_NEAR(k, published, 1e-3);
  const Eigen::Vector3d axis = k * sd;
  const Eigen::MatrixXd local = (e.rowwise() - mean) * v;  // coordinates on the class axes
  struct Range {
    Eigen::Index first;
    int p, q, off;  // the plane's axes and the axis it does not leave
  } outlines[] = {{0, 0, 1, 2}, {400, 0, 2, 1}, {800, 1, 2, 0}};
  for (const Range& r : outlines)
    for (Eigen::Index i = r.first; i < r.first + 400; ++i) {
      const double u = local(i, r.p) / axis(r.p), w = local(i, r.q) / axis(r.q);
      ASSERT_NEAR(u * u + w * w, 1, 1e-4) << i;
      // The third coordinate is c sqrt(r) with r 0 up to single-precision rounding.
      ASSERT_NEAR(local(i, r.off) / axis(r.off), 0, 1e-3) << i;
    }
}

TEST(SimcaEllipsoidDriver, ThreeSampleClassAndClassesWithoutDegreesOfFreedom) {
  Eigen::MatrixXd three(3, 3);
  three << 1, 2, 3, 2, 1, 3.5, 4, 3, 2;
  const Eigen::MatrixXd e = Ellipsoid(three);
  ASSERT_EQ(e.rows(), 1200);
  const Eigen::RowVector3d mean = three.colwise().mean();
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(three.rowwise() - mean, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::MatrixXd local = (e.rowwise() - mean) * svd.matrixV();
  // k at the published F(2, 1; 0.95) = 199.5, which the closed form for one degree of freedom gives.
  const Eigen::Vector3d axis = std::sqrt(199.5 * 2 * 8 / 3.0) * svd.singularValues() / std::sqrt(2.0);
  for (Eigen::Index i = 0; i < 400; ++i) {  // E1: the full ellipse of axes 1 and 2
    const double u = local(i, 0) / axis(0), w = local(i, 1) / axis(1);
    EXPECT_NEAR(u * u + w * w, 1, 1e-4) << i;
  }
  // E2: the segment of axis 1 from -a1 to a1; E3: the class centre.
  EXPECT_NEAR(local.middleRows(400, 400).col(0).minCoeff(), -axis(0), 1e-3 * axis(0));
  EXPECT_NEAR(local.middleRows(400, 400).rightCols(2).cwiseAbs().maxCoeff(), 0, 1e-3);
  EXPECT_NEAR((e.bottomRows(400).rowwise() - mean).cwiseAbs().maxCoeff(), 0, 1e-4);

  // Two samples or one: 1200 finite points at the centre.
  for (int n : {2, 1}) {
    const Eigen::MatrixXd few = Ellipsoid(three.topRows(n));
    ASSERT_EQ(few.rows(), 1200) << n;
    const Eigen::RowVector3d centre = three.topRows(n).colwise().mean();
    EXPECT_TRUE(few.allFinite());
    EXPECT_NEAR((few.rowwise() - centre).cwiseAbs().maxCoeff(), 0, 1e-6) << n;
  }
  Counted<Matrix> empty = Counted<Matrix>::Hold(new Matrix(3, 0));
  EXPECT_EQ(GenClassEllipsoid(empty.get(), 400, 0.95f), nullptr);
}

// Every point of a within tol of some point of b: the outlines are the same point sets whatever
// sign each decomposition gives its axes.
void ExpectSamePoints(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tol) {
  for (Eigen::Index i = 0; i < a.rows(); ++i) {
    double nearest = 1e300;
    for (Eigen::Index j = 0; j < b.rows(); ++j) nearest = std::min(nearest, (a.row(i) - b.row(j)).norm());
    ASSERT_LT(nearest, tol) << i;
  }
}

class SimcaEllipsoidRunTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    server = static_cast<ISimcaRun*>(GetCOMInterface(CLSID_SimcaRun, IID_ISimcaRun, false));
    ASSERT_NE(server, nullptr);
  }
  void TearDown() override {
    if (server) server->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }
  Eigen::MatrixXd Item(BYTE item, BYTE c) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    if (FAILED(server->GetMatrix(item, c, nullptr, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m(rows, cols);
    float* data = nullptr;
    EXPECT_EQ(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)), S_OK);
    for (ULONG c = 0; c < cols; ++c)  // column after column
      for (ULONG r = 0; r < rows; ++r) m(r, c) = data[c * rows + r];
    SafeArrayUnaccessData(a);
    SafeArrayDestroy(a);
    return m;
  }

  IShareData* sv = nullptr;
  ISimcaRun* server = nullptr;
};

// Three classes of 14, 9 and 2 samples over 6 variables: the run's reference points are the
// ellipsoids the driver makes of each class's global scores.
TEST_F(SimcaEllipsoidRunTest, TheRunsReferencePointsAreTheDriversEllipsoidsOfTheClassScores) {
  const int sizes[] = {14, 9, 2};
  auto* x = new NVectorFloat(2, 6, 25);
  auto* block = new NVectorFloat(2, 1, 25);
  for (int i = 0, c = 0, left = sizes[0]; i < 25; ++i, --left) {
    if (left == 0) left = sizes[++c];
    block->Set(float(c + 1), 0, ULONG(i));
    for (int j = 0; j < 6; ++j)
      x->Set(float(3 * c + std::sin(0.9 * (i + 1) * (j + 1)) + 0.4 * std::cos(1.7 * i + j) * (j % 3)), ULONG(j), ULONG(i));
  }
  auto* options = new RunOptionsSIMCA;
  options->Init(SCALING_AUTOSCALE, 3, 0.9f, SCOPE_LOCAL);
  options->TrnOpts_Share(new TransformOptionsTR);
  RunTree t = PushRunTree(sv, x, block, nullptr, nullptr, nullptr, options);
  ASSERT_EQ(server->RunNode(t.options, 1, 0), S_OK);
  sv->DeleteNode(t.root);
  const Eigen::MatrixXd points = Item(SIMCA_ITEM_REFERENCE_POINTS, 0);
  ASSERT_EQ(points.rows(), 3 * 1200);
  for (BYTE c = 1; c <= 3; ++c) {
    SCOPED_TRACE(int(c));
    const Eigen::MatrixXd scores = Item(SIMCA_ITEM_CLASS_GLOBAL_SCORES, c);
    const Eigen::MatrixXd mine = Ellipsoid(scores, 0.9f);
    ASSERT_EQ(mine.rows(), 1200);
    const Eigen::MatrixXd theirs = points.middleRows(1200 * (c - 1), 1200);
    // Compared on the class's own axes: each point's third coordinate is c sqrt(r) with r zero
    // only up to single-precision rounding, which each side rounds its own way (up to about
    // 3e-4 of that semi-axis), so the planes are compared tightly and the offsets loosely.
    const Eigen::RowVector3d mean = scores.colwise().mean();
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(scores.rowwise() - mean, Eigen::ComputeFullV);
    const Eigen::MatrixXd a = (mine.rowwise() - mean) * svd.matrixV(), b = (theirs.rowwise() - mean) * svd.matrixV();
    const double size = std::max(1e-2, a.cwiseAbs().maxCoeff());  // the 2-sample class is a point
    const int planes[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
    for (int outline = 0; outline < 3; ++outline) {
      const auto& [p, q, off] = planes[outline];
      Eigen::MatrixXd pa(400, 2), pb(400, 2);
      pa << a.middleRows(400 * outline, 400).col(p), a.middleRows(400 * outline, 400).col(q);
      pb << b.middleRows(400 * outline, 400).col(p), b.middleRows(400 * outline, 400).col(q);
      ExpectSamePoints(pa, pb, 1e-4 * size);
      EXPECT_LT(b.middleRows(400 * outline, 400).col(off).cwiseAbs().maxCoeff(), 1e-3 * size);
    }
  }
}

}  // namespace
