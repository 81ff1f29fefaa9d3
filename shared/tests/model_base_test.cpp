/*
 * Exercises the base record of all models: its three blocks (version, numbers, strings), its
 * member records, and the texts, save filters and statistics built from them. Most tests set
 * fields through the accessors and compare either the exact block bytes or the generated text.
 * Writing needs the flag that marks a record as coming from an algorithm result, while reading
 * does not, so the fixture's maker takes that flag as an argument.
 */
#include "shared/model_base.h"

#include <cmath>
#include <string>

#include "shared/char_buff.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/tests/record_bytes.h"
#include "shared/transform_options_tr.h"
#include "testing/declared_error_test.h"
#include "testing/declared_errors.h"
#include "testing/scratch_log.h"
#include "velmar/memory/heap_manager.h"

namespace {

class ModelBaseTest : public testkit::DeclaredErrorTest {
 protected:
  // The flag defaults to true because a record without it refuses to write its blocks. Records
  // that are only read into are made with false.
  ModelBase* Model(ULONG type, bool fromResult = true) {
    ModelBase* m = new ModelBase("Model A", type);
    m->SetFromAlgResult(fromResult);
    return m;
  }
  // Answers whether the text is in the log at all, as 0 or 1, and not how often.
  size_t Posted(const std::string& text) const { return log_.Text().find(text) == std::string::npos ? 0 : 1; }

  testkit::ScratchLog log_;
};

// Appends each word with its low byte first, as the blocks store them.
void PutWords(Bytes& b, std::initializer_list<ULONG> words) {
  for (ULONG w : words)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(w >> (8 * i)));
}

// The stored size is taken from the bytes, so a block is made too short or too long by changing
// the bytes alone. The proxy has to end before the file is closed.
bool ReadBlockFrom(TagRef* r, ULONG block, const Bytes& bytes) {
  FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  bool ok;
  {
    StreamProxy proxy(f);
    ok = r->ReadBlock(r, block, static_cast<ULONG>(bytes.size()), &proxy);
  }
  std::fclose(f);
  return ok;
}

// The text parameter of the newest error (message 20000 is "%s").
std::string Text(CharBuff* b) { return std::string(reinterpret_cast<const char*>(b->m_pData), b->m_uLength); }

TEST_F(ModelBaseTest, ConstructionDefaults) {
  ModelBase* m = new ModelBase("PLS 1", kAlgoPLS);
  EXPECT_EQ(m->GetModelVersion(), 203u);
  EXPECT_STREQ(m->GetModelName(), "PLS 1");
  EXPECT_STREQ(m->GetFirstXVarName(), "n/a");
  EXPECT_STREQ(m->GetLastXVarName(), "n/a");
  EXPECT_FALSE(m->GetFromAlgResult());
  EXPECT_EQ(m->GetModelType(), 5u);
  EXPECT_EQ(m->NumberOfBlocks(m), 3u);
  EXPECT_FALSE(ModelBase::AddRichInfo(m, nullptr));  // the base writer writes nothing
  ASSERT_TRUE(m->SetModelName(m->GetModelName()));  // a record's own text survives being set again
  EXPECT_STREQ(m->GetModelName(), "PLS 1");
  m->ShakeTag();
}

TEST_F(ModelBaseTest, Block1LayoutByRecordVersion) {
  // Version 2 is where the variable names became a member, so the versions on both sides of it are
  // tried, and a later one.
  for (ULONG version : {1u, 2u, 8u}) {
    ModelBase* m = Model(kAlgoPCR);
    m->m_uVersion = version;
    m->SetModelVersion(500);
    m->SetXVarsIncl(7);
    m->SetComponentTotal(3);
    m->SetXVarsTotal(9);
    m->SetNumSamples(12);
    m->SetAdjustSig(1);
    m->SetLeaveOutNumber(2);
    m->SetScaling(2);
    m->SetValidation(1);
    m->SetColumnBitmap(new NMark(1, 1, 9));
    m->SetAllXVarNames(new NStringChar(1, 9));
    Bytes expected;
    // In order: model version, included X variables, components, X total, samples, adjust flag,
    // leave-out number, then 1 for the bitmap that is present and 0 for the missing transform
    // options.
    PutWords(expected, {500, 7, 3, 9, 12, 1, 2, 1, 0});
    // Type, scaling and validation take one byte each, so the block is 9 * 4 + 3 = 39 bytes; the
    // names word makes it 43 from version 2 on.
    expected.insert(expected.end(), {6, 2, 1});
    if (version >= 2) PutWords(expected, {1});
    EXPECT_EQ(m->SizeOfBlock(m, 1), version >= 2 ? 43u : 39u);
    EXPECT_EQ(BlockBytes(m, 1), expected) << "version " << version;
    EXPECT_EQ(m->NumberOfSubTagRefs(m), version >= 2 ? 3u : 2u);
    // A version 1 record can hold names in memory but does not offer them as a member, so they are
    // not archived.
    EXPECT_EQ(m->GetSubTagRef(m, 2) != nullptr, version >= 2);

    ModelBase* back = Model(kAlgoPCA, false);
    // The layout of block 1 depends on the version. Block 0, which carries it, is not read here,
    // so it is set by hand.
    back->m_uVersion = version;
    ASSERT_TRUE(ReadBlockFrom(back, 1, expected));
    // The record was made with another type, so the 6 can only come from the block.
    EXPECT_EQ(back->GetModelType(), 6u);
    EXPECT_EQ(back->GetScaling(), 2u);
    EXPECT_EQ(back->GetValidation(), 1u);
    EXPECT_EQ(back->GetLeaveOutNumber(), 2u);
    EXPECT_EQ(back->GetNumSamples(), 12u);
    Bytes shortBlock(expected.begin(), expected.end() - 1);
    EXPECT_FALSE(ReadBlockFrom(back, 1, shortBlock));
    m->ShakeTag();
    back->ShakeTag();
  }
}

TEST_F(ModelBaseTest, MembersAreTakenOnlyOfTheirTypeAndIndex) {
  ModelBase* v1 = Model(kAlgoPCA);
  v1->m_uVersion = 1;
  NStringChar* names = new NStringChar(1, 2);
  EXPECT_FALSE(v1->SetSubTagRef(v1, 2, names));  // a version-1 record has no names member
  EXPECT_EQ(testkit::TakeError(), kMsgWrongRecordType);
  v1->m_uVersion = 2;
  // Slot 0 takes the bitmap and slot 1 the transform options. The refusals leave the names with
  // the caller, so the same record can be offered to slot 2.
  EXPECT_FALSE(v1->SetSubTagRef(v1, 0, names));
  EXPECT_FALSE(v1->SetSubTagRef(v1, 1, names));
  EXPECT_TRUE(v1->SetSubTagRef(v1, 2, names));
  EXPECT_EQ(v1->GetAllXVarNames(), names);
  NMark* mark = new NMark(1, 1, 3);
  EXPECT_TRUE(v1->SetSubTagRef(v1, 0, mark));
  TransformOptionsTR* options = new TransformOptionsTR;
  EXPECT_TRUE(v1->SetSubTagRef(v1, 1, options));
  EXPECT_EQ(v1->GetSubTagRef(v1, 1), options);
  NMark* beyond = new NMark(1, 1, 3);
  EXPECT_FALSE(v1->SetSubTagRef(v1, 3, beyond));
  EXPECT_EQ(testkit::TakeError(), kMsgWrongRecordType);
  beyond->ShakeTag();
  v1->ShakeTag();
}

TEST_F(ModelBaseTest, Block2StringsAndAbsence) {
  ModelBase* m = Model(kAlgoPLS);
  m->SetModelName(nullptr);
  m->SetFirstXVarName(nullptr);
  m->SetLastXVarName(nullptr);
  // Ten strings, each with a length word of 0 for an absent text: 10 * 4 = 40 bytes.
  EXPECT_EQ(m->SizeOfBlock(m, 2), 40u);
  EXPECT_EQ(BlockBytes(m, 2), Bytes(40, 0));

  ModelBase* full = Model(kAlgoPLS);
  full->SetSourceFile("data.csv");
  full->SetUserID("u");
  // Lengths include the NUL: "Model A" 8, "data.csv" 9, "u" 2 and two "n/a" defaults of 4 each,
  // plus the ten length words.
  EXPECT_EQ(full->SizeOfBlock(full, 2), 8u + 9 + 2 + 4 + 4 + 40);
  Bytes bytes = BlockBytes(full, 2);
  Bytes head;
  PutWords(head, {8});
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), head);
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 12), std::string("Model A\0", 8));

  ModelBase* back = Model(kAlgoPLS, false);
  // Set beforehand to show that reading a block also clears strings it does not contain.
  back->SetClassVarName("old");
  ASSERT_TRUE(ReadBlockFrom(back, 2, bytes));
  EXPECT_STREQ(back->GetModelName(), "Model A");
  EXPECT_STREQ(back->GetSourceFile(), "data.csv");
  EXPECT_STREQ(back->GetUserID(), "u");
  EXPECT_EQ(back->GetClassVarName(), nullptr);  // absent in the block, so gone
  EXPECT_STREQ(back->GetFirstXVarName(), "n/a");
  // An all-absent block removes even the "n/a" defaults a new record starts with.
  ASSERT_TRUE(ReadBlockFrom(back, 2, Bytes(40, 0)));
  EXPECT_EQ(back->GetModelName(), nullptr);
  EXPECT_EQ(back->GetFirstXVarName(), nullptr);
  m->ShakeTag();
  full->ShakeTag();
  back->ShakeTag();
}

TEST_F(ModelBaseTest, Block2StringsThatLieAreRefused) {
  // Builds a block from one string and trailing zeros. Thirty-six zeros are the length words of
  // the other nine strings, all absent, so only the first string is at fault; with 8 zeros the
  // block ends after the third string.
  auto block = [](ULONG length, const std::string& bytes, ULONG trailingZeros) {
    Bytes b;
    PutWords(b, {length});
    b.insert(b.end(), bytes.begin(), bytes.end());
    b.insert(b.end(), trailingZeros, 0);
    return b;
  };
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"length past the block", block(200, std::string("abc\0", 4), 36)},
      {"no NUL", block(4, "abcd", 36)},
      {"NUL inside", block(4, std::string("a\0cd", 4), 36)},
      {"strings past the block", block(4, std::string("abc\0", 4), 8)},
  };
  for (const Case& c : cases) {
    ModelBase* m = Model(kAlgoPLS, false);
    EXPECT_FALSE(ReadBlockFrom(m, 2, c.bytes)) << c.what;
    m->ShakeTag();
    // Removes the error of this case so that it does not carry over into the next.
    testkit::TakeError();
  }
}

TEST_F(ModelBaseTest, RecordNotFromAResultRefusesEveryBlock) {
  ModelBase* m = Model(kAlgoPCA, false);
  FILE* f = std::tmpfile();
  {
    StreamProxy proxy(f);
    for (ULONG b = 0; b < 3; ++b) EXPECT_FALSE(m->WriteBlock(m, b, &proxy)) << b;
  }
  // The refusal comes before any output, so not even part of a block reaches the file.
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
  // The flag alone makes the difference: the same record now writes block 0, which is its version.
  m->SetFromAlgResult(true);
  m->m_uVersion = 2;
  EXPECT_EQ(BlockBytes(m, 0), (Bytes{2, 0, 0, 0}));
  m->ShakeTag();
}

TEST_F(ModelBaseTest, AlgorithmScalingAndValidationTexts) {
  // The last pair shows that a type number without a name of its own gives "None" and not a null.
  const std::pair<ULONG, const char*> algs[] = {{2, "PCA"}, {3, "KNN"},  {4, "SIMCA"},  {5, "PLS"},
                                                {6, "PCR"}, {9, "CLS"},  {10, "MCR"},   {11, "ALS"},
                                                {12, "PLS-DA"}, {13, "LWR"}, {7, "None"}};
  for (auto& [type, name] : algs) {
    ModelBase* m = Model(type);
    EXPECT_STREQ(m->GetAlgName(), name);
    m->ShakeTag();
  }
  ModelBase* m = Model(kAlgoPLS);
  // The seventh entry belongs to value 6, which has no method and gives an empty text.
  const char* scalings[] = {"None", "Autoscale", "Mean-center", "Range scale", "Variance scale", "Pareto", ""};
  for (ULONG s = 0; s < 7; ++s) {
    m->SetScaling(s);
    EXPECT_STREQ(m->GetScalingMethodDesc(), scalings[s]);
  }
  struct Case {
    ULONG validation;
    ULONG leaveOut;
    const char* classVar;
    const char* text;
  } cases[] = {{0, 3, nullptr, "None"},           {1, 3, nullptr, "Cross(3)"},
               {2, 4, nullptr, "Step(4)"},        {3, 0, nullptr, "Active Class"},
               {3, 0, "Grade", "Active Class(Grade)"}, {7, 0, nullptr, "Illegal value=7"}};
  for (const Case& c : cases) {
    m->SetValidation(c.validation);
    m->SetLeaveOutNumber(c.leaveOut);
    m->SetClassVarName(c.classVar);
    EXPECT_STREQ(m->GetValidationMethodDesc(), c.text);
  }
  EXPECT_EQ(Posted("Illegal value=7"), 1u);
  m->SetNumSamples(42);
  EXPECT_STREQ(m->GetNumSmpStr(), "42");
  m->ShakeTag();
}

TEST_F(ModelBaseTest, ColumnBitmapTextAndSizing) {
  ModelBase* m = Model(kAlgoPCA);
  m->SetXVarsTotal(5);
  m->SetXVarsIncl(5);
  EXPECT_STREQ(m->GetColumnBitmapAsString(), "11111");  // no bitmap needed
  NMark* bitmap = new NMark(1, 1, 3);
  // A mark means the variable is excluded, so position 1 becomes the "0" in "10111" below. The
  // positions added on resizing are unmarked and count as included.
  bitmap->Set(1, 1);
  ASSERT_TRUE(m->SetColumnBitmap(bitmap));
  EXPECT_EQ(bitmap->DimensionSize(0), 5u);  // brought to the X total
  EXPECT_STREQ(m->GetColumnBitmapAsString(), "11111");  // all included: the bitmap is not asked
  // Fewer included than the total of 5 is what makes the text depend on the bitmap.
  m->SetXVarsIncl(4);
  EXPECT_STREQ(m->GetColumnBitmapAsString(), "10111");
  m->ShakeTag();
  // A count read from a damaged file does not size a 2 GB text.
  ModelBase* lying = Model(kAlgoPCA);
  lying->SetXVarsTotal(0x7FFFFFF0u);
  // The answer is an empty text and not a null, with the reason declared as an error.
  EXPECT_STREQ(lying->GetColumnBitmapAsString(), "");
  EXPECT_EQ(testkit::TakeError(), kMsgBadRecordBlock);
  lying->ShakeTag();
}

TEST_F(ModelBaseTest, FirstAndLastXNamesPreferTheNamesMember) {
  ModelBase* m = Model(kAlgoPCA);
  m->SetFirstXVarName("f");
  m->SetLastXVarName("l");
  m->SetXVarsTotal(3);
  NStringChar* names = new NStringChar(1, 2);
  names->Set("a", 0);
  names->Set("b", 1);
  m->SetAllXVarNames(names);
  EXPECT_STREQ(m->GetFirstXVarName(), "a");
  // The last name is looked up at index 2, the X total less one, and not at the end of the names;
  // when it is missing, the separately stored name answers.
  EXPECT_STREQ(m->GetLastXVarName(), "l");  // two names do not reach the third variable
  // The model holds this very record and not a copy, so a name added later is seen at once.
  names->Set("c", 2);
  EXPECT_STREQ(m->GetLastXVarName(), "c");
  m->ShakeTag();
}

TEST_F(ModelBaseTest, TransformDescriptionsAndHelpers) {
  ModelBase* m = Model(kAlgoPCA);
  // Without transform options even index 1 gives "None". The text is allocated for the caller, who
  // frees it with i_free.
  char* none = m->GenTransformMethodDesc(1);
  EXPECT_STREQ(none, "None");
  i_free(none);
  NVectorFloat* stray = new NVectorFloat(1, 2);
  EXPECT_FALSE(m->SetTransformHelperTR(stray, 0));  // no transform options to hold it
  TransformOptionsTR* options = new TransformOptionsTR;
  const ULONG methods[] = {3, 4};
  options->SetUsedMethods(2, methods);
  options->SetSmooth(5);
  m->SetXFOptions(options);
  EXPECT_TRUE(m->IsAnyTransformMethodUsed());
  // Methods are counted from 1 in the order used: index 1 is method 3 with its smoothing value,
  // index 2 is method 4. Index 0 and index 3, past the two methods, give null.
  const char* expected[] = {nullptr, "Smooth(5)", "Log10", nullptr};
  for (ULONG i = 0; i < 4; ++i) {
    char* text = m->GenTransformMethodDesc(i);
    if (expected[i])
      EXPECT_STREQ(text, expected[i]);
    else
      EXPECT_EQ(text, nullptr);
    i_free(text);
  }

  NVectorFloat* align = new NVectorFloat(1, 4);
  EXPECT_TRUE(m->SetTransformHelperTR(align, 6));  // obsolete role, kept as 12
  EXPECT_EQ(Posted("Calling obsoleted enum"), 1u);
  EXPECT_EQ(m->GetTransformHelperTR(12), align);
  EXPECT_EQ(m->GetTransformHelperTR(6), nullptr);
  // These roles take no vector. As each refusal leaves it with the caller, the same one is offered
  // three times and released here.
  for (ULONG role : {8u, 9u, 14u}) {
    EXPECT_FALSE(m->SetTransformHelperTR(stray, role)) << role;
    EXPECT_EQ(m->GetTransformHelperTR(role), nullptr);
  }
  stray->ShakeTag();
  NMark* mask = new NMark(1, 1, 3);
  EXPECT_TRUE(m->SetTransformHelperTR(mask, 1));
  EXPECT_EQ(m->GetTransformHelperTR(1), mask);
  m->ShakeTag();
}

// Each case lists the save kinds in the order of the dialog's rows. The link matters for PLS:
// unlinked it offers 1, 4 and 2, linked also 3 and 5. The unnamed type 7 offers nothing and gets
// no rows at all.
TEST_F(ModelBaseTest, SaveFiltersByModelAndLink) {
  struct Case {
    ULONG type;
    bool linked;
    std::vector<ULONG> kinds;
  } cases[] = {
      {kAlgoPCA, true, {1}},          {kAlgoLWR, false, {1}},           {kAlgoKNN, true, {1, 4}},
      {kAlgoSIMCA, false, {1, 4}},    {kAlgoPLS, false, {1, 4, 2}},     {kAlgoPLS, true, {1, 4, 2, 3, 5}},
      {kAlgoPCR, true, {1, 4, 2, 3}}, {7, true, {}},
  };
  for (const Case& c : cases) {
    ModelBase* m = Model(c.type, c.linked);
    NStringChar* rows = m->GenDlgFilters();
    ASSERT_EQ(rows != nullptr, !c.kinds.empty()) << c.type;
    for (ULONG r = 0; r < c.kinds.size(); ++r) {
      // Dialog positions count from 1 while rows count from 0. Column 1 of a row holds the file
      // pattern, column 0 the description.
      EXPECT_EQ(m->MST_FromDlgCBoxIdx(r + 1), c.kinds[r]);
      EXPECT_STREQ(rows->Ref(r, 1), ModelBase::GetExtensionFromSaveType(c.kinds[r]));
    }
    for (ULONG kind = 1; kind <= 5; ++kind) {
      ULONG at = 0;
      // Works out the expected position: the first row with this kind, plus one, or 0 when the
      // model does not offer it.
      for (ULONG r = 0; r < c.kinds.size(); ++r)
        if (!at && c.kinds[r] == kind) at = r + 1;
      EXPECT_EQ(m->DlgCBoxIdx_FromMST(kind), at) << c.type << " kind " << kind;
    }
    if (rows) rows->ShakeTag();
    m->ShakeTag();
  }
  ModelBase* knn = Model(kAlgoKNN);
  NStringChar* rows = knn->GenDlgFilters();
  EXPECT_STREQ(rows->Ref(0, 0), "Solvarine Binary Models (*.SLM)");
  EXPECT_STREQ(rows->Ref(1, 0), "Enhanced ASCII Models (*.MD2)");
  // Position 0 and a position past the rows both give kind 0, which is no kind.
  EXPECT_EQ(knn->MST_FromDlgCBoxIdx(0), 0u);
  EXPECT_EQ(knn->MST_FromDlgCBoxIdx(6), 0u);
  rows->ShakeTag();
  knn->ShakeTag();
  EXPECT_STREQ(ModelBase::GetExtensionFromSaveType(2), "*.MDL");
  EXPECT_EQ(ModelBase::GetExtensionFromSaveType(6), nullptr);
}

TEST_F(ModelBaseTest, RichInformationOfAPlsRecord) {
  ModelBase* m = Model(kAlgoPLS);
  m->SetCreationTime("01/02/2024 10:11:12.013");
  m->SetSourceFile("wheat.csv");
  m->SetXclName("Full Data");
  m->SetNumSamples(20);
  m->SetXVarsTotal(4);
  m->SetXVarsIncl(3);
  m->SetScaling(2);
  m->SetValidation(1);
  m->SetLeaveOutNumber(1);
  CharBuff* out = new CharBuff;
  // The PLS record prints its own sample count and drops the text passed in, while the KNN record
  // below prints that text under the heading instead of a number.
  ASSERT_TRUE(m->AddRichInfoBase(out, "ignored"));
  EXPECT_EQ(Text(out),
            "PLS (v. 2.03)\r\n\r\n"
            "Created: 01/02/2024 10:11:12.013\r\nUser ID: \r\nID Source: \r\nWindows Login: \r\n\r\n"
            "Source file: wheat.csv\r\nExclusion set: Full Data\r\n\r\n"
            "Sample count: 20\r\n"
            "X variable count\r\n  Total: 4\r\n  Included: 3\r\nFirst X name: n/a\r\nLast X name: n/a\r\n\r\n"
            "Transforms:\r\nNone\r\n\r\n"
            "Preprocessing: Mean-center\r\nValidation: Cross(1)\r\n");
  out->ShakeTag();

  ModelBase* knn = Model(kAlgoKNN);
  // The version is shown divided by 100, so 500 reads "5.00" and the default 203 reads "2.03".
  knn->SetModelVersion(500);
  knn->SetAdjustSig(1);
  TransformOptionsTR* options = new TransformOptionsTR;
  const ULONG methods[] = {4};
  options->SetUsedMethods(1, methods);
  knn->SetXFOptions(options);
  out = new CharBuff;
  knn->AddRichInfoBase(out, "A: 3\r\nB: 4");
  std::string text = Text(out);
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the heading.
  EXPECT_EQ(text.rfind("KNN (v. 5.00)\r\n", 0), 0u);
  EXPECT_NE(text.find("Created: unknown date/time\r\n"), std::string::npos);
  EXPECT_NE(text.find("Sample count:\r\nA: 3\r\nB: 4\r\nX variable count"), std::string::npos);
  // With options present each method gets an indented line, where the record without them shows a
  // plain "None".
  EXPECT_NE(text.find("Contains Calibration Transfer Info\r\n\r\nTransforms:\r\n   Log10\r\n\r\n"), std::string::npos);
  out->ShakeTag();
  knn->ShakeTag();
  m->ShakeTag();
}

TEST_F(ModelBaseTest, RangeChecksDeclareTheirTexts) {
  // Both bounds are allowed: 3 passes for the range 1 to 3 and 4 does not.
  EXPECT_TRUE(ModelBase::CheckIndex(3, 1, 3, "src"));
  EXPECT_FALSE(ModelBase::CheckIndex(4, 1, 3, "ModelFBReg::GetCutoffLeverage"));
  std::string source;
  // The parameter text is read before TakeError removes the error. The source it reports is the
  // name passed by the caller, not that of the check.
  EXPECT_EQ(testkit::NewestErrorParamText(), "Supplied index (4) is out of range.");
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelFBReg::GetCutoffLeverage");
  // A probability of exactly 1 is already out of range.
  EXPECT_FALSE(ModelBase::CheckProbability(1.0f, "src"));
  EXPECT_EQ(testkit::NewestErrorParamText(), "Supplied probability (1.000000) is out of range.");
  EXPECT_EQ(testkit::TakeError(), 20000u);
}

// F(2, v) has the closed upper tail (1 + 2F/v)^(-v/2), so F(2, v; p) = (v/2)(a^(-2/v) - 1) with
// a = 1 - p. FTabl stops its search once the tail is within 1e-4 of a, so the cutoff lies between
// the quantiles of a +- 1e-4 (2.475 x 4.459 = 11.036 at a itself).
TEST_F(ModelBaseTest, MahalanobisCutoff) {
  auto f2 = [](double v, double a) { return v / 2.0 * (std::pow(a, -2.0 / v) - 1.0); };
  // Checks the closed form itself before it is used for the bounds. The factor for 10 samples and
  // 2 components is 2 * (10 * 10 - 1) / (10 * 8) = 2.475, with 10 - 2 = 8 degrees of freedom.
  EXPECT_NEAR(2.475 * f2(8, 0.05), 11.036, 1e-3);
  float cutoff = ModelBase::MahalanobisCutoff(0.95f, 10, 2);
  // A larger tail gives a smaller quantile, so 0.0501 is the lower bound and 0.0499 the upper.
  EXPECT_GE(cutoff, 2.475 * f2(8, 0.0501));
  EXPECT_LE(cutoff, 2.475 * f2(8, 0.0499));
  // With as many components as samples, or more, no degrees of freedom are left, and the answer is
  // 0.
  EXPECT_EQ(ModelBase::MahalanobisCutoff(0.95f, 10, 10), 0.0f);
  EXPECT_EQ(ModelBase::MahalanobisCutoff(0.95f, 10, 12), 0.0f);
}

TEST_F(ModelBaseTest, CopyColumn) {
  NVectorFloat* from = new NVectorFloat(2, 3, 2);
  // The target has more columns than the source, and the column numbers differ, so mixing up the
  // two indices would show.
  NVectorFloat* to = new NVectorFloat(2, 3, 4);
  for (ULONG r = 0; r < 3; ++r) from->Set(static_cast<float>(r + 1), r, 1);
  ASSERT_TRUE(ModelBase::CopyColumn(from, 1, to, 3));
  for (ULONG r = 0; r < 3; ++r) EXPECT_EQ(to->Get(r, 3), static_cast<float>(r + 1));
  // Column 1 is the source's index; it must stay untouched in the target.
  EXPECT_EQ(to->Get(0, 1), 0.0f);
  from->ShakeTag();
  to->ShakeTag();
}

}  // namespace
