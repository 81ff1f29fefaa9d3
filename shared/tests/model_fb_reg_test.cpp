/*
 * Tests ModelFBReg and its per-Y sub-records: the exact bytes of their blocks, the trip through an
 * archive and back, refusal of damaged bytes and wrong members, the cutoffs, and the description
 * text. FilledRecord builds the common starting record; Archive turns it into bytes and Restore
 * makes a new record from them. A record takes over each member it accepts, so shaking the record
 * releases them, while a refused object stays with the test. Errors stack up newest first, so a
 * test that provokes one takes or clears it before it checks for the next.
 */
#include "shared/model_fb_reg.h"

#include <cmath>
#include <functional>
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

namespace {

constexpr double kPi = 3.14159265358979323846;

class ModelFBRegTest : public testkit::DeclaredErrorTest {};

// Element (i, j) holds first + i * d1 + j, so Filled(2, 3, 10) has 10, 11, 12 in its first row and
// 13, 14, 15 in its second. As no two elements are equal, a shifted or transposed copy compares as
// different.
NVectorFloat* Filled(ULONG d0, ULONG d1, float first) {
  NVectorFloat* v = new NVectorFloat(2, d0, d1);
  for (ULONG i = 0; i < d0; ++i)
    for (ULONG j = 0; j < d1; ++j) v->Set(first + static_cast<float>(i * d1 + j), i, j);
  return v;
}

NVectorFloat* Column(std::initializer_list<float> values) {
  NVectorFloat* v = new NVectorFloat(1, static_cast<ULONG>(values.size()));
  ULONG i = 0;
  for (float x : values) v->Set(x, i++);
  return v;
}

// The callback gets a zero-based index; callers that want names counted from 1 add the 1
// themselves.
NStringChar* Names(ULONG n, const std::function<std::string(ULONG)>& name) {
  NStringChar* s = new NStringChar(1, n);
  for (ULONG i = 0; i < n; ++i) s->Set(name(i).c_str(), i);
  return s;
}

// A record of nY Ys as a finished run fills it: every member of the record and of each Y.
ModelFBReg* FilledRecord(ULONG nY, ULONG type = kAlgoPLS) {
  ModelFBReg* m = new ModelFBReg("Full Data:PLS1", type);
  m->SetFromAlgResult(true);
  m->SetModelVersion(500);
  m->SetNumSamples(8);
  m->SetXVarsTotal(5);
  m->SetXVarsIncl(4);
  m->SetScaling(2);
  m->SetProbability(0.95f);
  m->SetNumOSCComponents(2);
  m->SetOSCTolerance(0.001f);
  m->SetSourceFile("corn.csv");
  // The per-Y records have to exist before the loop below asks GetPerY for them.
  EXPECT_TRUE(m->CreatePerYRecords(nY));
  m->SetYNames(Names(nY, [](ULONG i) { return "y" + std::to_string(i + 1); }));
  // Starts at kFBRegXMeans because the names are a text member, set just above, and their slot
  // refuses a float vector.
  for (ULONG k = kFBRegXMeans; k < kFBRegMemberCount; ++k) m->SetMember(k, Column({1.5f * k, 2, 3}));
  for (ULONG i = 0; i < nY; ++i) {
    ModelFBRegPerY* y = m->GetPerY(i);
    y->SetBestComponent(i + 2);
    y->SetLimits(-1.5f - i, 4.0f + i);
    for (ULONG k = 0; k < kPerYMemberCount; ++k) y->SetMember(k, Filled(2, 3, 10.0f * k + i));
    // The eigenvalues are not among the kPerYMemberCount members, so the loop above does not reach
    // them.
    y->SetEigenValues(Filled(3, 3, 0));
  }
  return m;
}

TEST_F(ModelFBRegTest, ThreeYsGiveTwelveBytesOfBlock4AndFourteenMembers) {
  ModelFBReg* m = FilledRecord(3);
  EXPECT_EQ(m->GetType(), 23u);
  EXPECT_EQ(m->m_uVersion, 8u);
  EXPECT_EQ(m->NumberOfBlocks(m), 5u);
  EXPECT_EQ(m->SizeOfBlock(m, 1), 43u);
  EXPECT_EQ(m->SizeOfBlock(m, 4), 12u);
  EXPECT_EQ(BlockBytes(m, 4), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  // Sub-record indices run in three stretches: 3 common to the model records, the 8 members, then
  // one per Y. With three Ys the last valid index is 13, and 14 yields null.
  EXPECT_EQ(m->NumberOfSubTagRefs(m), 3u + 8u + 3u);
  EXPECT_EQ(m->GetSubTagRef(m, 3 + 8 + 2), m->GetPerY(2));
  EXPECT_EQ(m->GetSubTagRef(m, 3 + 8 + 3), nullptr);

  // Number of Ys, probability 0.95f (0x3F733333), OSC component count and tolerance 0.001f
  // (0x3A83126F), low byte first. The eight words after them are 1 because each member is present.
  Bytes block3 = {3, 0, 0, 0, 0x33, 0x33, 0x73, 0x3F, 2, 0, 0, 0, 0x6F, 0x12, 0x83, 0x3A};
  for (int k = 0; k < 8; ++k) block3.insert(block3.end(), {1, 0, 0, 0});
  EXPECT_EQ(BlockBytes(m, 3), block3);

  ModelFBRegPerY* y = m->GetPerY(0);
  EXPECT_EQ(y->GetType(), 24u);
  EXPECT_EQ(y->NumberOfBlocks(y), 2u);
  EXPECT_EQ(y->NumberOfSubTagRefs(y), 8u);
  Bytes block1 = {2, 0, 0, 0, 0, 0, 0xC0, 0xBF, 0, 0, 0x80, 0x40};  // 2, -1.5, 4.0
  for (int k = 0; k < 8; ++k) block1.insert(block1.end(), {1, 0, 0, 0});
  EXPECT_EQ(BlockBytes(y, 1), block1);

  for (ULONG type : {kTypeModelFBReg, kTypeModelFBRegPerY}) {
    TagRef* made = CreateTagRefByType(type);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), type);
    made->ShakeTag();
  }
  m->ShakeTag();
}

TEST_F(ModelFBRegTest, ArchiveRoundTripKeepsEverythingButTheEigenvalues) {
  ModelFBReg* m = FilledRecord(3);
  Bytes bytes = Archive(m);
  TagRef* read = Restore(bytes);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetType(), 23u);
  ModelFBReg* back = static_cast<ModelFBReg*>(read);
  EXPECT_EQ(back->GetNumYs(), 3u);
  EXPECT_EQ(back->GetProbability(), 0.95f);
  EXPECT_EQ(back->GetNumOSCComponents(), 2u);
  EXPECT_STREQ(back->GetSubResultName(3), "y3");
  for (ULONG i = 0; i < 3; ++i) {
    ASSERT_NE(back->GetPerY(i), nullptr);
    EXPECT_EQ(back->GetPerY(i)->GetBestComponent(), i + 2);
    // The source record had eigenvalues, so null here shows that an archive does not carry them.
    EXPECT_EQ(back->GetPerY(i)->GetEigenValues(), nullptr);
    // Comparing archived bytes covers the shape and the values of a member at once.
    for (ULONG k = 0; k < kPerYMemberCount; ++k)
      EXPECT_EQ(Archive(back->GetPerY(i)->GetMember(k)), Archive(m->GetPerY(i)->GetMember(k)));
  }
  EXPECT_EQ(BlockBytes(back->GetPerY(1), 1), BlockBytes(m->GetPerY(1), 1));
  // Read whole from a file: unlinked, yet it writes itself again unchanged.
  EXPECT_FALSE(back->GetFromAlgResult());
  EXPECT_EQ(Archive(back), bytes);
  back->ShakeTag();
  m->ShakeTag();
}

// Framing: type, block count, then (size, bytes) per block; the block sizes of a filled record.
struct Frame {
  size_t block3Words;  // offset of block 3's first word
  size_t block4Size;   // offset of block 4's size word
};

Frame FrameOf(ModelFBReg* m) {
  // Passes the type and block-count words, then blocks 0 to 2 with the size word before each. The
  // 4 added in the result steps over block 3's own size word; its 48 bytes are four words of
  // values and eight member flags.
  size_t at = 8;
  for (ULONG b = 0; b < 3; ++b) at += 4 + m->SizeOfBlock(m, b);
  return {at + 4, at + 4 + 48};
}

TEST_F(ModelFBRegTest, LyingBlocksAndMembersAreRefusedAndLeaveNothingBehind) {
  // Counted before anything is built. The count must be back here once the good record is gone, or
  // the comparisons in the loop would prove nothing.
  ULONG before = TagHeapBlocks();
  ModelFBReg* m = FilledRecord(2);
  Frame at = FrameOf(m);
  Bytes good = Archive(m);
  m->ShakeTag();
  ASSERT_EQ(TagHeapBlocks(), before);
  // With two Ys block 4 is 8 bytes long. The count 0x40000002 times 4 is 0x100000008, which wraps
  // to the same 8 in 32 bits, so comparing a wrapped product with the block size would accept it.
  // Byte 12 is the record version: the first word of block 0, after the type, the block count and
  // block 0's size.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"more Ys than block 4 holds", [&](Bytes& b) { PutWord(b, at.block3Words, 3); }},
      {"fewer Ys than block 4 holds", [&](Bytes& b) { PutWord(b, at.block3Words, 1); }},
      {"a count whose block 4 cannot fit", [&](Bytes& b) { PutWord(b, at.block3Words, 0x40000002u); }},
      {"block 3 of record version 0", [&](Bytes& b) { PutWord(b, 12, 0); }},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    c.damage(bad);
    EXPECT_EQ(Restore(bad), nullptr) << c.what;
    EXPECT_EQ(testkit::NewestError(), kMsgBadRecordBlock) << c.what;
    // Without this, the next case's NewestError check could be met by an error left from this one.
    err_ClearAll(err_IsError());
    EXPECT_EQ(TagHeapBlocks(), before) << c.what;
  }

  ModelFBReg* r = new ModelFBReg("r");
  r->CreatePerYRecords(1);
  NVectorFloat* floats = Column({1});
  ModelFBRegPerY* extra = new ModelFBRegPerY;
  NStringChar* text = Names(1, [](ULONG) { return "x"; });
  EXPECT_FALSE(r->SetSubTagRef(r, 3 + kFBRegYNames, floats));  // names must be text
  EXPECT_FALSE(r->SetSubTagRef(r, 3 + 8 + 1, extra));          // beyond the Ys
  // Index 11 is the slot of the only Y: within range, but floats is not a per-Y record.
  EXPECT_FALSE(r->SetSubTagRef(r, 3 + 8, floats));
  // The one accepted hand-over: floats now goes with r, while extra and text are refused
  // throughout and have to be shaken by the test.
  EXPECT_TRUE(r->SetSubTagRef(r, 3 + kFBRegClassSizes, floats));
  ModelFBRegPerY* y = r->GetPerY(0);
  EXPECT_FALSE(y->SetSubTagRef(y, 0, text));
  EXPECT_FALSE(y->SetSubTagRef(y, 8, floats));
  EXPECT_EQ(testkit::TakeError(), kMsgWrongRecordType);
  extra->ShakeTag();
  text->ShakeTag();
  r->ShakeTag();
  err_ClearAll(err_IsError());
}

TEST_F(ModelFBRegTest, CutoffsAgainstClosedForms) {
  const float p = 0.95f;
  // Expected values worked out without the library, for p = 0.95: f11 is about 161.45; f12 is the
  // square of Student's t with two degrees, 4.303 squared or about 18.51; f28 is F(2, 8; p) from
  // n/2 * ((1 - p)^(-2/n) - 1), about 4.46.
  double f11 = std::pow(std::tan(kPi * p / 2.0), 2);  // F(1, 1; p)
  double a = (1.0 + p) / 2.0;
  double f12 = std::pow((2 * a - 1) / std::sqrt(2 * a * (1 - a)), 2);
  double f28 = 4.0 * (std::pow(0.05, -0.25) - 1.0);
  ModelFBReg* m = new ModelFBReg("c");
  m->CreatePerYRecords(2);
  // The cutoffs count results from 1: result 2 uses GetPerY(1) with 5 components, result 1 uses
  // GetPerY(0) with 2.
  m->GetPerY(1)->SetBestComponent(5);
  m->GetPerY(0)->SetBestComponent(2);
  m->SetScaling(0);
  m->SetXVarsIncl(4);
  m->SetNumSamples(8);
  EXPECT_FLOAT_EQ(m->GetCutoffLeverage(2), 1.0f);  // 10/8, capped
  m->SetNumSamples(20);
  // Twice the component count over the sample count, 2 * 5 / 20, now below the cap of 1.
  EXPECT_FLOAT_EQ(m->GetCutoffLeverage(2), 0.5f);
  m->SetNumSamples(5);
  EXPECT_NEAR(m->GetCutoffFRatio(p, 2), f11, 1e-3 * f11);  // 5 - 5 <= 0: one degree
  EXPECT_NEAR(161.45, f11, 0.01);
  m->SetNumSamples(4);
  EXPECT_NEAR(m->GetCutoffFRatio(p, 1), f12, 1e-3 * f12);  // 4 - 2 = 2
  m->SetScaling(2);                                        // mean-centred, 4 samples of 4: d = 1
  // Centring takes one more degree, 4 - 2 - 1 = 1, which moves the cutoff from f12 to f11.
  EXPECT_NEAR(m->GetCutoffFRatio(p, 1), f11, 1e-3 * f11);
  m->SetNumSamples(10);
  // With n = 10 and k = 2 the factor is k(n * n - 1) / (n(n - k)) = 198 / 80 = 2.475, applied to
  // F(2, 8).
  EXPECT_NEAR(m->GetCutoffMDist(p, 1), 2.475 * f28, 1e-3 * 2.475 * f28);

  // A braced list is evaluated left to right, so the F ratio's error is the newest and the sources
  // come off in reverse order of the calls.
  for (float bad : {m->GetCutoffLeverage(3), m->GetCutoffMDist(p, 0), m->GetCutoffFRatio(1.0f, 1)}) EXPECT_EQ(bad, kModelMissing);
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelFBReg::GetCutoffFRatio");
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelFBReg::GetCutoffMDist");
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelFBReg::GetCutoffLeverage");
  m->ShakeTag();
}

TEST_F(ModelFBRegTest, NamesLimitsAndClassesByIndex) {
  ModelFBReg* m = FilledRecord(2, kAlgoPLSDA);
  EXPECT_EQ(m->GetSubResultName(0), nullptr);
  std::string source;
  EXPECT_EQ(testkit::NewestErrorParamText(), "Supplied index (0) is out of range.");
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelFBReg::GetSubResultName");
  EXPECT_STREQ(m->GetSubResultName(1), "y1");
  // Limits count Ys from 0, while names and BestComponentOf count from 1. Index 2 is therefore out
  // of range for the limits of two Ys, yet names the second Y elsewhere.
  EXPECT_EQ(m->GetYMinLimit(0), -1.5f);  // a negative lower limit as stored
  EXPECT_EQ(m->GetYMaxLimit(1), 5.0f);
  EXPECT_EQ(m->GetYMinLimit(2), kModelMissing);
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelFBReg::GetYMinLimit");
  // Numbers out of range give one component and record no error; the NewestError check at the end
  // of this test would find one.
  EXPECT_EQ(m->BestComponentOf(0), 1u);
  EXPECT_EQ(m->BestComponentOf(3), 1u);
  EXPECT_EQ(m->BestComponentOf(2), 3u);

  // Class values are the Y names read as numbers, so the second name, "14", gives 14. A class size
  // is cut to a whole number: 4.9 becomes 4.
  m->SetYNames(Names(2, [](ULONG i) { return std::to_string(7 * (i + 1)); }));
  m->SetMember(kFBRegClassSizes, Column({4.9f, 3}));
  EXPECT_EQ(m->GetCNameLong(2), 14);
  EXPECT_EQ(m->GetCSize(1), 4);
  m->m_uModelType = kAlgoPLS;
  EXPECT_EQ(m->GetCNameLong(2), 0);  // class values belong to PLS-DA
  EXPECT_EQ(testkit::NewestError(), 0u);
  m->ShakeTag();
}

std::string Info(ModelFBReg* m) {
  CharBuff out;
  if (!ModelBase::AddRichInfo(m, &out)) return "<none>";
  // Built from pointer and length because the length counts the closing NUL, which the tests look
  // for.
  return std::string(reinterpret_cast<const char*>(out.m_pData), out.m_uLength);
}

TEST_F(ModelFBRegTest, DescriptionTexts) {
  ModelFBReg* da = FilledRecord(12, kAlgoPLSDA);
  da->SetYNames(Names(12, [](ULONG i) { return std::to_string(i + 1); }));
  NVectorFloat* sizes = new NVectorFloat(1, 12);
  for (ULONG i = 0; i < 12; ++i) sizes->Set(static_cast<float>(10 + i), i);
  da->SetMember(kFBRegClassSizes, sizes);
  // A line holds ten classes; the eleventh follows a line break in place of the comma.
  EXPECT_STREQ(da->GetSampleCountText(),
               "1(10), 2(11), 3(12), 4(13), 5(14), 6(15), 7(16), 8(17), 9(18), 10(19)\r\n11(20), 12(21)");
  std::string text = Info(da);
  EXPECT_NE(text.find("Sample count:\r\n1(10), 2(11)"), std::string::npos);
  EXPECT_NE(text.find("Class Variable: Not available\r\n# OSC components: 2 (1.0e-03)"), std::string::npos);
  EXPECT_EQ(text.back(), '\0');
  da->SetClassVarName("Grade");
  EXPECT_NE(Info(da).find("Class Variable: Grade\r\n"), std::string::npos);
  da->ShakeTag();

  ModelFBReg* two = FilledRecord(2);
  // The second Y already has 3 components from FilledRecord. Equal counts are still listed one by
  // one.
  two->GetPerY(0)->SetBestComponent(3);
  // With zero OSC components the tolerance in parentheses is left out.
  two->SetNumOSCComponents(0);
  text = Info(two);
  EXPECT_EQ(text.rfind("PLS (v. 5.00)\r\n", 0), 0u);
  EXPECT_NE(text.find("Sample count: 8\r\n"), std::string::npos);
  const std::string tail = std::string("Optimal factors: 3, 3\r\n# OSC components: 0") + '\0';
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find("Class Variable"), std::string::npos);
  two->GetPerY(1)->SetBestComponent(2);
  EXPECT_NE(Info(two).find("Optimal factors: 3, 2\r\n"), std::string::npos);
  two->ShakeTag();

  ModelFBReg* many = new ModelFBReg("many");
  many->CreatePerYRecords(101);
  for (ULONG i = 0; i < 101; ++i) many->GetPerY(i)->SetBestComponent(1);
  // The list stops after 99 entries, one here and 98 from the loop; the dots stand for the last
  // two of the 101 Ys.
  std::string expected = "Optimal factors: 1";
  for (int i = 2; i <= 99; ++i) expected += ", 1";
  expected += ", ...\r\n";
  EXPECT_NE(Info(many).find(expected), std::string::npos);
  many->ShakeTag();
}

}  // namespace
