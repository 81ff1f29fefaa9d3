/*
 * Checks the numeric vector records: growth and fill, reads outside the extent, conversion between
 * element types, block sizes, subranges, overlays, copies and scans. Many tests view a record
 * through a pointer to another vector type; the accessors then convert from the record's actual
 * type, or declare an error where no conversion exists. Set grows a record to reach its index,
 * while a float Get outside it answers a missing value. Parents of subranges are tagged first, so
 * that they outlive their views.
 */
#include "shared/n_vector.h"

#include <cmath>

#include "shared/n_string.h"
#include "shared/n_vector_double.h"
#include "shared/n_vector_float.h"
#include "shared/n_vector_int.h"
#include "shared/record_messages.h"
#include "testing/declared_error_test.h"

namespace {

class NVectorTest : public testkit::DeclaredErrorTest {};

TEST_F(NVectorTest, SettingBeyondTheExtentGrowsWithTheFill) {
  NVectorFloat* v = new NVectorFloat(2);
  float fill = -1.5f;
  // The fill is given before the first growth, so it covers every element of the new 3 x 4 store
  // but the one being set.
  v->SetFillDefault(&fill);
  ASSERT_TRUE(v->Set(7.0f, 2, 3));
  EXPECT_EQ(v->DimensionSize(0), 3u);
  EXPECT_EQ(v->DimensionSize(1), 4u);
  for (ULONG i = 0; i < 3; ++i)
    for (ULONG j = 0; j < 4; ++j) EXPECT_EQ(v->Get(i, j), i == 2 && j == 3 ? 7.0f : fill) << i << j;
  v->ShakeTag();
}

TEST_F(NVectorTest, GrowingKeepsTheOldValuesAtTheirIndices) {
  NVectorInt* v = new NVectorInt(2, 2, 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) v->Set(10 * i + j, i, j);
  // A wider row shifts where elements lie in the store, so the old values have to be moved to keep
  // their indices; the added ones read 0.
  ASSERT_TRUE(v->Resize(3, 3));
  EXPECT_EQ(v->Get(0, 0), 0);
  EXPECT_EQ(v->Get(0, 1), 1);
  EXPECT_EQ(v->Get(1, 0), 10);
  EXPECT_EQ(v->Get(1, 1), 11);
  EXPECT_EQ(v->Get(2, 2), 0);
  v->ShakeTag();
}

TEST_F(NVectorTest, FloatGetOutsideTheStoreAnswersTheMissingValueAndDoesNotGrow) {
  NVectorFloat* v = new NVectorFloat(2, 2, 2);
  EXPECT_EQ(v->Get(5, 0), 1e38f);
  EXPECT_EQ(v->DimensionSize(0), 2u);
  EXPECT_EQ(v->NumElements(), 4u);
  v->ShakeTag();
}

TEST_F(NVectorTest, ConversionTable) {
  NVectorDouble* d = new NVectorDouble(1, 3);
  d->Set(1e300, 0);
  d->Set(-1e300, 1);
  d->Set(2.75, 2);
  NVectorFloat* asFloat = reinterpret_cast<NVectorFloat*>(d);
  // A double beyond the float range is held at plus or minus 1e38f, whose exact value is about
  // 9.99999968e37.
  EXPECT_DOUBLE_EQ(asFloat->Get(0), 9.999999680285692e37);
  EXPECT_DOUBLE_EQ(asFloat->Get(1), -9.999999680285692e37);
  EXPECT_EQ(asFloat->Get(2), 2.75f);
  EXPECT_TRUE(asFloat->Set(1.25f, 0));
  EXPECT_EQ(d->Get(0), 1.25);
  d->ShakeTag();

  NVectorInt* i = new NVectorInt(1, 2);
  i->Set(-7, 0);
  NVectorFloat* intAsFloat = reinterpret_cast<NVectorFloat*>(i);
  EXPECT_EQ(intAsFloat->Get(0), -7.0f);
  // Conversion to an integer drops the fraction toward zero: 3.9 becomes 3, and below -2.9 becomes
  // -2.
  EXPECT_TRUE(intAsFloat->Set(3.9f, 1));
  EXPECT_EQ(i->Get(1), 3);
  EXPECT_EQ(reinterpret_cast<NVectorDouble*>(i)->Get(0), -7.0);
  i->ShakeTag();

  NVectorFloat* f = new NVectorFloat(1, 1);
  f->Set(-2.9f, 0);
  EXPECT_EQ(reinterpret_cast<NVectorInt*>(f)->Get(0), -2);
  EXPECT_TRUE(reinterpret_cast<NVectorInt*>(f)->Set(5, 0));
  EXPECT_EQ(f->Get(0), 5.0f);
  f->Set(70000.7f, 0);
  // 70000.7 is first cut to 70000 and then wraps to 16 bits, 70000 - 65536 = 4464.
  EXPECT_EQ(reinterpret_cast<NVectorUShort*>(f)->Get(0), static_cast<uint16_t>(70000));
  f->ShakeTag();

  NVectorChar* c = new NVectorChar(1, 1);
  // A char vector has no float conversion, so the answer is 0 with an error, not the missing value
  // given for an index outside the store.
  EXPECT_EQ(reinterpret_cast<NVectorFloat*>(c)->Get(0), 0.0f);
  std::string source;
  EXPECT_EQ(testkit::NewestError(&source), kMsgWrongRecordType);
  EXPECT_EQ(source, "NVectorFloat::Get (unsigned long uIndex0, ...)");
  EXPECT_EQ(reinterpret_cast<NVectorInt*>(c)->Ref(0), nullptr);
  testkit::NewestError(&source);
  EXPECT_EQ(source, "NVectorInt::Ref (unsigned long uIndex0, ...)");
  c->ShakeTag();
}

TEST_F(NVectorTest, TextRecordConversions) {
  NStringChar* s = new NStringChar(1, 3);
  NVectorFloat* asFloat = reinterpret_cast<NVectorFloat*>(static_cast<NDimension*>(s));
  // A large value is written with an exponent and a moderate one without. Doubles keep more
  // digits, as the -12345678.25 below shows.
  ASSERT_TRUE(asFloat->Set(1234567.0f, 0));
  ASSERT_TRUE(asFloat->Set(12.5f, 1));
  EXPECT_STREQ(s->Ref(0), "1.234567e+06");
  EXPECT_STREQ(s->Ref(1), "12.500000");
  EXPECT_EQ(asFloat->Get(1), 12.5f);
  reinterpret_cast<NVectorDouble*>(asFloat)->Set(-12345678.25, 2);
  EXPECT_STREQ(s->Ref(2), "-1.23456782500000e+07");
  reinterpret_cast<NVectorInt*>(asFloat)->Set(-42, 2);
  EXPECT_EQ(reinterpret_cast<NVectorInt*>(asFloat)->Get(2), -42);
  s->ShakeTag();
}

TEST_F(NVectorTest, FlipSignLeavesTheSmallestInteger) {
  NVectorInt* v = new NVectorInt(1, 2);
  v->Set(INT32_MIN, 0);
  v->Set(4, 1);
  // The smallest 32-bit integer has no positive counterpart, so the flip is refused and the value
  // kept.
  EXPECT_FALSE(v->FlipSign(0));
  EXPECT_EQ(v->Get(0), INT32_MIN);
  EXPECT_TRUE(v->FlipSign(1));
  EXPECT_EQ(v->Get(1), -4);
  EXPECT_EQ(v->PositiveValueCount1D(), 0);
  v->ShakeTag();
}

TEST_F(NVectorTest, DataBlockSizes) {
  NVectorInt* v = new NVectorInt(2, 2, 3);
  ULONG held = v->Tag();
  EXPECT_EQ(v->NumberOfBlocks(v), 3u);
  EXPECT_EQ(v->SizeOfBlock(v, 0), 40u);
  // Block 2 is the data, 2 x 3 elements of 4 bytes.
  EXPECT_EQ(v->SizeOfBlock(v, 2), 24u);
  NVectorInt* sub = new NVectorInt(BYTE(2));
  // One start and stop pair per dimension, both ends included: rows 0 to 1 and columns 1 to 2.
  const ULONG pairs[] = {0, 1, 1, 2};
  ASSERT_TRUE(sub->SubsetInit(v, pairs));
  EXPECT_EQ(sub->SizeOfBlock(sub, 1), 16u);
  // A subrange leaves its data with the parent, so its data block shrinks to one byte.
  EXPECT_EQ(sub->SizeOfBlock(sub, 2), 1u);
  sub->ShakeTag();
  v->UnTag(held);
}

TEST_F(NVectorTest, ZeroDimensionsHoldAtMostOneElement) {
  NVectorDouble* v = new NVectorDouble(0);
  EXPECT_FALSE(v->Resize(2));
  // With no dimensions there is no index to pass, and asking for the element creates it.
  ASSERT_NE(v->Reference(nullptr), nullptr);
  EXPECT_EQ(v->NumElements(), 1u);
  v->ShakeTag();
}

TEST_F(NVectorTest, AResizeWhoseStorageWouldNotFitIsRefused) {
  NVectorDouble* v = new NVectorDouble(2, 2, 2);
  // At 8 bytes each that is 2^32 bytes, which would wrap to 0 in a 32-bit size. The refusal leaves
  // the old shape in place.
  EXPECT_FALSE(v->Resize(0x10000, 0x2000));  // 2^29 elements of 8 bytes
  EXPECT_EQ(testkit::NewestError(), kMsgShapeTooLarge);
  EXPECT_EQ(v->NumElements(), 4u);
  v->ShakeTag();
}

TEST_F(NVectorTest, SubrangeViewsItsParentsElements) {
  NVectorFloat* parent = new NVectorFloat(2, 3, 3);
  ULONG held = parent->Tag();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) parent->Set(static_cast<float>(10 * i + j), i, j);
  // Mode 2 makes a view of rows 1 to 2 and columns 1 to 9, the latter cut to the parent's last
  // column, 2. Element (0, 0) is therefore the parent's (1, 1), which holds 11.
  NVectorFloat* sub = new NVectorFloat(parent, 2, 1, 2, 1, 9);
  EXPECT_EQ(sub->Get(0, 0), 11.0f);
  EXPECT_EQ(sub->Get(1, 1), 22.0f);
  EXPECT_EQ(sub->Ref(2, 0), nullptr);  // a subrange cannot grow
  // Mode 1 copies the viewed elements into a record of its own, which has no parent; its (1, 0) is
  // the parent's (2, 1).
  NVectorFloat* copy = new NVectorFloat(sub, 1);
  EXPECT_EQ(copy->SubRangeParent(), nullptr);
  EXPECT_EQ(copy->Get(1, 0), 21.0f);
  float low, high;
  // The range covers the viewed elements, so the parent's 0 does not count.
  ASSERT_TRUE(sub->Range(low, high));
  EXPECT_EQ(low, 11.0f);
  EXPECT_EQ(high, 22.0f);
  copy->ShakeTag();
  sub->ShakeTag();
  parent->UnTag(held);
}

TEST_F(NVectorTest, OverlayAndSwap) {
  NVectorInt* into = new NVectorInt(2, 1, 1);
  NVectorInt* part = new NVectorInt(2, 2, 2);
  part->Set(5, 1, 1);
  // The offsets add to the part's extents, giving 1 + 2 = 3 by 2 + 2 = 4, and the part's (1, 1)
  // lands on (2, 3).
  ASSERT_TRUE(into->Overlay(part, 1, 2));
  EXPECT_EQ(into->DimensionSize(0), 3u);
  EXPECT_EQ(into->DimensionSize(1), 4u);
  EXPECT_EQ(into->Get(2, 3), 5);
  ASSERT_TRUE(into->Swap(2, 3, 0, 0));
  EXPECT_EQ(into->Get(0, 0), 5);
  // Swap does not grow the record: row 3 is past the last one and is refused.
  EXPECT_FALSE(into->Swap(3, 0, 0, 0));
  EXPECT_EQ(testkit::NewestError(), kMsgIndexOutsideExtent);
  NVectorFloat* other = new NVectorFloat(2, 1, 1);
  EXPECT_FALSE(into->Overlay(other, 0, 0));
  EXPECT_EQ(testkit::NewestError(), kMsgOverlayWrongType);
  other->ShakeTag();
  part->ShakeTag();
  into->ShakeTag();
}

TEST_F(NVectorTest, FloatCopyModesAndTypes) {
  NVectorFloat* v = new NVectorFloat(1, 2);
  // A failed constructor still leaves an object behind, which has to be released like the others.
  NVectorFloat* bad = new NVectorFloat(v, 3);
  EXPECT_EQ(testkit::NewestError(), kMsgBadCopyMode);
  NVectorFloat* wrong = new NVectorFloat(reinterpret_cast<NVectorFloat*>(new NVectorInt(1, 1)), 1);
  std::string source;
  EXPECT_EQ(testkit::NewestError(&source), kMsgWrongRecordType);
  EXPECT_EQ(source, "NVectorFloat::NVectorFloat (NVectorFloat *, unsigned long, ...)");
  NVectorInt* notInt = new NVectorInt(reinterpret_cast<NVectorInt*>(v));
  // An integer copy of a float record is left with type 0.
  EXPECT_EQ(notInt->GetType(), 0u);
  notInt->ShakeTag();
  wrong->ShakeTag();
  bad->ShakeTag();
  v->ShakeTag();
}

TEST_F(NVectorTest, FloatScans) {
  NVectorFloat* v = new NVectorFloat(2, 2, 2);
  v->Set(NAN, 0, 1);
  v->Set(3.0f, 1, 0);
  EXPECT_TRUE(v->ReplaceNANs(9.0f));
  // The second pass finds no NaN left, so it reports no change.
  EXPECT_FALSE(v->ReplaceNANs(9.0f));
  EXPECT_TRUE(v->Contains(3.05f, 0.1f));
  EXPECT_EQ(v->MembersMatching(0.0f, 0.0f), 2u);
  // Fixes dimension 0 at 1 and leaves dimension 1 free, so only the row holding the 3 is searched.
  EXPECT_TRUE(v->SubsetContains(3.0f, 0.0f, 1, kNoFixedIndex));
  EXPECT_FALSE(v->SubsetContains(3.0f, 0.0f, 0, kNoFixedIndex));
  ASSERT_TRUE(v->Begin());
  // The traversal stops on the match, so its index gives the place: (0, 1), where the NaN was
  // replaced by 9.
  float* hit = v->RefMatchInTraversal(9.0f, 0.0f);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(v->TraversalIndex(1), 1u);
  v->End();
  v->ShakeTag();
}

}  // namespace
