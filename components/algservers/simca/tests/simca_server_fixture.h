/*
 * Sets up a test against the SIMCA server and moves matrices between Eigen and the records and
 * SAFEARRAYs its interface uses. SetUp obtains the store and the server and loads x and classes;
 * PushRun then turns these into a run tree and returns the options node. The getters fetch a
 * server's arrays and pass them to Read, which frees them. Each pushed root is kept in roots so
 * that TearDown can delete it while the store is still held.
 */
#pragma once
// What the SIMCA server tests share: the data store, a wine run pushed as the host pushes it, and
// the servers' arrays read back as matrices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "testing/pca_test_data.h"
#include "interfaces/algservers/simca.h"
#include "platform/com/error_info.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace simcatest {

// rows by cols as a (cols, rows) record.
inline NVectorFloat* Record(const Eigen::MatrixXd& x) {
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  // Values narrow to float here, so results compared with double arithmetic need a tolerance of
  // float size.
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r) b->Set(float(x(r, c)), ULONG(c), ULONG(r));
  return b;
}

inline Eigen::MatrixXd Read(SAFEARRAY* a, ULONG cols, ULONG rows) {
  // Takes over the array and destroys it even when the conversion fails, so the caller must not
  // touch it again.
  Eigen::MatrixXd m;
  std::string error;
  EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
  SafeArrayDestroy(a);
  return m;
}

inline SAFEARRAY* Array(const Eigen::MatrixXd& m) {
  ULONG cols = 0, rows = 0;
  return MatrixToSafeArray(m, &cols, &rows);
}

// |a - b| within tol of the larger magnitude of the two (or of 1).
inline void ExpectClose(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double tol, const char* what) {
  // A failed ASSERT leaves this helper but not the calling test. With tol 0.001, 200 and 200.1
  // pass (0.2001 allowed), while values below 1 get a flat 0.001.
  ASSERT_EQ(a.rows(), b.rows()) << what;
  ASSERT_EQ(a.cols(), b.cols()) << what;
  for (Eigen::Index i = 0; i < a.rows(); ++i)
    for (Eigen::Index j = 0; j < a.cols(); ++j)
      ASSERT_NEAR(a(i, j), b(i, j), tol * std::max({1.0, std::fabs(a(i, j)), std::fabs(b(i, j))}))
          << what << " (" << i << ", " << j << ")";
}

class SimcaServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    // A failed ASSERT ends SetUp early, which is why TearDown tests both pointers before releasing
    // them.
    ASSERT_NE(sv, nullptr);
    run = static_cast<ISimcaRun*>(GetCOMInterface(CLSID_SimcaRun, IID_ISimcaRun, false));
    ASSERT_NE(run, nullptr);
    x = pcatest::Wine(&classes);
  }
  void TearDown() override {
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (run) run->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // The run tree of x with the class values as the second class variable; the options node.
  STOR_VANE_ID PushRun(SCALING scaling, uint32_t factors, SCOPE scope) {
    Eigen::MatrixXd block(x.rows(), 2);
    // The first class variable is the same in each row, so it separates nothing; the grouping is
    // in the second.
    block.col(0).setConstant(9);
    block.col(1) = classes;
    auto* options = new RunOptionsSIMCA;
    options->Init(scaling, factors, 0.95f, scope);
    options->TrnOpts_Share(new TransformOptionsTR);
    RunTree t = PushRunTree(sv, Record(x), Record(block), nullptr, nullptr, nullptr, options);
    roots.push_back(t.root);
    return t.options;
  }
  Eigen::MatrixXd Matrix(ISimcaRun* server, BYTE item, BYTE c) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    // A refused call comes back as an empty matrix instead of a test failure, so the caller has to
    // check the size.
    if (FAILED(server->GetMatrix(item, c, nullptr, &cols, &rows, &a))) return Eigen::MatrixXd();
    return Read(a, cols, rows);
  }
  Eigen::VectorXd Vector(ISimcaRun* server, BYTE c, BYTE which) {
    SAFEARRAY* a = nullptr;
    ULONG count = 0;
    if (FAILED(server->GetVector(c, which, &a)) || !platform::SafeArrayIsVectorOf(a, VT_R4, &count))
      return Eigen::VectorXd();
    return Read(a, 1, count).col(0);
  }
  template <class Call>
  static Eigen::VectorXd PerClass(Call call) {
    SAFEARRAY* a = nullptr;
    ULONG count = 0;
    if (FAILED(call(&a)) || !platform::SafeArrayIsVectorOf(a, VT_R4, &count)) return Eigen::VectorXd();
    return Read(a, 1, count).col(0);
  }
  struct Projection {
    Eigen::MatrixXd offset, factor, loadings;
  };
  Projection Global(ISimcaRun* server) {
    SAFEARRAY *o = nullptr, *f = nullptr, *l = nullptr;
    ULONG cols = 0, rows = 0;
    EXPECT_EQ(server->GetGlobalProjection(&o, &f, &cols, &rows, &l), S_OK);
    ULONG m = 0;
    // The length is taken from the offset array and used for the factor array too, so both must be
    // equally long.
    platform::SafeArrayIsVectorOf(o, VT_R4, &m);
    return {Read(o, 1, m), Read(f, 1, m), Read(l, cols, rows)};
  }

  IShareData* sv = nullptr;
  ISimcaRun* run = nullptr;
  std::vector<STOR_VANE_ID> roots;
  Eigen::MatrixXd x;
  Eigen::VectorXd classes;
};

}  // namespace simcatest
