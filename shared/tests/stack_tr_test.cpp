/*
 * Checks a stack that holds a tag on each record pushed and keeps the last popped record alive for
 * its caller. Probe records count their deletions, which shows when the stack lets go: at the next
 * Pop, at Clear or when the stack itself is deleted.
 */
#include "shared/stack_tr.h"

#include "shared/n_mark.h"
#include "shared/tests/record_probe.h"
#include "testing/declared_error_test.h"

namespace {

class StackTRTest : public testkit::DeclaredErrorTest {
 protected:
  void SetUp() override {
    testkit::DeclaredErrorTest::SetUp();
    DeletedRecords() = 0;
  }
};

TEST_F(StackTRTest, ItemsCountFromTheTop) {
  StackTR* s = new StackTR;
  TagRef* r[3] = {ProbeRecord(), ProbeRecord(), ProbeRecord()};
  EXPECT_FALSE(s->Push(nullptr));
  for (TagRef* x : r) ASSERT_TRUE(s->Push(x));
  EXPECT_EQ(s->Count(), 3u);
  EXPECT_EQ(s->Item(0), r[2]);
  EXPECT_EQ(s->Item(1), r[1]);
  EXPECT_EQ(s->Item(2), r[0]);
  // -1 names the bottom record; -2 is already out of range.
  EXPECT_EQ(s->Item(-1), r[0]);
  EXPECT_EQ(s->Item(3), nullptr);
  EXPECT_EQ(s->Item(-2), nullptr);
  EXPECT_EQ(s->Pop(), r[2]);
  EXPECT_EQ(s->Pop(), r[1]);
  EXPECT_EQ(s->Pop(), r[0]);
  // Popping the empty stack returns null but still releases r[0], so all three are deleted before
  // the stack is.
  EXPECT_EQ(s->Pop(), nullptr);
  EXPECT_EQ(s->Count(), 0u);
  EXPECT_EQ(DeletedRecords(), 3);
  s->ShakeTag();
}

TEST_F(StackTRTest, PoppedRecordLivesUntilTheNextPopOrClear) {
  StackTR* s = new StackTR;
  TagRef* a = ProbeRecord();
  TagRef* b = ProbeRecord();
  s->Push(a);
  s->Push(b);
  EXPECT_EQ(s->Pop(), b);
  EXPECT_EQ(DeletedRecords(), 0);
  EXPECT_EQ(LiveTags(b), 1u);  // still the stack's
  // This Pop releases b, so b must not be used from here on unless the caller has tagged it.
  EXPECT_EQ(s->Pop(), a);
  EXPECT_EQ(DeletedRecords(), 1);
  s->Clear();
  EXPECT_EQ(DeletedRecords(), 2);

  s->Push(ProbeRecord());
  s->Push(ProbeRecord());
  s->Clear();
  EXPECT_EQ(DeletedRecords(), 4);
  EXPECT_EQ(s->Count(), 0u);
  s->ShakeTag();
}

TEST_F(StackTRTest, AcceptedTypeRefusesOthers) {
  StackTR* s = new StackTR;
  s->m_uAcceptedType = kTypeNMark;
  TagRef* plain = ProbeRecord();
  NMark* mark = new NMark(BYTE(1));
  // A refused record gets no tag from the stack, so the test has to give it up itself.
  EXPECT_FALSE(s->Push(plain));
  EXPECT_TRUE(s->Push(mark));
  EXPECT_EQ(s->Count(), 1u);
  plain->ShakeTag();
  s->ShakeTag();
}

// A stack deleted with records on it gives back exactly its own tags; holders keep theirs.
TEST_F(StackTRTest, DeletingTheStackGivesBackItsTags) {
  StackTR* s = new StackTR;
  TagRef* kept = ProbeRecord();
  ULONG mine = kept->Tag();
  s->Push(kept);
  // The same record may be pushed twice and is tagged each time: kept now has three live tags, one
  // of them the test's own.
  s->Push(kept);
  s->Push(ProbeRecord());
  s->Pop();
  ULONG tag = s->Tag();
  // Returning the only tag deletes the stack, which frees the popped probe and takes two tags off
  // kept.
  s->UnTag(tag);
  EXPECT_EQ(DeletedRecords(), 1);  // the popped record
  EXPECT_EQ(LiveTags(kept), 1u);
  EXPECT_TRUE(TagIsLive(kept, mine));
  kept->UnTag(mine);
  EXPECT_EQ(DeletedRecords(), 2);
}

}  // namespace
