// The reload of the SIMCA run server: a second server primed with the first one's stored arrays
// answers as the first did, in both scopes and with the projection stored or computed again; a
// reload that does not fit its data leaves the server unprimed, and every request says so.
#include "components/algservers/simca/tests/simca_server_fixture.h"

namespace {

using simcatest::Array;
using simcatest::ExpectClose;

class SimcaReloadTest : public simcatest::SimcaServerTest {
 protected:
  void SetUp() override {
    SimcaServerTest::SetUp();
    second = static_cast<ISimcaRun*>(GetCOMInterface(CLSID_SimcaRun, IID_ISimcaRun, false));
    ASSERT_NE(second, nullptr);
    // The reload interface is a further reference to the same object, so what is primed through
    // reload is answered by second.
    ASSERT_EQ(second->QueryInterface(IID_ISimcaReload, reinterpret_cast<void**>(&reload)), S_OK);
  }
  void TearDown() override {
    // This reference goes first; otherwise the count checked below could not reach 0.
    if (reload) reload->Release();
    if (second) {
      EXPECT_EQ(second->Release(), 0u);
    }
    SimcaServerTest::TearDown();
  }

  // Method 3 with the run's projection (or none) on a fresh tree of the same data.
  HRESULT Begin(SCALING scaling, SCOPE scope, bool storedProjection) {
    // The node carries the same data and options as the first run, because a reload takes the
    // samples from the tree and only the computed arrays from its arguments.
    const STOR_VANE_ID node = PushRun(scaling, 5, scope);
    // Three null arrays ask the server to compute the projection itself.
    if (!storedProjection) return reload->BeginReload(node, 2, nullptr, nullptr, nullptr);
    // The first server must have been run already, as its projection is what gets handed over.
    const Projection p = Global(run);
    SAFEARRAY *o = Array(p.offset), *f = Array(p.factor), *l = Array(p.loadings);
    const HRESULT hr = reload->BeginReload(node, 2, &o, &f, &l);
    SafeArrayDestroy(o), SafeArrayDestroy(f), SafeArrayDestroy(l);
    return hr;
  }
  // Method 4 for class c with the first server's arrays; size and F may be falsified.
  HRESULT Load(ULONG c, SCOPE scope, long sizeChange = 0) {
    const Eigen::VectorXd optimal = PerClass([&](SAFEARRAY** a) { return run->GetOptimalFactors(a); });
    const Eigen::VectorXd variance = PerClass([&](SAFEARRAY** a) { return run->GetClassVariances(a); });
    // The set's vectors are asked for as class 0 in global scope. In local scope there are none
    // for the set, so the class's own number is used.
    const BYTE whose = scope == SCOPE_GLOBAL ? 0 : BYTE(c);
    SAFEARRAY *u = Array(Matrix(run, SIMCA_ITEM_U, BYTE(c))), *s = Array(Matrix(run, SIMCA_ITEM_S, BYTE(c))),
              *v = Array(Matrix(run, SIMCA_ITEM_LOADINGS, BYTE(c))),
              *o = Array(Vector(run, whose, SIMCA_VEC_OFFSET)), *f = Array(Vector(run, whose, SIMCA_VEC_FACTOR));
    // Only the stated size is changed, while U keeps its true row count. For the first class a
    // change of -1 states 58 where the data have 59.
    const ULONG size = ULONG(long(Matrix(run, SIMCA_ITEM_U, BYTE(c)).rows()) + sizeChange);
    // The chosen factor count and the variance come from the first server's lists, where class c
    // is at index c - 1.
    const HRESULT hr =
        reload->LoadClass(c, &u, &s, &v, &o, &f, 5, size, ULONG(optimal(c - 1)), float(variance(c - 1)));
    for (SAFEARRAY* a : {u, s, v, o, f}) SafeArrayDestroy(a);
    return hr;
  }
  void ExpectAnswersAsTheRun() {
    // These are class numbers, so they must agree exactly; the computed items below get a
    // tolerance because the second server works from arrays rounded to single precision.
    ExpectClose(Matrix(second, SIMCA_ITEM_SELF_PREDICTION, 0), Matrix(run, SIMCA_ITEM_SELF_PREDICTION, 0), 0, "item 0");
    ExpectClose(Matrix(second, SIMCA_ITEM_GLOBAL_SCORES, 0), Matrix(run, SIMCA_ITEM_GLOBAL_SCORES, 0), 1e-4, "item 1");
    ExpectClose(Matrix(second, SIMCA_ITEM_DISTANCES, 0), Matrix(run, SIMCA_ITEM_DISTANCES, 0), 1e-4, "item 3");
    for (BYTE c = 1; c <= 3; ++c) {
      // The per-class items aren't handed over in LoadClass, so their agreement shows that the
      // second server derives them rightly from the arrays it was given.
      ExpectClose(Matrix(second, SIMCA_ITEM_EIGENVALUES, c), Matrix(run, SIMCA_ITEM_EIGENVALUES, c), 1e-5, "item 10");
      ExpectClose(Matrix(second, SIMCA_ITEM_OUTLIER_DIAGNOSTICS, c), Matrix(run, SIMCA_ITEM_OUTLIER_DIAGNOSTICS, c),
                  1e-4, "item 13");
      ExpectClose(Matrix(second, SIMCA_ITEM_PREPROCESSED_X, c), Matrix(run, SIMCA_ITEM_PREPROCESSED_X, c), 1e-5,
                  "item 22");
    }
  }

  ISimcaRun* second = nullptr;
  ISimcaReload* reload = nullptr;
};

TEST_F(SimcaReloadTest, AReloadedServerAnswersAsTheRunInBothScopes) {
  // The same second server goes through all four combinations, so each BeginReload must also
  // replace what the previous round left behind.
  for (SCOPE scope : {SCOPE_LOCAL, SCOPE_GLOBAL})
    for (bool stored : {true, false}) {
      SCOPED_TRACE(std::string(scope == SCOPE_GLOBAL ? "global" : "local") + (stored ? ", stored" : ", computed"));
      ASSERT_EQ(run->RunNode(PushRun(SCALING_AUTOSCALE, 5, scope), 2, 0), S_OK);
      ASSERT_EQ(Begin(SCALING_AUTOSCALE, scope, stored), S_OK);
      // Classes go in ascending order without gaps, and the server answers only once the last one
      // is in.
      for (ULONG c = 1; c <= 3; ++c) ASSERT_EQ(Load(c, scope), S_OK) << testkit::ServerErrorText(reload, IID_ISimcaReload);
      ExpectAnswersAsTheRun();
    }
}

TEST_F(SimcaReloadTest, GlobalScopeGivesTheSetsVectorsAsTheProjectionsAndEveryClass) {
  ASSERT_EQ(run->RunNode(PushRun(SCALING_AUTOSCALE, 5, SCOPE_GLOBAL), 2, 0), S_OK);
  const Projection p = Global(run);
  // Exact equality is meant: both calls hand out the same stored numbers, so not even a rounding
  // difference is allowed.
  EXPECT_EQ(Eigen::VectorXd(p.offset.col(0)), Vector(run, 0, SIMCA_VEC_OFFSET));
  EXPECT_EQ(Eigen::VectorXd(p.factor.col(0)), Vector(run, 0, SIMCA_VEC_FACTOR));
  EXPECT_EQ(Vector(run, 2, SIMCA_VEC_FACTOR), Vector(run, 0, SIMCA_VEC_FACTOR));
}

TEST_F(SimcaReloadTest, AnUnprimedServerRefusesEveryRequestWithAText) {
  ASSERT_EQ(run->RunNode(PushRun(SCALING_MEAN_CENTER, 5, SCOPE_LOCAL), 2, 0), S_OK);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // Sends four different requests to the second server and expects each to fail. It is used after
  // every state in which the reload isn't complete.
  auto refused = [&](const char* why) {
    SCOPED_TRACE(why);
    EXPECT_LT(second->GetMatrix(SIMCA_ITEM_DISTANCES, 0, nullptr, &cols, &rows, &a), 0);
    EXPECT_NE(testkit::ServerErrorText(second, IID_ISimcaRun).find("Nothing has been run"), std::string::npos);
    EXPECT_LT(second->GetOptimalFactors(&a), 0);
    EXPECT_LT(second->GetVector(1, SIMCA_VEC_OFFSET, &a), 0);
    SAFEARRAY *o = nullptr, *f = nullptr;
    EXPECT_LT(second->GetGlobalProjection(&o, &f, &cols, &rows, &a), 0);
    testkit::TakeError();
  };
  refused("never primed");
  ASSERT_EQ(Begin(SCALING_MEAN_CENTER, SCOPE_LOCAL, true), S_OK);
  // One class of three is loaded, so the server has some valid arrays but must not answer from
  // them yet.
  ASSERT_EQ(Load(1, SCOPE_LOCAL), S_OK);
  refused("half loaded");
  // Class 3 is offered while class 2 is next, and the message names the class that is due.
  EXPECT_LT(Load(3, SCOPE_LOCAL), 0);
  EXPECT_NE(testkit::ServerErrorText(reload, IID_ISimcaReload).find("class 2 of 3 is due"), std::string::npos);
  refused("a class out of turn");

  // The failure above ended the reload, so a new one has to begin before the next case can be
  // tried.
  ASSERT_EQ(Begin(SCALING_MEAN_CENTER, SCOPE_LOCAL, true), S_OK);
  EXPECT_LT(Load(1, SCOPE_LOCAL, -1), 0);
  EXPECT_NE(testkit::ServerErrorText(reload, IID_ISimcaReload).find("59 samples in the data"), std::string::npos);
  refused("a class of another size");

  // A failed step ends the reload: the classes after it are refused too.
  EXPECT_LT(Load(2, SCOPE_LOCAL), 0);
  EXPECT_NE(testkit::ServerErrorText(reload, IID_ISimcaReload).find("No reload has begun"), std::string::npos);

  const STOR_VANE_ID node = PushRun(SCALING_MEAN_CENTER, 5, SCOPE_LOCAL);
  SAFEARRAY* o = Array(Global(run).offset);
  // The projection arrays are given all three or not at all; an offset alone is refused.
  EXPECT_LT(reload->BeginReload(node, 2, &o, nullptr, nullptr), 0);
  EXPECT_NE(testkit::ServerErrorText(reload, IID_ISimcaReload).find("together"), std::string::npos);
  // With no projection arrays the start would be valid, so the class variable is the only thing
  // left to refuse.
  EXPECT_LT(reload->BeginReload(node, 3, nullptr, nullptr, nullptr), 0);
  EXPECT_NE(testkit::ServerErrorText(reload, IID_ISimcaReload).find("class variable 3"), std::string::npos);
  SafeArrayDestroy(o);
  refused("a refused start");
}

TEST_F(SimcaReloadTest, StoredArraysOfAnotherShapeOrWithMissingValuesAreRefused) {
  ASSERT_EQ(run->RunNode(PushRun(SCALING_AUTOSCALE, 5, SCOPE_LOCAL), 2, 0), S_OK);
  const Eigen::MatrixXd u = Matrix(run, SIMCA_ITEM_U, 1), s = Matrix(run, SIMCA_ITEM_S, 1),
                        v = Matrix(run, SIMCA_ITEM_LOADINGS, 1);
  const Eigen::MatrixXd o = Vector(run, 1, SIMCA_VEC_OFFSET), f = Vector(run, 1, SIMCA_VEC_FACTOR);
  // Copies, so that the sound f and v remain for the cases that break something else.
  Eigen::MatrixXd zero = f, missing = v;
  zero(3) = 0;
  // 1e38 is the missing-value mark, an ordinary finite float that a check for NaN would not find.
  missing(2, 1) = 1e38;
  struct Case {
    const char* why;
    // The order matters, as the cases are filled by position: u, s, v, then offset and factor, as
    // LoadClass takes them. Each case departs from the sound set in one place.
    Eigen::MatrixXd u, s, v, o, f;
    ULONG factors, chosen;
    float variance;
    const char* text;
  } cases[] = {
      {"U short of a row", u.topRows(58), s, v, o, f, 5, 2, 700, "stored U"},
      {"V missing a value", u, s, missing, o, f, 5, 2, 700, "missing values"},
      {"a zero divisor", u, s, v, o, zero, 5, 2, 700, "divides by 0"},
      {"another F", u, s, v, o, f, 4, 2, 700, "the run has 5"},
      {"a chosen count of 0", u, s, v, o, f, 5, 0, 700, "outside 1 to 5"},
      {"a negative variance", u, s, v, o, f, 5, 2, -1, "not a variance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A refused class ends the reload, so without a fresh start each later case would fail for
    // want of one and never reach its own check.
    ASSERT_EQ(Begin(SCALING_AUTOSCALE, SCOPE_LOCAL, false), S_OK);
    SAFEARRAY *au = Array(c.u), *as = Array(c.s), *av = Array(c.v), *ao = Array(c.o), *af = Array(c.f);
    // The size stays at 59, the true count of the first class, so a U of 58 rows is caught by its
    // shape and not by the stated size.
    EXPECT_LT(reload->LoadClass(1, &au, &as, &av, &ao, &af, c.factors, 59, c.chosen, c.variance), 0);
    const std::string said = testkit::ServerErrorText(reload, IID_ISimcaReload);
    EXPECT_NE(said.find(c.text), std::string::npos) << said;
    for (SAFEARRAY* a : {au, as, av, ao, af}) SafeArrayDestroy(a);
  }
}

}  // namespace
