/*
 * Checks growth, the exact byte encoding, typed reads, file loading, refused input and moves.
 * Several tests encode with one buffer and read with another that loaded gives, because a loaded
 * buffer ends exactly at its data, while a written one has spare capacity that reads would accept.
 * Refused reads are checked by the unmoved cursor as well as by the result.
 */
#include "ondrel/buffers/mem_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/scratch_folder.h"
#include "testing/whole_file.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace ondrel {
namespace {

// The length is passed because the encoding contains zero bytes; it ends at the cursor, so spare
// capacity is left out.
std::string bytesOf(const MemBuffer& b) {
  return std::string(reinterpret_cast<const char*>(b.GetData()), b.GetCursor());
}

// A buffer that holds exactly these bytes, as a file would give them.
MemBuffer loaded(const testkit::ScratchFolder& folder, const std::string& elements) {
  const uint32_t n = static_cast<uint32_t>(elements.size());
  testkit::WriteWhole(folder.Path() / "b.buf", std::string(reinterpret_cast<const char*>(&n), 4) + elements);
  MemBuffer b;
  EXPECT_TRUE(b.ReadBufferFromFile(folder.File("b.buf").c_str()));
  return b;
}

TEST(MemBuffer, GrowsByWholeStepsOnceTheCapacityIsReached) {
  MemBuffer fresh;
  EXPECT_EQ(fresh.GetCapacity(), 5000u);
  EXPECT_EQ(fresh.GetGrowthStep(), 5000u);
  MemBuffer b(10, 10);
  const unsigned char six[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(b.AddBuffer(six, 6));  // 4 + 6 = 10 bytes: not below the capacity
  EXPECT_EQ(b.GetCursor(), 10u);
  EXPECT_EQ(b.GetCapacity(), 20u);
  const unsigned char sixteen[16] = {};
  // Cursor 10 plus 4 + 16 is 30, 10 beyond the capacity of 20: two steps, giving 40.
  ASSERT_TRUE(b.AddBuffer(sixteen, 16));
  EXPECT_EQ(b.GetCapacity(), 40u);
  // 30 + 10 just reaches 40, so one step would do, but the block already holds four: 40 + 4 * 10 =
  // 80.
  ASSERT_TRUE(b.AddBuffer(six, 6));
  EXPECT_EQ(b.GetCapacity(), 80u) << "at least as many steps as the block holds, so appends stay cheap";
  EXPECT_EQ(bytesOf(b).substr(0, 10), std::string("\x06\0\0\0\x01\x02\x03\x04\x05\x06", 10)) << "kept on growth";
}

TEST(MemBuffer, EncodesEveryElementWithoutTagsOrPadding) {
  MemBuffer b;
  b.Add("ab");
  // The cast picks the one-byte overload; a plain 0xFE is an int and would take four bytes.
  b.Add(static_cast<unsigned char>(0xFE));
  b.Add(true);
  b.Add(-2);
  b.Add(7u);
  b.Add(-3L);
  b.Add(0x1'0000'0005UL);  // four bytes, as the original's 32-bit long
  b.Add(1.0f);
  b.Add(1.0);
  // 6 bytes for the text, 1 + 1 for the byte and the flag, five 4-byte numbers and 8 for the
  // double make 36.
  const std::string expected("\x02\0\0\0ab\xFE\x01\xFE\xFF\xFF\xFF\x07\0\0\0\xFD\xFF\xFF\xFF\x05\0\0\0"
                             "\0\0\x80\x3F\0\0\0\0\0\0\xF0\x3F",
                             36);
  EXPECT_EQ(bytesOf(b), expected);
}

TEST(MemBuffer, TextsAndBlocksReadBackWithTheirRoomRules) {
  testkit::ScratchFolder folder;
  MemBuffer w;
  w.Add("");
  w.Add("abc");
  w.Add("abc");
  MemBuffer r = loaded(folder, bytesOf(w));
  // Not empty beforehand, so the read is seen to write the terminator.
  char text[8] = "x";
  ASSERT_TRUE(r.GetString(text, sizeof text));
  EXPECT_STREQ(text, "") << "an empty text is the length 0";
  EXPECT_EQ(r.GetElementLength(), 3u);
  EXPECT_EQ(r.GetCursor(), 4u) << "asking the length does not move";
  EXPECT_FALSE(r.GetString(text, 3)) << "no room for the terminator";
  EXPECT_EQ(r.GetCursor(), 4u);
  ASSERT_TRUE(r.GetString(text, 4));
  EXPECT_STREQ(text, "abc");
  unsigned char block[3];
  EXPECT_FALSE(r.GetBuffer(block, 2));
  ASSERT_TRUE(r.GetBuffer(block, 3)) << "a block needs no terminator";
  EXPECT_EQ(std::memcmp(block, "abc", 3), 0);
  // The cursor is at 4 + 7 + 7 = 18, the capacity, and no prefix fits after it.
  EXPECT_EQ(r.GetElementLength(), 0u) << "nothing left";
}

TEST(MemBuffer, AFileOfADoubleAndATextReadsBackAndEndsThere) {
  testkit::ScratchFolder folder;
  MemBuffer w;
  w.Add(0.1);
  w.Add("trace");
  const std::string path = folder.File("pair.buf");
  ASSERT_TRUE(w.WriteBufferToFile(path.c_str()));
  // 8 bytes for the double, 4 for the length and 5 for the text make 17, or 0x11.
  EXPECT_EQ(testkit::ReadWhole(path).substr(0, 4), std::string("\x11\0\0\0", 4));
  MemBuffer r(10, 10);
  ASSERT_TRUE(r.ReadBufferFromFile(path.c_str()));
  EXPECT_EQ(r.GetCapacity(), 17u);
  EXPECT_EQ(r.GetGrowthStep(), 5000u) << "a loaded buffer grows by the default step";
  double d = 0;
  char text[16];
  ASSERT_TRUE(r.Get(d));
  EXPECT_EQ(d, 0.1);
  ASSERT_TRUE(r.GetString(text, sizeof text));
  EXPECT_STREQ(text, "trace");
  unsigned char byte;
  EXPECT_FALSE(r.Get(byte));
  EXPECT_FALSE(r.Get(d));
  EXPECT_EQ(r.GetCursor(), 17u);
}

TEST(MemBuffer, ARefusedFileLeavesTheBufferAsItWas) {
  testkit::ScratchFolder folder;
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The first states 16 bytes and holds 3; the last is shorter than the length field itself.
  const Case cases[] = {
      {"a length beyond the file", std::string("\x10\0\0\0abc", 7)},
      {"a huge length", std::string("\xFF\xFF\xFF\xFF", 4)},
      {"no whole length", std::string("\x01\0", 2)},
  };
  for (const Case& c : cases) {
    testkit::WriteWhole(folder.Path() / "bad.buf", c.bytes);
    MemBuffer b(10, 10);
    // Four bytes stay below 10, so nothing grows, and cursor, capacity and step all differ from
    // what a load would set.
    b.Add(5);
    EXPECT_FALSE(b.ReadBufferFromFile(folder.File("bad.buf").c_str())) << c.what;
    EXPECT_EQ(b.GetCursor(), 4u) << c.what;
    EXPECT_EQ(b.GetCapacity(), 10u) << c.what;
    EXPECT_EQ(b.GetGrowthStep(), 10u) << c.what;
  }
  MemBuffer b;
  EXPECT_FALSE(b.ReadBufferFromFile(folder.File("missing.buf").c_str()));
  EXPECT_FALSE(b.WriteBufferToFile(folder.File("no/such/folder.buf").c_str()));
}

TEST(MemBuffer, MatricesAndVectorsGoColumnByColumn) {
  testkit::ScratchFolder folder;
  Matrix m(2, 3);  // two columns of three rows
  // Each cell holds 10 * column + row, so a value names its place: 13 is column 1, row 3.
  for (ULONG c = 1; c <= 2; ++c)
    for (ULONG r = 1; r <= 3; ++r) m.Set(c, r, static_cast<float>(10 * c + r));
  Vector v(2, 0);
  v.Set(1, 0.5f);
  v.Set(2, -1.0f);
  MemBuffer w;
  ASSERT_TRUE(w.Add(m));
  ASSERT_TRUE(w.Add(v));
  const std::string bytes = bytesOf(w);
  ASSERT_EQ(bytes.size(), 8u + 24u + 4u + 8u);
  float third;
  std::memcpy(&third, bytes.data() + 8 + 8, 4);
  EXPECT_EQ(third, 13.0f) << "the third value is the first column's last row";

  MemBuffer r = loaded(folder, bytes);
  // Starts with another shape, so the counts checked below come from Get.
  Matrix back(1, 1);
  Vector vback;
  ASSERT_TRUE(r.Get(back));
  ASSERT_TRUE(r.Get(vback));
  ASSERT_EQ(back.GetCols(), 2u);
  ASSERT_EQ(back.GetRows(), 3u);
  for (ULONG c = 1; c <= 2; ++c)
    for (ULONG row = 1; row <= 3; ++row) EXPECT_EQ(back.Get(c, row), 10.0f * c + row);
  ASSERT_EQ(vback.Size(), 2u);
  EXPECT_EQ(vback.Get(2), -1.0f);
}

TEST(MemBuffer, CountsThatWrapIn32BitsAreRefused) {
  testkit::ScratchFolder folder;
  // 0x40000000 x 4 columns and rows: 2^32 values, whose byte count wraps to 0 in 32 bits.
  MemBuffer r = loaded(folder, std::string("\0\0\0\x40\x04\0\0\0", 8) + std::string(16, '\0'));
  Matrix m(1, 1);
  // A wrapped sum would ask for 8 bytes, which the 24 loaded ones hold; the true need is 8 + 2^34.
  EXPECT_FALSE(r.Get(m));
  EXPECT_EQ(r.GetCursor(), 0u);
  EXPECT_EQ(m.GetCols(), 1u) << "the matrix is untouched";
  // No values, so nothing bounds the column count but the limit for empty matrices.
  MemBuffer wide = loaded(folder, std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8));
  EXPECT_FALSE(wide.Get(m));
  EXPECT_EQ(wide.GetCursor(), 0u);
  MemBuffer empty = loaded(folder, std::string("\x05\0\0\0\0\0\0\0", 8));
  EXPECT_TRUE(empty.Get(m)) << "five columns without rows";
  EXPECT_EQ(m.GetCols(), 5u);
  Vector v;
  // 0x3FFFFFFF values take 4 + 0xFFFFFFFC bytes, which is 2^32 and would be 0 in 32 bits.
  MemBuffer s = loaded(folder, std::string("\xFF\xFF\xFF\x3F", 4));
  EXPECT_FALSE(s.Get(v));
  EXPECT_EQ(s.GetCursor(), 0u);
}

TEST(MemBuffer, MovesItsBlockAndLeavesTheSourceEmpty) {
  MemBuffer a(10, 10);
  a.Add(3);
  // The same address after each move shows that the block changed hands and was not copied.
  const unsigned char* block = a.GetData();
  MemBuffer b(std::move(a));
  EXPECT_EQ(b.GetData(), block);
  EXPECT_EQ(b.GetCursor(), 4u);
  EXPECT_EQ(a.GetData(), nullptr);
  EXPECT_EQ(a.GetCapacity(), 0u);
  EXPECT_TRUE(a.Add(1)) << "an emptied buffer still grows";
  // By now a owns the block from the Add above, which the assignment frees before taking the one
  // in b.
  a = std::move(b);
  EXPECT_EQ(a.GetData(), block);
}

}  // namespace
}  // namespace ondrel
