/*
 * Exercises a list of names that is addressed from a base index and kept in a separate string
 * store. Tests typically fill a list through load, run a group of operations and compare the whole
 * result through names, which flattens the list into one comma-joined string. Indexes given to the
 * list count from its base, while the store counts from 0, so many tests use base 1 to make a
 * mix-up of the two show.
 */
#include "velmar/data/mv_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/error_store_test.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"

namespace {

// Entries from the base index up; an unset entry shows as "-".
std::string names(MvNames& n) {
  std::string s;
  for (ULONG k = 0; k < n.Size(); ++k) {
    // Reads the store directly: MvNames::Ref answers "" for an unset entry, so it could not tell
    // unset from empty.
    const char* t = n.SharedData()->Ref(k);
    s += (k ? "," : "") + std::string(t ? t : "-");
  }
  return s;
}

void load(MvNames& n, std::vector<const char*> texts) {
  n.Resize(ULONG(texts.size()));
  for (ULONG k = 0; k < texts.size(); ++k) n.Set(n.GetBaseIndex() + k, texts[k]);
}

class MvNamesTest : public testkit::ErrorStoreTest {};

TEST_F(MvNamesTest, FindDeleteAndSplitCountFromTheBase) {
  MvNames n(0, 1);
  EXPECT_EQ(n.GetType(), DT_Names);
  load(n, {"a", "b", "c"});
  UINT i = 0;
  EXPECT_TRUE(n.Find("B", i, 0));
  EXPECT_EQ(i, 2u);
  EXPECT_FALSE(n.Find("B", i, 1));
  // A failed search leaves i one past the last index: base 1 plus 3 entries gives 4.
  EXPECT_EQ(i, 4u);
  i = 3;
  EXPECT_FALSE(n.FindNext("b", i, 1));  // starts at i
  i = 2;
  EXPECT_TRUE(n.FindNext("b", i, 1));

  MvNames d(n);
  d.Delete(2, 5);
  EXPECT_EQ(names(d), "a");
  d.Delete(2, 1);  // past the end: nothing
  d.Delete(1, 0);
  EXPECT_EQ(names(d), "a");

  // The entries from index 2 on move into a new list with the same base, which arrives with one
  // reference that the caller must release.
  MvNames* tail = n.Split(2);
  ASSERT_NE(tail, nullptr);
  EXPECT_EQ(tail->GetRefCount(), 1);
  EXPECT_EQ(tail->GetBaseIndex(), 1u);
  EXPECT_EQ(names(*tail), "b,c");
  EXPECT_EQ(names(n), "a");
  EXPECT_EQ(n.Split(2), nullptr);
  EXPECT_EQ(n.Split(0), nullptr);
  tail->Release();
}

// The block first..last moves by shift places and the entries it passes close up on its other
// side: 1..2 by 1 turns a,b,c into c,a,b. A move that would leave the list is refused, as 1..2 by
// 2 would end at index 4; so is a range that runs backwards or starts below the base.
TEST_F(MvNamesTest, SlideMovesABlockPastItsNeighbours) {
  struct Case {
    ULONG first, last;
    int shift;
    bool ok;
    const char* after;
  } cases[] = {
      {1, 2, 1, true, "c,a,b"},  {2, 3, -1, true, "b,c,a"}, {1, 1, 2, true, "b,c,a"},
      {3, 3, -2, true, "c,a,b"}, {1, 3, 0, true, "a,b,c"},  {1, 2, 2, false, "a,b,c"},
      {2, 1, 1, false, "a,b,c"}, {0, 1, 1, false, "a,b,c"}, {2, 3, -2, false, "a,b,c"},
  };
  for (const Case& c : cases) {
    MvNames n(0, 1);
    load(n, {"a", "b", "c"});
    EXPECT_EQ(n.Slide(c.first, c.last, c.shift), c.ok) << c.first << ".." << c.last << " by " << c.shift;
    EXPECT_EQ(names(n), c.after) << c.first << ".." << c.last << " by " << c.shift;
  }
}

TEST_F(MvNamesTest, SerialNamesAndNumberRanges) {
  MvNames n(3, 1);
  n.SetSerialNames("S", 3, 1);
  EXPECT_EQ(names(n), "S001,S002,S003");
  // After the prefix come the digit width and the first number. Width 0 adds no zeros, so the
  // numbers widen on their own from v9 to v10.
  n.SetSerialNames("v", 0, 9);
  EXPECT_EQ(names(n), "v9,v10,v11");
  EXPECT_TRUE(n.SetNumberRange(2, 5, "x", "y"));  // grows to hold index 5
  EXPECT_EQ(names(n), "v9,x2y,x3y,x4y,x5y");
  EXPECT_TRUE(n.SetNumberRange(1, 1, nullptr, nullptr));
  EXPECT_EQ(names(n), "1,x2y,x3y,x4y,x5y");
  EXPECT_FALSE(n.SetNumberRange(0, 1, "p", nullptr));
  EXPECT_FALSE(n.SetNumberRange(3, 2, "p", nullptr));
}

// The first pair of differing characters decides: '1' is below '9', so x10 comes before x9, and a
// text that ends first is the lower. Letters rank A, a, B, b. In the last row \x1F and the space
// rank alike, so the 2 and the 1 behind them are not compared.
TEST_F(MvNamesTest, SortComparesTheFirstDifferingCharacters) {
  struct Case {
    std::vector<const char*> before;
    SortType type;
    const char* after;
  } cases[] = {
      {{"x10", "x9", "x"}, SortAscending, "x,x10,x9"},
      {{"x", "x9", "x10"}, SortDescending, "x9,x10,x"},
      {{"b", "a", "A", "B"}, SortAscending, "A,a,B,b"},
      {{"a2", "a10", "a1"}, SortAscending, "a1,a10,a2"},
      {{"p\x1F" "2", "p 1"}, SortAscending, "p\x1F" "2,p 1"},  // equal values keep their order
  };
  for (const Case& c : cases) {
    MvNames n(0, 1);
    load(n, c.before);
    n.SortNames(c.type);
    EXPECT_EQ(names(n), c.after);
  }
}

TEST_F(MvNamesTest, TruncatingCopyCutsToTheWidthWithAMark) {
  MvNames src(0, 1);
  load(src, {"ab", "abcd", "abcdef", "abc"});
  src.Set(5, nullptr);  // an unset fifth entry
  MvNames n(0, 1);
  // The width counts the terminator as well. A text of width - 1 characters or more keeps its
  // first width - 2 and gains the mark, so at width 5 "abcd" turns into "abc~" while "abc" stays
  // whole.
  EXPECT_TRUE(n.CopyCharTruncated(src, 5, 5, '~'));
  EXPECT_EQ(names(n), "ab,abc~,abc~,abc,-");
  EXPECT_TRUE(n.CopyCharTruncated(src, 2, 2, '*'));
  EXPECT_EQ(names(n), "*,*");
  EXPECT_FALSE(n.CopyCharTruncated(src, 3, 1, '*'));
  EXPECT_FALSE(n.CopyCharTruncated(src, 3, 0, '*'));
  EXPECT_EQ(names(n), "*,*");
  EXPECT_TRUE(src.CopyCharTruncated(src, 2, 4, '+'));
  EXPECT_EQ(names(src), "ab,ab+");
}

TEST_F(MvNamesTest, WriteNamesToFileWritesTheOriginalsTextLines) {
  MvNames n(0, 1);
  load(n, {"a", "b b", "c"});
  std::string path = (root_ / "names.txt").string();
  // The header gives the total and then the number written, and lines are numbered from the base.
  // The second call shows that 0 means every entry and that an existing file is replaced.
  ASSERT_TRUE(n.WriteNamesToFile(path.c_str(), 2));
  EXPECT_EQ(testkit::ReadWhole(path), "# names:3 \t\twriting 2 names\r\n1:\ta\r\n2:\tb b\r\n");
  ASSERT_TRUE(n.WriteNamesToFile(path.c_str(), 0));
  EXPECT_EQ(testkit::ReadWhole(path), "# names:3 \t\twriting 3 names\r\n1:\ta\r\n2:\tb b\r\n3:\tc\r\n");
  EXPECT_FALSE(n.WriteNamesToFile((root_ / "missing" / "names.txt").c_str(), 0));
}

TEST_F(MvNamesTest, ReportPostsOneMessagePerEntryCutTo127Characters) {
  configureLog();
  MvNames n;
  std::string longName(200, 'z');
  load(n, {"first", longName.c_str(), "third"});
  n.Report("Names", 2);
  std::string log = logText();
  EXPECT_NE(log.find("Names Total names:3 BI:0 ...writing 2 names\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Index:0\tfirst\r\n"), std::string::npos);
  // The limit covers the whole message: "Index:1\t" takes 8 of the 127 characters, which leaves
  // 119 for the name.
  EXPECT_NE(log.find("Index:1\t" + std::string(127 - 8, 'z') + "\r\n"), std::string::npos);
  EXPECT_EQ(log.find("third"), std::string::npos);
}

TEST_F(MvNamesTest, ArchiveIsTheCountThenTerminatedTexts) {
  MvNames n(3, 1);
  n.Set(1, "ab");
  n.Set(3, "c");  // entry 2 stays unset and is written empty
  ULONG size = 0;
  unsigned char* block = n.Archive(size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, n.GetArchiveSize());
  // A four-byte count with its low byte first, then "ab", an empty text and "c" with their
  // terminators: 4 + 3 + 1 + 2 bytes. The explicit length is needed because the expected string
  // contains zero bytes.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), size), std::string("\x03\0\0\0ab\0\0c\0", 10));

  MvNames back(5, 1);
  back.Set(5, "old");
  EXPECT_EQ(back.Restore(block, size), block + size);
  EXPECT_EQ(names(back), "ab,,c");
  n.FreeArchive(block);
}

// After a refusal the reader must stand where it began and the old names must still be there, so a
// caller sees no half-read state. The count 0x7FFFFFFF has just two bytes of text behind it.
TEST_F(MvNamesTest, RestoreRefusesABlockThatEndsBeforeItsTexts) {
  struct Case {
    std::string block;
  } cases[] = {
      {std::string("\x03\0\0", 3)},
      {std::string("\x03\0\0\0ab\0c\0", 9)},         // two texts of three
      {std::string("\x02\0\0\0ab\0c", 8)},           // last text not terminated
      {std::string("\xFF\xFF\xFF\x7F" "a\0", 6)},  // a count no block can hold
  };
  for (const Case& c : cases) {
    MvNames n(0, 1);
    load(n, {"keep", "me"});
    BoundedReader in(c.block.data(), c.block.size());
    EXPECT_FALSE(n.Restore(in));
    EXPECT_EQ(testkit::TakeError(), kNamesErrBlock);
    EXPECT_EQ(in.pos, reinterpret_cast<const uint8_t*>(c.block.data()));
    EXPECT_EQ(names(n), "keep,me");
  }
}

TEST_F(MvNamesTest, InsertAppendAndCopyFromOtherLists) {
  MvNames n(0, 1), other;
  load(n, {"a", "b"});
  load(other, {"x", "y"});
  EXPECT_TRUE(n.Insert(other, 2));
  EXPECT_EQ(names(n), "a,x,y,b");
  EXPECT_TRUE(n.InsertAfter(other, 4));
  EXPECT_EQ(names(n), "a,x,y,b,x,y");
  MvName name("n", 0);
  EXPECT_TRUE(n.Insert(name, 99));
  EXPECT_EQ(names(n), "a,x,y,b,x,y,n");
  // Offset 1 is the end of "a". Offset 4 then lies past the three characters of "a--", and there
  // is no entry 8 among seven. Null text succeeds even at offset 9, since there is nothing to
  // insert.
  EXPECT_TRUE(n.InsertWithin("--", 1, 1));
  EXPECT_FALSE(n.InsertWithin("--", 1, 4));
  EXPECT_FALSE(n.InsertWithin("--", 8, 0));
  EXPECT_TRUE(n.InsertWithin(nullptr, 1, 9));
  EXPECT_EQ(names(n), "a--,x,y,b,x,y,n");

  EXPECT_TRUE(other.Append(other, 5));
  EXPECT_EQ(names(other), "x,y,x,y");
  EXPECT_TRUE(other.CopyRange(&n, 2, 1, 2));  // n's indices 2-3 onto other's 1-2
  EXPECT_EQ(names(other), "x,x,y,y");
  EXPECT_TRUE(other.Copy(n, 2));
  EXPECT_EQ(names(other), "a--,x");
  EXPECT_EQ(other.GetBaseIndex(), 0u);

  const unsigned char packed[] = "one\0two\0three";
  // Width 0 reads texts that each end in a zero byte; a width above 0 reads fixed-size records.
  EXPECT_TRUE(other.Copy(packed, 3, 0));
  EXPECT_EQ(names(other), "one,two,three");
  const unsigned char records[] = "abcdefgh\0\0";
  EXPECT_TRUE(other.Copy(records, 2, 4));  // fixed records without terminators; no shrinking
  EXPECT_EQ(names(other), "abcd,efgh,three");
}

TEST_F(MvNamesTest, EntriesAreEditedInPlace) {
  MvNames n(2, 1);
  EXPECT_EQ(n.NameLength(1), 0u);
  EXPECT_FALSE(n.NameTruncate(1, 0));  // unset
  EXPECT_STREQ(n.Ref(1), "");
  EXPECT_EQ(n.Ref(3), nullptr);
  EXPECT_EQ(n.Ref(0), nullptr);
  n.Set(2, "hello");
  EXPECT_EQ(*n.CharAt(2, 1), 'e');
  EXPECT_EQ(n.CharAt(2, 6), nullptr);
  EXPECT_TRUE(n.NameTruncate(2, 3));
  EXPECT_EQ(names(n), ",hel");
  EXPECT_TRUE(n.Swap(1, 2));
  EXPECT_EQ(names(n), "hel,");
  EXPECT_FALSE(n.Swap(1, 3));
  EXPECT_TRUE(n.Add("z"));
  EXPECT_EQ(n.Size(), 3u);

  load(n, {"1.500", "2.000", "10", "3.", "4.0a0"});
  // Zeros go only where the text has a decimal point, and a point left last goes too: 2.000
  // becomes 2 while 10 stays. The text need not be a number, as 4.0a0 shows.
  n.TrimTrailingZeros();
  EXPECT_EQ(names(n), "1.5,2,10,3,4.0a");
  n.AddTabTags();
  EXPECT_EQ(names(n), "1.5\t1,2\t2,10\t3,3\t4,4.0a\t5");
  n.RemoveTabTags();
  EXPECT_EQ(names(n), "1.5,2,10,3,4.0a");
}

TEST_F(MvNamesTest, MaskAndLowestNumberPickEntries) {
  MvNames n(0, 1);
  load(n, {"a", "b", "c"});
  DataBitmap mask(3, false, 0);  // the mask's own base: bit 0 goes with entry 1
  mask.SetBit(1, true);
  // A clear bit gives null, and so do a missing mask and an entry the mask has no bit for; none of
  // these declares an error.
  EXPECT_EQ(n.RefUnmaskedName(1, &mask), nullptr);
  EXPECT_STREQ(n.RefUnmaskedName(2, &mask), "b");
  EXPECT_EQ(n.RefUnmaskedName(2, nullptr), nullptr);
  DataBitmap shortMask(1, true, 0);
  EXPECT_EQ(n.RefUnmaskedName(3, &shortMask), nullptr);
  EXPECT_EQ(testkit::TakeError(), 0u);

  UINT numbers[] = {7, 3, 3};
  // Takes the entry with the lowest number, the first one among equals, and overwrites that number
  // with 0xFFFFFFFF, so repeated calls walk the entries by rising number: 3, 3, 7.
  EXPECT_STREQ(n.NextLowest(numbers), "b");
  EXPECT_STREQ(n.NextLowest(numbers), "c");
  EXPECT_STREQ(n.NextLowest(numbers), "a");
  EXPECT_EQ(numbers[0], 0xFFFFFFFFu);
}

TEST_F(MvNamesTest, StoresAreSharedOrCopied) {
  NStringChar* store = new NStringChar(1, 2);
  ULONG tag = store->Tag();
  store->Set("p", 0);
  {
    // The last argument chooses between sharing the store and copying it. The base belongs to the
    // list, so lists with different bases can share one store.
    MvNames shared(store, 1, true), alsoShared(store, 0, true), copied(store, 1, false);
    EXPECT_TRUE(shared.ContentsShared(&alsoShared));
    EXPECT_EQ(shared.SharedData(), store);
    EXPECT_FALSE(copied.ContentsShared(&shared));
    shared.Set(2, "q");
    EXPECT_STREQ(store->Ref(1), "q");
    EXPECT_EQ(names(copied), "p,-");
    MvNames deep(shared);
    EXPECT_FALSE(deep.ContentsShared(&shared));
    EXPECT_EQ(names(deep), "p,q");
  }
  EXPECT_TRUE(store->IsReferenced());
  store->UnTag(tag);

  NStringWChar* wide = new NStringWChar(1, 2);
  ULONG wideTag = wide->Tag();
  wide->Set(u"\u00e9t\u00e9", 0);
  std::u16string longText(5000, u'w');
  wide->Set(longText.c_str(), 1);
  // Sharing is asked for, but the texts of a wide store have to be converted to UTF-8, so the list
  // gets a store of its own.
  MvNames converted(reinterpret_cast<NStringChar*>(wide), 1, true);
  EXPECT_NE(converted.SharedData(), reinterpret_cast<NStringChar*>(wide));
  EXPECT_STREQ(converted.Ref(1), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(converted.NameLength(2), kNamesWideStoreLimit);

  NStringChar* second = new NStringChar(1, 2);
  ULONG secondTag = second->Tag();
  second->Set("s", 1);
  MvNames joined(3, second, static_cast<NStringChar*>(nullptr), reinterpret_cast<NStringChar*>(wide));
  EXPECT_EQ(joined.GetBaseIndex(), 1u);
  EXPECT_EQ(joined.Size(), 4u);
  EXPECT_STREQ(joined.Ref(1), "");  // unset texts become empty
  EXPECT_STREQ(joined.Ref(2), "s");
  EXPECT_EQ(joined.NameLength(4), kNamesWideListLimit);
  MvNames none(1, static_cast<NStringChar*>(nullptr));
  EXPECT_EQ(names(none), "-");
  second->UnTag(secondTag);
  wide->UnTag(wideTag);
}

}  // namespace
