/*
 * Checks a colour list through its public calls: adding, inserting, replacing and deleting, the
 * text report, two binary forms and construction from colour names or an archive block. Expected
 * values are written as whole numbers with red in the lowest byte, then green, then blue.
 * Constructors that read text or a block advance the caller's pointer when they succeed, so the
 * tests check that pointer as well as the colours.
 */
#include "velmar/data/color_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Reads up to GetTotal, not Size, so spare slots do not show up in a comparison.
std::vector<ULONG> colours(ColorBuffer& c) {
  std::vector<ULONG> out;
  for (UINT i = 0; i < c.GetTotal(); ++i) out.push_back(c[i]);
  return out;
}

TEST(ColorBuffer, AddGrowsOneSlotAtATimeWithoutStep) {
  ColorBuffer c(2, 0, 0, 0);
  c.Add(255, 0, 0);
  c.Add(0, 0, 255);
  EXPECT_EQ(colours(c), (std::vector<ULONG>{0x000000FF, 0x00FF0000}));
  EXPECT_EQ(c.Size(), 2u);
  c.Add(0x00123456);
  EXPECT_EQ(c.Size(), 3u);
  EXPECT_EQ(c.GetTotal(), 3u);
  // With three colours, position 5 becomes 5 % 3 = 2, the last one added.
  EXPECT_EQ(c[5], 0x00123456u) << "positions repeat modulo the colours";
  // 300 is 0x12C, of which the low byte 0x2C remains as red.
  c.Add(300, 0, 0);
  EXPECT_EQ(c[3], 0x0000002Cu) << "components are cut to 8 bits";
}

TEST(ColorBuffer, InsertSetAndDelete) {
  ColorBuffer c(2, 0, 0, 0);
  c.Add(0xA);
  c.Add(0xB);
  c.Insert(0, 0xC);
  EXPECT_EQ(colours(c), (std::vector<ULONG>{0xC, 0xA, 0xB}));
  // Position 4 of three colours is slot 1; Set answers the value it replaced there.
  EXPECT_EQ(c.Set(4, 0xD), 0xAu);
  EXPECT_EQ(colours(c), (std::vector<ULONG>{0xC, 0xD, 0xB}));
  c.Delete(1);
  EXPECT_EQ(colours(c), (std::vector<ULONG>{0xC, 0xB}));
  // Delete does not wrap its position: 7 % 2 would be slot 1, yet both colours stay.
  c.Delete(7);
  EXPECT_EQ(c.GetTotal(), 2u);
}

TEST(ColorBuffer, EmptyListAnswersWithoutDividingByZero) {
  ColorBuffer c(0, 0, 0, 0);
  EXPECT_EQ(c[3], 0u);
  EXPECT_EQ(c.Set(1, 0xFF), 0u);
  EXPECT_EQ(c.GetTotal(), 0u);
  std::unique_ptr<char[]> text(c.Report());
  EXPECT_STREQ(text.get(), "");
}

TEST(ColorBuffer, ReportListsRedBlueGreen) {
  ColorBuffer c(1, 0, 0, 0);
  c.Add(0x00123456);
  std::unique_ptr<char[]> text(c.Report());
  // 0x00123456 has red 56, green 34 and blue 12, and the report puts blue before green.
  EXPECT_STREQ(text.get(), " 56:12:34");
}

TEST(ColorBuffer, FlatBlockHasItsHeaderAndEverySlot) {
  ColorBuffer c(3, 0, 0, 0);
  c.Add(0x00010203);
  c.Add(0x00040506);
  ULONG size = 0;
  unsigned char* block = c.ArchiveMS(size);
  // Five 4-byte header fields and three 4-byte slots make 32 bytes; the unused third slot is
  // written as zeros.
  ASSERT_EQ(size, 32u);
  std::vector<unsigned char> expected = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                         3, 2, 1, 0, 6, 5, 4, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<unsigned char>(block, block + size), expected);
  i_free(block);
}

TEST(ColorBuffer, NamesFromText) {
  struct Case {
    const char* text;
    std::vector<ULONG> colours;
  } cases[] = {
      {"/GREEN/BLUE", {0x0000FF00, 0x00FF0000}},
      {"/GREEN/PURPLE/RED", {0x0000FF00, 0x000000FF}},
      {"/RED/DARKBLUE/ORANGE", {0x000000FF, 0x00800000, 0x0080C0FF}},
      {"/PURPLE", {}},
  };
  for (const Case& k : cases) {
    const char* text = k.text;
    ColorBuffer c(text);
    EXPECT_EQ(colours(c), k.colours) << k.text;
    EXPECT_EQ(*text, '\0') << "left at the end: " << k.text;
  }
}

TEST(ColorBuffer, TextThatIsNoNameListIsNeverReadAsBytes) {
  const char* text = "hello, world";
  ColorBuffer c(text);
  EXPECT_EQ(c.GetTotal(), 0u);
  EXPECT_STREQ(text, "hello, world") << "refused: the text is not moved";
}

TEST(ColorBuffer, ArchiveFormNeedsAKnownLength) {
  ColorBuffer source(2, 0, 0, 0);
  source.Add(0x11);
  source.Add(0x22);
  ULONG size = 0;
  unsigned char* block = source.Archive(size);
  ASSERT_EQ(size, 20u);
  const unsigned char* at = block;
  ColorBuffer back(at, size);
  EXPECT_EQ(colours(back), (std::vector<ULONG>{0x11, 0x22}));
  EXPECT_EQ(at, block + size);

  // The refusal below is provoked inside an error-handling span, which is closed at the end of the
  // test.
  ULONG errors = err_StartErrorHandling();
  const unsigned char* shortAt = block;
  // One byte less than the archive needs must leave both the list empty and the pointer unmoved.
  ColorBuffer cut(shortAt, size - 1);
  EXPECT_EQ(cut.GetTotal(), 0u);
  EXPECT_EQ(shortAt, block) << "a short block is refused and not consumed";
  source.FreeArchive(block);
  err_HaltErrorHandling(errors);
}

}  // namespace
