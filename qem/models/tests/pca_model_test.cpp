/*
 * Checks a PCA model from its filling out of workspace results to its saved binary file and its
 * place in a model set. The fixture class announces a small data set, creates a sample set and
 * stores a hand-built run with its named items, from which each linked model is filled. The tests
 * then compare the record and the working matrices, recompute s0 from its formula and read a saved
 * record back through a second store. The last test follows the marks for renaming, deletion and
 * output, which take effect when the set is told to apply them.
 */
#include "qem/models/pca_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interfaces/storvane.h"
#include "qem/algorithms/base_res.h"
#include "qem/models/model_enumeration.h"
#include "qem/models/model_set_manager.h"
#include "qem/tests/workspace_fixture.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "shared/char_buff.h"
#include "shared/n_vector_float.h"
#include "shared/record_streamer.h"
#include "shared/transform_options_tr.h"
#include "testing/scratch_folder.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr ULONG kSamples = 6, kXVars = 4, kFactors = 3;

// Each cell encodes its place as first + 10 * column + row, so a swapped index or a mixed-up
// matrix shows in the value. Column 2, row 3 holds 23 when first is 0. Columns and rows count from
// 1.
Matrix* Filled(ULONG cols, ULONG rows, float first) {
  Matrix* m = new Matrix(cols, rows);
  for (ULONG c = 1; c <= cols; ++c)
    for (ULONG r = 1; r <= rows; ++r) m->Set(c, r, first + static_cast<float>(10 * c + r));
  return m;
}

// Elements count from 1 here, unlike the record's own vectors, whose first element is at 0.
Vector* Values(std::initializer_list<float> values) {
  Vector* v = new Vector(static_cast<ULONG>(values.size()), 0);
  ULONG i = 1;
  for (float x : values) v->Set(i++, x);
  return v;
}

// Writes a record out and returns the bytes, so two records can be compared in full without
// listing their fields.
std::string Bytes(TagRef* r) {
  FILE* f = std::tmpfile();
  {
    // The proxy's scope ends before the file is read, so nothing it does on destruction can come
    // too late.
    StreamProxy proxy(f);
    RecordStreamWrite(r, &proxy);
  }
  std::string out;
  // C requires a flush or a reposition between writing and reading the same stream.
  std::fflush(f);
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  std::fclose(f);
  return out;
}

// A workspace of 4 X variables and 6 samples, a "Full Data" set and one hand-built PCA result set.
class PcaModelTest : public qemtest::WorkspaceFixture {
 protected:
  // The order matters: the data set is announced first, the sample set is created in it, and the
  // result is attached to that set before its items are added.
  void SetUp() override {
    WorkspaceFixture::SetUp();
    DataInfo* info = new DataInfo(kXVars, 0, 0, kSamples);
    info->AddRef();
    ASSERT_EQ(qemCBFBroadcast(BCV_DATA_CREATED, info), 1u);
    info->Release();
    xcl_ = qemXSMNew("Full Data", nullptr, nullptr);
    ASSERT_NE(xcl_, kNoHandle);
    PCAResTR* run = new PCAResTR;
    run->SetComponents(kFactors);
    // The model reports this as its best component, 2 of the 3 computed.
    run->SetThingySetting(2);
    run->SetScaling(SCALING_MEAN_CENTER);
    run->SetValidation(VALIDATING_CROSS);
    run->SetLeaveOut(2);
    run->SetProbThreshold(0.95f);
    // The root and the "PCA" item below are two result objects around the same run.
    BaseRes* root = new BaseRes(run);
    root->SetHXcl(xcl_);
    result_ = qemCreateDatum("PCA1", root);
    ASSERT_NE(result_, kNoHandle);
    ASSERT_TRUE(qemXSMAddAlgResultRoot(xcl_, result_));
    BaseRes* item = new BaseRes(run);
    item->SetHXcl(xcl_);
    TransformOptionsTR* options = new TransformOptionsTR;
    const ULONG methods[] = {XFM_Log10};
    options->SetUsedMethods(1, methods);
    add("PCA", item);
    add(kTransformOptionsName, new TransformOptions(options));
    add("Offset", Values({1, 2, 3, 4}));
    add("Factor", Values({1, 1, 2, 2}));
    add("hLs", Filled(kFactors, kSamples, 0));
    add("hLc", Filled(kFactors, kXVars, 100));
    add("hLambda", Filled(kFactors, kFactors, 200));
    Matrix* errors = new Matrix(2, kFactors);
    // The errors for 1, 2 and 3 factors are 12, 6 and 4.
    for (ULONG i = 1; i <= kFactors; ++i) errors->Set(1, i, 12.0f / static_cast<float>(i));
    add("Error", errors);
    add("ThetaForQcrit", Filled(3, 2, 300));
  }
  void add(const char* name, DataType* data) { ASSERT_TRUE(qemAddDatum(result_, name, data, nullptr, true)) << name; }

  // A linked model filled from the result set.
  PcaModel* Linked() {
    // The caller gets a model with one reference and must release it. PrepareAlgLinkedMod does the
    // filling and returns 1 when it has worked, so the source handle must be set before it.
    PcaModel* m = new PcaModel("Full Data:PCA1", nullptr);
    m->AddRef();
    m->SetAlgResultSource(result_);
    EXPECT_EQ(m->PrepareAlgLinkedMod(), 1u);
    return m;
  }

  ULONG xcl_ = kNoHandle;
  ULONG result_ = kNoHandle;
};

TEST_F(PcaModelTest, FilledFromTheRunItems) {
  PcaModel* m = Linked();
  ModelPCA* r = m->GetRecord();
  EXPECT_EQ(r->GetModelVersion(), 500u);
  EXPECT_EQ(r->GetNumSamples(), kSamples);
  EXPECT_EQ(r->GetXVarsTotal(), kXVars);
  EXPECT_EQ(r->GetXVarsIncl(), kXVars);
  EXPECT_EQ(r->GetComponentTotal(), kFactors);
  EXPECT_EQ(m->GetBestComponent(), 2u);
  EXPECT_EQ(r->GetLeaveOutNumber(), 2u);
  EXPECT_EQ(r->GetProbability(), 0.95f);
  EXPECT_STREQ(r->GetXclName(), "Full Data");
  EXPECT_TRUE(m->IsAnyTransformMethodUsed());
  EXPECT_STREQ(m->GetScalingMethodString(), "Mean-center");
  // The run supplies an item or a derived value for every member but the calibration-transfer
  // spectra.
  for (ULONG member = 0; member < kPcaMemberCount; ++member)
    EXPECT_EQ(r->HasMember(member), member != kPcaAdjustSpectra) << member;
  EXPECT_EQ(m->GenAdjustmentSpectra(0), nullptr);  // no calibration-transfer data
  EXPECT_EQ(m->GetScores()->Get(2, 3), 23.0f);
  EXPECT_TRUE(m->CanUseModelToPredict());
  EXPECT_TRUE(m->CanSaveType(MST_Binary));
  EXPECT_FALSE(m->CanSaveType(MST_ASCII));
  m->Release();
}

// s0(i) = sqrt(E(i) / ((m - i)(n - i - r))) while i < m and i < n - r, else 0.
TEST_F(PcaModelTest, SZeroAgainstTheFormula) {
  PcaModel* m = Linked();
  ModelPCA* r = m->GetRecord();
  // The cases cover more samples than variables, fewer samples with and without centring, and few
  // variables. For n = 4, m = 6 and scaling 2, r is 1: s0(1) = sqrt(9 / (5 * 2)) = 0.949, s0(2) =
  // sqrt(4 / (4 * 1)) = 1, and from i = 3 on the result is 0.
  struct Case {
    ULONG n, incl, c;
    ULONG scaling;
  } cases[] = {{6, 4, 5, 2}, {4, 6, 5, 2}, {4, 6, 5, 0}, {10, 3, 4, 1}};
  for (const Case& c : cases) {
    r->SetNumSamples(c.n);
    r->SetXVarsIncl(c.incl);
    r->SetComponentTotal(c.c);
    r->SetScaling(c.scaling);
    // Five errors are enough for the largest component total used, 5.
    Vector* errors = Values({9, 4, 1, 0.5f, 0.25f});
    errors->AddRef();
    ASSERT_TRUE(m->ComputeSZero(errors));
    // One degree of freedom goes to the scaling, but just for codes 1, 2 and 5 and when there are
    // no more samples than variables. With scaling 0 the third case keeps r = 0, so s0(3) = sqrt(1
    // / (3 * 1)) = 0.577 where the second case has 0.
    int reduce = (c.scaling == 1 || c.scaling == 2 || c.scaling == 5) && c.n <= c.incl ? 1 : 0;
    Vector* s0 = m->Get_sZero();
    ASSERT_EQ(s0->Size(), c.c);
    for (ULONG i = 1; i <= c.c; ++i) {
      double expected = 0;
      // The signed casts keep the comparison free of unsigned wrap-around.
      if (static_cast<int>(i) < static_cast<int>(c.incl) && static_cast<int>(i) < static_cast<int>(c.n) - reduce)
        expected = std::sqrt(errors->Get(i) / ((double(c.incl) - i) * (double(c.n) - i - reduce)));
      EXPECT_NEAR(s0->Get(i), expected, 1e-6) << c.n << "x" << c.incl << " i=" << i;
      // The result is stored twice, in the working vector and in the record, and the two must
      // agree.
      EXPECT_EQ(r->GetSZero(i), s0->Get(i));
    }
    errors->Release();
  }
  m->Release();
}

TEST_F(PcaModelTest, RecordMembersOncePresentAreKept) {
  PcaModel* m = Linked();
  Vector* second = Values({7, 7, 7, 7});
  second->AddRef();
  // The first offset from the run, read before the model is given another vector.
  float before = m->GetRecord()->GetMember(kPcaOffset)->Get(0);
  m->SetOffset(second);
  EXPECT_EQ(m->GetRecord()->GetMember(kPcaOffset)->Get(0), before);
  // The working vector does change, so from here on it differs from the record's member.
  EXPECT_EQ(m->GetOffset(), second);
  second->Release();
  m->Release();
}

TEST_F(PcaModelTest, TextFilesAreRefusedNotFakedAndInfoDescribesTheModel) {
  PcaModel* m = Linked();
  FILE* f = std::tmpfile();
  EXPECT_FALSE(m->WriteAsciiModel(f));
  EXPECT_FALSE(m->WriteAsciiEnhancedModel(f));
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
  std::string source;
  // Both refusals left an error, and the newest comes off first: the enhanced writer's here, the
  // plain writer's two lines further on.
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "PcaModel::WriteAsciiEnhancedModel");
  testkit::TakeError();
  CharBuff* info = m->GenInfo();
  ASSERT_NE(info, nullptr);
  std::string text(reinterpret_cast<const char*>(info->m_pData), info->m_uLength);
  // Version 500 is shown as 5.00, and a position of 0 means the text begins with this line.
  EXPECT_EQ(text.rfind("PCA (v. 5.00)\r\n", 0), 0u);
  EXPECT_NE(text.find("Transforms:\r\n   Log10\r\n"), std::string::npos);
  EXPECT_NE(text.find("Contains Q Threshold Info"), std::string::npos);
  info->ShakeTag();
  m->Release();
}

TEST_F(PcaModelTest, BinaryModelFileRoundTrip) {
  useRecordingStore();
  IShareData* sv = realStore();
  PcaModel* m = Linked();
  testkit::ScratchFolder folder("slm");
  std::string path = folder.File("model.slm");
  STOR_VANE_ID root = 0, node = 0, file = 0;
  ASSERT_EQ(sv->CreateNode(0, 0, &root), S_OK);
  sv->SetNodeType(root, 8);
  // The model's node sits under a parent node. The reader below looks for a child of type 9, so
  // the type set on the model's node must match it.
  ASSERT_EQ(sv->CreateNode(root, 3, &node), S_OK);
  sv->SetNodeType(node, 9);
  sv->SetLabel(node, m->GetName());
  ASSERT_EQ(sv->PutRecord(node, m->GetRecord()), S_OK);
  ASSERT_EQ(sv->CreateFile(root, path.c_str(), kSvFileBinaryModel, &file), S_OK);
  ASSERT_EQ(sv->WriteFile(file, 0), S_OK);
  // Closed and removed from the first store before the file is opened again.
  sv->CloseFile(file);
  sv->DeleteNode(root);

  IShareData* fresh = nullptr;
  // A second, empty store makes sure that the record comes from the file and not from nodes still
  // in memory.
  ASSERT_EQ(CoCreateInstance(CLSID_Storvane, nullptr, CLSCTX_INPROC_SERVER, IID_IShareData,
                             reinterpret_cast<void**>(&fresh)),
            S_OK);
  STOR_VANE_ID back = 0, read = 0;
  ULONG kind = kSvFileBinaryModel;
  ASSERT_EQ(fresh->CreateNode(0, 0, &back), S_OK);
  ASSERT_EQ(fresh->OpenFile(back, path.c_str(), 0, &kind, &file), S_OK);
  fresh->ReadFile(file, 0);
  fresh->CloseFile(file);
  ASSERT_EQ(fresh->FindChildByType(9, back, &read), S_OK);
  TagRef* record = nullptr;
  ASSERT_EQ(fresh->GetRecord(read, &record), S_OK);
  ASSERT_NE(record, nullptr);
  // The type is checked before the cast, which does no check of its own.
  ASSERT_EQ(record->GetType(), kTypeModelPCA);
  ModelPCA* loaded = static_cast<ModelPCA*>(record);
  // The record came from a file, so it is marked as not belonging to a run before a model is built
  // on it; the model then reports itself as unlinked.
  loaded->SetFromAlgResult(false);

  PcaModel* copy = new PcaModel("ignored", loaded);
  copy->AddRef();
  EXPECT_FALSE(copy->isAlgLinked());
  EXPECT_EQ(copy->RetrieveInfo(), 0u);
  // The record brings its own name, which replaces the one given to the constructor.
  EXPECT_STREQ(copy->GetName(), "Full Data:PCA1");
  // Every field and member as written: unlinked, the record read whole writes the same bytes.
  EXPECT_EQ(Bytes(loaded), Bytes(m->GetRecord()));
  EXPECT_EQ(copy->GetScores()->Get(3, 6), m->GetScores()->Get(3, 6));
  // 300 + 10 * 3 + 2, from the fill rule for column 3, row 2.
  EXPECT_EQ(copy->GetThetaForQcrit()->Get(3, 2), 332.0f);
  EXPECT_NEAR(copy->GetCutoffMDist(0.95f, 0), m->GetCutoffMDist(0.95f, 0), 1e-6);
  copy->Release();
  fresh->DeleteNode(back);
  fresh->Release();
  m->Release();
}

TEST_F(PcaModelTest, ModelSetMarksAndLinks) {
  ModelSetManager* set = new ModelSetManager;
  set->AddRef();
  // Add returns the model's index, or -1 when it refuses: here for null, and below for a model
  // already in the set.
  EXPECT_EQ(set->Add(nullptr), -1);
  EXPECT_EQ(set->GetCount(), 0u);
  PcaModel* linked = Linked();
  PcaModel* unlinked = new PcaModel("file model", nullptr);
  // The test's own reference keeps this model alive after the set drops it, so its name can still
  // be read.
  unlinked->AddRef();
  INT a = set->Add(linked), b = set->Add(unlinked);
  EXPECT_NE(a, -1);
  EXPECT_EQ(set->Add(linked), -1);
  EXPECT_EQ(set->Get(b), unlinked);

  EXPECT_FALSE(unlinked->CanUseModelToPredict());  // unlinked at version 203
  unlinked->SetModelVersion(270);
  EXPECT_TRUE(unlinked->CanUseModelToPredict());
  EXPECT_EQ(linked->GenEnhancedXformResults(6), nullptr);

  ModelEnumeration* list = set->EnumerateModels();
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetModel(0), linked);
  list->Release();

  unlinked->MarkForRename(nullptr);
  unlinked->RealizeRename();
  EXPECT_EQ(unlinked->GetName(), nullptr);  // no pending name: none left
  // A model marked for both renaming and deletion is deleted with the new name left unused. The
  // linked model is just renamed, and its mark is cleared.
  unlinked->MarkForRename("renamed");
  unlinked->MarkForDelete();
  linked->MarkForRename("kept");
  set->EffectChanges();
  EXPECT_EQ(set->GetCount(), 1u);
  // The other model's index does not bring up the deleted one any more.
  EXPECT_EQ(set->Get(b), nullptr);
  EXPECT_EQ(unlinked->GetName(), nullptr);  // removed without renaming
  EXPECT_STREQ(linked->GetName(), "kept");
  EXPECT_FALSE(linked->isMarkedForRename());

  // Builds the linked model's name again from the workspace, so the name "kept" is lost.
  set->UpdateNames();
  EXPECT_STREQ(linked->GetName(), "Full Data:");  // the result has no folder name
  // ResetMarks withdraws a pending mark without acting on it.
  linked->MarkForOutput();
  set->ResetMarks();
  EXPECT_FALSE(linked->isMarkedForOutput());
  // Finds the model by its result handle; the second call finds none and returns false.
  EXPECT_TRUE(set->DeleteLinkedModel(result_));
  EXPECT_FALSE(set->DeleteLinkedModel(result_));
  EXPECT_EQ(set->GetCount(), 0u);
  unlinked->Release();
  linked->Release();
  set->Release();
}

}  // namespace
