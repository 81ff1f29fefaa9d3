/*
 * Tests ModelPCA: how block 3 grows with the record version, which members are accepted, the
 * archive round trip, refusal of damaged archives, the range and values of the three cutoffs, and
 * the description text. FilledRecord gives a record with its members set, which Archive writes to
 * bytes and Restore reads back. The cutoff tests instead set sample count, variable count and
 * factor by hand and compare with closed forms. Shaking a record releases the members it accepted,
 * which the heap count confirms, and provoked errors are taken newest first.
 */
#include "shared/model_pca.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "shared/char_buff.h"
#include "shared/n_mark.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/tests/record_bytes.h"
#include "shared/tests/tag_heap_probe.h"
#include "shared/transform_options_tr.h"
#include "shared/type_id_registry.h"
#include "testing/declared_error_test.h"
#include "testing/declared_errors.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class ModelPCATest : public testkit::DeclaredErrorTest {};

// The text parameter of the newest error (message 20000 is "%s").
NVectorFloat* Filled(ULONG rows, ULONG cols, float first) {
  // Consecutive values row by row: Filled(3, 2, 4) holds 4, 5, then 6, 7, then 8, 9. Any two
  // elements differ, so a mix-up of rows and columns is visible.
  NVectorFloat* v = new NVectorFloat(2, rows, cols);
  for (ULONG i = 0; i < rows; ++i)
    for (ULONG j = 0; j < cols; ++j) v->Set(first + static_cast<float>(i * cols + j), i, j);
  return v;
}

NVectorFloat* Column(std::initializer_list<float> values) {
  NVectorFloat* v = new NVectorFloat(1, static_cast<ULONG>(values.size()));
  ULONG i = 0;
  for (float x : values) v->Set(x, i++);
  return v;
}

// A record as a finished run fills it, with every member present (transform options only on
// request: their record keeps its tag bitmap when deleted, which a heap count would see).
ModelPCA* FilledRecord(bool withTransforms = true) {
  ModelPCA* m = new ModelPCA("PCA model");
  m->SetFromAlgResult(true);
  m->SetModelVersion(500);
  m->SetNumSamples(10);
  m->SetXVarsTotal(4);
  m->SetXVarsIncl(3);
  m->SetComponentTotal(3);
  m->SetScaling(2);
  m->SetValidation(1);
  m->SetLeaveOutNumber(2);
  m->SetSourceFile("wheat.csv");
  m->SetCreationTime("01/02/2024 10:11:12.013");
  m->SetOptimalFactor(2);
  m->SetProbability(0.95f);
  NMark* bitmap = new NMark(1, 1, 4);
  // A set mark leaves a variable out: this one at index 2 reads back as the 0 in "1101". That
  // leaves three of the four variables, in agreement with SetXVarsIncl(3).
  bitmap->Set(1, 2);
  m->SetColumnBitmap(bitmap);
  if (withTransforms) m->SetXFOptions(new TransformOptionsTR);
  NStringChar* names = new NStringChar(1, 4);
  for (ULONG i = 0; i < 4; ++i) names->Set(("x" + std::to_string(i + 1)).c_str(), i);
  m->SetAllXVarNames(names);
  // SZero is one-dimensional, with one value for each of the three components. The other members
  // are 3 by 2 matrices that start at their own index, so two members swapped on the way through
  // an archive would not compare equal.
  for (ULONG i = 0; i < kPcaMemberCount; ++i)
    m->SetMember(i, i == kPcaSZero ? Column({0.5f, 0.25f, 0.125f}) : Filled(3, 2, static_cast<float>(i)));
  return m;
}

TEST_F(ModelPCATest, TypeVersionAndRegistration) {
  ModelPCA* m = new ModelPCA("p");
  EXPECT_EQ(m->GetType(), 20u);
  EXPECT_EQ(m->m_uVersion, 8u);
  EXPECT_EQ(m->GetModelType(), 2u);
  EXPECT_EQ(m->NumberOfBlocks(m), 4u);
  EXPECT_EQ(m->NumberOfSubTagRefs(m), 3u + 8u);
  EXPECT_EQ(m->GetOptimalFactor(), 0u);
  EXPECT_EQ(m->GetProbability(), 0.0f);
  m->ShakeTag();
  TagRef* made = CreateTagRefByType(kTypeModelPCA);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetType(), 20u);
  made->ShakeTag();
  EXPECT_TRUE(ModelPCA::CanSaveType(MST_Binary));
  EXPECT_FALSE(ModelPCA::CanSaveType(MST_EnhancedASCII));
}

TEST_F(ModelPCATest, Block3LayoutByRecordVersion) {
  struct Case {
    ULONG version;
    ULONG size;
  } cases[] = {{1, 32}, {2, 36}, {3, 40}, {8, 40}};
  for (const Case& c : cases) {
    ModelPCA* m = new ModelPCA("p");
    m->SetFromAlgResult(true);
    // The version decides which words are written, so it is set by hand to get the older layouts.
    m->m_uVersion = c.version;
    m->SetOptimalFactor(3);
    m->SetProbability(0.5f);
    m->SetMember(kPcaFactor, Column({1}));
    m->SetMember(kPcaAdjustSpectra, Filled(1, 1, 0));
    m->SetMember(kPcaThetaForQcrit, Filled(2, 3, 0));
    Bytes b = BlockBytes(m, 3);
    ASSERT_EQ(b.size(), c.size) << c.version;
    EXPECT_EQ(m->SizeOfBlock(m, 3), c.size);
    Bytes expected = {3, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};  // k, Offset absent, Factor present
    // Pads with absent members up to byte 28, where the flag of the adjustment spectra sits in
    // each version.
    expected.resize(28, 0);
    expected.insert(expected.end(), {1, 0, 0, 0});  // adjustment spectra
    // These bytes are 0.5f, 0x3F000000, low byte first.
    if (c.version >= 2) expected.insert(expected.end(), {0, 0, 0, 0x3F});
    if (c.version >= 3) expected.insert(expected.end(), {1, 0, 0, 0});
    EXPECT_EQ(b, expected) << c.version;
    // Version 2 also adds a third common sub-record, and version 3 the eighth member: 9, then 10,
    // then 11 in all.
    EXPECT_EQ(m->NumberOfSubTagRefs(m), (c.version >= 2 ? 3u : 2u) + (c.version >= 3 ? 8u : 7u));

    ModelPCA* back = new ModelPCA;
    // The version travels in block 0. Reading block 3 by itself therefore needs it set beforehand,
    // or the reader would expect another length.
    back->m_uVersion = c.version;
    FILE* f = std::tmpfile();
    std::fwrite(b.data(), 1, b.size(), f);
    std::rewind(f);
    {
      // The inner scope ends the proxy's life before the file under it is closed.
      StreamProxy proxy(f);
      EXPECT_TRUE(back->ReadBlock(back, 3, c.size, &proxy));
    }
    std::fclose(f);
    EXPECT_EQ(back->GetOptimalFactor(), 3u);
    // A version 1 block has no probability, so the field keeps its initial 0.
    EXPECT_EQ(back->GetProbability(), c.version >= 2 ? 0.5f : 0.0f);
    back->ShakeTag();
    m->ShakeTag();
  }
}

TEST_F(ModelPCATest, MembersByTypeAndShape) {
  ModelPCA* m = new ModelPCA("p");
  ULONG base = 3;
  NMark* mark = new NMark(1, 1, 2);
  EXPECT_FALSE(m->SetSubTagRef(m, base + kPcaOffset, mark));
  EXPECT_EQ(testkit::TakeError(), kMsgWrongRecordType);
  mark->ShakeTag();
  NVectorFloat* flat = Column({1, 2});
  EXPECT_TRUE(m->SetSubTagRef(m, base + kPcaThetaForQcrit, flat));  // accepted, not kept
  EXPECT_FALSE(m->HasMember(kPcaThetaForQcrit));
  // SetMember reports the one-dimensional vector as refused, while SetSubTagRef returns true for
  // it. Neither keeps it, so the test still owns flat and shakes it.
  EXPECT_FALSE(m->SetMember(kPcaThetaForQcrit, flat));
  flat->ShakeTag();
  NVectorFloat* theta = Filled(2, 2, 0);
  EXPECT_TRUE(m->SetSubTagRef(m, base + kPcaThetaForQcrit, theta));
  EXPECT_EQ(m->GetSubTagRef(m, base + kPcaThetaForQcrit), theta);
  NVectorFloat* offset = Column({1});
  EXPECT_TRUE(m->SetMember(kPcaOffset, offset));
  // Releasing the old member before storing the new one would destroy offset here, as both are the
  // same record.
  EXPECT_TRUE(m->SetMember(kPcaOffset, offset));  // the same record again stays alive
  EXPECT_EQ(m->GetMember(kPcaOffset), offset);
  EXPECT_EQ(m->GetSubTagRef(m, base + kPcaOffset), offset);
  EXPECT_EQ(m->GetSubTagRef(m, base + kPcaMemberCount), nullptr);
  m->ShakeTag();
}

TEST_F(ModelPCATest, ArchiveRoundTripKeepsEveryFieldAndMember) {
  ModelPCA* m = FilledRecord();
  Bytes bytes = Archive(m);
  TagRef* read = Restore(bytes);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetType(), 20u);
  ModelPCA* back = static_cast<ModelPCA*>(read);
  EXPECT_FALSE(back->GetFromAlgResult());
  EXPECT_STREQ(back->GetModelName(), "PCA model");
  EXPECT_STREQ(back->GetSourceFile(), "wheat.csv");
  EXPECT_STREQ(back->GetCreationTime(), "01/02/2024 10:11:12.013");
  EXPECT_EQ(back->GetModelVersion(), 500u);
  EXPECT_EQ(back->GetNumSamples(), 10u);
  EXPECT_EQ(back->GetXVarsIncl(), 3u);
  EXPECT_EQ(back->GetLeaveOutNumber(), 2u);
  EXPECT_EQ(back->GetOptimalFactor(), 2u);
  EXPECT_EQ(back->GetProbability(), 0.95f);
  EXPECT_STREQ(back->GetLastXVarName(), "x4");
  EXPECT_STREQ(back->GetColumnBitmapAsString(), "1101");
  // Covers the three common sub-records as well as the members. None may be null, which is why
  // this test needs the record with transform options.
  for (ULONG i = 0; i < back->NumberOfSubTagRefs(back); ++i) {
    ASSERT_NE(back->GetSubTagRef(back, i), nullptr) << i;
    EXPECT_EQ(Archive(back->GetSubTagRef(back, i)), Archive(m->GetSubTagRef(m, i))) << i;
  }
  // Read whole from a file: unlinked, yet it writes itself again unchanged.
  EXPECT_FALSE(back->GetFromAlgResult());
  EXPECT_EQ(Archive(back), bytes);
  back->ShakeTag();
  m->ShakeTag();
}

// Framing offsets: type, block count, then (size, bytes) per block.
struct Layout {
  size_t block0Version = 12;
  size_t block2Size;
  size_t block2;
};

Layout LayoutOf(ModelPCA* m) {
  Layout at;
  // Skips the type and block-count words, then blocks 0 and 1 with their size words. What follows
  // is block 2's size, and 4 bytes later its first word.
  at.block2Size = 8 + (4 + m->SizeOfBlock(m, 0)) + (4 + m->SizeOfBlock(m, 1));
  at.block2 = at.block2Size + 4;
  return at;
}

TEST_F(ModelPCATest, LyingFilesAreRefusedAndLeaveNothingBehind) {
  ULONG before = TagHeapBlocks();
  ModelPCA* m = FilledRecord(false);
  m->SetSourceFile("ab");
  Layout at = LayoutOf(m);
  ULONG block2Size = m->SizeOfBlock(m, 2);
  // The stored length counts the closing NUL: 10 for "PCA model".
  ULONG nameLength = static_cast<ULONG>(std::strlen(m->GetModelName())) + 1;
  Bytes good = Archive(m);
  m->ShakeTag();
  ASSERT_EQ(TagHeapBlocks(), before);

  // Block 2 opens with the length of the model name, the name, and the length of the next string.
  // After those, block2Size - nameLength - 8 bytes are left; the second case claims 2 more than
  // that while staying below the block size, so a check against the block size alone would pass
  // it. The third case overwrites the NUL that ends the name.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"length beyond the block size", [&](Bytes& b) { PutWord(b, at.block2, block2Size + 1); }},
      {"length past the bytes left", [&](Bytes& b) { PutWord(b, at.block2 + 4 + nameLength, block2Size - nameLength - 6); }},
      {"no NUL", [&](Bytes& b) { b[at.block2 + 4 + nameLength - 1] = 'x'; }},
      {"block 3 of record version 0", [&](Bytes& b) { PutWord(b, at.block0Version, 0); }},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    c.damage(bad);
    EXPECT_EQ(Restore(bad), nullptr) << c.what;
    EXPECT_EQ(testkit::NewestError(), kMsgBadRecordBlock) << c.what;
    // Cleared for each case so that the next one is judged by its own error.
    err_ClearAll(err_IsError());
    EXPECT_EQ(TagHeapBlocks(), before) << c.what;
  }
  // The undamaged bytes still load, so the refusals above come from the damage alone.
  TagRef* fine = Restore(good);
  ASSERT_NE(fine, nullptr);
  fine->ShakeTag();
}

TEST_F(ModelPCATest, ProbabilityRangeOfTheCutoffs) {
  ModelPCA* m = FilledRecord();
  struct Case {
    float p;
    bool accepted;
  } cases[] = {{0.0001f, true}, {0.9999f, true}, {0.00009f, false}, {1.0f, false}};
  for (const Case& c : cases) {
    // The initializers run in order, so a refused probability leaves the error of
    // GetCutoffSmpResid on top; the loop below goes from 2 down to 0 for that reason.
    float values[] = {m->GetCutoffMDist(c.p), m->GetCutoffFRatio(c.p), m->GetCutoffSmpResid(c.p)};
    const char* sources[] = {"ModelPCA::GetCutoffMDist", "ModelPCA::GetCutoffFRatio", "ModelPCA::GetCutoffSmpResid"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(values[i] == kModelMissing, !c.accepted) << c.p << " " << sources[i];
    if (c.accepted) {
      EXPECT_EQ(testkit::NewestError(), 0u);
      continue;
    }
    for (int i = 2; i >= 0; --i) {
      std::string source;
      void* e = err_IsError();
      ULONG severity = 0;
      err_GetSeverity(e, severity);
      // Severity and text are read while the error is still there; TakeError then removes it and
      // uncovers the one before.
      EXPECT_EQ(severity, 2u);
      char expected[80];
      std::snprintf(expected, sizeof expected, "Supplied probability (%f) is out of range.", c.p);
      EXPECT_EQ(testkit::NewestErrorParamText(), expected);
      EXPECT_EQ(testkit::TakeError(&source), 20000u);
      EXPECT_EQ(source, sources[i]);
    }
  }
  m->ShakeTag();
}

// F(1, 1; p) = tan^2(pi p / 2); F(1, 2; p) = t^2 with t = (2a - 1)/sqrt(2a(1 - a)), a = (1 + p)/2.
TEST_F(ModelPCATest, CutoffsAgainstClosedForms) {
  const float p = 0.95f;
  double a = (1.0 + p) / 2.0;
  double f12 = std::pow((2 * a - 1) / std::sqrt(2 * a * (1 - a)), 2);
  double f11 = std::pow(std::tan(kPi * p / 2.0), 2);
  // F(2, n; p) is n/2 * ((1 - p)^(-2/n) - 1); for n = 8 this gives about 4.46.
  double f28 = 4.0 * (std::pow(0.05, -0.25) - 1.0);

  ModelPCA* m = new ModelPCA("p");
  m->SetScaling(2);
  // The value at the factor's place, counted from 1, enters the residual cutoff: 0.5 for one
  // factor, 0.25 for two.
  m->SetMember(kPcaSZero, Column({0.5f, 0.25f}));
  // Degrees are d = n - k - r, where r is 1 in the centred rows with no more samples than
  // variables. The distance factor is k(n * n - 1) / (n(n - k)): 30 / 8 = 3.75 for n = 4, k = 2.
  // The residual is sqrt(F) * SZero * sqrt(d / n), about 4.303 * 0.25 * 0.707 = 0.76 in the second
  // row. At d = 0 the F ratio still uses one degree, while the residual becomes 0.
  struct Case {
    ULONG n, m, k;
    double mdist, fratio, resid;  // -1: not pinned by a closed form
  } cases[] = {
      {10, 6, 2, 2.475 * f28, -1, -1},                          // r = 0, d = 8
      {4, 2, 2, 3.75 * 19.0, f12, std::sqrt(f12) * 0.25 * std::sqrt(0.5)},  // d = 2; F(2, 2; p) = 19
      {3, 6, 1, -1, f11, std::sqrt(f11) * 0.5 * std::sqrt(1 / 3.0)},  // r = 1, d = 1
      {3, 6, 2, -1, f11, 0},                                     // d = 0
      {4, 2, 4, 0, f11, 0},                                      // k = n
  };
  for (const Case& c : cases) {
    m->SetNumSamples(c.n);
    m->SetXVarsIncl(c.m);
    m->SetOptimalFactor(c.k);
    if (c.mdist >= 0) {
      EXPECT_NEAR(m->GetCutoffMDist(p), c.mdist, 1e-3 * (1 + c.mdist)) << c.n << " " << c.k;
    }
    if (c.fratio >= 0) {
      EXPECT_NEAR(m->GetCutoffFRatio(p), c.fratio, 1e-3 * c.fratio) << c.n << " " << c.k;
    }
    if (c.resid >= 0) {
      // An absolute tolerance, because a relative one would shrink to nothing where the expected
      // value is 0.
      EXPECT_NEAR(m->GetCutoffSmpResid(p), c.resid, 1e-4) << c.n << " " << c.k;
    }
  }
  m->SetNumSamples(4);
  m->SetOptimalFactor(4);
  // With as many factors as samples, n - k would be a zero divisor; the distance cutoff is 0 in
  // that case.
  EXPECT_EQ(m->GetCutoffMDist(p), 0.0f);
  m->ShakeTag();
}

TEST_F(ModelPCATest, DescriptionTail) {
  ModelPCA* m = FilledRecord();
  CharBuff* out = new CharBuff;
  ASSERT_TRUE(ModelBase::AddRichInfo(m, out));
  std::string text(reinterpret_cast<const char*>(out->m_pData), out->m_uLength);
  EXPECT_EQ(text.rfind("PCA (v. 5.00)\r\n", 0), 0u);
  EXPECT_NE(text.find("Sample count: 10\r\n"), std::string::npos);
  // The NUL is appended as a string of its own, since one inside the literal would end the text
  // there.
  const std::string tail = std::string("Validation: Cross(2)\r\nOptimal factor: 2\r\nProbability: 0.9500\r\n") +
                           "Contains Q Threshold Info\r\n" + std::string(1, '\0');
  // Stops here if the text is too short: the subtraction below would wrap around and substr would
  // throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  out->ShakeTag();
  // The threshold line depends on the theta member alone, so dropping it has to remove the line. A
  // new buffer keeps the first text out of the search.
  m->SetMember(kPcaThetaForQcrit, nullptr);
  out = new CharBuff;
  ModelBase::AddRichInfo(m, out);
  text.assign(reinterpret_cast<const char*>(out->m_pData), out->m_uLength);
  EXPECT_EQ(text.find("Q Threshold"), std::string::npos);
  out->ShakeTag();
  m->ShakeTag();
}

}  // namespace
