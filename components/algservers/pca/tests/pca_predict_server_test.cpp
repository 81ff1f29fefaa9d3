// The PCA prediction server through its class id: a model made from a run of two thirds of wine
// predicts its own training rows as the run answered them, and the held-out rows as the model's
// stores and the diagnostic formulas written out here give; an additive adjustment undoes a
// shifted instrument; a model or data that do not fit are refused.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "testing/pca_test_data.h"
#include "interfaces/algservers/pca.h"
#include "shared/model_pca.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// The training run extracts this many factors and the model stores them. The refusal text "has 5
// factors" in the last test spells the number out, so both change together.
constexpr Eigen::Index kFactors = 5;

// rows by cols as a (cols, rows) record; a vector as a one-dimensional one.
NVectorFloat* Record(const Eigen::MatrixXd& x) {
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r) b->Set(float(x(r, c)), ULONG(c), ULONG(r));
  return b;
}
NVectorFloat* Vec(const Eigen::VectorXd& v) {
  auto* b = new NVectorFloat(1, ULONG(v.size()));
  for (Eigen::Index i = 0; i < v.size(); ++i) b->Set(float(v(i)), ULONG(i));
  return b;
}
// Rounds to single precision and back. Records hold floats, so an expected value worked out in
// double has to start from the rounded numbers to agree with the server.
Eigen::MatrixXd Floats(const Eigen::MatrixXd& x) { return x.cast<float>().cast<double>(); }

// Splits by position: rows 0, 1, 3, 4, 6 and so on train, and rows 2, 5, 8 and so on are held out.
// The 178 wine rows give 119 and 59.
Eigen::MatrixXd Rows(const Eigen::MatrixXd& x, bool train) {
  Eigen::MatrixXd out(0, x.cols());
  for (Eigen::Index i = 0; i < x.rows(); ++i)
    if ((i % 3 != 2) == train) out.conservativeResize(out.rows() + 1, Eigen::NoChange), out.row(out.rows() - 1) = x.row(i);
  return out;
}

// Divides the largest absolute difference by the largest absolute entry of b: a difference of
// 0.002 against a peak of 40 gives 5e-5. Entries much smaller than the peak are therefore checked
// only loosely. Unequal shapes give 1e300, which fails any bound and keeps Eigen from subtracting
// them; the floor of 1e-300 avoids dividing by zero when b is all zero.
double RelativeError(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  EXPECT_EQ(a.rows(), b.rows());
  EXPECT_EQ(a.cols(), b.cols());
  if (a.rows() != b.rows() || a.cols() != b.cols()) return 1e300;
  return (a - b).cwiseAbs().maxCoeff() / std::max(1e-300, b.cwiseAbs().maxCoeff());
}

// SetUp runs the PCA run server on the training rows and keeps its answers in the fixture.
// PushModel writes those answers into a model node, and a test then calls LoadModel, PredictNode
// and Get in that order. Expected values come from the kept answers or from formulas written out
// in the test.
class PcaPredictServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    server = static_cast<IUPCAPredict*>(GetCOMInterface(CLSID_PcaPredict, IID_IUPCAPredict, false));
    ASSERT_NE(server, nullptr);
    const Eigen::MatrixXd x = pcatest::Wine();
    train = Rows(x, true), test = Rows(x, false);
    // This stays the last step: a fatal assertion inside RunTraining returns only from that
    // method, and googletest then skips the test body.
    RunTraining();
  }
  // Runs even when SetUp stopped early, hence the null checks. The loop needs none, since roots
  // fills only after sv was obtained. Nodes are deleted while sv is still held.
  void TearDown() override {
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (run) run->Release();
    if (server) server->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // With options it answers the options node, which RunNode takes; without them it answers the
  // subset node, which PredictNode takes. The root is noted so that TearDown deletes the tree.
  STOR_VANE_ID PushData(const Eigen::MatrixXd& x, RunOptionsPCA* options = nullptr) {
    RunTree t = PushRunTree(sv, Record(x), nullptr, nullptr, nullptr, ExclusionMarks(ULONG(x.cols()), {}), options);
    roots.push_back(t.root);
    return options ? t.options : t.subset;
  }

  // An autoscaled run of the training rows with Q limits; its answers are what a model keeps.
  void RunTraining() {
    run = static_cast<IPcaRun*>(GetCOMInterface(CLSID_PcaRun, IID_IPcaRun, false));
    ASSERT_NE(run, nullptr);
    auto* o = new RunOptionsPCA;
    o->Init(SCALING_AUTOSCALE, kFactors, 0.95f, VALIDATING_NONE, 0, ROTATING_NONE, 0, RunOptionsPCA::kExtensionMarker,
            1, 1);
    ASSERT_EQ(run->RunNode(PushData(train, o), 0), S_OK);
    ASSERT_EQ(run->GetOptimalFactors(&best), S_OK);
    scores = RunMatrix(PCA_MAT_SCORES, 0), loadings = RunMatrix(PCA_MAT_LOADINGS, 0);
    eigen = RunMatrix(PCA_MAT_EIGENVALUES, 0), theta = RunMatrix(PCA_MAT_THETA, 0);
    offset = RunVector(PCA_VEC_OFFSET), factor = RunVector(PCA_VEC_FACTOR);
    // s0(k) = sqrt(RSS(k) / ((m - k)(n - k))): with more samples than variables centring costs
    // no factor.
    const Eigen::MatrixXd rss = RunMatrix(PCA_MAT_ERROR, 0);
    const double n = double(train.rows()), m = 13;
    sZero.resize(kFactors);
    // Row k - 1 of the error matrix belongs to k factors. With n = 119 and m = 13, one factor
    // divides RSS by 12 * 118 = 1416.
    for (Eigen::Index k = 1; k <= kFactors; ++k) sZero(k - 1) = std::sqrt(rss(k - 1, 0) / ((m - k) * (n - k)));
    // PushModel stores these as floats, so the formulas in the tests must use the same rounded
    // values.
    sZero = Floats(sZero);
  }
  // Copies the server's array into a matrix and destroys it, as the caller owns it. EXPECT is used
  // because a fatal ASSERT cannot stand in a function that returns a value.
  Eigen::MatrixXd RunMatrix(BYTE which, BYTE k) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetResultMatrix(which, k, &cols, &rows, &a), S_OK) << int(which);
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  // Reads the 13 values as one column and turns them into a row, the form that the rowwise
  // arithmetic in the tests needs.
  Eigen::RowVectorXd RunVector(BYTE which) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetResultVector(which, &a), S_OK);
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, 1, 13, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m.col(0).transpose();
  }

  // What a test may vary in the pushed model. The defaults give a complete model without
  // adjustment samples, so PushModel({}) is the plain case.
  struct ModelShape {
    bool theta = true;
    ULONG xTotal = 13;
    // Rows kept as adjustment samples; left empty, the model gets no such member at all.
    Eigen::MatrixXd spectra;
    bool missingLoading = false;
  };
  STOR_VANE_ID PushModel(const ModelShape& shape) {
    auto* m = new ModelPCA("Wine:PCA1");
    m->SetFromAlgResult(true);
    m->SetModelVersion(500);
    m->SetNumSamples(ULONG(train.rows()));
    m->SetXVarsTotal(shape.xTotal);
    m->SetXVarsIncl(13);
    m->SetScaling(SCALING_AUTOSCALE);
    m->SetComponentTotal(ULONG(kFactors));
    m->SetOptimalFactor(best);
    m->SetProbability(0.95f);
    Eigen::MatrixXd v = loadings;
    // 1e38 marks a missing value; here it falls on the fifth variable of the second factor.
    if (shape.missingLoading) v(4, 1) = 1e38;
    m->SetMember(kPcaOffset, Vec(offset.transpose()));
    m->SetMember(kPcaFactor, Vec(factor.transpose()));
    m->SetMember(kPcaScores, Record(scores));
    m->SetMember(kPcaV, Record(v));
    m->SetMember(kPcaS, Record(eigen));
    m->SetMember(kPcaSZero, Vec(sZero));
    if (shape.theta) m->SetMember(kPcaThetaForQcrit, Record(theta));
    if (shape.spectra.size()) m->SetMember(kPcaAdjustSpectra, Record(shape.spectra));
    const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
    roots.push_back(root);
    return AddNode(sv, root, 9, m);
  }
  // Answers an empty matrix when the server refuses, without failing the test, so that a test can
  // check for size 0 and then read the error text.
  Eigen::MatrixXd Get(BYTE which, BYTE k = 0) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    if (FAILED(server->GetPredictMatrix(which, k, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }

  IShareData* sv = nullptr;
  IUPCAPredict* server = nullptr;
  IPcaRun* run = nullptr;
  std::vector<STOR_VANE_ID> roots;
  Eigen::MatrixXd train, test, scores, loadings, eigen, theta;
  Eigen::RowVectorXd offset, factor;
  Eigen::VectorXd sZero;
  BYTE best = 0;
};

TEST_F(PcaPredictServerTest, TheTrainingRowsComeBackAsTheRunAnsweredThem) {
  ASSERT_EQ(server->LoadModel(PushModel({}), 0, 0, 1e-4f, 0, nullptr, 0), S_OK);
  ASSERT_EQ(server->PredictNode(PushData(train), 0.95f, 0.0f), S_OK);
  EXPECT_LT(pcatest::SignedColumnError(Get(PCA_PDT_SCORES), scores), 1e-5);
  // A count of 0 asks for the optimal number of factors, which PushModel copied from the run, so
  // both servers should settle on the same k.
  for (BYTE k : {BYTE(0), BYTE(1), BYTE(3)}) {
    const Eigen::MatrixXd mine = Get(PCA_PDT_DIAGNOSTICS, k), theirs = RunMatrix(PCA_MAT_DIAGNOSTICS, k);
    ASSERT_EQ(mine.rows(), train.rows());
    for (int c : {0, 1, 2, 4}) EXPECT_LT(RelativeError(mine.col(c), theirs.col(c)), 1e-4) << int(k) << " column " << c;
    // Column 3 holds values between 0 and 1, so an absolute bound is used instead of one relative
    // to the peak.
    EXPECT_LT((mine.col(3) - theirs.col(3)).cwiseAbs().maxCoeff(), 1e-4) << int(k);
    // The run answers its thresholds as a column and the prediction server as a row, hence the
    // transpose.
    EXPECT_LT(RelativeError(Get(PCA_PDT_THRESHOLDS, k), RunMatrix(PCA_MAT_THRESHOLDS, k).transpose()), 1e-4) << int(k);
  }
  EXPECT_GT(Get(PCA_PDT_THRESHOLDS)(0, 4), 0) << "the model holds theta: a Q limit";
}

TEST_F(PcaPredictServerTest, HeldOutRowsFollowTheModelsStoresAndTheDiagnosticFormulas) {
  ASSERT_EQ(server->LoadModel(PushModel({}), 0, 0, 1e-4f, 0, nullptr, 0), S_OK);
  ASSERT_EQ(server->PredictNode(PushData(test), 0.95f, 0.0f), S_OK);
  // The model's stores as single-precision values, written out.
  const Eigen::MatrixXd v = Floats(loadings), x = (Floats(test).rowwise() - Floats(offset).row(0)).array().rowwise() /
                                                      Floats(factor).row(0).array();
  // The loadings are used as rounded by the store, so the expected scores carry the same rounding
  // as the server's.
  const Eigen::MatrixXd t = x * v;
  EXPECT_LT(RelativeError(Get(PCA_PDT_SCORES), t), 1e-5);
  EXPECT_LT(RelativeError(Get(PCA_PDT_PREPROCESSED_X), x), 1e-6);
  const double n = double(train.rows()), m = 13;
  for (BYTE count : {BYTE(2), BYTE(4)}) {
    const Eigen::Index k = count;
    // No degree of freedom is taken off for centring, as n > m: with 119 rows and k = 2, d is 117.
    const double s0 = sZero(k - 1), d = n - double(k);
    Eigen::MatrixXd expected(test.rows(), 5), augmented(test.rows(), 1);
    for (Eigen::Index i = 0; i < test.rows(); ++i) {
      double t2 = 0, q = 0;
      // An eigenvalue divided by n - 1 is the variance of that score column, so T2 sums squared
      // scores in units of their variance.
      for (Eigen::Index a = 0; a < k; ++a) t2 += t(i, a) * t(i, a) / (Floats(eigen)(a, 0) / (n - 1));
      for (Eigen::Index j = 0; j < 13; ++j) {
        double e = x(i, j);
        for (Eigen::Index a = 0; a < k; ++a) e -= t(i, a) * v(j, a);
        q += e * e;
      }
      const double s = std::sqrt(q / (m - double(k)));
      // For k = 2, q = 0.99 gives s = sqrt(0.99 / 11) = 0.3; with s0 = 0.3 the F ratio is then 119
      // / 117, about 1.017. The fourth entry is left at 0 because the comparison skips column 3,
      // which is checked only for its range.
      expected.row(i) << t2, s, s * s * n / (d * s0 * s0), 0, q;
      // The augmented residual adds a leverage term to s. With s = s0 = 0.3, T2 = 5.9 and n = 119
      // it is sqrt(0.09 + 0.0045), about 0.307.
      augmented(i, 0) = std::sqrt(s * s + s0 * s0 * t2 / (n - 1));
    }
    const Eigen::MatrixXd got = Get(PCA_PDT_DIAGNOSTICS, count);
    for (int c : {0, 1, 2, 4}) EXPECT_LT(RelativeError(got.col(c), expected.col(c)), 1e-4) << int(count) << " column " << c;
    EXPECT_TRUE(((got.col(3).array() >= 0) && (got.col(3).array() <= 1)).all());
    // A last argument of 1 instead of 0 turns column 1 into the augmented residual. It is an input
    // of the prediction, so the rows must be predicted again.
    ASSERT_EQ(server->PredictNode(PushData(test), 0.95f, 1.0f), S_OK);
    EXPECT_LT(RelativeError(Get(PCA_PDT_DIAGNOSTICS, count).col(1), augmented), 1e-4);
    // Puts the plain residuals back, since the next count reads its diagnostics before predicting
    // again.
    ASSERT_EQ(server->PredictNode(PushData(test), 0.95f, 0.0f), S_OK);
  }
}

TEST_F(PcaPredictServerTest, ScoreSummariesAndContributionsAddUp) {
  ASSERT_EQ(server->LoadModel(PushModel({}), 0, 0, 1e-4f, 0, nullptr, 0), S_OK);
  ASSERT_EQ(server->PredictNode(PushData(test), 0.95f, 0.0f), S_OK);
  // The summaries describe the training scores kept in the model, not those of the rows just
  // predicted.
  const Eigen::MatrixXd t = Floats(scores);
  Eigen::MatrixXd range(2, kFactors), stats(2, kFactors);
  for (Eigen::Index a = 0; a < kFactors; ++a) {
    double lo = t(0, a), hi = t(0, a), sum = 0, ss = 0;
    for (Eigen::Index i = 0; i < t.rows(); ++i) lo = std::min(lo, t(i, a)), hi = std::max(hi, t(i, a)), sum += t(i, a);
    const double mean = sum / double(t.rows());
    for (Eigen::Index i = 0; i < t.rows(); ++i) ss += (t(i, a) - mean) * (t(i, a) - mean);
    range.col(a) << lo, hi;
    stats.col(a) << mean, std::sqrt(ss / double(t.rows() - 1));
  }
  EXPECT_LT(RelativeError(Get(PCA_PDT_SCORE_RANGE), range), 1e-6);
  EXPECT_LT((Get(PCA_PDT_SCORE_STATS) - stats).cwiseAbs().maxCoeff(), 1e-5);
  for (BYTE k : {BYTE(1), BYTE(3)}) {
    const Eigen::MatrixXd diag = Get(PCA_PDT_DIAGNOSTICS, k), errors = Get(PCA_PDT_ERROR_CONTRIBUTION, k);
    EXPECT_TRUE((errors.array() >= 0).all());
    // Summed over the variables, the error contributions of a sample give its Q, and the score
    // contributions give its T2.
    EXPECT_LT(RelativeError(errors.rowwise().sum(), diag.col(4)), 1e-4);
    EXPECT_LT(RelativeError(Get(PCA_PDT_SCORE_CONTRIBUTION, k).rowwise().sum(), diag.col(0)), 1e-4);
    EXPECT_LT(RelativeError(Get(PCA_PDT_RESIDUALS, k) + Get(PCA_PDT_RECONSTRUCTED, k), Get(PCA_PDT_PREPROCESSED_X)), 1e-5);
  }
  const Eigen::MatrixXd x = Get(PCA_PDT_PREPROCESSED_X);
  // Here the number picks a single factor, not a count of factors: 2 means each preprocessed value
  // times its loading on the second factor alone.
  EXPECT_LT(RelativeError(Get(PCA_PDT_FACTOR_CONTRIBUTION, 2), x.array().rowwise() * Floats(loadings).col(1).transpose().array()), 1e-5);
}

TEST_F(PcaPredictServerTest, AnAdditiveAdjustmentFromSixTransferRowsUndoesAShiftedInstrument) {
  Eigen::RowVectorXd bias(13);
  // The shift grows along the columns, from 5% of the offset in the first to 65% in the
  // thirteenth, so no common constant could undo it.
  for (Eigen::Index j = 0; j < 13; ++j) bias(j) = 0.05 * double(j + 1) * offset(j);
  ModelShape shape;
  shape.spectra = train.topRows(6);
  ASSERT_EQ(server->LoadModel(PushModel(shape), 0, 0, 1e-4f, 0, nullptr, 0), S_OK);
  // Without an adjustment type the stored samples play no part, so these scores serve as the
  // reference for the adjusted ones.
  ASSERT_EQ(server->PredictNode(PushData(train), 0.95f, 0.0f), S_OK);
  const Eigen::MatrixXd unshifted = Get(PCA_PDT_SCORES);
  EXPECT_EQ(Get(PCA_PDT_ADJUSTED_X).size(), 0) << "no adjustment asked";
  const Eigen::MatrixXd shifted = train.rowwise() + bias;
  ASSERT_EQ(server->PredictNode(PushData(shifted), 0.95f, 0.0f), S_OK);
  EXPECT_GT(RelativeError(Get(PCA_PDT_SCORES), unshifted), 1e-2) << "the shift alone moves the scores";

  ULONG cols = 0, rows = 0;
  // The same six samples that the model keeps, as the shifted instrument reads them. Each pair
  // differs by exactly the bias, which is what an additive adjustment can recover.
  SAFEARRAY* block = MatrixToSafeArray(shifted.topRows(6), &cols, &rows);
  ASSERT_EQ(server->LoadModel(PushModel(shape), MvADJUST_ADDITIVE, 0, 1e-4f, 6, &block, 0), S_OK);
  SafeArrayDestroy(block);
  ASSERT_EQ(server->PredictNode(PushData(shifted), 0.95f, 0.0f), S_OK);
  EXPECT_LT(RelativeError(Get(PCA_PDT_SCORES), unshifted), 1e-4);
  // The adjusted block is the six transfer rows brought back to the model's instrument, so it must
  // equal the training rows as floats.
  EXPECT_LT(RelativeError(Get(PCA_PDT_ADJUSTED_X), Floats(train.topRows(6))), 1e-5);
}

TEST_F(PcaPredictServerTest, ModelsAndDataThatDoNotFitAreRefused) {
  // Must come before any LoadModel call in this test, as it relies on the server holding no model.
  EXPECT_LT(server->PredictNode(PushData(test), 0.95f, 0.0f), 0) << "no model was loaded";
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUPCAPredict).find("No PCA model"), std::string::npos);
  // A node holding another record.
  const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
  roots.push_back(root);
  EXPECT_LT(server->LoadModel(AddNode(sv, root, 9, new NVectorFloat(1, 3)), 0, 0, 1e-4f, 0, nullptr, 0), 0);
  // The small "no" tells this refusal of a node from the "No PCA model" of a prediction without a
  // model.
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUPCAPredict).find("no PCA model"), std::string::npos);
  ModelShape broken;
  broken.missingLoading = true;
  EXPECT_LT(server->LoadModel(PushModel(broken), 0, 0, 1e-4f, 0, nullptr, 0), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUPCAPredict).find("missing value"), std::string::npos);
  // Adjustment asked of a model that keeps no adjustment samples.
  ULONG cols = 0, rows = 0;
  SAFEARRAY* block = MatrixToSafeArray(test.topRows(6), &cols, &rows);
  EXPECT_LT(server->LoadModel(PushModel({}), MvADJUST_ADDITIVE, 0, 1e-4f, 6, &block, 0), 0);
  SafeArrayDestroy(block);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUPCAPredict).find("no adjustment samples"), std::string::npos);

  // A good model is loaded first, so that the refusals below can come only from the data or the
  // request.
  ASSERT_EQ(server->LoadModel(PushModel({}), 0, 0, 1e-4f, 0, nullptr, 0), S_OK);
  EXPECT_LT(server->PredictNode(PushData(test.leftCols(12)), 0.95f, 0.0f), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUPCAPredict).find("12 X variables"), std::string::npos);
  Eigen::MatrixXd gap = test;
  gap(3, 5) = 1e38;
  EXPECT_LT(server->PredictNode(PushData(gap), 0.95f, 0.0f), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUPCAPredict).find("missing value in a model column"), std::string::npos);
  // A prediction has to succeed here; otherwise the next requests would fail for want of results
  // and not for their factor count or matrix number.
  ASSERT_EQ(server->PredictNode(PushData(test), 0.95f, 0.0f), S_OK);
  EXPECT_EQ(Get(PCA_PDT_DIAGNOSTICS, BYTE(kFactors + 1)).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUPCAPredict).find("has 5 factors"), std::string::npos);
  EXPECT_EQ(Get(8).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUPCAPredict).find("no matrix 8"), std::string::npos);

  // Without theta the Q limit is 0.
  ModelShape noTheta;
  noTheta.theta = false;
  ASSERT_EQ(server->LoadModel(PushModel(noTheta), 0, 0, 1e-4f, 0, nullptr, 0), S_OK);
  ASSERT_EQ(server->PredictNode(PushData(test), 0.95f, 0.0f), S_OK);
  EXPECT_EQ(Get(PCA_PDT_THRESHOLDS)(0, 4), 0.0);
}

}  // namespace
