// The PLS-DA driver over the real workspace, data store and run servers: class coding and the
// records, a run on separated classes checked against PLS on the 0/1 columns, the class tables
// and their entries, the verbs' server requests, the refusal without a class variable, options
// and preferences, info lines and the table edits a result survives.
#include "qem/drivers/plsda/plsda_alg.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/pls.h"
#include "interfaces/storvane.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/pls/pls_alg.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "shared/alg_res_tr.h"
#include "shared/n_string.h"
#include "shared/run_options_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/data_value_type.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using Names = std::vector<std::string>;

// Empties the error queue, so that a later check meets only errors raised after this call.
void dropErrors() {
  while (testkit::TakeError()) {
  }
}

// Looks the item up under the class number as sub-result name, "2" for class 2. A missing item or
// one that is no matrix gives null, which relativeGap turns into a failure.
Matrix* item(AlgResultID* id, const char* name, ULONG cls) {
  const std::string sub = std::to_string(cls);
  return qemAlgResAvailable(id, name, sub.c_str()) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, sub.c_str()))
                                                   : nullptr;
}

CalibSubResTR* classRecord(AlgResultID* id, ULONG cls) {
  auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, std::to_string(cls).c_str(), nullptr));
  return sub ? sub->GetAlgResTR() : nullptr;
}

std::string classNameOf(AlgResultID* id, ULONG cls) {
  auto* sub = dynamic_cast<CALIBRes*>(qemGetAlgResult(id, std::to_string(cls).c_str(), nullptr));
  // The generated reference is adopted here and released on return, after the text has been copied
  // into the string.
  Counted<MvName> name = Counted<MvName>::Adopt(sub ? sub->YName_GenRef() : nullptr);
  return name && name->Text() ? name->Text() : "";
}

// Takes over the caller's reference and releases it once the texts are copied, so the names must
// not be used afterwards. A null list gives an empty vector, and a null entry an empty string.
Names texts(MvNames* names) {
  Names out;
  for (ULONG i = 0; names && i < names->Size(); ++i) {
    const char* t = names->Ref(names->GetBaseIndex() + i);
    out.push_back(t ? t : "");
  }
  if (names) names->Release();
  return out;
}

// Walks the tree depth first and appends a node's plot before those of its children, so the list
// has a fixed order. Searches by title depend on that order when two plots share a title.
void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
    descriptors(child, out);
  }
}

// The largest difference of two matrices relative to the larger entry of b.
double relativeGap(Matrix* a, Matrix* b) {
  // A missing matrix or a difference in shape yields a gap far above any tolerance used here, so
  // one comparison covers presence, shape and values.
  if (!a || !b || a->GetCols() != b->GetCols() || a->GetRows() != b->GetRows()) return 1e30;
  // The scale starts just above zero, so two all-zero matrices give 0 instead of 0/0. With a
  // largest entry of 200 in b and a largest difference of 0.001 the gap is 5e-6.
  double gap = 0, scale = 1e-30;
  for (ULONG c = 1; c <= a->GetCols(); ++c)
    for (ULONG r = 1; r <= a->GetRows(); ++r) {
      gap = std::max(gap, std::fabs(double(a->Get(c, r)) - double(b->Get(c, r))));
      scale = std::max(scale, std::fabs(double(b->Get(c, r))));
    }
  return gap / scale;
}

// Packs columns into a matrix array that the caller then owns; the matrix in between goes away on
// return. The first column sets the row count, so the columns must all be at least that long. No
// columns give a 0 by 0 matrix.
SAFEARRAY* arrayOf(const std::vector<std::vector<float>>& columns) {
  const ULONG cols = ULONG(columns.size()), rows = cols ? ULONG(columns[0].size()) : 0;
  Counted<Matrix> m = Counted<Matrix>::Hold(new Matrix(cols, rows));
  for (ULONG c = 1; c <= cols; ++c)
    for (ULONG r = 1; r <= rows; ++r) m->Set(c, r, columns[c - 1][r - 1]);
  return GenSAFromDatatype(m.get(), DT_Matrix);
}

// Class tables of a stand-in server: the given columns, or a refusal; notes the factor counts.
struct TableAnswer {
  std::vector<std::vector<float>> columns;
  bool refuse = false;
  std::vector<float> factorsSeen;
  // Stays at -1 until a table has been asked for, so it cannot be mistaken for a table number.
  int whichSeen = -1;
  HRESULT Answer(BYTE which, SAFEARRAY* factors, ULONG* cols, ULONG* rows, SAFEARRAY** values) {
    whichSeen = which;
    // Only the latest request is kept, so a check after a call never sees the counts of an earlier
    // one.
    factorsSeen.clear();
    Counted<Vector> f = Counted<Vector>::Hold(
        factors ? static_cast<Vector*>(GenDatatypeFromSA(factors, DT_Vector, 0, 0)) : nullptr);
    for (ULONG i = 1; f && i <= f->Size(); ++i) factorsSeen.push_back(f->Get(i));
    *values = nullptr;
    // The table number and factor counts are noted before this refusal, so a test can check what
    // was asked even of a server that fails.
    if (refuse) return E_FAIL;
    *cols = ULONG(columns.size());
    *rows = columns.empty() ? 0 : ULONG(columns[0].size());
    *values = arrayOf(columns);
    return S_OK;
  }
};

// Reference counting shared by the test servers. An object starts with one reference, which
// belongs to whoever made it, and deletes itself when the last one is released. QueryInterface
// offers nothing, so these servers can be used only through the interface pointer they are made
// with.
template <class Base>
struct Counting : Base {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    // The count is copied first because the object may be gone by the time it is returned.
    const ULONG left = --refs;
    if (!left) delete this;
    return left;
  }
  std::atomic<ULONG> refs{1};
  // Release deletes through this class, so the destructor has to be virtual for the members of the
  // derived servers to be destroyed and for RecordingRun to let go of its real server.
  virtual ~Counting() = default;
};

// A run server that answers class tables from its prepared answer and declines everything else.
// The declined array outputs are set to null, so a caller that cleans up after a failure has
// nothing to free.
struct FakeRun : Counting<IUPLSDARun> {
  HRESULT RunNode(STOR_VANE_ID, ULONG, ULONG) override { return E_NOTIMPL; }
  HRESULT GetResultMatrix(BYTE, ULONG, BYTE, ULONG*, ULONG*, SAFEARRAY** v) override {
    *v = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetScalingVector(BYTE, VARIANT_BOOL, SAFEARRAY** v) override {
    *v = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetOptimalFactors(SAFEARRAY** v) override {
    *v = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetClassTable(BYTE which, SAFEARRAY* f, ULONG* c, ULONG* r, SAFEARRAY** v) override {
    return answer.Answer(which, f, c, r, v);
  }
  TableAnswer answer;
};

// The prediction counterpart of FakeRun: class tables come from the prepared answer, and loading a
// model or predicting is declined.
struct FakePredict : Counting<IUPLSDAPredict> {
  HRESULT LoadModel(STOR_VANE_ID) override { return E_NOTIMPL; }
  HRESULT PredictNode(STOR_VANE_ID, SAFEARRAY*, float) override { return E_NOTIMPL; }
  HRESULT GetPredictMatrix(BYTE, ULONG, BYTE, ULONG*, ULONG*, SAFEARRAY** v) override {
    *v = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetClassTable(BYTE which, SAFEARRAY* f, ULONG* c, ULONG* r, SAFEARRAY** v) override {
    return answer.Answer(which, f, c, r, v);
  }
  TableAnswer answer;
};

// Forwards to the real run server and notes every matrix request (which, class, count).
struct RecordingRun : Counting<IUPLSDARun> {
  // The wrapper needs its own reference to the real server, because engine() removes the stored
  // entry that held it before the wrapper takes its place.
  explicit RecordingRun(IUPLSDARun* real) : real_(real) { real_->AddRef(); }
  ~RecordingRun() override { real_->Release(); }
  HRESULT RunNode(STOR_VANE_ID n, ULONG c, ULONG r) override { return real_->RunNode(n, c, r); }
  HRESULT GetResultMatrix(BYTE which, ULONG cls, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    // The request is noted exactly as it arrives, before it is forwarded, so the class is the
    // number the driver sent, counted from 0.
    calls.emplace_back(which, cls, count);
    return real_->GetResultMatrix(which, cls, count, cols, rows, values);
  }
  HRESULT GetScalingVector(BYTE w, VARIANT_BOOL y, SAFEARRAY** v) override { return real_->GetScalingVector(w, y, v); }
  HRESULT GetOptimalFactors(SAFEARRAY** v) override { return real_->GetOptimalFactors(v); }
  HRESULT GetClassTable(BYTE which, SAFEARRAY* f, ULONG* c, ULONG* r, SAFEARRAY** v) override {
    tablesAsked.push_back(which);
    return real_->GetClassTable(which, f, c, r, v);
  }
  std::vector<std::tuple<int, ULONG, int>> calls;
  std::vector<int> tablesAsked;

 private:
  IUPLSDARun* real_;
};

// The PLS-DA and PLS drivers in the registry over a table the tests fill.
class PlsDaAlgTest : public qemtest::ChartFixture {
 protected:
  static constexpr ULONG kSamples = 30, kXVars = 50, kClassVars = 3;

  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    qemLibraryState().selections = new SelectionSetManager;
    qemLibraryState().selections->AddRef();
    // The fixture keeps plain pointers to both drivers and hands the drivers to the algorithm
    // table. TearDown releases that table and deletes neither driver itself.
    driver_ = new PLSDAalg;
    pls_ = new PLSAlg;
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    // Both drivers are registered under their own algorithm ids, so a test can run either one
    // through its Alg entry on the same table and set.
    for (auto [id, text, made] : {std::tuple<ALGO_ID, const char*, AlgorithmServer*>{12, "PLS-DA", driver_},
                                  std::tuple<ALGO_ID, const char*, AlgorithmServer*>{5, "PLS", pls_}}) {
      auto* name = new MvName(text, 0);
      name->AddRef();
      ASSERT_GE(state.algorithms->Add(id, name, made, id), 0);
      // Drops only the reference taken here, after Add has had the name.
      name->Release();
    }
    entry_ = state.algorithms->Get(ALGO_ID(12));
    plsEntry_ = state.algorithms->Get(ALGO_ID(5));
    ASSERT_NE(entry_, nullptr);
    ASSERT_NE(plsEntry_, nullptr);
  }
  void TearDown() override {
    // Results and held matrices go first, while the algorithm table, the selections and the
    // workspace they came from still exist. The base fixture is torn down last.
    for (AlgResultID* id : ids_) id->Release();
    held_.clear();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    state.selections->Release();
    state.selections = nullptr;
    // The shared state forgets the preferences before the object is released, so it never points
    // at a deleted one.
    qemLibraryState().prefs = nullptr;
    if (prefs_) prefs_->Release();
    ChartFixture::TearDown();
  }

  // x, the class block (samples x class variables) and y into the table; set_ over all of it,
  // leaving out the given rows.
  void fill(const Eigen::MatrixXd& x, const Eigen::MatrixXd& c, const Eigen::MatrixXd& y,
            std::vector<ULONG> leftOut = {}) {
    // The table is laid out as X, class variables, Ys. With 50, 3 and 3 columns these are columns
    // 1-50, 51-53 and 54-56. Eigen counts from 0 and takes the row first, while Matrix counts from
    // 1 and takes the column first.
    const ULONG n = ULONG(x.rows()), p = ULONG(x.cols()), k = ULONG(c.cols()), q = ULONG(y.cols());
    makeTable(p, k, q, n);
    Matrix* m = table()->GetMatrix();
    for (ULONG r = 1; r <= n; ++r) {
      for (ULONG j = 1; j <= p; ++j) m->Set(j, r, float(x(r - 1, j - 1)));
      for (ULONG j = 1; j <= k; ++j) m->Set(p + j, r, float(c(r - 1, j - 1)));
      for (ULONG j = 1; j <= q; ++j) m->Set(p + k + j, r, float(y(r - 1, j - 1)));
    }
    set_ = makeSet("s", {}, leftOut);
  }
  // Three classes of ten samples (in turn 1, 2, 3), each a band of its own over a shared
  // baseline with seeded noise; class variables 2 and 3 group the samples otherwise; the Ys are
  // the 0/1 columns of class variable 1.
  void fillSeparated(std::vector<ULONG> leftOut = {}) {
    // The fixed seed gives the same noise on each call, so tests that fill the table separately
    // work on equal data.
    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    Eigen::MatrixXd x(kSamples, kXVars), c(kSamples, kClassVars), y = Eigen::MatrixXd::Zero(kSamples, 3);
    for (Eigen::Index i = 0; i < Eigen::Index(kSamples); ++i) {
      // The centres are 0.2, 0.5 and 0.8 on an axis from 0 to 1. Neighbours lie 0.3 apart, five
      // times the band width of 0.06, so the bands hardly overlap.
      const double centre = 0.2 + 0.3 * double(i % 3);
      for (Eigen::Index j = 0; j < Eigen::Index(kXVars); ++j) {
        const double w = double(j) / double(kXVars - 1);
        x(i, j) = 0.3 + 0.2 * w + std::exp(-0.5 * std::pow((w - centre) / 0.06, 2)) + 0.01 * noise(gen);
      }
      // Variable 1 cycles through 1, 2, 3, variable 2 splits the samples into the first and last
      // fifteen, and variable 3 alternates between 4 and 5. Choosing another variable therefore
      // changes the number of classes or their members.
      c(i, 0) = double(i % 3 + 1);
      c(i, 1) = double(i < 15 ? 1 : 2);
      c(i, 2) = double(i % 2 + 4);
      // Column i % 3 is the class less one, so Y column 1 is 1 exactly where the class is 1. This
      // is what makes the PLS run on the Ys comparable with the PLS-DA run.
      y(i, i % 3) = 1.0;
    }
    fill(x, c, y, leftOut);
  }
  void usePrefs() {
    // The location entry is written before the UserPref is made, and points at a directory under
    // this test's own root.
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
  }
  // Tests fill this by position: {2, 3} is class variable 2 with three factors, and {1, 5,
  // VALIDATING_CROSS, 5} adds cross validation with a leave-out of 5. What is not given keeps the
  // defaults below.
  struct Run {
    ULONG classVar = 1;
    ULONG factors = 4;
    VALIDATING validation = VALIDATING_NONE;
    ULONG leaveOut = 1;
  };
  Counted<CALOptions> options(const Run& r) {
    Counted<CALOptions> o = Counted<CALOptions>::Hold(new CALOptions);
    o->Init();
    o->SetComponents(r.factors);
    o->SetValidation(r.validation);
    o->SetLeaveOut(r.leaveOut);
    o->SetScaling(SCALING_MEAN_CENTER);
    o->SetProbThreshold(0.95f);
    o->SetClassVarIndexForYs(r.classVar);
    return o;
  }
  // Sets the options on the entry and runs it on the current set, so fill must have been called. A
  // refused run gives null and is not recorded; other results are released in TearDown, and the
  // caller must not release them.
  AlgResultID* runOn(Alg* entry, const Run& r) {
    Counted<CALOptions> o = options(r);
    EXPECT_TRUE(entry->SetOptions(o.get()));
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  AlgResultID* run(const Run& r) { return runOn(entry_, r); }
  CalibResTR* record(AlgResultID* id) { return FactorBasedReg::RecordOf(id->GetBaseRes()); }
  IUPLSDARun* server(AlgResultID* id) { return static_cast<IUPLSDARun*>(driver_->GetEngineObject(id, false)); }
  // Puts an engine (its first reference given) in the result's place of the run or prediction server.
  template <class T>
  T* engine(AlgResultID* id, T* wrapper, bool prediction = false) {
    const char* name = prediction ? "IDoAlgPredict" : "IDoAlgRun";
    // The old entry of that name is removed before the new one is added, so the name leads to the
    // new engine only. The returned pointer is borrowed and lasts until the next replacement of
    // the same engine.
    Datum* root = id->GetAlgResRootDatum();
    if (Datum* old = root->GetDatum(name)) root->Remove(old);
    auto* value = new DataValueType(static_cast<IUnknown*>(wrapper));
    EXPECT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), name, value, nullptr, false));
    wrapper->Release();  // the value holds it now
    return wrapper;
  }
  // Returns the first plot with this title in walk order, so a second plot of the same title is
  // out of its reach.
  PlotDescriptor* plot(AlgResultID* id, const std::string& title) {
    std::vector<PlotDescriptor*> all;
    descriptors(id->GetAlgResRootDatum(), all);
    for (PlotDescriptor* p : all)
      if (title == p->GetDisplayName()) return p;
    return nullptr;
  }
  // Runs a verb of the PLS-DA driver and keeps its answer alive until TearDown, so tests may hold
  // on to the plain pointer. An answer that is not a matrix is kept as well but returned as null.
  Matrix* verb(AlgResultID* id, ULONG v, ULONG a, ULONG b = 0) {
    DataType* d = driver_->DoAlgVerb(v, id, a, b);
    if (d) held_.push_back(Counted<DataType>::Hold(d));
    return dynamic_cast<Matrix*>(d);
  }
  // Gives a matrix that did not come through verb() the same lifetime; null passes through.
  Matrix* keep(Matrix* m) {
    if (m) held_.push_back(Counted<DataType>::Hold(m));
    return m;
  }

  PLSDAalg* driver_ = nullptr;
  PLSAlg* pls_ = nullptr;
  Alg* entry_ = nullptr;
  Alg* plsEntry_ = nullptr;
  UserPref* prefs_ = nullptr;
  ULONG set_ = 0;
  // Results to be released one by one in TearDown; the driver reads its records and engines
  // through them, so they stay alive for the whole test.
  std::vector<AlgResultID*> ids_;
  std::vector<Counted<DataType>> held_;
};

TEST_F(PlsDaAlgTest, TheRegistryRowMakesThisDriverWithItsBuilderNames) {
  AlgTableRow* rows = qemASMTable();
  // The row's position in the registry is not the algorithm id: row 10 makes the driver with id
  // 12.
  ASSERT_STREQ(rows[10].name, "PLS-DA");
  ASSERT_NE(rows[10].maker, nullptr);
  AlgorithmServer* made = rows[10].maker();
  ASSERT_NE(dynamic_cast<PLSDAalg*>(made), nullptr);
  EXPECT_EQ(made->GetAlgoID(), 12u);
  EXPECT_STREQ(made->ShortName(), "PLS-DA");
  EXPECT_STREQ(made->GetOptionsDlgName(), "PLSDA_OPTIONS_DLG");
  EXPECT_TRUE(made->CanSaveObject());
  MvNames* verbs = made->VerbList();
  ASSERT_EQ(verbs->Size(), 37u);
  const Names own = {"GetNipalsLoadings",      "BuildClassPredicted",           "BuildClassPredictedPlotDesc",
                     "BuildMisclassification", "BuildPdtClassPredicted",        "BuildPdtClassPredictedPlotDesc",
                     "BuildPdtMisclassification"};
  // The names start at verb 30, so own[0] is verb 30 and own[6] is verb 36, the last of the 37.
  // Verb 29 is checked separately below.
  for (ULONG v = 0; v < own.size(); ++v) EXPECT_EQ(verbs->Ref(verbs->GetBaseIndex() + 30 + v), own[v]) << 30 + v;
  EXPECT_STREQ(verbs->Ref(verbs->GetBaseIndex() + 29), "GetNipalsScores");
  Counted<DataType> set = Counted<DataType>::Hold(made->InstVar(DT_AlgResults));
  EXPECT_NE(dynamic_cast<PLSDARes*>(set.get()), nullptr);
  Counted<DataType> sub = Counted<DataType>::Hold(made->InstVar(DT_SubAlgResults));
  EXPECT_NE(dynamic_cast<CALIBRes*>(sub.get()), nullptr);
  // This driver was made by the registry row and given to no algorithm table, so the test deletes
  // it.
  delete made;
}

// Classes are the distinct included values ascending, named by their integer part, with their
// counts, the value as Y index and the limits 0 and 1; the Y columns play no part.
TEST_F(PlsDaAlgTest, ClassesAreTheDistinctValuesAscendingNamedByTheirIntegerPart) {
  struct Case {
    std::vector<double> values;
    Names names;
    std::vector<ULONG> sizes, yIndex;
  };
  // In the second case 2.7 sorts between 1 and 5 and is cut to 2, giving the name CS2 and the Y
  // index 2. The sizes are still counted on the full value.
  const Case cases[] = {
      {{3, 1, 3, 2, 1, 3}, {"CS1", "CS2", "CS3"}, {2, 1, 3}, {1, 2, 3}},
      {{2.7, 1, 2.7, 5, 1, 5}, {"CS1", "CS2", "CS5"}, {2, 2, 2}, {1, 2, 5}},
  };
  for (const Case& k : cases) {
    const Eigen::Index n = Eigen::Index(k.values.size());
    Eigen::MatrixXd x(n, 4), c(n, 1), y(n, 1);
    for (Eigen::Index i = 0; i < n; ++i) {
      // The sines give the samples differing X values, and the class value added to the first
      // column alone ties X to the classes.
      for (Eigen::Index j = 0; j < 4; ++j) x(i, j) = std::sin(double(3 * i + 7 * j + 1)) + k.values[size_t(i)] * (j == 0);
      c(i, 0) = k.values[size_t(i)];
      // There is one Y column, running from 0 to 500. Three classes with limits 0 and 1 can thus
      // only come from the class variable.
      y(i, 0) = 100.0 * double(i);
    }
    fill(x, c, y);
    AlgResultID* id = run({1, 2});
    ASSERT_NE(id, nullptr) << k.names[2];
    CalibResTR* r = record(id);
    ASSERT_EQ(r->GetNumYs(), 3u);
    EXPECT_EQ(r->GetClassVarIndexForYs(), 1u);
    EXPECT_FALSE(r->GetCalibTransfer());
    EXPECT_EQ(r->GetSumOfSquares(), 0.0) << "no total sum of squares";
    for (ULONG i = 1; i <= 3; ++i) {
      CalibSubResTR* s = classRecord(id, i);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(classNameOf(id, i), k.names[i - 1]);
      EXPECT_EQ(s->GetClassSize(), k.sizes[i - 1]) << i;
      EXPECT_EQ(s->GetYIndex(), k.yIndex[i - 1]) << i;
      EXPECT_EQ(s->GetYMin(), 0.0f);
      EXPECT_EQ(s->GetYMax(), 1.0f);
    }
    for (const char* absent : {"ValClassVarName", "TransformedXData", "BestOrderOfSamples"})
      EXPECT_FALSE(qemAlgResAvailable(id, absent, nullptr)) << absent;
  }
  // 3, 1, 3, 2 (the first four samples) with the last two left out.
  Eigen::MatrixXd x(6, 4), c(6, 1), y = Eigen::MatrixXd::Zero(6, 1);
  for (Eigen::Index i = 0; i < 6; ++i)
    for (Eigen::Index j = 0; j < 4; ++j) x(i, j) = std::cos(double(5 * i + 3 * j));
  // Rows 5 and 6 hold class 7 and are left out below, so the remaining values 3, 1, 3, 2 give the
  // classes 1, 2, 3 with sizes 1, 1, 2.
  c.col(0) << 3, 1, 3, 2, 7, 7;
  fill(x, c, y, {5, 6});
  AlgResultID* id = run({1, 1});
  ASSERT_NE(id, nullptr);
  ASSERT_EQ(record(id)->GetNumYs(), 3u) << "the excluded class 7 is no class";
  for (ULONG i = 1; i <= 3; ++i) EXPECT_EQ(classRecord(id, i)->GetClassSize(), (std::vector<ULONG>{1, 1, 2})[i - 1]);
  // The value is cut towards zero, so -1.5 is named after -1 and not after -2.
  Counted<MvName> negative = Counted<MvName>::Adopt(PLSDAalg::ClassName(-1.5f));
  EXPECT_STREQ(negative->Text(), "CS-1");
  Counted<MvName> missing = Counted<MvName>::Adopt(PLSDAalg::ClassName(1e38f));
  EXPECT_STREQ(missing->Text(), "CS0") << "no undefined conversion of a value past an int";
}

TEST_F(PlsDaAlgTest, WithoutAClassVariableNothingRuns) {
  fillSeparated();
  const size_t before = ids_.size();
  // Errors left from filling the table would otherwise be walked by the loop below.
  dropErrors();
  EXPECT_EQ(run({0}), nullptr);
  EXPECT_EQ(ids_.size(), before);
  bool found = false;
  // The whole queue is walked because the expected error need not be the newest. Clearing the
  // current error at the end of each pass is what lets the loop advance and finish.
  while (void* e = err_IsError()) {
    std::string source, text;
    const ULONG code = testkit::NewestError(&source, &text);
    ULONG severity = 0;
    err_GetSeverity(e, severity);
    if (text.find("No class variable selected") != std::string::npos) {
      found = true;
      EXPECT_EQ(source, "DoAlgRun");
      EXPECT_EQ(code, 20000u);
      EXPECT_EQ(severity, ULONG(ERR_ERROR));
    }
    err_Clear(e);
  }
  EXPECT_TRUE(found);
}

// Each class of a PLS-DA run is the PLS1 run of its 0/1 column (same set, same options): the
// Ys of the table are those columns, so the PLS driver's Y i must match class i item for item.
TEST_F(PlsDaAlgTest, EachClassIsThePlsRunOfItsDummyColumn) {
  fillSeparated();
  for (VALIDATING validation : {VALIDATING_NONE, VALIDATING_CROSS}) {
    // Class variable 1 with five factors and a leave-out of 5. Both drivers get the same settings,
    // so a difference can only come from how they treat the classes and the Ys.
    const Run settings{1, 5, validation, 5};
    AlgResultID* da = run(settings);
    AlgResultID* pls = runOn(plsEntry_, settings);
    ASSERT_NE(da, nullptr);
    ASSERT_NE(pls, nullptr);
    ASSERT_EQ(record(da)->GetNumYs(), 3u);
    for (ULONG i = 1; i <= 3; ++i) {
      Names compared = {"Score", "U", "V", "S", "UY", "Errors", "Eigenvalues Matrix", "ResSumSquares",
                        "OutlierDiagThresholds", "Scores Nipals", "Loading Nipals"};
      // These two items are compared only when the run validates; relativeGap would report an item
      // that neither result holds as a failure.
      if (validation != VALIDATING_NONE) compared.insert(compared.end(), {"PredVal", "ESSValidated"});
      for (const auto& name : compared)
        EXPECT_LT(relativeGap(item(da, name.c_str(), i), item(pls, name.c_str(), i)), 1e-5)
            << name << " of class " << i << " validation " << validation;
      // Both drivers must choose the same number of factors, because the regression vectors
      // compared next are taken at the chosen count.
      EXPECT_EQ(driver_->GetOptimalComponents(da->GetAlgResRootHDtm(), i),
                pls_->GetOptimalComponents(pls->GetAlgResRootHDtm(), i))
          << i;
      Matrix* b = verb(da, 4, i);
      Matrix* plsB = keep(static_cast<Matrix*>(pls_->DoAlgVerb(4, pls, i, 0)));
      EXPECT_LT(relativeGap(b, plsB), 1e-5) << "regression vector of class " << i;
      // Ten of the thirty samples belong to each class, so a column of 0s and 1s has the mean
      // 10/30.
      EXPECT_NEAR(classRecord(da, i)->GetYMean(), 10.0f / 30.0f, 1e-6) << "the dummy column's mean";
    }
  }
}

// On separated classes every sample's own class is Best, and the table is diagonal with a
// zero "No match" column; both entries name their rows and columns.
TEST_F(PlsDaAlgTest, SeparatedClassesGiveTheirOwnClassAndADiagonalTable) {
  fillSeparated();
  AlgResultID* id = run({1, 5});
  ASSERT_NE(id, nullptr);
  Matrix* predicted = verb(id, 31, 0);
  ASSERT_NE(predicted, nullptr);
  ASSERT_EQ(predicted->GetCols(), 2u);
  ASSERT_EQ(predicted->GetRows(), kSamples);
  // Samples cycle through the classes, so row 1 expects 1, row 3 expects 3 and row 4 expects 1
  // again.
  for (ULONG r = 1; r <= kSamples; ++r) EXPECT_EQ(predicted->Get(1, r), float((r - 1) % 3 + 1)) << r;
  Matrix* table = verb(id, 33, 0);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->GetCols(), 4u);
  ASSERT_EQ(table->GetRows(), 3u);
  // Rows are the actual classes and columns the predicted ones. Each class has ten samples, all on
  // the diagonal, and column 4 counts those matched to no class.
  for (ULONG r = 1; r <= 3; ++r)
    for (ULONG c = 1; c <= 4; ++c) EXPECT_EQ(table->Get(c, r), c == r ? 10.0f : 0.0f) << r << "," << c;
  // Verbs 32 and 35 have no case of their own in the driver, and 36 finds no prediction server, so
  // all three give null.
  for (ULONG v : {32u, 35u, 36u}) EXPECT_EQ(verb(id, v, 0), nullptr) << v;
  // Unlike the misclassification verb, this one builds its two-column table even without an
  // answer, so the result is empty but not null.
  Matrix* none = verb(id, 34, 0);
  ASSERT_NE(none, nullptr) << "no prediction server: an empty table";
  EXPECT_EQ(none->GetRows(), 0u);

  PlotDescriptor* classes = plot(id, "Class Predicted");
  ASSERT_NE(classes, nullptr);
  ViewInfo* view = classes->GetViewInfo();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(texts(view->AxisNamesXGenRef()), (Names{"Best", "NextBest"}));
  EXPECT_EQ(texts(view->AxisNamesYGenRef()).size(), kSamples);
  EXPECT_TRUE(view->IntegerDisplay());
  EXPECT_FALSE(view->EditFlagged());
  PlotDescriptor* mis = plot(id, "Misclassifications");
  ASSERT_NE(mis, nullptr);
  // A column name joins the class number and its chosen factor count, so class 1 at three factors
  // would read Pred1@3.
  Names columns;
  for (ULONG i = 1; i <= 3; ++i)
    columns.push_back("Pred" + std::to_string(i) + "@" +
                      std::to_string(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), i)));
  columns.push_back("No match");
  EXPECT_EQ(texts(mis->GetViewInfo()->AxisNamesXGenRef()), columns);
  EXPECT_EQ(texts(mis->GetViewInfo()->AxisNamesYGenRef()), (Names{"Actual1", "Actual2", "Actual3"}));
  EXPECT_TRUE(mis->GetViewInfo()->NamesXModAllowed());
  EXPECT_NE(plot(id, "X Preprocessed"), nullptr);
  EXPECT_NE(plot(id, "Nipals Loadings"), nullptr);
  // Each class files its plots under "Y<i>/<class name>".
  for (const char* folder : {"Y1/CS1", "Y2/CS2", "Y3/CS3"}) EXPECT_NE(plot(id, folder), nullptr) << folder;

  // The prediction's table gains the row "Unmodelled".
  ASSERT_TRUE(driver_->AddMisclassificationEntry(id, true));
  // The run's plot has the same title, and plot() would return whichever comes first. This loop
  // goes through all plots and keeps the rows of the last match, which is the entry just added.
  std::vector<PlotDescriptor*> all;
  descriptors(id->GetAlgResRootDatum(), all);
  Names rows;
  for (PlotDescriptor* p : all)
    if (std::string("Misclassifications") == p->GetDisplayName()) rows = texts(p->GetViewInfo()->AxisNamesYGenRef());
  EXPECT_EQ(rows, (Names{"Actual1", "Actual2", "Actual3", "Unmodelled"}));
}

// Best and NextBest come from column 1 and 2 of the server's answer, either server; a
// one-column answer leaves NextBest at 0 and a refusal gives no rows. The factor counts asked
// are the chosen count of every class.
TEST_F(PlsDaAlgTest, ClassTablesLayOutWhatTheServerAnswers) {
  fillSeparated();
  AlgResultID* id = run({1, 5});
  ASSERT_NE(id, nullptr);
  std::vector<float> chosen;
  // The driver sends one count per class in class order, so the expected list is built the same
  // way.
  for (ULONG i = 1; i <= 3; ++i) chosen.push_back(float(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), i)));
  struct Case {
    std::vector<std::vector<float>> answer;
    bool refuse;
    std::vector<float> best, next;
  };
  // The cases cover a full answer, one without a second column, one with a third column that must
  // be dropped, and a refusal. The 0 in the first NextBest column has to come through unchanged.
  const Case cases[] = {
      {{{2, 3, 1}, {1, 0, 3}}, false, {2, 3, 1}, {1, 0, 3}},
      {{{3, 1}}, false, {3, 1}, {0, 0}},
      {{{1, 2}, {3, 3}, {9, 9}}, false, {1, 2}, {3, 3}},
      {{}, true, {}, {}},
  };
  for (bool prediction : {false, true}) {
    for (const Case& k : cases) {
      TableAnswer* answer = nullptr;
      if (prediction) {
        // A new server is installed for each case, which drops the one before it. The pointer to
        // its answer is good until the next pass.
        answer = &engine(id, new FakePredict, true)->answer;
      } else {
        answer = &engine(id, new FakeRun)->answer;
      }
      answer->columns = k.answer;
      answer->refuse = k.refuse;
      Matrix* m = keep(driver_->GenClassPredicted(id, prediction));
      ASSERT_NE(m, nullptr);
      // The same request has a different table number on each server: 28 for a run and 9 for a
      // prediction.
      EXPECT_EQ(answer->whichSeen, prediction ? 9 : 28);
      EXPECT_EQ(answer->factorsSeen, chosen);
      ASSERT_EQ(m->GetCols(), 2u);
      // A refusal expects zero rows here, since the two-column table is still made.
      ASSERT_EQ(m->GetRows(), ULONG(k.best.size()));
      for (ULONG r = 1; r <= m->GetRows(); ++r) {
        EXPECT_EQ(m->Get(1, r), k.best[r - 1]) << prediction << " row " << r;
        EXPECT_EQ(m->Get(2, r), k.next[r - 1]) << prediction << " row " << r;
      }
      Matrix* mis = keep(driver_->GenMisclassification(id, prediction));
      EXPECT_EQ(answer->whichSeen, prediction ? 10 : 29);
      // The misclassification table is handed through as the server gave it, so a refusal gives
      // null instead of an empty table.
      EXPECT_EQ(mis == nullptr, k.refuse);
      if (mis) {
        // No column is cut or added on this path: the three-column answer keeps all three, where
        // the class predictions keep two.
        EXPECT_EQ(mis->GetCols(), ULONG(k.answer.size()));
      }
    }
  }
}

// Each verb asks the run server for its item at the class and count it should; the prediction
// verbs find no prediction server; the threshold lines ask item 11 even with a stored table.
TEST_F(PlsDaAlgTest, VerbsAskTheirItemsAtTheChosenCount) {
  fillSeparated();
  AlgResultID* id = run({1, 4, VALIDATING_CROSS, 5});
  ASSERT_NE(id, nullptr);
  // From here on the driver's requests to the run server pass through the recorder, while the
  // answers are still the real ones.
  RecordingRun& wrapper = *engine(id, new RecordingRun(server(id)));
  // The loop below asks for class 2, so the expected count is the one chosen for that class.
  const int k = int(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 2));
  struct Want {
    ULONG verb;
    int which;  // -1: no server call
    int count;
    bool answers;
  };
  // A verb may answer without a server call, as 29 and 30 do from stored matrices. It may also
  // call and still give nothing, as 27 does in this run without OSC components.
  const Want wants[] = {
      {0, PLS_MAT_FACTOR_SELECT, k, true},   {1, PLS_MAT_Y_FIT, k, true},      {2, PLS_MAT_OUTLIER_DIAGNOSTICS, k, true},
      {3, PLS_MAT_X_RESIDUALS, k, true},     {4, PLS_MAT_REGRESSION, k, true}, {5, PLS_MAT_X_RECONSTRUCTED, k, true},
      {6, PLS_MAT_CORRELATION, k, true},     {7, -1, 0, false},                {8, PLS_MAT_PREPROCESSED_X, 0, true},
      {9, -1, 0, false},                     {10, -1, 0, true},                {11, -1, 0, true},
      {12, PLS_MAT_OUTLIER_THRESHOLDS, k, true},                               {13, -1, 0, true},
      {15, -1, 0, false},                    {16, -1, 0, false},               {19, -1, 0, false},
      {20, -1, 0, false},                    {21, -1, 0, false},               {22, -1, 0, true},
      {23, -1, 0, false},                    {24, -1, 0, false},               {25, PLS_MAT_CONTRIBUTION_SCORES, 2, true},
      {26, -1, 0, false},                    {27, PLS_MAT_X_OSC, 0, false},     {28, -1, 0, false},
      {29, -1, 0, true},                     {30, -1, 0, true},                {37, -1, 0, false},
  };
  for (const Want& w : wants) {
    // Cleared before each verb, so the check for exactly one call concerns this verb alone.
    wrapper.calls.clear();
    DataType* d = driver_->DoAlgVerb(w.verb, id, 2, 2);
    Counted<DataType> hold = Counted<DataType>::Hold(d);
    EXPECT_EQ(d != nullptr, w.answers) << "verb " << w.verb;
    if (w.which < 0) {
      EXPECT_TRUE(wrapper.calls.empty()) << "verb " << w.verb;
      // Without a call there is no request to look at, and reading calls[0] would run past the
      // empty list.
      continue;
    }
    ASSERT_EQ(wrapper.calls.size(), 1u) << "verb " << w.verb;
    EXPECT_EQ(std::get<0>(wrapper.calls[0]), w.which) << "verb " << w.verb;
    // Class 2 travels as 1; the preprocessed X is the run's, asked as class 0.
    EXPECT_EQ(std::get<1>(wrapper.calls[0]), w.which == PLS_MAT_PREPROCESSED_X ? 0u : 1u) << "verb " << w.verb;
    EXPECT_EQ(std::get<2>(wrapper.calls[0]), w.count) << "verb " << w.verb;
  }
  // A stored preprocessed X answers without the server.
  Counted<Matrix> x = Counted<Matrix>::Hold(new Matrix(2, 2));
  // The stored matrix has 2 columns where the run's X has 50, so the width of the answer shows
  // which of the two was returned.
  ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "PreprocessedX", x.get(), nullptr, true));
  wrapper.calls.clear();
  Matrix* fetched = verb(id, 8, 0);
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->GetCols(), 2u);
  EXPECT_TRUE(wrapper.calls.empty());
  // Class tables go to the run server's tables 28 and 29.
  verb(id, 31, 0);
  verb(id, 33, 0);
  EXPECT_EQ(wrapper.tablesAsked, (std::vector<int>{28, 29}));
}

TEST_F(PlsDaAlgTest, AScriptedCountNeverChangesAResult) {
  fillSeparated();
  AlgResultID* id = run({1, 5, VALIDATING_CROSS, 5});
  ASSERT_NE(id, nullptr);
  std::vector<ULONG> before;
  for (ULONG i = 1; i <= 3; ++i) before.push_back(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), i));
  // The counts include 0, values within the five factors, the current choice of class 1 and 9,
  // which is above the number computed. Each must be answered with 0 and change nothing.
  for (ULONG f : {0u, 1u, 2u, 5u, before[0], 9u}) EXPECT_EQ(driver_->ForceScriptBestI(id, f), 0u) << f;
  for (ULONG i = 1; i <= 3; ++i) {
    EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), i), before[i - 1]);
    // The count is kept in the class record as well, so both places are compared with the choice
    // made by the run.
    EXPECT_EQ(classRecord(id, i)->GetThingySetting(), BYTE(before[i - 1]));
  }
}

TEST_F(PlsDaAlgTest, OptionsPreferencesAndComparison) {
  // The preferences must be in place before the defaults are loaded, because the scaling and other
  // settings are read back through them below.
  usePrefs();
  driver_->LoadDefaultOptions();
  CALOptions* o = driver_->Current();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetScaling(), static_cast<SCALING>(2));
  EXPECT_EQ(o->GetComponents(), 10u);
  EXPECT_FLOAT_EQ(o->GetProbThreshold(), 0.95f);
  EXPECT_FLOAT_EQ(o->GetOSCTolerance(), 0.001f);
  o->SetScaling(static_cast<SCALING>(1));
  o->SetValidation(VALIDATING_STEP);
  o->SetLeaveOut(7);
  o->SetOSCComponents(2);
  // Set so that the checks below can show it is not saved: its key is absent from the section, and
  // it is 0 again after loading.
  o->SetCalibTransfer(1);
  driver_->SaveOptionsAsPrefs();
  EXPECT_EQ(qemUserPrefUIntGet("PLSDA_Options", "PLSDA_LeaveOut", "1/1/100"), 7u);
  EXPECT_EQ(qemUserPrefUIntGet("PLSDA_Options", "PLSDA_Validation", "0/0/3"), ULONG(VALIDATING_STEP));
  // The section holds the five keys and no transfer key.
  NStringChar* entries = prefs_->GenEnumEntries("PLSDA_Options");
  ASSERT_NE(entries, nullptr);
  std::set<std::string> keys;
  for (ULONG r = 0; r < entries->DimensionSize(0); ++r) keys.insert(entries->Ref(r, 0));
  entries->ShakeTag();
  EXPECT_EQ(keys, (std::set<std::string>{"OSC Num Components", "OSC Tolerance", "PLSDA_LeaveOut", "PLSDA_Scaling",
                                         "PLSDA_Validation"}));
  driver_->LoadDefaultOptions();
  // The options are fetched again after loading instead of relying on the earlier pointer.
  o = driver_->Current();
  EXPECT_EQ(o->GetScaling(), static_cast<SCALING>(1));
  EXPECT_EQ(o->GetLeaveOut(), 7u);
  EXPECT_EQ(o->GetOSCComponents(), 2u);
  EXPECT_EQ(o->GetCalibTransfer(), 0u);
  EXPECT_EQ(o->GetComponents(), 10u) << "not a preference";

  Counted<CALOptions> big = Counted<CALOptions>::Hold(new CALOptions);
  big->Init();
  // One more than a BYTE can hold, which is the type in which factor counts travel to the servers.
  big->SetComponents(256);
  EXPECT_FALSE(driver_->SetOptions(big.get()));
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), 20000u);
  EXPECT_NE(text.find("The number of factors (256) is above 255."), std::string::npos) << text;
  dropErrors();

  fillSeparated();
  AlgResultID* id = run({2, 3});
  ASSERT_NE(id, nullptr);
  AlgContext context;
  // Only the handle is set, so the driver has to find the result through it; the test of table
  // edits sets the result object instead.
  context.hResult = id->GetAlgResRootHDtm();
  // The copy is taken after the run and therefore carries class variable 2 and three factors, the
  // same as the stored result.
  Counted<Options> same = Counted<Options>::Hold(driver_->CopyOptions(false));
  EXPECT_TRUE(driver_->CompareOptions(same.get(), &context));
  auto* c = static_cast<CALOptions*>(same.get());
  c->SetClassVarIndexForYs(1);
  EXPECT_FALSE(driver_->CompareOptions(same.get(), &context)) << "another class variable";
  // The class variable is put back first, so the last comparison fails on the number of factors
  // alone.
  c->SetClassVarIndexForYs(2);
  c->SetComponents(4);
  EXPECT_FALSE(driver_->CompareOptions(same.get(), &context));
}

TEST_F(PlsDaAlgTest, RunOptionsCarryTheFieldsAndNoClassVector) {
  fillSeparated();
  ASSERT_TRUE(qemACActivate(1));
  IShareData* store = qemSvInterface();
  STOR_VANE_ID parent = 0;
  // The run options need a parent node to hang under, which the context passes on as svNode.
  ASSERT_EQ(store->CreateNode(0, 3, &parent), S_OK);
  AlgContext context;
  context.svNode = parent;
  context.hXcl = set_;
  PLSDARunSettings s;
  s.scaling = SCALING_MEAN_CENTER, s.components = 4, s.validation = VALIDATING_CLASS, s.leaveOut = 3;
  s.oscComponents = 2, s.oscTolerance = 0.01f, s.probThreshold = 0.9f;
  STOR_VANE_ID node = 0;
  ASSERT_TRUE(driver_->AddRunOptionsToSv(&context, s, node));
  TagRef* stored = nullptr;
  ASSERT_EQ(store->GetRecord(node, &stored), S_OK);
  // The type is asserted before the cast below, which does no check of its own.
  ASSERT_EQ(stored->GetType(), ULONG(kRunOptionsPLSDA));
  auto* r = static_cast<RunOptionsPLSDA*>(stored);
  EXPECT_EQ(r->m_uScaling, 2u);
  // The record holds plain numbers, so the enum values are compared as such: 2 for mean centring
  // here and 3 for validation by class below.
  EXPECT_EQ(r->m_uMaxFactors, 4u);
  EXPECT_FLOAT_EQ(r->m_fProbThreshold, 0.9f);
  EXPECT_EQ(r->m_uValidation, 3u);
  EXPECT_EQ(r->m_uLeaveOut, 3u);
  EXPECT_EQ(r->m_uOSCComponents, 2u);
  EXPECT_FLOAT_EQ(r->m_fOSCTolerance, 0.01f);
  // No class vector is stored, even though these settings ask for validation by class.
  EXPECT_EQ(r->ValClassVar(), nullptr);
  // The options node goes before the parent it was created under.
  store->DeleteNode(node);
  store->DeleteNode(parent);
}

TEST_F(PlsDaAlgTest, InfoLinesNameTheAlgorithmAndTheClassVariable) {
  fillSeparated();
  AlgResultID* id = run({3, 3});
  ASSERT_NE(id, nullptr);
  Counted<MvNames> info = Counted<MvNames>::Adopt(entry_->GetAlgInfo(id));
  ASSERT_TRUE(info);
  // Release hands the reference over to texts, which releases it after copying the lines.
  const Names lines = texts(info.Release());
  std::string all;
  // The lines are joined so that one search covers them all, and a failing check can print the
  // whole text.
  for (const auto& l : lines) all += l + "|";
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("PLS-DA", 0), 0u) << all;
  Names classNames = texts(qemGenMainClassNames());
  ASSERT_EQ(classNames.size(), kClassVars);
  EXPECT_NE(all.find("Class Variable:"), std::string::npos) << all;
  // The run used class variable 3, which is entry 2 of the names counted from 0.
  EXPECT_NE(all.find(classNames[2]), std::string::npos) << all;
  EXPECT_STREQ(driver_->GetClassVarName(id->GetAlgResRootHDtm()), classNames[2].c_str());
  for (const char* absent : {"Predict", "Target Data Details", "Model Details"})
    EXPECT_EQ(all.find(absent), std::string::npos) << absent;
}

// A result survives deleting or inserting a class variable after its own only; a changed cell
// of its class column counts in an included row only; Y columns never count, X columns do.
TEST_F(PlsDaAlgTest, TableEditsTouchAResultThroughItsClassVariableOnly) {
  fillSeparated({5});
  // Indexed by class variable from 1 to 3; entry 0 stays null.
  AlgResultID* byVar[4] = {};
  for (ULONG k = 1; k <= 3; ++k) {
    byVar[k] = run({k, 2});
    ASSERT_NE(byVar[k], nullptr) << k;
  }
  struct Edit {
    ULONG index;
    bool kept[3];
  };
  // Edit 3 spares the results on variables 1 and 2, edit 1 spares none, and edit 4 lies behind all
  // three. Deleting and inserting give the same outcome.
  for (const Edit& e : {Edit{3, {true, true, false}}, Edit{1, {false, false, false}}, Edit{4, {true, true, true}}})
    for (ULONG k = 1; k <= 3; ++k) {
      AlgContext context;
      context.result = byVar[k]->GetBaseRes();
      EXPECT_EQ(driver_->AlgResOKWithCVarDelete(e.index, &context), e.kept[k - 1]) << "delete " << e.index << " on " << k;
      EXPECT_EQ(driver_->AlgResOKWithCVarInsert(e.index, &context), e.kept[k - 1]) << "insert " << e.index << " on " << k;
    }
  // Columns: X 1-50, class variables 51-53, Ys 54-56; row 5 is left out.
  AlgResultID* id = byVar[2];
  struct Change {
    ULONG firstCol, firstRow, lastCol, lastRow;
    bool affected;
  };
  // For the result on class variable 2, rows 4 to 6 of column 52 count although row 5 does not,
  // and a first row of 0 is read as 1. The range 50-56 counts through an X column, and 51-56
  // through column 52 alone.
  const Change changes[] = {
      {52, 3, 52, 3, true},   {52, 5, 52, 5, false}, {52, 4, 52, 6, true},  {52, 0, 52, 1, true},
      {51, 3, 51, 3, false},  {53, 1, 53, 30, false}, {54, 1, 56, 30, false}, {7, 3, 7, 3, true},
      {50, 1, 56, 1, true},   {51, 1, 56, 1, true},
  };
  for (const Change& c : changes)
    EXPECT_EQ(driver_->AlgResultUsesValuesInRange(id, nullptr, c.firstCol, c.firstRow, c.lastCol, c.lastRow),
              c.affected)
        << c.firstCol << "-" << c.lastCol << " rows " << c.firstRow << "-" << c.lastRow;
  // A prediction counts its class column only when it found one.
  for (ULONG index : {0u, 2u}) {
    // Made directly as a prediction result, without a run, so its class variable index can be set
    // to either value.
    auto* set = new PLSDARes(true);
    set->GetAlgResTR()->SetClassVarIndexForYs(index);
    AlgResultID* pdt = driver_->CreateAlgResultID(set, set_);
    ASSERT_NE(pdt, nullptr);
    ids_.push_back(pdt);
    // Row 3 is included and column 52 belongs to class variable 2, so only the index decides. With
    // index 0 the column does not count.
    EXPECT_EQ(driver_->AlgResultUsesValuesInRange(pdt, nullptr, 52, 3, 52, 3), index != 0) << index;
  }
}

}  // namespace
