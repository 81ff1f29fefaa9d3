// The ALS servers through their class ids: runs on pushed trees, the reload of a run's stored
// arrays, and predictions with a model record made from a run.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <random>
#include <vector>

#include "components/algservers/als/tests/als_test_data.h"
#include "components/algservers/common/bdc_svd.h"
#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "interfaces/algservers/als.h"
#include "shared/model_als.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// Stores x with the variable as first index and the sample as second, the reverse of Eigen's row
// and column. Values are narrowed to float, which is why the server comparisons below allow errors
// far above double rounding.
NVectorFloat* Block(const Eigen::MatrixXd& x) {
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) b->Set(float(x(j, v)), ULONG(v), ULONG(j));
  return b;
}

// Linear indexing lets a one-column matrix be stored as a row too, which ModelFrom relies on for
// the offset and factor.
NVectorFloat* Row(const Eigen::MatrixXd& v) {
  auto* b = new NVectorFloat(1, ULONG(v.size()));
  for (Eigen::Index i = 0; i < v.size(); ++i) b->Set(float(v(i)), ULONG(i));
  return b;
}

// The defaults ask for non-negative amounts and profiles, with no unimodality and no closure.
struct Flags {
  bool nna = true, nnp = true, uma = false, ump = false;
  CLOSURE_CHOICE closure = CLOSURE_NONE;
};

// Builds the options of one run; tests override only what they study. The defaults of 500
// iterations and a tolerance of 1e-6 suit the noise-free mixtures, and noisy tests pass looser
// ones.
RunOptionsALS* Options(uint32_t sources, INIT_ESTIMATES_SRC from, Flags f = {}, uint32_t iterations = 500,
                       float tolerance = 1e-6f, SCALING scaling = SCALING_NONE) {
  auto* o = new RunOptionsALS;
  // Each pair of flags is packed into one word, amounts in bit 0 and profiles in bit 16: both set
  // gives 65537, profiles alone 65536.
  o->Init(scaling, sources, (f.nna ? 1u : 0u) | (f.nnp ? 1u << 16 : 0u), (f.uma ? 1u : 0u) | (f.ump ? 1u << 16 : 0u),
          f.closure, from, iterations, tolerance, 0);
  return o;
}

// Gives each test a data store and a fresh ALS server, with helpers that read results from
// whichever server run points to.
class AlsServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    run = static_cast<IUALSRun*>(GetCOMInterface(CLSID_ALSRun, IID_IUALSRun, false));
    ASSERT_NE(run, nullptr);
  }
  // Runs even when an assertion in SetUp stopped it early, hence the null tests. The trees go
  // first because deleting them needs the store, and the store's interface is released before the
  // process-wide one is.
  void TearDown() override {
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (run) run->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // Pushes x with no excluded variables and records the root so that TearDown can delete the tree.
  RunTree Push(const Eigen::MatrixXd& x, RunOptionsALS* options) {
    RunTree t = PushRunTree(sv, Block(x), nullptr, nullptr, nullptr, ExclusionMarks(ULONG(x.cols()), {}), options);
    roots.push_back(t.root);
    return t;
  }

  // A refused request comes back as an empty matrix, so tests of refusals look for size 0. Asking
  // for profiles or amounts also makes s the current count of the server.
  Eigen::MatrixXd Get(BYTE which, BYTE s) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    if (FAILED(run->GetResultMatrix(which, s, &cols, &rows, &a))) return Eigen::MatrixXd();
    return Take(a, cols, rows);
  }
  // Destroys the array after copying it, so the caller must not use or destroy it again.
  static Eigen::MatrixXd Take(SAFEARRAY* a, ULONG cols, ULONG rows) {
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  // The values are the server's 1-based indices; subtract 1 before using them on a matrix. The
  // length comes from the array's own bound.
  Eigen::VectorXd Pure() {
    SAFEARRAY* a = nullptr;
    if (FAILED(run->GetPureIndices(&a))) return Eigen::VectorXd();
    return Take(a, 1, a->rgsabound[0].cElements).col(0);
  }
  ULONG Current() {
    ULONG s = 0;
    EXPECT_EQ(run->GetOptimalSources(&s), S_OK);
    return s;
  }

  IShareData* sv = nullptr;
  IUALSRun* run = nullptr;
  // Roots of the pushed trees, deleted in TearDown.
  std::vector<STOR_VANE_ID> roots;
};

TEST_F(AlsServerTest, ANoiseFreeMixtureIsResolvedFromColumnsAndFromRows) {
  const struct {
    Eigen::Index sources;
    INIT_ESTIMATES_SRC from;
  } cases[] = {{3, INIT_ESTIMATES_FROM_COLUMNS}, {2, INIT_ESTIMATES_FROM_ROWS}};
  // Selective takes sources, variables and samples in that order, so these mixtures have 40 rows
  // and 100 columns.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sources);
    const alstest::Mixture mix = alstest::Selective(c.sources, 100, 40);
    RunTree t = Push(mix.x, Options(uint32_t(c.sources), c.from));
    ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
    const Eigen::MatrixXd profiles = Get(ALS_MAT_PROFILES, BYTE(c.sources));
    ASSERT_EQ(profiles.rows(), 100);
    ASSERT_EQ(profiles.cols(), c.sources);
    // Sources come out in no promised order, so the profiles are compared through a matching
    // distance instead of column by column.
    EXPECT_LT(alstest::MatchedDistance(profiles, mix.profiles), 1e-3);
    EXPECT_LT(alstest::MatchedDistance(Get(ALS_MAT_AMOUNTS, BYTE(c.sources)), mix.amounts), 1e-3);
    const Eigen::MatrixXd fit = Get(ALS_MAT_LACK_OF_FIT, 0);
    // One row per source count, with count s in row s - 1.
    ASSERT_EQ(fit.rows(), c.sources);
    EXPECT_LT(fit(c.sources - 1, 0), 1e-3);
    // Too few sources must leave a visible misfit. For the three-source case this looks at rows 0
    // and 1, while the check above covers row 2.
    for (Eigen::Index s = 0; s + 1 < c.sources; ++s) EXPECT_GT(fit(s, 0), 1e-3);
    const Eigen::VectorXd pure = Pure();
    ASSERT_EQ(pure.size(), c.sources);
    // Estimates from columns pick variables, which are judged on the profiles; estimates from rows
    // pick samples, which are judged on the amounts.
    const Eigen::MatrixXd& parts = c.from == INIT_ESTIMATES_FROM_COLUMNS ? mix.profiles : mix.amounts;
    std::vector<bool> seen(size_t(c.sources), false);
    for (Eigen::Index i = 0; i < pure.size(); ++i)
      for (Eigen::Index k = 0; k < c.sources; ++k)
        if (alstest::AloneIn(parts, Eigen::Index(pure(i)) - 1, k)) seen[size_t(k)] = true;
    EXPECT_EQ(seen, std::vector<bool>(size_t(c.sources), true));
    // Without noise the data hold exactly as many components as sources, so the count the run
    // chooses itself must be the full one.
    EXPECT_EQ(Current(), ULONG(c.sources));
  }
}

TEST_F(AlsServerTest, EachConstraintHoldsOnANoisyMixture) {
  alstest::Mixture mix = alstest::Selective(3, 60, 30, 11);
  std::mt19937 rng(5);
  std::normal_distribution<double> noise(0, 0.02);
  // The noise takes the data off the exact mixture model, so a constraint is tested on data that
  // do not fit it perfectly.
  for (Eigen::Index i = 0; i < mix.x.size(); ++i) mix.x.data()[i] += noise(rng);
  const struct {
    const char* name;
    Flags flags;
  } cases[] = {{"closure 1", {false, false, false, false, CLOSURE_AMOUNTS}},
               {"closure 2", {false, false, false, false, CLOSURE_PROFILES}},
               {"non-negativity", {true, true, false, false, CLOSURE_NONE}},
               {"unimodality", {false, false, true, false, CLOSURE_NONE}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Few iterations and a coarse tolerance are enough, because a constraint has to hold wherever
    // the loop stops, not just at full convergence.
    RunTree t = Push(mix.x, Options(3, INIT_ESTIMATES_FROM_COLUMNS, c.flags, 50, 0.01f));
    ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
    // Count 3 is asked for by number, since the run may choose a smaller current count on noisy
    // data.
    const Eigen::MatrixXd a = Get(ALS_MAT_AMOUNTS, 3), p = Get(ALS_MAT_PROFILES, 3);
    ASSERT_EQ(a.cols(), 3);
    if (c.flags.closure == CLOSURE_AMOUNTS) {
      EXPECT_LT((a.rowwise().sum().array() - 1).abs().maxCoeff(), 1e-6);
    }
    if (c.flags.closure == CLOSURE_PROFILES) {
      EXPECT_LT((p.colwise().norm().array() - 1).abs().maxCoeff(), 1e-6);
    }
    if (c.flags.nna) {
      // Checked against exactly zero: even a tiny negative value from rounding counts as a
      // failure.
      EXPECT_GE(std::min(a.minCoeff(), p.minCoeff()), 0.0);
    }
    if (c.flags.uma)
      for (Eigen::Index k = 0; k < 3; ++k) {
        Eigen::Index peak = 0;
        // The peak is taken from the fitted column itself; values must not fall before it or rise
        // after it, within 1e-6. The loop stops one short of the end because it compares
        // neighbours.
        a.col(k).maxCoeff(&peak);
        for (Eigen::Index i = 0; i + 1 < a.rows(); ++i)
          EXPECT_TRUE(i < peak ? a(i, k) <= a(i + 1, k) + 1e-6 : a(i, k) + 1e-6 >= a(i + 1, k)) << k << " " << i;
      }
  }
}

TEST_F(AlsServerTest, TheDecompositionIsTheSvdOfTheScaledData) {
  const alstest::Mixture mix = alstest::Selective(3, 30, 20, 3);
  // Mean centring makes the scaled data differ from the pushed data, so a decomposition of the raw
  // values would not pass.
  RunTree t = Push(mix.x, Options(3, INIT_ESTIMATES_FROM_COLUMNS, {}, 500, 1e-6f, SCALING_MEAN_CENTER));
  ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
  // Rows are samples, so the column means are one mean per variable, 30 in all.
  const Eigen::MatrixXd centred = mix.x.rowwise() - mix.x.colwise().mean();
  Eigen::BDCSVD<Eigen::MatrixXd> svd(centred, Eigen::ComputeThinU | Eigen::ComputeThinV);
  // The table holds squared singular values, not the singular values themselves.
  const Eigen::VectorXd sq = svd.singularValues().array().square();
  const Eigen::MatrixXd table = Get(ALS_MAT_EIGENVALUES, 0);
  ASSERT_EQ(table.rows(), 3);
  ASSERT_EQ(table.cols(), 3);
  double cumulative = 0;
  for (Eigen::Index a = 0; a < 3; ++a) {
    // Percentages are of the sum over all components, not just the three listed. With squares 6, 3
    // and 1 the second row would read 3, 30, 90.
    const double percent = 100 * sq(a) / sq.sum();
    cumulative += percent;
    // The tolerance scales with the largest eigenvalue, because single-precision input disturbs
    // small ones by an amount set by the large ones.
    EXPECT_NEAR(table(a, 0), sq(a), 1e-5 * sq(0));
    EXPECT_NEAR(table(a, 1), percent, 1e-4);
    EXPECT_NEAR(table(a, 2), cumulative, 1e-4);
  }
  const Eigen::MatrixXd loadings = Get(ALS_MAT_LOADINGS, 0), scores = Get(ALS_MAT_SCORES, 0);
  for (Eigen::Index a = 0; a < 2; ++a) {
    const Eigen::VectorXd v = svd.matrixV().col(a), u = svd.matrixU().col(a) * svd.singularValues()(a);
    // A singular vector is fixed only up to its sign, so both signs are tried and the nearer one
    // counts. The scores below are treated alike.
    EXPECT_LT(std::min((loadings.col(a) - v).norm(), (loadings.col(a) + v).norm()), 1e-4);
    EXPECT_LT(std::min((scores.col(a) - u).norm(), (scores.col(a) + u).norm()), 1e-4 * u.norm());
  }
  // With mean centring the offset is the column mean, one row for each of the 30 variables.
  const Eigen::MatrixXd offset = [&] {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetResultVector(ALS_VEC_OFFSET, &a), S_OK);
    return Take(a, 1, 30);
  }();
  EXPECT_LT((offset.col(0).transpose() - mix.x.colwise().mean()).norm(), 1e-4);
}

TEST_F(AlsServerTest, AReloadAnswersTheRunsSolutionAndFollowsTheAskedCount) {
  alstest::Mixture mix = alstest::Selective(3, 40, 25, 9);
  std::mt19937 rng(2);
  std::normal_distribution<double> noise(0, 0.01);
  for (Eigen::Index i = 0; i < mix.x.size(); ++i) mix.x.data()[i] += noise(rng);
  // Variance scaling gives the reload a factor as well as an offset to reapply, so losing either
  // would show in the results.
  RunTree t = Push(mix.x, Options(3, INIT_ESTIMATES_FROM_COLUMNS, {}, 100, 0.001f, SCALING_VARIANCE));
  ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
  const BYTE s = BYTE(Current());
  ULONG cols = 0, rows = 0;
  SAFEARRAY *offset = nullptr, *factor = nullptr, *pure = nullptr, *profiles = nullptr, *amounts = nullptr;
  ASSERT_EQ(run->GetResultVector(ALS_VEC_OFFSET, &offset), S_OK);
  ASSERT_EQ(run->GetResultVector(ALS_VEC_FACTOR, &factor), S_OK);
  ASSERT_EQ(run->GetPureIndices(&pure), S_OK);
  ASSERT_EQ(run->GetResultMatrix(ALS_MAT_PROFILES, s, &cols, &rows, &profiles), S_OK);
  ASSERT_EQ(run->GetResultMatrix(ALS_MAT_AMOUNTS, s, &cols, &rows, &amounts), S_OK);
  Eigen::MatrixXd before[4];
  const BYTE asked[] = {ALS_MAT_PROFILES, ALS_MAT_AMOUNTS, ALS_MAT_RESIDUALS, ALS_MAT_RECONSTRUCTED};
  // Recorded from the first server, before any reload, as the reference for the second.
  for (int k = 0; k < 4; ++k) before[k] = Get(asked[k], s);
  // The reload receives a solution for count s only. This one serves to check that another count
  // can still be had from the rebuilt run.
  const Eigen::MatrixXd twoBefore = Get(ALS_MAT_PROFILES, 2);

  // A second server object starts with no run, so whatever it answers must come from the reload.
  auto* again = static_cast<IUALSRun*>(GetCOMInterface(CLSID_ALSRun, IID_IUALSRun, false));
  ASSERT_NE(again, nullptr);
  IUALSReload* reload = nullptr;
  ASSERT_EQ(again->QueryInterface(IID_IUALSReload, reinterpret_cast<void**>(&reload)), S_OK);
  RunTree t2 = Push(mix.x, Options(3, INIT_ESTIMATES_FROM_COLUMNS, {}, 100, 0.001f, SCALING_VARIANCE));
  EXPECT_EQ(reload->ReloadResults(t2.options, &offset, &factor, &pure, &profiles, &amounts, s), S_OK);
  // The helpers read through run, so from here on they question the reloaded server. The first
  // server is now in again and is released at the end of the test, while TearDown releases the
  // other.
  std::swap(run, again);
  EXPECT_EQ(Current(), s);
  // The added 1 gives an absolute allowance, which matters for the residuals because their norm
  // can be small.
  for (int k = 0; k < 4; ++k) EXPECT_LT((Get(asked[k], s) - before[k]).norm(), 1e-4 * (1 + before[k].norm())) << k;
  EXPECT_LT((Get(ALS_MAT_PROFILES, 2) - twoBefore).norm(), 1e-4 * twoBefore.norm());
  // The profiles request for two sources moved the current count away from s.
  EXPECT_EQ(Current(), 2u);

  // A stored array of the wrong length is refused with its reason, and the kept run stays.
  SAFEARRAY* shortOffset = MatrixToSafeArray(Eigen::MatrixXd::Zero(5, 1), &cols, &rows);
  // The offset has 5 entries where the data have 40 variables. Count 2 afterwards, and not s,
  // shows that the refused reload replaced nothing.
  EXPECT_LT(reload->ReloadResults(t2.options, &shortOffset, &factor, &pure, nullptr, nullptr, s), 0);
  EXPECT_FALSE(testkit::ServerErrorText(reload, IID_IUALSReload).empty());
  EXPECT_EQ(Current(), 2u);
  // Without the pure picks and the padded pair, both are computed again.
  EXPECT_EQ(reload->ReloadResults(t2.options, &offset, &factor, nullptr, nullptr, nullptr, s), S_OK);
  EXPECT_LT((Get(ALS_MAT_PROFILES, s) - before[0]).norm(), 1e-4 * before[0].norm());
  // The arrays stayed with the test through all three reloads, so it destroys them here, once
  // each.
  for (SAFEARRAY* a : {offset, factor, pure, profiles, amounts, shortOffset}) SafeArrayDestroy(a);
  reload->Release();
  again->Release();
}

TEST_F(AlsServerTest, RefusalsCarryTheirReasons) {
  const alstest::Mixture mix = alstest::Selective(2, 20, 10);
  auto* wrong = new RunOptionsPCA;
  wrong->Init(SCALING_NONE, 2, 0.95f, VALIDATING_NONE, 0, ROTATING_NONE, 0, RunOptionsPCA::kExtensionMarker, 1, 0);
  // The cast only satisfies the parameter type of Push; the object remains a PCA record, and its
  // own type tag is what the server refuses.
  RunTree t = Push(mix.x, reinterpret_cast<RunOptionsALS*>(wrong));
  EXPECT_LT(run->RunNode(t.options, 0), 0);
  EXPECT_EQ(testkit::ServerErrorText(run, IID_IUALSRun), "The run options are not those of an ALS run.");
  ULONG s = 0;
  // A refused run on a new server leaves no result behind, so the getter still reports that
  // nothing has been run.
  EXPECT_LT(run->GetOptimalSources(&s), 0);
  EXPECT_EQ(testkit::ServerErrorText(run, IID_IUALSRun), "Nothing has been run.");
  RunTree good = Push(mix.x, Options(2, INIT_ESTIMATES_FROM_ROWS));
  ASSERT_EQ(run->RunNode(good.options, 0), S_OK);
  // The run was made for at most 2 sources, so 3 lies outside its range and must be refused, not
  // computed.
  EXPECT_EQ(Get(ALS_MAT_PROFILES, 3).size(), 0);
  EXPECT_EQ(testkit::ServerErrorText(run, IID_IUALSRun), "There is no solution of 3 sources in this run.");
  EXPECT_EQ(Get(12, 0).size(), 0);
  EXPECT_EQ(testkit::ServerErrorText(run, IID_IUALSRun), "There is no ALS result matrix 12.");
}

// The model record a driver stores from a run at s: profiles cut to s, the run's preprocessing.
ModelALS* ModelFrom(IUALSRun* run, ULONG s, bool nonNeg, LONG closure) {
  auto* model = new ModelALS("mixture");
  model->SetNumSources(s);
  model->SetConstraints(0, nonNeg ? 1 : 0, closure, 0, 0);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  Eigen::MatrixXd p, offset, factor;
  std::string error;
  EXPECT_EQ(run->GetResultMatrix(ALS_MAT_PROFILES, BYTE(s), &cols, &rows, &a), S_OK);
  EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, p, error), S_OK);
  SafeArrayDestroy(a);
  // The profiles must be read first, because their row count gives the length expected of both
  // vectors. The one array variable is reused, so each array is destroyed before the next request.
  for (auto [which, out] : {std::pair{ALS_VEC_OFFSET, &offset}, std::pair{ALS_VEC_FACTOR, &factor}}) {
    EXPECT_EQ(run->GetResultVector(which, &a), S_OK);
    EXPECT_EQ(SafeArrayToMatrix(a, 1, ULONG(p.rows()), *out, error), S_OK);
    SafeArrayDestroy(a);
  }
  EXPECT_TRUE(model->SetMember(kAlsOffset, Row(offset)));
  EXPECT_TRUE(model->SetMember(kAlsFactor, Row(factor)));
  EXPECT_TRUE(model->SetMember(kAlsProfiles, Block(p.leftCols(s))));
  return model;
}

// One sample's least-squares amounts on the profiles. Non-negative ones by trying every set of
// free sources: the best set whose plain solution is non-negative is the constrained optimum.
Eigen::RowVectorXd PlainAmounts(const Eigen::MatrixXd& p, const Eigen::RowVectorXd& x, bool nonNeg) {
  const Eigen::Index s = p.cols();
  // Without the sign constraint a single QR solve on all profiles is already the optimum.
  if (!nonNeg) return p.colPivHouseholderQr().solve(x.transpose()).transpose();
  Eigen::RowVectorXd best = Eigen::RowVectorXd::Zero(s);
  // Starts from all amounts at zero, whose squared error is that of the sample itself; this covers
  // the empty set that the loop leaves out.
  double bestError = x.squaredNorm();
  // Each bit frees one source: set 6 solves for sources 1 and 2 and holds source 0 at zero. Three
  // sources need 7 solves per sample.
  for (unsigned set = 1; set < (1u << s); ++set) {
    std::vector<Eigen::Index> free;
    for (Eigen::Index c = 0; c < s; ++c)
      if (set & (1u << c)) free.push_back(c);
    Eigen::MatrixXd sub(p.rows(), Eigen::Index(free.size()));
    for (size_t k = 0; k < free.size(); ++k) sub.col(Eigen::Index(k)) = p.col(free[k]);
    const Eigen::VectorXd a = sub.colPivHouseholderQr().solve(x.transpose());
    // Sets with a negative amount are skipped whole, since their solution breaks the constraint.
    if ((a.array() < 0).any()) continue;
    const double error = (x.transpose() - sub * a).squaredNorm();
    if (error >= bestError) continue;
    bestError = error;
    best.setZero();
    for (size_t k = 0; k < free.size(); ++k) best(free[k]) = a(Eigen::Index(k));
  }
  return best;
}

// Each sample's amounts within rel of the reference, relative to the reference sample's size.
void ExpectRowsNear(const Eigen::MatrixXd& got, const Eigen::MatrixXd& want, double rel, const char* what) {
  ASSERT_EQ(got.rows(), want.rows());
  ASSERT_EQ(got.cols(), want.cols());
  for (Eigen::Index r = 0; r < want.rows(); ++r)
    EXPECT_LE((got.row(r) - want.row(r)).cwiseAbs().maxCoeff(), rel * want.row(r).cwiseAbs().maxCoeff())
        << what << ", sample " << r;
}

TEST_F(AlsServerTest, PredictingTheTrainingMixtureGivesTheRunsAmounts) {
  alstest::Mixture mix = alstest::Selective(3, 50, 30, 4);
  std::mt19937 rng(8);
  std::normal_distribution<double> noise(0, 0.01);
  for (Eigen::Index i = 0; i < mix.x.size(); ++i) mix.x.data()[i] += noise(rng);
  auto* predict = static_cast<IUALSPredict*>(GetCOMInterface(CLSID_ALSPredict, IID_IUALSPredict, false));
  ASSERT_NE(predict, nullptr);
  // One case takes the non-negative solve and the other the plain solve followed by closure, so
  // both ways to the amounts are covered.
  const struct {
    Flags flags;
    bool nonNeg;
  } cases[] = {{{true, true, false, false, CLOSURE_NONE}, true},
               {{false, false, false, false, CLOSURE_AMOUNTS}, false}};
  for (const auto& c : cases) {
    RunTree t = Push(mix.x, Options(3, INIT_ESTIMATES_FROM_COLUMNS, c.flags, 200, 1e-4f, SCALING_NONE));
    ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
    const Eigen::MatrixXd amounts = Get(ALS_MAT_AMOUNTS, 3);
    const STOR_VANE_ID holder = AddNode(sv, t.root, 8, nullptr);
    const STOR_VANE_ID model = AddNode(sv, holder, 9, ModelFrom(run, 3, c.nonNeg, LONG(c.flags.closure)));
    ASSERT_EQ(predict->LoadModel(model), S_OK) << testkit::ServerErrorText(predict, IID_IUALSPredict);
    // Predicts the very samples the run was fitted on. Agreement then requires that the run's
    // final amounts are also the best ones for its final profiles.
    ASSERT_EQ(predict->PredictNode(t.subset), S_OK) << testkit::ServerErrorText(predict, IID_IUALSPredict);
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    ASSERT_EQ(predict->GetPredictMatrix(ALS_PRED_AMOUNTS, 0, &cols, &rows, &a), S_OK);
    const Eigen::MatrixXd predicted = Take(a, cols, rows);
    ASSERT_EQ(predicted.rows(), 30);
    ASSERT_EQ(predicted.cols(), 3);
    ExpectRowsNear(predicted, amounts, 1e-4, "the run's amounts");
    // The same amounts by a plain solve on the stored (single-precision) profiles and data.
    Eigen::MatrixXd profiles = Get(ALS_MAT_PROFILES, 3).cast<float>().cast<double>(), plain(30, 3);
    const Eigen::MatrixXd stored = mix.x.cast<float>().cast<double>();
    for (Eigen::Index r = 0; r < 30; ++r) {
      plain.row(r) = PlainAmounts(profiles, stored.row(r), c.nonNeg);
      // Closure divides a sample's amounts by their sum after the solve: 2, 1, 1 becomes 0.5,
      // 0.25, 0.25.
      if (c.flags.closure == CLOSURE_AMOUNTS) plain.row(r) /= plain.row(r).sum();
    }
    ExpectRowsNear(predicted, plain, 1e-4, "a plain solve");
    ASSERT_EQ(predict->GetPredictMatrix(ALS_PRED_RESIDUALS, 0, &cols, &rows, &a), S_OK);
    const Eigen::MatrixXd residuals = Take(a, cols, rows), runResiduals = Get(ALS_MAT_RESIDUALS, 3);
    // The added 1 keeps the allowance from vanishing when the residuals are small.
    EXPECT_LT((residuals - runResiduals).norm(), 1e-4 * (1 + runResiduals.norm()));
    // Without closure the three sources explain the mixture down to its noise.
    if (c.flags.closure == CLOSURE_NONE) {
      // Pure noise of 0.01 over 30 by 50 entries has a norm near 0.39, and the limit of three
      // times that is about 1.16.
      EXPECT_LT(residuals.norm(), 3 * 0.01 * std::sqrt(double(residuals.size())));
    }
  }
  // A node without an ALS model is refused with its reason.
  RunTree t = Push(mix.x, Options(3, INIT_ESTIMATES_FROM_COLUMNS));
  // The subset node holds data and no model, so loading it must fail.
  EXPECT_LT(predict->LoadModel(t.subset), 0);
  EXPECT_EQ(testkit::ServerErrorText(predict, IID_IUALSPredict), "The model node holds no ALS model.");
  // The fixture releases only run and the store, so the predict server is released here.
  predict->Release();
}

}  // namespace
