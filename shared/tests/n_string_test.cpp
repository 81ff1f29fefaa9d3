/*
 * Checks the string records, narrow and wide: their stored block, growth, swapping, searching and
 * overlaying, and the string interface applied to numeric records. Ref gives a pointer into the
 * record, whereas Gen makes a copy that the caller frees with i_free. Calls made through a cast
 * pointer go by the record's actual type.
 */
#include "shared/n_string.h"

#include "shared/n_vector_float.h"
#include "shared/n_vector_integer.h"
#include "shared/record_messages.h"
#include "shared/tests/record_bytes.h"
#include "testing/declared_error_test.h"
#include "testing/scratch_log.h"
#include "velmar/memory/heap_manager.h"

namespace {

class NStringTest : public testkit::DeclaredErrorTest {};

TEST_F(NStringTest, BlockTwoHoldsTerminatedStringsAndRestoresEmptySlots) {
  NStringChar* s = new NStringChar(1, 3);
  s->Set("a", 0);
  s->Set("bc", 2);
  // Two bytes for "a", one for the empty slot and three for "bc". The lone zero comes back as a
  // null slot.
  EXPECT_EQ(s->SizeOfBlock(s, 2), 6u);
  EXPECT_EQ(BlockBytes(s, 2), (Bytes{'a', 0, 0, 'b', 'c', 0}));
  NStringChar* back = static_cast<NStringChar*>(Restore(Archive(s)));
  ASSERT_NE(back, nullptr);
  EXPECT_STREQ(back->Ref(0), "a");
  EXPECT_EQ(back->Ref(1), nullptr);
  EXPECT_STREQ(back->Ref(2), "bc");
  back->ShakeTag();
  s->ShakeTag();
}

TEST_F(NStringTest, GrowthSwapAndGenerate) {
  // The cast makes 2 a number of dimensions; no extent is set until the first Set grows the record
  // to 2 x 3.
  NStringChar* s = new NStringChar(BYTE(2));
  ASSERT_TRUE(s->Set("x", 1, 2));
  EXPECT_EQ(s->NumElements(), 6u);
  ASSERT_TRUE(s->Resize(3, 2));  // column 2 falls away, its string freed
  EXPECT_EQ(s->Ref(1, 2), nullptr);
  s->Set("left", 0, 0);
  s->Set("right", 2, 1);
  ASSERT_TRUE(s->Swap(0, 0, 2, 1));
  EXPECT_STREQ(s->Ref(0, 0), "right");
  EXPECT_FALSE(s->Swap(0, 0, 3, 0));
  std::string source;
  testkit::NewestError(&source);
  EXPECT_EQ(source, "NString::Swap B (unsigned long uIndexA0, ...)");
  char* copy = s->Gen(2, 1);
  EXPECT_STREQ(copy, "left");
  i_free(copy);
  EXPECT_EQ(s->MaxStrLen(), 5u);
  // Find works within an open traversal and leaves it standing on the match; after End the same
  // search fails.
  ASSERT_TRUE(s->Begin());
  EXPECT_TRUE(s->Find("left"));
  EXPECT_EQ(s->TraversalIndex(0), 2u);
  s->End();
  EXPECT_FALSE(s->Find("left"));
  s->ShakeTag();
}

TEST_F(NStringTest, OverlayGapsKeepsFilledSlots) {
  NStringChar* into = new NStringChar(1, 2);
  into->Set("kept", 0);
  NStringChar* other = new NStringChar(1, 3);
  other->Set("new0", 0);
  other->Set("new1", 1);
  ASSERT_TRUE(into->OverlayGaps(other, 0));
  EXPECT_STREQ(into->Ref(0), "kept");
  EXPECT_STREQ(into->Ref(1), "new1");
  // The record grows to the other's three slots although the third holds nothing.
  EXPECT_EQ(into->NumElements(), 3u);
  other->ShakeTag();
  into->ShakeTag();
}

TEST_F(NStringTest, NumericRecordsThroughTheStringInterface) {
  NVectorChar* c = new NVectorChar(1, 1);
  // The pointer is only viewed as a string record; Set still sees a char vector and stores the
  // number, here 300 cut to 8 bits, which is 44.
  auto* asText = reinterpret_cast<NStringChar*>(static_cast<NDimension*>(c));
  ASSERT_TRUE(asText->Set("300", 0));
  EXPECT_EQ(c->Get(0), static_cast<int8_t>(300 & 0xFF));
  EXPECT_FALSE(asText->Set("1", 4));
  std::string source;
  testkit::NewestError(&source);
  EXPECT_EQ(source, "NStringChar::Set (char * pVal, ...)");
  c->ShakeTag();

  NVectorFloat* f = new NVectorFloat(1, 1);
  f->Set(2.5f, 0);
  auto* floatText = reinterpret_cast<NStringChar*>(static_cast<NDimension*>(f));
  char* text = floatText->Gen(0);
  EXPECT_STREQ(text, "2.500000");
  i_free(text);
  char small[10], enough[20];
  // "2.500000" takes 9 bytes with its zero, yet 10 are refused, so Rep asks for more room than
  // this text fills.
  EXPECT_EQ(floatText->Rep(small, sizeof small, 0), nullptr);
  EXPECT_STREQ(floatText->Rep(enough, sizeof enough, 0), "2.500000");
  f->ShakeTag();
}

TEST_F(NStringTest, BogusTransformRecordIsReportedInTheLogFolder) {
  testkit::ScratchLog log;
  NStringChar* s = new NStringChar(1, 1);
  // The type is changed by hand to provoke the report, and put back before ShakeTag so that the
  // record is released as the string record it is.
  s->m_uType = kTypeTransformOptionsTR;
  EXPECT_EQ(s->Ref(0), nullptr);
  EXPECT_EQ(testkit::ReadWhole(log.File("BogusTR.txt")), "Unreleased Tags:\r\nm_uRefCount =0\r\nNever tagged\r\n");
  EXPECT_EQ(testkit::NewestError(), kMsgWrongRecordType);
  s->m_uType = kTypeNStringChar;
  s->ShakeTag();
}

TEST_F(NStringTest, WideStrings) {
  NStringWChar* w = new NStringWChar(1, 2);
  ASSERT_TRUE(w->Set(u"ab", 1));
  // The empty slot is one 2-byte zero, and "ab" takes three 2-byte units with its terminator.
  EXPECT_EQ(BlockBytes(w, 2), (Bytes{0, 0, 'a', 0, 'b', 0, 0, 0}));
  NStringWChar* copy = new NStringWChar(w);
  // Wrapped in a string so that the characters are compared, not the pointers.
  EXPECT_EQ(std::u16string(copy->Ref(1)), u"ab");
  copy->ShakeTag();
  w->ShakeTag();
}

}  // namespace
