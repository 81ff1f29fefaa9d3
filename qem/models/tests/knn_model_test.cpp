/*
 * Checks a KNN model filled from a hand-built classification run, and the same model after its
 * record has passed through a model file. The fixture class stores a run and its named items under
 * one result handle, and a linked model fills its record from them. A small shape struct switches
 * the optional items on and off, so the tests can tie version, class-fit data and
 * calibration-transfer output to the items present. Models are reference counted, and the tests
 * release the ones they hold.
 */
#include "qem/models/knn_model.h"

#include <gtest/gtest.h>

#include <string>

#include "qem/models/tests/classification_fixture.h"
#include "shared/n_vector_float.h"
#include "velmar/errors/error_manager.h"

namespace {

using clstest::Rows;
using clstest::Values;

// The defaults give two classes of equal size and no optional items, the one combination below
// that yields version 300.
struct RunShape {
  bool mean = false;
  bool stdDev = false;
  float secondClass = 4;  // size of class 2; class 1 has 4
  bool calibTransfer = false;
};

class KnnModelTest : public clstest::ClassificationFixture {
 protected:
  // Returns the handle that Linked turns into a model. Rows takes the column count first and then
  // the values row by row, so ClassInfo gets one row per class: its number, then its size.
  ULONG MakeKnn(const RunShape& shape) {
    KNNResTR* run = new KNNResTR;
    run->SetComponents(5);
    // The model reports this setting as its best k, 3.
    run->SetThingySetting(3);
    run->SetScaling(SCALING_AUTOSCALE);
    run->SetClassVarIndex(1);
    run->SetNumClasses(2);
    run->SetCalibTransfer(shape.calibTransfer);
    ULONG h = MakeResult(run, "KNN");
    Add(h, kTransformOptionsName, new TransformOptions(new TransformOptionsTR));
    Add(h, "Offset", Values({1, 2, 3, 4}));
    Add(h, "Factor", Values({1, 1, 2, 2}));
    Add(h, "ClassInfo", Rows(2, {1, 4, 2, shape.secondClass}));
    Add(h, "ClassVals", Rows(1, {1, 1, 2, 2, 1, 1}));
    Add(h, "TransformedXData", Rows(4, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6}));
    if (shape.mean) Add(h, "ModelNearDistMean", Values({0.5f, 0.25f}));
    if (shape.stdDev) Add(h, "ModelNearDistStdDev", Values({0.1f, 0.2f}));
    // One column per class: class 1 lists samples 5 and 2, class 2 lists samples 3 and 4. The
    // zeros fill unused rows and are not counted as samples.
    if (shape.calibTransfer) Add(h, "BestOrderOfSamples", Rows(2, {5, 3, 2, 4, 0, 0, 0, 0}));
    return h;
  }
};

TEST_F(KnnModelTest, VersionAndClassFitFollowTheRunsItems) {
  // Unequal class sizes (4 and 3) or either near-distance item is enough for version 500.
  // Class-fit information is stricter: it needs both the mean and the standard deviation.
  struct Case {
    RunShape shape;
    ULONG version;
    bool classFit;
  } cases[] = {{{false, false, 4}, 300, false},
               {{false, false, 3}, 500, false},
               {{true, false, 4}, 500, false},
               {{false, true, 4}, 500, false},
               {{true, true, 4}, 500, true}};
  for (const Case& c : cases) {
    KnnModel* m = Linked<KnnModel>(MakeKnn(c.shape));
    EXPECT_EQ(m->GetModelVersion(), c.version) << c.shape.mean << c.shape.stdDev << c.shape.secondClass;
    EXPECT_EQ(m->HasClassFitInfo(), c.classFit);
    EXPECT_EQ(m->GetRecord()->HasMember(kKnnNearDistMean), c.classFit);  // one item alone is not kept
    EXPECT_EQ(m->GetNearDistStdDev() != nullptr, c.classFit);
    m->Release();
  }
}

TEST_F(KnnModelTest, FilledFromTheRunAndThroughAModelFileWithAndWithoutClassFit) {
  for (bool classFit : {false, true}) {
    KnnModel* m = Linked<KnnModel>(MakeKnn({classFit, classFit, 4}));
    ModelKNN* r = m->GetRecord();
    EXPECT_EQ(m->Get_kBest(), 3u);
    EXPECT_EQ(r->GetComponentTotal(), 5u);
    EXPECT_EQ(r->GetNumSamples(), clstest::kSamples);
    EXPECT_EQ(r->GetXVarsIncl(), clstest::kXVars);
    EXPECT_EQ(m->GetClassTotal(), 2u);
    // The index counts from 0, so 1 is the second class, whose number in ClassInfo is 2.
    EXPECT_EQ(m->GetClassNameA(1), 2.0f);
    EXPECT_EQ(m->GetSizeSmallestClass(), 4u);
    EXPECT_EQ(m->GetTrainSet()->GetRows(), 6u);
    EXPECT_EQ(m->GenAdjustClassInfo(), nullptr);  // no calibration transfer
    EXPECT_STREQ(m->GetSubResultName(1), "1");
    ExpectSameThroughModelFile(r);

    ULONG tag = 0;
    TagRef* back = ThroughModelFile(r, tag);
    ASSERT_NE(back, nullptr);
    // The new model takes the record before the test gives up its own tag on it.
    KnnModel* read = new KnnModel("read", static_cast<ModelKNN*>(back));
    read->AddRef();
    back->UnTag(tag);
    EXPECT_EQ(read->GetTrainSet(), nullptr);  // no working copies from a record
    EXPECT_EQ(read->GetClassTotal(), 2u);
    EXPECT_EQ(read->HasClassFitInfo(), classFit);
    EXPECT_EQ(read->GetCutoffClassFit(0.95f, 2), m->GetCutoffClassFit(0.95f, 2));
    read->Release();
    m->Release();
  }
}

TEST_F(KnnModelTest, CalibrationTransferSamplesOfEachClass) {
  KnnModel* m = Linked<KnnModel>(MakeKnn({false, false, 4, true}));
  // One row per class, with the number of its transfer samples in column 2.
  Matrix* info = dynamic_cast<Matrix*>(m->GenAdjustClassInfo());
  ASSERT_NE(info, nullptr);
  info->AddRef();
  EXPECT_EQ(info->Get(2, 1), 2.0f);  // column 5, 2, 0, 0
  EXPECT_EQ(info->Get(2, 2), 2.0f);
  info->Release();
  // Index 0 is class 1, with samples 5 and 2. Row 5 of the transformed X data is all fives and row
  // 2 all twos, so the spectra keep the listed order and are not sorted.
  Matrix* spectra = m->GenAdjustmentSpectra(0);
  ASSERT_NE(spectra, nullptr);
  spectra->AddRef();
  ASSERT_EQ(spectra->GetRows(), 2u);
  ASSERT_EQ(spectra->GetCols(), 4u);
  EXPECT_EQ(spectra->Get(1, 1), 5.0f);
  EXPECT_EQ(spectra->Get(4, 2), 2.0f);
  spectra->Release();
  m->Release();
}

TEST_F(KnnModelTest, ThePlainTextFormIsRefused) {
  KnnModel* m = new KnnModel("text", nullptr);
  m->AddRef();
  EXPECT_TRUE(m->CanSaveType(MST_EnhancedASCII));
  EXPECT_FALSE(m->CanSaveType(MST_ASCII));
  FILE* f = std::tmpfile();
  EXPECT_FALSE(m->WriteAsciiModel(f));
  // Position 0 shows that the refusal comes before any output.
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
  void* value = nullptr;
  EXPECT_TRUE(err_GetParam(err_IsError(), 0, value));
  EXPECT_STREQ(static_cast<const char*>(value), "Model not saved. This model has no text file form.");
  err_ClearAll(err_IsError());
  m->Release();
}

}  // namespace
