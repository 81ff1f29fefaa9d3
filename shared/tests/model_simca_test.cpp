/*
 * Checks the SIMCA model record and its class records: the bytes of their blocks, the archive
 * round trip, the refusal of damaged input, the residuals and cutoffs, and the descriptive texts.
 * FilledRecord builds a model whose members and classes hold known values, and OneClass a single
 * class small enough to work out by hand; the tests compare these with literal bytes, closed forms
 * or literal text. ShakeTag releases a model together with the classes and members it holds.
 * Declared errors pile up in a shared list, so the tests read, take or clear what they provoke.
 */
#include "shared/model_simca.h"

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
#include "testing/scratch_log.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class ModelSIMCATest : public testkit::DeclaredErrorTest {};

// Numbers the elements upward from first, rows running fastest, so that misplaced elements show.
// Filled(2, 3, 1.5) puts 1.5 to 3.5 in column 0 and 4.5 to 6.5 in column 1.
NVectorFloat* Filled(ULONG cols, ULONG rows, float first) {
  NVectorFloat* v = new NVectorFloat(2, cols, rows);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) v->Set(first + static_cast<float>(c * rows + r), c, r);
  return v;
}

// The number of values fixes the size: {3, 2} gives a 2 x 2 record with 3 at (0, 0) and 2 at (1,
// 1).
NVectorFloat* Diagonal(std::initializer_list<float> values) {
  ULONG n = static_cast<ULONG>(values.size());
  NVectorFloat* s = new NVectorFloat(2, n, n);
  ULONG i = 0;
  for (float d : values) s->Set(d, i, i), ++i;
  return s;
}

// n classes of 10 samples over 20 included variables at k = 2, S = diag(3, 2), variance 20, as a
// finished run fills them; the last class has no calibration-transfer spectra.
ModelSIMCA* FilledRecord(ULONG n) {
  ModelSIMCA* m = new ModelSIMCA("Full Data:SIMCA1");
  m->SetFromAlgResult(true);
  m->SetModelVersion(500);
  m->SetNumSamples(10 * n);
  m->SetXVarsTotal(20);
  m->SetXVarsIncl(20);
  m->SetScaling(2);
  m->SetProbThreshold(0.95f);
  m->SetSourceFile("wheat.csv");
  // Each member starts at 1.5 times its number, so a member stored in another's slot changes the
  // bytes. The class names are not set here.
  for (ULONG k = kSimcaOffset; k <= kSimcaGPCAV; ++k) m->SetMember(k, Filled(2, 3, 1.5f * k));
  // The table has to exist before GetClass can hand out records to fill.
  EXPECT_TRUE(m->CreateClassTable(n));
  for (ULONG i = 0; i < n; ++i) {
    ModelSIMCAClass* c = m->GetClass(i);
    // The sixth argument is the class value, 10, 20, 30 and so on, which the sub-result names and
    // sample texts show.
    c->SetFields(i + 1, 20, 10, 2, 5, 10.0f * (i + 1), 20.0f, 0, 2);
    // S must be the known diagonal because the residual is computed from its squares. The other
    // members start at 10k + i, which tells members and classes apart in a small model.
    for (ULONG k = 0; k < kSimcaClassMemberCount; ++k)
      if (k != kSimcaClassAdjustSpectra || i + 1 < n) c->SetMember(k, k == kSimcaClassS ? Diagonal({3, 2}) : Filled(2, 4, 10.0f * k + i));
  }
  return m;
}

TEST_F(ModelSIMCATest, BlocksOfThreeClassesAndTheirMembers) {
  ModelSIMCA* m = FilledRecord(3);
  EXPECT_EQ(m->GetType(), 21u);
  EXPECT_EQ(m->m_uVersion, 8u);
  EXPECT_EQ(m->GetModelType(), 4u);
  EXPECT_EQ(m->NumberOfBlocks(m), 5u);
  EXPECT_EQ(m->SizeOfBlock(m, 3), 25u);
  EXPECT_EQ(m->SizeOfBlock(m, 4), 12u);
  // The 25 bytes are 4 for the class count, 4 for the threshold, a single byte and four 4-byte
  // member words. The last word is 0 because no class names have been built yet.
  Bytes block3 = {3, 0, 0, 0, 0x33, 0x33, 0x73, 0x3F, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(BlockBytes(m, 3), block3);
  EXPECT_EQ(BlockBytes(m, 4), (Bytes{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
  // Three references come before the model's own four, and the classes follow, so class i is
  // reference 7 + i and 10 is one past the end.
  EXPECT_EQ(m->NumberOfSubTagRefs(m), 3u + 4u + 3u);
  EXPECT_EQ(m->GetSubTagRef(m, 3 + 4 + 2), m->GetClass(2));
  EXPECT_EQ(m->GetSubTagRef(m, 3 + 4 + 3), nullptr);

  ModelSIMCAClass* c = m->GetClass(2);
  EXPECT_EQ(c->GetType(), 22u);
  EXPECT_EQ(c->NumberOfBlocks(c), 2u);
  EXPECT_EQ(c->NumberOfSubTagRefs(c), 7u);
  Bytes block1 = {3, 0, 0, 0, 20, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0,
                  0, 0, 0xF0, 0x41, 0, 0, 0xA0, 0x41, 0, 2};  // 30.0, 20.0, local, mean-centred
  // Seven member words follow the 30 bytes of fields. The last is 0 because FilledRecord gives the
  // final class no adjustment spectra.
  for (int k = 0; k < 6; ++k) block1.insert(block1.end(), {1, 0, 0, 0});
  block1.insert(block1.end(), {0, 0, 0, 0});
  EXPECT_EQ(BlockBytes(c, 1), block1);

  // Without a class table block 4 is empty, the references stop at 3 + 4 = 7, and release must
  // still work.
  ModelSIMCA* none = new ModelSIMCA("none");
  EXPECT_EQ(none->GetProbThreshold(), -1.0f);
  none->SetFromAlgResult(true);
  EXPECT_EQ(none->SizeOfBlock(none, 4), 0u);
  EXPECT_EQ(BlockBytes(none, 4), Bytes{});
  EXPECT_EQ(none->NumberOfSubTagRefs(none), 7u);
  none->ShakeTag();

  for (ULONG type : {kTypeModelSIMCA, kTypeModelSIMCAClass}) {
    TagRef* made = CreateTagRefByType(type);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), type);
    made->ShakeTag();
  }
  m->ShakeTag();
}

TEST_F(ModelSIMCATest, ArchiveRoundTripOfThreeClassesOneWithoutSpectra) {
  ModelSIMCA* m = FilledRecord(3);
  EXPECT_STREQ(m->GetSubResultName(2), "20");  // the names become a member and travel too
  // Archived after the names were built. Otherwise asking the restored model for a name would give
  // it a member that these bytes lack, and the final comparison would fail.
  Bytes bytes = Archive(m);
  TagRef* read = Restore(bytes);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetType(), 21u);
  ModelSIMCA* back = static_cast<ModelSIMCA*>(read);
  EXPECT_EQ(back->GetNumClasses(), 3u);
  EXPECT_EQ(back->GetProbThreshold(), 0.95f);
  EXPECT_STREQ(back->GetSubResultName(3), "30");
  for (ULONG i = 0; i < 3; ++i) {
    ASSERT_NE(back->GetClass(i), nullptr);
    EXPECT_EQ(BlockBytes(back->GetClass(i), 1), BlockBytes(m->GetClass(i), 1));
    // Compares presence for every class and member, so an absent member must not come back as an
    // empty record.
    for (ULONG k = 0; k < kSimcaClassMemberCount; ++k)
      EXPECT_EQ(back->GetClassMember(i, k) != nullptr, m->GetClassMember(i, k) != nullptr) << i << k;
  }
  EXPECT_EQ(back->GetClassMember(2, kSimcaClassAdjustSpectra), nullptr);
  EXPECT_EQ(Archive(back->GetClassMember(1, kSimcaClassU)), Archive(m->GetClassMember(1, kSimcaClassU)));
  // Read whole from a file: unlinked, yet it writes itself again unchanged.
  EXPECT_FALSE(back->GetFromAlgResult());
  EXPECT_EQ(Archive(back), bytes);
  back->ShakeTag();
  m->ShakeTag();
}

TEST_F(ModelSIMCATest, LyingBlocksAndMembersAreRefusedAndLeaveNothingBehind) {
  ULONG before = TagHeapBlocks();
  ModelSIMCA* m = FilledRecord(3);
  // Eight bytes precede the first block and each block has a 4-byte length before it. Skipping
  // blocks 0 to 2 and then block 3's own length lands on the class count; by the same layout,
  // offset 12 is the first word of block 0.
  size_t at = 8;
  for (ULONG b = 0; b < 3; ++b) at += 4 + m->SizeOfBlock(m, b);
  const size_t count = at + 4;
  Bytes good = Archive(m);
  m->ShakeTag();
  ASSERT_EQ(TagHeapBlocks(), before);
  // The damage is done to the class count or the version. 0x40000003 is chosen for its product:
  // times 4 bytes it wraps in 32 bits to 12, exactly the size block 4 has for three classes, so a
  // wrapped size check would accept it.
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  } cases[] = {
      {"fewer classes than block 4 holds", [&](Bytes& b) { PutWord(b, count, 2); }},
      {"more classes than block 4 holds", [&](Bytes& b) { PutWord(b, count, 4); }},
      {"a count whose block 4 cannot fit", [&](Bytes& b) { PutWord(b, count, 0x40000003u); }},
      {"block 3 of record version 0", [&](Bytes& b) { PutWord(b, 12, 0); }},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, and the errors are cleared afterwards so that the next case
    // reads its own.
    Bytes bad = good;
    c.damage(bad);
    EXPECT_EQ(Restore(bad), nullptr) << c.what;
    EXPECT_EQ(testkit::NewestError(), kMsgBadRecordBlock) << c.what;
    err_ClearAll(err_IsError());
    EXPECT_EQ(TagHeapBlocks(), before) << c.what;
  }

  ModelSIMCA* r = new ModelSIMCA("r");
  r->CreateClassTable(2);
  NVectorFloat* floats = Filled(1, 1, 0);
  ModelSIMCAClass* extra = new ModelSIMCAClass;
  NStringChar* text = new NStringChar(1, 1);
  // A refused record stays with the caller, which is why extra can be offered again and why floats
  // and text are released below.
  EXPECT_FALSE(r->SetSubTagRef(r, 3 + 4 + 2, extra));  // at the class count
  EXPECT_FALSE(r->SetSubTagRef(r, 3 + 4 + 9, extra));
  EXPECT_FALSE(r->SetSubTagRef(r, 3 + 4, floats));  // a class must be a class record
  EXPECT_FALSE(r->SetSubTagRef(r, 3 + kSimcaClassNames, floats));
  EXPECT_FALSE(r->SetSubTagRef(r, 3 + kSimcaOffset, text));
  // Once accepted, extra belongs to the model and is released with it. The heap count at the end
  // also shows that the class it replaced is gone.
  EXPECT_TRUE(r->SetSubTagRef(r, 3 + 4 + 1, extra));
  ModelSIMCAClass* c = r->GetClass(0);
  EXPECT_FALSE(c->SetSubTagRef(c, 0, text));
  EXPECT_FALSE(c->SetSubTagRef(c, 7, floats));
  EXPECT_EQ(testkit::TakeError(), kMsgWrongRecordType);
  err_ClearAll(err_IsError());
  floats->ShakeTag();
  text->ShakeTag();
  r->ShakeTag();
  EXPECT_EQ(TagHeapBlocks(), before);
}

// One class of n samples over 20 variables, k factors of S = diag(3, 2), variance 20.
ModelSIMCA* OneClass(ULONG n, ULONG k, ULONG scaling) {
  ModelSIMCA* m = new ModelSIMCA("one");
  m->SetScaling(scaling);
  m->CreateClassTable(1);
  m->GetClass(0)->SetFields(1, 20, n, k, 5, 1.0f, 20.0f, 0, scaling);
  // S keeps both values even when k is 0, so a residual that ignored k would show.
  m->GetClass(0)->SetMember(kSimcaClassS, Diagonal({3, 2}));
  return m;
}

TEST_F(ModelSIMCATest, ResidualAndCutoffAgainstClosedForms) {
  ModelSIMCA* m = OneClass(10, 2, 2);
  // sqrt((20 - 9 - 4) / (10 (20 - 2))); mean-centred with n <= m: d = 10 - 2 - 1 = 7, and the
  // published t(7; 0.975) = 2.364624 is sqrt(F(1, 7; 0.95)).
  EXPECT_NEAR(m->ComputeModelResidual(0), std::sqrt(7.0 / 180.0), 1e-6);
  EXPECT_NEAR(m->ComputeModelResidual(0), 0.19720, 5e-6);
  // The F table is good to about 1e-3 relative.
  EXPECT_NEAR(m->GetCutoffClassDist(0.95f, 1), std::sqrt(7.0 / 180.0) * 2.364624, 1e-3 * 0.46631);
  EXPECT_NEAR(m->GetCutoffClassDist(0.95f, 1), 0.46631, 1e-3 * 0.46631);
  m->ShakeTag();

  m = OneClass(10, 0, 2);
  // With no factors nothing is subtracted from the variance: 20 / (10 x 20).
  EXPECT_NEAR(m->ComputeModelResidual(0), std::sqrt(20.0 / 200.0), 1e-6);
  m->ShakeTag();

  const float p = 0.95f;
  // For one degree of freedom the t quantile has this closed form, about 12.706 at 0.95.
  double t11 = std::tan(kPi * p / 2.0);  // sqrt(F(1, 1; p))
  struct Case {
    ULONG n, scaling;
  } ones[] = {{3, 0}, {2, 0}, {4, 2}, {1, 0}};  // n - k - r of 1, 0, 1 and -1
  // Degrees of freedom below 1 count as 1: all four cases expect the same factor, and only the
  // residual changes with n.
  for (const Case& c : ones) {
    m = OneClass(c.n, 2, c.scaling);
    double rsd = m->ComputeModelResidual(0);
    EXPECT_NEAR(m->GetCutoffClassDist(p, 1), rsd * t11, 1e-3 * rsd * t11) << c.n;
    m->ShakeTag();
  }
  m = OneClass(3, 2, 0);
  EXPECT_NEAR(m->ComputeModelResidual(0), std::sqrt(7.0 / 54.0), 1e-6);
  m->ShakeTag();

  ModelSIMCA* three = FilledRecord(3);
  // Three classes make 2 the last valid index here, whereas in the cutoff and the sub-result names
  // 3 is valid and 0 is not.
  EXPECT_EQ(three->ComputeModelResidual(3), kModelMissing);
  EXPECT_EQ(testkit::NewestErrorParamText(), "Supplied index (3) is out of range.");
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelSIMCA::ComputeModelResidual");
  EXPECT_EQ(three->GetCutoffClassDist(p, 0), kModelMissing);
  EXPECT_EQ(three->GetCutoffClassDist(1.0f, 1), kModelMissing);
  EXPECT_EQ(testkit::NewestErrorParamText(), "Supplied probability (1.000000) is out of range.");
  // Taking an error uncovers the one before it, so the two cutoff errors are read in reverse:
  // first the probability, then the index.
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelSIMCA::GetCutoffClassDist");
  EXPECT_EQ(testkit::NewestErrorParamText(), "Supplied index (0) is out of range.");
  testkit::TakeError();
  EXPECT_EQ(three->GetSubResultName(4), nullptr);
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelSIMCA::GetSubResultName");
  three->ShakeTag();
}

TEST_F(ModelSIMCATest, ClassTablesAndAdjustmentSpectra) {
  ModelSIMCA* m = FilledRecord(3);
  // Both tables have one row per class, with the class value in column 0 and a count in column 1.
  // A class without spectra counts 0 rather than being left out.
  NVectorFloat* info = m->GenModClassInfo();
  NVectorFloat* adjust = m->GenAdjustClassInfo();
  ASSERT_EQ(info->DimensionSize(0), 2u);
  ASSERT_EQ(info->DimensionSize(1), 3u);
  for (ULONG i = 0; i < 3; ++i) {
    EXPECT_EQ(info->Get(0, i), 10.0f * (i + 1));
    EXPECT_EQ(info->Get(1, i), 10.0f);
    EXPECT_EQ(adjust->Get(0, i), 10.0f * (i + 1));
    EXPECT_EQ(adjust->Get(1, i), i < 2 ? 4.0f : 0.0f);  // rows of each class's spectra
  }
  NVectorFloat* spectra = m->GenAdjustmentSpectra(1);
  ASSERT_NE(spectra, nullptr);
  // The result is a separate record with equal contents, so the caller releases it without
  // touching the model's member.
  EXPECT_NE(spectra, m->GetClassMember(1, kSimcaClassAdjustSpectra));
  EXPECT_EQ(Archive(spectra), Archive(m->GetClassMember(1, kSimcaClassAdjustSpectra)));
  EXPECT_EQ(m->GenAdjustmentSpectra(2), nullptr);
  for (NVectorFloat* v : {info, adjust, spectra}) v->ShakeTag();
  m->ShakeTag();
}

std::string Info(ModelSIMCA* m) {
  CharBuff out;
  if (!ModelBase::AddRichInfo(m, &out)) return "<none>";
  // Built from the stored length, not up to a zero, so the tests can see whether the text ends in
  // one.
  return std::string(reinterpret_cast<const char*>(out.m_pData), out.m_uLength);
}

TEST_F(ModelSIMCATest, DescriptionAndSampleTexts) {
  // Has to exist before the description is made, since the messages posted on the way are looked
  // for in it.
  testkit::ScratchLog log;
  ModelSIMCA* fresh = new ModelSIMCA("new");
  std::string text = Info(fresh);
  EXPECT_EQ(text.rfind("SIMCA (v. 2.03)\r\n", 0), 0u);
  const std::string tail =
      "Scope: Local\r\nProb. threshold: Not available\r\nClass Variable: Not available\r\nTotal classes: 0\r\n"
      "Optimal factors:\r\n";
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);  // no terminating zero
  EXPECT_NE(log.Text().find("Prob. threshold: Not available"), std::string::npos);  // posted as a message
  fresh->ShakeTag();

  ModelSIMCA* four = FilledRecord(4);
  // Entries read value (samples), three to a line, with no comma before a line break.
  EXPECT_STREQ(four->GetSampleCountText(), "10 (10), 20 (10), 30 (10)\r\n40 (10)");
  four->SetClassVarName("Grade");
  four->SetScope(1);
  text = Info(four);
  EXPECT_NE(text.find("Sample count:\r\n10 (10), 20 (10), 30 (10)\r\n40 (10)\r\n"), std::string::npos);
  EXPECT_NE(text.find("Scope: Global\r\nProb. threshold: 0.950\r\nClass Variable: Grade\r\nTotal classes: 4\r\n"),
            std::string::npos);
  four->ShakeTag();

  ModelSIMCA* eleven = FilledRecord(11);
  // Factors are listed ten to a line, so eleven classes are the fewest that reach a second line;
  // class 10 gives 10 % 3 = 1.
  for (ULONG i = 0; i < 11; ++i) eleven->GetClass(i)->m_uOptimalFactors = i % 3;
  text = Info(eleven);
  const std::string factors = "Optimal factors:\r\n0, 1, 2, 0, 1, 2, 0, 1, 2, 0\r\n1\r\n";
  EXPECT_EQ(text.substr(text.size() - factors.size()), factors);
  EXPECT_NE(text.find("30 (10)\r\n40 (10), 50 (10), 60 (10)\r\n"), std::string::npos);
  eleven->ShakeTag();
  err_ClearAll(err_IsError());
}

}  // namespace
