// Plain metafiles: replay to the pixel against drawing directly (drawing and state calls), the
// header and records in the published 16-bit layout, the bounded reader, copies and files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gdi/metafile.h"
#include "platform/gdi/printer.h"
#include "platform/gdi/tests/metafile_scene.h"
#include "platform/kernel/last_error.h"
#include "testing/canvas.h"
#include "testing/scratch_folder.h"

namespace {

using testkit::Canvas;

// Asked with no buffer, GetMetaFileBitsEx answers the size, which sizes the vector for the second
// call.
std::vector<uint8_t> bitsOf(HMETAFILE h) {
  std::vector<uint8_t> b(GetMetaFileBitsEx(h, 0, nullptr));
  EXPECT_EQ(GetMetaFileBitsEx(h, static_cast<UINT>(b.size()), b.data()), b.size());
  return b;
}

// The caller owns the returned handle and deletes it. The check does not stop the function, so
// draw runs even on a DC of 0.
HMETAFILE record(void (*draw)(HDC), const char* file = nullptr) {
  HDC mdc = CreateMetaFileA(file);
  EXPECT_NE(mdc, 0u);
  draw(mdc);
  return CloseMetaFile(mdc);
}

// Low byte first. The top byte is widened to unsigned before the shift, since 0x80 or more shifted
// by 24 does not fit an int. The caller sees to it that at + 4 stays within b.
uint32_t word32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t word16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// The records as this test reads the layout: offset and function of each, after the 18-byte header.
struct PlainRecord {
  size_t offset;
  uint16_t function;
  // Length in 16-bit words, the 3 words of size and function included.
  uint32_t words;
};
std::vector<PlainRecord> walk(const std::vector<uint8_t>& b) {
  std::vector<PlainRecord> out;
  for (size_t at = 18; at + 6 <= b.size();) {
    uint32_t words = word32(b, at);
    out.push_back({at, word16(b, at + 4), words});
    // A size below 3 does not even cover its own start, and 0 would keep the loop in place for
    // ever. The record is stored first so that the caller still sees it.
    if (words < 3) break;
    at += size_t(words) * 2;
  }
  return out;
}

TEST(MetaFile, PlayedGivesThePixelsOfDrawingDirectly) {
  // draw deletes its pens, brushes and regions before it returns, so the replay has to manage with
  // what was recorded. The same function then draws directly for the comparison.
  for (auto draw : {metafiletest::drawScene, metafiletest::drawStates}) {
    HMETAFILE h = record(draw);
    ASSERT_NE(h, 0u);
    Canvas direct(400, 300), played(400, 300);
    draw(direct.dc);
    ASSERT_TRUE(PlayMetaFile(played.dc, h));
    EXPECT_EQ(played.pixels(), direct.pixels());
    DeleteMetaFile(h);
  }
}

TEST(MetaFile, ReplayLeavesTheTargetsStateAsItWas) {
  HMETAFILE h = record(metafiletest::drawStates);
  Canvas target(400, 300);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  HGDIOBJ old = SelectObject(target.dc, pen);
  IntersectClipRect(target.dc, 0, 0, 200, 300);
  ASSERT_TRUE(PlayMetaFile(target.dc, h));
  EXPECT_EQ(GetCurrentObject(target.dc, OBJ_PEN), pen);
  EXPECT_EQ(GetMapMode(target.dc), MM_TEXT);
  RECT box{};
  GetClipBox(target.dc, &box);
  EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{0, 0, 200, 300}));
  // The clip is lifted so that a pixel outside it can be read. The last line runs along row 250
  // from 0 to 400 and the clip ends at 200, so column 150 has ink and 250 none.
  SelectClipRgn(target.dc, 0);
  EXPECT_EQ(target.at(250, 250), RGB(0, 0, 0)) << "the picture stays within the clip the target had";
  EXPECT_EQ(target.at(150, 250), RGB(1, 2, 3)) << "its last line is drawn with the target's own pen";
  SelectObject(target.dc, old);
  DeleteObject(pen);
  DeleteMetaFile(h);
}

TEST(MetaFile, HeaderAndRecordsKeepThePublishedLayout) {
  HMETAFILE h = record(metafiletest::drawStates);
  std::vector<uint8_t> b = bitsOf(h);
  DeleteMetaFile(h);
  ASSERT_GE(b.size(), 18u);
  EXPECT_EQ(word16(b, 0), 1) << "in memory";
  EXPECT_EQ(word16(b, 2), 9) << "header words";
  EXPECT_EQ(word16(b, 4), 0x0300);
  EXPECT_EQ(size_t(word32(b, 6)) * 2, b.size());
  std::vector<PlainRecord> records = walk(b);
  ASSERT_FALSE(records.empty());
  uint32_t largest = 0;
  size_t end = 18;
  std::vector<uint16_t> functions;
  for (const PlainRecord& r : records) {
    largest = std::max(largest, r.words);
    end += size_t(r.words) * 2;
    functions.push_back(r.function);
  }
  // walk ignores a tail shorter than 6 bytes and stops at a size past the end; the sum shows both.
  EXPECT_EQ(end, b.size());
  EXPECT_EQ(word32(b, 12), largest) << "the largest record";
  EXPECT_EQ(records.back().function, 0x0000) << "the end record last";
  EXPECT_EQ(records.back().words, 3u);
  // Each function has to occur at least once; order and number are left open.
  for (uint16_t f : {0x001E, 0x0127, 0x06FF, 0x012C, 0x012B, 0x0416, 0x0103, 0x020C, 0x020E, 0x020B, 0x020D})
    EXPECT_NE(std::find(functions.begin(), functions.end(), f), functions.end()) << std::hex << f;
}

// Takes the bytes by value, so the caller's vector stays whole and each case starts from sound
// data.
std::vector<uint8_t> patched16(std::vector<uint8_t> b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
  return b;
}
std::vector<uint8_t> patched32(std::vector<uint8_t> b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  return b;
}
// Bytes with their header's size set to what they hold.
std::vector<uint8_t> sized(std::vector<uint8_t> b) { return patched32(b, 6, static_cast<uint32_t>(b.size() / 2)); }

TEST(MetaFile, ReaderRefusesUnsoundBytesWithADeclaredError) {
  HMETAFILE good1 = record(metafiletest::drawScene), good2 = record(metafiletest::drawStates);
  std::vector<uint8_t> good = bitsOf(good1), states = bitsOf(good2);
  DeleteMetaFile(good1);
  DeleteMetaFile(good2);
  auto at = [](const std::vector<uint8_t>& b, uint16_t function) {
    for (const PlainRecord& r : walk(b))
      if (r.function == function) return r.offset;
    // Offset 18 is the first record, so the patches made after this failure still have a record to
    // work on.
    ADD_FAILURE() << "no record " << function;
    return size_t(18);
  };
  size_t first = 18, eof = walk(good).back().offset;
  // Offsets of record starts; parameters follow 6 bytes in. In the bitmap record 16 bytes of
  // parameters come before the bitmap header, which has its width at 4 and its bit count at 14.
  size_t poly = at(good, 0x0325), text = at(good, 0x0521), blit = at(good, 0x0940), region = at(states, 0x06FF);
  std::vector<uint8_t> noEof(good.begin(), good.begin() + eof);
  std::vector<uint8_t> afterEof = good;
  // A copy of the first record, size x 2 bytes long, goes behind the end record. sized corrects
  // the header for it, so the reader cannot refuse the case for a wrong total alone.
  afterEof.insert(afterEof.end(), good.begin() + first, good.begin() + first + 2 * word32(good, first));
  // Cuts the last word off the end record. One case leaves the header's old size standing and one
  // corrects it.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 2);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header only, cut", std::vector<uint8_t>(good.begin(), good.begin() + 10)},
      {"truncated", truncated},
      {"truncated, size told", sized(truncated)},
      {"size past the end", patched32(good, 6, word32(good, 6) + 1)},
      {"wrong type", patched16(good, 0, 3)},
      {"wrong header size", patched16(good, 2, 10)},
      {"wrong version", patched16(good, 4, 0x0200)},
      {"record shorter than 3 words", patched32(good, first, 2)},
      {"record past the end", patched32(good, first, word32(good, 6))},
      {"record larger than the header's largest", patched32(good, 12, 3)},
      {"unknown function", patched16(good, first + 4, 0x0626)},
      {"point count past the record", patched16(good, poly + 6, 30000)},
      {"text past the record", patched16(good, text + 6, 30000)},
      {"bitmap wider than its bits", patched32(good, blit + 6 + 16 + 4, 30000)},
      {"bitmap of 24 bits", patched16(good, blit + 6 + 16 + 14, 24)},
      {"region scans past the record", patched16(states, region + 6 + 10, 5000)},
      {"no end record", sized(noEof)},
      {"a record after the end", sized(afterEof)},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so an error left by the case before cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(SetMetaFileBitsEx(static_cast<UINT>(c.bytes.size()), c.bytes.data()), 0u) << c.name;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << c.name;
  }
  // The unpatched bytes load and read back the same, so the refusals above come from the patches.
  HMETAFILE back = SetMetaFileBitsEx(static_cast<UINT>(good.size()), good.data());
  ASSERT_NE(back, 0u) << "the sound bytes are taken";
  EXPECT_EQ(bitsOf(back), good);
  DeleteMetaFile(back);
}

TEST(MetaFile, FilesCopiesAndHandlesOfTheirOwnKind) {
  testkit::ScratchFolder folder("wmf");
  std::string path = folder.File("out.wmf");
  HMETAFILE h = record(metafiletest::drawScene, path.c_str());
  ASSERT_NE(h, 0u);
  EXPECT_FALSE(DeleteEnhMetaFile(h)) << "a plain handle is no enhanced one";
  EXPECT_EQ(GetEnhMetaFileBits(h, 0, nullptr), 0u);
  std::vector<uint8_t> memory = bitsOf(h);
  ASSERT_TRUE(DeleteMetaFile(h));
  EXPECT_FALSE(DeleteMetaFile(h));
  int entries = 0;
  for (auto& e : std::filesystem::directory_iterator(folder.Path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1) << "the file stays, no temporary file beside it";
  HMETAFILE back = GetMetaFileA(path.c_str());
  ASSERT_NE(back, 0u);
  std::vector<uint8_t> disk = bitsOf(back);
  EXPECT_EQ(word16(disk, 0), 2) << "on disk";
  // The first word is skipped: it is 1 in memory and 2 on disk.
  EXPECT_TRUE(std::equal(disk.begin() + 2, disk.end(), memory.begin() + 2, memory.end()));
  HMETAFILE copy = CopyMetaFileA(back, nullptr);
  DeleteMetaFile(back);
  Canvas direct(400, 300), played(400, 300);
  metafiletest::drawScene(direct.dc);
  ASSERT_TRUE(PlayMetaFile(played.dc, copy));
  EXPECT_EQ(played.pixels(), direct.pixels()) << "the copy outlives its source";
  DeleteMetaFile(copy);

  // A file cut short is refused, with no handle.
  std::string cut = folder.File("cut.wmf");
  // The unnamed stream closes at the end of this statement, so the half file is complete on disk
  // before GetMetaFileA opens it.
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(disk.data()), static_cast<std::streamsize>(disk.size() / 2));
  SetLastError(0);
  EXPECT_EQ(GetMetaFileA(cut.c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  EXPECT_EQ(GetMetaFileA(folder.File("none.wmf").c_str()), 0u);
  // A file that cannot be written gives no metafile, and no file.
  std::string missing = folder.File("no/such/folder.wmf");
  // record expects CreateMetaFileA to give a DC even here, so the failure has to come from
  // CloseMetaFile.
  EXPECT_EQ(record(metafiletest::drawScene, missing.c_str()), 0u);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
