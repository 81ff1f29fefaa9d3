/*
 * Compares the LOGFONTA that Font keeps with the one GDI reports for its handle, for stock faces
 * chosen by number and for custom ones given whole. Later cases follow a font through selection
 * into a DC, remaking and the check of its limits. Records are compared as raw bytes, so they
 * start out zeroed: leftovers in unused fields or after the face name would count as differences.
 */
#include "grafon/drawing/font.h"

#include <gtest/gtest.h>

#include <cstring>

#include "testing/mv_canvas.h"

namespace {

using Canvas = testkit::MvCanvas;

// The stock table as 60-byte records, built field by field from the face list.
LOGFONTA expected(const char* name, LONG weight, BYTE charSet, BYTE pitch, LONG width, LONG height, LONG esc) {
  // Sixty bytes are 28 of numeric fields and 32 of face name.
  unsigned char bytes[60] = {};
  auto put = [&](int at, LONG v) { std::memcpy(bytes + at, &v, 4); };
  put(0, height);
  put(4, width);
  // Escapement and orientation get the same angle, in tenths of a degree: 900 is 90 degrees.
  put(8, esc);
  put(12, esc);
  put(16, weight);
  // The single-byte fields start at 20, which puts lfCharSet at 23 and lfPitchAndFamily at 27.
  bytes[23] = charSet;
  bytes[27] = pitch;
  std::memcpy(bytes + 28, name, std::strlen(name));
  LOGFONTA lf;
  std::memcpy(&lf, bytes, 60);
  return lf;
}

TEST(Font, EveryStockFaceMatchesItsTemplateByteForByte) {
  struct Face {
    const char* name;
    LONG weight;
    BYTE charSet, pitch;
  } faces[14] = {{"Courier", 400, 0, 0},   {"Helv", 400, 255, 0},          {"Modern", 400, 0, 0},
                 {"Roman", 400, 0, 0},     {"Script", 400, 0, 0},          {"MS Sans Serif", 400, 0, 0},
                 {"System", 400, 0, 0},    {"Tms Rmn", 400, 0, 0},         {"Courier", 0, 255, 0x30},
                 {"Modern", 0, 255, 0x30}, {"Roman", 0, 255, 0x30},        {"Script", 0, 255, 0x20},
                 {"System", 0, 255, 0x20}, {"Courier", 700, 0, 0}};
  for (UINT face = 0; face < 14; ++face) {
    // Width 7 and height 15 differ, so swapping them would show.
    Font f(face, 0, 7, 15, 900, TRANSPARENT);
    LOGFONTA want = expected(faces[face].name, faces[face].weight, faces[face].charSet, faces[face].pitch, 7, 15, 900);
    LOGFONTA made;
    // GetObjectA returns the bytes it wrote; the assertion stops the test before an unfilled
    // record is compared.
    ASSERT_EQ(GetObjectA(f.GetHandle(), sizeof made, &made), 60) << face;
    EXPECT_EQ(std::memcmp(&made, &want, 60), 0) << face;
    EXPECT_EQ(std::memcmp(&f.GetLogFont(), &want, 60), 0) << face;
  }
}

TEST(Font, CustomFaceKeepsItsLogFontAndSetFontRebuildsAStockFace) {
  LOGFONTA lf{};
  lf.lfHeight = -20;
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  std::strcpy(lf.lfFaceName, "Arial");
  ULONG colour = 0xFF;
  Font custom;
  custom.Set(&lf, &colour);
  EXPECT_EQ(custom.GetFace(), kFontFaceCustom);
  EXPECT_EQ(custom.GetColor(), 0xFFu);
  EXPECT_EQ(std::memcmp(&custom.GetLogFont(), &lf, 60), 0);
  Font copy;
  copy.Set(custom);
  EXPECT_EQ(std::memcmp(&copy.GetLogFont(), &lf, 60), 0);
  // Copying a stock font goes back to the template of its face and drops the bold, while the
  // custom copy above keeps its whole LOGFONTA.
  Font stock(3, 0, 0, 12, 0, TRANSPARENT);
  stock.MakeBold();
  Font rebuilt;
  rebuilt.Set(stock);
  EXPECT_EQ(rebuilt.GetLogFont().lfWeight, 400);  // the template again
}

TEST(Font, UseMeasuresTheCharacterZeroAndReturnRestoresTheDC) {
  Canvas c(10, 10);
  LOGFONTA lf{};
  lf.lfHeight = 16;
  lf.lfWidth = 8;
  std::strcpy(lf.lfFaceName, kFixedTestFace);
  ULONG colour = 0xFF;
  Font f;
  f.Set(&lf, &colour);
  // A colour unlike the font's, so that both the change by Use and the restoring by Return show.
  SetTextColor(c.hdc(), 0x123456);
  f.Use(c.dc);
  EXPECT_EQ(GetTextColor(c.hdc()), 0xFFu);
  EXPECT_EQ(f.GetWidth(), 8u);
  EXPECT_EQ(f.GetHeight(), 16u);
  f.Return(c.dc);
  EXPECT_EQ(GetTextColor(c.hdc()), 0x123456u);
  EXPECT_NE(GetCurrentObject(c.hdc(), OBJ_FONT), f.GetHandle());
}

TEST(Font, RotateAndSetSizeRemakeTheFont) {
  Font f(0, 0, 5, 10, 0, TRANSPARENT);
  f.Rotate(2700);
  EXPECT_EQ(f.GetLogFont().lfEscapement, 2700);
  // Rotate sets the escapement alone, whereas the constructor sets the orientation as well.
  EXPECT_EQ(f.GetLogFont().lfOrientation, 0);
  f.SetSize(6, 12);
  LOGFONTA made;
  GetObjectA(f.GetHandle(), sizeof made, &made);
  EXPECT_EQ(made.lfWidth, 6);
  EXPECT_EQ(made.lfHeight, 12);
  EXPECT_EQ(made.lfEscapement, 2700);
}

TEST(Font, IsCorruptOnlyWhenAllThreeLimitsAreExceeded) {
  // An escapement of exactly 5000 is still within its limit, so the second row is not corrupt
  // although both sizes are over theirs.
  struct Case {
    UINT w, h, e;
    bool corrupt;
  } cases[] = {{50001, 50001, 5001, true}, {50001, 50001, 5000, false}, {50001, 10, 5001, false}, {10, 10, 9000, false}};
  for (const auto& k : cases) {
    LOGFONTA lf{};
    lf.lfWidth = static_cast<LONG>(k.w);
    lf.lfHeight = static_cast<LONG>(k.h);
    lf.lfEscapement = static_cast<LONG>(k.e);
    std::strcpy(lf.lfFaceName, kFixedTestFace);
    Font f;
    f.Set(&lf, nullptr);
    EXPECT_EQ(f.IsCorrupt(), k.corrupt) << k.w << " " << k.h << " " << k.e;
  }
}

}  // namespace
