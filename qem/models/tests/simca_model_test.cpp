#include "qem/models/simca_model.h"

#include <gtest/gtest.h>

#include <string>

#include "qem/models/tests/classification_fixture.h"
#include "shared/n_vector_float.h"
#include "velmar/errors/error_manager.h"

namespace {

using clstest::Rows;
using clstest::Values;

struct RunShape {
  SCOPE scope = SCOPE_LOCAL;
  bool globalPCA = true;
};

class SimcaModelTest : public clstest::ClassificationFixture {
 protected:
  // Two classes of three samples at k = 2 and 1 over the 4 variables, mean-centred.
  ULONG MakeSimca(const RunShape& shape) {
    SIMResTR* run = new SIMResTR;
    run->SetNumClasses(2);
    run->SetScope(shape.scope);
    run->SetComponents(3);
    run->SetScaling(SCALING_MEAN_CENTER);
    run->SetProbThreshold(0.95f);
    run->SetClassVarIndex(1);
    ULONG h = MakeResult(run, "SIMCA");
    Add(h, kTransformOptionsName, new TransformOptions(new TransformOptionsTR));
    if (shape.globalPCA) {
      Add(h, "GlobalPCALoadings", Rows(2, {1, 0, 0, 1, 0, 0, 0, 0}));
      Add(h, "GlobalPCAOffset", Values({9, 9, 9, 9}));
      Add(h, "GlobalPCAFactor", Values({8, 8, 8, 8}));
    }
    Add(h, "Offset", Values({1, 2, 3, 4}));
    Add(h, "Factor", Values({1, 1, 2, 2}));
    for (ULONG i = 1; i <= 2; ++i) {
      std::string sub = std::to_string(i);
      BaseRes* item = new BaseRes(new SIMSubResTR);
      SIMSubResTR* r = static_cast<SIMSubResTR*>(item->GetAlgResTR());
      r->SetClassIndex(i);
      r->SetClassValue(10 * i);
      r->SetClassSize(3);
      r->SetThingySetting(static_cast<BYTE>(3 - i));
      r->SetClassStat(20.0);
      EXPECT_TRUE(qemAddDatum(h, sub.c_str(), item, nullptr, true));
      Add(h, "U", Rows(2, {1, 0, 0, 1, -1, -1}), sub);
      Add(h, "V", Rows(2, {0.6f, 0, 0.8f, 0, 0, 1, 0, 0}), sub);
      Add(h, "S", Rows(2, {3, 0, 0, 2}), sub);
      Add(h, "GlobalPCAScores", Rows(2, {1, 1, 2, 2, 3, 3}), sub);
      Add(h, "Offset", Values({0.5f * i, 0, 0, 0}), sub);
      Add(h, "Factor", Values({1, 1, 1, static_cast<float>(i)}), sub);
    }
    return h;
  }
};

TEST_F(SimcaModelTest, VersionFollowsTheGlobalLoadingsAndScopePlacesTheVectors) {
  SimcaModel* local = Linked<SimcaModel>(MakeSimca({}));
  ModelSIMCA* r = local->GetRecord();
  EXPECT_EQ(local->GetModelVersion(), 500u);
  ASSERT_NE(local->GetGPCAV(), nullptr);
  EXPECT_EQ(local->GetGPCAV()->Get(2, 2), 1.0f);
  EXPECT_EQ(local->GetOffset()->Get(1), 9.0f);  // the global PCA's own vectors
  EXPECT_EQ(r->GetNumClasses(), 2u);
  EXPECT_EQ(r->GetProbThreshold(), 0.95f);
  EXPECT_EQ(r->GetComponentTotal(), 3u);
  ASSERT_EQ(local->GetClassCount(), 2u);
  EXPECT_EQ(local->GetOptimalFactors(0), 2u);
  EXPECT_EQ(local->GetOptimalFactors(1), 1u);
  EXPECT_EQ(local->GetClassNameA(1), 20.0f);
  EXPECT_EQ(local->GetNumModelSamples(1), 3u);
  EXPECT_EQ(local->GetClassVariance(0), 20.0f);
  EXPECT_EQ(r->GetClass(0)->GetXVarsIncl(), clstest::kXVars);
  EXPECT_EQ(r->GetClass(1)->GetMaxFactors(), 3u);
  EXPECT_EQ(local->GetClass(1)->GetOffset()->Get(1), 1.0f);  // local: each class its own
  EXPECT_NE(local->GetGlobalPCAScores(0), nullptr);
  EXPECT_NE(r->GetClassMember(0, kSimcaClassGlobalScores), nullptr);
  local->Release();

  SimcaModel* plain = Linked<SimcaModel>(MakeSimca({SCOPE_LOCAL, false}));
  EXPECT_EQ(plain->GetModelVersion(), 270u);
  EXPECT_EQ(plain->GetGPCAV(), nullptr);
  EXPECT_FALSE(plain->GetRecord()->HasMember(kSimcaGPCAV));
  EXPECT_EQ(plain->GetOffset(), nullptr);
  EXPECT_EQ(plain->GetRecord()->GetClassMember(0, kSimcaClassGlobalScores), nullptr);
  plain->Release();

  SimcaModel* global = Linked<SimcaModel>(MakeSimca({SCOPE_GLOBAL, false}));
  EXPECT_EQ(global->GetScope(), 1u);
  EXPECT_EQ(global->GetOffset()->Get(4), 4.0f);
  EXPECT_EQ(global->GetClass(0)->GetOffset(), nullptr);
  EXPECT_FALSE(global->GetRecord()->GetClass(0)->HasMember(kSimcaClassOffset));
  global->Release();
}

// A global-scope run with global PCA items: the record stores the vectors the model predicts
// with, so the model read back from its file has the linked model's Offset and Factor.
TEST_F(SimcaModelTest, GlobalScopeModelReadBackHasTheVectorsItPredictedWith) {
  SimcaModel* m = Linked<SimcaModel>(MakeSimca({SCOPE_GLOBAL, true}));
  EXPECT_EQ(m->GetOffset()->Get(2), 2.0f);
  EXPECT_EQ(m->GetFactor()->Get(3), 2.0f);
  ExpectSameThroughModelFile(m->GetRecord());
  ULONG tag = 0;
  TagRef* back = ThroughModelFile(m->GetRecord(), tag);
  ASSERT_NE(back, nullptr);
  SimcaModel* read = new SimcaModel("read", static_cast<ModelSIMCA*>(back));
  read->AddRef();
  back->UnTag(tag);
  for (ULONG i = 1; i <= 4; ++i) {
    EXPECT_EQ(read->GetOffset()->Get(i), m->GetOffset()->Get(i)) << i;
    EXPECT_EQ(read->GetFactor()->Get(i), m->GetFactor()->Get(i)) << i;
  }
  ASSERT_EQ(read->GetClassCount(), 2u);
  EXPECT_EQ(read->GetS(1)->Get(1, 1), 3.0f);
  EXPECT_EQ(read->GetGPCAV()->Get(1, 1), 1.0f);
  EXPECT_FALSE(read->isAlgLinked());
  read->Release();
  m->Release();
}

TEST_F(SimcaModelTest, ThreeClassesOneWithoutSpectraThroughAModelFile) {
  SimcaModel* m = new SimcaModel("Three", nullptr);
  m->AddRef();
  m->SetAlgResultSource(0);  // may write itself
  m->CreateClassArray(3);
  ASSERT_EQ(m->GetRecord()->GetNumClasses(), 3u);
  for (ULONG i = 0; i < 3; ++i) {
    m->GetRecord()->GetClass(i)->SetFields(i + 1, 4, 3, 2, 3, 10.0f * (i + 1), 20.0f, 0, 2);
    Matrix* u = Rows(2, {1, 0, 0, 1, -1, -1});
    Matrix* v = Rows(2, {0.6f, 0, 0.8f, 0, 0, 1, 0, 0});
    Matrix* s = Rows(2, {3, 0, 0, 2});
    Vector* offset = Values({0.5f, 1, 1, 1});
    for (DataType* d : {static_cast<DataType*>(u), static_cast<DataType*>(v), static_cast<DataType*>(s),
                        static_cast<DataType*>(offset)})
      d->AddRef();
    m->GetClass(i)->SetSVD(u, v, s);
    m->GetClass(i)->SetOffset(offset);
    if (i < 2) m->SetAdjustmentSpectra(i, u);
    for (DataType* d : {static_cast<DataType*>(u), static_cast<DataType*>(v), static_cast<DataType*>(s),
                        static_cast<DataType*>(offset)})
      d->Release();
  }
  ExpectSameThroughModelFile(m->GetRecord());
  ULONG tag = 0;
  TagRef* back = ThroughModelFile(m->GetRecord(), tag);
  ASSERT_NE(back, nullptr);
  SimcaModel* read = new SimcaModel("read", static_cast<ModelSIMCA*>(back));
  read->AddRef();
  back->UnTag(tag);
  ASSERT_EQ(read->GetClassCount(), 3u);
  EXPECT_EQ(read->GetClassNameA(2), 30.0f);
  EXPECT_EQ(read->GetClass(2)->GetOffset()->Get(1), 0.5f);
  Matrix* spectra = read->GenAdjustmentSpectra(1);
  ASSERT_NE(spectra, nullptr);
  spectra->AddRef();
  EXPECT_EQ(spectra->GetRows(), 3u);
  spectra->Release();
  EXPECT_EQ(read->GenAdjustmentSpectra(2), nullptr);
  read->Release();
  m->Release();
}

TEST_F(SimcaModelTest, ASecondUpdateRefreshesTheClassScalarsOnly) {
  ULONG h = MakeSimca({});
  SimcaModel* m = Linked<SimcaModel>(h);
  Matrix* u = m->GetClass(0)->GetU();
  BaseRes* item = dynamic_cast<BaseRes*>(qemGetAlgResult(h, "1", nullptr));
  ASSERT_NE(item, nullptr);
  static_cast<SIMSubResTR*>(item->GetAlgResTR())->SetClassSize(7);
  EXPECT_TRUE(m->UpdateAlgLinked());
  EXPECT_EQ(m->GetNumModelSamples(0), 7u);
  EXPECT_EQ(m->GetClass(0)->GetU(), u);
  m->Release();
}

TEST_F(SimcaModelTest, ScoresAreUTimesSOverTheChosenFactors) {
  SimcaModel* m = Linked<SimcaModel>(MakeSimca({}));
  for (ULONG i = 0; i < 2; ++i) {
    Matrix* scores = m->GenScores(i);
    ASSERT_NE(scores, nullptr);
    scores->AddRef();
    Matrix* u = m->GetClass(i)->GetU();
    Matrix* s = m->GetS(i);
    ULONG k = m->GetOptimalFactors(i);
    ASSERT_EQ(scores->GetCols(), k);
    ASSERT_EQ(scores->GetRows(), 3u);
    for (ULONG r = 1; r <= 3; ++r)
      for (ULONG a = 1; a <= k; ++a) {
        double product = 0;
        for (ULONG f = 1; f <= k; ++f) product += u->Get(f, r) * s->Get(a, f);
        EXPECT_FLOAT_EQ(scores->Get(a, r), static_cast<float>(product)) << i << r << a;
      }
    scores->Release();
  }
  EXPECT_NEAR(m->ComputeOverallVariance(1), m->GetRecord()->ComputeModelResidual(1), 0);
  EXPECT_EQ(m->GetCutoffClassDist(0.95f, 2), m->GetRecord()->GetCutoffClassDist(0.95f, 2));
  m->Release();
}

TEST_F(SimcaModelTest, AdjustmentSubdataFollowsTheClassTableAndTheOrder) {
  SimcaModel* m = new SimcaModel("adjust", nullptr);
  m->AddRef();
  m->CreateClassArray(2);
  Matrix* x = Rows(2, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5});
  Vector* cv = Values({7.9f, 3, 7, 3, 7});  // class 7 is the second smallest: samples 1, 3, 5
  Vector* order = Values({3, 1});
  for (DataType* d : {static_cast<DataType*>(x), static_cast<DataType*>(cv), static_cast<DataType*>(order)}) d->AddRef();
  Matrix* sub = m->GenAdjustmentSubdata(2, x, cv, order);
  ASSERT_NE(sub, nullptr);
  sub->AddRef();
  ASSERT_EQ(sub->GetRows(), 2u);
  EXPECT_EQ(sub->Get(1, 1), 5.0f);
  EXPECT_EQ(sub->Get(2, 2), 1.0f);
  m->SetAdjustmentSpectra(1, sub);
  Matrix* back = m->GenAdjustmentSpectra(1);
  ASSERT_NE(back, nullptr);
  back->AddRef();
  EXPECT_EQ(back->Get(1, 1), 5.0f);
  back->Release();
  EXPECT_EQ(m->GenAdjustmentSpectra(0), nullptr);
  sub->Release();
  for (DataType* d : {static_cast<DataType*>(x), static_cast<DataType*>(cv), static_cast<DataType*>(order)}) d->Release();
  m->Release();
}

TEST_F(SimcaModelTest, ThePlainTextFormIsRefused) {
  SimcaModel* m = new SimcaModel("text", nullptr);
  m->AddRef();
  EXPECT_TRUE(m->CanSaveType(MST_Binary));
  EXPECT_TRUE(m->CanSaveType(MST_EnhancedASCII));
  EXPECT_FALSE(m->CanSaveType(MST_ASCII));
  FILE* f = std::tmpfile();
  EXPECT_FALSE(m->WriteAsciiModel(f));
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
  void* value = nullptr;
  EXPECT_TRUE(err_GetParam(err_IsError(), 0, value));
  EXPECT_STREQ(static_cast<const char*>(value), "Model not saved. This model has no text file form.");
  err_ClearAll(err_IsError());
  m->Release();
}

}  // namespace
