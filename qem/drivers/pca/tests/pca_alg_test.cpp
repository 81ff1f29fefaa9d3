// The PCA driver over the real workspace, data store and PCA run server: the items of a run, the
// threshold table, the reload, the chosen count, the limits, the run options, the plots, the
// options panel and the preferences.
#include "qem/drivers/pca/pca_alg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/algservers/pca.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/option_texts.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/algorithms/tests/result_fixture.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/drivers/pca/pca_results.h"
#include "qem/models/pca_model.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "grafon/plot/ref_line_table.h"
#include "qem/charts/charts_functions.h"
#include "qem/algorithms/counted.h"
#include "velmar/memory/heap_manager.h"
#include "shared/alg_res_tr.h"
#include "shared/n_vector_float.h"
#include "shared/run_options_tr.h"
#include "testing/archive_bytes.h"
#include "testing/declared_errors.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/com/com_access.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

using Names = std::vector<std::string>;

// Takes errors one by one until TakeError returns 0. Tests that provoke errors on purpose end with
// this, and some call it midway so that the next TakeError check sees just what the step under
// test has raised.
void dropErrors() {
  while (testkit::TakeError()) {
  }
}

// Walks the tree depth first and puts a child's descriptor before those found beneath it, so the
// order follows the tree. The pointers are borrowed: no reference is added here, and they hold
// good only while the result keeps its items. A null node adds nothing.
void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
    descriptors(child, out);
  }
}

// Returns null both for an absent item and for one that is not a Matrix. The pointer is borrowed
// from the result, so callers do not release it and must not use it after removing the item.
Matrix* item(AlgResultID* id, const char* name) {
  return qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
}

// A run server of fixed answers: thresholds refused at one factor count, every other request
// answered from the sizes it was made with; it counts the references it is given.
struct FixedServer : IPcaRun {
  // Release never deletes: the object lives on a test's stack and starts with one reference of its
  // own. A count back at 1 therefore shows that every reference taken by the driver was given
  // back.
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT RunNode(STOR_VANE_ID, ULONG) override { return S_OK; }
  // Shapes depend on the matrix asked for: thresholds are 1 column by 5 rows, eigenvalues 3
  // columns by one row per factor, the rest 2 columns by one row per factor. The values travel in
  // a one-dimensional array of c * r floats, which is handed to the caller.
  HRESULT GetResultMatrix(BYTE which, BYTE count, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    *values = nullptr;
    // The array pointer is already null here, so a refused request hands back no array, and the
    // sizes stay untouched. With the default refusedAt of 0, no threshold request from one factor
    // upward is refused.
    if (which == PCA_MAT_THRESHOLDS && count == refusedAt) return E_FAIL;
    const ULONG c = which == PCA_MAT_THRESHOLDS ? 1 : which == PCA_MAT_EIGENVALUES ? 3 : 2;
    const ULONG r = which == PCA_MAT_THRESHOLDS ? 5 : factors;
    SAFEARRAYBOUND bound{c * r, 0};
    *values = SafeArrayCreate(VT_R4, 1, &bound);
    float* data = nullptr;
    SafeArrayAccessData(*values, reinterpret_cast<void**>(&data));
    // Each value tells the factor count and its position: thresholds at 3 factors are 30, 31, 32,
    // 33, 34. A test can thus see which request filled which row.
    for (ULONG k = 0; k < c * r; ++k) data[k] = float(10 * count + k);
    SafeArrayUnaccessData(*values);
    *cols = c, *rows = r;
    return S_OK;
  }
  HRESULT GetOptimalFactors(BYTE* count) override {
    *count = 2;
    return S_OK;
  }
  HRESULT GetResultVector(BYTE, SAFEARRAY** values) override {
    *values = nullptr;
    return E_FAIL;
  }
  std::atomic<ULONG> refs{1};
  ULONG factors = 3;
  ULONG refusedAt = 0;
};

// Twelve samples of four X variables with a decaying spectrum, one class variable of three
// classes, under the PCA entry of the registry.
class PcaAlgTest : public qemtest::ChartFixture {
 protected:
  // The order matters: the table must be filled before a set is made over it, and the library
  // state needs its registry before the driver can be added under its id. Objects made with new
  // get their reference by an explicit AddRef, which TearDown pairs with a Release.
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    qemLibraryState().selections = new SelectionSetManager;  // the chosen-factor store
    qemLibraryState().selections->AddRef();
    fill(12, 4);
    set_ = makeSet("s", {}, {});
    driver_ = new PCAAlg;
    name_ = new MvName("PCA", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    // The fixture keeps driver_ as a plain pointer after this and never deletes it. Tests call the
    // driver directly through driver_ and through the registry by entry_, and both must reach the
    // same driver for options and results to agree.
    ASSERT_GE(state.algorithms->Add(PCAAlg::kAlgoID, name_, driver_, 2), 0);
    entry_ = state.algorithms->Get(ALGO_ID(PCAAlg::kAlgoID));
    ASSERT_NE(entry_, nullptr);
    ASSERT_NE(entry_->GetAlgObjectPtr(), nullptr);
  }
  // Takes things down from the dependent to the basic: results go first, while the registry and
  // the selection store still exist, and the base fixture goes last. The global pointers are
  // cleared so that the next test does not find released objects.
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    name_->Release();
    state.selections->Release();
    state.selections = nullptr;
    // Cleared before the release so that the library state never points at freed preferences.
    // prefs_ is null unless the test called usePrefs, hence the check below.
    qemLibraryState().prefs = nullptr;
    if (prefs_) prefs_->Release();
    ChartFixture::TearDown();
  }
  // Builds X from two hidden values per sample, t in [0, 4) and u in [0, 2), mixed with weights
  // that change from column to column, plus noise below 0.3. Two directions thus carry most of the
  // variance. The fixed seed gives the same table in every run, which comparisons between runs
  // rely on.
  void fill(ULONG samples, ULONG xVars) {
    makeTable(xVars, 1, 0, samples);
    unsigned seed = 7;
    // A linear congruential generator; the unsigned arithmetic wraps by definition. The low 8 bits
    // are dropped and the rest reduced to steps of 0.001 from 0 to 0.999.
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return float((seed >> 8) % 1000) / 1000.0f;
    };
    for (ULONG r = 1; r <= samples; ++r) {
      const float t = next() * 4.0f, u = next() * 2.0f;
      for (ULONG c = 1; c <= xVars; ++c)
        table()->GetMatrix()->Set(c, r, t * float(c) + u * float(xVars - c) + 0.3f * next());
      // The class column sits just after the X columns and cycles through three values: samples 1,
      // 2, 3, 4 get classes 2, 3, 1, 2. Twelve samples give four of each class.
      table()->GetMatrix()->Set(xVars + 1, r, float(1 + r % 3));
    }
  }
  // Call this before loading or saving options: it creates the preferences directory below the
  // test's root, writes the location entry there and installs a UserPref in the library state. The
  // reference taken here is released in TearDown.
  void usePrefs() {
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
  }
  // Tests fill this by position, so the order of the fields is part of its use: {3, 1, 1} is three
  // factors, rotation 1 and the Q flag on, and {3, 0, 0, 3} is three factors with validation 3.
  // Fields left out keep the defaults below.
  struct Run {
    ULONG factors = 3;
    ULONG rotation = 0;
    ULONG qFlag = 0;
    ULONG validation = 0;
    ULONG scaling = 2;
  };
  // Runs the registered algorithm over set_ with a new options object. Because that object
  // replaces the driver's current options as a whole, values set earlier through Current() do not
  // reach the run. Returns null when the run fails; otherwise the fixture owns the result and the
  // test must not release it.
  AlgResultID* run(const Run& r) {
    auto* o = new PCAOptions;
    o->AddRef();
    o->SetComponents(r.factors);
    o->SetRotationType(static_cast<ROTATING>(r.rotation));
    o->SetQthreshFlag(int(r.qFlag));
    o->SetValidation(static_cast<VALIDATING>(r.validation));
    o->SetScaling(static_cast<SCALING>(r.scaling));
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    // Failed runs are not stored, so TearDown can release each entry without a null check.
    if (id) ids_.push_back(id);
    return id;
  }
  // Borrowed from the result. The cast is unchecked, so id must be a PCA result.
  PCAResTR* record(AlgResultID* id) { return static_cast<PCARes*>(id->GetBaseRes())->GetPCAResTR(); }
  // Asks the result's own server for a matrix at a given factor count, or returns null when the
  // result has no server. The reference added here is the caller's, so the matrix outlives
  // dropServer and has to be released by the test.
  Matrix* serverMatrix(AlgResultID* id, ULONG which, ULONG count) {
    auto* server = static_cast<IPcaRun*>(driver_->GetEngineObject(id, false));
    Matrix* m = server ? PCAAlg::GenATLAlgRunResultMatrix(server, which, count) : nullptr;
    if (m) m->AddRef();
    return m;
  }
  // Takes the server away, as a result read from a file has none until it is completed.
  static void dropServer(AlgResultID* id) {
    // Removing the item is enough: GetEngineObject then returns null for this result, which the
    // reload test checks before completing it. A result without the item is left as it is.
    Datum* root = id->GetAlgResRootDatum();
    if (Datum* server = root->GetDatum("IDoAlgRun")) root->Remove(server);
  }
  std::vector<PlotDescriptor*> plots(AlgResultID* id) {
    std::vector<PlotDescriptor*> all;
    descriptors(id->GetAlgResRootDatum(), all);
    return all;
  }
  // Looks for an exact display name and returns the first match in tree order. Null means there is
  // no such plot, which tests also use to show that a plot was not made.
  PlotDescriptor* plot(AlgResultID* id, const std::string& name) {
    for (PlotDescriptor* p : plots(id))
      if (name == p->GetDisplayName()) return p;
    return nullptr;
  }

  PCAAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  UserPref* prefs_ = nullptr;
  ULONG set_ = 0;
  // One reference for each result that succeeded, including results removed from the workspace
  // during a test.
  std::vector<AlgResultID*> ids_;
};

// Compares sizes first, then values within 1e-4 * (1 + |b|): about 0.0001 near zero and 0.0101 for
// a value of 100. The ASSERT lines leave only this helper, not the calling test, so a test goes on
// after a mismatch in size. Get takes column then row, both from 1.
void expectSame(Matrix* a, Matrix* b, const char* what) {
  ASSERT_NE(a, nullptr) << what;
  ASSERT_NE(b, nullptr) << what;
  ASSERT_EQ(a->GetCols(), b->GetCols()) << what;
  ASSERT_EQ(a->GetRows(), b->GetRows()) << what;
  for (ULONG c = 1; c <= a->GetCols(); ++c)
    for (ULONG r = 1; r <= a->GetRows(); ++r)
      EXPECT_NEAR(a->Get(c, r), b->Get(c, r), 1e-4 * (1 + std::fabs(b->Get(c, r)))) << what << " " << c << "," << r;
}

TEST_F(PcaAlgTest, TheRegistryRowMakesThisDriver) {
  AlgTableRow* rows = qemASMTable();
  // PCA sits at index 1 of the table although its algorithm id is 2. The maker returns an object
  // without a holder, which is why the test deletes it directly.
  ASSERT_NE(rows[1].maker, nullptr);
  EXPECT_STREQ(rows[1].name, "PCA");
  AlgorithmServer* made = rows[1].maker();
  ASSERT_NE(dynamic_cast<PCAAlg*>(made), nullptr);
  EXPECT_EQ(made->GetAlgoID(), 2u);
  EXPECT_STREQ(made->ShortName(), "PCA");
  // Verb numbers count from 0 while the name list has its own base index, so the base is added to
  // reach verb 24.
  EXPECT_STREQ(made->VerbList()->Ref(made->VerbList()->GetBaseIndex() + 24), "GetPdtScores");
  delete made;
}

// A plain run keeps the tables of the run, the server and the thresholds, and no rotation or Q
// items; the record names the factors asked and its optimal count.
TEST_F(PcaAlgTest, APlainRunKeepsItsTablesAndNoRotatedOrThetaItems) {
  AlgResultID* id = run({});
  ASSERT_NE(id, nullptr);
  for (const char* name : {"INFO", "IDoAlgRun", "hLs", "hLc", "hLambda", "Error", "Offset", "Factor",
                           "OutlierDiagThresholds", "TransformOptions"})
    EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
  for (const char* name : {"hVScore", "hVLoading", "hVEigen", "ThetaForQcrit", "TransformedXData"})
    EXPECT_FALSE(qemAlgResAvailable(id, name, nullptr)) << name;
  // Scores have a row per sample and a column per factor (12 by 3), loadings a row per variable
  // (4), and eigenvalues a row per factor (3).
  EXPECT_EQ(item(id, "hLs")->GetRows(), 12u);
  EXPECT_EQ(item(id, "hLs")->GetCols(), 3u);
  EXPECT_EQ(item(id, "hLc")->GetRows(), 4u);
  EXPECT_EQ(item(id, "hLambda")->GetRows(), 3u);
  EXPECT_EQ(record(id)->GetComponents(), 3u);

  auto* server = static_cast<IPcaRun*>(driver_->GetEngineObject(id, false));
  ASSERT_NE(server, nullptr);
  // The server reports its optimal count in one byte. The record and GetOptimalComponents must
  // both agree with it straight after a run, before any other count has been forced.
  BYTE best = 0;
  ASSERT_EQ(server->GetOptimalFactors(&best), S_OK);
  EXPECT_EQ(record(id)->GetThingySetting(), best);
  EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), 0), ULONG(best));

  // Row i holds the five thresholds at i factors.
  Matrix* table = item(id, "OutlierDiagThresholds");
  ASSERT_EQ(table->GetCols(), 5u);
  ASSERT_EQ(table->GetRows(), 3u);
  for (ULONG i = 1; i <= 3; ++i) {
    // The server gives the thresholds at i factors as one column of five rows, and the table lays
    // them out as row i of five columns, so the indexes change places between the two sides.
    Matrix* t = serverMatrix(id, PCA_MAT_THRESHOLDS, i);
    ASSERT_NE(t, nullptr);
    for (ULONG j = 1; j <= 5; ++j) EXPECT_FLOAT_EQ(table->Get(j, i), t->Get(1, j)) << i << "," << j;
    t->Release();
  }
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  EXPECT_NE(std::string(info->Text()).find("PCA"), std::string::npos);
}

TEST_F(PcaAlgTest, RotationAndTheQThresholdAddTheirItems) {
  AlgResultID* id = run({3, 1, 1});
  ASSERT_NE(id, nullptr);
  for (const char* name : {"hVScore", "hVLoading", "hVEigen", "ThetaForQcrit"})
    EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
  EXPECT_EQ(item(id, "ThetaForQcrit")->GetRows(), 3u);
}

// Asked for more factors than the data hold, the result keeps the options that made it: the
// record and its archive keep the count asked, the threshold table has a row for each factor
// asked (those the server did not compute are missing) and the options compare equal; no plot
// names a factor beyond those computed.
TEST_F(PcaAlgTest, TheResultKeepsTheFactorsAskedWhenTheDataHoldFewer) {
  // Four X variables cannot give more than four factors, so a request for ten always falls short.
  // The computed count is read from hLambda, which has a row only for factors that exist.
  AlgResultID* id = run({10});
  ASSERT_NE(id, nullptr);
  const ULONG computed = item(id, "hLambda")->GetRows();
  ASSERT_LT(computed, 10u);
  EXPECT_EQ(record(id)->GetComponents(), 10u);
  EXPECT_EQ(driver_->GetMaxComponents(id->GetBaseRes()), 10u);

  Matrix* table = item(id, "OutlierDiagThresholds");
  ASSERT_EQ(table->GetCols(), 5u);
  ASSERT_EQ(table->GetRows(), 10u);
  // Checks both directions: rows beyond the computed count are wholly missing, and no threshold of
  // a computed factor holds the missing value.
  for (ULONG i = 1; i <= 10; ++i)
    for (ULONG j = 1; j <= 5; ++j) EXPECT_EQ(table->Get(j, i) == PCAAlg::kMissing, i > computed) << i << "," << j;
  EXPECT_EQ(testkit::TakeError(), 0u) << "no request for a factor that was not computed";

  AlgContext context;
  context.result = id->GetBaseRes();
  // The other settings of a fresh PCAOptions match those of run({10}), so the factor count alone
  // decides the comparison. Ten, the count asked, must compare equal; the computed count must not.
  PCAOptions asked;
  asked.SetComponents(10);
  EXPECT_TRUE(driver_->CompareOptions(&asked, &context));
  asked.SetComponents(computed);
  EXPECT_FALSE(driver_->CompareOptions(&asked, &context));

  // Writes the result to an archive and reads it into an empty one. The number of bytes read must
  // equal the archive's size, which shows that reading and writing agree on the layout, and the
  // asked count of 10 must survive.
  const testkit::Bytes archive = testkit::ArchiveOf(*id->GetBaseRes());
  PCARes back(false);
  EXPECT_EQ(testkit::RestoredTo(back, archive), long(archive.size()));
  EXPECT_EQ(back.GetPCAResTR()->GetComponents(), 10u);

  // With four factors computed, for example, no plot may be called Factor5, while Factor4 must be
  // there.
  for (PlotDescriptor* p : plots(id))
    EXPECT_NE(std::string(p->GetDisplayName()), "Factor" + std::to_string(computed + 1)) << "no such factor";
  EXPECT_NE(plot(id, "Factor" + std::to_string(computed)), nullptr);
}

TEST_F(PcaAlgTest, AFailedThresholdRequestLeavesItsRowMissing) {
  FixedServer server;
  server.refusedAt = 2;
  // The fixed server answers counts 1 and 3 and refuses 2, so the table must have rows 10 to 14
  // and 30 to 34 with a missing row between them. One refusal must neither stop the loop over the
  // counts nor shift the later rows.
  Matrix* table = PCAAlg::GenThresholdTable(&server, 3);
  ASSERT_NE(table, nullptr);
  table->AddRef();
  for (ULONG j = 1; j <= 5; ++j) {
    EXPECT_FLOAT_EQ(table->Get(j, 1), float(10 + j - 1));
    EXPECT_EQ(table->Get(j, 2), 1e38f) << "row 2 was refused";
    EXPECT_FLOAT_EQ(table->Get(j, 3), float(30 + j - 1));
  }
  table->Release();
  std::string text;
  // TakeError sees declared errors only, so 0 is expected here even though a request failed.
  EXPECT_EQ(testkit::TakeError(nullptr, &text), 0u) << "a failed request is posted, not declared";
  dropErrors();
}

// A commit the registry cannot make (no PCA entry) takes the half-made result out again.
TEST_F(PcaAlgTest, AFailureAfterTheResultIsCreatedLeavesNoResult) {
  FixedServer server;
  // Wraps the fixed server as if a run had just delivered it, so that ExtractResults can be tested
  // without running the real one.
  AlgResultID* made = PCAAlg::NewEngineValue(&server);
  ASSERT_NE(made, nullptr);
  AlgContext context;
  context.hXcl = set_;
  LibraryState& state = qemLibraryState();
  AlgSetManager* registry = state.algorithms;
  // The real registry is set aside without a release and keeps its reference. The checks up to the
  // point where it is put back are EXPECT, not ASSERT, so the swap is undone even if one fails;
  // otherwise TearDown would release the wrong registry.
  state.algorithms = new AlgSetManager;  // an empty registry: the commit finds no entry
  state.algorithms->AddRef();
  EXPECT_EQ(driver_->ExtractResults(made, &context), nullptr);
  state.algorithms->Release();
  state.algorithms = registry;
  // The wrapper holds a reference to the server too, so it must go before refs can be back at 1.
  made->Release();
  EXPECT_FALSE(qemAlgResultsExist());
  EXPECT_EQ(server.refs, 1u) << "the server is let go with the result";
  dropErrors();
}

TEST_F(PcaAlgTest, TheRunOptionsCarryTheFieldsAndTheClassValuesForClassValidation) {
  IShareData* store = qemSvInterface();
  STOR_VANE_ID parent = 0;
  ASSERT_EQ(store->CreateNode(0, 3, &parent), S_OK);
  // The warning stays in the error list while the options are written. PutRunOptions must judge
  // success by its own steps and not by whether some error is waiting.
  err_Declare("earlier", ERR_WARNING, 4711, 0);  // an older warning fails nothing
  AlgContext context;
  context.svNode = parent;
  context.hXcl = set_;
  // Class validation reads the class values from the active class variable, so one has to be
  // active before the options are put.
  ASSERT_TRUE(qemACActivate(1));
  PCARunSettings s;
  // Each field gets a value that differs from its neighbours where it can, so that a mix-up of
  // fields in the record shows. In the record, class validation is 3 and ROTATING_NORMAL is 2.
  s.scaling = static_cast<SCALING>(1), s.maxFactors = 4, s.validation = VALIDATING_CLASS, s.leaveOut = 3;
  s.rotation = ROTATING_NORMAL, s.rotateNum = 2, s.qThreshFlag = 1;
  STOR_VANE_ID node = 0;
  ASSERT_TRUE(driver_->PutRunOptions(&context, s, node));
  TagRef* record = nullptr;
  ASSERT_EQ(store->GetRecord(node, &record), S_OK);
  ASSERT_EQ(record->GetType(), ULONG(kRunOptionsPCA));
  auto* r = static_cast<RunOptionsPCA*>(record);
  EXPECT_EQ(r->m_uScaling, 1u);
  EXPECT_EQ(r->m_uMaxFactors, 4u);
  EXPECT_EQ(r->m_uValidation, 3u);
  EXPECT_EQ(r->m_uLeaveOut, 3u);
  EXPECT_EQ(r->m_uRotation, 2u);
  EXPECT_EQ(r->m_uQThreshFlag, 1u) << "the extension carries the flag";
  NVectorFloat* classes = r->ValClassVar();
  ASSERT_NE(classes, nullptr);
  ASSERT_EQ(classes->DimensionSize(0), 12u);
  // The vector counts from 0 and the table rows from 1, so element i belongs to sample i + 1:
  // elements 0, 1, 2 hold 2, 3, 1, as fill wrote them.
  for (ULONG i = 0; i < 12; ++i) EXPECT_EQ(classes->Get(i), float(1 + (i + 1) % 3)) << i;
  store->DeleteNode(node);

  AlgContext nowhere;
  // No node with this number was created here, so the write has to fail. The node variable still
  // holds the id deleted above, and the call must set it to 0 so that a caller cannot go on with a
  // stale id.
  nowhere.svNode = 0x7FFFFFF0;
  EXPECT_FALSE(driver_->PutRunOptions(&nowhere, s, node)) << "its own step fails it";
  EXPECT_EQ(node, 0u);
  std::string text;
  EXPECT_NE(testkit::TakeError(nullptr, &text), 0u);
  EXPECT_NE(text.find("Could not populate the Storvane"), std::string::npos) << text;
  store->DeleteNode(parent);
  dropErrors();
}

// Class validation leaves out one class at a time: the run needs the active class variable.
TEST_F(PcaAlgTest, ClassValidationRunsOverTheActiveClassVariable) {
  // The same options are run twice, before and after activating the class variable, so the
  // activation alone makes the difference. The first run must return null and declare an error
  // that names the cause.
  EXPECT_EQ(run({3, 0, 0, 3}), nullptr);
  std::string text;
  EXPECT_NE(testkit::TakeError(nullptr, &text), 0u);
  EXPECT_NE(text.find("Class validation needs an active class variable"), std::string::npos) << text;
  dropErrors();
  ASSERT_TRUE(qemACActivate(1));
  AlgResultID* id = run({3, 0, 0, 3});
  ASSERT_NE(id, nullptr);
  ASSERT_NE(item(id, "Error"), nullptr);
  // Validation adds a column to the error table, so there are two columns here.
  EXPECT_EQ(item(id, "Error")->GetCols(), 2u) << "PRESS beside the calibration fit";
  EXPECT_EQ(record(id)->GetValidation(), VALIDATING_CLASS);
}

// --- reload ---

TEST_F(PcaAlgTest, AReloadAnswersAsTheRunWithAndWithoutTheta) {
  // Runs once without and once with the Q threshold, because the reload can restore the fifth
  // threshold only from a result that stored theta.
  for (ULONG q : {0u, 1u}) {
    AlgResultID* id = run({3, 0, q});
    ASSERT_NE(id, nullptr);
    const ULONG k = 2;
    // Taken while the original server is still there. Each matrix carries its own reference, so
    // the values survive the removal of the server and can be compared with those of the rebuilt
    // one.
    Matrix* before[3] = {serverMatrix(id, PCA_MAT_DIAGNOSTICS, k), serverMatrix(id, PCA_MAT_RESIDUALS, k),
                         serverMatrix(id, PCA_MAT_THRESHOLDS, k)};
    dropServer(id);
    ASSERT_EQ(driver_->GetEngineObject(id, false), nullptr);
    // Completing the load must give the result a server again, rebuilt from its stored items. The
    // return value 1 means the result is usable.
    ASSERT_EQ(entry_->CompleteLoading(id), 1u);
    ASSERT_NE(driver_->GetEngineObject(id, false), nullptr);
    Matrix* after[3] = {serverMatrix(id, PCA_MAT_DIAGNOSTICS, k), serverMatrix(id, PCA_MAT_RESIDUALS, k),
                        serverMatrix(id, PCA_MAT_THRESHOLDS, k)};
    // Diagnostics and residuals are compared in full. The thresholds are left out of this loop
    // because the fifth one depends on theta and is checked separately below, with a tolerance of
    // 0.1 percent.
    for (int m = 0; m < 2; ++m) expectSame(after[m], before[m], m ? "residuals" : "diagnostics");
    ASSERT_NE(after[2], nullptr);
    for (ULONG j = 1; j <= 4; ++j) EXPECT_NEAR(after[2]->Get(1, j), before[2]->Get(1, j), 1e-3 * before[2]->Get(1, j));
    if (q) EXPECT_NEAR(after[2]->Get(1, 5), before[2]->Get(1, 5), 1e-3 * before[2]->Get(1, 5));
    else EXPECT_EQ(after[2]->Get(1, 5), 0.0f) << "without theta the Q limit is 0";
    for (Matrix* m : before) if (m) m->Release();
    for (Matrix* m : after) if (m) m->Release();
  }
  dropErrors();
}

TEST_F(PcaAlgTest, ALoadedResultWithoutErrorIsUnusableAndObsoleteItemsAreRefused) {
  AlgResultID* id = run({});
  ASSERT_NE(id, nullptr);
  dropServer(id);
  Datum* root = id->GetAlgResRootDatum();
  // The server is dropped first, as in a result read from a file, so CompleteLoading has real work
  // to do and fails only for want of the error table.
  root->Remove(root->GetDatum("Error"));
  dropErrors();
  EXPECT_EQ(entry_->CompleteLoading(id), 0u) << "rebound, but without the error table";

  AlgResultID* old = run({});
  ASSERT_NE(old, nullptr);
  dropServer(old);
  // A single cell is enough: the presence of an item with this name marks the result as obsolete.
  // The holder keeps a reference of its own while the item is added.
  Counted<Matrix> sdiag = Counted<Matrix>::Hold(new Matrix(1, 1));
  ASSERT_TRUE(qemAddDatum(old->GetAlgResRootHDtm(), "SVD Sdiag", sdiag.get(), nullptr, true));
  dropErrors();
  // The log must be set up before the load, since the refusal is reported there. The note names
  // the set the result belongs to, 's' from SetUp.
  configureLog();
  EXPECT_EQ(entry_->CompleteLoading(old), 0u);
  EXPECT_NE(logText().find("Files obsoleted during Qcrit development are not supported."), std::string::npos);
  EXPECT_NE(logText().find("NOTE: PCA results discarded from 's'"), std::string::npos) << logText();
  dropErrors();
}

// --- the chosen count and the limits ---

TEST_F(PcaAlgTest, ForcingTheCurrentCountChangesNothingAndAnotherMovesStoreAndRecord) {
  AlgResultID* id = run({});
  ASSERT_NE(id, nullptr);
  const ULONG h = id->GetAlgResRootHDtm();
  // The count now in force comes from the run. GetBestI reads it by the result's handle and the
  // record keeps its own copy; both have to move together when another count is forced.
  const ULONG now = record(id)->GetThingySetting();
  EXPECT_EQ(driver_->ForceScriptBestI(id, now), 1u);
  EXPECT_EQ(record(id)->GetThingySetting(), now);
  EXPECT_EQ(driver_->GetBestI(h, 0), now);
  // Picks a count that surely differs and still lies within the three factors of the run: 1 if the
  // current count is 3, otherwise 3.
  const ULONG other = now == 3 ? 1 : 3;
  EXPECT_EQ(driver_->ForceScriptBestI(id, other), 1u);
  EXPECT_EQ(record(id)->GetThingySetting(), other);
  EXPECT_EQ(driver_->GetBestI(h, 0), other);
  Counted<DataType> residuals = Counted<DataType>::Hold(driver_->DoAlgVerb(0, id, 0, 0));
  ASSERT_NE(dynamic_cast<Matrix*>(residuals.get()), nullptr) << "verb 0 at the chosen count";
}

TEST_F(PcaAlgTest, LimitsOfTheFactorCount) {
  // These values fit half the argument rounded down with a ceiling of 255: 509 gives 254, 510
  // gives 255, and 100000 stays at 255. The ceiling keeps the count within one byte.
  EXPECT_EQ(driver_->MaxComponentsAllowed(509), 254u);
  EXPECT_EQ(driver_->MaxComponentsAllowed(510), 255u);
  EXPECT_EQ(driver_->MaxComponentsAllowed(100000), 255u);
  driver_->Current()->SetValidation(VALIDATING_CROSS);
  driver_->Current()->SetLeaveOut(1);
  driver_->Current()->SetScaling(static_cast<SCALING>(2));
  int limit = 0, lost = 0;
  // Leaving out 1 of 20 samples leaves 19 to build the model, fewer than the 30 variables, so the
  // limit is 19. Scaling 2 centres the data, which costs one more factor and is reported apart
  // from the limit.
  driver_->MaxComponentsForValidation(20, 30, &limit, &lost, nullptr);
  EXPECT_EQ(limit, 19);
  EXPECT_EQ(lost, 1);
  driver_->Current()->SetScaling(static_cast<SCALING>(0));
  driver_->MaxComponentsForValidation(20, 30, &limit, &lost, nullptr);
  EXPECT_EQ(lost, 0) << "no centring loses no factor";

  // The panel over 20 samples and 30 variables.
  fill(20, 30);
  ULONG wide = makeSet("wide", {}, {});
  driver_->Current()->SetScaling(static_cast<SCALING>(2));
  driver_->Current()->SetComponents(40);
  AlgContext context;
  context.hXcl = wide;
  int enabled = 0;
  DlgCtrlData* range = driver_->GetOptionsDlgCtrlData(305, &enabled, &context);
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->text, "(1-18)");
  delete range;
  // Asking for this control has a side effect: a stored count above the range is lowered in the
  // options as well, here from 40 to 18. The returned data belongs to the caller, who deletes it.
  DlgCtrlData* count = driver_->GetOptionsDlgCtrlData(304, &enabled, &context);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text, "18");
  EXPECT_EQ(driver_->Current()->GetComponents(), 18u) << "lowered and stored";
  delete count;
  DlgCtrlData* leaveOut = driver_->GetOptionsDlgCtrlData(311, &enabled, &context);
  EXPECT_EQ(leaveOut->text, "(1-10)");
  EXPECT_EQ(enabled, 1);
  delete leaveOut;
}

// An edit of the X block invalidates a run; one of the class column alone does not.
TEST_F(PcaAlgTest, OnlyEditsOfTheXBlockTouchARun) {
  AlgResultID* id = run({});
  ASSERT_NE(id, nullptr);
  Datum* root = id->GetAlgResRootDatum();
  // The range is given as first column, first row, last column, last row. X takes columns 1 to 4
  // and the class variable column 5, so one cell in column 4 is enough for the last range to count
  // as used.
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, 2, 3, 2, 3), 1u);
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, 5, 1, 5, 12), 0u) << "the class column";
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, 4, 1, 5, 1), 1u) << "a range reaching into X";
}

// --- one-byte counts ---

TEST_F(PcaAlgTest, CountsAboveOneByteAreRefusedOnEntryAndTheOldValuesStay) {
  PCAOptions big;
  big.SetComponents(5);
  // 256 is the first value that does not fit in one byte, where it would turn into 0. The setter
  // declares error 20000, returns false and leaves the default of 1; 255 is still taken.
  EXPECT_FALSE(big.SetLeaveOut(256));
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), 20000u);
  EXPECT_NE(text.find("(256) is above 255"), std::string::npos) << text;
  EXPECT_EQ(big.GetLeaveOut(), 1u);
  EXPECT_FALSE(big.SetRotateNum(300));
  EXPECT_EQ(testkit::TakeError(), 20000u);
  EXPECT_EQ(big.GetRotateNum(), 2u);
  EXPECT_TRUE(big.SetLeaveOut(255));

  driver_->Current()->SetComponents(7);

  // The panel: the field is marked and the option kept.
  for (ULONG control : {310u, 315u}) {
    // Text that is too large is taken by the panel call without failing, and a valid 12 typed
    // afterwards clears the mark. That is why both fields count as accepted after the loop and
    // hold 12.
    DlgCtrlData d;
    d.text = "256";
    EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(control, &d));
    d.text = "12";
    EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(control, &d));
  }
  EXPECT_TRUE(driver_->LeaveOutAccepted());
  EXPECT_EQ(driver_->Current()->GetLeaveOut(), 12u);
  DlgCtrlData d;
  // This time no valid entry follows, so the mark stays and the option keeps the 12 from the loop.
  // A field's text and the stored option can therefore differ until the accepted check has been
  // asked.
  d.text = "999";
  driver_->SetOptionsDlgCtrlData(310, &d);
  EXPECT_FALSE(driver_->LeaveOutAccepted());
  EXPECT_EQ(driver_->Current()->GetLeaveOut(), 12u);
  driver_->SetOptionsDlgCtrlData(315, &d);
  EXPECT_FALSE(driver_->RotatedAccepted());
  EXPECT_EQ(driver_->Current()->GetRotateNum(), 12u);
  // Text that is not a number is handled like one that is too large: the field is marked and the
  // count of 7 set above remains.
  d.text = "x";
  driver_->SetOptionsDlgCtrlData(304, &d);
  EXPECT_FALSE(driver_->FactorsAccepted());
  EXPECT_EQ(driver_->Current()->GetComponents(), 7u);
  // The setters declare an error for a bad count, but the panel only marks its field. An error
  // here would mean that the panel passed the bad value on to a setter.
  EXPECT_EQ(testkit::TakeError(), 0u) << "the panel declares nothing";
}

// --- options ---

TEST_F(PcaAlgTest, OptionsComparedWithTheRecordByTheLowBytesOfTheOneByteCounts) {
  AlgResultID* id = run({3, 2, 1});
  ASSERT_NE(id, nullptr);
  AlgContext context;
  context.result = id->GetBaseRes();
  PCAOptions same;
  // Only what differs from the defaults is set, matching run({3, 2, 1}): rotation 2 is
  // ROTATING_NORMAL and the Q flag is on.
  same.SetComponents(3), same.SetRotationType(ROTATING_NORMAL), same.SetQthreshFlag(1);
  EXPECT_TRUE(driver_->CompareOptions(&same, &context));
  PCAOptions other;
  // Each variation starts from a full copy of the equal options, so a single changed field must be
  // enough to make the comparison fail.
  other.Copy(&same);
  other.SetStoreAdjustInfo(1);
  EXPECT_FALSE(driver_->CompareOptions(&other, &context));
  other.Copy(&same);
  other.SetValidation(VALIDATING_CROSS);
  EXPECT_FALSE(driver_->CompareOptions(&other, &context));
  // Without a result there is nothing to compare with, and the answer is false rather than a
  // match.
  AlgContext none;
  EXPECT_FALSE(driver_->CompareOptions(&same, &none));
  // The text is allocated for the caller, who frees it with i_free. Its counts of 1 for leave-out
  // and 2 for rotation are the defaults, since the options did not set them.
  char* log = same.GetLogText();
  EXPECT_STREQ(log, "3 factors, Scaling:2, Val:0, LeaveOut:1, TOC:0, Rot:2 NumRot:2 Qthresh:1");
  i_free(log);
}

TEST_F(PcaAlgTest, TheOptionsPanelShowsAndTakesItsControls) {
  ASSERT_EQ(driver_->GetOptionsDlgNumCtrls(), 19u);
  EXPECT_STREQ(driver_->GetOptionsDlgName(), "PCA_OPTIONS_DLG");
  // The list is flat, two numbers per control: the control id, then a code. Control k therefore
  // starts at index 2 * k, and the last of the 19 is at 36 and 37.
  const ULONG* list = driver_->GetOptionsDlgCtrlList();
  EXPECT_EQ(list[2 * 18], 318u);
  EXPECT_EQ(list[2 * 18 + 1], 4u);
  EXPECT_EQ(list[2 * 4 + 1], 2u);
  int enabled = 1;
  DlgCtrlData* scaling = driver_->GetOptionsDlgCtrlData(302, &enabled, nullptr);
  ASSERT_NE(scaling, nullptr);
  EXPECT_EQ(scaling->items.size(), 6u);
  EXPECT_EQ(scaling->selected, 2);
  delete scaling;
  // A null answer is valid here: the call still sets enabled to 0, so callers have to read both.
  EXPECT_EQ(driver_->GetOptionsDlgCtrlData(309, &enabled, nullptr), nullptr);
  EXPECT_EQ(enabled, 0) << "no validation disables the leave-out";
  DlgCtrlData* rotated = driver_->GetOptionsDlgCtrlData(315, &enabled, nullptr);
  EXPECT_EQ(enabled, 0);
  // The stored count of 1 stays as set; the minimum of 2 is applied when the control is filled.
  // The rotation type has to be set as well, because without a rotation the control is disabled.
  driver_->Current()->SetRotateNum(1);
  delete rotated;
  driver_->Current()->SetRotationType(ROTATING_RAW);
  rotated = driver_->GetOptionsDlgCtrlData(315, &enabled, nullptr);
  EXPECT_EQ(rotated->text, "2") << "a count below 2 is shown as 2";
  EXPECT_EQ(enabled, 1);
  delete rotated;

  // One factor disables the rotation and resets a chosen one.
  DlgCtrlData one;
  one.text = "1";
  ASSERT_TRUE(driver_->SetOptionsDlgCtrlData(304, &one));
  DlgCtrlData combo;
  combo.selected = 1;
  enabled = 1;
  // The first argument is the control to refresh and the third the one that was changed: the
  // rotation box 313 reacts to the factor count 304. It must reset both the selection shown and
  // the stored rotation type, or a one-factor run would still ask for a rotation.
  driver_->UpdateOptionsDlgCtrlData(313, &combo, 304, 0, &enabled, 0, 0, nullptr);
  EXPECT_EQ(enabled, 0);
  EXPECT_EQ(combo.selected, 0);
  EXPECT_EQ(driver_->Current()->GetRotationType(), ROTATING_NONE);

  // A validation change enables the leave-out; a scaling change lowers a count typed too high.
  DlgCtrlData v;
  v.selected = 1;
  ASSERT_TRUE(driver_->SetOptionsDlgCtrlData(308, &v));
  driver_->UpdateOptionsDlgCtrlData(310, &v, 308, 0, &enabled, 20, 30, nullptr);
  EXPECT_EQ(enabled, 1);
  DlgCtrlData typed;
  typed.text = "50";
  ASSERT_TRUE(driver_->SetOptionsDlgCtrlData(304, &typed));
  EXPECT_EQ(driver_->Current()->GetComponents(), 50u) << "accepted beyond the range";
  DlgCtrlData shown;
  // Typing does not check the range, so 50 was stored; the refresh after a scaling change applies
  // it. With 20 samples, 30 variables, one sample left out and centring, that gives 20 - 1 - 1 =
  // 18.
  driver_->UpdateOptionsDlgCtrlData(304, &shown, 302, 0, &enabled, 20, 30, nullptr);
  EXPECT_EQ(shown.text, "18");
  DlgCtrlData check;
  check.check = 1;
  ASSERT_TRUE(driver_->SetOptionsDlgCtrlData(317, &check));
  ASSERT_TRUE(driver_->SetOptionsDlgCtrlData(318, &check));
  EXPECT_EQ(driver_->Current()->GetQthreshFlag(), 1);
  EXPECT_EQ(driver_->Current()->GetStoreAdjustInfo(), 1);
}

TEST_F(PcaAlgTest, OptionsSavedAfterARunComeBackAtTheNextStart) {
  // Comes first, since the drivers below load their options from the preferences. Nothing has been
  // saved yet, so the first one must show the built-in defaults.
  usePrefs();
  PCAAlg fresh;
  fresh.LoadDefaultOptions();
  ASSERT_NE(fresh.Current(), nullptr);
  EXPECT_EQ(fresh.Current()->GetComponents(), 10u);
  EXPECT_EQ(fresh.Current()->GetScaling(), static_cast<SCALING>(2));
  EXPECT_FLOAT_EQ(fresh.Current()->GetProbThreshold(), 0.95f);

  // Set on the current options just before the run, which replaces them whole. If the run merged
  // its options instead, the store-adjust value of 1 would turn up in the saved preferences.
  driver_->Current()->SetLeaveOut(2);
  driver_->Current()->SetRotateNum(3);
  driver_->Current()->SetStoreAdjustInfo(1);
  AlgResultID* id = run({3, 3, 1, 1, 1});
  ASSERT_NE(id, nullptr);
  // A second driver stands for the next program start: it shares no options with driver_, so the
  // values it shows can only have come through the preferences.
  PCAAlg next;
  next.LoadDefaultOptions();
  PCAOptions* o = next.Current();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetComponents(), 3u);
  EXPECT_EQ(o->GetRotationType(), ROTATING_WEIGHTED);
  EXPECT_EQ(o->GetQthreshFlag(), 1);
  EXPECT_EQ(o->GetValidation(), VALIDATING_CROSS);
  EXPECT_EQ(o->GetScaling(), static_cast<SCALING>(1));
  EXPECT_EQ(o->GetStoreAdjustInfo(), 0) << "the run's options were set whole";
  dropErrors();
}

// --- plots ---

TEST_F(PcaAlgTest, AOneFactorRunHasOneScoreContributionAndNoRotationPlots) {
  // Rotation is asked for on purpose. With a single factor there is nothing to rotate, so none of
  // the rotated plots may appear in spite of the request.
  AlgResultID* id = run({1, 1, 0});
  ASSERT_NE(id, nullptr);
  EXPECT_NE(plot(id, "Score Contrib Factor1"), nullptr);
  EXPECT_EQ(plot(id, "Total"), nullptr) << "no folder of contributions";
  EXPECT_EQ(plot(id, "Rotated Eigenvalues"), nullptr);
  EXPECT_EQ(plot(id, "Rotated Scores"), nullptr);
  EXPECT_EQ(plot(id, "Rotated Loadings"), nullptr);
  ASSERT_NE(plot(id, "Scores"), nullptr);
  EXPECT_EQ(plot(id, "Scores")->GetViewID(), 4u) << "a 2-D scatter below three factors";
  EXPECT_EQ(plot(id, "Loadings")->GetViewID(), 4u);
}

TEST_F(PcaAlgTest, ARotatedRunHasEveryPlotAndAValidatedOneShowsPressVal) {
  // Three factors with rotation 1 and validation 1, so that the rotation plots and the validation
  // column are both due. From three factors on, the score plot has view 5 instead of 4.
  AlgResultID* id = run({3, 1, 0, 1});
  ASSERT_NE(id, nullptr);
  for (const char* name : {"X Preprocessed", "Factor Select", "Scores", "Loadings", "Outlier Diagnostics",
                           "Outlier Diagnostic Thresholds", "X Residuals", "X Reconstructed", "Modeling Power",
                           "Error Contrib", "Total", "Factor1", "Factor2", "Factor3", "Rotated Eigenvalues",
                           "Rotated Scores", "Rotated Loadings", "Notes"})
    EXPECT_NE(plot(id, name), nullptr) << name;
  EXPECT_EQ(plot(id, "Scores")->GetViewID(), 5u);
  PlotDescriptor* select = plot(id, "Factor Select");
  ASSERT_NE(select->GetViewInfo(), nullptr);
  EXPECT_EQ(qemtest::taken(select->GetViewInfo()->AxisNamesXGenRef()),
            (Names{"Variance", "Percent", "Cumulative", "Press Val", "Press Cal"}));
  DataBitmap* hidden = select->GetViewInfo()->TracesShownCompS_GenRef();
  ASSERT_NE(hidden, nullptr);
  // The bits count from 1, like the columns named above: bit 4 belongs to Press Val and is the
  // only one clear among the five.
  for (ULONG k = 1; k <= 5; ++k) EXPECT_EQ(hidden->TestBit(k), k != 4) << k;
  hidden->Release();
}

TEST_F(PcaAlgTest, WithoutAThresholdTableTheOtherPlotsAreStillMade) {
  AlgResultID* id = run({});
  ASSERT_NE(id, nullptr);
  Datum* root = id->GetAlgResRootDatum();
  // Goes backwards because removing a child shifts the ones behind it. Plots and folders with
  // children are removed, except TransformOptions, which has to stay; the plain data items stay
  // too, as the plots are made from them.
  for (ULONG k = root->NumChildren(); k-- > 0;)
    if (dynamic_cast<PlotDescriptor*>(root->Child(k)->GetData()) || root->Child(k)->NumChildren())
      if (root->Child(k) != root->GetDatum("TransformOptions")) root->Remove(root->Child(k));
  root->Remove(root->GetDatum("OutlierDiagThresholds"));
  // Builds the plots again from the items that are left. The missing table must cost only its own
  // plot and not stop those that come after it.
  ASSERT_TRUE(driver_->MakeAlgPlots(id));
  EXPECT_EQ(plot(id, "Outlier Diagnostic Thresholds"), nullptr);
  for (const char* name : {"X Residuals", "Modeling Power", "Error Contrib", "Total", "Outlier Diagnostics"})
    EXPECT_NE(plot(id, name), nullptr) << name;
}

TEST_F(PcaAlgTest, VerbsComputeFromTheServerAndTheItems) {
  AlgResultID* id = run({3});
  ASSERT_NE(id, nullptr);
  Counted<DataType> selection = Counted<DataType>::Hold(driver_->DoAlgVerb(14, id, 0, 0));
  auto* table = dynamic_cast<Matrix*>(selection.get());
  ASSERT_NE(table, nullptr);
  // Verb 14 joins the server's eigenvalue matrix and the stored error table, row by factor. Column
  // 4 at factor 2 must therefore equal column 1, row 2 of Error.
  EXPECT_EQ(table->GetCols(), 4u) << "three eigenvalue columns and the error column";
  EXPECT_EQ(table->GetRows(), 3u);
  EXPECT_FLOAT_EQ(table->Get(4, 2), item(id, "Error")->Get(1, 2));
  Counted<DataType> contribution = Counted<DataType>::Hold(driver_->DoAlgVerb(16, id, 0, 2));
  ASSERT_NE(dynamic_cast<Matrix*>(contribution.get()), nullptr);
  Counted<DataType> scores = Counted<DataType>::Hold(driver_->DoAlgVerb(22, id, 0, 0));
  ASSERT_NE(dynamic_cast<Matrix*>(scores.get()), nullptr);
  EXPECT_NE(scores.get(), qemGetAlgResult(id, "hLs", nullptr)) << "a copy, the caller's";
  EXPECT_EQ(driver_->DoAlgVerb(23, id, 0, 0), nullptr) << "no rotation";
  EXPECT_EQ(driver_->DoAlgVerb(25, id, 0, 0), nullptr);

  auto* desc = new PlotDescriptor(set_);
  desc->AddRef();
  // The verb has no parameter for a plot; it adds its reference lines to the one named here. The
  // setting is global, so it is cleared again before the descriptor is released.
  qemPDSetPlotForUpdate(desc);
  Counted<DataType> one = Counted<DataType>::Hold(driver_->DoAlgVerb(4, id, 0, 0));
  ASSERT_NE(one.get(), nullptr);
  RefLineTable* lines = desc->GetRefLines();
  ASSERT_NE(lines, nullptr);
  // Five diagnostics with two lines each.
  EXPECT_EQ(lines->Count(), 10u) << "two lines per diagnostic";
  qemPDSetPlotForUpdate(nullptr);
  desc->Release();
}

TEST_F(PcaAlgTest, ColumnNamesAndInformationLines) {
  // The first argument selects the form of the list: 0 includes the error columns, 3 gives the
  // eigenvalue columns alone, and 4 is no valid choice and returns null. Without a validated
  // result, Press Val is absent.
  EXPECT_EQ(qemtest::taken(driver_->GenVarianceColumnNames(0, nullptr)),
            (Names{"Variance", "Percent", "Cumulative", "Press Cal"}));
  EXPECT_EQ(qemtest::taken(driver_->GenVarianceColumnNames(3, nullptr)), (Names{"Variance", "Percent", "Cumulative"}));
  EXPECT_EQ(driver_->GenVarianceColumnNames(4, nullptr), nullptr);
  EXPECT_EQ(qemtest::taken(driver_->GenOutlierDiagNames(false)),
            (Names{"Mahalanobis Distance", "Sample Residual", "F Ratio", "Probability", "Q"}));
  AlgResultID* id = run({});
  ASSERT_NE(id, nullptr);
  AlgContext context;
  context.hResult = id->GetAlgResRootHDtm();
  Names lines = qemtest::taken(driver_->GetAlgInfo(&context));
  ASSERT_GE(lines.size(), 4u);
  // Three letters in a width of 43 leave 40, half of it in front, so the title starts after 20
  // blanks.
  EXPECT_EQ(lines[0].find_first_not_of(' '), (43 - 3) / 2) << "\"PCA\" centred in 43";
  EXPECT_EQ(lines[1], "");
  AlgContext none;
  EXPECT_TRUE(qemtest::taken(driver_->GetAlgInfo(&none)).empty());
}


// A model made from a run, read the way a model of a finished result reads its record.
class PcaPredictTest : public PcaAlgTest {
 protected:
  // Adds a result object that uses the run's own record under the name "PCA", then points a model
  // at the run. The source has to be set before UpdateAlgLinked, which reads the record through
  // it. The fixture owns the model and releases it in TearDown.
  PcaModel* modelOf(AlgResultID* id) {
    auto* described = new PCARes(false, record(id));
    described->SetXclHandle(id->GetBaseRes()->GetXclHandle());
    EXPECT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "PCA", described, nullptr, true));
    auto* model = new PcaModel("Wine:PCA", nullptr);
    model->AddRef();
    model->SetAlgResultSource(id->GetAlgResRootHDtm());
    EXPECT_TRUE(model->UpdateAlgLinked());
    models_.push_back(model);
    return model;
  }
  // Predicts the samples of set_, the same ones the runs use. As with run, a null result is a
  // failure and is not stored.
  AlgResultID* predict(PcaModel* model) {
    AlgResultID* id = entry_->AlgPredict(set_, model);
    if (id) ids_.push_back(id);
    return id;
  }
  void TearDown() override {
    // The models go before the base class takes down the results, the registry and the workspace
    // they were linked to.
    for (PcaModel* m : models_) m->Release();
    PcaAlgTest::TearDown();
  }
  std::vector<PcaModel*> models_;
};

// A run asked for more factors than the data hold makes a model of the factors it computed.
TEST_F(PcaPredictTest, AModelOfARunAskedForMoreFactorsThanComputedHasTheComputedOnes) {
  AlgResultID* run1 = run({10});
  ASSERT_NE(run1, nullptr);
  const ULONG computed = item(run1, "hLambda")->GetRows();
  PcaModel* model = modelOf(run1);
  EXPECT_EQ(model->GetComponentTotal(), computed);
  AlgResultID* id = predict(model);
  std::string why;
  // Read before the ASSERT so that a failed prediction reports its cause in the test output.
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  expectSame(item(id, "hLs"), item(run1, "hLs"), "scores");
}

TEST_F(PcaPredictTest, TheRunsOwnSamplesPredictedWithItsModelGiveTheRunsScoresAndDiagnostics) {
  AlgResultID* run1 = run({3});
  ASSERT_NE(run1, nullptr);
  PcaModel* model = modelOf(run1);
  AlgResultID* id = predict(model);
  std::string why;
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  expectSame(item(id, "hLs"), item(run1, "hLs"), "scores");
  // A prediction has verb numbers of its own: its verb 12 answers what verb 2 answers for a run.
  // As the samples are the ones the model was built from, both tables must agree.
  Counted<DataType> mine = Counted<DataType>::Hold(driver_->DoAlgVerb(12, id, 0, 0));
  Counted<DataType> theirs = Counted<DataType>::Hold(driver_->DoAlgVerb(2, run1, 0, 0));
  expectSame(dynamic_cast<Matrix*>(mine.get()), dynamic_cast<Matrix*>(theirs.get()), "diagnostics");
  // Whatever else these verbs compute, each result must have one row per predicted sample.
  for (ULONG verb : {6u, 8u, 10u, 11u, 19u}) {
    Counted<DataType> m = Counted<DataType>::Hold(driver_->DoAlgVerb(verb, id, 0, 0));
    auto* matrix = dynamic_cast<Matrix*>(m.get());
    ASSERT_NE(matrix, nullptr) << verb;
    EXPECT_EQ(matrix->GetRows(), 12u) << verb;
  }
  Counted<DataType> single = Counted<DataType>::Hold(driver_->DoAlgVerb(17, id, 0, 2));
  ASSERT_NE(dynamic_cast<Matrix*>(single.get()), nullptr);

  PCAResTR* r = record(id);
  EXPECT_EQ(id->GetBaseRes()->ID_Translate(), 3u);
  // The prediction takes its chosen count from the model, not from a new estimate on the predicted
  // samples.
  EXPECT_EQ(r->GetThingySetting(), model->GetBestComponent());
  EXPECT_EQ(r->GetComponents(), 3u);
  EXPECT_FALSE(r->GetQthreshFlag()) << "the model holds no theta";
  for (const char* name : {"INFO", "hLs", "ModelNumSamps", "ScoreStats", "StdHiLo", "PredProbLimit",
                           "AugmentSampleResiuals", "AdjustType", "AdjustNumberPerClass", "AdjustPiecewiseWindowPts",
                           "Standard Errors", "IDoAlgPredict"})
    EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
  EXPECT_FALSE(qemAlgResAvailable(id, "AdjustedTransformedXBlock", nullptr));
  auto* perClass = dynamic_cast<Ulong*>(qemGetAlgResult(id, "AdjustNumberPerClass", nullptr));
  ASSERT_NE(perClass, nullptr);
  EXPECT_EQ(perClass->Get(), 0u);
  auto* samples = dynamic_cast<Ulong*>(qemGetAlgResult(id, "ModelNumSamps", nullptr));
  ASSERT_NE(samples, nullptr);
  EXPECT_EQ(samples->Get(), 12u);
  EXPECT_NE(plot(id, "Scores"), nullptr);
  EXPECT_NE(plot(id, "Outlier Diagnostics"), nullptr);

  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  const std::string text = info->Text();
  size_t at = 0;
  // Each search starts where the previous line was found, so the loop checks the order of the
  // lines as well as their presence. After a miss the position stays, and the later lines are
  // still checked.
  for (const char* line : {"PCA Predict", "Model name:", "Augmented Residual:", "Calib Transfer:"}) {
    const size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " in order in " << text;
    if (found != std::string::npos) at = found;
  }
}

TEST_F(PcaPredictTest, ThePredictionCopyTakesTheClassificationPreferences) {
  // The argument true asks for a copy meant for prediction, whose classification settings come
  // from the preferences in force. The holder releases the copy at the end of the test.
  Counted<Options> copy = Counted<Options>::Hold(driver_->CopyOptions(true));
  auto* o = dynamic_cast<PCAOptions*>(copy.get());
  ASSERT_NE(o, nullptr);
  EXPECT_FLOAT_EQ(o->GetPredProbLimit(), float(GetPdtClassificationProb()));
  EXPECT_EQ(o->GetAdjustType(), ULONG(GetPdtClassificationAdjustType()));
  EXPECT_EQ(o->GetAdjustWindow(), GetPdtClassificationAdjustWindow());
  EXPECT_EQ(o->GetAugmentSampleResiduals() != 0, GetPdtClassificationAugmentChoice());
}

TEST_F(PcaPredictTest, AModelTheServerRefusesLeavesNoResult) {
  AlgResultID* run1 = run({3});
  ASSERT_NE(run1, nullptr);
  PcaModel* model = modelOf(run1);
  // A model the server refuses: its loadings hold a missing value.
  model->GetRecord()->GetMember(kPcaV)->Set(1e38f, 0, 0);
  // The model keeps working on its own record after its run is removed. With the workspace empty
  // beforehand, a result found after the failed prediction could only be the half-made one.
  ASSERT_TRUE(qemRemoveAlgResult(run1->GetAlgResRootDatum()));
  ASSERT_FALSE(qemAlgResultsExist());
  dropErrors();
  EXPECT_EQ(predict(model), nullptr);
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), kComponentErrorMessage);
  EXPECT_NE(text.find("missing value"), std::string::npos) << text;
  EXPECT_FALSE(qemAlgResultsExist()) << "the half-made prediction is taken out";
  dropErrors();
}

}  // namespace
