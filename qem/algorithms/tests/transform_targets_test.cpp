/*
 * Exercises how the algorithm driver treats the samples and variables that transform options point
 * at: it refuses unusable targets, fills in the vectors a run needs, stores them with a result,
 * and judges whether an edit or a load leaves that result valid. use() puts a fresh options record
 * into the shared context_, the test sets targets on it, and the driver reads them through that
 * context. In the storing tests GenRunTrnOptsTR comes before StoreTrnOptsVectors, because it
 * prepares the vectors that are stored.
 */
#include <gtest/gtest.h>

#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/tests/result_fixture.h"
#include "qem/library/library_functions.h"
#include "shared/run_options_tr.h"
#include "shared/transform_options_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/transform_options.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/record_conversions.h"
#include "velmar/numerics/vector.h"

namespace {

using Values = std::vector<float>;

// Null data, or data that is not a Vector, gives an empty list, so a comparison fails instead of
// the test crashing.
Values valuesOf(DataType* data) {
  Values out;
  if (auto* v = dynamic_cast<Vector*>(data))
    for (ULONG i = 1; i <= v->Size(); ++i) out.push_back(v->Get(i));
  return out;
}

Values valuesOf(TagRef* member) {
  // A null member gives no values. The vector made from a member is kept just until its values
  // have been copied out.
  DataType* v = member ? GenDatatypeFromTagRef(member, DT_Vector) : nullptr;
  Values out = valuesOf(v);
  if (v) v->Shake();
  return out;
}

// Samples 5 and 6 are left out of the set; sample 5's X row holds 0.5, sample 6's only 0 and 1.
class TransformTargetsTest : public qemtest::ResultFixture {
 protected:
  void SetUp() override {
    // The base set-up must run first, as the table written to below comes from it.
    ResultFixture::SetUp();
    Matrix* m = table()->GetMatrix();
    const float rows[2][3] = {{1.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 1.0f}};
    for (ULONG c = 1; c <= 3; ++c) {
      m->Set(c, 5, rows[0][c - 1]);
      m->Set(c, 6, rows[1][c - 1]);
    }
  }
  // The returned record is the one the context holds, so targets set on it afterwards reach the
  // driver. Each call replaces the earlier record with its targets, and puts the included set back
  // to xcl_.
  TransformOptionsTR* use(std::vector<ULONG> methods) {
    auto* record = new TransformOptionsTR;
    record->SetUsedMethods(static_cast<ULONG>(methods.size()), methods.data());
    context_.TrnOpts_Share(record);
    context_.hXcl = xcl_;
    return record;
  }
  AlgContext context_;
};

TEST_F(TransformTargetsTest, EachRefusedTargetDeclaresItsMessageAndSample) {
  // A target sample must exist and be left out of the set. Sample 2 is included and gives 20747 as
  // a divisor; sample 9 lies past the six samples and gives 20746. Sample 5 passes as a divisor
  // but fails as a mask with 20752, because it holds 0.5. Code 0 marks a target that is accepted.
  struct Case {
    const char* what;
    std::function<void(TransformOptionsTR*)> set;
    ULONG method, code;
    std::vector<unsigned> params;
  } cases[] = {
      {"divide by an included sample", [](TransformOptionsTR* r) { r->SetDivChoice(5), r->SetDivSmp(2); },
       XFM_DivideBy, 20747, {2}},
      {"divide by a sample past the data", [](TransformOptionsTR* r) { r->SetDivChoice(5), r->SetDivSmp(9); },
       XFM_DivideBy, 20746, {9}},
      {"a mask holding 0.5",
       [](TransformOptionsTR* r) { r->SetDivChoice(0), r->SetDivSmpMaskFlag(true), r->SetDivMaskSmp(5); },
       XFM_DivideBy, 20752, {5}},
      {"divide at a variable past X", [](TransformOptionsTR* r) { r->SetDivChoice(4), r->SetDivVar(4); },
       XFM_DivideBy, 20714, {}},
      {"anchor 0", [](TransformOptionsTR* r) { r->SetAlignSmp(0); }, XFM_Align, 20750, {0}},
      {"subtract an included sample", [](TransformOptionsTR* r) { r->SetBLChoice(0), r->SetBLSmpToSub(1); },
       XFM_BaselineCorrect, 20749, {1}},
      {"an included mask sample", [](TransformOptionsTR* r) { r->SetMSCSmpMaskFlag(true), r->SetMSCMaskSmp(3); },
       XFM_MSC, 20745, {3}},
      {"multiply by a sample past the data", [](TransformOptionsTR* r) { r->SetMultChoice(1), r->SetMultSmpIdx(7); },
       XFM_Multiply, 20756, {7}},
      {"divide by a left-out sample", [](TransformOptionsTR* r) { r->SetDivChoice(5), r->SetDivSmp(5); },
       XFM_DivideBy, 0, {}},
      {"a mask of 0 and 1", [](TransformOptionsTR* r) { r->SetBLChoice(1), r->SetBLSmpMaskFlag(true), r->SetBLMaskSmp(6); },
       XFM_BaselineCorrect, 0, {}},
  };
  for (const Case& c : cases) {
    // The method under test comes second, after one without a target, so the driver has to look
    // beyond the first method in the list.
    c.set(use({XFM_SNV, c.method}));
    EXPECT_EQ(driver_.TrnOptsTargetsAreOK(&context_), c.code == 0) << c.what;
    std::string source;
    EXPECT_EQ(testkit::NewestError(&source), c.code) << c.what;
    if (c.code) {
      EXPECT_EQ(source, "AlgorithmServer::TrnOptsTargetsAreOK");
      EXPECT_EQ(testkit::NewestErrorParams(), c.params) << c.what;
    }
    while (void* e = err_IsError()) err_Clear(e);
  }
}

TEST_F(TransformTargetsTest, AlignNeedsAnIncludedYBlock) {
  // An included sample is accepted as the anchor, unlike a divisor.
  use({XFM_Align})->SetAlignSmp(2);
  EXPECT_TRUE(driver_.TrnOptsTargetsAreOK(&context_));
  // This set is made without column 5, the Y block, so the same anchor is now refused.
  context_.hXcl = makeSet("No Y", {5}, {});
  EXPECT_FALSE(driver_.TrnOptsTargetsAreOK(&context_));
  EXPECT_EQ(testkit::NewestError(), 20751u);
}

TEST_F(TransformTargetsTest, DivideByTheMeanPassesTheMeanRowButStoresNoSampleVector) {
  use({XFM_DivideBy})->SetDivChoice(6);
  // Starts as true so that the test fails if a good run does not reset it.
  bool failed = true;
  TransformOptionsTR* run = driver_.GenRunTrnOptsTR(&context_, &failed);
  ASSERT_NE(run, nullptr);
  EXPECT_FALSE(failed);
  ULONG tag = run->Tag();
  // Mean over the included samples 1 to 4 of 10 c + r.
  EXPECT_EQ(valuesOf(run->MemberRef(7)), (Values{12.5f, 22.5f, 32.5f}));
  // For the first variable, 11, 12, 13 and 14 average 12.5. Member 8, which carries the anchor's
  // row when aligning, stays unset.
  EXPECT_EQ(run->MemberRef(8), nullptr);
  run->UnTag(tag);
  AlgResultID* id = pcaResult();
  ASSERT_TRUE(driver_.StoreTrnOptsVectors(&context_, id->GetAlgResRootHDtm()));
  EXPECT_TRUE(qemAlgResAvailable(id, "TransformOptions", nullptr));
  // The mean is no sample's row, so the options are stored without a sample vector.
  EXPECT_FALSE(qemAlgResAvailable(id, "DivideBySmp Vector", nullptr));
}

TEST_F(TransformTargetsTest, DivideByASampleStoresItsRow) {
  TransformOptionsTR* r = use({XFM_DivideBy, XFM_Multiply});
  r->SetDivChoice(5);
  // Divisor and multiplier use different samples, so a mix-up of members 7 and 10, or of the two
  // stored vectors, would show.
  r->SetDivSmp(6);
  r->SetMultChoice(1);
  r->SetMultSmpIdx(5);
  TransformOptionsTR* run = driver_.GenRunTrnOptsTR(&context_);
  ASSERT_NE(run, nullptr);
  ULONG tag = run->Tag();
  EXPECT_EQ(valuesOf(run->MemberRef(7)), (Values{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(valuesOf(run->MemberRef(10)), (Values{1.0f, 0.5f, 0.0f}));
  run->UnTag(tag);
  AlgResultID* id = pcaResult();
  ASSERT_TRUE(driver_.StoreTrnOptsVectors(&context_, id->GetAlgResRootHDtm()));
  EXPECT_EQ(valuesOf(qemGetAlgResult(id, "DivideBySmp Vector", nullptr)), (Values{1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(valuesOf(qemGetAlgResult(id, "MultBySmp Vector", nullptr)), (Values{1.0f, 0.5f, 0.0f}));
}

TEST_F(TransformTargetsTest, AlignStoresTheEnginesAnchorVector) {
  use({XFM_Align})->SetAlignSmp(5);
  TransformOptionsTR* run = driver_.GenRunTrnOptsTR(&context_);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(valuesOf(run->MemberRef(8)), (Values{1.0f, 0.5f, 0.0f}));
  // The anchor's Y value: column 5, row 5 of a table filled with 10 c + r gives 55.
  EXPECT_EQ(valuesOf(run->MemberRef(11)), (Values{55.0f}));
  ASSERT_NE(run->MemberRef(9), nullptr);
  // The engine writes its vector as role 12 of the record it was given.
  Vector anchor(3, 0);
  anchor.Set(1, 7.0f), anchor.Set(2, 8.0f), anchor.Set(3, 9.0f);
  ASSERT_TRUE(run->MemberShare(kXfmRoleAlignAnchor, GenTagRefFromDatatype(&anchor)));
  auto* options = new RunOptionsXFORM;
  options->TrnOpts_Share(run);
  useRecordingStore();
  IShareData* store = qemSvInterface();
  STOR_VANE_ID node = 0;
  // StoreAlignAnchor is given a node, not a record, so the options have to be in the store before
  // it is called.
  ASSERT_EQ(store->CreateNode(0, 3, &node), S_OK);
  ASSERT_EQ(store->PutRecord(node, options), S_OK);
  // Must come before StoreTrnOptsVectors. The stored anchor is then the engine's 7, 8, 9 and not
  // the sample's own row of 1, 0.5, 0, while the original Y value of 55 is kept under its own
  // name.
  ASSERT_TRUE(driver_.StoreAlignAnchor(&context_, node));
  AlgResultID* id = pcaResult();
  ASSERT_TRUE(driver_.StoreTrnOptsVectors(&context_, id->GetAlgResRootHDtm()));
  EXPECT_EQ(valuesOf(qemGetAlgResult(id, "AlignToAnchor Vector", nullptr)), (Values{7.0f, 8.0f, 9.0f}));
  EXPECT_EQ(valuesOf(qemGetAlgResult(id, "AlignToAnchorOriginal Vector", nullptr)), (Values{55.0f}));
  store->DeleteNode(node);
}

TEST_F(TransformTargetsTest, EditsBeforeATargetInvalidateAndEditsAfterKeep) {
  use({XFM_Align, XFM_DivideBy});
  TransformOptionsTR* r = context_.TrnOpts();
  r->SetAlignSmp(3);
  r->SetDivChoice(4);
  r->SetDivVar(2);
  // The anchor is sample 3. A row inserted at 2 would move it to 4, and deleting row 3 would
  // remove it; a row inserted at 4 leaves it where it is.
  EXPECT_FALSE(driver_.AlgResOKWithRowInsert(2, &context_));
  EXPECT_FALSE(driver_.AlgResOKWithRowDelete(3, &context_));
  EXPECT_TRUE(driver_.AlgResOKWithRowInsert(4, &context_));
  // The divisor is variable 2, which an insertion at 2 would push to 3. Deleting variable 3 does
  // not touch it.
  EXPECT_FALSE(driver_.AlgResOKWithXVarInsert(2, &context_));
  EXPECT_TRUE(driver_.AlgResOKWithExcludedXVarDelete(3, &context_));
  use({XFM_Subtract});
  // The options now point at variable 3 and at no sample, so the deletion that passed above fails
  // and an inserted row does no harm.
  context_.TrnOpts()->SetSubButton2(true);
  context_.TrnOpts()->SetSubVar(3);
  EXPECT_FALSE(driver_.AlgResOKWithExcludedXVarDelete(3, &context_));
  EXPECT_TRUE(driver_.AlgResOKWithRowInsert(1, &context_));
  // With no transform in use there is no target that an edit could disturb.
  use({});
  EXPECT_TRUE(driver_.AlgResOKWithRowInsert(1, &context_));
}

TEST_F(TransformTargetsTest, CellsOfALeftOutAnchorOrOfTheYBlockAreUsed) {
  AlgResultID* id = pcaResult();
  TransformOptionsTR* r = use({XFM_Align});
  r->SetAlignSmp(5);
  // The range is given as first column, first row, last column, last row. Here it covers sample 5
  // over the three X variables, the anchor's own cells; the next call covers a single cell of the
  // Y block in column 5.
  EXPECT_TRUE(driver_.TrnOptsUseValuesInRange(id, r, 1, 5, 3, 5));
  EXPECT_TRUE(driver_.TrnOptsUseValuesInRange(id, r, 5, 1, 5, 1));
  EXPECT_FALSE(driver_.TrnOptsUseValuesInRange(id, r, 4, 1, 4, 6));  // the class column
  r->SetAlignSmp(2);  // an included anchor is the base test's concern
  EXPECT_FALSE(driver_.TrnOptsUseValuesInRange(id, r, 5, 1, 5, 1));
  r = use({XFM_DivideBy});
  r->SetDivChoice(5);
  r->SetDivSmp(6);
  EXPECT_TRUE(driver_.TrnOptsUseValuesInRange(id, r, 1, 6, 2, 6));
  // The same row no longer counts once the range runs past X into column 4.
  EXPECT_FALSE(driver_.TrnOptsUseValuesInRange(id, r, 1, 6, 4, 6));
  EXPECT_FALSE(driver_.TrnOptsUseValuesInRange(id, nullptr, 1, 1, 5, 6));
}

TEST_F(TransformTargetsTest, StoredTransformsAreCheckedOnLoad) {
  AlgResultID* plain = pcaResult();
  // A result without stored transforms passes.
  EXPECT_TRUE(driver_.TrnOptsValidForLoad(xcl_, plain->GetAlgResRootHDtm()));
  table()->GetMatrix()->Set(5, 2, 0.0f);  // a zero in the included Y block
  auto stored = [&](std::vector<ULONG> methods) {
    AlgResultID* id = pcaResult();
    auto* options = new TransformOptions;
    options->GetTransformOptionsTR()->SetUsedMethods(static_cast<ULONG>(methods.size()), methods.data());
    EXPECT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "TransformOptions", options, nullptr, true));
    return id->GetAlgResRootHDtm();
  };
  ULONG aligned = stored({XFM_Align});
  EXPECT_FALSE(driver_.TrnOptsValidForLoad(xcl_, aligned));
  EXPECT_NE(logText().find("The Align transform is invalid."), std::string::npos);
  // The zero in Y is still there; having the original anchor value stored with the result is
  // enough to make the transform acceptable.
  ASSERT_TRUE(qemAddDatum(aligned, "AlignToAnchorOriginal Vector", new Vector(1, 0), nullptr, true));
  EXPECT_TRUE(driver_.TrnOptsValidForLoad(xcl_, aligned));
  EXPECT_FALSE(driver_.TrnOptsValidForLoad(xcl_, stored({XFM_CalTransfer})));
  EXPECT_NE(logText().find("This TOC transform method is obsolete."), std::string::npos);
}

// An older warning neither fails a sound run nor stands in for the refusal's own record.
TEST_F(TransformTargetsTest, FailureIsWhatTheStepDeclared) {
  void* older = err_Declare("elsewhere", ERR_WARNING, 20000, 0);
  use({XFM_DivideBy})->SetDivChoice(0);
  bool failed = true;
  TransformOptionsTR* run = driver_.GenRunTrnOptsTR(&context_, &failed);
  ASSERT_NE(run, nullptr);
  // The older warning is still in the store, so failure cannot be read from the store merely
  // holding a record.
  EXPECT_FALSE(failed);
  run->ShakeTag();
  use({});
  // A null return alone does not mean failure: with no methods there is nothing to run, and failed
  // is set to false.
  EXPECT_EQ(driver_.GenRunTrnOptsTR(&context_, &failed), nullptr);
  EXPECT_FALSE(failed);
  TransformOptionsTR* r = use({XFM_DivideBy});
  r->SetDivChoice(5);
  r->SetDivSmp(1);
  EXPECT_EQ(driver_.GenRunTrnOptsTR(&context_, &failed), nullptr);
  EXPECT_TRUE(failed);
  EXPECT_NE(err_IsError(), older);
  EXPECT_EQ(testkit::NewestError(), 20747u);
}

TEST_F(TransformTargetsTest, ItemThirteenIsItemSevenAndSixIsNone) {
  Vector* mean = new Vector(3, 0);
  // Item 13 is kept in slot 7. Setting item 6 afterwards stores nothing.
  driver_.SetTrnOptsItem(13, mean);
  EXPECT_EQ(driver_.GetTransformItem(7), mean);
  driver_.SetTrnOptsItem(6, mean);
  EXPECT_EQ(driver_.GetTransformItem(6), nullptr);
  driver_.ClearTrnOptsItems();
  // The test has no hold of its own on mean, so the pointer is not used once the items are
  // cleared.
  EXPECT_EQ(driver_.GetTransformItem(7), nullptr);
}

}  // namespace
