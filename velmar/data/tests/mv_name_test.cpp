/*
 * Tests a name that is one entry of a name list. It may be linked to a list with a reference,
 * share one without, or own a private list, and this decides whether an edit reaches other names.
 * Archiving writes the entry alone, and restoring builds a private list from it.
 */
#include "velmar/data/mv_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/declared_error_test.h"
#include "velmar/data/mv_names.h"

namespace {

class MvNameTest : public testkit::DeclaredErrorTest {};

// Numbered from 1, with equal first and last entries for the comparison tests, and returned
// without a reference.
MvNames* abc() {
  auto* list = new MvNames(3, 1);
  list->Set(1, "a");
  list->Set(2, "bc");
  list->Set(3, "a");
  return list;
}

TEST_F(MvNameTest, ANameOfABaseOneListComparesMeasuresAndArchivesItsEntry) {
  MvNames* list = abc();
  list->AddRef();
  // GenLinked takes the number in the list's own counting, while Position and the MvName
  // constructor count from 0; hence 2 here and 1 below.
  MvName* linked = list->GenLinked(2, false);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->GetType(), DT_MvName);
  EXPECT_EQ(list->GetRefCount(), 2);
  EXPECT_EQ(linked->Position(), 1u);
  EXPECT_STREQ(linked->Text(), "bc");
  EXPECT_EQ(linked->Length(), 2u);
  EXPECT_EQ(linked->SizeOf(), 3u);
  MvName first(list, 0, true), last(list, 2, true);
  EXPECT_EQ(list->GetRefCount(), 2);  // shared names hold no reference
  EXPECT_TRUE(first.isEqual(last));
  EXPECT_FALSE(first.isEqual(linked));
  ULONG position = 9;
  EXPECT_EQ(linked->SharedData(position), list->SharedData());
  EXPECT_EQ(position, 1u);

  ULONG size = 0;
  unsigned char* block = linked->Archive(size);
  ASSERT_NE(block, nullptr);
  // Twelve header bytes, then "bc" with its terminator; the first word, 3, is the size of that
  // text.
  EXPECT_EQ(size, 15u);
  EXPECT_EQ(std::vector<unsigned char>(block, block + size),
            (std::vector<unsigned char>{3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 'b', 'c', 0}));
  BoundedReader in(block, size);
  MvName back(nullptr, in);
  EXPECT_EQ(in.pos, block + size);
  EXPECT_STREQ(back.Text(), "bc");
  EXPECT_EQ(back.List()->GetBaseIndex(), 1u);
  EXPECT_TRUE(back.Owned());
  EXPECT_NE(back.List(), list);
  linked->FreeArchive(block);

  linked->Set("changed");  // a linked name writes into the list
  EXPECT_STREQ(list->Ref(2), "changed");
  delete linked;
  EXPECT_EQ(list->GetRefCount(), 1);
  list->Release();
}

TEST_F(MvNameTest, RestoreRefusesATextThatDoesNotFitItsBlock) {
  struct Case {
    std::string block;
  } cases[] = {
      {std::string("\x02\0\0\0\x01\0\0\0\0\0\0", 11)},          // header cut short
      {std::string("\x04\0\0\0\x01\0\0\0\0\0\0\0ab\0", 15)},    // three bytes for four
      {std::string("\x02\0\0\0\x01\0\0\0\0\0\0\0ab", 14)},      // no terminator
      {std::string("\0\0\0\0\x01\0\0\0\0\0\0\0\0", 13)},        // size without the terminator
  };
  for (const Case& c : cases) {
    // A name with content, so the checks can tell a refused Restore from one that cleared it
    // first. The lengths in the cases are explicit because the blocks contain zero bytes.
    MvName name("kept", 0);
    MvNames* list = name.List();
    BoundedReader in(c.block.data(), c.block.size());
    EXPECT_FALSE(name.Restore(in));
    EXPECT_EQ(testkit::TakeError(), kNameErrBlock);
    EXPECT_EQ(in.pos, reinterpret_cast<const uint8_t*>(c.block.data()));
    EXPECT_EQ(name.List(), list);
    EXPECT_STREQ(name.Text(), "kept");
  }
}

TEST_F(MvNameTest, SerialNamesReplaceTheNumberAfterTheFirstSemicolon) {
  struct Case {
    const char* text;
    ULONG n;
    const char* after;
  } cases[] = {
      {"Run;7", 3, "Run;3"}, {"Run;7", 0, "Run"}, {"Run", 12, "Run;12"}, {"a;b;c", 1, "a;1"}, {"", 0, ""},
  };
  for (const Case& c : cases) {
    MvName name(c.text, 0);
    name.MakeSerialName(c.n);
    EXPECT_STREQ(name.Text(), c.after) << c.text << " " << c.n;
  }
}

TEST_F(MvNameTest, PrivateNamesAreEditedAndCopied) {
  MvName name;
  EXPECT_EQ(name.Text(), nullptr);
  EXPECT_EQ(name.Length(), 0u);
  EXPECT_EQ(name.SizeOf(), 0u);
  // An empty name still archives its header and a terminator, 12 + 1.
  EXPECT_EQ(name.GetArchiveSize(), 13u);
  EXPECT_TRUE(name.Set("abcdef", 3));
  EXPECT_TRUE(name.Append('-'));
  // A number is appended as decimal text with its sign, so "abc-" becomes "abc--42".
  EXPECT_TRUE(name.Append(-42));
  EXPECT_TRUE(name.Append("x"));
  EXPECT_STREQ(name.Text(), "abc--42x");
  MvName copy(&name);
  EXPECT_NE(copy.List(), name.List());
  EXPECT_TRUE(copy.isEqual(name));
  EXPECT_TRUE(name.Set(nullptr));
  EXPECT_EQ(name.Text(), nullptr);
  EXPECT_FALSE(copy.isEqual(nullptr));

  MvNames* list = abc();
  MvName* own = list->GenCopy(3);
  ASSERT_NE(own, nullptr);
  // A generated copy has its own list, so this edit does not reach the source, unlike one through
  // a linked name.
  own->Set("z");
  EXPECT_STREQ(list->Ref(3), "a");
  // The list ends at 3, so there is no fourth entry to copy.
  EXPECT_EQ(list->GenCopy(4), nullptr);
  delete own;
  list->Shake();

  NStringChar* store = new NStringChar(1, 2);
  ULONG tag = store->Tag();
  store->Set("s", 1);
  {
    // Takes position 1 of the store and wraps the store in a new list that counts from 5.
    MvName over(store, 1, 5);
    EXPECT_STREQ(over.Text(), "s");
    EXPECT_EQ(over.List()->GetBaseIndex(), 5u);
    // The new list has no reference yet; the name takes it over, so the test does not release it.
    over.Init(list = abc(), 0);  // the store's list goes with its last reference
    EXPECT_STREQ(over.Text(), "a");
  }
  store->UnTag(tag);
}

}  // namespace
