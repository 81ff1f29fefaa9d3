/*
 * Tests a text held in a buffer whose Size counts elements, terminator included, while Length
 * counts the characters before the terminator. A table of edits checks text, element count and
 * length together after each change. The other tests cover strings without storage, insertion
 * limits, archives that must be refused without changing the target, and two helpers that append a
 * replacement while moving a cursor through the source.
 */
#include "velmar/data/text_string.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "testing/declared_error_test.h"
#include "velmar/data/ulong.h"

namespace {

class TextStringTest : public testkit::DeclaredErrorTest {};

// Keeps a string without storage apart from one that holds an empty text.
std::string text(const TextString& t) { return t.Text() ? t.Text() : "<none>"; }

// The count is the length plus one in every row but "cut", where shortening "abc" to "a" keeps all
// 4 elements. The rows that set or append the string's own text read from the buffer they are
// changing. SetCharTruncated counts the mark but not the terminator: 3 gives "ab*". Remove takes
// the number of characters first and then the position, so (2, 1) turns "abcd" into "ad".
TEST_F(TextStringTest, EditsKeepTheTextAndItsElementCount) {
  struct Case {
    const char* what;
    const char* start;
    std::function<void(TextString&)> edit;
    const char* text;
    UINT count;
  } cases[] = {
      {"append to empty", "", [](TextString& t) { t.Append("ab"); }, "ab", 3},
      {"append at most n", "x", [](TextString& t) { t.Append("abc", 2); }, "xab", 4},
      {"append a character", "x", [](TextString& t) { t.Append('y'); }, "xy", 3},
      {"append itself", "ab", [](TextString& t) { t.Append(t); }, "abab", 5},
      {"set null", "abc", [](TextString& t) { t.Set(static_cast<const char*>(nullptr)); }, "", 1},
      {"set at most n", "", [](TextString& t) { t.Set("abcdef", 3); }, "abc", 4},
      {"set n past the text", "", [](TextString& t) { t.Set("ab", 9); }, "ab", 3},
      {"set a character", "abc", [](TextString& t) { t.Set('q'); }, "q", 2},
      {"set a tail of itself", "abcd", [](TextString& t) { t.Set(t.Text() + 2); }, "cd", 3},
      {"truncate with mark", "", [](TextString& t) { t.SetCharTruncated("abcdef", 3, '*'); }, "ab*", 4},
      {"truncate to 5", "", [](TextString& t) { t.SetCharTruncated("abcdefgh", 5, '~'); }, "abcd~", 6},
      {"no truncation needed", "", [](TextString& t) { t.SetCharTruncated("abcdef", 10, '*'); }, "abcdef", 7},
      {"truncate to nothing", "xy", [](TextString& t) { t.SetCharTruncated("abc", 0, '*'); }, "", 1},
      {"pad", "ab", [](TextString& t) { t.SetLength(5, '.'); }, "ab...", 6},
      {"cut", "abc", [](TextString& t) { t.SetLength(1, '.'); }, "a", 4},
      {"insert", "abc", [](TextString& t) { EXPECT_TRUE(t.Insert("XY", 1)); }, "aXYbc", 6},
      {"insert at the end", "abc", [](TextString& t) { EXPECT_TRUE(t.Insert("XY", 3)); }, "abcXY", 6},
      {"insert nothing", "abc", [](TextString& t) { EXPECT_TRUE(t.Insert("", 1)); }, "abc", 4},
      {"remove inside", "abcd", [](TextString& t) { t.Remove(2, 1); }, "ad", 3},
      {"remove past the end", "abcd", [](TextString& t) { t.Remove(5, 2); }, "ab", 3},
      {"remove beyond the text", "abcd", [](TextString& t) { t.Remove(1, 9); }, "abcd", 5},
  };
  for (const Case& c : cases) {
    TextString t(c.start);
    c.edit(t);
    EXPECT_EQ(text(t), c.text) << c.what;
    EXPECT_EQ(t.Size(), c.count) << c.what;
    EXPECT_EQ(t.Length(), std::strlen(c.text)) << c.what;
  }
}

TEST_F(TextStringTest, ConstructionAndComparison) {
  TextString empty(0u, 4u);
  EXPECT_EQ(empty.GetType(), DT_TextString);
  EXPECT_EQ(empty.Size(), 1u);
  EXPECT_STREQ(empty.Text(), "");
  EXPECT_FALSE(empty.IsEqual(static_cast<const char*>(nullptr)));  // it has storage

  TextString spare(4u, 1u);
  EXPECT_EQ(spare.Size(), 4u);
  EXPECT_EQ(spare.Length(), 0u);
  // Copies the text and not the spare room: 4 elements with an empty text become 1.
  TextString copy(&spare);
  EXPECT_EQ(copy.Size(), 1u);

  TextString none(1u, 1u);
  // Invalidate takes the storage away. Such a string equals null and another one like it, but not
  // an empty text.
  none.Invalidate();
  EXPECT_EQ(none.Text(), nullptr);
  EXPECT_EQ(none.Length(), 0u);
  EXPECT_TRUE(none.IsEqual(static_cast<const char*>(nullptr)));
  TextString alsoNone(1u, 1u);
  alsoNone.Invalidate();
  EXPECT_TRUE(none.IsEqual(alsoNone));
  EXPECT_FALSE(none.IsEqual(empty));

  TextString abc("abc"), other("abc"), abd("abd");
  EXPECT_TRUE(abc.IsEqual("abc"));
  EXPECT_FALSE(abc.IsEqual("ABC"));
  EXPECT_TRUE(abc == other);
  EXPECT_FALSE(abc == abd);
  Ulong number(3);
  EXPECT_FALSE(abc == number);  // not a text: never read as one

  char* log = abc.GetLogText();
  EXPECT_STREQ(log, " abc");
  // The log text belongs to the caller and goes back through FreeArchive.
  abc.FreeArchive(reinterpret_cast<unsigned char*>(log));
}

TEST_F(TextStringTest, InsertBeyondTheElementCountIsRefused) {
  TextString t("abc");
  // The string has 4 elements with its terminator, so 4 is the highest position accepted and 5 is
  // refused.
  EXPECT_FALSE(t.Insert("XY", 5));
  EXPECT_EQ(testkit::TakeError(), kBufferErrIndex);
  EXPECT_STREQ(t.Text(), "abc");
  EXPECT_EQ(t.Size(), 4u);
  // At the element count the characters land behind the terminator: the text reads the same.
  EXPECT_TRUE(t.Insert("XY", 4));
  EXPECT_STREQ(t.Text(), "abc");
  EXPECT_EQ(t.Size(), 6u);
}

TEST_F(TextStringTest, ArchiveRoundTripAndRefusedBlocks) {
  TextString t("hello");
  ULONG size = 0;
  unsigned char* block = t.Archive(size);
  ASSERT_NE(block, nullptr);
  // A 12-byte header, then five characters and the terminator.
  ASSERT_EQ(size, 12u + 6u);
  EXPECT_EQ(std::memcmp(block + 12, "hello", 6), 0);

  BoundedReader in(block, size);
  TextString back(nullptr, in);
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_STREQ(back.Text(), "hello");
  EXPECT_EQ(back.GetType(), DT_TextString);

  struct Case {
    const char* what;
    ULONG size;
    std::function<void(unsigned char*)> spoil;
    ULONG error;
  } cases[] = {
      {"short of its characters", 17, [](unsigned char*) {}, kBufferErrBlock},
      {"short of its header", 8, [](unsigned char*) {}, kBufferErrBlock},
      {"no terminator", 18, [](unsigned char* b) { b[17] = '!'; }, kDataTypeErrPacked},
      {"no characters", 12, [](unsigned char* b) { std::memset(b, 0, 4); }, kDataTypeErrPacked},
  };
  // Damage is done to a copy, and c.size limits the reader rather than the vector, so a short
  // block is one whose reader ends early. A block that ends too soon and one with wrong contents
  // give different codes; either way reader and target stay as they were.
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes(block, block + size);
    c.spoil(bytes.data());
    TextString target("kept");
    BoundedReader bad(bytes.data(), c.size);
    EXPECT_FALSE(target.Restore(bad)) << c.what;
    EXPECT_EQ(testkit::TakeError(), c.error) << c.what;
    EXPECT_EQ(bad.pos, bytes.data()) << c.what;
    EXPECT_STREQ(target.Text(), "kept") << c.what;
  }
  t.FreeArchive(block);
}

// The cursor is passed by reference and moves past what was read: two characters for an escape,
// known or not, and one for a lone backslash, so that it does not step over the terminator. An
// unknown escape is kept with its backslash.
TEST_F(TextStringTest, EscapesAndKeysAppendTheirReplacement) {
  struct Case {
    const char* source;
    const char* appended;
    size_t advance;
  } cases[] = {
      {"\\\\x", "\\", 2}, {"\\bx", "\b", 2}, {"\\nx", "\n", 2},
      {"\\tx", "\t", 2},  {"\\qx", "\\q", 2}, {"\\", "\\", 1},  // stops on the terminator
  };
  for (const Case& c : cases) {
    std::string source = c.source;
    char* cursor = &source[0];
    TextString out(">");
    EXPECT_EQ(&ReplaceSlash(cursor, out), &out);
    EXPECT_EQ(text(out), std::string(">") + c.appended) << c.source;
    EXPECT_EQ(static_cast<size_t>(cursor - &source[0]), c.advance) << c.source;
  }

  std::string line = "%name% rest";
  char* cursor = &line[0];
  TextString out("is ");
  ReplaceKey(cursor, out, "%name%", "Mary");
  EXPECT_STREQ(out.Text(), "is Mary");
  EXPECT_STREQ(cursor, " rest");
  std::string shortLine = "%na";
  cursor = &shortLine[0];
  // The text is shorter than the key, and the cursor stops at the terminator instead of moving on
  // the key's full six characters.
  ReplaceKey(cursor, out, "%name%", "");
  EXPECT_EQ(*cursor, '\0');
}

}  // namespace
