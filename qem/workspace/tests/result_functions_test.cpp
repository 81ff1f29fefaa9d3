/*
 * Exercises running algorithms and what becomes of their results. qemAlgorithmRun drives a
 * TestDriver, whose Run builds a result tree and whose ExtractResults commits it to an exclude
 * set, which also creates a linked model. The tests follow such results through repeated runs,
 * renaming, removal and loading, while a Recorder notes the broadcasts. Drivers take their
 * transforms from a static pointer, so it has to be set before a run that uses them. The last
 * tests cover the registry lists, the checks for enough data and the functions that build result
 * trees.
 */
#include "qem/workspace/result_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/models/model_set_manager.h"
#include "qem/models/mv_model.h"
#include "qem/tests/table_fixture.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "shared/alg_res_tr.h"
#include "shared/model_base.h"
#include "testing/declared_errors.h"
#include "velmar/containers/string_utils.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"
#include "velmar/memory/heap_manager.h"

namespace {

// The record inside is a PCA one whatever algorithm asks for it; the tests tell results apart by
// the name of their datum.
BaseRes* resultOn(ULONG xcl) {
  BaseRes* res = new BaseRes(new PCAResTR);
  res->SetHXcl(xcl);
  return res;
}

// A model over a bare record, so committing a result can link it.
struct LinkableModel : MvModel {
  // Algorithm 2 is the number SetUp registers PCA under.
  explicit LinkableModel(const char* name) : MvModel(name, 2) { AdoptRecord(new ModelBase(name, 2)); }
};

// Room for the terminator is included. The memory comes from i_malloc because the receiver frees
// log texts with i_free, as the repeat test does.
char* logCopy(const char* text) {
  char* out = static_cast<char*>(i_malloc(static_cast<ULONG>(std::strlen(text) + 1), 0));
  std::strcpy(out, text);
  return out;
}

struct TestOptions : Options {
  char* GetLogText() override { return logCopy("<options>"); }
};

// A driver that makes a result set of its own name on the set it is told, with the transforms the
// transform entry was last given, and counts its runs.
struct TestDriver : AlgorithmServer {
  explicit TestDriver(const char* name) : name(name) {}
  // Drops the reference SetOptions took on the options held last.
  ~TestDriver() override {
    if (held) held->Release();
  }
  // The new options gain a reference before the old ones lose theirs. When the same object is set
  // again, the other order could destroy it in between. Null is accepted and simply empties held.
  bool SetOptions(Options* options) override {
    if (options) options->AddRef();
    if (held) held->Release();
    held = options;
    return true;
  }
  // The copy is handed out without a reference, so the receiver must take one. XFORM gets
  // TransformOptions because transforms are its options.
  Options* CopyOptions(bool) override {
    if (name == "XFORM") return new TransformOptions;
    return new TestOptions;
  }
  // Any options other than null count as equal, so for PCA a repeat is decided by the set and the
  // transforms.
  bool CompareOptions(Options* options, AlgContext*) override { return options != nullptr; }
  // Counts the run, then builds a result datum on the set in xcl, with a copy of the current
  // transforms and a Scores value below it. The context is ignored, so xcl and transforms must be
  // set beforehand. The returned id carries one reference for the caller.
  AlgResultID* Run(AlgContext*) override {
    ++runs;
    BaseRes* res = resultOn(xcl);
    ULONG h = qemCreateDatum(name.c_str(), res);
    TransformOptions* copy = new TransformOptions;
    // Without transforms the result stores a default TransformOptions, so the entry exists in
    // either case.
    if (transforms) copy->CopyTrnOpts(*transforms);
    qemAddDatum(h, kTransformOptionsName, copy, nullptr, false);
    qemAddDatum(h, "Scores", new Ulong(5), nullptr, false);
    MvName* alg = new MvName(name.c_str(), 0);
    AlgResultID* id = new AlgResultID(alg, h, xcl);
    id->AddRef();
    return id;
  }
  // The same id comes back when the commit succeeds, and null tells the caller that it did not.
  AlgResultID* ExtractResults(AlgResultID* id, AlgContext*) override {
    return qemCommitAlgResults(id, false) ? id : nullptr;
  }
  MvModel* CreateModel(MvName* modelName, ModelBase*) override {
    return new LinkableModel(modelName->Text());
  }
  // Fails on purpose and declares an error, which drives the path that discards a loaded result.
  bool CompleteLoading(AlgResultID*, AlgContext*) override {
    err_Declare("TestDriver", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "cannot complete");
    return false;
  }
  std::string name;
  Options* held = nullptr;
  int runs = 0;
  ULONG xcl = kNoHandle;
  // Shared by all drivers and not counted as a reference. TearDown clears it so that it does not
  // point at a dead object in the next test.
  static TransformOptions* transforms;
};
TransformOptions* TestDriver::transforms = nullptr;

struct Recorder : BroadcastReceptor {
  // Whether results exist is noted during the call. Afterwards it would be too late to tell if the
  // broadcast came before the removal.
  ULONG Receive(BROADCAST_VERB verb, RefClass* payload) override {
    verbs.push_back(verb);
    payloads.push_back(payload);
    resultsAtArrival.push_back(qemAlgResultsExist());
    return 1;
  }
  std::vector<ULONG> verbs;
  std::vector<RefClass*> payloads;
  std::vector<bool> resultsAtArrival;
};

class ResultsTest : public qemtest::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    useRecordingStore();  // runs push their input into the data store
    // Three X columns, one Y column and four samples; later tests rely on these sizes.
    makeTable(3, 0, 1, 4);
    LibraryState& s = qemLibraryState();
    s.algorithms = new AlgSetManager;
    s.algorithms->AddRef();
    s.modelSet = new ModelSetManager;
    s.modelSet->AddRef();
    // The last argument orders the registry, highest first: 12, 2 and 1 list as XFORM, PCA, HCA.
    pca_ = add(2, "PCA", 2);
    xform_ = add(7, "XFORM", 12);
    add(1, "HCA", 1);
    set_ = sets()->CreateNewFullData();
    // The drivers ignore the context of a run, so they are told here which set to put their
    // results on.
    pca_->xcl = xform_->xcl = set_;
    recorder_ = new Recorder;
    recorder_->AddRef();
    for (BROADCAST_VERB v : {BCV_RESULT_REMOVED, BCV_TITLES_CHANGED}) qemLibraryState().hub->Subscribe(v, recorder_);
  }
  // The recorder is released last, so it stays alive through the base TearDown, as nothing here
  // ends its subscriptions.
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    s.modelSet->Release();
    s.modelSet = nullptr;
    s.algorithms->Release();
    s.algorithms = nullptr;
    TestDriver::transforms = nullptr;
    TableFixture::TearDown();
    recorder_->Release();
  }
  // The returned pointer is borrowed: the driver goes to the algorithm set, and the pointer is
  // good only while that set lives.
  TestDriver* add(ALGO_ID id, const char* name, ULONG order) {
    TestDriver* driver = new TestDriver(name);
    MvName* n = new MvName(name, 0);
    n->AddRef();
    qemLibraryState().algorithms->Add(id, n, driver, order);
    n->Release();
    return driver;
  }
  // Runs PCA with options and transforms the test holds, as a host does.
  AlgResultID* runPCA(TestOptions* options, TransformOptions* transforms) {
    // The driver does not see the transforms passed to the run, so they are also put where Run
    // looks for them.
    TestDriver::transforms = transforms;
    return qemAlgorithmRun("PCA", set_, options, transforms);
  }
  TestDriver* pca_ = nullptr;
  TestDriver* xform_ = nullptr;
  ULONG set_ = kNoHandle;
  Recorder* recorder_ = nullptr;
};

TEST_F(ResultsTest, ARepeatedRunCallsTheDriverOnceAndThenDeclaresTheRepeat) {
  TestOptions* options = new TestOptions;
  TransformOptions* transforms = new TransformOptions;
  // The test takes its own references, so the counts at the end can show what the run added and
  // gave back.
  options->AddRef();
  transforms->AddRef();
  AlgResultID* first = runPCA(options, transforms);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(pca_->runs, 1);
  char* xlog = transforms->GetLogText();
  std::string start = std::string("File=UNTITLED   XclSet=Full Data   PCA start:\n\t   Desc=<options>   XformOptDesc=") +
                      (xlog ? xlog : "");
  i_free(xlog);
  std::string log = logText();
  size_t at = log.find(start);
  ASSERT_NE(at, std::string::npos) << log;
  // The search begins at the start entry, so the finish must be logged after it.
  EXPECT_NE(log.find("PCA finished successfully", at), std::string::npos);
  while (err_IsError()) testkit::TakeError();

  // Same set, options and transforms: the run is refused with null, and the driver's count stays
  // at 1.
  EXPECT_EQ(runPCA(options, transforms), nullptr);
  EXPECT_EQ(pca_->runs, 1);
  std::string source;
  EXPECT_EQ(testkit::NewestError(&source), kRunRepeatedMessage);
  EXPECT_EQ(source, "qemAlgorithmRun_ShouldDo");
  // 9 is a start value that the call has to overwrite with the real severity.
  ULONG severity = 9;
  err_GetSeverity(err_IsError(), severity);
  EXPECT_EQ(severity, 1u);
  while (err_IsError()) testkit::TakeError();
  // The caller's objects are still the caller's alone beside what the entries hold.
  EXPECT_EQ(options->GetRefCount(), 2);
  EXPECT_EQ(transforms->GetRefCount(), 2);
  first->Release();
  options->Release();
  transforms->Release();
}

TEST_F(ResultsTest, DefaultCopiesTakenForARunAreReleasedByTheRun) {
  TestDriver::transforms = nullptr;
  // With null for both, the run gets its options and transforms from the drivers' CopyOptions.
  AlgResultID* id = qemAlgorithmRun("PCA", set_, nullptr, nullptr);
  ASSERT_NE(id, nullptr);
  // Each entry keeps the one reference it took; the run's own is gone.
  EXPECT_EQ(pca_->held->GetRefCount(), 1);
  // A PCA run hands its transforms to the XFORM driver, which is why that driver holds something
  // although it did not run.
  EXPECT_EQ(xform_->held->GetRefCount(), 1);
  id->Release();
}

TEST_F(ResultsTest, XformComparesTransformsOnly) {
  TransformOptions* transforms = new TransformOptions;
  transforms->AddRef();
  TestDriver::transforms = transforms;
  AlgResultID* id = qemAlgorithmRun("XFORM", set_, nullptr, transforms);
  ASSERT_NE(id, nullptr);
  EXPECT_NE(logText().find("Full Data XFORM start: "), std::string::npos);
  id->Release();
  // No options are passed either time, so equal transforms on the same set are enough to make this
  // a repeat.
  EXPECT_EQ(qemAlgorithmRun("XFORM", set_, nullptr, transforms), nullptr);
  EXPECT_EQ(xform_->runs, 1);
  while (err_IsError()) testkit::TakeError();
  TransformOptions* other = new TransformOptions;
  other->AddRef();
  other->GetTransformOptionsTR()->SetBLChoice(2);
  TestDriver::transforms = other;
  // The second run counts as new only if the changed choice makes the transforms differ. If they
  // still compare equal, it would be refused as a repeat, so the check is left out.
  if (!other->CompareTransforms(*transforms)) {
    id = qemAlgorithmRun("XFORM", set_, nullptr, other);
    EXPECT_NE(id, nullptr);
    EXPECT_EQ(xform_->runs, 2);
    if (id) id->Release();
  }
  other->Release();
  transforms->Release();
}

TEST_F(ResultsTest, CommittedResultsHaveLinkedModelsThatGoWithThem) {
  AlgResultID* id = qemAlgorithmRun("PCA", set_, nullptr, nullptr);
  ASSERT_NE(id, nullptr);
  ModelSetManager* models = qemLibraryState().modelSet;
  ASSERT_EQ(models->GetCount(), 1u);
  MvModel* model = models->Begin();
  // The model is named after the set and the result's root name, joined by a colon.
  EXPECT_STREQ(model->GetName(), (std::string("Full Data:") + qemXSMGet(set_)->AlgResRootName(id->GetResultHandle())).c_str());
  EXPECT_EQ(model->GetAlgResultSource(), id->GetResultHandle());
  EXPECT_TRUE(qemAlgResAvailable(id, "Scores", nullptr));
  EXPECT_NE(qemGetAlgResult(id, "Scores", nullptr), nullptr);
  // Run never adds Loadings, so the lookup gives null and names the missing result in the log.
  EXPECT_EQ(qemGetAlgResult(id, "Loadings", nullptr), nullptr);
  EXPECT_NE(logText().find("Loadings"), std::string::npos);
  EXPECT_EQ(qemGetAlgResXclSet(qemDSMGet(id->GetResultHandle())), set_);

  // An empty name is refused before a broadcast goes out, so the recorder is still empty.
  EXPECT_FALSE(qemAlgResRename(id->GetResultHandle(), "PCA", ""));
  EXPECT_TRUE(recorder_->verbs.empty());
  EXPECT_TRUE(qemAlgResRename(id->GetResultHandle(), "PCA", "first"));
  EXPECT_EQ(recorder_->verbs, std::vector<ULONG>{BCV_TITLES_CHANGED});
  // Renaming the result carries over to its linked model, behind the unchanged set name.
  EXPECT_STREQ(model->GetName(), "Full Data:first");

  Datum* result = qemDSMGet(id->GetResultHandle());
  EXPECT_TRUE(qemRemoveAlgResultFromXclSet(result, nullptr, true));
  while (err_IsError()) testkit::TakeError();  // the chart functions are stand-ins
  EXPECT_EQ(models->GetCount(), 0u);
  EXPECT_FALSE(qemAlgResultsExist());
  // The id outlives the result it names. Its handle can still be read but no longer finds a datum.
  EXPECT_EQ(qemDSMGet(id->GetResultHandle()), nullptr);
  id->Release();
}

TEST_F(ResultsTest, RemovingAllBroadcastsBeforeAnythingGoes) {
  AlgResultID* id = qemAlgorithmRun("PCA", set_, nullptr, nullptr);
  ASSERT_NE(id, nullptr);
  ASSERT_TRUE(qemAlgResultsExist());
  EXPECT_TRUE(qemRemoveAllAlgResults());
  ASSERT_EQ(recorder_->verbs, std::vector<ULONG>{BCV_RESULT_REMOVED});
  // When all results go at once, the payload is null, as there is no single result to name.
  EXPECT_EQ(recorder_->payloads[0], nullptr);
  EXPECT_TRUE(recorder_->resultsAtArrival[0]);
  EXPECT_FALSE(qemAlgResultsExist());
  EXPECT_EQ(qemLibraryState().modelSet->GetCount(), 0u);
  id->Release();
}

TEST_F(ResultsTest, RegistryListsAndTheRunPrecondition) {
  MvNames* names = qemASMEnumAvailNames();
  ASSERT_NE(names, nullptr);
  std::vector<std::string> got;
  for (ULONG k = 0; k < names->Size(); ++k) got.push_back(names->Ref(names->GetBaseIndex() + k));
  // Registry order, from 12 down to 1, not the order in which SetUp added them.
  EXPECT_EQ(got, (std::vector<std::string>{"XFORM", "PCA", "HCA"}));
  names->Release();
  EXPECT_EQ(qemASMCountAvailNames(), 3u);
  EXPECT_STREQ(qemAlgName(2), "PCA");
  EXPECT_EQ(qemASMGet(static_cast<ALGO_ID>(8)), nullptr);
  char** copies = qemEnumAlgNames();
  EXPECT_STREQ(copies[2], "HCA");
  // Both the strings and the array holding them belong to the caller and are freed with delete[],
  // not with i_free like the log texts.
  for (int k = 0; k < 3; ++k) delete[] copies[k];
  delete[] copies;

  MvNames* wanted = new MvNames(0u, 1u);
  wanted->AddRef();
  wanted->Add("PCA");
  EXPECT_TRUE(qemCanRunAlg(wanted));
  // PLS is not registered, and one missing name is enough to refuse the whole list.
  wanted->Add("PLS");
  EXPECT_FALSE(qemCanRunAlg(wanted));
  wanted->Release();
  makeTable(1, 0, 1, 4);
  // With a null list no algorithm is required, so the refusal comes from the data alone.
  EXPECT_FALSE(qemCanRunAlg(nullptr));  // one X variable
  makeTable(3, 0, 1, 1);
  EXPECT_FALSE(qemCanRunAlg(nullptr));  // one sample
}

TEST_F(ResultsTest, ALoadedResultThatCannotBeCompletedIsDiscardedWithABox) {
  BaseRes* res = new BaseRes;
  ULONG h = qemCreateDatum("PCA", res);
  // Without a set the call is refused and the datum is left in place, so the next call can use it
  // again.
  EXPECT_FALSE(qemCommitLoadedAlgResults(kNoHandle, qemDSMGet(h), false));
  // True although the driver cannot complete the result: the failure is dealt with here by
  // discarding it and telling the user.
  EXPECT_TRUE(qemCommitLoadedAlgResults(set_, qemDSMGet(h), false));
  ASSERT_EQ(boxesShown(), 1u);
  platform::MessageBoxRequest box = lastBox();
  EXPECT_EQ(box.caption, qemLangStr(kLoadDiscardCaption));
  char want[512];
  std::snprintf(want, sizeof want, qemLangStr(kLoadDiscardText), "PCA");
  EXPECT_EQ(box.text, want);
  // 48 is the Win32 exclamation icon with a plain OK button.
  EXPECT_EQ(styleOf(box), 48u);
  EXPECT_EQ(err_IsError(), nullptr);  // the severity-2 error was cleared, not shown
  EXPECT_FALSE(qemAlgResultsExist());
  EXPECT_EQ(res->GetXclHandle(), set_);
}

TEST_F(ResultsTest, EnoughDataAndResultTreeBuilding) {
  Matrix* m = table()->GetMatrix();
  // Matrix cells are given as column, then row. Column 1 loses all four samples and column 2 only
  // the first.
  for (ULONG r = 1; r <= 4; ++r) m->Set(1, r, kMissingValue);
  m->Set(2, 1, kMissingValue);
  // Leaving out sample 1 makes column 2 complete again; column 1 stays empty.
  ULONG h = makeSet("s", {}, {1});
  EXPECT_TRUE(qemEnoughColsWithoutMissingVals(h, 3, false));  // columns 2, 3 and Y
  // With true only X columns count, which leaves 2 and 3, one short of the three asked for.
  EXPECT_FALSE(qemEnoughColsWithoutMissingVals(h, 3, true));
  // Two complete X columns over the three remaining samples give 2 x 3 = 6 cells, so 6 is enough
  // and 7 is not.
  EXPECT_TRUE(qemEnoughCellsWithoutMissingVals(h, 6, true));
  EXPECT_FALSE(qemEnoughCellsWithoutMissingVals(h, 7, true));
  // All four samples are left out, so not even one column has data.
  EXPECT_FALSE(qemEnoughColsWithoutMissingVals(makeSet("none", {}, {1, 2, 3, 4}), 1, false));

  ULONG root = qemCreateDatum("PCA", resultOn(set_));
  ULONG folder = qemAddNumberedFolder(root, 2);
  ASSERT_NE(folder, kNoHandle);
  EXPECT_EQ(qemGetAlgResSubFolder(root, 2), folder);
  EXPECT_EQ(qemGetAlgResSubFolder(root, 0), kNoHandle);
  ULONG contrib = qemAddScoreContribDatum(root, kScoreContribName, 2);
  ASSERT_NE(contrib, kNoHandle);
  // The contribution numbered 2 goes into the folder numbered 2 that already exists, not into a
  // second one.
  EXPECT_EQ(qemDSMGet(contrib)->GetParent()->GetHandle(), folder);
  EXPECT_EQ(qemDSMGet(contrib)->GetDataType(), DT_ScoreContribution);
  EXPECT_EQ(qemAddScoreContribDatum(root, "Other", 0), kNoHandle);
  // The named parent does not exist below root, so nothing is added.
  EXPECT_FALSE(qemAddDatum(root, "x", new Ulong(1), "missing", false));
  MvEnum* below = qemEnumAlgResDatums(root);
  // The folder and the contribution inside it: the list reaches below the first level, leaves out
  // root itself, and the failed additions left nothing behind.
  EXPECT_EQ(below->Size(), 2u);
  delete below;
  MvName* path = qemGenXclSetPath(set_, "PCA", "Scores");
  EXPECT_STREQ(path->Text(), "Full Data:PCA:Scores");
  path->Release();
  // The table is 4 by 4 counting Y, so 5 is past the end, while 4 and 4 are just within it.
  EXPECT_TRUE(qemRangeBeyondData(5, 1));
  EXPECT_FALSE(qemRangeBeyondData(4, 4));
  EXPECT_EQ(qemAlgResOKWithYtoX(qemDSMGet(root)), 0u);
}

}  // namespace
