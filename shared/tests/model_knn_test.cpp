/*
 * Tests ModelKNN: block bytes and archive round trips with and without the two optional class-fit
 * members, refusal of members of the wrong type, the class-fit cutoff, the selection of training
 * samples for calibration transfer, and the description text. FilledRecord supplies a small record
 * of three classes and six samples whose numbers can be followed by hand. Members pass into the
 * record's ownership when accepted, and results of the Gen methods belong to the test. Errors are
 * taken newest first.
 */
#include "shared/model_knn.h"

#include <string>

#include "shared/char_buff.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/tests/record_bytes.h"
#include "shared/tests/tag_heap_probe.h"
#include "shared/type_id_registry.h"
#include "testing/declared_error_test.h"
#include "testing/declared_errors.h"
#include "velmar/numerics/distributions.h"

namespace {

class ModelKNNTest : public testkit::DeclaredErrorTest {};

// A matrix record of cols columns given row by row.
NVectorFloat* Rows(ULONG cols, std::initializer_list<float> values) {
  // Dimension 0 is the column and dimension 1 the row: Rows(2, {1, 2, 2, 3, 3, 1}) is 2 by 3 with
  // 3 at (0, 2) and 1 at (1, 2). The number of values must be a multiple of cols, since the
  // division drops a remainder and the leftover values would land past the last row.
  ULONG rows = static_cast<ULONG>(values.size()) / cols;
  NVectorFloat* v = new NVectorFloat(2, cols, rows);
  ULONG at = 0;
  for (float x : values) v->Set(x, at % cols, at / cols), ++at;
  return v;
}

// Three classes (1: 2 samples, 2: 3, 3: 1) over six training samples of two variables.
ModelKNN* FilledRecord(bool classFit) {
  ModelKNN* m = new ModelKNN("Full Data:KNN1");
  m->SetFromAlgResult(true);
  m->SetModelVersion(500);
  m->SetNumSamples(6);
  m->SetXVarsTotal(2);
  m->SetXVarsIncl(2);
  m->SetScaling(2);
  m->SetK(3);
  m->SetMember(kKnnOffset, Rows(1, {1, 2}));
  m->SetMember(kKnnFactor, Rows(1, {1, 1}));
  if (classFit) {
    m->SetMember(kKnnNearDistMean, Rows(1, {0.5f, 0.25f, 1}));
    m->SetMember(kKnnNearDistStdDev, Rows(1, {0.1f, 0.2f, 0.3f}));
  }
  m->SetMember(kKnnTrainSet, Rows(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  m->SetMember(kKnnClassIndices, Rows(1, {1, 1, 2, 2, 2, 3}));
  m->SetMember(kKnnClassInfo, Rows(2, {1, 2, 2, 3, 3, 1}));
  // Read down the columns, one per class: class 1 lists training samples 5 and 2, class 2 lists
  // sample 2, class 3 sample 6. Samples are numbered from 1, which leaves 0 free to mark an empty
  // place.
  m->SetMember(kKnnBestOrderMat, Rows(3, {5, 2, 6, 2, 0, 0, 0, 0, 0, 0, 0, 0}));
  return m;
}

TEST_F(ModelKNNTest, BlocksAndRoundTripsWithAndWithoutClassFit) {
  for (bool classFit : {true, false}) {
    ModelKNN* m = FilledRecord(classFit);
    EXPECT_EQ(m->GetType(), 19u);
    EXPECT_EQ(m->GetModelType(), 3u);
    // Must run before the block check: asking for a name creates the class-name member, whose flag
    // is the last word expected in block 3.
    EXPECT_STREQ(m->GetSubResultName(2), "2");  // the names become a member and travel too
    Bytes block3 = {3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (int k = 0; k < 2; ++k) block3.insert(block3.end(), {static_cast<BYTE>(classFit), 0, 0, 0});
    for (int k = 0; k < 5; ++k) block3.insert(block3.end(), {1, 0, 0, 0});
    EXPECT_EQ(BlockBytes(m, 3), block3);
    // The count stays at 12 even without the class-fit members; the flags in block 3 tell which
    // slots are filled.
    EXPECT_EQ(m->NumberOfSubTagRefs(m), 3u + 9u);

    Bytes bytes = Archive(m);
    TagRef* read = Restore(bytes);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetType(), 19u);
    ModelKNN* back = static_cast<ModelKNN*>(read);
    EXPECT_EQ(back->GetK(), 3u);
    EXPECT_EQ(back->GetNumClasses(), 3u);
    EXPECT_EQ(back->HasMember(kKnnNearDistMean), classFit);
    EXPECT_NE(back->GetClassNames(), nullptr);
    // Stops short of the class names, which the comparison of whole archives below covers. Absent
    // members are skipped because they have no record to archive.
    for (ULONG k = 0; k < kKnnClassNames; ++k)
      if (m->HasMember(k)) {
        EXPECT_EQ(Archive(back->GetMember(k)), Archive(m->GetMember(k))) << k;
      }
    // Read whole from a file: unlinked, yet it writes itself again unchanged.
    EXPECT_FALSE(back->GetFromAlgResult());
    EXPECT_EQ(Archive(back), bytes);
    back->ShakeTag();
    m->ShakeTag();
  }
  TagRef* made = CreateTagRefByType(kTypeModelKNN);
  ASSERT_NE(made, nullptr);
  made->ShakeTag();
}

TEST_F(ModelKNNTest, MembersOfAnotherTypeAreRefused) {
  ULONG before = TagHeapBlocks();
  ModelKNN* m = new ModelKNN("m");
  NVectorFloat* floats = Rows(1, {1});
  NStringChar* text = new NStringChar(1, 1);
  // SetSubTagRef counts the three common sub-records first, so a member's index is 3 higher here
  // than in SetMember.
  EXPECT_FALSE(m->SetSubTagRef(m, 3 + kKnnClassNames, floats));
  EXPECT_FALSE(m->SetSubTagRef(m, 3 + kKnnTrainSet, text));
  EXPECT_FALSE(m->SetSubTagRef(m, 3 + kKnnMemberCount, floats));
  EXPECT_EQ(testkit::TakeError(), kMsgWrongRecordType);
  EXPECT_FALSE(m->SetMember(kKnnClassNames, floats));
  // From here text belongs to m and goes with it. As floats was refused each time, the test shakes
  // it, and only then does the heap count return to its start.
  EXPECT_TRUE(m->SetSubTagRef(m, 3 + kKnnClassNames, text));
  err_ClearAll(err_IsError());
  floats->ShakeTag();
  m->ShakeTag();
  EXPECT_EQ(TagHeapBlocks(), before);
}

TEST_F(ModelKNNTest, ClassFitCutoffDegreesFollowTheScaling) {
  ModelKNN* m = FilledRecord(true);
  struct Case {
    ULONG scaling, df;
  } cases[] = {{1, 2}, {2, 2}, {5, 3}, {0, 3}};  // class 2 holds 3 samples
  for (const Case& c : cases) {
    m->SetScaling(c.scaling);
    EXPECT_EQ(m->GetCutoffClassFit(0.95f, 2), static_cast<float>(Ttabl(c.df, 0.95f))) << c.scaling;
  }
  // The loop takes its expected values from Ttabl itself, so this ties Ttabl to a known number. It
  // also shows that the probability is two-sided: 0.95 leaves 0.025 in each tail.
  EXPECT_NEAR(Ttabl(2, 0.95f), 4.302653, 1e-3);  // published t(2; 0.975)
  EXPECT_EQ(m->GetCutoffClassFit(0.95f, 4), kModelMissing);
  // The text is read first because TakeError removes the error.
  EXPECT_EQ(testkit::NewestErrorParamText(), "Supplied index (4) is out of range.");
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelKNN::GetCutoffClassFit");
  EXPECT_EQ(m->GetCutoffClassFit(0.0f, 1), kModelMissing);
  EXPECT_EQ(testkit::NewestErrorParamText(), "Supplied probability (0.000000) is out of range.");
  testkit::TakeError();
  EXPECT_EQ(m->GetSubResultName(0), nullptr);
  EXPECT_EQ(testkit::NewestErrorParamText(), "Class index (0) is out of range.");
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelKNN::GetSubResultName");
  m->ShakeTag();

  ModelKNN* bare = new ModelKNN("bare");
  EXPECT_EQ(bare->GetCutoffClassFit(0.95f, 1), kModelMissing);
  EXPECT_EQ(testkit::NewestError(), 0u);  // no class table: no error either
  // The same 1024 comes back with no class table at all, so a caller cannot tell it from a real
  // smallest size of 1024.
  EXPECT_EQ(bare->GetSizeSmallestClass(), 1024u);
  bare->SetMember(kKnnClassInfo, Rows(2, {1, 2000, 2, 1500}));
  EXPECT_EQ(bare->GetSizeSmallestClass(), 1024u);  // counted down from 1024
  bare->ShakeTag();
}

TEST_F(ModelKNNTest, CalibrationTransferSelection) {
  ModelKNN* m = FilledRecord(false);
  NVectorFloat* info = m->GenAdjustClassInfo();
  ASSERT_NE(info, nullptr);
  // One row per class: its number, then how many places of its column in the order matrix are not
  // 0.
  EXPECT_EQ(info->DimensionSize(1), 3u);
  EXPECT_EQ(info->Get(1, 0), 2.0f);  // 5, 2, 0, 0
  EXPECT_EQ(info->Get(1, 1), 1.0f);
  EXPECT_EQ(info->Get(0, 2), 3.0f);
  NVectorFloat* spectra = m->GenAdjustmentSpectra(0);
  ASSERT_EQ(spectra->DimensionSize(0), 2u);
  ASSERT_EQ(spectra->DimensionSize(1), 2u);
  // Dimension 0 is the variable, dimension 1 the chosen sample. Samples keep the order of the
  // matrix and are not sorted: sample 5 is (9, 10), then sample 2 is (3, 4).
  EXPECT_EQ(spectra->Get(0, 0), 9.0f);  // training sample 5
  EXPECT_EQ(spectra->Get(1, 1), 4.0f);  // then sample 2
  NVectorFloat* classes = m->GenModClassInfo();
  EXPECT_EQ(Archive(classes), Archive(m->GetMember(kKnnClassInfo)));
  for (NVectorFloat* v : {info, spectra, classes}) v->ShakeTag();
  // Null drops the member, and without the order matrix there is nothing to select from.
  m->SetMember(kKnnBestOrderMat, nullptr);
  EXPECT_EQ(m->GenAdjustClassInfo(), nullptr);
  EXPECT_EQ(m->GenAdjustmentSpectra(0), nullptr);
  m->ShakeTag();
}

std::string Info(ModelKNN* m) {
  CharBuff out;
  if (!ModelBase::AddRichInfo(m, &out)) return "<none>";
  // The length includes the closing NUL, so the expected tails end with one too.
  return std::string(reinterpret_cast<const char*>(out.m_pData), out.m_uLength);
}

TEST_F(ModelKNNTest, SampleTextAndDescription) {
  ModelKNN* m = FilledRecord(false);
  EXPECT_STREQ(m->GetSampleCountText(), "1 (2), 2 (3), 3 (1)");
  std::string text = Info(m);
  const std::string tail = std::string("Class Variable: Not available\r\nOptimal neighbors: 3") + '\0';
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  m->ShakeTag();
  ModelKNN* four = new ModelKNN("four");
  four->SetMember(kKnnClassInfo, Rows(2, {1, 4, 2, 5, 3, 6, 7, 8}));
  four->SetClassVarName("Grade");
  // Three classes fit on a line. The label 7 on the fourth shows that the text uses the class
  // number from the table, not its position.
  EXPECT_STREQ(four->GetSampleCountText(), "1 (4), 2 (5), 3 (6)\r\n7 (8)");
  text = Info(four);
  EXPECT_NE(text.find("Sample count:\r\n1 (4), 2 (5), 3 (6)\r\n7 (8)\r\n"), std::string::npos);
  EXPECT_NE(text.find("Class Variable: Grade\r\n"), std::string::npos);
  four->ShakeTag();
}

}  // namespace
