/*
 * Exercises the AlgorithmServer helpers that prepare data and models for prediction. Tests set
 * preferences or build a small table, call one helper, and compare its return value, output
 * arguments and error record with values worked out from the cell formula 10 c + r. The server,
 * the context and the list of store nodes are shared through the fixture. In the tests that need
 * both, makeData comes before pushSubset, so the table exists when its X block goes into the
 * store. Failures are read with takeNewest, which clears the record so that a later check sees its
 * own error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/table_fixture.h"
#include "qem/tests/test_model.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "shared/n_mark.h"
#include "shared/subset_tr.h"
#include "shared/transform_options_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using qemtest::TestModel;

// Copies the vector and then lets it go with Shake, so v must not be used afterwards. A null
// pointer gives an empty list, the same as a vector of size 0; a test that must tell the two apart
// compares the pointer itself.
std::vector<float> values(Vector* v) {
  std::vector<float> out;
  for (ULONG i = 1; v && i <= v->Size(); ++i) out.push_back(v->Get(i));
  if (v) v->Shake();
  return out;
}

// The list is based at 1, so texts[0] goes to position 1. It is returned without a reference:
// callers add one before use and release it at the end.
MvNames* Names(std::vector<const char*> texts) {
  MvNames* n = new MvNames(ULONG(texts.size()), 1);
  for (ULONG k = 0; k < texts.size(); ++k) n->Set(k + 1, texts[k]);
  return n;
}

// The newest record's code, source and first string parameter, taken from the store.
struct Newest {
  // A code of 0 with both strings empty means that no record was waiting.
  ULONG code = 0;
  std::string source, text;
};
// Takes the record out of the store as well as reading it. Strings are copied into the result
// before err_Clear, because s and value are pointers obtained through the record.
Newest takeNewest() {
  Newest n;
  void* e = err_IsError();
  if (!e) return n;
  err_GetCode(e, n.code);
  char* s = nullptr;
  if (err_GetSource(e, s) && s) n.source = s;
  void* value = nullptr;
  ULONG kind = 0;
  // The value arrives as an untyped pointer, so its kind is checked first; a parameter that is not
  // a string leaves text empty instead of being read as characters.
  if (err_GetParamType(e, 0, kind) && kind == ERR_PARAM_STRING && err_GetParam(e, 0, value))
    n.text = static_cast<const char*>(value);
  err_Clear(e);
  return n;
}

// A table of three X variables, the class variables Mask and Grade, the Y variables Fat and
// Water, and six samples (cell (c, r) holds 10 c + r), with the preferences of the test's own
// folder and the data store behind a recording front. The set "Calib" leaves out sample 2.
class PredictionSupportTest : public qemtest::TableFixture {
 protected:
  // The order matters: the base SetUp runs before root_ is used, and the folder and its location
  // entry are in place before the UserPref is constructed. The reference added to the UserPref
  // belongs to the slot in the library state and is given back in TearDown.
  void SetUp() override {
    TableFixture::SetUp();
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    useRecordingStore();
    UserPref* made = new UserPref;
    made->AddRef();
    qemLibraryState().prefs = made;
    server_ = new AlgorithmServer;
    server_->AddRef();
    server_->BindEnvironment();
  }
  // Nodes are deleted through the real store, past the recording front, so a front set to refuse
  // calls has no part in the cleanup. kept is a reference to the library's own slot, so setting it
  // to null leaves no stale pointer for the next test.
  void TearDown() override {
    server_->Release();
    for (STOR_VANE_ID node : nodes_) realStore()->DeleteNode(node);
    UserPref*& kept = qemLibraryState().prefs;
    if (kept) kept->Release();
    kept = nullptr;
    TableFixture::TearDown();
  }

  // Names follow the column order X, class, Y. The counter at moves on only for names that are
  // kept: with classVars 0, skip is 2, Mask and Grade are passed over, and Fat lands at offset 3,
  // right after X3.
  void makeData(ULONG classVars = 2) {
    makeTable(3, classVars, 2, 6);
    MvNames* names = table()->GetVarNames();
    const char* texts[] = {"X1", "X2", "X3", "Mask", "Grade", "Fat", "Water"};
    const ULONG skip = 2 - classVars;
    for (ULONG k = 0, at = 0; k < 7; ++k) {
      if (k >= 3 && k < 3 + skip) continue;
      names->Set(names->GetBaseIndex() + at++, texts[k]);
    }
    // Without class variables column 4 is Fat, and writing the mask there would destroy Y values.
    if (classVars) {
      // Row 2 has mask 1 but is excluded by the set, so the two conditions can be told apart: the
      // mask alone would choose samples 1, 2, 4 and 6, while mask and set together give 1, 4 and
      // 6.
      const float mask[6] = {1, 1, 0, 1, 0, 1};  // sample 2 is left out by the set
      for (ULONG r = 1; r <= 6; ++r) table()->GetMatrix()->Set(4, r, mask[r - 1]);
    }
    // The first list holds left-out columns and the second left-out samples, both counted from 1.
    xcl_ = makeSet("Calib", {}, {2});
    context_.hXcl = xcl_;
  }

  // The set's X block in the data store, under a subset node naming its left-out sample.
  STOR_VANE_ID pushSubset() {
    // The block's root node goes into nodes_ for TearDown, and the subset node is added beneath
    // it. As the first entry, this root also serves a test as an example of a node without a
    // subset record.
    STOR_VANE_ID root = qemSvAddDataBlock(0, 3, 0);
    nodes_.push_back(root);
    NMark* rows = new NMark(1, 1, 6);
    // Marks position 1 counted from zero, which is sample 2, in agreement with the set "Calib".
    // cols stays unmarked, so the three X variables remain included.
    rows->Set(1, 1);
    NMark* cols = new NMark(1, 1, 3);
    return qemSvAddSubsetBlock(root, 0, 3, 0, rows, cols);
  }

  // Node 0 stands for the parent of the root nodes and also for the end of a sibling chain, so the
  // loop stops when NextSibling writes 0.
  ULONG rootCount() {
    ULONG n = 0;
    STOR_VANE_ID node = 0;
    realStore()->FirstChild(0, &node);
    for (; node; realStore()->NextSibling(node, &node)) ++n;
    return n;
  }

  AlgorithmServer* server_ = nullptr;
  AlgContext context_;
  ULONG xcl_ = 0;
  // Root nodes that TearDown must delete. A test that makes one by another route than pushSubset
  // has to add it here itself.
  std::vector<STOR_VANE_ID> nodes_;
};

TEST_F(PredictionSupportTest, SampleSelectionFollowsTheStoredPreferences) {
  // Values 0 1 2 3 10: the row nearest the mean (3.2) is row 4; the largest leverage is row 5.
  Matrix* x = new Matrix(1, 5);
  const float v[5] = {0, 1, 2, 3, 10};
  for (ULONG r = 1; r <= 5; ++r) x->Set(1, r, v[r - 1]);
  x->AddRef();
  // Row 5 lies 6.8 from the mean; its square, 46.24, is the largest share of the total 62.8, which
  // gives it the largest leverage.
  EXPECT_EQ(values(server_->PdtSampleSelectPrefs(x)), std::vector<float>{5}) << "the default is leverage";
  // The same matrix is asked again and now answers row 4, so the method has to be looked up at the
  // call and not remembered from the first one.
  ASSERT_TRUE(qemUserPrefBoolSet("Prediction Options", "Sample Select Alg KS=0, LEV=1", true));
  EXPECT_EQ(values(server_->PdtSampleSelectPrefs(x)), std::vector<float>{4}) << "true is Kennard-Stone";
  x->Release();

  Matrix* thirty = new Matrix(3, 30);
  // 31 is prime, so within a column the 30 rows get 30 different values and no two samples
  // coincide.
  for (ULONG r = 1; r <= 30; ++r)
    for (ULONG c = 1; c <= 3; ++c) thirty->Set(c, r, float((r * 7 + c * 13) % 31));
  thirty->AddRef();
  ASSERT_TRUE(qemUserPrefUIntSet("Prediction Options", "Mod Adjust Smp Limit", "50/1/1000"));
  std::vector<float> picked = values(server_->PdtSampleSelectPrefs(thirty));
  // The Boolean preference set above still holds here. With the limit text starting at 50 and just
  // 30 rows, every row comes back; the check is on the count, so the order of the picks is free.
  EXPECT_EQ(picked.size(), 30u);
  thirty->Release();
  EXPECT_EQ(server_->PdtSampleSelectPrefs(nullptr), nullptr);
}

TEST_F(PredictionSupportTest, NamesAndColumnsOfTheCurrentData) {
  makeData();
  MvName* grade = new MvName("Grade", 0);
  grade->AddRef();
  // The index counts from 1 within the class block: Grade is table column 5 but class variable 2.
  // That leaves 0 free to say that there is no usable match.
  EXPECT_EQ(server_->ClassNameIndex(grade, xcl_), 2u);
  // Grade missing for every included sample (sample 2, left out, keeps a value): 0.
  for (ULONG r = 1; r <= 6; ++r)
    if (r != 2) table()->GetMatrix()->Set(5, r, kMissingValue);
  EXPECT_EQ(server_->ClassNameIndex(grade, xcl_), 0u);
  grade->Release();
  MvName* absent = new MvName("grade", 0);  // exact comparison
  absent->AddRef();
  EXPECT_EQ(server_->ClassNameIndex(absent, xcl_), 0u);
  absent->Release();

  // Counting starts after the X block and runs through class and Y variables: Mask 1, Grade 2, Fat
  // 3, Water 4. Numbers outside 1 to 4 give null.
  EXPECT_STREQ(server_->MainVarName(1), "Mask");
  EXPECT_STREQ(server_->MainVarName(4), "Water");
  EXPECT_EQ(server_->MainVarName(5), nullptr);
  EXPECT_EQ(server_->MainVarName(0), nullptr);

  // The second argument counts the Y variables still included in the set, while the result is a
  // position among all Y variables. With Fat (column 6) left out, the first included one is Water,
  // at position 2, and a second does not exist, hence 0.
  ULONG fatOut = makeSet("NoFat", {6}, {});
  EXPECT_EQ(server_->DepVarColumn(fatOut, 1), 2u) << "Water is the second Y variable";
  EXPECT_EQ(server_->DepVarColumn(fatOut, 2), 0u);
  EXPECT_EQ(server_->DepVarColumn(xcl_, 2), 2u);

  int x = 0;
  unsigned samples = 0;
  // Column 2 is an X variable and column 7 is Water, so the X count drops only from 3 to 2.
  // Leaving out samples 1 and 6 turns 6 into 4.
  context_.hXcl = makeSet("Less", {2, 7}, {1, 6});
  server_->CountIncluded(&context_, &x, &samples);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(samples, 4u);
}

TEST_F(PredictionSupportTest, NameMatchVectorSkipsAbsentNamesAndIncompleteColumns) {
  MvNames* a = Names({"Water", "Protein", "Fat"});
  MvNames* b = Names({"Fat", "Water", "Water"});
  a->AddRef();
  b->AddRef();
  // Each name of a gets the 1-based position of its first match in b, or 0. Water occurs at 2 and
  // 3 and gives 2, Protein is absent and gives 0, Fat gives 1.
  EXPECT_EQ(values(AlgorithmServer::GenNameMatchVector(a, b, nullptr)), (std::vector<float>{2, 0, 1}));
  // The columns of m belong to the names of b, so a missing value disqualifies one position and
  // the search goes on to a later duplicate.
  Matrix* m = new Matrix(3, 2);
  m->Set(1.0f);
  m->Set(2, 2, 1e38f);  // the first Water column holds a missing value
  m->AddRef();
  EXPECT_EQ(values(AlgorithmServer::GenNameMatchVector(a, b, m)), (std::vector<float>{3, 0, 1}));
  // Column 1 is the one Fat column, so once it holds a missing value no candidate is left and Fat
  // gives 0.
  m->Set(1, 1, 1e38f);
  EXPECT_EQ(values(AlgorithmServer::GenNameMatchVector(a, b, m)), (std::vector<float>{3, 0, 0}));
  // A missing b still gives one entry for each name of a, all 0; a missing a has no length to go
  // by and gives null.
  EXPECT_EQ(values(AlgorithmServer::GenNameMatchVector(a, nullptr, nullptr)), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(AlgorithmServer::GenNameMatchVector(nullptr, b, nullptr), nullptr);
  m->Release();
  a->Release();
  b->Release();
}

TEST_F(PredictionSupportTest, ModelRecordsInTheDataStore) {
  TestModel* model = new TestModel(2, 1, nullptr, {});
  model->AddRef();
  ModelBase* record = model->GetModelBase();
  STOR_VANE_ID child = 0;
  ASSERT_TRUE(server_->AddModelToSv(record, &child));
  // grand starts at 1 so that the 0 expected below, for a parent at root level, must have been
  // written by the call.
  STOR_VANE_ID parent = 0, grand = 1;
  ULONG type = 0;
  TagRef* held = nullptr;
  ASSERT_EQ(realStore()->GetNodeType(child, &type), S_OK);
  EXPECT_EQ(type, 9u);
  ASSERT_EQ(realStore()->GetRecord(child, &held), S_OK);
  // The node holds the very record that was passed in, not a copy.
  EXPECT_EQ(held, record);
  ASSERT_EQ(realStore()->GetParent(child, &parent), S_OK);
  ASSERT_EQ(realStore()->GetNodeType(parent, &type), S_OK);
  EXPECT_EQ(type, 8u);
  ASSERT_EQ(realStore()->GetParent(parent, &grand), S_OK);
  EXPECT_EQ(grand, 0u);
  // AddModelToSv made this root node, so the test registers it for deletion.
  nodes_.push_back(parent);

  // The subset record of a node: none given, a holder without a record, a model record.
  EXPECT_EQ(server_->GetSubsetTR(0), nullptr);
  Newest n = takeNewest();
  EXPECT_EQ(n.code, 20063u);
  EXPECT_EQ(n.source, "AlgorithmServer::GetSubsetTR");
  EXPECT_EQ(server_->GetSubsetTR(parent), nullptr);
  n = takeNewest();
  EXPECT_EQ(n.code, 20050u);
  EXPECT_EQ(n.text, "The Subset data");
  EXPECT_EQ(server_->GetSubsetTR(child), nullptr);
  EXPECT_EQ(takeNewest().code, 20064u);
  EXPECT_EQ(server_->GetSubsetTR(0x7FFFFFF0u), nullptr) << "a failed store call";
  // This check means something because takeNewest has already cleared the records of the three
  // failures above.
  EXPECT_EQ(err_IsError(), nullptr) << "is not declared";
  makeData();
  STOR_VANE_ID subset = pushSubset();
  SubsetTR* found = server_->GetSubsetTR(subset);
  ASSERT_NE(found, nullptr);
  // Six samples less the one marked by pushSubset.
  EXPECT_EQ(found->CountIncluded(0), 5u);

  // The record is put only after nodes exist for it, so a refused put has to remove them again.
  // The root count must be unchanged, and the output argument keeps its 77.
  const ULONG roots = rootCount();
  store()->failPuts = true;
  STOR_VANE_ID refused = 77;
  EXPECT_FALSE(server_->AddModelToSv(record, &refused));
  EXPECT_EQ(refused, 77u);
  EXPECT_EQ(rootCount(), roots) << "no node is left behind";
  store()->failPuts = false;
  model->Release();
}

TEST_F(PredictionSupportTest, TheModelsIdentityGoesIntoTheContextAndTheResultSet) {
  TestModel* model = new TestModel(2, 1, nullptr, {});
  model->AddRef();
  ModelBase* record = model->GetModelBase();
  record->SetSourceFile("beans.csv");
  record->SetXclName("Calib");
  EXPECT_STREQ(server_->ContextFromModel(&context_, model), "Calib");
  // The name joins the set name and the algorithm's short name with a colon. No table is made in
  // this test, so "Calib" is plain text from the model record here and names no existing set.
  EXPECT_STREQ(context_.modelName, "Calib:PCA");
  EXPECT_STREQ(context_.sourceFileName, "beans.csv");
  EXPECT_STREQ(context_.modelXclName, "Calib");

  TransformOptionsTR* transforms = new TransformOptionsTR;
  ASSERT_TRUE(record->SetXFOptions(transforms));
  const ULONG set = qemCreateDatum("Prediction", new DataType(DT_SubAlgResults));
  ASSERT_NE(set, kNoHandle);
  server_->AddModelItems(set, model);
  Datum* root = Datum::FromHandle(set);
  ASSERT_NE(root, nullptr);
  std::vector<std::string> items;
  for (ULONG i = 0; i < root->NumChildren(); ++i) items.push_back(root->Child(i)->GetName());
  EXPECT_EQ(items, (std::vector<std::string>{"ModelName", "SourceFileName", "ModelXclName", "TransformOptions"}))
      << "no column bitmap, no item";
  EXPECT_STREQ(static_cast<MvName*>(root->Get("SourceFileName"))->Text(), "beans.csv");
  auto* options = static_cast<TransformOptions*>(root->Get("TransformOptions"));
  EXPECT_TRUE(options->isValid());
  // The item wraps the model's own transform record, so the pointers are equal.
  EXPECT_EQ(options->GetTransformOptionsTR(), transforms);
  model->Release();
}

TEST_F(PredictionSupportTest, RegressionPreparationGivesTheMaskedRowsInSampleOrder) {
  makeData();
  context_.svNode = pushSubset();
  TestModel* model = new TestModel(5, 1, nullptr, {"Water"});
  model->AddRef();
  SAFEARRAY* x = nullptr;
  SAFEARRAY* y = nullptr;
  // The return value is the number of rows delivered, with 0 for failure. On failure takeNewest
  // supplies the parameter text for the test message.
  ASSERT_EQ(server_->PrepareForTOCRegress(&context_, model, &x, &y), 3u) << takeNewest().text;
  // Included samples 1, 3, 4, 5, 6 with mask 1 0 1 0 1: samples 1, 4 and 6.
  Matrix* mx = GenMatrixFromSA(x, 3, 3);
  Matrix* my = GenMatrixFromSA(y, 1, 3);
  ASSERT_NE(mx, nullptr);
  ASSERT_NE(my, nullptr);
  const ULONG samples[3] = {1, 4, 6};
  for (ULONG r = 1; r <= 3; ++r) {
    // Each cell identifies its source: column 2 of the second row must be 24, for sample 4. The Y
    // values start at 70 because Water is table column 7; picking Fat by mistake would give values
    // from 60.
    for (ULONG c = 1; c <= 3; ++c) EXPECT_EQ(mx->Get(c, r), 10.0f * c + samples[r - 1]);
    EXPECT_EQ(my->Get(1, r), 70.0f + samples[r - 1]);
  }
  // The matrices and the arrays are let go separately; shaking a matrix does not stand in for
  // SafeArrayDestroy.
  mx->Shake();
  my->Shake();
  SafeArrayDestroy(x);
  SafeArrayDestroy(y);

  // A failing check makes no arrays.
  TestModel* other = new TestModel(5, 1, nullptr, {"Protein"});
  other->AddRef();
  // The old pointers refer to destroyed arrays, so they are reset; otherwise the null checks below
  // would say nothing about this call.
  x = y = nullptr;
  EXPECT_EQ(server_->PrepareForTOCRegress(&context_, other, &x, &y), 0u);
  EXPECT_EQ(takeNewest().code, 20981u);
  EXPECT_EQ(x, nullptr);
  EXPECT_EQ(y, nullptr);
  other->Release();

  // A node without a subset record.
  context_.svNode = nodes_.front();
  // The node is now the data block's root, the parent of the subset node. The newest record names
  // the preparation step itself, not GetSubsetTR.
  EXPECT_EQ(server_->PrepareForTOCRegress(&context_, model, &x, &y), 0u);
  Newest n = takeNewest();
  EXPECT_EQ(n.code, 20000u);
  EXPECT_EQ(n.source, "PrepareForTOCRegress");
  EXPECT_EQ(n.text, "Subset data is NULL or not of type MVXTR_TYPE_DATASUBSET");
  EXPECT_EQ(x, nullptr);
  model->Release();
}

TEST_F(PredictionSupportTest, PreparationWithoutAClassBlockSaysSo) {
  makeData(0);
  context_.svNode = pushSubset();
  TestModel* model = new TestModel(5, 1, nullptr, {"Water"});
  model->AddRef();
  SAFEARRAY* x = nullptr;
  SAFEARRAY* y = nullptr;
  EXPECT_EQ(server_->PrepareForTOCRegress(&context_, model, &x, &y), 0u);
  Newest n = takeNewest();
  EXPECT_EQ(n.code, 20000u);
  EXPECT_EQ(n.text, "qemGenCBlockInclRows returned NULL.");
  // The -1 shows whether the call wrote to count. Both preparations stop when the class block
  // cannot be built, before any output argument is set.
  int count = -1;
  EXPECT_EQ(server_->PrepareForTOCPatRec(&context_, model, &x, &y, &count), 0u);
  n = takeNewest();
  EXPECT_EQ(n.source, "PrepareForTOCPatRec");
  EXPECT_EQ(n.text, "qemGenCBlockInclRows returned NULL.");
  EXPECT_EQ(x, nullptr);
  EXPECT_EQ(count, -1);
  model->Release();
}

TEST_F(PredictionSupportTest, ClassificationPreparationAddsClassesUnlessThePCAModel) {
  makeData();
  context_.svNode = pushSubset();
  TestModel* knn = new TestModel(3, 1, "Grade", {});
  knn->AddRef();
  SAFEARRAY* x = nullptr;
  SAFEARRAY* classes = nullptr;
  int count = 0;
  ASSERT_EQ(server_->PrepareForTOCPatRec(&context_, knn, &x, &classes, &count), 3u) << takeNewest().text;
  Vector* v = static_cast<Vector*>(GenDatatypeFromSA(classes, DT_Vector, 1, 3));
  // Grade is column 5, so samples 1, 4 and 6 give 51, 54 and 56, in the same order as the X rows.
  EXPECT_EQ(values(v), (std::vector<float>{51, 54, 56}));
  EXPECT_EQ(count, 1);
  SafeArrayDestroy(x);
  SafeArrayDestroy(classes);
  knn->Release();

  // The table has no variable called "Origin", yet the call succeeds: for this model the class
  // variable is not needed, so the class array stays null and count keeps its -1.
  TestModel* pca = new TestModel(2, 1, "Origin", {});
  pca->AddRef();
  x = classes = nullptr;
  count = -1;
  ASSERT_EQ(server_->PrepareForTOCPatRec(&context_, pca, &x, &classes, &count), 3u);
  EXPECT_NE(x, nullptr);
  EXPECT_EQ(classes, nullptr);
  EXPECT_EQ(count, -1);
  SafeArrayDestroy(x);
  pca->Release();
}

}  // namespace
