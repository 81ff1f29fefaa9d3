// The PLS-DA servers through their class ids: each class is the PLS run of its 0/1 column; well
// separated classes are each sample's best and fill a diagonal table; a model made from the
// run's items predicts the training set with the run's tables and counts values it lacks as
// unmodelled; a reload from the run's arrays answers as the run; refusals declare their texts.
#include <gtest/gtest.h>

#include <random>

#include <Eigen/Dense>

#include "components/algservers/pls/plsda_classes.h"
#include "components/algservers/regression/tests/regression_predict_fixture.h"
#include "testing/regression_test_data.h"
#include "interfaces/algservers/pls.h"
#include "shared/n_string.h"

namespace {

using regtest::Fetch;
using regtest::Relative;

// Fixes the arguments the tests do not vary: the validation parameter 1 and the OSC tolerance
// 1e-3. By default osc is 0, which means no orthogonal correction. The object is returned as a raw
// pointer for the caller to place in a run tree.
template <class Options>
Options* MakeOptions(SCALING scaling, uint32_t factors, VALIDATING validation, float p = 0.95f, uint32_t osc = 0) {
  auto* o = new Options;
  o->Init(scaling, factors, p, validation, 1, osc, 1e-3f);
  return o;
}

// Three classes of ten samples (in turn 1, 2, 3), each with a band of its own over a shared
// baseline, and seeded noise.
void Separated(Eigen::MatrixXd& x, Eigen::VectorXd& cls) {
  // The fixed seed gives the same noise on each call, so tests that call this separately work on
  // the same data.
  std::mt19937 gen(11);
  std::normal_distribution<double> noise(0.0, 1.0);
  x.resize(30, 50);
  cls.resize(30);
  for (Eigen::Index i = 0; i < 30; ++i) {
    cls(i) = double(i % 3 + 1);
    // The band centres are 0.2, 0.5 and 0.8 on an axis from 0 to 1. With a width of 0.06
    // neighbours lie five widths apart, so one band has practically died out at the centre of the
    // next, and the noise of 0.01 cannot mix the classes.
    const double centre = 0.2 + 0.3 * double(i % 3);
    for (Eigen::Index j = 0; j < 50; ++j) {
      const double w = double(j) / 49.0;
      x(i, j) = 0.3 + 0.2 * w + std::exp(-0.5 * std::pow((w - centre) / 0.06, 2)) + 0.01 * noise(gen);
    }
  }
  // Rounds the values to ones that single precision holds exactly, so passing them through floats
  // later changes nothing.
  x = x.cast<float>().cast<double>();
}

// Keeps one PLS-DA run server per test and turns its COM calls into Eigen matrices. The helpers
// read through the member run, so whichever server it points to is the one they ask.
class PlsDaServerTest : public regtest::RegressionServerTest {
 protected:
  void SetUp() override {
    RegressionServerTest::SetUp();
    run = static_cast<IUPLSDARun*>(GetCOMInterface(CLSID_PLSDARun, IID_IUPLSDARun, false));
    ASSERT_NE(run, nullptr);
  }
  // The null check is needed because GoogleTest calls TearDown even when the assertion in SetUp
  // has failed. The server is released before the base fixture is taken down.
  void TearDown() override {
    if (run) run->Release();
    RegressionServerTest::TearDown();
  }
  // The tree of x with class block c (samples by class variables); the options node, or the
  // subset node without options.
  STOR_VANE_ID PushClasses(const Eigen::MatrixXd& x, const Eigen::MatrixXd& c, TagRef* options) {
    // An empty c leaves out the class block, which is how the prediction tests push samples whose
    // classes are given separately.
    RunTree t = PushRunTree(sv, regtest::Block(x), c.size() ? regtest::Block(c) : nullptr, nullptr, nullptr,
                            ExclusionMarks(ULONG(x.cols()), {}), options);
    // The root is noted in the fixture's list because the caller gets just the options or subset
    // node back.
    roots.push_back(t.root);
    return options ? t.options : t.subset;
  }
  Eigen::MatrixXd Item(BYTE which, ULONG cls, BYTE k) { return Fetch(run, &IUPLSDARun::GetResultMatrix, which, cls, k); }
  // A template because the run and the predict server both offer GetClassTable. A refused call
  // gives an empty matrix without failing the test, so a test can check for size 0 and then read
  // the error text.
  template <class Server>
  Eigen::MatrixXd Table(Server* server, BYTE which, const Eigen::VectorXd& factors) {
    SAFEARRAY* f = regtest::Array(factors);
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    const HRESULT hr = server->GetClassTable(which, f, &cols, &rows, &a);
    // Freed before the result is looked at, so the refused path does not leak the array.
    SafeArrayDestroy(f);
    if (FAILED(hr)) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  Eigen::VectorXd Vector(BYTE which, bool yBlock) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetScalingVector(which, yBlock ? VARIANT_TRUE : VARIANT_FALSE, &a), S_OK);
    Eigen::MatrixXd m;
    std::string error;
    // The vector is read as one column whose length comes from the array's own bound; a null array
    // counts as length 0.
    EXPECT_EQ(SafeArrayToMatrix(a, 1, a ? ULONG(a->rgsabound[0].cElements) : 0, m, error), S_OK) << error;
    if (a) SafeArrayDestroy(a);
    return m.col(0);
  }
  // Gives the chosen factor count of each class, in the order of the ascending class values.
  Eigen::VectorXd Optima() {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetOptimalFactors(&a), S_OK);
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, 1, a ? ULONG(a->rgsabound[0].cElements) : 0, m, error), S_OK) << error;
    if (a) SafeArrayDestroy(a);
    return m.col(0);
  }
  // The stored model a driver makes from the run's items, classes named CS<value>.
  ModelFBReg* ModelOfRun(const Eigen::VectorXd& values, ULONG samples) {
    regtest::ModelParts parts;
    parts.algo = kAlgoPLSDA;
    parts.samples = samples;
    parts.xMeans = Vector(PLS_VEC_MEANS, false);
    parts.xNorms = Vector(PLS_VEC_NORMS, false);
    parts.yMeans = Vector(PLS_VEC_MEANS, true);
    parts.yNorms = Vector(PLS_VEC_NORMS, true);
    const Eigen::VectorXd best = Optima();
    for (ULONG c = 0; c < ULONG(values.size()); ++c)
      parts.ys.push_back({Item(PLS_MAT_V, c, 0), Item(PLS_MAT_S, c, 0), Item(PLS_MAT_UY, c, 0),
                          Item(PLS_MAT_SCORES, c, 0), Item(PLS_MAT_ERRORS, c, 0),
                          Item(PLS_MAT_RES_SUM_SQUARES, c, 0), unsigned(best(c))});
    ModelFBReg* m = regtest::BuildModel(parts);
    auto* names = new NStringChar(1, ULONG(values.size()));
    // The class value travels in the name: class 2 becomes CS2, and loading a model fails when a
    // name holds no value.
    for (ULONG c = 0; c < ULONG(values.size()); ++c) names->Set(("CS" + std::to_string(int(values(c)))).c_str(), c);
    m->SetYNames(names);
    return m;
  }
  // The caller owns the returned reference and releases it; the tests check it for null first.
  IUPLSDAPredict* PredictServer() {
    return static_cast<IUPLSDAPredict*>(GetCOMInterface(CLSID_PLSDAPredict, IID_IUPLSDAPredict, false));
  }

  IUPLSDARun* run = nullptr;
};

TEST_F(PlsDaServerTest, EachClassIsThePlsRunOfItsZeroOneColumn) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(30, 50, x, y);
  x = x.cast<float>().cast<double>();
  // Classes 2, 5 and 7 by the terciles of y, with a second class variable before the chosen one.
  Eigen::VectorXd sorted = y;
  std::sort(sorted.data(), sorted.data() + sorted.size());
  Eigen::MatrixXd c(30, 2), dummy(30, 3);
  for (Eigen::Index i = 0; i < 30; ++i) {
    // The limits are the 11th and 21st smallest y, so without ties each class gets ten of the
    // thirty samples.
    const int t = y(i) < sorted(10) ? 0 : y(i) < sorted(20) ? 1 : 2;
    // This first variable is constant. Coding it by mistake would be refused for having a single
    // class, so a successful run shows that the second one was taken.
    c(i, 0) = 1;
    c(i, 1) = t == 0 ? 2 : t == 1 ? 5 : 7;
    // The columns follow the classes 2, 5 and 7 in ascending order, so column k lines up with
    // class index k of the PLS-DA run.
    for (int k = 0; k < 3; ++k) dummy(i, k) = k == t ? 1 : 0;
  }
  struct Setting {
    SCALING scaling;
    VALIDATING validation;
  } settings[] = {{SCALING_MEAN_CENTER, VALIDATING_CROSS}, {SCALING_AUTOSCALE, VALIDATING_NONE}};
  auto* pls = static_cast<IUPLSRun*>(GetCOMInterface(CLSID_PLSRun, IID_IUPLSRun, false));
  ASSERT_NE(pls, nullptr);
  for (const Setting& s : settings) {
    // Class variables are numbered from one, so 2 selects the second column of c.
    ASSERT_EQ(run->RunNode(PushClasses(x, c, MakeOptions<RunOptionsPLSDA>(s.scaling, 6, s.validation)), 2, 0), S_OK)
        << testkit::ServerErrorText(run, IID_IUPLSDARun);
    ASSERT_EQ(pls->RunNode(Push(x, dummy, MakeOptions<RunOptionsPLS>(s.scaling, 6, s.validation)), 0), S_OK);
    SAFEARRAY* a = nullptr;
    ASSERT_EQ(pls->GetOptimalFactors(&a), S_OK);
    Eigen::MatrixXd plsBest;
    std::string error;
    ASSERT_EQ(SafeArrayToMatrix(a, 1, 3, plsBest, error), S_OK);
    SafeArrayDestroy(a);
    // The optimum is chosen for each class on its own, just as PLS chooses it for each response.
    EXPECT_EQ(Optima(), plsBest.col(0));
    for (ULONG k = 0; k < 3; ++k) {
      for (BYTE item : {PLS_MAT_ERRORS, PLS_MAT_EIGENVALUES, PLS_MAT_V, PLS_MAT_OUTLIER_DIAGNOSTICS})
        EXPECT_LE(Relative(Item(item, k, 0), Fetch(pls, &IUPLSRun::GetResultMatrix, item, k, 0)), 1e-12)
            << int(item);
      // The items above are read once per class, but these two depend on the factor count and are
      // compared at each of the six.
      for (BYTE f = 1; f <= 6; ++f) {
        EXPECT_LE(Relative(Item(PLS_MAT_REGRESSION, k, f), Fetch(pls, &IUPLSRun::GetResultMatrix, PLS_MAT_REGRESSION, k, f)),
                  1e-12);
        EXPECT_LE(Relative(Item(PLS_MAT_Y_FIT, k, f), Fetch(pls, &IUPLSRun::GetResultMatrix, PLS_MAT_Y_FIT, k, f)), 1e-12);
      }
    }
  }
  pls->Release();
}

TEST_F(PlsDaServerTest, SeparatedClassesAreEachSamplesBestAndPredictTheirOwnTables) {
  Eigen::MatrixXd x;
  Eigen::VectorXd cls;
  Separated(x, cls);
  ASSERT_EQ(run->RunNode(PushClasses(x, cls, MakeOptions<RunOptionsPLSDA>(SCALING_MEAN_CENTER, 5, VALIDATING_NONE)), 1, 0),
            S_OK)
      << testkit::ServerErrorText(run, IID_IUPLSDARun);
  // The dummy Ys' own offsets: the share of each class.
  EXPECT_LE(Relative(Vector(PLS_VEC_MEANS, true), Eigen::Vector3d::Constant(1.0 / 3)), 1e-7);
  const Eigen::VectorXd chosen = Optima();
  ASSERT_EQ(chosen.size(), 3);
  // A factor count of zero asks for each class's own optimum.
  const Eigen::MatrixXd best = Table(run, PLSDA_TABLE_CLASS_PREDICTED, Eigen::Vector3d::Zero());
  ASSERT_EQ(best.rows(), 30);
  ASSERT_EQ(best.cols(), 2);
  EXPECT_EQ(best.col(0), cls);
  // Zero in the second column means that no other class came into question as next best.
  EXPECT_TRUE((best.col(1).array() == 0).all());
  // One row per actual class and one column per assigned class, with a last column for samples
  // that match no class. Ten samples per class, each assigned rightly, put 10 on the diagonal and
  // 0 in the last column.
  Eigen::MatrixXd diagonal = Eigen::MatrixXd::Zero(3, 4);
  diagonal.leftCols(3).diagonal().setConstant(10);
  EXPECT_EQ(Table(run, PLSDA_TABLE_MISCLASSIFICATION, Eigen::Vector3d::Zero()), diagonal);
  // The optimum asked by count gives the same table.
  EXPECT_EQ(Table(run, PLSDA_TABLE_CLASS_PREDICTED, chosen), best);

  IUPLSDAPredict* p = PredictServer();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->LoadModel(PushModel(ModelOfRun(Eigen::Vector3d(1, 2, 3), 30))), S_OK) << testkit::ServerErrorText(p, IID_IUPLSDAPredict);
  SAFEARRAY* column = regtest::Array(cls);
  // The known classes go in as a separate column, not in the tree, and serve for counting and as
  // measured values.
  ASSERT_EQ(p->PredictNode(PushClasses(x, Eigen::MatrixXd(), nullptr), column, 0.95f), S_OK)
      << testkit::ServerErrorText(p, IID_IUPLSDAPredict);
  SafeArrayDestroy(column);
  EXPECT_EQ(Table(p, PLSDA_PDT_CLASS_PREDICTED, Eigen::Vector3d::Zero()), best);
  // Prediction adds a fourth row for actual values the model does not know. It stays zero here
  // because the model knows 1, 2 and 3.
  Eigen::MatrixXd square = Eigen::MatrixXd::Zero(4, 4);
  square.topRows(3) = diagonal;
  EXPECT_EQ(Table(p, PLSDA_PDT_MISCLASSIFICATION, Eigen::Vector3d::Zero()), square);
  for (ULONG c = 0; c < 3; ++c) {
    const BYTE k = BYTE(chosen(c));
    // Without validation, column 1 of the run's fit holds the fitted values, which predicting the
    // training samples must reproduce.
    EXPECT_LE(Relative(Fetch(p, &IUPLSDAPredict::GetPredictMatrix, 0, c, k).col(0), Item(PLS_MAT_Y_FIT, c, k).col(1)),
              1e-5);
    // The measured values must be the 0/1 column of class c + 1, and the tolerance of 0 demands an
    // exact match.
    EXPECT_LE(Relative(Fetch(p, &IUPLSDAPredict::GetPredictMatrix, 4, c, k).col(0), Eigen::MatrixXd((cls.array() == c + 1).cast<double>())),
              0);
    // The studentized residual of a new sample is another figure; the others are the run's.
    const Eigen::MatrixXd got = Fetch(p, &IUPLSDAPredict::GetPredictMatrix, 2, c, k),
                          want = Item(PLS_MAT_OUTLIER_DIAGNOSTICS, c, k);
    for (Eigen::Index col : {0, 2, 3, 4}) EXPECT_LE(Relative(got.col(col), want.col(col)), 1e-4) << col;
    EXPECT_LE(Relative(Fetch(p, &IUPLSDAPredict::GetPredictMatrix, 1, c, k), Item(PLS_MAT_SCORES, c, 0)), 1e-5);
  }
  EXPECT_EQ(Fetch(p, &IUPLSDAPredict::GetPredictMatrix, 11, 0, 0).rows() > 0, true);

  // Values the model lacks count as unmodelled; a sample without a value is not counted.
  Eigen::VectorXd other = cls;
  other(0) = 9;
  other(1) = plsda::kNoClass;
  column = regtest::Array(other);
  ASSERT_EQ(p->PredictNode(PushClasses(x, Eigen::MatrixXd(), nullptr), column, 0.95f), S_OK);
  SafeArrayDestroy(column);
  Eigen::MatrixXd counted = square;
  counted(0, 0) -= 1;  // sample 0 was class 1, now 9
  // The spectra are unchanged, so sample 0 is still assigned to class 1 and moves from row 0 to
  // the last row within the same column.
  counted(3, 0) += 1;
  counted(1, 1) -= 1;  // sample 1 was class 2, now none
  EXPECT_EQ(Table(p, PLSDA_PDT_MISCLASSIFICATION, Eigen::Vector3d::Zero()), counted);

  // Without a class column nothing is counted and nothing is measured.
  ASSERT_EQ(p->PredictNode(PushClasses(x, Eigen::MatrixXd(), nullptr), nullptr, 0.95f), S_OK);
  // The assignment rests on the predictions alone, so it is the same as with a class column.
  EXPECT_EQ(Table(p, PLSDA_PDT_CLASS_PREDICTED, Eigen::Vector3d::Zero()), best);
  EXPECT_EQ(Table(p, PLSDA_PDT_MISCLASSIFICATION, Eigen::Vector3d::Zero()), Eigen::MatrixXd::Zero(4, 4));
  // The measured column is still delivered, but filled with values at or above the missing mark.
  EXPECT_TRUE((Fetch(p, &IUPLSDAPredict::GetPredictMatrix, 4, 0, 0).col(0).array() >= double(kServerMissing)).all());
  p->Release();
}

TEST_F(PlsDaServerTest, AReloadFromTheRunsArraysAnswersAsTheRun) {
  Eigen::MatrixXd x;
  Eigen::VectorXd cls;
  Separated(x, cls);
  for (uint32_t osc : {0u, 1u}) {
    SCOPED_TRACE(osc);
    // Builds new options at each call, because the calibration and the reload each push a tree of
    // their own.
    auto options = [&] { return MakeOptions<RunOptionsPLSDA>(SCALING_AUTOSCALE, 5, VALIDATING_CROSS, 0.95f, osc); };
    ASSERT_EQ(run->RunNode(PushClasses(x, cls, options()), 1, 0), S_OK);
    const Eigen::VectorXd chosen = Optima();
    const Eigen::MatrixXd best = Table(run, PLSDA_TABLE_CLASS_PREDICTED, chosen);
    const Eigen::MatrixXd counts = Table(run, PLSDA_TABLE_MISCLASSIFICATION, chosen);
    // Everything is copied into matrices while the calibrated server is still the one in run, so
    // the later comparisons do not depend on it.
    std::vector<Eigen::MatrixXd> u, s, v, uy, errors, validated, b, weights, loadings, corrected;
    for (ULONG c = 0; c < 3; ++c) {
      u.push_back(Item(PLS_MAT_U, c, 0));
      s.push_back(Item(PLS_MAT_S, c, 0));
      v.push_back(Item(PLS_MAT_V, c, 0));
      uy.push_back(Item(PLS_MAT_UY, c, 0));
      errors.push_back(Item(PLS_MAT_ERRORS, c, 0));
      validated.push_back(Item(PLS_MAT_VALIDATED_Y, c, 0));
      b.push_back(Item(PLS_MAT_REGRESSION, c, BYTE(chosen(c))));
      // The OSC items exist just for a run with a correction, so they are fetched in the second
      // round alone.
      if (osc) {
        weights.push_back(Item(PLS_MAT_OSC_WEIGHTS, c, 0));
        loadings.push_back(Item(PLS_MAT_OSC_LOADINGS, c, 0));
        corrected.push_back(Item(PLS_MAT_X_OSC, c, 0));
      }
    }
    auto array = [](const Eigen::MatrixXd& m) { return regtest::Array(m); };
    SAFEARRAY* xm = array(Vector(PLS_VEC_MEANS, false));
    SAFEARRAY* xn = array(Vector(PLS_VEC_NORMS, false));
    SAFEARRAY* ym = array(Vector(PLS_VEC_MEANS, true));
    SAFEARRAY* yn = array(Vector(PLS_VEC_NORMS, true));

    // A fresh server object, as the completion of a stored result makes one.
    auto* fresh = static_cast<IUPLSDARun*>(GetCOMInterface(CLSID_PLSDARun, IID_IUPLSDARun, false));
    ASSERT_NE(fresh, nullptr);
    IUPLSDAReload* reload = nullptr;
    ASSERT_EQ(fresh->QueryInterface(IID_IUPLSDAReload, reinterpret_cast<void**>(&reload)), S_OK);
    // The scaling goes in first, together with the same tree and class variable as the
    // calibration, and the classes follow one by one. The arrays are passed by address but stay
    // with the test, which destroys them below.
    ASSERT_EQ(reload->ReloadScaling(PushClasses(x, cls, options()), 1, &xm, &xn, &ym, &yn), S_OK)
        << testkit::ServerErrorText(reload, IID_IUPLSDAReload);
    for (ULONG c = 0; c < 3; ++c) {
      SAFEARRAY *au = array(u[c]), *as = array(s[c]), *av = array(v[c]), *auy = array(uy[c]), *ae = array(errors[c]),
                *ap = array(validated[c]);
      // Without OSC the pointer is null, yet its address is still passed, so ReloadY sees an
      // argument that holds no array.
      SAFEARRAY* aw = osc ? array(weights[c]) : nullptr;
      SAFEARRAY* al = osc ? array(loadings[c]) : nullptr;
      ASSERT_EQ(reload->ReloadY(c, &au, &as, &av, &auy, &ae, nullptr, &aw, &al, BYTE(chosen(c))), S_OK)
          << testkit::ServerErrorText(reload, IID_IUPLSDAReload);
      // The sizes are given as columns before rows: 5 factors by 30 samples.
      ASSERT_EQ(reload->ReloadValidation(c, 5, 30, &ap, nullptr, nullptr), S_OK) << testkit::ServerErrorText(reload, IID_IUPLSDAReload);
      for (SAFEARRAY* a : {au, as, av, auy, ae, ap, aw, al})
        if (a) SafeArrayDestroy(a);
    }
    for (SAFEARRAY* a : {xm, xn, ym, yn}) SafeArrayDestroy(a);
    // Puts the reloaded server into run so that the helpers read from it. From here fresh is the
    // calibrated server, released at the end of the round, while TearDown releases the one now in
    // run.
    std::swap(run, fresh);
    EXPECT_EQ(Optima(), chosen);
    EXPECT_EQ(Table(run, PLSDA_TABLE_CLASS_PREDICTED, chosen), best);
    EXPECT_EQ(Table(run, PLSDA_TABLE_MISCLASSIFICATION, chosen), counts);
    for (ULONG c = 0; c < 3; ++c) {
      EXPECT_LE(Relative(Item(PLS_MAT_REGRESSION, c, BYTE(chosen(c))), b[c]), 1e-5);
      EXPECT_LE(Relative(Item(PLS_MAT_VALIDATED_Y, c, 0), validated[c]), 1e-6);
      if (osc) {
        // The weights cross in single precision, as the regression vectors do.
        EXPECT_LE(Relative(Item(PLS_MAT_X_OSC, c, 0), corrected[c]), 1e-5);
      }
    }
    // QueryInterface added a reference of its own to the reloaded server, so it is given back
    // separately.
    reload->Release();
    fresh->Release();
  }
}

TEST_F(PlsDaServerTest, RefusalsDeclareTheirTexts) {
  Eigen::MatrixXd x;
  Eigen::VectorXd cls;
  Separated(x, cls);
  Eigen::VectorXd zero = cls, single = Eigen::VectorXd::Constant(30, 4);
  zero(4) = 0;
  // Each case spoils one input of an otherwise valid run and names a piece of the text the refusal
  // must declare.
  struct Case {
    Eigen::VectorXd column;
    ULONG classVar;
    bool plsOptions;
    const char* text;
  } cases[] = {{cls, 0, false, "No class variable selected"},
               {cls, 2, false, "class variable 2 was asked"},
               {zero, 1, false, "0 is no class"},
               {single, 1, false, "at least two classes"},
               {cls, 1, true, "not those of a PLS-DA run"}};
  for (const Case& c : cases) {
    // The two option types differ, so one side is cast to their common base to give the
    // conditional a single type.
    TagRef* options = c.plsOptions ? static_cast<TagRef*>(MakeOptions<RunOptionsPLS>(SCALING_MEAN_CENTER, 3, VALIDATING_NONE))
                                   : MakeOptions<RunOptionsPLSDA>(SCALING_MEAN_CENTER, 3, VALIDATING_NONE);
    EXPECT_LT(run->RunNode(PushClasses(x, c.column, options), c.classVar, 0), 0);
    EXPECT_NE(testkit::ServerErrorText(run, IID_IUPLSDARun).find(c.text), std::string::npos) << c.text;
  }
  EXPECT_LT(run->GetOptimalFactors(nullptr), 0);
  // The refusal for the null pointer may have left an error, and the text read below has to belong
  // to the next call.
  testkit::TakeError();
  SAFEARRAY* a = nullptr;
  // The runs tried so far were refused, so the server still has no result to answer from.
  EXPECT_LT(run->GetOptimalFactors(&a), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPLSDARun).find("Nothing has been calibrated"), std::string::npos);

  ASSERT_EQ(run->RunNode(PushClasses(x, cls, MakeOptions<RunOptionsPLSDA>(SCALING_MEAN_CENTER, 3, VALIDATING_NONE)), 1, 0),
            S_OK);
  // Two factor counts for three classes are refused. In the next request the 4 exceeds the three
  // calculated factors, and the text counts classes from one, so it names class 2.
  EXPECT_EQ(Table(run, PLSDA_TABLE_CLASS_PREDICTED, Eigen::Vector2d::Zero()).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPLSDARun).find("not one per class"), std::string::npos);
  EXPECT_EQ(Table(run, PLSDA_TABLE_CLASS_PREDICTED, Eigen::Vector3d(1, 4, 1)).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPLSDARun).find("class 2 lies outside 0..3"), std::string::npos);
  EXPECT_EQ(Table(run, 27, Eigen::Vector3d::Zero()).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUPLSDARun).find("no such class table"), std::string::npos);
  // A refused run keeps the previous one.
  EXPECT_LT(run->RunNode(PushClasses(x, cls, MakeOptions<RunOptionsPLSDA>(SCALING_MEAN_CENTER, 3, VALIDATING_NONE)), 0, 0),
            0);
  testkit::TakeError();
  // The table still comes from the accepted run, whose best classes equal the true ones.
  EXPECT_EQ(Table(run, PLSDA_TABLE_CLASS_PREDICTED, Eigen::Vector3d::Zero()).col(0), cls);

  IUPLSDAPredict* p = PredictServer();
  ASSERT_NE(p, nullptr);
  SAFEARRAY* column = regtest::Array(cls);
  EXPECT_LT(p->PredictNode(PushClasses(x, Eigen::MatrixXd(), nullptr), column, 0.95f), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPLSDAPredict).find("No PLS-DA model is loaded"), std::string::npos);
  ModelFBReg* pls = ModelOfRun(Eigen::Vector3d(1, 2, 3), 30);
  // The parts are those of a valid PLS-DA model, so the changed type alone causes the refusal.
  pls->m_uModelType = kAlgoPLS;
  EXPECT_LT(p->LoadModel(PushModel(pls)), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPLSDAPredict).find("not 12"), std::string::npos);
  // Replaces the names set by ModelOfRun with ones that contain no number, which leaves no class
  // value to read.
  ModelFBReg* unnamed = ModelOfRun(Eigen::Vector3d(1, 2, 3), 30);
  auto* names = new NStringChar(1, 3);
  for (ULONG c = 0; c < 3; ++c) names->Set("Class", c);
  unnamed->SetYNames(names);
  EXPECT_LT(p->LoadModel(PushModel(unnamed)), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPLSDAPredict).find("names no class value for class 1"), std::string::npos);
  ASSERT_EQ(p->LoadModel(PushModel(ModelOfRun(Eigen::Vector3d(1, 2, 3), 30))), S_OK);
  // Loading a model is not enough for a table; a prediction has to follow.
  EXPECT_EQ(Table(p, PLSDA_PDT_CLASS_PREDICTED, Eigen::Vector3d::Zero()).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPLSDAPredict).find("Nothing has been predicted"), std::string::npos);
  // One value short of the 30 samples in the tree, which is refused rather than filled up.
  SAFEARRAY* shortColumn = regtest::Array(cls.head(29));
  EXPECT_LT(p->PredictNode(PushClasses(x, Eigen::MatrixXd(), nullptr), shortColumn, 0.95f), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPLSDAPredict).find("not one value per included sample"), std::string::npos);
  ASSERT_EQ(p->PredictNode(PushClasses(x, Eigen::MatrixXd(), nullptr), column, 0.95f), S_OK);
  EXPECT_EQ(Fetch(p, &IUPLSDAPredict::GetPredictMatrix, 9, 0, 0).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(p, IID_IUPLSDAPredict).find("no such matrix"), std::string::npos);
  // The test owns both arrays. The full column serves a refused and an accepted prediction, so it
  // can be freed only here.
  SafeArrayDestroy(column);
  SafeArrayDestroy(shortColumn);
  p->Release();
}

}  // namespace
