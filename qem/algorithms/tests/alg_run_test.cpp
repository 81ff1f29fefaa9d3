// Runs, predictions and reloads through an entry of the algorithm set, over the real workspace
// and data store: what the driver is handed, what the store keeps afterwards, and what the user
// is told.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/storvane.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/models/mv_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/model_base.h"
#include "shared/n_vector_float.h"
#include "shared/transform_options_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/options.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

// Takes declared errors until TakeError answers 0, so that the failures of one step are not
// mistaken for those of the next.
void dropErrors() {
  while (testkit::TakeError()) {
  }
}

// Copies the text, terminator included, into the active heap, so that each call hands out a block
// of its own and not a shared literal.
char* copyOf(const char* text) {
  char* out = static_cast<char*>(i_malloc(static_cast<ULONG>(std::strlen(text) + 1), i_get_active_heap()));
  std::strcpy(out, text);
  return out;
}

// The failed-reload test looks for this text in the log line.
struct NamedOptions : Options {
  char* GetLogText() override { return copyOf("Opts 3"); }
};

// Tags a record holds beyond the one its owner took.
ULONG liveTags(const TagRef* record) {
  ULONG n = 0;
  // Tag bits are packed 32 to a word, so the number of words is rounded up: a count of 33 gives
  // (33 + 31) / 32 = 2 words, and a count of 0 reads none.
  for (ULONG w = 0; w < (record->m_uRefCount + 31) / 32; ++w) n += __builtin_popcount(record->m_pTagBits[w]);
  return n;
}

// Does what the test asks and notes what it was handed.
struct Probe : AlgorithmServer {
  // look notes the input and answers with succeed; a failing run is a null identity with no error
  // declared by the driver itself.
  AlgResultID* Run(AlgContext* c) override { return look(c) ? made() : nullptr; }
  AlgResultID* ExtractResults(AlgResultID* id, AlgContext*) override { return id; }
  AlgResultID* Predict(AlgContext* c) override {
    // Each link may be null, and a missing one leaves alignedRows at 0. A count above 0 therefore
    // means that the Y block was put into the transform record before the driver was called.
    TransformOptionsTR* t = c->model ? c->model->GetXFOptions() : nullptr;
    TagRef* aligned = t ? t->MemberRef(9) : nullptr;
    alignedRows = aligned ? static_cast<NVectorFloat*>(aligned)->NumElements() : 0;
    return look(c) ? made() : nullptr;
  }
  bool CompleteLoading(AlgResultID*, AlgContext* c) override { return look(c); }
  Options* CopyOptions(bool) override { return new NamedOptions; }
  const char* ShortName() override { return "PCA"; }
  // Leaves an error of the driver's own on request, so a test can see whether the general store
  // message is still added to it.
  void LoadDefaultOptions() override {
    if (declareOnBinding) err_Declare("Probe::LoadDefaultOptions", ERR_ERROR, 4711, 0);
  }
  void UpdateOptionsDlgCtrlData(ULONG, DlgCtrlData*, ULONG, ULONG, int*, ULONG samples, ULONG xVars,
                                Matrix* classInfo) override {
    counts = {samples, xVars};
    classes.clear();
    // Get takes the column first and then the row, both counted from 1. Each entry becomes a pair
    // of class and number of samples, and a null matrix leaves the list empty.
    for (ULONG r = 1; classInfo && r <= classInfo->GetRows(); ++r)
      classes.push_back({classInfo->Get(1, r), classInfo->Get(2, r)});
  }
  // A node type of 0 means that there was no store or that it did not know the node. The tests set
  // nodeType back to 0 before a step, so that a 7 read afterwards must come from that step.
  bool look(AlgContext* c) {
    ULONG type = 0;
    IShareData* store = qemSvInterface();
    nodeType = store && SUCCEEDED(store->GetNodeType(c->svNode, &type)) ? type : 0;
    sawTransforms = c->TrnOpts() != nullptr;
    return succeed;
  }
  // The reference taken here is the caller's; the tests give it back with Release.
  AlgResultID* made() {
    AlgResultID* id = new AlgResultID(nullptr, kNoHandle, kNoHandle);
    id->AddRef();
    return id;
  }
  bool succeed = true, declareOnBinding = false, sawTransforms = false;
  ULONG nodeType = 0, alignedRows = 0;
  std::vector<ULONG> counts;
  std::vector<std::vector<float>> classes;
};

// A model whose transform record names Align as its one method, which is what makes a prediction
// supply the Y block.
struct AlignedModel : MvModel {
  AlignedModel() : MvModel("Full Data:PLS", 4) {
    AdoptRecord(new ModelBase("Full Data:PLS", 4));
    TransformOptionsTR* t = new TransformOptionsTR;
    const ULONG align[] = {XFM_Align};
    t->SetUsedMethods(1, align);
    SetXFOptions(t);
  }
};

class AlgRunTest : public qemtest::ChartFixture {
 protected:
  // withStore_ is read here, so a derived fixture has to clear it before calling this method.
  void SetUp() override {
    ChartFixture::SetUp();
    if (withStore_)
      useRecordingStore();
    else
      noDataStore();
    makeTable(3, 1, 1, 6);
    // Column 4 follows the three X columns and holds the class variable. Class 1 gets two samples,
    // class 2 three and class 3 one, which the dialog test counts on.
    const float classes[] = {1, 1, 2, 2, 2, 3};
    for (ULONG r = 1; r <= 6; ++r) table()->GetMatrix()->Set(4, r, classes[r - 1]);
    // The first list leaves out columns and the second samples: X variable 2 and samples 1 and 5
    // are out, so 4 of the 6 samples stay in.
    set_ = makeSet("s", {2}, {1, 5});
    probe_ = new Probe;
    name_ = new MvName("PCA", 0);
    name_->AddRef();
    entry_ = new Alg(2, name_, probe_, 11);
    entry_->AddRef();
  }
  // The library's pointer to the preferences is cleared before they are released, so the rest of
  // the teardown cannot reach them through it. The probe is not released here, as it is left to
  // the entry.
  void TearDown() override {
    entry_->Release();
    name_->Release();
    qemLibraryState().prefs = nullptr;
    if (prefs_) prefs_->Release();
    ChartFixture::TearDown();
  }
  // Preferences live in the store too, so they are made only where a test reads them.
  void usePrefs() {
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
  }
  // Counts the nodes directly under 0, the top of the store. The start value of 99 remains if the
  // call fails without writing, so a failure does not pass for an empty store.
  ULONG storeNodes() {
    ULONG n = 99;
    realStore()->CountChildren(0, &n);
    return n;
  }
  std::vector<std::string> statusTexts() {
    std::vector<std::string> out;
    for (const auto& call : host().calls)
      if (call.topic == "StatusMessage") out.push_back(call.text);
    return out;
  }
  // A result set with a transform record in the workspace, and its identity.
  AlgResultID* storedResult(bool withTransforms) {
    BaseRes* res = new BaseRes;
    res->SetHXcl(set_);
    std::string label = "PCA " + std::to_string(++results_);  // the workspace refuses a name twice
    Datum* root = new Datum(res, label.c_str());
    MvName* name = new MvName(label.c_str(), 0);
    // This reference keeps the name alive across qemDSMAdd and is given back right after it.
    name->AddRef();
    ULONG h = qemDSMAdd(root, res, name);
    name->Release();
    EXPECT_NE(h, kNoHandle);
    if (withTransforms) root->Add(new TransformOptions, "TransformOptions");
    // The identity carries the algorithm's name, not the numbered label; the handle is what leads
    // to this particular result.
    AlgResultID* id = new AlgResultID(name_, h, set_);
    id->AddRef();
    return id;
  }

  bool withStore_ = true;
  UserPref* prefs_ = nullptr;
  Probe* probe_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  ULONG set_ = 0;
  int results_ = 0;
};

// As though the data store were not installed.
class AlgRunWithoutStoreTest : public AlgRunTest {
 protected:
  void SetUp() override {
    withStore_ = false;
    AlgRunTest::SetUp();
  }
};

// Takes a run, a prediction and a reload through a willing driver and then through a refusing one.
// Either way the store must end up without nodes, and after the run the transform record must have
// as many tags as before, since a leftover tag would keep a reference into the record.
TEST_F(AlgRunTest, TheStoreIsEmptyAndTheRecordsUntaggedAfterEveryStep) {
  TransformOptions* transforms = new TransformOptions;
  transforms->AddRef();
  TransformOptionsTR* record = transforms->GetTransformOptionsTR();
  ULONG before = liveTags(record);
  AlignedModel model;
  for (bool succeed : {true, false}) {
    SCOPED_TRACE(succeed);
    probe_->succeed = succeed;
    probe_->nodeType = 0;
    AlgResultID* run = entry_->AlgRun(set_, nullptr, transforms);
    EXPECT_EQ(probe_->nodeType, 7u);  // the driver is handed the subset node
    EXPECT_TRUE(probe_->sawTransforms);
    EXPECT_EQ(run != nullptr, succeed);
    // Released before the counts are read, so that they show what the step left behind and not
    // what the identity holds.
    if (run) run->Release();
    EXPECT_EQ(storeNodes(), 0u);
    EXPECT_EQ(liveTags(record), before);

    probe_->nodeType = 0;
    AlgResultID* predicted = entry_->AlgPredict(set_, &model);
    EXPECT_EQ(probe_->nodeType, 7u);
    EXPECT_EQ(predicted != nullptr, succeed);
    if (predicted) predicted->Release();
    EXPECT_EQ(storeNodes(), 0u);

    AlgResultID* stored = storedResult(true);
    probe_->nodeType = 0;
    // A reload answers 1 or 0, unlike the other two steps, which answer with an identity or null.
    EXPECT_EQ(entry_->CompleteLoading(stored), succeed ? 1u : 0u);
    EXPECT_EQ(probe_->nodeType, 7u);
    EXPECT_TRUE(probe_->sawTransforms);
    EXPECT_EQ(storeNodes(), 0u);
    stored->Release();
    dropErrors();
  }
  transforms->Release();
}

// The warning must still be on the list after the prediction, neither consumed nor taken for a
// failure.
TEST_F(AlgRunTest, APredictionWithAlignGetsTheIncludedYBlock) {
  err_Declare("elsewhere", 1, 777, 0);  // an older warning does not stop the input being made
  AlignedModel model;
  AlgResultID* id = entry_->AlgPredict(set_, &model);
  ASSERT_NE(id, nullptr);
  id->Release();
  EXPECT_EQ(probe_->alignedRows, 4u);  // six samples, two left out
  EXPECT_EQ(testkit::TakeError(), 777u);
}

TEST_F(AlgRunTest, ARunSavesItsTransformsForTheNextRun) {
  usePrefs();
  // This run comes before any transforms were given or saved, and must succeed without them.
  AlgResultID* id = entry_->AlgRun(set_, nullptr, nullptr);
  ASSERT_NE(id, nullptr);
  id->Release();

  TransformOptions* snv = new TransformOptions;
  snv->AddRef();
  const ULONG method[] = {XFM_SNV};
  snv->GetTransformOptionsTR()->SetUsedMethods(1, method);
  TransformOptions* empty = new TransformOptions;
  empty->AddRef();
  struct Step {
    TransformOptions* given;
    bool snvSaved;
  };
  // The order matters, as each step starts from what the one before it saved. SNV is given and
  // saved; null means that nothing was given, so SNV stays; an empty record is a choice in its own
  // right and replaces SNV.
  for (Step step : {Step{snv, true}, Step{nullptr, true}, Step{empty, false}}) {
    id = entry_->AlgRun(set_, nullptr, step.given);
    ASSERT_NE(id, nullptr);
    id->Release();
    TransformOptionsTR* saved = qemUserPrefXFormsGen("XFORM_Options", "XFORM_Data");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->IsMethodUsed(XFM_SNV), step.snvSaved);
  }
  empty->Release();
  snv->Release();
}

// The first text comes from the direct ShowRunStatus call and the second from the failed run.
// Clearing sends a single space, not an empty text.
TEST_F(AlgRunTest, TheStatusBarNamesTheDriverAndIsClearedAfterAFailure) {
  probe_->ShowRunStatus(1017);
  probe_->succeed = false;
  EXPECT_EQ(entry_->AlgRun(set_, nullptr, nullptr), nullptr);
  EXPECT_EQ(testkit::TakeError(), kAlgFailedMessage);
  std::vector<std::string> texts = statusTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], std::string("PCA: ") + qemLangStr(1017));
  EXPECT_EQ(texts[1], " ");
}

TEST_F(AlgRunTest, AFailedReloadIsNotedWithTheOptionsAndTransforms) {
  probe_->succeed = false;
  struct Case {
    const char* alg;
    bool transforms;
    const char* line;
  };
  // The transform text follows the options when the result has a transform record and is left off
  // when it has none. For XFORM the options text is missing and the transform text is there even
  // without a record.
  const Case cases[] = {
      {"PCA", true, "NOTE: PCA results discarded from 's': Opts 3 No transform methods selected"},
      {"PCA", false, "NOTE: PCA results discarded from 's': Opts 3"},
      {"XFORM", false, "NOTE: XFORM results discarded from 's': No transform methods selected"},
  };
  // Each search starts behind the previous match. The second line is a prefix of the first, so a
  // search from the start of the log would find the first line again and then fail the end-of-line
  // check.
  size_t mark = 0;
  for (const Case& c : cases) {
    MvName* name = new MvName(c.alg, 0);
    name->AddRef();
    Probe* probe = new Probe;
    probe->succeed = false;
    Alg entry(7, name, probe, 1);
    AlgResultID* stored = storedResult(c.transforms);
    EXPECT_EQ(entry.CompleteLoading(stored), 0u);
    stored->Release();
    name->Release();
    std::string log = logText();
    size_t at = log.find(c.line, mark);
    ASSERT_NE(at, std::string::npos) << c.line;
    mark = at + std::strlen(c.line);
    EXPECT_TRUE(log[mark] == '\r' || log[mark] == '\n') << c.line;  // nothing more on the line
  }
}

// With no store to fill, a step declares the general error under its own name. If the driver has
// already declared one, as the second half arranges, the general error is not added on top.
TEST_F(AlgRunWithoutStoreTest, ARefusingStoreIsDeclaredForEveryStepUnlessTheStepSaidSo) {
  AlgResultID* stored = storedResult(false);
  std::string source, text;
  EXPECT_EQ(entry_->CompleteLoading(stored), 0u);
  EXPECT_EQ(testkit::TakeError(&source, &text), 20000u);
  EXPECT_EQ(source, "Alg::CompleteLoading");
  EXPECT_NE(text.find("Could not populate the Storvane"), std::string::npos);
  // Clears the list, so that the second half sees just the errors of its own run.
  dropErrors();

  MvName* name = new MvName("PCA", 0);
  name->AddRef();
  Probe* probe = new Probe;
  probe->declareOnBinding = true;
  Alg fresh(2, name, probe, 1);
  EXPECT_EQ(fresh.AlgRun(set_, nullptr, nullptr), nullptr);
  EXPECT_EQ(testkit::TakeError(&source), 4711u);  // the step's own record stands alone
  EXPECT_EQ(testkit::NewestError(), 0u);
  name->Release();
  stored->Release();
}

// The counts must come from the set named in the call. Set t leaves out one of six samples and one
// of three X variables, giving 5 and 2, where set s would give 4 samples. Class 3 is missing from
// the expected pairs because its one sample, the sixth, is left out of t.
TEST_F(AlgRunTest, TheDialogIsToldTheNamedSetsCountsAndClasses) {
  ASSERT_TRUE(qemACActivate(1));
  makeSet("t", {1}, {6});
  MvName* t = new MvName("t", 0);
  t->AddRef();
  int enabled = 0;
  entry_->UpdateOptionsDlgCtrlData(5, nullptr, 0, 0, &enabled, t);
  t->Release();
  EXPECT_EQ(probe_->counts, (std::vector<ULONG>{5, 2}));
  EXPECT_EQ(probe_->classes, (std::vector<std::vector<float>>{{1, 2}, {2, 3}}));
}

}  // namespace
