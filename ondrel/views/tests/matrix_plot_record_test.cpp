/*
 * Checks the byte layout of archived plot specifications and their restoring. An archive holds the
 * client rectangle, five zero-terminated texts, the window, the 368-byte settings block and a
 * trailer, so later offsets move with the text lengths. The helpers copy an archive into a vector
 * and read little-endian words from it, and the tests compare those with the fields or restore
 * them into a second object.
 */
#include "ondrel/views/matrix_plot_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ondrel {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes archiveOf(const MatrixPlotSpecifications& spec) {
  ULONG length = 0;
  // The block is copied and then released with the class's own FreeArchive, so callers hold a
  // plain vector.
  unsigned char* block = spec.Archive(length);
  Bytes bytes(block, block + length);
  MatrixPlotSpecifications::FreeArchive(block);
  return bytes;
}

uint32_t wordAt(const Bytes& b, size_t at) {
  // The top byte is widened first, because shifting a value of 0x80 or more by 24 would reach the
  // sign bit of int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void setText(char* field, const char* text) { std::snprintf(field, MatrixPlotSpecifications::kTextBytes, "%s", text); }

MatrixPlotSpecifications filled() {
  MatrixPlotSpecifications s;
  setText(s.title, "T");
  setText(s.text1, "Sample");
  setText(s.text2, "Response");
  setText(s.text3, "Upper Line");
  setText(s.text4, "Lower Line");
  s.clientRect = RECT{1, -2, 300, 200};
  s.window = 0x01020304;
  return s;
}

TEST(MatrixPlotSpecifications, EmptyTextsArchiveTo398BytesEndingWithTheTrailer) {
  MatrixPlotSpecifications spec;
  Bytes a = archiveOf(spec);
  // 16 for the rectangle, 5 for the empty texts' zeros, 4 for the window, 368 for the settings and
  // 5 for the trailer make 398.
  ASSERT_EQ(a.size(), 398u);
  // The length 5 takes in the zero after the digits.
  EXPECT_EQ(std::string(a.end() - 5, a.end()), std::string("4321", 5));
  EXPECT_EQ(wordAt(a, 16 + 5 + 4 + 64), 0xFFFFFFu) << "background 0xFFFFFF from the constructor";
}

TEST(MatrixPlotSpecifications, ArchiveCarriesRectangleTextsWindowAndBlockInOrder) {
  MatrixPlotSpecifications spec = filled();
  Bytes a = archiveOf(spec);
  // The texts add 1 + 6 + 8 + 10 + 10 = 35 characters to the 398 bytes of an empty record.
  ASSERT_EQ(a.size(), 433u);
  EXPECT_EQ(static_cast<int32_t>(wordAt(a, 0)), 1);
  EXPECT_EQ(static_cast<int32_t>(wordAt(a, 4)), -2);
  EXPECT_EQ(wordAt(a, 8), 300u);
  EXPECT_EQ(wordAt(a, 12), 200u);
  // The literal's own closing zero ends the fifth text, so sizeof gives the 40 bytes the texts
  // take up.
  const char texts[] = "T\0Sample\0Response\0Upper Line\0Lower Line";
  EXPECT_EQ(std::string(a.begin() + 16, a.begin() + 16 + sizeof texts), std::string(texts, sizeof texts));
  EXPECT_EQ(wordAt(a, 16 + sizeof texts), 0x01020304u);
  EXPECT_EQ(0, std::memcmp(a.data() + 20 + sizeof texts, &spec.settings, 368));
}

TEST(MatrixPlotSpecifications, RoundTripIsByteExact) {
  MatrixPlotSpecifications spec = filled();
  spec.settings.gridFlag = -1;
  spec.settings.xUpper = 12.5f;
  spec.settings.lineLabelFont.lfHeight = -13;
  std::snprintf(spec.settings.titleFont.lfFaceName, LF_FACESIZE, "Face");
  // 255 characters and the zero fill a text field exactly.
  std::string longTitle(255, 'w');
  setText(spec.title, longTitle.c_str());
  Bytes a = archiveOf(spec);
  MatrixPlotSpecifications back;
  ASSERT_TRUE(back.Restore(a.data()));
  EXPECT_STREQ(back.title, longTitle.c_str());
  EXPECT_STREQ(back.text4, "Lower Line");
  EXPECT_EQ(MvRect(back.clientRect), MvRect(spec.clientRect));
  EXPECT_EQ(back.window, spec.window);
  EXPECT_EQ(0, std::memcmp(&back.settings, &spec.settings, sizeof spec.settings));
  EXPECT_TRUE(back.settings.GridOn());
  // Archiving the restored object again also covers the bytes around the settings.
  EXPECT_EQ(archiveOf(back), a);
}

TEST(MatrixPlotSpecifications, EverySettingSitsAtItsOffset) {
  MatrixPlotSpecifications spec;
  MatrixPlotSettings& s = spec.settings;
  s.gridFlag = 0x1111;
  s.unused = 0x2222;
  s.xUpper = 3.0f;
  s.xLower = 5.0f;
  s.redrawDelay = 0x0C0C0C0C;
  s.xLabelCount = 0x10101010;
  COLORREF* colours[] = {&s.borderColor,     &s.exteriorColor,   &s.titleColor,         &s.axisLabelColor,
                         &s.tickLabelColor,  &s.interiorColor,   &s.gridColor,          &s.role7Color,
                         &s.infoTextColor,   &s.selectedRangeColor, &s.excludedRangeColor, &s.backgroundColor};
  // The low bits of each colour repeat its offset in the block, 20 to 64, so a misplaced field
  // shows where it belongs.
  for (int i = 0; i < 12; ++i) *colours[i] = 0xA0000000u + static_cast<COLORREF>(20 + 4 * i);
  LOGFONTA* fonts[] = {&s.axisLabelFont, &s.tickLabelFont, &s.infoFont, &s.titleFont, &s.lineLabelFont};
  // The fonts follow the colours at 60-byte steps, and the last ends at 308 + 60 = 368.
  const size_t fontAt[] = {68, 128, 188, 248, 308};
  for (int i = 0; i < 5; ++i) fonts[i]->lfHeight = static_cast<LONG>(0x70000000 + fontAt[i]);
  Bytes a = archiveOf(spec);
  // Empty texts take one byte apiece, which puts the settings at 25.
  const size_t block = 16 + 5 + 4;
  // Two 16-bit fields share the first word, with the grid flag in the low half.
  EXPECT_EQ(wordAt(a, block) & 0xFFFF, 0x1111u);
  EXPECT_EQ(wordAt(a, block) >> 16, 0x2222u);
  float upper, lower;
  // The floats lie at odd offsets, 29 and 33, so they are copied out instead of read through a
  // pointer.
  std::memcpy(&upper, &a[block + 4], 4);
  std::memcpy(&lower, &a[block + 8], 4);
  EXPECT_EQ(upper, 3.0f);
  EXPECT_EQ(lower, 5.0f);
  EXPECT_EQ(wordAt(a, block + 12), 0x0C0C0C0Cu);
  EXPECT_EQ(wordAt(a, block + 16), 0x10101010u);
  for (size_t at = 20; at <= 64; at += 4) EXPECT_EQ(wordAt(a, block + at), 0xA0000000u + at) << at;
  for (size_t at : fontAt) EXPECT_EQ(wordAt(a, block + at), 0x70000000u + at) << at;
}

TEST(MatrixPlotSpecifications, GridOnlyForMinusOne) {
  MatrixPlotSettings s{};
  for (int16_t flag : {int16_t(0), int16_t(1), int16_t(-2), int16_t(0x7FFF)}) {
    s.gridFlag = flag;
    EXPECT_FALSE(s.GridOn()) << flag;
  }
  s.gridFlag = -1;
  EXPECT_TRUE(s.GridOn());
}

TEST(MatrixPlotSpecifications, RestoredBackgroundReplacesTheConstructorsWhite) {
  MatrixPlotSpecifications black;
  // Zero differs from the constructor's value, so a restore that skipped zeros would leave white
  // behind.
  black.settings.backgroundColor = 0;
  Bytes a = archiveOf(black);
  MatrixPlotSpecifications target;
  ASSERT_EQ(target.settings.backgroundColor, 0xFFFFFFu);
  ASSERT_TRUE(target.Restore(a.data()));
  EXPECT_EQ(target.settings.backgroundColor, 0u);
}

TEST(MatrixPlotSpecifications, TextWithoutAZeroWithin256BytesIsRefusedAndChangesNothing) {
  MatrixPlotSpecifications spec = filled();
  Bytes a = archiveOf(spec);
  // A title of 300 characters in place of "T".
  Bytes bad(a.begin(), a.begin() + 16);
  bad.insert(bad.end(), 300, 'x');
  // Copying resumes at 17, the zero after "T", so the long title is terminated, only too late.
  bad.insert(bad.end(), a.begin() + 17, a.end());
  MatrixPlotSpecifications target = filled();
  setText(target.title, "kept");
  target.settings.gridFlag = 7;
  // The whole object is compared as bytes, so a field written before the refusal would show. The
  // changed title and grid flag differ from the archive for the same reason.
  Bytes before(reinterpret_cast<unsigned char*>(&target), reinterpret_cast<unsigned char*>(&target) + sizeof target);
  EXPECT_FALSE(target.Restore(bad.data()));
  Bytes after(reinterpret_cast<unsigned char*>(&target), reinterpret_cast<unsigned char*>(&target) + sizeof target);
  EXPECT_EQ(after, before);
  // 255 characters and the zero is the longest text that fits.
  Bytes edge(a.begin(), a.begin() + 16);
  edge.insert(edge.end(), 255, 'y');
  edge.insert(edge.end(), a.begin() + 17, a.end());
  EXPECT_TRUE(target.Restore(edge.data()));
  EXPECT_EQ(std::string(target.title), std::string(255, 'y'));
}

TEST(MatrixPlotSpecifications, AFieldFilledToItsEndArchivesAs255CharactersAndAZero) {
  MatrixPlotSpecifications spec;
  // No zero is left in the field, so the archive has to stop by length.
  std::memset(spec.text2, 'z', sizeof spec.text2);
  Bytes a = archiveOf(spec);
  ASSERT_EQ(a.size(), 398u + 255u);
  MatrixPlotSpecifications back;
  ASSERT_TRUE(back.Restore(a.data()));
  EXPECT_EQ(std::string(back.text2), std::string(255, 'z'));
  // An empty third text shows that reading resumed right after the shortened one.
  EXPECT_STREQ(back.text3, "");
}

}  // namespace
}  // namespace ondrel
