/*
 * Exercises saving models to files and loading them back into the workspace's model set. SetUp
 * puts an algorithm set with one PCA driver and an empty model set into the global library state,
 * and the tests work through the qem functions that read that state. A typical test has modelFile
 * write records to a scratch file, passes the path to load, and compares modelNames, the message
 * boxes and the log with what it expects. The driver wraps each loaded record in a ScriptedModel,
 * whose writers the save tests can make fail. TearDown gives the state back before the base
 * fixture's own TearDown runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/model_set_manager.h"
#include "qem/models/mv_model.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/file_functions.h"
#include "shared/char_buff.h"
#include "shared/model_fb_reg.h"
#include "shared/model_pca.h"
#include "shared/model_simca.h"
#include "testing/declared_errors.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace {

// A model over a stored record whose text and outside-format writers the test scripts.
class ScriptedModel : public MvModel {
 public:
  // A null record is replaced by a new ModelPCA of the same name, so a test of the text forms need
  // not build one. AdoptRecord therefore gets a real record in both cases.
  ScriptedModel(const char* name, ModelBase* record) : MvModel(name, kAlgoPCA) {
    if (!record) record = new ModelPCA(name);
    AdoptRecord(record);
  }
  // Only MST_ASCII can be refused. Other kinds are answered with true even while refusesText is
  // set, so the flag tests one refusal at a time.
  bool CanSaveType(ULONG type) override { return type != MST_ASCII || !refusesText; }
  bool WriteAsciiModel(FILE* file) override { return write(file, "ascii\n"); }
  bool WriteAsciiEnhancedModel(FILE* file) override { return write(file, "enhanced\n"); }
  bool WriteGalacticModel(const char* path) override { return outside(path); }
  bool WriteGuidedWaveModel(const char* path) override { return outside(path); }
  // Counts the call and answers true, because the count is at least 1 after the increment.
  bool LoadInfo() override { return ++infoLoads > 0; }

  // One switch for all four writers. Clearing it makes the text writers fail after some output and
  // the outside writers fail after noting the path.
  bool writes = true;
  bool refusesText = false;
  int infoLoads = 0;
  std::vector<std::string> outsidePaths;

 private:
  // On failure "half" is already in the file when false is returned. A save that wrote straight
  // over its target would leave that fragment behind, which the tests can see by reading the
  // target.
  bool write(FILE* file, const char* text) {
    std::fputs(writes ? text : "half", file);
    return writes;
  }
  // The path is noted before the answer is given, so a failed write is recorded too.
  bool outside(const char* path) {
    outsidePaths.push_back(path);
    return writes;
  }
};

class ModelDriver : public AlgorithmServer {
 public:
  // This is how a record read from a file becomes a model: the stored record goes on to
  // ScriptedModel unchanged, and null gets a new one there.
  MvModel* CreateModel(MvName* name, ModelBase* stored) override { return new ScriptedModel(name->Text(), stored); }
};

// The default algorithm is the one SetUp registers a driver for. Passing another number, such as
// 8, gives a record that no registered driver can turn into a model. The 7 samples are a value to
// look for after a reload.
ModelPCA* record(const char* name, ULONG algorithm = kAlgoPCA) {
  auto* r = new ModelPCA(name);
  r->m_uModelType = algorithm;
  r->SetNumSamples(7);
  r->SetFromAlgResult(true);  // a record made in this run writes itself
  return r;
}

// Keeps a refusal apart from an empty text: "<no info>" means RichInfo failed, "" means it gave
// nothing. Ref reports the length through left, and the string is built from that length instead
// of from a terminator.
std::string infoOf(ModelBase* r) {
  CharBuff out;
  if (!r->RichInfo(r, &out)) return "<no info>";
  ULONG left = 0;
  const char* text = out.Ref(0, left);
  return text ? std::string(text, left) : "";
}

class ModelFileFunctionsTest : public qemtest::WorkspaceFixture {
 protected:
  // The base SetUp must come first, since the library state filled here belongs to the workspace
  // it prepares.
  void SetUp() override {
    WorkspaceFixture::SetUp();
    useRecordingStore();
    LibraryState& s = qemLibraryState();
    s.algorithms = new AlgSetManager;
    // The test's own reference, dropped by the Release in TearDown. The model set below is held
    // the same way.
    s.algorithms->AddRef();
    MvName* name = new MvName("PCA", 0);
    // The test holds the name just for the length of the Add call. After the Release below, only
    // references taken elsewhere keep it alive.
    name->AddRef();
    s.algorithms->Add(kAlgoPCA, name, new ModelDriver, 2);
    name->Release();
    s.modelSet = new ModelSetManager;
    s.modelSet->AddRef();
  }
  // Each pointer is set to null after its release, so that neither the base TearDown nor a later
  // test follows it to a dead object. The remembered folder is a string from the library's own
  // allocator, hence i_free, and it is null unless a save has set it.
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    s.modelSet->Release();
    s.modelSet = nullptr;
    s.algorithms->Release();
    s.algorithms = nullptr;
    if (s.modelFileFolder) i_free(s.modelFileFolder);
    s.modelFileFolder = nullptr;
    WorkspaceFixture::TearDown();
  }

  // A binary model file of the records, written by the store as a save would.
  std::string modelFile(const std::string& name, const std::vector<TagRef*>& records) {
    // Builds a small tree in the store, a root with one child for each record, and writes the root
    // out as a binary model file. An empty list gives a file whose root has no children. The
    // checks are EXPECT because ASSERT returns without a value and so cannot be used in a function
    // that returns a string.
    IShareData* sv = realStore();
    std::string path = folder_.File(name);
    STOR_VANE_ID root = 0, file = 0;
    EXPECT_EQ(sv->CreateNode(0, 0, &root), S_OK);
    sv->SetNodeType(root, 8);
    for (TagRef* r : records) {
      STOR_VANE_ID node = 0;
      sv->CreateNode(root, 0, &node);
      sv->SetNodeType(node, 9);
      EXPECT_EQ(sv->PutRecord(node, r), S_OK);
    }
    EXPECT_EQ(sv->CreateFile(root, path.c_str(), kSvFileBinaryModel, &file), S_OK);
    EXPECT_EQ(sv->WriteFile(file, 0), S_OK);
    // The file is closed and the tree deleted before the path is returned, so a later load has to
    // get its models from the file. Callers should take what they need from their records before
    // this call.
    sv->CloseFile(file);
    sv->DeleteNode(root);
    return path;
  }
  // The list is numbered from 1, as the second constructor argument says, so paths[0] goes to
  // position 1. It is returned with one reference, which the caller must release.
  static MvNames* pathsOf(const std::vector<std::string>& paths) {
    auto* names = new MvNames(static_cast<ULONG>(paths.size()), 1);
    for (ULONG k = 0; k < paths.size(); ++k) names->Set(k + 1, paths[k].c_str());
    names->AddRef();
    return names;
  }
  // The answer counts files that could be read, not models. A file whose models are all refused
  // still counts as 1, so tests check the model set separately.
  ULONG load(const std::vector<std::string>& paths) {
    MvNames* names = pathsOf(paths);
    ULONG answer = qemMSMLoadModels(names);
    names->Release();
    return answer;
  }
  // Gives the names in enumeration order, or an empty list if there is no enumeration. The names
  // are copied into strings before the enumeration is released.
  std::vector<std::string> modelNames() {
    std::vector<std::string> out;
    ModelEnumeration* list = qemMSMEnumerate();
    for (ULONG i = 0; list && i < list->GetCount(); ++i) out.push_back(list->GetModel(i)->GetName());
    if (list) list->Release();
    return out;
  }
  // A null buffer and a buffer without text both give "". The buffer stays the caller's to let go.
  static std::string text(CharBuff* b) {
    ULONG left = 0;
    const char* t = b ? b->Ref(0, left) : nullptr;
    return t ? std::string(t, left) : "";
  }
  std::string lang(ULONG n) const { return qemLangStr(n) ? qemLangStr(n) : ""; }

  testkit::ScratchFolder folder_{"models"};
};

TEST_F(ModelFileFunctionsTest, LoadingSkipsAModelWhoseAlgorithmIsNotInstalled) {
  // The orphan is put first on purpose: Kept behind it shows that a skipped model does not end the
  // reading of the file.
  std::string path = modelFile("two.slm", {record("Orphan", 8), record("Kept")});
  ULONG boxes = boxesShown();
  EXPECT_EQ(load({path}), 1u);
  EXPECT_EQ(modelNames(), (std::vector<std::string>{"Kept"}));
  ASSERT_EQ(boxesShown(), boxes + 1);  // the skipped model is reported
  EXPECT_NE(lastBox().text.find("'Orphan' of algorithm 8"), std::string::npos) << lastBox().text;
  EXPECT_NE(logText().find("qemMSMLoadModels"), std::string::npos);
  // A model read from a file is not one made from a result of this workspace.
  ModelBase* kept = qemMSMFirstModel()->GetModelBase();
  // record() set this flag to true, so false here shows that it did not survive the trip through
  // the file, while the 7 samples did.
  EXPECT_FALSE(kept->GetFromAlgResult());
  EXPECT_EQ(kept->GetNumSamples(), 7u);
}

TEST_F(ModelFileFunctionsTest, AFileThatDoesNotLoadIsReportedAndTheNextLoads) {
  std::string good = modelFile("one.slm", {record("One")});
  std::string missing = folder_.File("missing.slm");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load below.
  std::ofstream(folder_.File("junk.slm")) << "not a model file";
  ULONG boxes = boxesShown();
  EXPECT_EQ(load({missing}), 0u);
  // The bad file comes first in the list. Stopping at the first failure would give 0 instead of 1.
  EXPECT_EQ(load({folder_.File("junk.slm"), good}), 1u);
  EXPECT_EQ(modelNames(), (std::vector<std::string>{"One"}));
  EXPECT_EQ(boxesShown(), boxes + 2);  // one report for each file that did not load
  // Reporting a failure also takes its error away, so none is left for the next caller.
  EXPECT_EQ(testkit::NewestError(), 0u);
}

TEST_F(ModelFileFunctionsTest, RichInformationTellsHowManyModelsTheFileHolds) {
  ModelPCA* first = record("First");
  // The text is taken before the record goes to modelFile, which deletes the store's tree before
  // it returns.
  std::string expected = infoOf(first);
  ASSERT_NE(expected, "<no info>");
  std::string two = modelFile("two.slm", {first, record("Second")});
  CharBuff* info = qemGenRichModInfo(two.c_str());
  ASSERT_NE(info, nullptr);
  // The record read back has lost its from-result flag, which its text does not show.
  EXPECT_EQ(text(info), "The file contains 2 models.\r\nInfo below corresponds to the first model.\r\n\r\n" + expected);
  info->ShakeTag();

  ModelPCA* only = record("Only");
  std::string alone = infoOf(only);
  std::string one = modelFile("one.slm", {only});
  info = qemGenRichModInfo(one.c_str());
  ASSERT_NE(info, nullptr);
  // With a single model the two heading lines are absent and the text is just the model's own.
  EXPECT_EQ(text(info), alone);
  info->ShakeTag();

  // A folder in place of a file, and then a file without models, both give null. The failure is
  // left as declared error 20000 for the caller, unlike in load, which reports with a box and
  // leaves no error.
  EXPECT_EQ(qemGenRichModInfo(folder_.Path().string().c_str()), nullptr);
  EXPECT_EQ(qemGenRichModInfo(modelFile("none.slm", {}).c_str()), nullptr);
  EXPECT_EQ(testkit::TakeError(), 20000u);
  EXPECT_EQ(qemMSMModelCount(), 0u);  // information only: nothing joins the model set
}

// A SIMCA class or per-Y regression record is a part of a model: alone in a model node it is
// refused, not read as the whole model it is shorter than.
TEST_F(ModelFileFunctionsTest, AModelPartInAModelNodeIsRefused) {
  const std::vector<std::pair<TagRef*, const char*>> parts = {{new ModelSIMCAClass, "class.slm"},
                                                              {new ModelFBRegPerY, "pery.slm"}};
  for (const auto& [part, name] : parts) {
    // A good record follows the part. The model count of 0 below shows that it does not join the
    // set either, unlike the model behind an unknown algorithm, which does load.
    std::string path = modelFile(name, {part, record("After")});
    ULONG boxes = boxesShown();
    EXPECT_EQ(load({path}), 1u) << name;  // the file reads; its model does not
    EXPECT_EQ(qemMSMModelCount(), 0u) << name;
    ASSERT_EQ(boxesShown(), boxes + 1) << name;
    EXPECT_NE(lastBox().text.find("holds a model node without a model"), std::string::npos) << lastBox().text;
    EXPECT_EQ(qemGenRichModInfo(path.c_str()), nullptr) << name;
    EXPECT_EQ(testkit::TakeError(), 20000u) << name;
  }
}

TEST_F(ModelFileFunctionsTest, BinarySaveReadsBackAndNeverReplacesWhatItMayNot) {
  auto* model = new ScriptedModel("Saved", record("Saved"));
  model->AddRef();
  std::string path = folder_.File("saved.slm");
  ASSERT_TRUE(qemSaveModel(path.c_str(), model, MST_Binary));
  ASSERT_NE(qemLibraryState().modelFileFolder, nullptr);
  // A successful save remembers the folder of its path, with a closing slash.
  EXPECT_EQ(std::string(qemLibraryState().modelFileFolder), folder_.Path().string() + "/");
  EXPECT_EQ(load({path}), 1u);
  EXPECT_EQ(modelNames(), (std::vector<std::string>{"Saved"}));

  // A read-only file is not replaced, and says why.
  std::string locked = folder_.File("locked.slm");
  std::ofstream(locked) << "old model";
  // Leaves the owner read permission alone, so that the attempt to replace the file is denied.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
  EXPECT_FALSE(qemSaveModel(locked.c_str(), model, MST_Binary));
  EXPECT_EQ(testkit::ReadWhole(locked), "old model");
  EXPECT_NE(logText().find("QEM::SaveModels"), std::string::npos);
  EXPECT_NE(lastBox().text.find("Access to the file " + locked + " was denied"), std::string::npos) << lastBox().text;

  // A write that fails midway keeps the old model whole.
  std::string old = folder_.File("old.slm");
  std::ofstream(old) << "old model";
  // Makes the recording store fail its writes. The target already has text in it, so a save that
  // touched it before succeeding would show below.
  store()->failWrites = true;
  EXPECT_FALSE(qemSaveModel(old.c_str(), model, MST_Binary));
  EXPECT_EQ(testkit::ReadWhole(old), "old model");
  EXPECT_EQ(testkit::NewestError(), 0u);
  model->Release();
}

TEST_F(ModelFileFunctionsTest, TextAndOutsideFormsAndAnUnknownType) {
  auto* model = new ScriptedModel("Text", nullptr);
  model->AddRef();
  std::string path = folder_.File("model.txt");
  ASSERT_TRUE(qemSaveModel(path.c_str(), model, MST_ASCII));
  // The model wrote "\n" and the file holds "\r\n", so the save opens its file in a way that turns
  // line ends into the two-character form.
  EXPECT_EQ(testkit::ReadWhole(path), "ascii\r\n");
  ASSERT_TRUE(qemSaveModel(path.c_str(), model, MST_EnhancedASCII));
  EXPECT_EQ(testkit::ReadWhole(path), "enhanced\r\n");
  model->writes = false;
  EXPECT_FALSE(qemSaveModel(path.c_str(), model, MST_ASCII));
  EXPECT_EQ(testkit::ReadWhole(path), "enhanced\r\n");  // the failed write replaced nothing
  // One entry in the folder means that the failed write also left no temporary file beside
  // model.txt.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1);
  model->writes = true;

  EXPECT_FALSE(qemSaveModel(folder_.File("no/such/folder/model.txt").c_str(), model, MST_ASCII));
  EXPECT_EQ(testkit::NewestError(), 0u);  // reported

  // A kind the model does not offer is refused before any file is touched.
  model->refusesText = true;
  EXPECT_FALSE(qemSaveModel(path.c_str(), model, MST_ASCII));
  EXPECT_EQ(testkit::ReadWhole(path), "enhanced\r\n");
  model->refusesText = false;

  // For these kinds the model gets the path unchanged and does its own writing. ScriptedModel only
  // notes the path, so the folder /d need not exist.
  for (ModelSaveType type : {MST_Galactic, MST_GuidedWave}) EXPECT_TRUE(qemSaveModel("/d/m.spc", model, type));
  EXPECT_EQ(model->outsidePaths, (std::vector<std::string>{"/d/m.spc", "/d/m.spc"}));

  // The saves above may have set the remembered folder. Clearing it lets the null check below show
  // that a refused save remembers nothing.
  i_free(qemLibraryState().modelFileFolder);
  qemLibraryState().modelFileFolder = nullptr;
  ULONG boxes = boxesShown();
  // The cast gives a value outside the kinds used above. The refusal must cost one box and leave
  // neither a remembered folder nor a file.
  EXPECT_FALSE(qemSaveModel(folder_.File("nine.mdl").c_str(), model, static_cast<ModelSaveType>(9)));
  EXPECT_EQ(boxesShown(), boxes + 1);
  EXPECT_EQ(qemLibraryState().modelFileFolder, nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder_.File("nine.mdl")));
  model->Release();
}

TEST_F(ModelFileFunctionsTest, TheModelSetThroughItsForwarders) {
  EXPECT_FALSE(qemMSMAdd(nullptr));
  auto* a = new ScriptedModel("A", nullptr);
  auto* b = new ScriptedModel("B", nullptr);
  ASSERT_TRUE(qemMSMAdd(a));
  ASSERT_TRUE(qemMSMAdd(b));
  // A model already in the set is refused, so the count stays at 2.
  EXPECT_FALSE(qemMSMAdd(a));
  EXPECT_EQ(qemMSMModelCount(), 2u);
  EXPECT_EQ(qemMSMFirstModel(), a);
  EXPECT_EQ(qemMSMGet(), qemLibraryState().modelSet);

  // Only a model made from a result here has information to fetch.
  a->GetModelBase()->SetFromAlgResult(true);
  qemModelInfoLoad();
  EXPECT_EQ(a->infoLoads, 1);
  EXPECT_EQ(b->infoLoads, 0);

  // Marks change nothing by themselves; qemMSMEffectChanges carries them out. The test holds no
  // reference of its own to a, so a must not be used after that call.
  a->MarkForDelete();
  b->MarkForRename("B2");
  qemMSMEffectChanges();
  EXPECT_EQ(modelNames(), (std::vector<std::string>{"B2"}));
  b->MarkForDelete();
  // Clears the delete mark just set on b, so the next qemMSMEffectChanges has nothing to do and b
  // stays.
  qemMSMResetMarks();
  qemMSMEffectChanges();
  EXPECT_EQ(qemMSMModelCount(), 1u);

  LibraryState& s = qemLibraryState();
  ModelSetManager* set = s.modelSet;
  // Without a model set the forwarders still answer: an empty enumeration instead of null, a count
  // of 0 and no first model.
  s.modelSet = nullptr;
  ModelEnumeration* none = qemMSMEnumerate();
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetCount(), 0u);
  none->Release();
  EXPECT_EQ(qemMSMModelCount(), 0u);
  EXPECT_EQ(qemMSMFirstModel(), nullptr);
  // The set must be put back, because TearDown calls Release through this pointer without testing
  // it for null.
  s.modelSet = set;
}

}  // namespace
