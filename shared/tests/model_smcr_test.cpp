/*
 * Checks the SMCR model record: its own block, the archive round trip, the type check on members,
 * and the description with its optimal-solution line. The first test fills two of the four
 * members, so absence has to survive the round trip as well as presence. The second reuses one
 * model, changing the best setting and the number of settings before each description.
 */
#include "shared/model_smcr.h"

#include <string>

#include "shared/char_buff.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/tests/record_bytes.h"
#include "shared/type_id_registry.h"
#include "testing/declared_error_test.h"

namespace {

class ModelSMCRTest : public testkit::DeclaredErrorTest {};

NVectorFloat* Filled(ULONG cols, ULONG rows) {
  NVectorFloat* v = new NVectorFloat(2, cols, rows);
  // Steps of 0.25 are exact in a float: with three rows, element (1, 2) is 0.25 x 5 = 1.25.
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) v->Set(0.25f * (c * rows + r), c, r);
  return v;
}

std::string Info(ModelBase* m) {
  CharBuff out;
  if (!ModelBase::AddRichInfo(m, &out)) return "<none>";
  // Taking the stored length keeps the closing zero, which the description test expects.
  return std::string(reinterpret_cast<const char*>(out.m_pData), out.m_uLength);
}

TEST_F(ModelSMCRTest, BlockAndRoundTrip) {
  ModelSMCR* m = new ModelSMCR("Full Data:MCR1");
  EXPECT_EQ(m->GetType(), 17u);
  EXPECT_EQ(m->GetModelType(), 10u);
  m->SetFromAlgResult(true);
  m->SetBestSetting(11);
  m->SetNumBestSettings(21);
  m->SetMember(kSmcrFactor, Filled(1, 3));
  m->SetMember(kSmcrV, Filled(2, 3));
  // Two words of settings, then one word for each of the four members, 1 where a member is set.
  EXPECT_EQ(BlockBytes(m, 3), (Bytes{11, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  Bytes bytes = Archive(m);
  // The cast comes before the null check, which is harmless because casting a null pointer yields
  // null.
  ModelSMCR* back = static_cast<ModelSMCR*>(Restore(bytes));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->GetType(), 17u);
  EXPECT_EQ(back->GetBestSetting(), 11u);
  EXPECT_EQ(back->GetNumBestSettings(), 21u);
  EXPECT_FALSE(back->HasMember(kSmcrOffset));
  EXPECT_EQ(Archive(back->GetMember(kSmcrV)), Archive(m->GetMember(kSmcrV)));
  // Read whole from a file: unlinked, yet it writes itself again unchanged.
  EXPECT_FALSE(back->GetFromAlgResult());
  EXPECT_EQ(Archive(back), bytes);
  back->ShakeTag();
  NStringChar* text = new NStringChar(1, 1);
  EXPECT_FALSE(m->SetSubTagRef(m, 3 + kSmcrScoreBounds, text));
  EXPECT_EQ(testkit::TakeError(), kMsgWrongRecordType);
  // The refused record was not taken over, so it is released here.
  text->ShakeTag();
  m->ShakeTag();
  TagRef* made = CreateTagRefByType(kTypeModelSMCR);
  ASSERT_NE(made, nullptr);
  made->ShakeTag();
}

TEST_F(ModelSMCRTest, OptimalSolutionAndSourceNames) {
  ModelSMCR* m = new ModelSMCR("m");
  m->SetComponentTotal(4);
  m->SetNumSamples(9);
  // The printed fraction is (best - 1) / (of - 1), so 11 of 21 gives 10 / 20 = 0.50. With 1 of 1
  // that would be 0 / 0, and 0.00 is printed.
  struct Case {
    ULONG best, of;
    const char* line;
  } cases[] = {{11, 21, "Optimal solution: 0.50 (= 11 of 21)"},
               {1, 21, "Optimal solution: 0.00 (= 1 of 21)"},
               {21, 21, "Optimal solution: 1.00 (= 21 of 21)"},
               {1, 1, "Optimal solution: 0.00 (= 1 of 1)"}};
  for (const Case& c : cases) {
    m->SetBestSetting(c.best);
    m->SetNumBestSettings(c.of);
    std::string text = Info(m);
    // The component total, not the chosen setting, is the assumed number of sources.
    const std::string tail = std::string("Sample count: 9\r\n");
    EXPECT_NE(text.find(tail), std::string::npos);
    // Appending the character '\0' really adds a byte, which a string literal's own terminator
    // would not.
    const std::string end = std::string("Assumed # of Sources: 4\r\n") + c.line + '\0';
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << c.line;
  }
  // Sub-results are numbered from 1, so 4 is valid for a total of 4 and 0 is an error.
  EXPECT_STREQ(m->GetSubResultName(4), "4");
  EXPECT_EQ(m->GetSubResultName(0), nullptr);
  std::string source;
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "ModelSMCR::GetSubResultName");
  m->ShakeTag();
}

}  // namespace
