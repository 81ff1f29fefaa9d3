/*
 * Tests a table that gives each element a handle, reuses freed handles and drops its references
 * when elements are removed, when it is reset and when it is destroyed. Walks go through the used
 * handles in rising order, and End restores a saved walk, so a search or a nested walk does not
 * disturb the outer one. Elements that count their destruction make the final release visible.
 */
#include "velmar/data/set_manager.h"

#include <string>
#include <vector>

#include "testing/declared_error_test.h"
#include "velmar/data/mv_names.h"

namespace {

// Counts the elements destroyed, so a test sees which releases were the last.
struct Counted : Element {
  explicit Counted(int& gone) : gone_(gone) {}
  ~Counted() override { ++gone_; }
  int& gone_;
};

class SetManagerTest : public testkit::DeclaredErrorTest {
 protected:
  std::vector<INT> walk(SetManager& s) {
    std::vector<INT> handles;
    for (Element* e = s.Begin(true); e; e = s.Next()) handles.push_back(s.GetHandle());
    s.End();
    return handles;
  }
};

TEST_F(SetManagerTest, HandlesComeFromTheTopAndFreedOnesAreReusedNewestFirst) {
  SetManager s(4, 2);
  std::vector<INT> handles;
  // Four slots growing by two are handed out from the top of each new stretch: 3, 2, 1, 0, then 5,
  // 4.
  for (int k = 0; k < 6; ++k) handles.push_back(s.Create());
  EXPECT_EQ(handles, (std::vector<INT>{3, 2, 1, 0, 5, 4}));
  EXPECT_EQ(s.Size(), 6u);
  EXPECT_EQ(s.GetCount(), 6u);
  EXPECT_EQ(s.Get(2)->GetHandle(), 2);

  EXPECT_EQ(s.Remove(2), nullptr);  // the table held the only reference
  EXPECT_FALSE(s.IsValid(2));
  EXPECT_EQ(s.Get(2), nullptr);
  EXPECT_EQ(s.Create(), 2);
  s.Remove(1);
  s.Remove(4);
  EXPECT_EQ(s.Create(), 4);
  EXPECT_EQ(s.Create(), 1);
  // The freed handles are used up, so the table grows from 6 to 8 slots and starts at the new top;
  // 6 stays free.
  EXPECT_EQ(s.Create(), 7);  // grown again
  EXPECT_EQ(s.Size(), 8u);

  s.Reset();
  EXPECT_EQ(s.GetCount(), 0u);
  EXPECT_EQ(s.GetHandle(), -1);
  EXPECT_EQ(s.Create(), 9);  // a reset table grows rather than hand out old slots
  EXPECT_EQ(s.Create(), 8);
  EXPECT_EQ(walk(s), (std::vector<INT>{8, 9}));

  // A growth step of 0 fixes the size, so the second Create answers -1.
  SetManager fixed(1, 0);
  EXPECT_EQ(fixed.Create(), 0);
  EXPECT_EQ(fixed.Create(), -1);
}

TEST_F(SetManagerTest, RemovalsAnswerTheElementOnlyWhileSomeoneStillHoldsIt) {
  int gone = 0;
  SetManager s(3, 1);
  auto* kept = new Counted(gone);
  kept->AddRef();
  INT h = s.Add(kept, "kept");
  EXPECT_STREQ(kept->GetName(), "kept");
  EXPECT_EQ(s.Remove(h), kept);
  EXPECT_EQ(gone, 0);

  INT again = s.Add(kept);
  EXPECT_EQ(s.RemoveElem(again), kept);  // the handle stays in use
  EXPECT_TRUE(s.IsValid(again));
  EXPECT_TRUE(s.InvalidateElem(again));
  EXPECT_FALSE(s.InvalidateElem(again));
  EXPECT_EQ(s.Remove(again), nullptr);
  EXPECT_EQ(kept->GetRefCount(), 1);
  kept->Release();
  EXPECT_EQ(gone, 1);

  // The table alone holds these two, so Reset destroys both and the total goes from 1 to 3.
  s.Add(new Counted(gone));
  s.Add(new Counted(gone));
  s.Reset();
  EXPECT_EQ(gone, 3);
  { SetManager owner(2, 1); owner.Add(new Counted(gone)); }
  EXPECT_EQ(gone, 4);
}

TEST_F(SetManagerTest, WalksNestAndSurviveRemovingTheCurrentElement) {
  SetManager s(4, 1);
  for (const char* name : {"d", "c", "b", "a"}) s.Create(name);  // handles 3, 2, 1, 0
  EXPECT_EQ(walk(s), (std::vector<INT>{0, 1, 2, 3}));

  EXPECT_STREQ(s.Begin()->GetName(), "a");
  // From handle 0, skipping one passes over 1 and lands on 2.
  EXPECT_STREQ(s.Skip(1)->GetName(), "c");
  EXPECT_EQ(s.Find("b")->GetHandle(), 1);
  EXPECT_EQ(s.Find("zz"), nullptr);
  EXPECT_EQ(s.GetHandle(), 2);  // the saved walk is back where it was

  s.Remove();  // the current one: the walk moves on to the next
  EXPECT_EQ(s.GetHandle(), 3);
  s.Remove();  // the last one: the walk restarts at the first
  EXPECT_EQ(s.GetHandle(), 0);
  EXPECT_EQ(walk(s), (std::vector<INT>{0, 1}));
  EXPECT_EQ(s.Next(), s.Get(1));
  // Running off the end leaves no current element, and a further Next does not start the walk
  // again.
  EXPECT_EQ(s.Next(), nullptr);
  EXPECT_EQ(s.GetHandle(), -1);
  EXPECT_EQ(s.Next(), nullptr);

  for (int k = 0; k < 7; ++k) s.Push(k);  // beyond the stack's first five places
  for (int k = 6; k >= 0; --k) EXPECT_EQ(s.Pop(), k);
  EXPECT_EQ(s.Pop(), -1);
}

TEST_F(SetManagerTest, NamesAreMatchedEnumeratedAndNeverRestoredFromABlock) {
  Element unnamed, empty("", 0), named("x", 0);
  // A missing name and an empty one count as the same, and case matters.
  EXPECT_TRUE(unnamed.AreYou(nullptr));
  EXPECT_TRUE(unnamed.AreYou(""));
  EXPECT_TRUE(empty.AreYou(nullptr));
  EXPECT_FALSE(named.AreYou(nullptr));
  EXPECT_FALSE(named.AreYou("X"));
  named.SetName(nullptr);
  EXPECT_EQ(named.GetName(), nullptr);

  SetManager s(3, 1);
  s.Create("one");
  s.Create();
  s.Create("three");
  MvNames* names = s.EnumElements();
  ASSERT_EQ(names->Size(), 3u);
  EXPECT_EQ(names->GetRefCount(), 1);
  // Entries follow the handles, so the last element created comes first, and a nameless one gives
  // an empty text. The caller owns one reference on the list.
  EXPECT_STREQ(names->Ref(0), "three");
  EXPECT_STREQ(names->Ref(1), "");
  EXPECT_STREQ(names->Ref(2), "one");
  names->Release();
  EXPECT_EQ(s.ReportRefCounts("t"), 3u);

  ULONG size = 0;
  unsigned char* block = s.Archive(size);
  BoundedReader in(block, size);
  EXPECT_FALSE(s.Restore(in));
  EXPECT_EQ(testkit::TakeError(), kDataTypeErrPacked);
  EXPECT_EQ(s.GetCount(), 3u);
  s.FreeArchive(block);
}

}  // namespace
