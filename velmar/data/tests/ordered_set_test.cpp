/*
 * Tests a set that keeps its members in the order they were added, finds them by identity or by an
 * optional name that is unique in the set, and holds references on them. A walk moves one current
 * position; Begin(true) saves the old position and End brings it back, so walks can nest. Members
 * carry a reference of the test's own, which lets their counts be read after the sets are gone.
 */
#include "velmar/data/ordered_set.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "velmar/data/mv_name.h"

namespace {

// The test holds one reference on each member, so no release by the set ever destroys one.
struct Member : RefClass {
  explicit Member(int id) : id(id) { AddRef(); }
  // A copy starts with a count of its own instead of taking over the source's; a vector built from
  // an initializer list copies its members.
  Member(const Member& other) : RefClass(), id(other.id) { AddRef(); }
  int id;
};

std::vector<int> order(OrderedSet& s) {
  std::vector<int> ids;
  for (RefClass* m = s.Begin(true); m; m = s.Next()) ids.push_back(static_cast<Member*>(m)->id);
  s.End();
  return ids;
}

// The generated name is held by nobody, so its text is copied before Shake destroys it.
std::string unique(OrderedSet& s, const char* base) {
  MvName* name = s.GenUniqueName(base);
  std::string text = name->Text();
  name->Shake();
  return text;
}

TEST(OrderedSet, PlainSetRefusesRepeatsAndCountedSetCountsThem) {
  Member a(1), b(2);
  {
    OrderedSet plain;
    EXPECT_TRUE(plain.Add(&a, "x"));
    EXPECT_FALSE(plain.Add(&a));
    EXPECT_FALSE(plain.Add(&b, "x"));
    EXPECT_TRUE(plain.Add(&b));
    EXPECT_EQ(plain.MembershipCount(&a), 1u);
    EXPECT_EQ(a.GetRefCount(), 2);
    EXPECT_EQ(plain.Remove(&a), &a);  // alive: the test holds it too
    EXPECT_EQ(plain.MembershipCount(&a), 0u);
    EXPECT_EQ(plain.Seek("x"), nullptr);

    OrderedSet counted(true);
    EXPECT_TRUE(counted.Add(&a, "x"));
    EXPECT_TRUE(counted.Add(&a, "x"));
    EXPECT_TRUE(counted.Add(&a));
    EXPECT_FALSE(counted.Add(&a, "y"));  // another name for the same member
    EXPECT_FALSE(counted.Add(&b, "x"));
    // Three of the five calls above were accepted, and each needs its own Remove before the member
    // leaves.
    EXPECT_EQ(counted.MembershipCount(&a), 3u);
    counted.Remove(&a);
    counted.Remove(&a);
    EXPECT_EQ(counted.Get(&a), &a);
    EXPECT_EQ(counted.MembershipCount(&a), 1u);
    counted.Remove(&a);
    EXPECT_EQ(counted.Get(&a), nullptr);
    EXPECT_FALSE(plain.Copy(&counted));
    EXPECT_TRUE(counted.Add(&b, "b"));
  }
  EXPECT_EQ(a.GetRefCount(), 1);
  EXPECT_EQ(b.GetRefCount(), 1);

  OrderedSet owner;
  owner.Add(new RefClass);
  EXPECT_EQ(owner.Remove(owner.Begin()), nullptr);  // the last reference went with it
}

TEST(OrderedSet, UniqueNamesCountUpFromTwo) {
  Member a(1), b(2), c(3);
  OrderedSet s;
  EXPECT_EQ(unique(s, "Model"), "Model");
  s.Add(&a, "Model");
  EXPECT_EQ(unique(s, "Model"), "Model-2");
  s.Add(&b, "Model-2");
  EXPECT_EQ(unique(s, "Model"), "Model-3");
  s.Add(&c, "Model-4");
  // The lowest free number wins even with -4 taken, and generating a name reserves nothing.
  EXPECT_EQ(unique(s, "Model"), "Model-3");
}

TEST(OrderedSet, NamesMoveWithRenameAndUnName) {
  Member a(1), b(2), outsider(9);  // members outlive the sets that hold them
  OrderedSet s;
  s.Add(&a, "a");
  s.Add(&b, "b");
  EXPECT_FALSE(s.Rename("a", "b"));
  EXPECT_FALSE(s.Rename("zz", "c"));
  // The cast picks the overload that takes a name rather than a member.
  EXPECT_FALSE(s.Rename(static_cast<const char*>(nullptr), "c"));
  EXPECT_TRUE(s.Rename("a", "c"));
  EXPECT_EQ(s.Seek("c"), &a);
  EXPECT_EQ(s.Seek("a"), nullptr);
  EXPECT_TRUE(s.Rename(&b, "b"));  // its own name
  EXPECT_FALSE(s.Rename(&b, "c"));
  EXPECT_FALSE(s.Rename(&outsider, "q"));
  EXPECT_TRUE(s.UnName(&a));
  EXPECT_EQ(s.GetName(&a), nullptr);
  EXPECT_EQ(s.Seek("c"), nullptr);
  EXPECT_TRUE(s.Add(&outsider, "c"));

  OrderedSet copy;
  ASSERT_TRUE(copy.Copy(&s));
  EXPECT_EQ(order(copy), (std::vector<int>{1, 2, 9}));
  EXPECT_STREQ(copy.GetName(&outsider), "c");
}

TEST(OrderedSet, WalksMoveOnWhenTheirMemberIsRemoved) {
  std::vector<Member> members = {Member(1), Member(2), Member(3), Member(4)};
  OrderedSet s;
  for (Member& m : members) s.Add(&m);
  EXPECT_EQ(s.Begin(), &members[0]);
  s.Next();  // on 2
  s.Begin(true);
  s.Next();
  s.Next();  // on 3, with 2 saved
  // Both removals strike a walk: 2 is the saved position and 3 the current one. The current walk
  // moves to 4, and the saved one, whose successor 3 goes as well, also ends up on 4.
  s.Remove(&members[1]);
  s.RemoveCurrent();
  EXPECT_EQ(s.Current(), &members[3]);
  EXPECT_EQ(s.MembershipCount(), 1u);
  s.End();
  EXPECT_EQ(s.Current(), &members[3]);  // the saved 2 went too: its successor
  s.End();
  EXPECT_EQ(s.Current(), nullptr);
  EXPECT_EQ(order(s), (std::vector<int>{1, 4}));
  EXPECT_EQ(s.Set(&members[1]), nullptr);
  EXPECT_EQ(s.Set(&members[0]), &members[0]);
  EXPECT_EQ(s.Next(), &members[3]);
}

// Thousands of members grow both tables several times and shrink them again; every member must
// stay reachable by identity and by name through each rebuild.
TEST(OrderedSet, TablesGrowAndShrinkWithoutLosingMembers) {
  constexpr int n = 5000;
  std::vector<Member> members;
  // The set keeps the members' addresses, so the vector must not reallocate while it fills.
  members.reserve(n);
  for (int k = 0; k < n; ++k) members.emplace_back(k);
  OrderedSet s;
  // Odd members get a name and even ones none, so both kinds pass through the rebuilds.
  for (int k = 0; k < n; ++k) ASSERT_TRUE(s.Add(&members[k], k % 2 ? std::to_string(k).c_str() : nullptr));
  for (int k = 1; k < n; k += 2) s.Rename(&members[k], ("r" + std::to_string(k)).c_str());
  for (int k = 0; k < n; ++k) {
    ASSERT_EQ(s.Get(&members[k]), &members[k]) << k;
    if (k % 2) {
      ASSERT_EQ(s.Seek(("r" + std::to_string(k)).c_str()), &members[k]) << k;
    }
  }
  for (int k = 0; k < n - 10; ++k) s.Remove(&members[k]);
  EXPECT_EQ(s.GetCount(), 10u);
  for (int k = n - 10; k < n; ++k) {
    EXPECT_EQ(s.Get(&members[k]), &members[k]) << k;
    if (k % 2) {
      EXPECT_EQ(s.Seek(("r" + std::to_string(k)).c_str()), &members[k]) << k;
    }
  }
  EXPECT_EQ(order(s).front(), n - 10);
  s.Reset();
  EXPECT_EQ(s.GetCount(), 0u);
  EXPECT_EQ(members[n - 1].GetRefCount(), 1);
}

}  // namespace
