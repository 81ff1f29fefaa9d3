/*
 * Checks that fonts, pens, brushes, bitmaps and regions built from parameters, descriptions or
 * other objects carry the right values. Copies are tested in two ways: the handle must differ from
 * the source's, and the description read back must agree with it. The tests that need a device
 * draw or select on a small canvas through the DC wrapper.
 */
#include "ondrel/drawing/mv_drawing_objects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "testing/canvas.h"

namespace ondrel {
namespace {

LOGFONTA testFace(int height, int width) {
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  // Weight, italic and orientation are set away from zero, so that a copy that dropped one of them
  // would be noticed.
  lf.lfWeight = 700;
  lf.lfItalic = 1;
  lf.lfOrientation = 30;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", kFixedTestFace);
  return lf;
}

TEST(MvFont, ARotatedFontDiffersFromItsSourceInTheEscapementAlone) {
  LOGFONTA lf = testFace(16, 7);
  MvFont source(&lf);
  std::unique_ptr<MvFont> rotated(source.GenRotatedFont(900));
  ASSERT_TRUE(rotated && rotated->m_hObject);
  EXPECT_NE(rotated->m_hObject, source.m_hObject);
  // Starting from zeroed structures keeps bytes that a call leaves unwritten from upsetting the
  // memory comparison.
  LOGFONTA before{}, after{};
  source.GetLogFont(&before);
  rotated->GetLogFont(&after);
  EXPECT_EQ(after.lfEscapement, 900);
  // Evens out the one field that is meant to differ, so the comparison covers the whole structure.
  after.lfEscapement = before.lfEscapement;
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "every other field equal";
  EXPECT_EQ(MvFont().GenRotatedFont(900), nullptr);
}

TEST(MvFont, FaceConstructorMakesTheTemplateFontAndNoneOutsideTheTable) {
  // Face 13 is the bold Courier, weight 700; indices 14 and -1 lie just outside the table and
  // leave the object without a handle.
  MvFont courier(13, 4, 12, 900, 0);
  LOGFONTA d{};
  ASSERT_TRUE(courier.GetLogFont(&d));
  EXPECT_STREQ(d.lfFaceName, "Courier");
  EXPECT_EQ(d.lfWeight, 700);
  EXPECT_EQ(d.lfHeight, 12);
  EXPECT_EQ(d.lfEscapement, 900);
  EXPECT_EQ(MvFont(14, 4, 12, 0, 0).m_hObject, 0u);
  EXPECT_EQ(MvFont(-1, 4, 12, 0, 0).m_hObject, 0u);
}

TEST(MvFont, CopiesAreNewEqualFontsAndTheHeightIsMeasuredWithoutKeepingTheFont) {
  LOGFONTA lf = testFace(16, 7);
  MvFont source(&lf);
  MvFont copy(source);
  MvFont fromBase(static_cast<CFont*>(&source));
  LOGFONTA a{}, b{}, c{};
  source.GetLogFont(&a);
  copy.GetLogFont(&b);
  fromBase.GetLogFont(&c);
  EXPECT_NE(copy.m_hObject, source.m_hObject);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(std::memcmp(&a, &c, sizeof a), 0);
  copy.SetColor(0x0000FF);
  EXPECT_EQ(copy.GetColor(), 0x0000FFu);

  testkit::Canvas canvas(8, 8);
  MvDC dc(canvas.hdc(), true, DC_DEFAULT);
  // Noted before measuring, because GetHeight must put the DC's font back afterwards.
  HGDIOBJ selected = GetCurrentObject(canvas.hdc(), OBJ_FONT);
  EXPECT_EQ(source.GetHeight(dc), 16);
  EXPECT_EQ(GetCurrentObject(canvas.hdc(), OBJ_FONT), selected);
}

TEST(MvPenAndBrush, CopiesReadTheSourcesDescription) {
  LOGPEN lp{PS_DASH, POINT{1, 0}, 0x112233};
  MvPen pen(&lp);
  MvPen copy(pen);
  LOGPEN back{};
  copy.GetLogPen(&back);
  EXPECT_NE(copy.m_hObject, pen.m_hObject);
  EXPECT_EQ(back.lopnStyle, PS_DASH);
  EXPECT_EQ(back.lopnColor, 0x112233u);
  // The structure's order is style, colour, hatch.
  LOGBRUSH lb{BS_HATCHED, 0x445566, HS_VERTICAL};
  MvBrush brush(&lb);
  MvBrush brushCopy(static_cast<CBrush*>(&brush));
  LOGBRUSH bback{};
  brushCopy.GetLogBrush(&bback);
  EXPECT_EQ(bback.lbStyle, BS_HATCHED);
  EXPECT_EQ(bback.lbHatch, HS_VERTICAL);
  MvBrush solid(static_cast<COLORREF>(0x778899));
  // The structure still holds the hatched values, so BS_SOLID proves that it was filled anew.
  solid.GetLogBrush(&bback);
  EXPECT_EQ(bback.lbStyle, BS_SOLID);
  EXPECT_EQ(bback.lbColor, 0x778899u);
}

TEST(MvBitmap, DrawCopiesExactlyTheWholeBitmap) {
  testkit::Canvas canvas(40, 30);
  MvDC dc(canvas.hdc(), true, DC_DEFAULT);
  MvBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&dc, 6, 4));
  EXPECT_EQ(bitmap.Width(), 6);
  EXPECT_EQ(bitmap.Height(), 4);
  {
    MvDC paint(DC_DEFAULT);
    paint.CreateCompatibleDC(&dc);
    CBitmap* old = paint.SelectObject(&bitmap);
    paint.FillSolidRect(CRect(0, 0, 6, 4), 0x00FF00);
    // GDI allows a bitmap in only one DC at a time, so it must leave this one before Draw can use
    // it.
    paint.SelectObject(old);
  }
  bitmap.Draw(dc, MvPoint(10, 20), SRCCOPY);
  auto inked = canvas.inked();
  // 6 x 4 pixels make 24; from (10, 20) the opposite corner is (15, 23).
  EXPECT_EQ(inked.size(), 24u);
  EXPECT_TRUE(inked.count({10, 20}) && inked.count({15, 23}));
  // Only the shape is checked, since this constructor does not copy pixels.
  MvBitmap shaped(static_cast<CBitmap*>(&bitmap));
  EXPECT_EQ(shaped.Width(), 6);
  EXPECT_EQ(shaped.Height(), 4);
  EXPECT_NE(shaped.m_hObject, bitmap.m_hObject);
}

TEST(MvRgn, RectangularRegionsAndTheirSelectionAsTheClip) {
  MvRgn region(MvRect(2, 3, 6, 7));
  // Right and bottom edges are exclusive: (2, 3) belongs to the region, (6, 7) does not.
  EXPECT_TRUE(region.PtInRegion(2, 3));
  EXPECT_FALSE(region.PtInRegion(6, 7));
  MvRgn later;
  EXPECT_TRUE(later.CreateRectRgnIndirect(MvRect(0, 0, 4, 4)));
  testkit::Canvas canvas(10, 10);
  MvDC dc(canvas.hdc(), true, DC_DEFAULT);
  // Selecting a region answers its complexity instead of a former object; a single rectangle is a
  // simple region.
  EXPECT_EQ(dc.SelectObject(&region), SIMPLEREGION);
  RECT box;
  dc.GetClipBox(&box);
  EXPECT_EQ(CRect(box), CRect(2, 3, 6, 7));
  MvObArray array;
  // The array stores just the pointer and does not delete it, so a region on the stack is fine
  // here.
  array.Add(&region);
  EXPECT_EQ(array.GetSize(), 1);
}

}  // namespace
}  // namespace ondrel
