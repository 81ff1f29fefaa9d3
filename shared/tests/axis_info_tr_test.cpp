/*
 * Exercises a record that holds an axis's names, three exclusion records and an index map, holding
 * each by a tag. The fixture makes one axis per test and releases it in TearDown, while records
 * with a counting destructor show when a member really dies. Messages are checked by searching a
 * scratch log, since a bad restriction is reported but still stored.
 */
#include "shared/axis_info_tr.h"

#include "shared/tests/record_probe.h"
#include "testing/declared_error_test.h"
#include "testing/scratch_log.h"

namespace {

const char kRestrictionTooLarge[] = "(AxisInfoTR::AxisDimensionRestrictedSet) Restriction set too large.";
const char kNamesTooShort[] = "(AxisInfoTR::NamesShare) Names set too short for Axis Restriction.";

class AxisInfoTest : public testkit::DeclaredErrorTest {
 protected:
  void SetUp() override {
    testkit::DeclaredErrorTest::SetUp();
    // The count outlives a single test, so it starts again from zero here.
    DeletedRecords() = 0;
  }
  void TearDown() override {
    // Releases whatever axis points to at the end, so a test that shakes the axis itself has to
    // put a new one in its place.
    axis->ShakeTag();
    testkit::DeclaredErrorTest::TearDown();
  }
  static NStringChar* Names(ULONG count) {
    NStringChar* names = new NStringChar(1, count);
    // Names are the letters from "a" on, so position 4 counted from 0 is "e" and eight names end
    // at "h".
    for (ULONG k = 0; k < count; ++k) names->Set(std::string(1, char('a' + k)).c_str(), k);
    names->Destructor = CountedDestructor<NSDestructor>;
    return names;
  }
  // Counts over the whole log since the test began, so later checks compare running totals, not
  // new messages.
  size_t Posted(const char* text) const {
    std::string log = log_.Text();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }

  AxisInfoTR* axis = new AxisInfoTR;

 private:
  testkit::ScratchLog log_;
};

TEST_F(AxisInfoTest, StartsEmptyWithAnEmptyIndexMap) {
  EXPECT_EQ(axis->GetType(), 1014u);
  // Preset to a value no answer uses, so the 0 below proves that base is written even when there
  // are no names.
  ULONG base = 99;
  EXPECT_EQ(axis->NamesRef(base), nullptr);
  EXPECT_EQ(base, 0u);
  EXPECT_EQ(axis->ClassExclusionsRef(base), nullptr);
  EXPECT_EQ(axis->DataSubsetExclusionsRef(base), nullptr);
  EXPECT_EQ(axis->UserExclusionsRef(base), nullptr);
  EXPECT_EQ(axis->AxisRelation(), 0u);
  EXPECT_EQ(axis->AxisTickType(), 0u);
  EXPECT_EQ(axis->AxisDimensionFull(), 0u);
  EXPECT_EQ(axis->AxisDimensionRestricted(), 0u);
  ASSERT_NE(axis->m_IndexMap.m_pRecord, nullptr);
  EXPECT_EQ(axis->m_IndexMap.m_pRecord->GetType(), 1011u);
  EXPECT_EQ(axis->IndexMapNumElements(), 0);
  EXPECT_EQ(axis->IndexMapGet(1), 0);  // a map without entries
}

TEST_F(AxisInfoTest, RestrictionBeyondTheNamesIsPostedAndStored) {
  axis->AxisDimensionRestrictedSet(10);  // no names yet: nothing to compare
  EXPECT_EQ(Posted(kNamesTooShort) + Posted(kRestrictionTooLarge), 0u);
  // Eight names against a stored restriction of 10 post one message, yet the share succeeds and
  // the set is held.
  NStringChar* eight = Names(8);
  ASSERT_TRUE(axis->NamesShare(eight, 1));
  EXPECT_EQ(Posted(kNamesTooShort), 1u);
  ULONG base = 0;
  EXPECT_EQ(axis->NamesRef(base), eight);
  EXPECT_EQ(base, 1u);
  EXPECT_EQ(axis->AxisDimensionFull(), 8u);

  // The limit is inclusive: 8 of 8 names passes, while 10 is posted and stored all the same.
  axis->AxisDimensionRestrictedSet(8);
  EXPECT_EQ(Posted(kRestrictionTooLarge), 0u);
  axis->AxisDimensionRestrictedSet(10);
  EXPECT_EQ(Posted(kRestrictionTooLarge), 1u);
  EXPECT_EQ(axis->AxisDimensionRestricted(), 10u);
  // Twelve names cover the restriction of 10, so the total stays at the one message from before.
  axis->NamesShare(Names(12), 0);
  EXPECT_EQ(Posted(kNamesTooShort), 1u);
}

TEST_F(AxisInfoTest, ReplacingTheNamesGivesBackExactlyTheHeldTag) {
  NStringChar* first = Names(3);
  ULONG mine = first->Tag();
  axis->NamesShare(first, 0);
  ULONG held = axis->m_Names.m_uTag;
  axis->NamesShare(first, 0);  // sharing the held set again keeps it
  // Still two tags, the test's and the axis's, but the number held before is dead: the axis took a
  // new tag and gave back the old one.
  EXPECT_EQ(LiveTags(first), 2u);
  EXPECT_FALSE(TagIsLive(first, held));

  NStringChar* second = Names(4);
  axis->NamesShare(second, 0);
  EXPECT_EQ(LiveTags(first), 1u);
  EXPECT_TRUE(TagIsLive(first, mine));
  EXPECT_EQ(DeletedRecords(), 0);
  first->UnTag(mine);
  EXPECT_EQ(DeletedRecords(), 1);

  axis->NamesShare(Names(2), 0);  // the second set's only tag was the axis's
  EXPECT_EQ(DeletedRecords(), 2);
  axis->NamesShare(nullptr, 0);
  EXPECT_EQ(DeletedRecords(), 3);
  ULONG base;
  EXPECT_EQ(axis->NamesRef(base), nullptr);
}

TEST_F(AxisInfoTest, IndexMapNamesAxisPositions) {
  axis->NamesShare(Names(8), 1);  // names are counted from 1 in the map
  // The first word is the count, then come the entries 5, 1 and 9. Get(0) answers the count and
  // entries start at index 1.
  const ULONG words[] = {3, 5, 1, 9};
  ASSERT_TRUE(axis->IndexMapCopy(words));
  EXPECT_EQ(axis->IndexMapNumElements(), 3);
  EXPECT_EQ(axis->IndexMapGet(0), 3);
  EXPECT_EQ(axis->IndexMapGet(1), 5);
  // Past the end of a map that has entries the answer is -1, not the 0 an empty map gives.
  EXPECT_EQ(axis->IndexMapGet(4), -1);
  EXPECT_STREQ(axis->IndexMapNameRef(1), "e");
  EXPECT_STREQ(axis->IndexMapNameRef(2), "a");
  EXPECT_EQ(axis->IndexMapNameRef(3), nullptr);  // entry 9 lies beyond the 8 names
  EXPECT_EQ(axis->IndexMapNameRef(4), nullptr);
  EXPECT_EQ(axis->AxisDimensionFull(), 8u);      // and reading it did not grow them

  // Entry 4 now holds 4, which with names counted from 1 is the fourth name, "d".
  ASSERT_TRUE(axis->IndexMapResizeInitIdx(4));
  EXPECT_EQ(axis->IndexMapGet(4), 4);
  EXPECT_STREQ(axis->IndexMapNameRef(4), "d");
  ASSERT_TRUE(axis->IndexMapCopy(nullptr));
  EXPECT_EQ(axis->IndexMapNumElements(), 0);
  axis->NamesShare(nullptr, 0);
  ASSERT_TRUE(axis->IndexMapResizeInitIdx(2));
  EXPECT_EQ(axis->IndexMapNameRef(1), nullptr);
}

TEST_F(AxisInfoTest, DeletionGivesBackEveryMemberTagOnce) {
  TagRef* members[] = {Names(2), ProbeRecord(), ProbeRecord(), ProbeRecord(), axis->m_IndexMap.m_pRecord};
  ULONG mine[5];
  // The test's own tag on each member keeps it alive after the axis is gone, so its remaining tags
  // can be counted.
  for (int k = 0; k < 5; ++k) mine[k] = members[k]->Tag();
  axis->NamesShare(static_cast<NStringChar*>(members[0]), 0);
  axis->ClassExclusionsShare(members[1], 2);
  axis->DataSubsetExclusionsShare(members[2], 3);
  axis->UserExclusionsShare(members[3], 4);
  ULONG base = 0;
  EXPECT_EQ(axis->DataSubsetExclusionsRef(base), members[2]);
  EXPECT_EQ(base, 3u);
  axis->ShakeTag();
  axis = new AxisInfoTR;
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(LiveTags(members[k]), 1u) << k;
    members[k]->UnTag(mine[k]);
  }
  // Five members were released but four are counted, because the index map was made by the axis
  // and has no counting destructor.
  EXPECT_EQ(DeletedRecords(), 4);
}

}  // namespace
