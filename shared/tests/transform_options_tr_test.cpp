/*
 * Exercises the transform options record through its setters, comparison, log texts, member slots,
 * copying and streamed form. The usual path is to build a record holding a chosen method list,
 * change a few settings, and check what the record reports or the bytes it writes. The streaming
 * tests archive a sound record, overwrite words at fixed offsets, and restore the result to see
 * what the reader accepts, mends or refuses. Records are let go with ShakeTag, or with UnTag(1)
 * where the test tagged them first.
 */
#include "shared/transform_options_tr.h"

#include <functional>

#include "platform/kernel/heap.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/tests/record_bytes.h"
#include "testing/declared_error_test.h"
#include "velmar/memory/heap_manager.h"

namespace {

class TransformOptionsTRTest : public testkit::DeclaredErrorTest {};

// Offsets in the streamer's framing: type, block count, then each block's size and bytes.
constexpr size_t kBlock0Size = 8, kVersionAt = 12, kCountAt = 20, kBlock1At = 28, kBlock2SizeAt = 112;

// The methods land in the list from entry 1 on, so {3, 1} gives a count of 2 with entry 1 = 3 and
// entry 2 = 1. The setter's result is not checked here, so keep lists short: a count of 21 is
// refused and would leave the list empty. The caller must let the record go.
TransformOptionsTR* Selected(std::initializer_list<ULONG> methods) {
  TransformOptionsTR* r = new TransformOptionsTR;
  std::vector<ULONG> list(methods);
  r->SetUsedMethods(static_cast<ULONG>(list.size()), list.data());
  return r;
}

TEST_F(TransformOptionsTRTest, ComparisonCoversTheSettingsButNotMembersFormatOrWhittaker) {
  TransformOptionsTR* a = new TransformOptionsTR;
  TransformOptionsTR* b = new TransformOptionsTR;
  // Only one of the two records has a member, and both lists are empty, so they still compare
  // equal.
  a->MemberShare(0, new NVectorFloat(1, 3));
  EXPECT_TRUE(a->Compare(*b));

  // Each change is first made to one record of a pair; the flag is what Compare must then return.
  // A row with true is a setting that Compare ignores.
  std::vector<std::pair<std::function<void(TransformOptionsTR&)>, bool>> cases = {
      {[](TransformOptionsTR& r) { r.SetDerivative(9); }, false},
      {[](TransformOptionsTR& r) { r.SetSubValue(0.5f); }, false},
      {[](TransformOptionsTR& r) { r.SetMultSmpIdx(4); }, false},
      {[](TransformOptionsTR& r) { r.SetAlignSmp(3); }, false},
      {[](TransformOptionsTR& r) { r.m_uArray[0] = 7; }, false},  // entry 0 is compared too
      {[](TransformOptionsTR& r) { r.SetWhittakerLam(3.0f); }, true},
      {[](TransformOptionsTR& r) { r.SetFormat(32765); }, true},
      {[](TransformOptionsTR& r) { r.MemberShare(3, new NMark(1, 1, 4)); }, true},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The list is 3 and 1 for every row, so settings of methods outside it count as well: the
    // align sample belongs to method 13, yet changing it makes the records differ.
    TransformOptionsTR* x = Selected({3, 1});
    TransformOptionsTR* y = Selected({3, 1});
    cases[i].first(*x);
    EXPECT_EQ(x->Compare(*y), cases[i].second) << "case " << i;
    cases[i].first(*y);  // settings that differ only while the list is empty are not compared
    x->SetArrayIdx(0);
    y->SetArrayIdx(0);
    EXPECT_TRUE(x->Compare(*y));
    x->ShakeTag();
    y->ShakeTag();
  }
  // One chosen method against none is already a difference.
  TransformOptionsTR* one = Selected({1});
  EXPECT_FALSE(one->Compare(*a));
  one->ShakeTag();
  a->ShakeTag();
  b->ShakeTag();
}

TEST_F(TransformOptionsTRTest, MethodLogTexts) {
  struct Case {
    ULONG method;
    std::function<void(TransformOptionsTR&)> set;
    const char* text;
  };
  // Rows that use this show the record's defaults, such as 100 for Normalize or a window of 5.
  auto none = [](TransformOptionsTR&) {};
  std::vector<Case> cases = {
      {1, [](TransformOptionsTR& r) { r.SetDerivative(15); }, "1st Derivative(15)"},
      {2, [](TransformOptionsTR& r) { r.SetDerivative(3); }, "2nd Derivative(3)"},
      {3, [](TransformOptionsTR& r) { r.SetSmooth(7); }, "Smooth(7)"},
      {4, none, "Log10"},
      {5, [](TransformOptionsTR& r) { r.SetMultiplyVal(2.5f); }, "Multiply [By Value](2.500000)"},
      {5, [](TransformOptionsTR& r) { r.SetMultiplyVal(20000.0f); }, "Multiply [By Value](2.000000e+04)"},
      {5, [](TransformOptionsTR& r) { r.SetMultChoice(1), r.SetMultSmpIdx(3); }, "Multiply [By Sample](3)"},
      {6, none, "Normalize(100.000000)"},
      {7, none, "Subtract Value(0.000000)"},
      {7, [](TransformOptionsTR& r) { r.SetSubButton1(false), r.SetSubVar(4); }, "Subtract Variable(4)"},
      {8, none, "MSC"},
      {8, [](TransformOptionsTR& r) { r.SetMSCSmpMaskFlag(true), r.SetMSCMaskSmp(2); }, "MSC (row mask = 2)"},
      {9, none, "Divide By [Sample range]"},
      {9, [](TransformOptionsTR& r) { r.SetDivChoice(4), r.SetDivVar(7); }, "Divide By [Value at variable](7)"},
      {9, [](TransformOptionsTR& r) { r.SetDivChoice(5), r.SetDivSmp(2); }, "Divide By [Sample vector](2)"},
      {9, [](TransformOptionsTR& r) { r.SetDivChoice(0), r.SetDivSmpMaskFlag(true), r.SetDivMaskSmp(3); },
       "Divide By [Sample 1-norm](row mask = 3)"},
      {10, none, "Baseline Correct [Linear fit]"},
      {10, [](TransformOptionsTR& r) { r.SetBLChoice(0), r.SetBLSmpToSub(6); }, "Baseline Correct [Subtract sample](6)"},
      {10, [](TransformOptionsTR& r) { r.SetBLChoice(3), r.SetBLSmpMaskFlag(true); },
       "Baseline Correct [Cubic fit](row mask = 1)"},
      {11, none, "SNV"},
      {12, none, "Was Cal Transfer; now reserved (window = 5)"},
      {13, [](TransformOptionsTR& r) { r.SetAlignSmp(2); }, "Aligned to 2 (window = 5)"},
      {14, none, "Whittaker Lambda(1.000000e+05) P(0.010000)"},
      {14, [](TransformOptionsTR& r) { r.SetWhittakerLam(50.0f); }, "Whittaker Lambda(50.000000) P(0.010000)"},
      {15, none, ""},
  };
  // A fresh record for each row keeps one row's settings out of the next row's text.
  for (const Case& c : cases) {
    TransformOptionsTR* r = new TransformOptionsTR;
    c.set(*r);
    // MethodLogText is given no length, so the buffer must have the size the class declares.
    char text[TransformOptionsTR::kLogTextSize];
    r->MethodLogText(c.method, text);
    EXPECT_STREQ(text, c.text);
    r->ShakeTag();
  }

  // The lines follow the order of the list, not the method numbers: 9 comes before 1. Each is the
  // method's own text with three spaces in front.
  TransformOptionsTR* r = Selected({9, 1});
  r->SetDivChoice(4);
  r->SetDivVar(7);
  r->SetDerivative(15);
  NStringChar* lines = r->GenLogText();
  ASSERT_NE(lines, nullptr);
  lines->Tag();
  EXPECT_EQ(lines->DimensionSize(0), 2u);
  EXPECT_STREQ(lines->Ref(0), "   Divide By [Value at variable](7)");
  EXPECT_STREQ(lines->Ref(1), "   1st Derivative(15)");
  lines->UnTag(1);
  // With no methods the result is null, not a block of zero lines, so callers must check before
  // using it.
  r->SetArrayIdx(0);
  EXPECT_EQ(r->GenLogText(), nullptr);
  r->ShakeTag();
}

TEST_F(TransformOptionsTRTest, MembersByRoleAndSlotType) {
  TransformOptionsTR* r = Selected({13});
  r->Tag();
  NVectorFloat* anchor = new NVectorFloat(1, 6);
  EXPECT_TRUE(r->MemberShare(kXfmRoleAlignAnchor, anchor));
  // An anchor alone is not enough for a count. With method 13 chosen the count is the anchor's
  // length, 6; once the list is emptied it is 0.
  EXPECT_EQ(r->GetSubTagRef(r, 6), anchor);
  EXPECT_EQ(r->AlignAnchorCount(), 6u);
  r->SetArrayIdx(0);
  EXPECT_EQ(r->AlignAnchorCount(), 0u);

  NVectorFloat* shared = new NVectorFloat(1, 2);
  // The number given to MemberShare is not the sub-record slot. What is shared under 13 is read
  // back under 7, and 6 is refused here although sub-record slot 6 holds the anchor.
  EXPECT_TRUE(r->MemberShare(13, shared));
  EXPECT_EQ(r->MemberRef(7), shared);
  EXPECT_FALSE(r->MemberShare(6, shared));
  EXPECT_EQ(r->MemberRef(6), nullptr);
  EXPECT_FALSE(r->MemberShare(1, shared));  // slots 1-3 hold masks

  NMark* mark = new NMark(1, 1, 3);
  // The test's own tag keeps the mark alive through the refused call, so the same mark can be
  // offered again to slot 2, which does take one.
  mark->Tag();
  EXPECT_FALSE(r->SetSubTagRef(r, 0, mark));
  EXPECT_EQ(testkit::NewestError(), kMsgWrongRecordType);
  EXPECT_TRUE(r->SetSubTagRef(r, 2, mark));
  mark->UnTag(1);  // the record's tag keeps it

  // Copying duplicates the members instead of sharing them: the copy's slots 2 and 7 hold records
  // of their own, and the copy outlives the source below.
  TransformOptionsTR* copy = new TransformOptionsTR(r);
  ASSERT_NE(copy->GetSubTagRef(copy, 2), nullptr);
  EXPECT_NE(copy->GetSubTagRef(copy, 2), mark);
  EXPECT_EQ(copy->GetSubTagRef(copy, 2)->GetType(), kTypeNMark);
  EXPECT_NE(copy->GetSubTagRef(copy, 7), shared);
  r->UnTag(1);
  copy->ShakeTag();
}

TEST_F(TransformOptionsTRTest, CopyKeepsTheDefaultWhittakerParameters) {
  TransformOptionsTR* r = Selected({14, 5});
  // Both values are moved off their defaults, so the copy's 100000 and 0.01 can only be the
  // defaults and not carried over. Compare ignores these two, so it reports the copy as equal even
  // with method 14 in the list; it cannot be used to notice the difference.
  r->SetWhittakerLam(7.0f);
  r->SetWhittakerP(0.5f);
  r->SetMultSmpIdx(9);
  TransformOptionsTR* copy = new TransformOptionsTR(r);
  EXPECT_TRUE(copy->Compare(*r));
  EXPECT_EQ(copy->GetMultSmp(), 9u);
  EXPECT_EQ(copy->GetWhittakerLam(), 100000.0f);
  EXPECT_EQ(copy->GetWhittakerP(), 0.01f);
  r->ShakeTag();
  copy->ShakeTag();
}

TEST_F(TransformOptionsTRTest, BlockTwoLayout) {
  TransformOptionsTR* r = Selected({9});
  // Most fields get a value of their own, so that a byte found at an offset identifies the field
  // that wrote it.
  r->SetDerivative(0x11);
  r->SetDivSmp(0x22);
  r->SetDivChoice(5);
  r->SetBLChoice(2);
  r->SetMSCSmpMaskFlag(true);
  r->SetMultChoice(1);
  r->MemberShare(9, new NVectorFloat(1, 1));
  r->MemberShare(11, new NVectorFloat(1, 1));
  Bytes b = BlockBytes(r, 2);
  ASSERT_EQ(b.size(), 116u);
  EXPECT_EQ(b[0], 0x11);
  // Values are stored low byte first: 1.0f is 0x3F800000, so bytes 8 to 11 read 00 00 80 3F.
  EXPECT_EQ(b[8], 0x00);
  EXPECT_EQ(b[10], 0x80);
  EXPECT_EQ(b[11], 0x3F);  // MultiplyVal 1.0f
  EXPECT_EQ(b[56], 0x22);
  const Bytes bytes = {5, 2, 1, 0, 0, 0, 1};
  // Here the fields shrink to single bytes, beginning with the division choice 5 and the baseline
  // choice 2. These seven bytes push the slot words that follow to the odd offset 67, so they are
  // not aligned.
  EXPECT_EQ(Bytes(b.begin() + 60, b.begin() + 67), bytes);
  // Ten words, one for each of slots 0 to 9, fill bytes 67 to 106. A word is 1 where the slot has
  // a member.
  for (int slot = 0; slot < 10; ++slot) EXPECT_EQ(b[67 + 4 * slot], slot == 9 ? 1 : 0) << slot;
  EXPECT_EQ(b[107], 1);  // multiply choice
  EXPECT_EQ(b[108], 0);  // slot 10
  EXPECT_EQ(b[112], 1);  // slot 11
  // Three words: version 8, format 0x7FF9 and a method count of 1. Block 1 is 84 bytes, which is
  // 21 words: the unused entry 0 and twenty places for methods.
  EXPECT_EQ(BlockBytes(r, 0), (Bytes{8, 0, 0, 0, 0xF9, 0x7F, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(BlockBytes(r, 1).size(), 84u);
  r->ShakeTag();
}

TEST_F(TransformOptionsTRTest, EachVersionReadsItsOwnBlocksAndMembers) {
  // Block 2 grows only at its end. Up to version 4 it stops after the word for slot 9, at 107
  // bytes; version 5 adds the multiply choice byte and the word for slot 10, 107 + 1 + 4 = 112;
  // version 6 adds the word for slot 11, 116.
  struct Case {
    ULONG version, block2, subRecords;
  } cases[] = {{3, 107, 10}, {4, 107, 10}, {5, 112, 11}, {6, 116, 12}, {8, 116, 12}};
  for (const Case& c : cases) {
    TransformOptionsTR* r = Selected({10, 5, 8});
    r->SetMultChoice(1);
    r->SetBLChoice(0);
    r->SetDivChoice(6);
    r->MemberShare(2, new NMark(3, 1, 4));
    r->MemberShare(10, new NVectorFloat(1, 2));
    r->MemberShare(11, new NVectorFloat(1, 3));
    // The writer follows the record's own version, so lowering it here yields the older layout.
    // What that layout has no place for is lost: the multiply choice reads back as 0 before
    // version 5, as do members 10 and 11 as null before 5 and 6.
    r->m_uVersion = c.version;
    Bytes bytes = Archive(r);
    // Reading one byte is enough, as the sizes stay below 256. The word is at 112 because block 1
    // starts at 28 and is 84 bytes long.
    EXPECT_EQ(bytes[kBlock2SizeAt], c.block2);
    TransformOptionsTR* back = static_cast<TransformOptionsTR*>(Restore(bytes));
    ASSERT_NE(back, nullptr) << c.version;
    back->Tag();
    EXPECT_EQ(back->m_uVersion, c.version);
    EXPECT_EQ(back->NumberOfSubTagRefs(back), c.subRecords);
    EXPECT_EQ(back->GetDivChoice(), 6u);
    EXPECT_EQ(back->GetBLChoice(), 0u);
    EXPECT_EQ(back->GetMultChoice(), c.version >= 5 ? 1u : 0u);
    EXPECT_NE(back->GetSubTagRef(back, 2), nullptr);
    EXPECT_EQ(back->GetSubTagRef(back, 10) != nullptr, c.version >= 5);
    EXPECT_EQ(back->GetSubTagRef(back, 11) != nullptr, c.version >= 6);
    // The version read is kept and not raised to the current one, so writing again gives the same
    // bytes.
    EXPECT_EQ(Archive(back), bytes);
    back->UnTag(1);
    r->ShakeTag();
  }
}

TEST_F(TransformOptionsTRTest, BlocksThatCannotBeTrueAreRefusedOrMended) {
  TransformOptionsTR* r = Selected({3, 1, 2});
  Bytes good = Archive(r);
  r->ShakeTag();

  // The list has room for 20 methods, so 21 is the first count that would run past it.
  for (ULONG count : {21u, 50u, 0xFFFFFFFFu}) {
    Bytes bad = good;
    PutWord(bad, kCountAt, count);
    EXPECT_EQ(Restore(bad), nullptr) << count;
  }
  Bytes version0 = good;
  PutWord(version0, kVersionAt, 0);
  EXPECT_EQ(Restore(version0), nullptr);

  // Block 0 cut to 4 bytes: the version alone.
  Bytes shortBlock0(good.begin(), good.begin() + kVersionAt + 4);
  PutWord(shortBlock0, kBlock0Size, 4);
  // Copying resumes at offset 24, the size word of block 1, so block 0 is the only thing wrong
  // with the stream.
  shortBlock0.insert(shortBlock0.end(), good.begin() + kCountAt + 4, good.end());
  EXPECT_EQ(Restore(shortBlock0), nullptr);

  // Method numbers no table knows are dropped; the rest keep their order.
  Bytes strange = good;
  // Entry n is at 28 + 4n. The list becomes 3, 99, 0, 9 with a count of 4; closing the gaps leaves
  // 3, 9 and a count of 2, and the place after them reads 0.
  PutWord(strange, kBlock1At + 4 * 2, 99);
  PutWord(strange, kBlock1At + 4 * 3, 0);
  PutWord(strange, kCountAt, 4);
  PutWord(strange, kBlock1At + 4 * 4, 9);
  TransformOptionsTR* back = static_cast<TransformOptionsTR*>(Restore(strange));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetArrayIdx(), 2u);
  EXPECT_EQ(back->GetArray(1), 3u);
  EXPECT_EQ(back->GetArray(2), 9u);
  EXPECT_EQ(back->GetArray(3), 0u);
  back->ShakeTag();
}

TEST_F(TransformOptionsTRTest, DroppedMethodNumbersAreDeclaredWithTheirCount) {
  TransformOptionsTR* r = Selected({3, 1, 2});
  Bytes good = Archive(r);
  r->ShakeTag();
  TransformOptionsTR* clean = static_cast<TransformOptionsTR*>(Restore(good));
  ASSERT_NE(clean, nullptr);
  EXPECT_EQ(err_IsError(), nullptr) << "a sound list reads without a word";
  clean->ShakeTag();

  // The list becomes 3, 99, 0, 15, 14. Only 3 and 14 are kept, which shows that 14 is the highest
  // number accepted of those tried.
  Bytes strange = good;
  PutWord(strange, kCountAt, 5);
  PutWord(strange, kBlock1At + 4 * 2, 99);
  PutWord(strange, kBlock1At + 4 * 3, 0);
  PutWord(strange, kBlock1At + 4 * 4, 15);
  PutWord(strange, kBlock1At + 4 * 5, 14);
  TransformOptionsTR* back = static_cast<TransformOptionsTR*>(Restore(strange));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetArrayIdx(), 2u);
  // The read succeeds, yet err_IsError is not null: it reports warnings too, so a caller must look
  // at the severity before treating this as a failure.
  void* warning = err_IsError();
  ULONG severity = 0, count = 0;
  void* dropped = nullptr;
  ASSERT_TRUE(err_GetSeverity(warning, severity));
  EXPECT_EQ(severity, ERR_WARNING);
  EXPECT_EQ(testkit::NewestError(), kMsgMethodsDropped);
  ASSERT_TRUE(err_GetNumParams(warning, count));
  ASSERT_EQ(count, 1u);
  ASSERT_TRUE(err_GetParam(warning, 0, dropped));
  EXPECT_EQ(*static_cast<unsigned*>(dropped), 3u) << "99, 0 and 15";
  back->ShakeTag();
}

TEST_F(TransformOptionsTRTest, SettersKeepToTheList) {
  TransformOptionsTR* p = new TransformOptionsTR;
  TransformOptionsTR& r = *p;
  EXPECT_FALSE(r.SetArrayIdx(21));
  EXPECT_FALSE(r.SetArray(21, 1));
  // Entry 0 is outside the list and this setter refuses it, though Compare does look at it.
  EXPECT_FALSE(r.SetArray(0, 1));
  const ULONG many[21] = {1};
  EXPECT_FALSE(r.SetUsedMethods(21, many));
  EXPECT_EQ(r.GetArrayIdx(), 0u);
  EXPECT_EQ(r.GetUsedMethods(), nullptr);
  EXPECT_FALSE(r.AnyMethodUsed());
  const ULONG two[] = {4, 11};
  ASSERT_TRUE(r.SetUsedMethods(2, two));
  EXPECT_TRUE(r.AnyMethodUsed());
  // The caller gets a block of its own and must free it with i_free. It counts from 0, so used[0]
  // is entry 1 of the list; with an empty list there is no block, only null.
  ULONG* used = r.GetUsedMethods();
  ASSERT_NE(used, nullptr);
  EXPECT_EQ(used[0], 4u);
  EXPECT_EQ(used[1], 11u);
  i_free(used);
  // The order is the baseline choice itself: 2 gives 2, and 0, which subtracts a sample, gives 0.
  r.SetBLChoice(2);
  EXPECT_EQ(r.GetBLPolyOrder(), 2u);
  r.SetBLChoice(0);
  EXPECT_EQ(r.GetBLPolyOrder(), 0u);
  p->ShakeTag();
}

// The destructor keeps the tag bitmap by locking the next free; a record that never had a
// bitmap must not leave that lock for an unrelated free.
TEST_F(TransformOptionsTRTest, DestructionLeavesNoFreeLockBehind) {
  delete new TransformOptionsTR;
  ULONG* block = static_cast<ULONG*>(TagRef::TagRefMalloc(16));
  ASSERT_NE(block, nullptr);
  TagRef::TagRefFree(block);
  // The heap's block starts kBlockHeaderBytes before the pointer handed out. A size of -1 is
  // HeapSize's failure value and shows the block is really gone; a lock left over from the
  // record's destruction would have held back this free.
  EXPECT_EQ(HeapSize(i_heap_table()[kHeapTagRef], 0, reinterpret_cast<char*>(block) - kBlockHeaderBytes),
            static_cast<SIZE_T>(-1));
}

}  // namespace
