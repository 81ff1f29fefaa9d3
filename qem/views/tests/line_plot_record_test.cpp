/*
 * Pins the byte layout of the 1668-byte record and of the archive made from it. The tests fill a
 * record through its named fields, copy it out as raw bytes and read values back at fixed offsets,
 * so a field that moves or changes width shows up as a wrong byte. The last test passes the
 * archive to ondrel's record of the same name and compares the two.
 */
#include "qem/views/line_plot_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ondrel/views/matrix_plot_record.h"
#include "velmar/memory/heap_manager.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes bytesOf(const MatrixPlotSpecifications& r) {
  const auto* p = reinterpret_cast<const BYTE*>(&r);
  return Bytes(p, p + sizeof r);
}

// Assembles four bytes lowest first, so 11 00 00 00 reads as 0x11. The cast comes before the shift
// because a byte promoted to int and shifted by 24 could reach the sign bit.
uint32_t wordAt(const Bytes& b, size_t at) {
  uint32_t w = 0;
  for (int j = 0; j < 4; ++j) w |= uint32_t(b[at + j]) << (8 * j);
  return w;
}

// Going through uint16_t and then int16_t keeps the sign: FF FF reads as -1, not 65535.
int16_t halfAt(const Bytes& b, size_t at) { return int16_t(uint16_t(b[at] | (b[at + 1] << 8))); }

float floatAt(const Bytes& b, size_t at) {
  float f;
  std::memcpy(&f, &b[at], 4);
  return f;
}

// Archive returns a heap block and writes its size to length; the caller owns the block, so the
// bytes are copied out before i_free releases it.
Bytes archiveOf(const MatrixPlotSpecifications& r) {
  ULONG length = 0;
  BYTE* block = r.Archive(length);
  EXPECT_NE(block, nullptr);
  Bytes out(block, block + length);
  i_free(block);
  return out;
}

TEST(LinePlotRecordTest, FieldsSitAtTheirOffsets) {
  MatrixPlotSpecifications r;
  EXPECT_EQ(sizeof r, 1668u);
  r.rect[0] = 0x11, r.rect[3] = 0x44;
  r.window = 0x55;
  r.sampleText[0] = 'S', r.responseText[0] = 'R', r.upperLine[0] = 'U', r.lowerLine[0] = 'L';
  r.redrawDelay = 0x66, r.xAxisLabels = 0x77, r.value1348 = 0x88, r.factorTextColor = 0x99;
  r.selectedRangeColor = 0xAA, r.excludedRangeColor = 0xBB, r.tickLabelColor = 0xCC;
  // Distinct negative heights mark where each font starts. The five 60-byte fonts run from 1368,
  // so the last begins at 1608 and its face name, 28 bytes in, ends at 1608 + 28 + 31 = 1667.
  r.axisLabelFont.lfHeight = -1, r.tickLabelFont.lfHeight = -2, r.factorTextFont.lfHeight = -3;
  r.titleFont.lfHeight = -4, r.curveLabelFont.lfHeight = -5, r.curveLabelFont.lfFaceName[31] = 'z';
  Bytes b = bytesOf(r);
  EXPECT_EQ(wordAt(b, 256), 0x11u);
  EXPECT_EQ(wordAt(b, 268), 0x44u);
  EXPECT_EQ(wordAt(b, 272), 0x55u);
  EXPECT_EQ(std::string({char(b[276]), char(b[532]), char(b[788]), char(b[1044])}), "SRUL");
  struct Word {
    size_t at;
    uint32_t value;
  };
  for (const Word& w : {Word{1312, 0x66}, Word{1316, 0x77}, Word{1336, 0xCC}, Word{1348, 0x88}, Word{1352, 0x99},
                        Word{1356, 0xAA}, Word{1360, 0xBB}, Word{1368, 0xFFFFFFFF}, Word{1428, 0xFFFFFFFE},
                        Word{1488, 0xFFFFFFFD}, Word{1548, 0xFFFFFFFC}, Word{1608, 0xFFFFFFFB}})
    EXPECT_EQ(wordAt(b, w.at), w.value) << w.at;
  EXPECT_EQ(b[1667], 'z') << "the last font's face name ends the record";
}

TEST(LinePlotRecordTest, ConstructionSetsTwoFieldsAndResetSetsItsOwn) {
  MatrixPlotSpecifications r;
  Bytes b = bytesOf(r);
  Bytes expected(1668, 0);
  // value1302 starts as -1, hence two FF bytes; the word at 1364 starts as 0xFFFFFF, hence three
  // and a zero top byte.
  expected[1302] = expected[1303] = 0xFF;
  expected[1364] = expected[1365] = expected[1366] = 0xFF;
  EXPECT_EQ(b, expected);

  // What reset leaves alone keeps what it held.
  r.redrawDelay = 9;
  r.tickLabelColor = 7;
  r.value1302 = 3;
  std::strcpy(r.title, "old");
  std::strcpy(r.lowerLine, "old");
  r.Reset();
  b = bytesOf(r);
  EXPECT_EQ(r.title[0], '\0');
  EXPECT_EQ(r.lowerLine[0], '\0');
  EXPECT_EQ(halfAt(b, 1300), -1);
  EXPECT_EQ(halfAt(b, 1302), 3);
  EXPECT_EQ(floatAt(b, 1304), 1.0f);
  EXPECT_EQ(floatAt(b, 1308), -1.0f);
  struct Word {
    size_t at;
    uint32_t value;
  };
  for (const Word& w : {Word{1312, 9}, Word{1320, 0}, Word{1324, 0x808000}, Word{1328, 0}, Word{1332, 0},
                        Word{1336, 7}, Word{1340, 0}, Word{1344, 0xC0C0C0}, Word{1348, 65535},
                        Word{1364, 0xFFFFFF}})
    EXPECT_EQ(wordAt(b, w.at), w.value) << w.at;
}

TEST(LinePlotRecordTest, ArchiveOfAResetRecord) {
  MatrixPlotSpecifications r;
  r.Reset();
  r.rect[0] = -5, r.rect[1] = 6, r.rect[2] = 700, r.rect[3] = 800;
  r.window = 0x1234;
  r.borderColor = 0x010203;
  Bytes a = archiveOf(r);
  // 16 bytes of rectangle, 5 NULs for the empty texts, 4 of window, 368 from offset 1300 to the
  // record's end and a 5-byte trailer that includes its NUL make 398.
  ASSERT_EQ(a.size(), 398u);
  Bytes record = bytesOf(r);
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 16), Bytes(record.begin() + 256, record.begin() + 272)) << "rectangle";
  EXPECT_EQ(Bytes(a.begin() + 16, a.begin() + 21), Bytes(5, 0)) << "five empty texts";
  EXPECT_EQ(wordAt(a, 21), 0x1234u);
  EXPECT_EQ(Bytes(a.begin() + 25, a.begin() + 393), Bytes(record.begin() + 1300, record.end()));
  EXPECT_EQ(std::string(a.begin() + 393, a.end()), std::string("4321", 5));
}

TEST(LinePlotRecordTest, TextsArchiveUpToTheirNul) {
  MatrixPlotSpecifications r;
  r.Reset();
  std::string title(255, 't');
  r.SetTitle(title.c_str());
  std::strcpy(r.sampleText, "Sample");
  std::strcpy(r.responseText, "Response");
  std::strcpy(r.upperLine + 6, "hidden");  // past the field's NUL: not archived
  Bytes a = archiveOf(r);
  // The 398 bytes already count one NUL per text, so just the characters add: 398 + 255 + 6 + 8 =
  // 667.
  ASSERT_EQ(a.size(), 398u + 255 + 6 + 8);
  std::string texts(a.begin() + 16, a.begin() + 16 + 255 + 6 + 8 + 5);
  EXPECT_EQ(texts, title + '\0' + "Sample" + '\0' + "Response" + '\0' + '\0' + '\0');

  MatrixPlotSpecifications whole;
  whole.Reset();
  whole.SetTitle(title.c_str());
  EXPECT_EQ(archiveOf(whole).size(), 653u);
}

TEST(LinePlotRecordTest, ALongTitleIsCutAtItsField) {
  MatrixPlotSpecifications r;
  std::string title(600, 'w');
  // sampleText starts at 276, so a copy of all 600 characters would reach it and turn its first
  // 'x' into 'w'.
  std::memset(r.sampleText, 'x', sizeof r.sampleText);
  r.SetTitle(title.c_str());
  EXPECT_EQ(std::string(r.title), std::string(255, 'w'));
  EXPECT_EQ(r.sampleText[0], 'x') << "the next field is untouched";
  r.SetTitle(nullptr);
  EXPECT_EQ(r.title[0], '\0');
}

// The multi-curve server restores the archive into its own record of the same layout: every
// byte of ours comes back, whatever the fields hold.
TEST(LinePlotRecordTest, TheServerRestoresEveryByte) {
  MatrixPlotSpecifications r;
  r.Reset();
  r.SetTitle(std::string(255, 'T').c_str());
  std::strcpy(r.sampleText, "Sample");
  std::strcpy(r.responseText, "Response");
  std::strcpy(r.upperLine, "Upper Line");
  std::strcpy(r.lowerLine, "Lower Line");
  r.rect[0] = -3, r.rect[1] = 4, r.rect[2] = 399, r.rect[3] = 299;
  r.window = 77;
  auto* block = reinterpret_cast<BYTE*>(&r) + kLinePlotBlockOffset;
  // The pattern repeats only after 256 bytes, so a byte restored a few places off shows up as a
  // mismatch.
  for (size_t k = 0; k < kLinePlotBlockSize; ++k) block[k] = BYTE(k * 7 + 1);
  Bytes a = archiveOf(r);
  ondrel::MatrixPlotSpecifications theirs;
  ASSERT_TRUE(theirs.Restore(a.data()));
  const auto* p = reinterpret_cast<const BYTE*>(&theirs);
  Bytes restored(p, p + sizeof theirs);
  Bytes ours = bytesOf(r);
  // Past each text's NUL the fields hold whatever they held; compare the texts by their value.
  for (size_t field : {0, 276, 532, 788, 1044}) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&restored[field])),
              std::string(reinterpret_cast<const char*>(&ours[field])))
        << field;
    // With the five 256-byte texts zeroed in both copies, the final comparison covers the
    // rectangle, the window and everything from 1300 on.
    std::fill(restored.begin() + long(field), restored.begin() + long(field) + 256, 0);
    std::fill(ours.begin() + long(field), ours.begin() + long(field) + 256, 0);
  }
  EXPECT_EQ(restored, ours);
}

}  // namespace
