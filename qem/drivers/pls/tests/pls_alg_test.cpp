// The PLS driver over the real workspace, data store and PLS run server: the items of a run for
// every Y, closed forms through the verbs, the record, the verbs' server requests, the threshold
// lines, the scripted factor choice, the options and preferences, the info lines and the data
// checks.
#include "qem/drivers/pls/pls_alg.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <atomic>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/pls.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "shared/alg_res_tr.h"
#include "shared/n_vector_float.h"
#include "shared/run_options_tr.h"
#include "interfaces/storvane.h"
#include "testing/declared_errors.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using Names = std::vector<std::string>;

// Takes errors until none is left, so those a test provoked on purpose do not remain queued.
void dropErrors() {
  while (testkit::TakeError()) {
  }
}

// Y 0 means an item of the whole run, looked up without a subfolder; any other y is the folder of
// that Y, such as "2". Null means absent or not a matrix.
Matrix* item(AlgResultID* id, const char* name, ULONG y = 0) {
  const std::string sub = std::to_string(y);
  const char* s = y ? sub.c_str() : nullptr;
  return qemAlgResAvailable(id, name, s) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, s)) : nullptr;
}

bool exists(AlgResultID* id, const std::string& name, ULONG y) {
  return qemAlgResAvailable(id, name.c_str(), std::to_string(y).c_str());
}

// Walks the tree depth first, putting a node's own descriptor ahead of those below it. A null node
// adds nothing.
void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
    descriptors(child, out);
  }
}

// Forwards to the real run server (held while it lives) and notes every matrix request (which, y, count).
struct RecordingServer : IUPLSRun {
  explicit RecordingServer(IUPLSRun* real) : real_(real) { real_->AddRef(); }
  virtual ~RecordingServer() { real_->Release(); }
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // The count is copied before the delete because the member is gone afterwards. The destructor
  // then gives back the reference on the real server.
  ULONG Release() override {
    const ULONG left = --refs;
    if (!left) delete this;
    return left;
  }
  HRESULT RunNode(STOR_VANE_ID node, ULONG reserved) override { return real_->RunNode(node, reserved); }
  HRESULT GetResultMatrix(BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    // Noted before the refusal test, so a refused request is counted as well.
    calls.emplace_back(which, y, count);
    // A refused matrix gives a null array and a failure code, and the real server is not asked.
    if (refuse == which) {
      *values = nullptr;
      return E_FAIL;
    }
    return real_->GetResultMatrix(which, y, count, cols, rows, values);
  }
  HRESULT GetScalingVector(BYTE which, VARIANT_BOOL y, SAFEARRAY** values) override {
    return real_->GetScalingVector(which, y, values);
  }
  HRESULT GetOptimalFactors(SAFEARRAY** values) override {
    ++optimalAsked;
    return real_->GetOptimalFactors(values);
  }
  std::vector<std::tuple<int, ULONG, int>> calls;
  int optimalAsked = 0;
  // which is a BYTE, so -1 matches no request and nothing is refused until a test sets this.
  int refuse = -1;
  // Starts at 1 for the creator; the fixture's record() gives that reference up once the result
  // holds the wrapper.
  std::atomic<ULONG> refs{1};

 private:
  IUPLSRun* real_;
};

// Samples of X variables from two hidden amounts with a little seeded noise, one class variable
// of three classes, and Ys made of the amounts, under the PLS entry of the registry.
class PlsAlgTest : public qemtest::ChartFixture {
 protected:
  // The driver is registered under its own ID and then fetched back as entry_. Tests run and set
  // options through the entry, as the program does, and use driver_ for direct calls.
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    qemLibraryState().selections = new SelectionSetManager;
    qemLibraryState().selections->AddRef();
    driver_ = new PLSAlg;
    name_ = new MvName("PLS", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(PLSAlg::kAlgoID, name_, driver_, 5), 0);
    entry_ = state.algorithms->Get(ALGO_ID(PLSAlg::kAlgoID));
    ASSERT_NE(entry_, nullptr);
    ASSERT_NE(entry_->GetAlgObjectPtr(), nullptr);
  }
  // Results are released first, while the algorithm registry and the workspace they came from
  // still exist. Each global pointer is cleared here so that the next test does not find an object
  // of this one.
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    name_->Release();
    state.selections->Release();
    state.selections = nullptr;
    qemLibraryState().prefs = nullptr;
    if (prefs_) prefs_->Release();
    ChartFixture::TearDown();
  }
  // x (samples x variables) and y (samples x ys) into the table, with a class column between.
  void fill(const Eigen::MatrixXd& x, const Eigen::MatrixXd& y) {
    // Table columns run X, class, Y, and Set takes column before row, both from 1, while Eigen
    // takes row first from 0. With 6 X and 2 Ys the class is column 7 and the Ys are columns 8 and
    // 9.
    const ULONG n = ULONG(x.rows()), p = ULONG(x.cols()), q = ULONG(y.cols());
    makeTable(p, 1, q, n);
    for (ULONG r = 1; r <= n; ++r) {
      for (ULONG c = 1; c <= p; ++c) table()->GetMatrix()->Set(c, r, float(x(r - 1, c - 1)));
      // The classes cycle 2, 3, 1 over rows 1, 2, 3 and so on; the run options test works out the
      // same sequence.
      table()->GetMatrix()->Set(p + 1, r, float(1 + r % 3));
      for (ULONG c = 1; c <= q; ++c) table()->GetMatrix()->Set(p + 1 + c, r, float(y(r - 1, c - 1)));
    }
    set_ = makeSet("s", {}, {});
  }
  // Twelve samples of six variables and two Ys; the values the table holds (floats).
  void fillDefault() {
    Eigen::MatrixXd x(12, 6), y(12, 2);
    unsigned seed = 7;
    auto next = [&seed] {
      // A fixed seed and unsigned wraparound give the same numbers on every run, each from 0 to
      // 0.999.
      seed = seed * 1103515245u + 12345u;
      return double((seed >> 8) % 1000) / 1000.0;
    };
    for (Eigen::Index r = 0; r < 12; ++r) {
      const double a = next() * 4, b = next() * 2;
      // The weights of the two amounts run in opposite directions, 1 to 6 for a and 6 to 1 for b.
      // X therefore has two strong directions, and the small noise supplies the rest that a third
      // or fourth factor needs.
      for (Eigen::Index c = 0; c < 6; ++c) x(r, c) = a * double(c + 1) + b * double(6 - c) + 0.3 * next();
      y(r, 0) = a + 0.05 * next();
      // The second Y is an exact mix of both amounts, without noise of its own, so the two Ys pose
      // different problems.
      y(r, 1) = b - 0.5 * a;
    }
    fill(x, y);
  }
  // Only the test that reads and writes preferences calls this; TearDown clears the global pointer
  // and releases the object for all of them.
  void usePrefs() {
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
  }
  // The order of the fields matters, because tests fill them by position: {4, VALIDATING_CROSS, 1}
  // is 4 factors, cross validation and 1 OSC component, with scaling and leave-out at their
  // defaults.
  struct Run {
    ULONG factors = 3;
    VALIDATING validation = VALIDATING_NONE;
    ULONG osc = 0;
    SCALING scaling = static_cast<SCALING>(2);
    ULONG leaveOut = 1;
  };
  // Sets the options through the registry entry, then runs on the current set with untouched
  // transform options. The result is kept in ids_ for TearDown to release, so tests must not
  // release it; a failed run gives null and is not kept.
  AlgResultID* run(const Run& r) {
    auto* o = new CALOptions;
    o->AddRef();
    o->Init();
    o->SetComponents(r.factors);
    o->SetValidation(r.validation);
    o->SetOSCComponents(r.osc);
    o->SetScaling(r.scaling);
    o->SetLeaveOut(r.leaveOut);
    o->SetProbThreshold(0.95f);
    // EXPECT and not ASSERT, since a fatal assertion can only stand in a function that returns
    // void.
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  CalibResTR* record(AlgResultID* id) { return FactorBasedReg::RecordOf(id->GetBaseRes()); }
  IUPLSRun* server(AlgResultID* id) { return static_cast<IUPLSRun*>(driver_->GetEngineObject(id, false)); }
  // Puts a recording wrapper (its first reference given) in the result's place of the server.
  RecordingServer* record(AlgResultID* id, RecordingServer* wrapper) {
    Datum* root = id->GetAlgResRootDatum();
    // The old entry goes first so that the name finds the wrapper. The real server survives the
    // removal because the wrapper took its own reference when it was made.
    if (Datum* old = root->GetDatum("IDoAlgRun")) root->Remove(old);
    auto* value = new DataValueType(static_cast<IUnknown*>(wrapper));
    EXPECT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "IDoAlgRun", value, nullptr, false));
    wrapper->Release();  // the value holds it now
    return wrapper;
  }
  // Collects the descriptors from the root down, so the plots in the folders of the Ys are
  // included.
  std::vector<PlotDescriptor*> plots(AlgResultID* id) {
    std::vector<PlotDescriptor*> all;
    descriptors(id->GetAlgResRootDatum(), all);
    return all;
  }
  Names titles(AlgResultID* id) {
    Names out;
    for (PlotDescriptor* p : plots(id)) out.push_back(p->GetDisplayName());
    return out;
  }
  static bool has(const Names& names, const std::string& n) {
    for (const auto& s : names)
      if (s == n) return true;
    return false;
  }
  // The answer is held until the fixture is destroyed, so a test may keep the bare pointer. Null
  // means no answer or one that is not a matrix, such as the number 1 of a view verb; use
  // DoAlgVerb directly to tell them apart.
  Matrix* verb(AlgResultID* id, ULONG v, ULONG a, ULONG b = 0) {
    DataType* d = driver_->DoAlgVerb(v, id, a, b);
    if (d) held_.push_back(Counted<DataType>::Hold(d));
    return dynamic_cast<Matrix*>(d);
  }

  PLSAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  UserPref* prefs_ = nullptr;
  ULONG set_ = 0;
  std::vector<AlgResultID*> ids_;
  std::vector<Counted<DataType>> held_;
};

TEST_F(PlsAlgTest, TheRegistryRowMakesThisDriverWithItsBuilderNames) {
  // The table is indexed from 0 and the algorithm IDs from 1, so ID 5 is row 4.
  AlgTableRow* rows = qemASMTable();
  ASSERT_NE(rows[4].maker, nullptr);
  EXPECT_STREQ(rows[4].name, "PLS");
  AlgorithmServer* made = rows[4].maker();
  ASSERT_NE(dynamic_cast<PLSAlg*>(made), nullptr);
  EXPECT_EQ(made->GetAlgoID(), 5u);
  EXPECT_STREQ(made->ShortName(), "PLS");
  EXPECT_STREQ(made->GetOptionsDlgName(), "PLS_OPTIONS_DLG");
  MvNames* verbs = made->VerbList();
  const char* const own[] = {"GetNipalsLoadings", "BuildNipalsXRes", "BuildNipalsXResPlotDesc"};
  // Verb numbers are offsets from the list's base index. The three names checked here are 30, 31
  // and 32, and with 32 as the last verb the list has 33 entries.
  for (ULONG v = 0; v < 3; ++v) EXPECT_STREQ(verbs->Ref(verbs->GetBaseIndex() + 30 + v), own[v]);
  EXPECT_STREQ(verbs->Ref(verbs->GetBaseIndex() + 0), "BuildFacSel");
  EXPECT_EQ(verbs->Size(), 33u);
  delete made;
}

// Every Y gets its items in order; without validation or OSC their items are absent and the
// record keeps no tolerance; with them they are there.
TEST_F(PlsAlgTest, TheItemsOfEveryYFollowValidationAndOsc) {
  fillDefault();
  const Names always = {"Score", "U", "V", "S", "UY", "Errors", "Eigenvalues Matrix", "Eigenvalues Vector",
                        "OutlierDiagThresholds", "ResSumSquares", "Scores Nipals", "Loading Nipals"};
  const Names validated = {"PredVal", "ESSValidated", "MahalDistValidated"};
  const Names osc = {"DOSCweights", "DOSCloadings", "DOSCscores"};
  // The first turn has neither validation nor OSC, the second has both, so each optional item is
  // checked for absence as well as presence.
  for (bool on : {false, true}) {
    AlgResultID* id = on ? run({4, VALIDATING_CROSS, 1}) : run({4});
    ASSERT_NE(id, nullptr) << on;
    for (const char* n : {"INFO", "IDoAlgRun", "xMeans", "xNorms", "yMeans", "yNorms"})
      EXPECT_TRUE(qemAlgResAvailable(id, n, nullptr)) << n;
    // run() passes transform options with nothing set, so no transformed X is stored.
    EXPECT_FALSE(qemAlgResAvailable(id, "TransformedXData", nullptr));
    CalibResTR* r = record(id);
    EXPECT_EQ(r->GetNumYs(), 2u);
    EXPECT_EQ(r->GetComponents(), 4u);
    EXPECT_EQ(r->GetOSCTolerance(), on ? 0.001f : 0.0f) << "no tolerance without OSC";
    for (ULONG y = 1; y <= 2; ++y) {
      for (const auto& n : always) EXPECT_TRUE(exists(id, n, y)) << n << " of Y " << y;
      for (const auto& n : validated) EXPECT_EQ(exists(id, n, y), on) << n;
      for (const auto& n : osc) EXPECT_EQ(exists(id, n, y), on) << n;
      Matrix* t = item(id, "OutlierDiagThresholds", y);
      // Five thresholds across and one row per factor count, hence 4 rows for a run of 4 factors.
      ASSERT_EQ(t->GetCols(), 5u);
      ASSERT_EQ(t->GetRows(), 4u);
      // The server gives the thresholds of one count as a single column, so its row j is compared
      // with column j of the stored table. The Y is passed from 0 here, unlike the folder name.
      Counted<Matrix> at2 = Counted<Matrix>::Hold(PLSAlg::GetRunItem(server(id), PLS_MAT_OUTLIER_THRESHOLDS, y - 1, 2));
      for (ULONG j = 1; j <= 5; ++j) EXPECT_FLOAT_EQ(t->Get(j, 2), at2->Get(1, j)) << "row 2 holds the thresholds at 2";
      auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, std::to_string(y).c_str(), nullptr));
      ASSERT_NE(sub, nullptr);
      Counted<MvName> yName = Counted<MvName>::Adopt(sub->YName_GenRef());
      EXPECT_GT(std::string(yName->Text()).size(), 0u);
      // The server's vector holds one optimum per Y, indexed from 1; the count kept in the result
      // has to agree with it.
      Counted<Vector> best = Counted<Vector>::Hold(PLSAlg::GetOptimalFactorVector(server(id)));
      EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), y), ULONG(best->Get(y)));
    }
    const Names shown = titles(id);
    for (const char* t : {"X Preprocessed", "Nipals Loadings"}) EXPECT_TRUE(has(shown, t)) << t;
    // This plot shows the OSC weights, so it appears only in the second turn.
    EXPECT_EQ(has(shown, "Orthogonal Weights"), on);
  }
}

// The closed forms on an 8 x 3 mean-centred set: 3 factors give the least-squares vector, the
// fitted Y of the Y-fit verb is X~b + y-bar, and 1 factor gives w (w'X~'X~w)^-1 w'X~'y.
TEST_F(PlsAlgTest, VerbsAnswerTheClosedFormsOfASmallSet) {
  Eigen::MatrixXd x(8, 3), y(8, 1);
  x << 1.0, 2.0, 0.5, 2.0, 1.5, 1.0, 3.0, 3.5, 0.2, 4.0, 2.5, 1.8, 5.0, 4.0, 0.9, 6.0, 6.5, 2.2, 7.0, 5.0, 1.1, 8.0,
      7.5, 3.0;
  y.col(0) << 1.2, 2.1, 2.9, 4.3, 4.8, 6.4, 6.9, 8.3;
  fill(x, y);
  // Centring without any other scaling lets the expected values be worked out from xc and yc
  // alone.
  AlgResultID* id = run({3, VALIDATING_NONE, 0, SCALING_MEAN_CENTER});
  ASSERT_NE(id, nullptr);
  const Eigen::MatrixXd xc = x.rowwise() - x.colwise().mean();
  const Eigen::VectorXd yc = y.col(0).array() - y.mean();
  // With as many factors as X variables nothing is left out of the model, so PLS and least squares
  // agree. The answer 1 means the count was accepted.
  ASSERT_EQ(driver_->ForceScriptBestI(id, 3), 1u);
  Matrix* b = verb(id, 4, 1);
  ASSERT_NE(b, nullptr);
  const Eigen::VectorXd ls = xc.colPivHouseholderQr().solve(yc);
  // The tolerance is relative to the length of the whole vector, so a coefficient near zero is not
  // held to a tighter limit than single precision allows.
  for (ULONG j = 1; j <= 3; ++j) EXPECT_NEAR(b->Get(1, j), ls(j - 1), 1e-4 * ls.norm()) << j;
  Matrix* fit = verb(id, 1, 1);
  ASSERT_NE(fit, nullptr);
  for (ULONG r = 1; r <= 8; ++r) {
    // Column 1 holds the measured Y and column 2 the fitted one. The fit is back in original
    // units, hence the mean added to the centred product.
    EXPECT_FLOAT_EQ(fit->Get(1, r), float(y(r - 1, 0)));
    EXPECT_NEAR(fit->Get(2, r), xc.row(r - 1).dot(ls) + y.mean(), 1e-4) << r;
  }
  ASSERT_EQ(driver_->ForceScriptBestI(id, 1), 1u);
  // The first weight vector is X~'y scaled to length 1. The single factor is xc * w, and its
  // coefficient is w'X~'y divided by that factor's sum of squares.
  const Eigen::VectorXd w = (xc.transpose() * yc).normalized();
  const Eigen::VectorXd one = w * (w.dot(xc.transpose() * yc) / (xc * w).squaredNorm());
  // The same verb now answers for 1 factor, which shows that it reads the forced optimum and not
  // the number of factors computed.
  Matrix* b1 = verb(id, 4, 1);
  for (ULONG j = 1; j <= 3; ++j) EXPECT_NEAR(b1->Get(1, j), one(j - 1), 1e-5 * one.norm()) << j;
}

TEST_F(PlsAlgTest, ASumOfSquaresPastTheCeilingIsStoredAsIt) {
  Eigen::MatrixXd x(8, 3), y(8, 1);
  for (int r = 0; r < 8; ++r) {
    // The largest value is 8e20, which a float can hold, but its square of 6.4e41 is beyond both
    // the float range and the 1e38 ceiling.
    for (int c = 0; c < 3; ++c) x(r, c) = 1e20 * double((r * (c + 2)) % 7 + c);
    y(r, 0) = r;
  }
  fill(x, y);
  AlgResultID* id = run({2, VALIDATING_NONE, 0, SCALING_MEAN_CENTER});
  ASSERT_NE(id, nullptr);
  // The comparison is exact: the record holds the ceiling itself, not a rounded or infinite sum.
  EXPECT_EQ(record(id)->GetSumOfSquares(), 1e38);
}

// Each verb asks the run server for its item at the Y and the count it should; the prediction
// verbs find no prediction server. (A fitted result's "Factor Select" is its plot, so the
// prediction's factor-selection verb is left out here.)
TEST_F(PlsAlgTest, VerbsAskTheirItemsAtTheChosenCount) {
  fillDefault();
  AlgResultID* id = run({4, VALIDATING_CROSS, 1});
  ASSERT_NE(id, nullptr);
  RecordingServer& wrapper = *record(id, new RecordingServer(server(id)));
  // The optimum of Y 2 is read before the verbs run, since it is the count most of them should
  // send.
  const ULONG f = driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 2);
  const int k = int(f);
  // One row per verb: the matrix it should request, the factor count it should send, and whether
  // it returns anything. A verb can answer without a request, from a stored item or with the
  // number 1.
  struct Want {
    ULONG verb;
    int which;  // -1: no server call
    int count;
    bool answers;
  };
  // Most requests carry the optimum k. The exceptions are verb 25, which sends 2, and verbs 8 and
  // 27, which send 0 because their matrices are asked for without a factor count.
  const Want wants[] = {
      {0, PLS_MAT_FACTOR_SELECT, k, true},  {1, PLS_MAT_Y_FIT, k, true},          {2, PLS_MAT_OUTLIER_DIAGNOSTICS, k, true},
      {3, PLS_MAT_X_RESIDUALS, k, true},    {4, PLS_MAT_REGRESSION, k, true},     {5, PLS_MAT_X_RECONSTRUCTED, k, true},
      {6, PLS_MAT_CORRELATION, k, true},    {7, -1, 0, false},                    {8, PLS_MAT_PREPROCESSED_X, 0, true},
      {9, -1, 0, false},                    {10, -1, 0, true},                    {11, -1, 0, true},
      {12, -1, 0, true},                    {13, -1, 0, true},
      {15, -1, 0, true},                    {16, -1, 0, false},                   {17, -1, 0, false},
      {19, -1, 0, false},                   {20, -1, 0, false},                   {21, -1, 0, false},
      {22, -1, 0, true},                    {23, -1, 0, false},                   {24, -1, 0, false},
      {25, PLS_MAT_CONTRIBUTION_SCORES, 2, true}, {26, -1, 0, false},              {27, PLS_MAT_X_OSC, 0, true},
      {28, -1, 0, false},                   {29, -1, 0, true},                    {30, -1, 0, true},
      {31, -1, 0, false},                   {33, -1, 0, false},
  };
  for (const Want& w : wants) {
    // Cleared for each verb, so the size check below counts the requests of this verb alone.
    wrapper.calls.clear();
    DataType* d = driver_->DoAlgVerb(w.verb, id, 2, 2);
    // Held at once, so the answer is released at the end of the turn even when an assertion leaves
    // the test early.
    Counted<DataType> hold = Counted<DataType>::Hold(d);
    EXPECT_EQ(d != nullptr, w.answers) << "verb " << w.verb;
    if (w.which < 0) {
      EXPECT_TRUE(wrapper.calls.empty()) << "verb " << w.verb << " asked " << (wrapper.calls.empty() ? -1 : std::get<0>(wrapper.calls[0])) << " at " << (wrapper.calls.empty() ? -1 : std::get<2>(wrapper.calls[0]));
      continue;
    }
    ASSERT_EQ(wrapper.calls.size(), 1u) << "verb " << w.verb;
    const int which = std::get<0>(wrapper.calls[0]), count = std::get<2>(wrapper.calls[0]);
    EXPECT_EQ(which, w.which) << "verb " << w.verb;
    // Y 2 travels as 1; the preprocessed X is the run's, asked as Y 0.
    EXPECT_EQ(std::get<1>(wrapper.calls[0]), w.which == PLS_MAT_PREPROCESSED_X ? 0u : 1u) << "verb " << w.verb;
    EXPECT_EQ(count, w.which == PLS_MAT_PREPROCESSED_X ? 0 : w.count) << "verb " << w.verb;
  }
  // Stored NIPALS items are answered without the server; once gone the server is asked.
  Datum* folder = id->GetAlgResRootDatum()->GetDatum("2");
  ASSERT_NE(folder, nullptr);
  // With the stored loadings removed, verb 30, which answered without a request in the table
  // above, has to ask the server once at the optimum.
  if (Datum* d = folder->GetDatum("Loading Nipals")) folder->Remove(d);
  wrapper.calls.clear();
  ASSERT_NE(verb(id, 30, 2), nullptr);
  ASSERT_EQ(wrapper.calls.size(), 1u);
  EXPECT_EQ(std::get<0>(wrapper.calls[0]), int(PLS_MAT_NIPALS_LOADINGS));
  EXPECT_EQ(std::get<2>(wrapper.calls[0]), k);
  // A stored copy is answered, not the stored matrix itself.
  Matrix* v = verb(id, 13, 2);
  EXPECT_NE(v, item(id, "V", 2));
  EXPECT_EQ(v->GetRows(), item(id, "V", 2)->GetRows());
}

// Without stored thresholds and a server that gives none, the calibration's descriptor step
// gives nothing while the prediction's gives 1 without lines; with them the lines are set.
TEST_F(PlsAlgTest, ThresholdLinesComeFromTheStoredTableOrTheServer) {
  fillDefault();
  AlgResultID* id = run({3});
  ASSERT_NE(id, nullptr);
  RecordingServer& wrapper = *record(id, new RecordingServer(server(id)));
  // Three cases follow in order: the stored table, the server once that table is removed, and
  // neither once the server refuses.
  RefLineTable* lines = driver_->GenOutlierThresholdLines(id, 1, false);
  ASSERT_NE(lines, nullptr);
  EXPECT_GT(lines->Count(), 0u);
  // The lines come back as a plain pointer that the caller deletes.
  delete lines;
  EXPECT_TRUE(wrapper.calls.empty()) << "the stored table answers";
  Datum* folder = id->GetAlgResRootDatum()->GetDatum("1");
  // Removing the stored table for Y 1 forces the request that the next lines count.
  folder->Remove(folder->GetDatum("OutlierDiagThresholds"));
  lines = driver_->GenOutlierThresholdLines(id, 1, false);
  ASSERT_NE(lines, nullptr);
  delete lines;
  ASSERT_EQ(wrapper.calls.size(), 1u);
  EXPECT_EQ(std::get<0>(wrapper.calls[0]), int(PLS_MAT_OUTLIER_THRESHOLDS));
  // The table is already gone, so with this refusal no source of thresholds remains.
  wrapper.refuse = PLS_MAT_OUTLIER_THRESHOLDS;
  EXPECT_EQ(driver_->GenOutlierThresholdLines(id, 1, false), nullptr);
  EXPECT_EQ(driver_->DoAlgVerb(12, id, 1, 0), nullptr) << "BuildOutDPlotDesc without thresholds";
  // The prediction verb returns its number under the same refusal that makes verb 12 return null,
  // so a caller cannot read from it whether lines were drawn.
  Counted<DataType> pdt = Counted<DataType>::Hold(driver_->DoAlgVerb(22, id, 1, 0));
  auto* u = dynamic_cast<Ulong*>(pdt.get());
  ASSERT_NE(u, nullptr) << "BuildPdtOutDPlotDesc answers 1 with or without lines";
  EXPECT_EQ(u->Get(), 1u);
}

TEST_F(PlsAlgTest, AScriptedCountAtTheOptimumAsksNothingAndAnotherBecomesTheOptimum) {
  fillDefault();
  AlgResultID* id = run({4, VALIDATING_CROSS});
  ASSERT_NE(id, nullptr);
  RecordingServer& wrapper = *record(id, new RecordingServer(server(id)));
  // The optimum comes from cross validation and may differ with the data, so the test reads it
  // instead of assuming a value.
  const ULONG now = driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 1);
  EXPECT_EQ(driver_->ForceScriptBestI(id, now), 1u);
  EXPECT_TRUE(wrapper.calls.empty());
  EXPECT_EQ(wrapper.optimalAsked, 0);
  // Picks a computed count that differs from the optimum: 3 when the optimum is 4, otherwise 4.
  const ULONG other = now == 4 ? 3 : 4;
  EXPECT_EQ(driver_->ForceScriptBestI(id, other), 1u);
  // Changing the count costs one factor selection request at the new count and one reading of the
  // server's optimum vector.
  ASSERT_EQ(wrapper.calls.size(), 1u);
  EXPECT_EQ(std::get<0>(wrapper.calls[0]), int(PLS_MAT_FACTOR_SELECT));
  EXPECT_EQ(std::get<2>(wrapper.calls[0]), int(other));
  EXPECT_EQ(wrapper.optimalAsked, 1);
  EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 1), other);
  auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, "1", nullptr));
  // The new count is also written to the record under the Y's folder, where it is kept in a single
  // byte.
  EXPECT_EQ(sub->GetAlgResTR()->GetThingySetting(), BYTE(other));
  // The run computed 4 factors, so 9 is refused with 0.
  EXPECT_EQ(driver_->ForceScriptBestI(id, 9), 0u) << "a count the run did not compute";
}

TEST_F(PlsAlgTest, OptionsPreferencesAndComparison) {
  usePrefs();
  // Nothing has been saved yet, so the values checked next are the built-in defaults.
  driver_->LoadDefaultOptions();
  CALOptions* o = driver_->Current();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetScaling(), static_cast<SCALING>(2));
  EXPECT_EQ(o->GetComponents(), 10u);
  EXPECT_FLOAT_EQ(o->GetProbThreshold(), 0.95f);
  EXPECT_FLOAT_EQ(o->GetOSCTolerance(), 0.001f);
  o->SetScaling(static_cast<SCALING>(1));
  o->SetLeaveOut(7);
  o->SetOSCComponents(2);
  driver_->SaveOptionsAsPrefs();
  EXPECT_EQ(qemUserPrefUIntGet("PLS_Options", "PLS_LeaveOut", "1/1/100"), 7u);
  // Loading again replaces the current options, so the changed scaling and OSC count can only come
  // from the saved preferences.
  driver_->LoadDefaultOptions();
  EXPECT_EQ(driver_->Current()->GetScaling(), static_cast<SCALING>(1));
  EXPECT_EQ(driver_->Current()->GetOSCComponents(), 2u);
  EXPECT_EQ(driver_->Current()->GetComponents(), 10u) << "not a preference";

  // 256 factors would travel as 0: refused whole.
  Counted<CALOptions> big = Counted<CALOptions>::Hold(new CALOptions);
  big->Init();
  big->SetComponents(256);
  EXPECT_FALSE(driver_->SetOptions(big.get()));
  std::string text;
  // The refusal leaves an error behind; its text must name both the count and the limit.
  EXPECT_NE(testkit::TakeError(nullptr, &text), 0u);
  EXPECT_NE(text.find("The number of factors (256) is above 255."), std::string::npos) << text;
  dropErrors();

  fillDefault();
  AlgResultID* id = run({3, VALIDATING_NONE, 1});
  ASSERT_NE(id, nullptr);
  AlgContext context;
  context.hResult = id->GetAlgResRootHDtm();
  // The copy is taken from the driver's current options, which run() has just set, so it matches
  // the stored result until a field is changed.
  Counted<Options> same = Counted<Options>::Hold(driver_->CopyOptions(false));
  EXPECT_TRUE(driver_->CompareOptions(same.get(), &context));
  auto* c = static_cast<CALOptions*>(same.get());
  c->SetProbThreshold(0.5f);
  EXPECT_TRUE(driver_->CompareOptions(same.get(), &context)) << "the probability is not compared";
  c->SetOSCTolerance(0.01f);
  EXPECT_FALSE(driver_->CompareOptions(same.get(), &context)) << "with OSC the tolerance is";
  // Put back to the stored value, so the next mismatch can come only from the leave-out count.
  c->SetOSCTolerance(0.001f);
  c->SetLeaveOut(2);
  EXPECT_FALSE(driver_->CompareOptions(same.get(), &context));
  // A context without a result has nothing to compare with, and the answer is false.
  AlgContext none;
  EXPECT_FALSE(driver_->CompareOptions(same.get(), &none));
}

TEST_F(PlsAlgTest, InfoLinesAndTheDataChecks) {
  fillDefault();
  AlgResultID* id = run({3, VALIDATING_NONE, 2});
  ASSERT_NE(id, nullptr);
  Counted<MvNames> info = Counted<MvNames>::Adopt(entry_->GetAlgInfo(id));
  ASSERT_TRUE(info);
  std::string all;
  // Joined into one string so that a search does not depend on which line holds the text; the list
  // may start at an index other than 0.
  for (ULONG i = 0; i < info->Size(); ++i) all += std::string(info->Ref(info->GetBaseIndex() + i)) + "|";
  // Searching backwards from position 0 is a prefix test: the first line must begin with the
  // algorithm's name.
  EXPECT_EQ(std::string(info->Ref(info->GetBaseIndex())).rfind("PLS", 0), 0u) << all;
  // The OSC line shows the component count with the tolerance in brackets, here 2 components at
  // 0.001.
  EXPECT_NE(all.find("2 (1.0e-03)"), std::string::npos) << all;
  EXPECT_EQ(all.find("Predict"), std::string::npos);
  // Columns: 6 X, 1 class, 2 Y. A class cell leaves the result valid; X and Y cells do not.
  EXPECT_FALSE(driver_->AlgResultUsesValuesInRange(id, nullptr, 7, 1, 7, 12));
  // The arguments are first column, first row, last column, last row, so this is the single cell
  // in column 2, row 3, an X value.
  EXPECT_TRUE(driver_->AlgResultUsesValuesInRange(id, nullptr, 2, 3, 2, 3));
  EXPECT_TRUE(driver_->AlgResultUsesValuesInRange(id, nullptr, 8, 1, 9, 12));
  // The range 6 to 9 crosses the class column, but it also covers an X column and both Ys, which
  // is enough to count as used.
  EXPECT_TRUE(driver_->AlgResultUsesValuesInRange(id, nullptr, 6, 1, 9, 12));
}

TEST_F(PlsAlgTest, RunOptionsCarryTheFieldsAndTheClassValuesOnlyWithAnActiveClassVariable) {
  fillDefault();
  IShareData* store = qemSvInterface();
  STOR_VANE_ID parent = 0;
  // The options go into a child node, so a parent is made first and handed over through the
  // context.
  ASSERT_EQ(store->CreateNode(0, 3, &parent), S_OK);
  AlgContext context;
  context.svNode = parent;
  context.hXcl = set_;
  PLSRunSettings s;
  // Each field has a value that can be told from its neighbours' where possible, so that a swapped
  // field shows up in the checks below.
  s.scaling = SCALING_MEAN_CENTER, s.components = 4, s.validation = VALIDATING_CLASS, s.leaveOut = 3;
  s.oscComponents = 2, s.oscTolerance = 0.01f;
  // The inactive case must come first, because the class variable stays active once it has been
  // switched on. Class validation is requested in both turns, so only the active variable decides
  // whether values are written.
  for (bool active : {false, true}) {
    if (active) {
      ASSERT_TRUE(qemACActivate(1));
    }
    STOR_VANE_ID node = 0;
    // The call fills in node, which the lookup below then uses to read the record back.
    ASSERT_TRUE(driver_->AddRunOptionsToSv(&context, s, node, true));
    TagRef* record = nullptr;
    ASSERT_EQ(store->GetRecord(node, &record), S_OK);
    ASSERT_EQ(record->GetType(), ULONG(kRunOptionsPLS));
    auto* r = static_cast<RunOptionsPLS*>(record);
    // The record stores the enumerations as plain numbers: mean centring is 2 here, and class
    // validation is 3.
    EXPECT_EQ(r->m_uScaling, 2u);
    EXPECT_EQ(r->m_uMaxFactors, 4u);
    EXPECT_EQ(r->m_uValidation, 3u);
    EXPECT_EQ(r->m_uLeaveOut, 3u);
    EXPECT_EQ(r->m_uOSCComponents, 2u);
    EXPECT_FLOAT_EQ(r->m_fOSCTolerance, 0.01f);
    NVectorFloat* classes = r->ValClassVar();
    EXPECT_EQ(classes != nullptr, active) << "class values only with an active class variable";
    if (classes) {
      ASSERT_EQ(classes->DimensionSize(0), 12u);
      // Element i belongs to table row i + 1, so fill() gives 1 + (i + 1) % 3: the vector starts
      // 2, 3, 1.
      for (ULONG i = 0; i < 12; ++i) EXPECT_EQ(classes->Get(i), float(1 + (i + 1) % 3)) << i;
    }
    // The child is deleted in each turn, and the parent only after the loop, when no child is left
    // under it.
    store->DeleteNode(node);
  }
  store->DeleteNode(parent);
}

TEST_F(PlsAlgTest, APredictionWithoutAModelAndACompletionWithoutAResultAreRefused) {
  AlgContext context;
  // The context is empty, so there is no model to predict with; the call must give null and report
  // an error.
  EXPECT_EQ(driver_->Predict(&context), nullptr);
  EXPECT_FALSE(driver_->CompleteLoading(nullptr, &context));
  // The error checked here is the prediction's: CompleteLoading returns false at its first test
  // for a null result and raises none itself.
  EXPECT_NE(testkit::TakeError(), 0u);
  dropErrors();
}

}  // namespace
