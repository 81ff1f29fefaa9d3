// The HCA driver over the real workspace, data store and HCA server: runs and their results,
// the run options it writes, its plots, options, dialog values and preferences.
#include "qem/drivers/hca/hca_alg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/algservers/hca.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/hca/hca_options.h"
#include "qem/drivers/hca/hca_results.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
#include "testing/declared_errors.h"
#include "velmar/com/com_access.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"

namespace {

// Empties the error list, so a later TakeError sees what the next step declares and not an older
// entry.
void dropErrors() {
  while (testkit::TakeError()) {
  }
}

// Every plot descriptor under a node, depth first.
void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    // The cast also gives null for a node without data or with data of another class, and the walk
    // still goes on into its children.
    if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
    descriptors(child, out);
  }
}

std::string selection(PlotDescriptor* p) {
  MvName* name = p->GetSelectionID(0);
  return name && name->Text() ? name->Text() : "<none>";
}

// A server whose list cannot be had, counting the references it is given.
struct RefusingServer : IHCARun {
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // Plain counting without a delete, since the server lives on the test's stack; Release just
  // lowers the number the test looks at.
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT Unused3() override { return E_NOTIMPL; }
  HRESULT Unused4() override { return E_NOTIMPL; }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT GetClusters(float*, ULONG*, SAFEARRAY** list) override {
    *list = nullptr;
    return E_FAIL;
  }
  HRESULT RunNode(STOR_VANE_ID, ULONG) override { return S_OK; }
  // Starts at 1 for the test's own reference, so 2 means that one other reference is held.
  std::atomic<ULONG> refs{1};
};

// One X variable holding 0, 1, 3, 7 on four samples (a fifth left out), under the HCA entry.
class HcaAlgTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    makeTable(1, 1, 1, 5);
    const float x[] = {0, 1, 3, 7, 100};
    // Rows count from 1 and the array from 0, hence x[r - 1]. The 100 lands in row 5, the one left
    // out of the set; if it took part, the distances tested below would change.
    for (ULONG r = 1; r <= 5; ++r) table()->GetMatrix()->Set(1, r, x[r - 1]);
    set_ = makeSet("s", {}, {5});
    driver_ = new HCAAlg;
    name_ = new MvName("HCA", 0);
    name_->AddRef();
    // The registry holds the entry, as the commit of a result asks it by name.
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(1, name_, driver_, 1), 0);
    entry_ = state.algorithms->Get(ALGO_ID(1));
    ASSERT_NE(entry_, nullptr);
  }
  // The results are released while the registry entry still exists, and the shared library state
  // is cleared so the next test finds no stale pointers.
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    name_->Release();
    qemLibraryState().prefs = nullptr;
    if (prefs_) prefs_->Release();
    ChartFixture::TearDown();
  }
  // Points the preferences at a folder under the test's root; it must run before the analysis
  // whose options are to be stored.
  void usePrefs() {
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
  }
  // The order is scaling, linkage, distance, samples: run(3, 4, 1, 0) asks for scaling 3, median
  // linkage, distance 1 and the variables. A result is kept in ids_ for TearDown, so a test must
  // not release it; a refused run gives null.
  AlgResultID* run(ULONG scaling, ULONG linkage, ULONG distance, int samples) {
    auto* o = new HCAOptions;
    o->AddRef();
    o->SetScaling(static_cast<SCALING>(scaling));
    o->SetClusterMethod(static_cast<CLUSTERING>(linkage));
    o->SetDistance(static_cast<DISTANCE>(distance));
    o->SetSmpVectors(samples);
    EXPECT_NE(entry_->GetAlgObjectPtr(), nullptr);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;  // the host always hands the run's transforms
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  // The first descriptor under the result with view 7, or null; callers that dereference it at
  // once rely on the run having made one.
  static PlotDescriptor* dendrogram(AlgResultID* id) {
    std::vector<PlotDescriptor*> all;
    descriptors(id->GetAlgResRootDatum(), all);
    for (PlotDescriptor* p : all)
      if (p->GetViewID() == 7) return p;
    return nullptr;
  }

  HCAAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  UserPref* prefs_ = nullptr;
  // The set that run analyses; a test that makes a new table puts its own set here before it runs.
  ULONG set_ = 0;
  std::vector<AlgResultID*> ids_;
};

// Single linkage on 0, 1, 3, 7 merges at distances 1, 2 and 4. The largest is 4, and the list
// holds 1 - d / 4: 0.75, 0.5 and 0. Four samples give three merges.
TEST_F(HcaAlgTest, ARunKeepsTheMergeListTheInfoAndTheTransformsButNoServer) {
  AlgResultID* id = run(0, 0, 0, 1);
  ASSERT_NE(id, nullptr);
  auto* clusters = dynamic_cast<ClusterDataSet*>(qemGetAlgResult(id, "Cluster Data", nullptr));
  ASSERT_NE(clusters, nullptr);
  ASSERT_EQ(clusters->ClusterCount(), 3u);
  EXPECT_FLOAT_EQ(clusters->DistMax(), 4.0f);
  // Higher index, lower index, samples in the merged cluster: sample 2 joins 1 and makes 2, then 3
  // joins the cluster still called 1 and makes 3.
  const LONG ids[3][3] = {{2, 1, 2}, {3, 1, 3}, {4, 1, 4}};
  const float values[3] = {0.75f, 0.5f, 0.0f};
  for (ULONG k = 0; k < 3; ++k) {
    EXPECT_EQ(clusters->IdxHigh(k), ids[k][0]);
    EXPECT_EQ(clusters->IdxLo(k), ids[k][1]);
    EXPECT_EQ(clusters->NumSamps(k), ids[k][2]);
    EXPECT_FLOAT_EQ(clusters->MrDist(k), values[k]);
  }
  EXPECT_TRUE(qemAlgResAvailable(id, "TransformOptions", nullptr));
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  EXPECT_NE(std::string(info->Text()).find("Linkage method:"), std::string::npos);
  EXPECT_FALSE(qemAlgResAvailable(id, "IDoAlgRun", nullptr)) << "a run result holds no server";
  EXPECT_EQ(driver_->GetEngineObject(id, false), nullptr);

  auto* res = dynamic_cast<HCARes*>(id->GetBaseRes());
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(driver_->GetClusterMethod(res), CLUSTERING_SINGLE);
  EXPECT_TRUE(driver_->GetSmpVectors(res));
  PlotDescriptor* tree = dendrogram(id);
  ASSERT_NE(tree, nullptr);
  EXPECT_STREQ(tree->GetDisplayName(), "Clusters");
  EXPECT_EQ(selection(tree), "Sample");
  ASSERT_NE(tree->GetViewInfo(), nullptr);
  EXPECT_EQ(tree->GetViewInfo()->LinkageMethod(), 0u);
}

TEST_F(HcaAlgTest, TheVariablesGiveTheVariableSelectionAndTheServersRefusalIsDeclared) {
  makeTable(3, 1, 1, 5);
  set_ = makeSet("t", {}, {});
  // Samples flag 0 clusters the columns, so the count follows the three X variables and not the
  // five rows: 3 - 1 = 2 merges.
  AlgResultID* id = run(2, 5, 0, 0);
  ASSERT_NE(id, nullptr);
  auto* clusters = dynamic_cast<ClusterDataSet*>(qemGetAlgResult(id, "Cluster Data", nullptr));
  ASSERT_NE(clusters, nullptr);
  EXPECT_EQ(clusters->ClusterCount(), 2u) << "three variables";
  EXPECT_EQ(selection(dendrogram(id)), "Variable");
  EXPECT_EQ(dendrogram(id)->GetViewInfo()->LinkageMethod(), 5u);

  dropErrors();
  // HCAOptions stores 9 without a check, so the refusal comes at the run, as a null result plus a
  // declared message.
  EXPECT_EQ(run(2, 9, 0, 1), nullptr);
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), kComponentErrorMessage);
  EXPECT_NE(text.find("linkage method 9"), std::string::npos) << text;
}

// The run options the server reads: the fields in order and the flag as a 16-bit boolean.
TEST_F(HcaAlgTest, TheRunOptionsCarryTheFieldsAndTheFlagAsMinusOneOrZero) {
  ASSERT_NE(entry_->GetAlgObjectPtr(), nullptr);
  IShareData* store = qemSvInterface();
  STOR_VANE_ID parent = 0;
  ASSERT_EQ(store->CreateNode(0, 3, &parent), S_OK);
  err_Declare("earlier", ERR_WARNING, 4711, 0);  // an older warning fails nothing
  for (int flag : {1, 0}) {
    // Scaling is not set in this loop, so the 2 checked below is the value the driver's options
    // already had.
    driver_->Current()->SetSmpVectors(flag);
    driver_->Current()->SetClusterMethod(CLUSTERING_MEDIAN);
    driver_->Current()->SetDistance(DISTANCE_EUCLIDEAN_NO_INIT);
    AlgContext context;
    context.svNode = parent;
    STOR_VANE_ID node = 0;
    ASSERT_TRUE(driver_->PutRunOptions(&context, store, node));
    ULONG type = 0;
    EXPECT_EQ(store->GetNodeType(node, &type), S_OK);
    EXPECT_EQ(type, 11u);
    TagRef* record = nullptr;
    ASSERT_EQ(store->GetRecord(node, &record), S_OK);
    ASSERT_EQ(record->GetType(), ULONG(kRunOptionsHCA));
    auto* r = static_cast<RunOptionsHCA*>(record);
    EXPECT_EQ(r->m_uScaling, 2u);
    EXPECT_EQ(r->m_uLinkage, 4u);
    EXPECT_EQ(r->m_uDistance, 1u);
    // A true 16-bit boolean of COM is -1, all bits set, so the option's 1 is not written through
    // as it stands.
    EXPECT_EQ(r->m_iSampleVectors, flag ? -1 : 0);
    store->DeleteNode(node);
  }
  AlgContext nowhere;
  nowhere.svNode = 0x7FFFFFF0;
  STOR_VANE_ID node = 0;
  EXPECT_FALSE(driver_->PutRunOptions(&nowhere, store, node)) << "its own step fails it";
  EXPECT_EQ(node, 0u);
  std::string text;
  EXPECT_NE(testkit::TakeError(nullptr, &text), 0u);
  EXPECT_NE(text.find("could not be written"), std::string::npos);
  store->DeleteNode(parent);
  dropErrors();
}

TEST_F(HcaAlgTest, AFailedListLeavesNoClusterDataButTheDendrogramAndTheServerIsLetGo) {
  ASSERT_NE(entry_->GetAlgObjectPtr(), nullptr);
  RefusingServer server;
  // The value takes its own reference, 1 to 2. After the extraction and the release of the value
  // the count must be back at 1, or something would still hold the server.
  AlgResultID* made = HCAAlg::NewEngineValue(&server);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(server.refs, 2u);
  AlgContext context;
  context.hXcl = set_;
  // A failed list does not fail the extraction: the result still comes with its information and
  // its plot, and lacks just the cluster data.
  AlgResultID* id = driver_->ExtractResults(made, &context);
  made->Release();
  ASSERT_NE(id, nullptr);
  ids_.push_back(id);
  EXPECT_EQ(server.refs, 1u) << "no server stays bound to the result";
  EXPECT_FALSE(qemAlgResAvailable(id, "Cluster Data", nullptr));
  EXPECT_TRUE(qemAlgResAvailable(id, "INFO", nullptr));
  EXPECT_NE(dendrogram(id), nullptr);
  dropErrors();
}

TEST_F(HcaAlgTest, OptionsComparedWithAStoredResultAndCopiedAndSet) {
  AlgResultID* id = run(1, 2, 0, 1);
  ASSERT_NE(id, nullptr);
  AlgContext context;
  context.result = id->GetBaseRes();
  HCAOptions same;
  // A fresh HCAOptions already has complete linkage, Euclidean distance and the samples flag, so
  // scaling is the one field to set to match run(1, 2, 0, 1).
  same.SetScaling(static_cast<SCALING>(1));
  EXPECT_TRUE(driver_->CompareOptions(&same, &context));
  HCAOptions other;
  other.SetScaling(static_cast<SCALING>(1));
  other.SetClusterMethod(CLUSTERING_SINGLE);
  EXPECT_FALSE(driver_->CompareOptions(&other, &context)) << "another linkage";
  // Linkage is put back first, so the next mismatch can come from the samples flag alone.
  other.SetClusterMethod(CLUSTERING_COMPLETE);
  other.SetSmpVectors(0);
  EXPECT_FALSE(driver_->CompareOptions(&other, &context));
  AlgContext none;
  EXPECT_FALSE(driver_->CompareOptions(&same, &none)) << "no result record";

  Options* copy = driver_->CopyOptions(false);
  ASSERT_NE(dynamic_cast<HCAOptions*>(copy), nullptr);
  EXPECT_EQ(static_cast<HCAOptions*>(copy)->GetScaling(), static_cast<SCALING>(1));
  // CopyOptions gives out an object with no reference taken, so this pair takes one and drops it
  // to free the copy.
  copy->AddRef();
  copy->Release();
  EXPECT_FALSE(driver_->CanSaveObject());
  EXPECT_EQ(driver_->CreateModel(nullptr, nullptr), nullptr);
  EXPECT_EQ(driver_->Predict(&context), nullptr);
  DataType* fresh = driver_->InstVar(DT_AlgResults);
  EXPECT_NE(dynamic_cast<HCARes*>(fresh), nullptr);
  fresh->AddRef();
  fresh->Release();
  EXPECT_EQ(driver_->InstVar(DT_SubAlgResults), nullptr);
}

TEST_F(HcaAlgTest, DialogControlsAndTheVariablesRadioButton) {
  ASSERT_NE(entry_->GetAlgObjectPtr(), nullptr);
  EXPECT_STREQ(driver_->GetOptionsDlgName(), "HCA_OPTIONS_DLG");
  ASSERT_EQ(driver_->GetOptionsDlgNumCtrls(), 10u);
  const ULONG* list = driver_->GetOptionsDlgCtrlList();
  // The list holds pairs of control number and kind, so counting from 0, control k sits at 2k and
  // its kind at 2k + 1; 18 and 19 are the tenth and last.
  EXPECT_EQ(list[0], 300u);
  EXPECT_EQ(list[1], 1u);
  EXPECT_EQ(list[18], 309u);
  EXPECT_EQ(list[19], 5u);
  LONG v = 0;
  EXPECT_TRUE(driver_->ApplyDialogValue(309, 1));
  EXPECT_EQ(driver_->Current()->GetSmpVectors(), 0) << "309 given 1 clears the flag";
  EXPECT_TRUE(driver_->DialogValue(308, v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(driver_->DialogValue(309, v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(driver_->ApplyDialogValue(309, 0));
  EXPECT_NE(driver_->Current()->GetSmpVectors(), 0) << "309 given 0 sets it";
  // 6 is the last of the seven linkage entries, whose texts run from 1231 to 1237.
  EXPECT_TRUE(driver_->ApplyDialogValue(306, 6));
  EXPECT_TRUE(driver_->DialogValue(306, v));
  EXPECT_EQ(v, 6);
  EXPECT_FALSE(driver_->DialogValue(300, v));
  ULONG first = 0, count = 0;
  EXPECT_TRUE(HCAAlg::DialogEntryTexts(306, first, count));
  EXPECT_EQ(first, 1231u);
  EXPECT_EQ(count, 7u);
}

TEST_F(HcaAlgTest, OptionsSavedAfterARunComeBackAtTheNextStart) {
  // The folder must be in place before the run, which is what stores the options here; the test
  // never calls SaveOptionsAsPrefs itself.
  usePrefs();
  makeTable(3, 1, 1, 5);
  set_ = makeSet("t", {}, {});
  // All four values differ from the defaults 2, 2, 0 and 1, so a preference that was not read back
  // shows up.
  ASSERT_NE(run(3, 4, 1, 0), nullptr);
  HCAAlg next;
  next.LoadDefaultOptions();
  ASSERT_NE(next.Current(), nullptr);
  EXPECT_EQ(next.Current()->GetScaling(), static_cast<SCALING>(3));
  EXPECT_EQ(next.Current()->GetClusterMethod(), CLUSTERING_MEDIAN);
  EXPECT_EQ(next.Current()->GetDistance(), DISTANCE_EUCLIDEAN_NO_INIT);
  EXPECT_EQ(next.Current()->GetSmpVectors(), 0);
  dropErrors();
}

// Verb 0 for a descriptor that has no view settings gives it the tree's; a second time it
// replaces nothing. Both answer 1.
TEST_F(HcaAlgTest, VerbZeroFillsTheDescriptorOnce) {
  AlgResultID* id = run(2, 6, 0, 1);
  ASSERT_NE(id, nullptr);
  auto* plot = new PlotDescriptor(set_);
  plot->AddRef();
  // Verb 0 is not handed a descriptor; it works on the one set here, so this must come before
  // DoAlgVerb.
  qemPDSetPlotForUpdate(plot);
  ASSERT_EQ(qemPDViewInfo(), nullptr);
  for (int pass = 0; pass < 2; ++pass) {
    DataType* answer = driver_->DoAlgVerb(0, id, 0, 0);
    auto* one = dynamic_cast<Ulong*>(answer);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->Get(), 1u);
    answer->AddRef();
    answer->Release();
    // Static, to carry the pointer of the first pass into the second, where equality shows that
    // the settings object was kept.
    static ViewInfo* first = nullptr;
    if (pass == 0) first = plot->GetViewInfo();
    ASSERT_NE(plot->GetViewInfo(), nullptr);
    EXPECT_EQ(plot->GetViewInfo(), first) << "nothing replaced the second time";
    EXPECT_EQ(plot->GetViewInfo()->LinkageMethod(), 6u);
    EXPECT_EQ(selection(plot), "Sample");
  }
  EXPECT_EQ(driver_->DoAlgVerb(1, id, 0, 0), nullptr);
  // Taken back before the release, so the library is not left with a pointer to a freed
  // descriptor.
  qemPDSetPlotForUpdate(nullptr);
  plot->Release();
}

TEST_F(HcaAlgTest, InformationLinesStartWithTheCentredTitle) {
  AlgResultID* id = run(2, 3, 0, 1);
  ASSERT_NE(id, nullptr);
  AlgContext context;
  context.hResult = id->GetAlgResRootHDtm();
  MvNames* lines = driver_->GetAlgInfo(&context);
  ASSERT_NE(lines, nullptr);
  std::vector<std::string> t;
  for (ULONG i = 0; i < lines->Size(); ++i) {
    const char* s = lines->Ref(lines->GetBaseIndex() + i);
    t.push_back(s ? s : "");
  }
  lines->Release();
  ASSERT_GE(t.size(), 12u);
  EXPECT_EQ(t[0].size(), 43u);
  EXPECT_EQ(t[0].find("HCA"), 20u) << "centred";
  // Four head lines, then six for preprocessing, distance and linkage, bring the orientation's
  // label to 10 and its value to 11.
  EXPECT_EQ(t[10], "Orientation:");
  EXPECT_EQ(t[11], "Sample");
}

}  // namespace
