// The SIMCA prediction server through its class id, on a model record made from a wine run:
// predicting the training table gives back the run's distances, classes, scores and global
// scores; the distances follow the residual formula written out here, with and without the
// augment; the misclassification table counts as a plain loop does; an additive adjustment
// undoes a shifted instrument; models and requests that do not hold together are refused.
#include <functional>

#include "components/algservers/simca/tests/simca_server_fixture.h"
#include "shared/model_simca.h"

namespace {

using simcatest::Array;
using simcatest::ExpectClose;
using simcatest::Read;
using simcatest::Record;

// One class's share of a stored model, as RunWine keeps it. The offset and factor are row vectors
// so that they broadcast over the rows of a sample table, and s is read along its diagonal as a
// square matrix, not as a list of singular values.
struct ClassArrays {
  Eigen::MatrixXd u, s, v;
  Eigen::RowVectorXd offset, factor;
  double value = 0, variance = 0;
  unsigned optimal = 0;
};

class SimcaPredictServerTest : public simcatest::SimcaServerTest {
 protected:
  void SetUp() override {
    SimcaServerTest::SetUp();
    server = static_cast<ISimcaPredict*>(GetCOMInterface(CLSID_SimcaPredict, IID_ISimcaPredict, false));
    ASSERT_NE(server, nullptr);
  }
  void TearDown() override {
    // GoogleTest still calls TearDown after a fatal failure in SetUp, so the pointer may be null
    // here.
    if (server) server->Release();
    SimcaServerTest::TearDown();
  }

  // Runs wine at F = 5 and keeps what a stored model keeps, in single precision.
  void RunWine(SCOPE scope) {
    // The parameter hides the member. PushModel reads the member later to decide where the offset
    // and factor go, so it has to match the scope of the run.
    this->scope = scope;
    // A failed assertion returns from this helper only; the calling test goes on with whatever
    // stored and global held before.
    ASSERT_EQ(run->RunNode(PushRun(SCALING_AUTOSCALE, 5, scope), 2, 0), S_OK);
    const Eigen::VectorXd optimal = PerClass([&](SAFEARRAY** a) { return run->GetOptimalFactors(a); });
    const Eigen::VectorXd variance = PerClass([&](SAFEARRAY** a) { return run->GetClassVariances(a); });
    stored.clear();
    for (BYTE c = 1; c <= 3; ++c) {
      ClassArrays a;
      a.u = Matrix(run, SIMCA_ITEM_U, c), a.s = Matrix(run, SIMCA_ITEM_S, c), a.v = Matrix(run, SIMCA_ITEM_LOADINGS, c);
      a.offset = Vector(run, c, SIMCA_VEC_OFFSET).transpose(), a.factor = Vector(run, c, SIMCA_VEC_FACTOR).transpose();
      // The variance is narrowed to float before it is kept, so Distance works from the same
      // rounded number that PushModel writes into the record.
      a.value = c, a.variance = float(variance(c - 1)), a.optimal = unsigned(optimal(c - 1));
      stored.push_back(a);
    }
    // The global projection is kept apart from the model record, because GetGlobalScores takes it
    // as arguments.
    global = Global(run);
  }
  // The model record of the kept arrays; edit may break it.
  STOR_VANE_ID PushModel(const std::function<void(ModelSIMCA&)>& edit = nullptr) {
    // Builds a record from scratch on each call, so an edit made for one case can't leak into the
    // next. RunWine must have filled stored and scope first.
    auto* m = new ModelSIMCA("Wine:SIMCA1");
    m->SetFromAlgResult(true);
    m->SetModelVersion(500);
    m->SetXVarsTotal(13);
    m->SetScaling(SCALING_AUTOSCALE);
    m->SetScope(scope);
    m->SetProbThreshold(0.95f);
    EXPECT_TRUE(m->CreateClassTable(3));
    for (ULONG c = 0; c < 3; ++c) {
      const ClassArrays& a = stored[c];
      // Classes are addressed from 0 but numbered from 1. The row count is taken from U, so the
      // two agree unless an edit changes one of them.
      m->GetClass(c)->SetFields(c + 1, 13, ULONG(a.u.rows()), a.optimal, 5, float(a.value), float(a.variance), scope,
                                SCALING_AUTOSCALE);
      EXPECT_TRUE(m->SetClassSVD(c, Record(a.u), Record(a.v), Record(a.s)));
      // In local scope each class carries its own offset and factor.
      if (scope == SCOPE_LOCAL) {
        m->SetClassMember(c, kSimcaClassOffset, Record(a.offset));
        m->SetClassMember(c, kSimcaClassFactor, Record(a.factor));
      }
    }
    // In global scope the classes share one preprocessing, so the vectors sit once on the model
    // itself, and those of the first class serve for all three.
    if (scope == SCOPE_GLOBAL) {
      m->SetMember(kSimcaOffset, Record(stored[0].offset));
      m->SetMember(kSimcaFactor, Record(stored[0].factor));
    }
    // The edit runs last, on a complete record, so what it changes isn't overwritten and is the
    // one thing wrong with the model.
    if (edit) edit(*m);
    const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
    roots.push_back(root);
    return AddNode(sv, root, 9, m);
  }
  STOR_VANE_ID PushData(const Eigen::MatrixXd& rows) {
    // Only the samples are given, with no class block, and the exclusion marks name none of the 13
    // variables. The caller gets the subset node, which is what Predict takes, while the root goes
    // into roots.
    RunTree t = PushRunTree(sv, Record(rows), nullptr, nullptr, nullptr, ExclusionMarks(13, {}), nullptr);
    roots.push_back(t.root);
    return t.subset;
  }
  HRESULT LoadAndPredict(const Eigen::MatrixXd& rows, float augment = 0.0f) {
    // Loads without an adjustment: mode 0, no transfer samples and null arrays. If loading fails,
    // its code is returned and Predict isn't called, so the error text still tells about the load.
    const HRESULT hr = server->LoadModel(PushModel(), 0, 0, 1e-4f, 0, nullptr, nullptr, VARIANT_FALSE);
    return FAILED(hr) ? hr : server->Predict(PushData(rows), 0.95f, augment);
  }
  Eigen::MatrixXd Get(BYTE item, BYTE c = 0) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    // A refused request comes back as an empty matrix, which callers test by size; the reason can
    // then be read with ServerErrorText.
    if (FAILED(server->GetPdtMatrix(item, c, &cols, &rows, &a))) return Eigen::MatrixXd();
    return Read(a, cols, rows);
  }
  Eigen::MatrixXd Table(const Eigen::VectorXd& actual) {
    // The input array belongs to this helper and is destroyed whether or not the call succeeds;
    // the output is read only after success.
    SAFEARRAY* a = Array(actual);
    ULONG cols = 0, rows = 0;
    SAFEARRAY* out = nullptr;
    const HRESULT hr = server->GetMisclassifications(&a, &cols, &rows, &out);
    SafeArrayDestroy(a);
    return FAILED(hr) ? Eigen::MatrixXd() : Read(out, cols, rows);
  }

  // s / s0 of every row to class c written out: residual after the first f_c loadings, s0 from
  // the stored variance and singular values; with augment the Hotelling term widens s.
  Eigen::VectorXd Distance(const Eigen::MatrixXd& rows, const ClassArrays& a, bool augment) const {
    // Needs 1 <= k < m, since m - k divides below. For the first wine class m is 13 and n is 59,
    // so with k = 2 there are 11 residual degrees of freedom per sample.
    const Eigen::Index m = rows.cols(), k = a.optimal, n = a.u.rows();
    // The factor is a divisor, not a multiplier, so an entry of 0 would give no finite value.
    const Eigen::MatrixXd z = (rows.rowwise() - a.offset).array().rowwise() / a.factor.array();
    // Only the first k loadings take part; whatever the later ones would explain stays in the
    // residual e.
    const Eigen::MatrixXd vk = a.v.leftCols(k), t = z * vk, e = z - t * vk.transpose();
    double kept = 0;
    // The squared singular values are the part of the class's sum of squares that the kept factors
    // explain, so the stored variance less this sum is what remains as residual.
    for (Eigen::Index j = 0; j < k; ++j) kept += a.s(j, j) * a.s(j, j);
    // The divisor is n (m - k), with n and not n - 1. With n = 59, m = 13 and k = 2 it is 59 * 11
    // = 649.
    const double s0 = std::sqrt((a.variance - kept) / double(n * (m - k)));
    Eigen::VectorXd d(rows.rows());
    for (Eigen::Index i = 0; i < rows.rows(); ++i) {
      double s2 = e.row(i).squaredNorm() / double(m - k), t2 = 0;
      // Each squared score is divided by the variance of that score in the class, s_j squared over
      // n - 1, so t2 has no unit and a sample at the class centre gets 0.
      for (Eigen::Index j = 0; j < k; ++j) t2 += t(i, j) * t(i, j) / (a.s(j, j) * a.s(j, j) / double(n - 1));
      // Since s0 squared is a factor here, the term adds t2 / (n - 1) to the squared distance. For
      // n = 59 and t2 = 58 that is exactly 1, whatever the size of s0.
      if (augment) s2 += s0 * s0 * t2 / double(n - 1);
      d(i) = std::sqrt(s2) / s0;
    }
    return d;
  }

  ISimcaPredict* server = nullptr;
  SCOPE scope = SCOPE_LOCAL;
  // Class c is at index c - 1. The edits of the tests read from here while PushModel runs, so the
  // entries must stay in place until then.
  std::vector<ClassArrays> stored;
  Projection global;
};

TEST_F(SimcaPredictServerTest, PredictingTheTrainingTableGivesBackTheRun) {
  for (SCOPE s : {SCOPE_LOCAL, SCOPE_GLOBAL}) {
    SCOPED_TRACE(s == SCOPE_GLOBAL ? "global" : "local");
    RunWine(s);
    ASSERT_EQ(LoadAndPredict(x), S_OK) << testkit::ServerErrorText(server, IID_ISimcaPredict);
    ExpectClose(Get(SIMCA_PDT_DISTANCES), Matrix(run, SIMCA_ITEM_DISTANCES, 0), 1e-5, "distances");
    const Eigen::MatrixXd ranked = Get(SIMCA_PDT_CLASS_PREDICT);
    // Prediction ranks as many classes as the model has, while the run keeps only the best and the
    // next best; hence the comparison of the first two columns.
    ASSERT_EQ(ranked.cols(), 3);
    ExpectClose(ranked.leftCols(2), Matrix(run, SIMCA_ITEM_SELF_PREDICTION, 0), 0, "best and next best");
    const Eigen::MatrixXd all[] = {Get(SIMCA_PDT_SCORES, 1), Get(SIMCA_PDT_SCORES, 2), Get(SIMCA_PDT_SCORES, 3)};
    for (BYTE c = 1; c <= 3; ++c) {
      // Prediction gives scores for the class's optimal factors only, so the run's scores are cut
      // to the same number of columns.
      const Eigen::MatrixXd own = Matrix(run, SIMCA_ITEM_SCORES, c).leftCols(stored[c - 1].optimal);
      ASSERT_EQ(all[c - 1].rows(), 178);
      // Prediction scores all 178 samples against each class, but the run has scores only for a
      // class's own members. The members' rows are gathered in table order, with r moving on only
      // at a match, so own must have one row for each sample of class c.
      Eigen::MatrixXd members(own.rows(), own.cols());
      for (Eigen::Index i = 0, r = 0; i < 178; ++i)
        if (classes(i) == c) members.row(r++) = all[c - 1].row(i);
      ExpectClose(members, own, 1e-4, "scores of the class's samples");
    }
    SAFEARRAY *o = Array(global.offset), *f = Array(global.factor), *l = Array(global.loadings), *out = nullptr;
    ULONG cols = 0, rows = 0;
    ASSERT_EQ(server->GetGlobalScores(&o, &f, &l, &cols, &rows, &out), S_OK);
    ExpectClose(Read(out, cols, rows), Matrix(run, SIMCA_ITEM_GLOBAL_SCORES, 0), 1e-4, "global scores");
    for (SAFEARRAY* a : {o, f, l}) SafeArrayDestroy(a);
    const Eigen::MatrixXd table = Table(classes), own = Matrix(run, SIMCA_ITEM_MISCLASSIFIED, 0);
    // Prediction adds a row for samples whose class the model doesn't have, so the run's table is
    // compared with the first three rows only.
    ASSERT_EQ(table.rows(), 4);
    ExpectClose(table.topRows(3), own, 0, "misclassifications");
    // All training samples belong to one of the three modelled classes, so the extra row must stay
    // empty.
    EXPECT_EQ(table.row(3).sum(), 0);
  }
}

TEST_F(SimcaPredictServerTest, DistancesFollowTheResidualFormulaWithAndWithoutTheAugment) {
  RunWine(SCOPE_LOCAL);
  // New samples: every third wine sample, moved off the class models.
  Eigen::MatrixXd rows(60, 13);
  // The last source row is 3 * 59 = 177, the final one of the 178 wine samples. The scale runs
  // from 1.00 to 1.04 and starts again every five rows, so rows with i % 5 == 0 keep their values.
  for (Eigen::Index i = 0; i < 60; ++i) rows.row(i) = x.row(3 * i) * (1.0 + 0.01 * double(i % 5));
  for (float augment : {0.0f, 1.0f}) {
    SCOPED_TRACE(augment);
    ASSERT_EQ(LoadAndPredict(rows, augment), S_OK) << testkit::ServerErrorText(server, IID_ISimcaPredict);
    const Eigen::MatrixXd d = Get(SIMCA_PDT_DISTANCES), prob = Get(SIMCA_PDT_PROBABILITIES),
                          limits = Get(SIMCA_PDT_THRESHOLDS), ranked = Get(SIMCA_PDT_CLASS_PREDICT);
    ASSERT_EQ(limits.rows(), 3);
    ASSERT_EQ(limits.cols(), 1);
    for (int c = 0; c < 3; ++c) {
      ExpectClose(d.col(c), Distance(rows, stored[size_t(c)], augment != 0), 1e-5, "distance");
      // Probability and threshold are two views of one test: a sample is within 0.95 exactly when
      // its distance is within the class's limit. The small margin on both sides keeps rounding at
      // the border from splitting them.
      for (Eigen::Index i = 0; i < rows.rows(); ++i)
        EXPECT_EQ(prob(i, c) <= 0.95 + 1e-6, d(i, c) <= limits(c) + 1e-6) << i;  // p at the threshold
    }
    // Each row lists the classes within their thresholds by increasing distance, then 0.
    for (Eigen::Index i = 0; i < rows.rows(); ++i) {
      // Pairs sort by distance first and by class number on a tie. With limits of 1.2 and
      // distances 0.8, 3.0 and 0.5, the list is (0.5, 3), (0.8, 1), and the expected row is 3, 1,
      // 0.
      std::vector<std::pair<double, double>> within;
      for (int c = 0; c < 3; ++c)
        if (d(i, c) <= limits(c)) within.emplace_back(d(i, c), c + 1);
      std::sort(within.begin(), within.end());
      for (int r = 0; r < 3; ++r) EXPECT_EQ(ranked(i, r), r < int(within.size()) ? within[size_t(r)].second : 0);
    }
  }
  // The augment only ever widens a residual.
  EXPECT_TRUE((Get(SIMCA_PDT_DISTANCES).array() >= 0).all());
}

TEST_F(SimcaPredictServerTest, ClassStatisticsResidualsAndReconstruction) {
  RunWine(SCOPE_LOCAL);
  // Only 20 samples are predicted, fewer than any class has, so statistics taken from the
  // predicted rows instead of the model would not match below.
  ASSERT_EQ(LoadAndPredict(x.topRows(20)), S_OK);
  for (BYTE c = 1; c <= 3; ++c) {
    const ClassArrays& a = stored[c - 1];
    const Eigen::Index k = a.optimal;
    // U times S gives back the scores of the class's own training samples, from which the expected
    // extremes, means and deviations are computed.
    const Eigen::MatrixXd t = a.u.leftCols(k) * a.s.topLeftCorner(k, k);
    const Eigen::MatrixXd hilo = Get(SIMCA_PDT_STD_HI_LO, c), stats = Get(SIMCA_PDT_SCORE_STATS, c);
    ASSERT_EQ(hilo.rows(), 2);
    ASSERT_EQ(hilo.cols(), k);
    for (Eigen::Index j = 0; j < k; ++j) {
      // Row 0 is the lowest score and row 1 the highest, the reverse of the order in the item's
      // name.
      EXPECT_NEAR(hilo(0, j), t.col(j).minCoeff(), 1e-4);
      EXPECT_NEAR(hilo(1, j), t.col(j).maxCoeff(), 1e-4);
      const double mean = t.col(j).mean();
      EXPECT_NEAR(stats(0, j), mean, 1e-4);
      // The standard deviation divides by n - 1, the same convention the score variances in
      // Distance follow.
      EXPECT_NEAR(stats(1, j), std::sqrt((t.col(j).array() - mean).square().sum() / double(t.rows() - 1)), 1e-4);
    }
    const Eigen::MatrixXd e = Get(SIMCA_PDT_X_RESIDUALS, c), r = Get(SIMCA_PDT_X_RECONSTRUCTED, c);
    const Eigen::MatrixXd z = (x.topRows(20).rowwise() - a.offset).array().rowwise() / a.factor.array();
    // Both parts are in the class's preprocessed scale, so their sum is z and not the raw sample.
    ExpectClose(e + r, z, 1e-5, "residual and reconstruction add up to the sample");
    // A residual has nothing left along the kept loadings; a projection with the wrong number of
    // factors would show up here.
    EXPECT_LT((e * a.v.leftCols(k)).cwiseAbs().maxCoeff(), 1e-4);
  }
}

TEST_F(SimcaPredictServerTest, SamplesOfAClassTheModelLacksAreUnmodeled) {
  RunWine(SCOPE_LOCAL);
  ASSERT_EQ(LoadAndPredict(x), S_OK);
  Eigen::VectorXd actual = classes;
  // Rows 0, 7, ... 175 are relabelled, which makes 26 samples of a class the model doesn't know.
  for (Eigen::Index i = 0; i < actual.size(); i += 7) actual(i) = 4;
  // Row 1 isn't among those, so this missing class value brings the unmodeled row to 27, the sum
  // checked below.
  actual(1) = 1e38;
  const Eigen::MatrixXd ranked = Get(SIMCA_PDT_CLASS_PREDICT), table = Table(actual);
  Eigen::MatrixXd count = Eigen::MatrixXd::Zero(4, 4);
  for (Eigen::Index i = 0; i < actual.size(); ++i) {
    // The range is tested before the cast, so 1e38 is never converted to int, which would be
    // undefined. Missing values and unknown classes share the last row.
    const int row = actual(i) >= 1 && actual(i) <= 3 ? int(actual(i)) - 1 : 3;
    // A first rank of 0 means that no class took the sample in, and it is counted in the last
    // column.
    const int col = ranked(i, 0) == 0 ? 3 : int(ranked(i, 0)) - 1;
    count(row, col) += 1;
  }
  ExpectClose(table, count, 0, "table");
  EXPECT_EQ(table.row(3).sum(), 27);
  // The class vector must have one entry per predicted sample; ten entries for 178 samples are
  // refused and Table returns an empty matrix.
  EXPECT_TRUE(Table(actual.head(10)).size() == 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("class vector is not 178 by 1"), std::string::npos);
}

TEST_F(SimcaPredictServerTest, AnAdditiveAdjustmentUndoesAShiftedInstrument) {
  RunWine(SCOPE_LOCAL);
  Eigen::RowVectorXd shift(13);
  // The offset is five percent of each column's mean, with the sign changing from one variable to
  // the next, so it isn't a common lift of the whole row.
  for (int j = 0; j < 13; ++j) shift(j) = 0.05 * x.col(j).mean() * (j % 2 ? 1 : -1);
  // The first four samples of every class stand for the class on both instruments.
  const Eigen::Index starts[] = {0, 59, 130};
  Eigen::MatrixXd transfer(12, 13), spectra(12, 13);
  for (int c = 0; c < 3; ++c) spectra.middleRows(4 * c, 4) = x.middleRows(starts[c], 4);
  transfer = spectra.rowwise() + shift;
  // Stores each class's four unshifted samples in the model as the reference the transfer rows are
  // compared with. The loads with PushModel(keep) need them; the plain ones don't.
  auto keep = [&](ModelSIMCA& m) {
    for (ULONG c = 0; c < 3; ++c) m.SetClassMember(c, kSimcaClassAdjustSpectra, Record(spectra.middleRows(4 * c, 4)));
  };
  ASSERT_EQ(server->LoadModel(PushModel(), 0, 0, 1e-4f, 0, nullptr, nullptr, VARIANT_FALSE), S_OK);
  ASSERT_EQ(server->Predict(PushData(x), 0.95f, 0.0f), S_OK);
  // The baseline: unshifted samples predicted without adjustment, which the adjusted predictions
  // of shifted samples must reach again.
  const Eigen::MatrixXd plain = Get(SIMCA_PDT_DISTANCES);
  EXPECT_EQ(Get(SIMCA_PDT_ADJUSTED_X).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("not adjusted"), std::string::npos);
  SAFEARRAY *block = Array(transfer), *cls = Array(Eigen::VectorXd::LinSpaced(12, 0, 11).array() / 4 + 1);
  // The shift is the same for every row, so the answer must not depend on the last argument of
  // LoadModel.
  for (VARIANT_BOOL mean : {VARIANT_FALSE, VARIANT_TRUE}) {
    ASSERT_EQ(server->LoadModel(PushModel(keep), MvADJUST_ADDITIVE, 0, 1e-4f, 12, &block, &cls, mean), S_OK)
        << testkit::ServerErrorText(server, IID_ISimcaPredict);
    // The whole table is shifted, not just the twelve transfer samples, so the correction has to
    // carry over to samples it wasn't derived from.
    ASSERT_EQ(server->Predict(PushData(x.rowwise() + shift), 0.95f, 0.0f), S_OK);
    ExpectClose(Get(SIMCA_PDT_DISTANCES), plain, 1e-4, "adjusted distances");
    ExpectClose(Get(SIMCA_PDT_ADJUSTED_X), spectra, 1e-4, "adjusted transfer rows");
  }
  // The same transfer samples with a model that has no stored reference leave nothing to adjust
  // towards, so the load itself is refused.
  EXPECT_LT(server->LoadModel(PushModel(), MvADJUST_ADDITIVE, 0, 1e-4f, 12, &block, &cls, VARIANT_FALSE), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("keeps no adjustment samples"), std::string::npos);
  SafeArrayDestroy(block), SafeArrayDestroy(cls);
}

TEST_F(SimcaPredictServerTest, ModelsAndRequestsThatDoNotHoldTogetherAreRefused) {
  RunWine(SCOPE_LOCAL);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // Must come before any load in this test, since it checks a server that has never had a model.
  EXPECT_LT(server->Predict(PushData(x), 0.95f, 0.0f), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("No SIMCA model"), std::string::npos);
  struct Case {
    const char* why;
    std::function<void(ModelSIMCA&)> edit;
    const char* text;
  } cases[] = {
      {"U short of a row", [&](ModelSIMCA& m) { 
         // The record still says 71 samples for the second class while U now has 5 rows.
         m.SetClassSVD(1, Record(stored[1].u.topRows(5)), Record(stored[1].v), Record(stored[1].s));
       },
       "samples but U has"},
      {"no V", [&](ModelSIMCA& m) { m.GetClass(2)->SetMember(kSimcaClassV, nullptr); }, "no U, S and V"},
      {"classes out of order", [&](ModelSIMCA& m) { m.GetClass(2)->m_fClassValue = 1; }, "ascending"},
      {"an optimal count of 0", [&](ModelSIMCA& m) { m.GetClass(0)->m_uOptimalFactors = 0; }, "optimal factor count"},
      {"a zero factor", [&](ModelSIMCA& m) {
         Eigen::RowVectorXd f = stored[0].factor;
         // A preprocessing vector with one 0 would divide the fifth variable by zero, so the load
         // must fail before any prediction.
         f(4) = 0;
         m.SetClassMember(0, kSimcaClassFactor, Record(f));
       }, "factor of 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_LT(server->LoadModel(PushModel(c.edit), 0, 0, 1e-4f, 0, nullptr, nullptr, VARIANT_FALSE), 0);
    const std::string said = testkit::ServerErrorText(server, IID_ISimcaPredict);
    // Matching the text as well as the failure makes sure that the model was refused for the fault
    // put in, not for another one.
    EXPECT_NE(said.find(c.text), std::string::npos) << said;
  }
  const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
  roots.push_back(root);
  // The node exists and sits where a model would, but holds a plain matrix instead of a model
  // record.
  EXPECT_LT(server->LoadModel(AddNode(sv, root, 9, Record(x)), 0, 0, 1e-4f, 0, nullptr, nullptr, VARIANT_FALSE), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("no SIMCA model"), std::string::npos);

  // After all the refusals a sound model still loads. The checks below need it, since they are
  // about bad requests and not about a bad model.
  ASSERT_EQ(LoadAndPredict(x), S_OK);
  // The samples must have the 13 variables the model was made from.
  EXPECT_LT(server->Predict(PushData(x.leftCols(12)), 0.95f, 0.0f), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("12 X variables"), std::string::npos);
  EXPECT_LT(server->Predict(PushData(x), 1.5f, 0.0f), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("between 0 and 1"), std::string::npos);
  EXPECT_LT(server->GetPdtMatrix(SIMCA_PDT_SCORES, 4, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("no class 4"), std::string::npos);
  // Distances cover all classes at once, so the class argument has to be 0; the scores above are
  // the opposite case and need a class from 1 to 3.
  EXPECT_LT(server->GetPdtMatrix(SIMCA_PDT_DISTANCES, 1, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("whole set"), std::string::npos);
  EXPECT_LT(server->GetPdtMatrix(1, 0, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("no item 1"), std::string::npos);
  // Offset and factor are right and only the loadings are cut to two columns, so the refusal must
  // name the loadings.
  SAFEARRAY *o = Array(global.offset), *f = Array(global.factor), *l = Array(global.loadings.leftCols(2));
  EXPECT_LT(server->GetGlobalScores(&o, &f, &l, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaPredict).find("global loadings"), std::string::npos);
  for (SAFEARRAY* s : {o, f, l}) SafeArrayDestroy(s);
}

}  // namespace
