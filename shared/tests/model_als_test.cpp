/*
 * Exercises a model record that adds constraint flags, a closure choice and its own vectors in a
 * fourth block after the three of its base. One test compares block bytes, restores the archive
 * and alters single bytes in it; the other checks the constraint text and the names of the
 * sources.
 */
#include "shared/model_als.h"

#include <string>

#include "shared/char_buff.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/tests/record_bytes.h"
#include "shared/type_id_registry.h"
#include "testing/declared_error_test.h"

namespace {

class ModelALSTest : public testkit::DeclaredErrorTest {};

// Each cell gets its own value, 0.5 * (c * rows + r), so swapped rows and columns would show in a
// comparison.
NVectorFloat* Filled(ULONG cols, ULONG rows) {
  NVectorFloat* v = new NVectorFloat(2, cols, rows);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) v->Set(0.5f * (c * rows + r), c, r);
  return v;
}

// Builds the string from the stored length, so a NUL written at the end of the text is kept and
// can be checked.
std::string Info(ModelBase* m) {
  CharBuff out;
  if (!ModelBase::AddRichInfo(m, &out)) return "<none>";
  return std::string(reinterpret_cast<const char*>(out.m_pData), out.m_uLength);
}

TEST_F(ModelALSTest, BlockRoundTripAndTheClosureByteSignExtended) {
  ModelALS* m = new ModelALS("Full Data:ALS1");
  EXPECT_EQ(m->GetType(), 16u);
  EXPECT_EQ(m->GetModelType(), 11u);
  m->SetFromAlgResult(true);
  m->SetNumSources(3);
  m->SetComponentTotal(5);
  m->SetConstraints(1, 1, CLOSURE_PROFILES, 0, 1);
  m->SetMember(kAlsOffset, Filled(1, 4));
  m->SetMember(kAlsProfiles, Filled(3, 4));
  // The source count 3 is followed by unimodality of amounts and profiles (1, 1), non-negativity
  // of amounts and profiles (0, 1) and closure 2. Three member words follow, of which the middle
  // one is 0 because no factor was set.
  Bytes block3 = {3, 0, 0, 0, 1, 1, 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(BlockBytes(m, 3), block3);
  Bytes bytes = Archive(m);
  ModelALS* back = static_cast<ModelALS*>(Restore(bytes));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetType(), 16u);
  EXPECT_EQ(back->GetNumSources(), 3u);
  EXPECT_EQ(back->GetClosure(), 2);
  EXPECT_TRUE(back->GetNonnegProfiles());
  EXPECT_FALSE(back->HasMember(kAlsFactor));
  EXPECT_EQ(Archive(back->GetMember(kAlsProfiles)), Archive(m->GetMember(kAlsProfiles)));
  // Read whole from a file: unlinked, yet it writes itself again unchanged.
  EXPECT_FALSE(back->GetFromAlgResult());
  EXPECT_EQ(Archive(back), bytes);
  back->ShakeTag();

  // Flags other than 0 read as 1; the closure byte 0xFF as -1.
  size_t at = 8;
  // An archive starts with 8 bytes, and each block has a 4-byte size before it. Skipping three
  // blocks leaves at on the size word of block 3, hence the extra 4 below.
  for (ULONG b = 0; b < 3; ++b) at += 4 + m->SizeOfBlock(m, b);
  Bytes odd = bytes;
  odd[at + 4 + 4] = 7;
  odd[at + 4 + 8] = 0xFF;
  back = static_cast<ModelALS*>(Restore(odd));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_bUnimodAmt, 1);
  EXPECT_EQ(back->GetClosure(), -1);
  back->ShakeTag();

  NStringChar* text = new NStringChar(1, 1);
  NVectorFloat* beyond = Filled(1, 1);
  // Slots 0 to 2 belong to the base record, so this record's own members start at 3.
  EXPECT_FALSE(m->SetSubTagRef(m, 3 + kAlsFactor, text));
  EXPECT_FALSE(m->SetSubTagRef(m, 3 + kAlsMemberCount, beyond));
  // Refused records were not taken over and must be released here.
  beyond->ShakeTag();
  EXPECT_EQ(testkit::TakeError(), kMsgWrongRecordType);
  // Two calls were refused but one error was taken, so the rest is cleared.
  err_ClearAll(err_IsError());
  text->ShakeTag();
  m->ShakeTag();
  TagRef* made = CreateTagRefByType(kTypeModelALS);
  ASSERT_NE(made, nullptr);
  made->ShakeTag();
}

TEST_F(ModelALSTest, ConstraintTextAndSourceNames) {
  ModelALS* m = new ModelALS("a");
  m->SetNumSources(3);
  m->SetComponentTotal(5);
  m->SetNumSamples(12);
  m->SetConstraints(1, 1, CLOSURE_AMOUNTS, 1, 0);  // non-negativity of amounts only, unimodality of both
  std::string text = Info(m);
  EXPECT_NE(text.find("Sample count: 12\r\n"), std::string::npos);
  // The text ends with a NUL that counts in its length, so the expected tail carries one too.
  const std::string tail = std::string(
                               "Assumed # of Sources: 3\r\nClosure Choice: Amounts\r\n"
                               "Non-negativity constraints: Amounts\r\nUnimodality constraints: Amounts & Profiles") +
                           '\0';
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  m->SetUnimodAmt(2);
  // The setter is stricter than reading a block, where the byte 7 came back as 1.
  EXPECT_FALSE(m->GetUnimodAmt());  // only 1 sets a flag
  // The bound is the component total of 5, not the 3 sources; the name is just the index as text.
  EXPECT_STREQ(m->GetSubResultName(5), "5");  // up to the component total
  EXPECT_EQ(m->GetSubResultName(6), nullptr);
  void* value = nullptr;
  // The parameter is read first, because TakeError removes the error that carries it.
  EXPECT_TRUE(err_GetParam(err_IsError(), 0, value));
  EXPECT_STREQ(static_cast<const char*>(value), "Source index (6) is out of range.");
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelALS::GetSubResultName");
  m->ShakeTag();
}

}  // namespace
