/*
 * Checks a file of linked pages, both through its calls and by reading and patching its raw bytes.
 * The file is a 12-byte header, with the free-page count at byte 4 and the first free page at byte
 * 8, followed by 128-byte pages. A page starts with a 4-byte link to the next one, -1 at the end
 * of a chain, and carries 124 bytes of data. Writers put an object, flush it, update the header
 * and close before the file is opened again. The damaged files are made by changing single words
 * of a good one.
 */
#include "velmar/system/page_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"
#include "velmar/numerics/matrix.h"

namespace {

class PageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ + "/objects.pg";
  }

  std::vector<unsigned char> bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void writeBytes(const std::vector<unsigned char>& b) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // Copies the bytes because the offset need not suit a direct LONG read. The caller must keep at
  // + 4 within the vector.
  static LONG word(const std::vector<unsigned char>& b, size_t at) {
    LONG v;
    std::memcpy(&v, &b[at], 4);
    return v;
  }
  static void setWord(std::vector<unsigned char>& b, size_t at, LONG v) { std::memcpy(&b[at], &v, 4); }

  // Writes one object of n bytes (value i at byte i) and returns its first page.
  static LONG put(PageFile& f, ULONG n) {
    std::string data(n, '\0');
    for (ULONG i = 0; i < n; ++i) data[i] = static_cast<char>(i);
    // Must be asked before writing, since the next free position moves on as pages are used. The
    // object starts with page at -1, and the flush ends it.
    LONG first = f.NextPgInx();
    LONG page = -1;
    EXPECT_TRUE(f.PutObject(page, data.data(), n));
    EXPECT_TRUE(f.FlushObject(page));
    return first;
  }

  testkit::ScratchFolder scratch_{"pagefile"};
  const std::string dir_ = scratch_.Path().string();
  std::string path_;
};

TEST_F(PageFileTest, NewFileIsTheBareHeader) {
  PageFile f;
  ASSERT_TRUE(f.Create(path_.c_str()));
  f.Close();
  // Two zero words, then -1 for an empty free list.
  EXPECT_EQ(bytes(), (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(PageFileTest, ObjectsFillPagesAndReadBack) {
  PageFile f;
  ASSERT_TRUE(f.Create(path_.c_str()));
  EXPECT_EQ(put(f, 124), 0);
  EXPECT_EQ(f.PageCount(), 1u);
  EXPECT_EQ(put(f, 125), 1);
  EXPECT_EQ(f.PageCount(), 3u);
  // 125 bytes needed pages 1 and 2, so this object starts at 3. Its 1000 bytes are eight full
  // pages of 124 and 8 bytes more, nine pages in all, which makes the twelve counted below.
  EXPECT_EQ(put(f, 1000), 3);
  f.UpdateHdr();
  f.Close();

  auto b = bytes();
  ASSERT_EQ(b.size(), 12u + 128u * 12);
  EXPECT_EQ(word(b, 12), -1) << "a 124-byte object ends on its only page";
  EXPECT_EQ(word(b, 12 + 128), 2);
  EXPECT_EQ(word(b, 12 + 256), -1);

  PageFile r;
  ASSERT_TRUE(r.Open(path_.c_str(), true));
  for (auto [first, n] : {std::pair<LONG, ULONG>{0, 124}, {1, 125}, {3, 1000}}) {
    std::string got(n, '\0');
    LONG page = first;
    // The reader keeps its place in a chain between calls, so it has to be told that a new object
    // begins.
    r.NextObject();
    ASSERT_TRUE(r.GetObjectA(page, got.data(), n)) << n;
    for (ULONG i = 0; i < n; ++i) ASSERT_EQ(static_cast<unsigned char>(got[i]), i % 256) << n;
    // One byte more than a page carries, so unused room in the last page could not satisfy the
    // read.
    char extra[125];
    EXPECT_FALSE(r.GetObjectA(page, extra, sizeof extra)) << "nothing past the chain";
  }
  LONG page = 0;
  EXPECT_FALSE(r.PutObject(page, "x", 1)) << "read-only";
}

TEST_F(PageFileTest, FreedPagesAreReused) {
  PageFile f;
  ASSERT_TRUE(f.Create(path_.c_str()));
  EXPECT_EQ(put(f, 10), 0);
  EXPECT_EQ(put(f, 10), 1);
  EXPECT_TRUE(f.FreeObject(0));
  EXPECT_EQ(f.FreeCount(), 1u);
  // The freed page 0 is taken again instead of adding page 2, and the list is empty afterwards.
  EXPECT_EQ(put(f, 10), 0);
  EXPECT_EQ(f.FreeCount(), 0u);
  EXPECT_EQ(f.FirstFree(), -1);
}

TEST_F(PageFileTest, OpenRefusesFilesThatLie) {
  {
    PageFile f;
    ASSERT_TRUE(f.Create(path_.c_str()));
    // 200 bytes take two pages, 0 and 1, which the patched words below rely on.
    put(f, 200);
    f.UpdateHdr();
    f.Close();
  }
  const auto good = bytes();
  struct Case {
    const char* what;
    std::vector<unsigned char> content;
  };
  auto longer = good;
  longer.push_back(0);
  auto farFree = good;
  // One free page is claimed and it is number 7, in a file of two pages.
  setWord(farFree, 4, 1);
  setWord(farFree, 8, 7);
  auto tooManyFree = good;
  setWord(tooManyFree, 4, 3);
  // Free lists that would hand a page out twice: page 0 links to itself; page 0 to page 1 and
  // back; a count of two over a list of one.
  auto selfLoop = good;
  setWord(selfLoop, 4, 1);
  setWord(selfLoop, 8, 0);
  setWord(selfLoop, 12, 0);
  auto twoLoop = selfLoop;
  setWord(twoLoop, 4, 2);
  setWord(twoLoop, 12, 1);
  setWord(twoLoop, 12 + 128, 0);
  auto shortList = selfLoop;
  setWord(shortList, 4, 2);
  setWord(shortList, 12, -1);
  for (const Case& c : {Case{"one byte too long", longer}, Case{"free page past the end", farFree},
                        Case{"more free pages than pages", tooManyFree}, Case{"a free page links to itself", selfLoop},
                        Case{"two free pages link to each other", twoLoop},
                        Case{"fewer free pages than counted", shortList}}) {
    writeBytes(c.content);
    PageFile f;
    // Opened for writing, where a bad free list would matter as soon as a page was needed.
    EXPECT_FALSE(f.Open(path_.c_str(), false)) << c.what;
  }
  for (const auto& looping : {selfLoop, twoLoop}) {
    writeBytes(looping);
    PageFile f;
    EXPECT_TRUE(f.Open(path_.c_str(), true)) << "reading takes no page off the list";
  }
  // The same header as selfLoop with the link ended by -1, which shows that the loop is what was
  // refused and not the count or the first page.
  auto oneFree = selfLoop;
  setWord(oneFree, 12, -1);
  writeBytes(oneFree);
  {
    PageFile f;
    EXPECT_TRUE(f.Open(path_.c_str(), false)) << "a sound list of one";
  }
  writeBytes(good);
  PageFile f;
  EXPECT_TRUE(f.Open(path_.c_str(), false));
}

TEST_F(PageFileTest, LoopingChainIsRefusedByEveryWalk) {
  {
    PageFile f;
    ASSERT_TRUE(f.Create(path_.c_str()));
    put(f, 300);  // pages 0, 1, 2
    f.UpdateHdr();
    f.Close();
  }
  auto b = bytes();
  setWord(b, 12 + 128 * 2, 0);  // the last page links back to the first
  writeBytes(b);
  PageFile f;
  // Open succeeds because the free list is empty and the length is right. The loop lies in an
  // object's chain, so reading and freeing each have to notice it themselves.
  ASSERT_TRUE(f.Open(path_.c_str(), false));
  std::vector<char> sink(1000);
  LONG page = 0;
  // 1000 bytes would need nine pages, more than the three in the file, so the read must come round
  // to page 0 again.
  EXPECT_FALSE(f.GetObjectA(page, sink.data(), 1000));
  EXPECT_FALSE(f.FreeObject(0));
  EXPECT_EQ(f.FreeCount(), 0u) << "nothing freed from a looping chain";
}

TEST_F(PageFileTest, TableTransferSpansChunks) {
  PageFile f;
  std::vector<char> c0(100, 0), c1(100, 0);
  char* chunks[] = {c0.data(), c1.data()};
  f.InitTableTransfer(100);
  std::vector<char> fill(96, 'a');
  // Leaves four bytes of the first 100-byte chunk, so the next ten split into four there and six
  // in the second chunk.
  f.XfrToTable(chunks, fill.data(), 96);
  f.XfrToTable(chunks, "0123456789", 10);
  EXPECT_EQ(std::string(c0.data() + 96, 4), "0123");
  EXPECT_EQ(std::string(c1.data(), 6), "456789");

  char back[10];
  // Starts again at the first chunk; without this the read would go on from byte 106.
  f.InitTableTransfer(100);
  std::vector<char> skip(96);
  f.XfrFromTable(chunks, skip.data(), 96);
  f.XfrFromTable(chunks, back, 10);
  EXPECT_EQ(std::string(back, 10), "0123456789");
}

TEST_F(PageFileTest, BigObjectsRoundTripThroughChunks) {
  std::vector<std::vector<char>> store(4, std::vector<char>(64));
  // Multiplying by 7 gives 256 different byte values, so a swapped or shifted chunk shows in the
  // comparison.
  for (size_t i = 0; i < 256; ++i) store[i / 64][i % 64] = static_cast<char>(i * 7);
  char* chunks[4] = {store[0].data(), store[1].data(), store[2].data(), store[3].data()};
  PageFile f;
  ASSERT_TRUE(f.Create(path_.c_str()));
  LONG page = -1;
  // Chunks of 64 bytes and pages of 124 do not line up: the first page ends inside the second
  // chunk, and the object takes three pages.
  ASSERT_TRUE(f.PutBigObject(page, chunks, 256, 64));
  ASSERT_TRUE(f.FlushObject(page));
  f.UpdateHdr();
  f.Close();

  std::vector<std::vector<char>> loaded(4, std::vector<char>(64));
  char* out[4] = {loaded[0].data(), loaded[1].data(), loaded[2].data(), loaded[3].data()};
  PageFile r;
  ASSERT_TRUE(r.Open(path_.c_str(), true));
  page = 0;
  ASSERT_TRUE(r.GetBigObject(page, out, 256, 64));
  EXPECT_EQ(loaded, store);
}

TEST_F(PageFileTest, MatrixLoadsColumnByColumn) {
  const float cells[6] = {1, 2, 3, 4, 5, 6};  // column 1 then column 2, three rows each
  {
    PageFile f;
    ASSERT_TRUE(f.Create(path_.c_str()));
    LONG page = -1;
    ASSERT_TRUE(f.PutObject(page, reinterpret_cast<const char*>(cells), sizeof cells));
    ASSERT_TRUE(f.FlushObject(page));
    f.UpdateHdr();
    f.Close();
  }
  PageFile r;
  ASSERT_TRUE(r.Open(path_.c_str(), true));
  // Two columns of three rows. Get takes the column first and counts from 1, so cell (2, 1) is the
  // fourth float stored.
  Matrix m(2, 3);
  LONG page = 0;
  ASSERT_TRUE(r.LoadMatrix(&m, page));
  EXPECT_EQ(m.Get(1, 1), 1.0f);
  EXPECT_EQ(m.Get(1, 3), 3.0f);
  EXPECT_EQ(m.Get(2, 1), 4.0f);
  EXPECT_EQ(m.Get(2, 3), 6.0f);
  // 200 floats need 800 bytes, while the object on page 0 is one page with 124.
  Matrix big(10, 20);
  page = 0;
  r.NextObject();
  EXPECT_FALSE(r.LoadMatrix(&big, page)) << "the chain holds fewer cells than the matrix";
}

}  // namespace
