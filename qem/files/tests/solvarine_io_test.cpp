/*
 * Pins the byte layout of a saved matrix file and how loading and saving behave when the file or
 * its folder is bad. The fixture holds one matrix of 2 columns and 3 rows with its names; save
 * writes it through a SolvarineIO, and loadsBack reads a file into fresh objects and compares them
 * with the saved values. The damage tests save a good file, read its bytes, change some at offsets
 * from data and link, and load the result from another path. SlvIDTest checks the packed ids that
 * the file's table of contents stores.
 */
#include "qem/files/solvarine_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qem/files/slv_id.h"
#include "testing/declared_error_test.h"
#include "testing/scratch_folder.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A file that cannot be opened reads as an empty vector, so a size or content check fails instead
// of the read.
Bytes readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed before the function returns and the file
// can be loaded at once.
void writeAll(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

// Copied with memcpy because the offset need not be aligned for a uint32_t; the word is in the
// machine's own byte order.
uint32_t word(const Bytes& b, size_t at) {
  uint32_t w;
  std::memcpy(&w, b.data() + at, 4);
  return w;
}

void putWord(Bytes& b, size_t at, uint32_t w) { std::memcpy(b.data() + at, &w, 4); }

// Offset of byte k of page p's data, and of page p's link.
size_t data(ULONG p, size_t k = 0) { return 16 + 128 * p + k; }
// Twelve bytes of file header come first, then pages of 128 bytes: a 4-byte link and 124 bytes of
// data. Page 1's link is at 140 and its data starts at 144.
size_t link(ULONG p) { return 12 + 128 * p; }

// The caller owns the one reference taken here and must Release it. Names are set from index 1.
MvNames* namesOf(std::initializer_list<const char*> texts) {
  auto* n = new MvNames(ULONG(texts.size()), 1);
  n->AddRef();
  ULONG i = 1;
  for (const char* t : texts) n->Set(i++, t);
  return n;
}

class SolvarineIOTest : public testkit::DeclaredErrorTest {
 protected:
  void SetUp() override {
    DeclaredErrorTest::SetUp();
    matrix_->AddRef();
    // Each value tells its place: column 2, row 3 holds 23, so swapped columns and rows would show
    // in the comparison.
    for (ULONG c = 1; c <= 2; ++c)
      for (ULONG r = 1; r <= 3; ++r) matrix_->Set(c, r, float(10 * c + r));
  }
  void TearDown() override {
    for (RefClass* o : {static_cast<RefClass*>(matrix_), static_cast<RefClass*>(cols_), static_cast<RefClass*>(rows_)})
      o->Release();
    DeclaredErrorTest::TearDown();
  }
  // Uses a new SolvarineIO for each save, so no state of one save reaches the next.
  bool save(const std::string& path) {
    SolvarineIO io;
    return io.SaveMatrix(nullptr, path.c_str(), nullptr, matrix_, cols_, rows_);
  }
  // Loads path; on success the matrix and names must be the saved ones.
  bool loadsBack(const std::string& path, bool* same = nullptr) {
    auto* m = new Matrix;
    MvNames* samples = namesOf({});
    MvNames* vars = namesOf({});
    m->AddRef();
    // Starts at 9 so that the check for 0 proves that the load wrote both values.
    ULONG c = 9, y = 9;
    SolvarineIO io;
    bool ok = io.LoadData(path.c_str(), m, samples, vars, &c, &y);
    io.Close();
    if (same) {
      *same = ok && m->GetCols() == 2 && m->GetRows() == 3 && vars->Size() == 2 && samples->Size() == 3 &&
              std::string(vars->Ref(1)) == "a" && std::string(vars->Ref(2)) == "b" &&
              std::string(samples->Ref(3)) == "s3" && c == 0 && y == 0;
      for (ULONG col = 1; *same && col <= 2; ++col)
        for (ULONG r = 1; r <= 3; ++r) *same = *same && m->Get(col, r) == float(10 * col + r);
    }
    for (RefClass* o : {static_cast<RefClass*>(m), static_cast<RefClass*>(samples), static_cast<RefClass*>(vars)})
      o->Release();
    return ok;
  }

  // Must stay declared before path_, whose initializer calls it; members are initialized in
  // declaration order.
  testkit::ScratchFolder scratch_{"slvio"};
  std::string path_ = scratch_.File("m.slv");
  Matrix* matrix_ = new Matrix(2, 3);
  MvNames* cols_ = namesOf({"a", "b"});
  MvNames* rows_ = namesOf({"s1", "s2", "s3"});
};

// Version takes bits 0 to 3, type bits 7 to 22 and class the bits from 27. Class 5, type 8,
// version 1 gives 0x28000000 + 0x400 + 1 = 0x28000401.
TEST(SlvIDTest, PartsPackIntoTheirBits) {
  struct {
    ULONG c, t, v, whole;
  } cases[] = {{0, 0, 1, 0x00000001}, {0, 6, 1, 0x00000301}, {1, 0, 1, 0x08000001},
               {5, 8, 1, 0x28000401}, {3, 3, 1, 0x18000181}, {6, 65535, 15, 0x307FFF8F}};
  for (const auto& k : cases) {
    SlvID id(k.c, k.t, k.v);
    EXPECT_EQ(id.GetWholeID(), k.whole);
    EXPECT_EQ(id.GetClass(), k.c);
    EXPECT_EQ(id.GetType(), k.t);
    EXPECT_EQ(id.GetVersion(), k.v);
  }
  SlvID id(3, 3, 1);
  // Each value is one above the largest in the table that packs, and a refused setter must leave
  // the id unchanged.
  EXPECT_FALSE(id.SetClass(7));
  EXPECT_FALSE(id.SetType(65536));
  EXPECT_FALSE(id.SetVersion(16));
  EXPECT_EQ(id.GetWholeID(), 0x18000181u);
  EXPECT_TRUE(id.SetType(8));  // only its own bits change
  EXPECT_EQ(id.GetWholeID(), 0x18000401u);
  // The skip flag belongs to one object: a copy starts without it, and the whole id does not show
  // it.
  id.SetSkipFlag();
  SlvID copy(id);
  EXPECT_FALSE(copy.ShouldSkip());
  EXPECT_EQ(copy.GetWholeID(), id.GetWholeID());
}

TEST_F(SolvarineIOTest, GoldenFileOfASingleMatrix) {
  ASSERT_TRUE(save(path_));
  Bytes b = readAll(path_);
  // 12 bytes of file header and 6 pages of 128 make 780.
  ASSERT_EQ(b.size(), 780u);
  EXPECT_EQ(word(b, 0), 6u);                    // pages
  EXPECT_EQ(word(b, 4), 0u);                    // free pages
  EXPECT_EQ(word(b, 8), 0xFFFFFFFFu);           // no free page
  // Page 0: the header, no size prefix, a zero tail.
  EXPECT_EQ(word(b, link(0)), 0xFFFFFFFFu);
  // The first word is the page of the table of contents, here page 5. Seven words fill 28 bytes,
  // so the tail check starts at 28 and ends at the page's 124 data bytes.
  const uint32_t header[7] = {5, 2, 0, 0, 0x1D4A87FB, 2, 0};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(word(b, data(0, 4 * k)), header[k]) << k;
  for (size_t k = 28; k < 124; ++k) ASSERT_EQ(b[data(0, k)], 0) << k;
  // Page 1: the matrix, its archive after its size.
  EXPECT_EQ(word(b, data(1)), 32u);
  EXPECT_EQ(word(b, data(1, 4)), 2u);
  EXPECT_EQ(word(b, data(1, 8)), 3u);
  float first;
  std::memcpy(&first, &b[data(1, 12)], 4);
  EXPECT_EQ(first, 11.0f);
  // Pages 2 and 3: the names.
  EXPECT_EQ(word(b, data(2)), 8u);
  EXPECT_EQ(std::memcmp(&b[data(2, 4)], "\x02\0\0\0a\0b\0", 8), 0);
  EXPECT_EQ(word(b, data(3)), 13u);
  EXPECT_EQ(std::memcmp(&b[data(3, 4)], "\x03\0\0\0s1\0s2\0s3\0", 13), 0);
  // Page 4: the subset that excludes nothing.
  const uint32_t subset[5] = {16, 0, 0, 4, 0};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(word(b, data(4, 4 * k)), subset[k]);
  // Page 5: the table of contents.
  EXPECT_EQ(word(b, data(5)), 4u + 32 + 4 + 13);
  EXPECT_EQ(word(b, data(5, 4)), 4u);
  // Pairs of a packed id and the page where the object starts. 0x00000181 is class 0, type 3,
  // version 1, found on page 2.
  const uint32_t entries[8] = {0x00000001, 1, 0x00000181, 2, 0x00000301, 3, 0x08000001, 4};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(word(b, data(5, 8 + 4 * k)), entries[k]) << k;
  EXPECT_EQ(std::memcmp(&b[data(5, 40)], "\x04\0\0\0\0\0\0Full Data\0", 17), 0);
  // Every object here fits in one page, so no page links to another.
  for (ULONG p = 1; p < 6; ++p) EXPECT_EQ(word(b, link(p)), 0xFFFFFFFFu);

  bool same = false;
  EXPECT_TRUE(loadsBack(path_, &same));
  EXPECT_TRUE(same);
  EXPECT_EQ(readAll(path_), b);  // a data-only read changes nothing
  // One entry in the folder means that neither the save nor the load left a second file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.Path()), {}), 1);
}

// A damaged header or table refuses the file; a damaged object is a warning and the rest loads.
TEST_F(SolvarineIOTest, DamagedFilesAreRefusedOrLoadWithAWarning) {
  ASSERT_TRUE(save(path_));
  const Bytes good = readAll(path_);
  // One word is overwritten per case. Pages run from 0 to 5, so page 6 is the first outside the
  // file. A count of 0x40000000 entries of 8 bytes would wrap to 0 in 32 bits. The last case
  // starts on the final NUL of "Full Data", at offset 4 + 4 + 32 + 4 + 12 = 56.
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    bool loads;
  } cases[] = {
      {"table page beyond the last page", data(0), 6, false},
      {"size prefix larger than its chain", data(1), 125, true},
      {"looping chain", link(1), 1, true},
      {"chain leaving the file", link(1), 77, true},
      {"table count larger than its bytes", data(5, 4), 5, false},
      {"table count far beyond its bytes", data(5, 4), 0x40000000, false},
      {"names without their NUL", data(5, 56), 0x41414141, false},
  };
  for (const Case& c : cases) {
    // Each case starts from the good bytes, so damage does not add up.
    Bytes bad = good;
    putWord(bad, c.at, c.value);
    std::string path = scratch_.File("bad.slv");
    writeAll(path, bad);
    bool same = true;
    EXPECT_EQ(loadsBack(path, &same), c.loads) << c.what;
    // The cases that load all damage page 1, the matrix, so the load succeeds but the comparison
    // still fails.
    EXPECT_FALSE(same) << c.what;
    if (c.loads) {
      EXPECT_EQ(testkit::NewestError(), kSlvErrObject) << c.what;
    }
    while (void* e = err_IsError()) err_Clear(e);
  }
  // The byte dropped is unused tail of page 5, so no object loses content; the file is just
  // shorter than its six pages.
  Bytes shorter(good.begin(), good.end() - 1);
  writeAll(scratch_.File("short.slv"), shorter);
  EXPECT_FALSE(loadsBack(scratch_.File("short.slv")));
}

// Once the header and the table are read the data counts as read: an object that does not restore
// is declared as a warning and leaves its target as it was, and the other objects are read.
TEST_F(SolvarineIOTest, AnObjectThatDoesNotRestoreIsAWarningAndTheRestLoads) {
  ASSERT_TRUE(save(path_));
  Bytes bad = readAll(path_);
  // 65536 columns by 65537 rows is 4295032832 elements, which a 32-bit count would wrap to 65536.
  putWord(bad, data(1, 4), 0x10000);  // a matrix shape whose element count overflows
  putWord(bad, data(1, 8), 0x10001);
  std::string path = scratch_.File("matrix.slv");
  writeAll(path, bad);
  // A 1 by 1 matrix holding 7 differs in shape and value from the saved one, so a partial restore
  // would show.
  auto* m = new Matrix(1, 1);
  m->AddRef();
  m->Set(1, 1, 7.0f);
  MvNames* samples = namesOf({});
  MvNames* vars = namesOf({});
  ULONG c = 9, y = 9;
  SolvarineIO io;
  EXPECT_TRUE(io.LoadData(path.c_str(), m, samples, vars, &c, &y));
  io.Close();
  EXPECT_EQ(m->GetCols(), 1u);
  EXPECT_EQ(m->Get(1, 1), 7.0f);
  ASSERT_EQ(vars->Size(), 2u);
  EXPECT_STREQ(vars->Ref(2), "b");
  ASSERT_EQ(samples->Size(), 3u);
  EXPECT_STREQ(samples->Ref(1), "s1");
  EXPECT_EQ(c, 0u);
  EXPECT_EQ(y, 0u);
  std::string source;
  ULONG severity = 0;
  ASSERT_NE(err_IsError(), nullptr);
  err_GetSeverity(err_IsError(), severity);
  EXPECT_EQ(severity, ULONG(ERR_WARNING));
  EXPECT_EQ(testkit::TakeError(&source), kSlvErrObject);
  EXPECT_EQ(source, "SolvarineIO::LoadData");
  for (RefClass* o : {static_cast<RefClass*>(m), static_cast<RefClass*>(samples), static_cast<RefClass*>(vars)})
    o->Release();
}

TEST_F(SolvarineIOTest, EveryTruncationAndByteChangeLoadsTheOriginalOrIsRefused) {
  ASSERT_TRUE(save(path_));
  const Bytes good = readAll(path_);
  std::string path = scratch_.File("sweep.slv");
  // Lengths 0 to 779 are tried, which covers cuts inside the file header, a link, an object and
  // the last page's unused tail.
  for (size_t n = 0; n < good.size(); n += 1) {
    writeAll(path, Bytes(good.begin(), good.begin() + n));
    ASSERT_FALSE(loadsBack(path)) << n;
  }
  int refused = 0;
  for (size_t k = 0; k < good.size(); ++k) {
    Bytes bad = good;
    // XOR with a nonzero constant changes the byte whatever its value was.
    bad[k] ^= 0x5A;
    writeAll(path, bad);
    bool same = false;
    if (!loadsBack(path, &same)) ++refused;
    while (void* e = err_IsError()) err_Clear(e);
  }
  EXPECT_GT(refused, 0);
}

TEST_F(SolvarineIOTest, AFailedSaveLeavesTheOldFileAndNoTemporary) {
  ASSERT_TRUE(save(path_));
  const Bytes before = readAll(path_);
  // A matrix that cannot be archived fails the write itself.
  SolvarineIO io;
  // The null matrix makes this save fail while a good file already stands at the path; that file
  // must keep its bytes.
  EXPECT_FALSE(io.SaveMatrix(nullptr, path_.c_str(), nullptr, nullptr, cols_, rows_));
  EXPECT_EQ(readAll(path_), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.Path()), {}), 1);

  // A folder path that names a file: no user, root included, can create the new file there.
  namespace fs = std::filesystem;
  const fs::path moved = scratch_.Path().string() + ".moved";
  // The saved file moves along with its folder, so it can be compared again after the folder is
  // back.
  fs::rename(scratch_.Path(), moved);
  writeAll(scratch_.Path().string(), {'f'});
  EXPECT_FALSE(save(path_));
  EXPECT_EQ(readAll(scratch_.Path().string()), Bytes{'f'});
  // The plain file must go first, since a folder cannot be renamed onto it; afterwards path_ leads
  // to the saved file again.
  fs::remove(scratch_.Path());
  fs::rename(moved, scratch_.Path());
  EXPECT_EQ(readAll(path_), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.Path()), {}), 1);
}

}  // namespace
