/*
 * Exercises error lists that hold counted references to their texts, and a list of such lists
 * addressed by position from 1. The first test follows one shared text into two lists and out
 * again when they are destroyed. The second reads and replaces texts through three slots, the last
 * of them null, and expects bad positions to be answered without a failure.
 */
#include "velmar/errors/data_error_buffer.h"

#include "testing/declared_error_test.h"
#include "velmar/data/text_string.h"

namespace {

class DataErrorBufferTest : public testkit::DeclaredErrorTest {};

TEST_F(DataErrorBufferTest, EachListHoldsOneReferenceOnEachTextAndReleasesItOnce) {
  auto* shared = new TextString("missing value");
  shared->AddRef();
  {
    DataErrorBuffer first, second;
    EXPECT_TRUE(first.Empty());
    EXPECT_EQ(first.GetBaseIndex(), 1);
    EXPECT_TRUE(first.AddError(3, 4, shared));
    EXPECT_TRUE(first.AddError(0, 0, "general"));
    EXPECT_TRUE(second.AddError(1, 1, shared));
    EXPECT_TRUE(second.AddError(2, 2, static_cast<TextString*>(nullptr)));
    // The test's own reference plus one from each list that took the text: 1 + 1 + 1 = 3.
    EXPECT_EQ(shared->GetRefCount(), 3);
    EXPECT_FALSE(first.Empty());
    EXPECT_EQ(first.Entry(1)->row, 3);
    EXPECT_EQ(first.Entry(1)->column, 4);
    EXPECT_EQ(first.Entry(2)->text->GetRefCount(), 1);
    EXPECT_EQ(first.Entry(3), nullptr);
  }
  // Both lists are gone, so a count other than 1 means a reference was kept or released twice.
  EXPECT_EQ(shared->GetRefCount(), 1);
  shared->Release();

  DataErrorBuffer errors;
  ULONG size = 0;
  unsigned char* block = errors.Archive(size);
  BoundedReader in(block, size);
  EXPECT_FALSE(errors.Restore(in));  // pointers are never read from a block
  EXPECT_EQ(testkit::TakeError(), kDataTypeErrPacked);
  errors.FreeArchive(block);
}

TEST_F(DataErrorBufferTest, TextsAreReadAndReplacedByPosition) {
  DataErrorBuffer run1, run2;
  run1.AddError(1, 2, "bad cell");
  run1.AddError(1, 3, "worse cell");
  run2.AddError(0, 0, "");
  DataErrorBufferList lists;
  lists[1] = &run1;
  lists[2] = &run2;
  lists[3] = nullptr;
  EXPECT_EQ(lists.Size(), 3u);

  EXPECT_STREQ(lists.GetText(1, 2), "worse cell");
  struct Case {
    int list, entry;
  } outside[] = {{4, 1}, {0, 1}, {-1, 1}, {1, 0}, {1, 3}, {3, 1}};
  // Lists 4, 0 and -1 do not exist, entries 0 and 3 miss run1's two, and list 3 is null.
  for (const Case& c : outside) {
    EXPECT_STREQ(lists.GetText(c.list, c.entry), "") << c.list << "," << c.entry;
    EXPECT_FALSE(lists.SetText(c.list, c.entry, "x")) << c.list << "," << c.entry;
  }

  auto* held = run1.Entry(1)->text;
  held->AddRef();
  EXPECT_TRUE(lists.SetText(1, 1, "fixed"));
  EXPECT_STREQ(lists.GetText(1, 1), "fixed");
  EXPECT_STREQ(held->Text(), "bad cell");  // whoever else holds the old text keeps it
  EXPECT_EQ(held->GetRefCount(), 1);
  held->Release();

  EXPECT_FALSE(lists.Empty(1));
  // run2 was given nothing but an empty text, which does not make it count as filled.
  EXPECT_TRUE(lists.Empty(2));
  EXPECT_TRUE(lists.Empty(3));
  // A list past the end is not reported as empty, unlike the null slot 3.
  EXPECT_FALSE(lists.Empty(4));
}

}  // namespace
