/*
 * Checks who owns a GDI handle: an ordinary wrapper deletes it on destruction, while Detach gives
 * it up and a temporary from FromHandle never deletes it. Whether a handle still exists is asked
 * of GetObjectType, which answers 0 for a dead one. The last test makes each kind of object and
 * reads its description back.
 */
#include "platform/mfc/drawing_objects.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/mfc/dc.h"
#include "platform/mfc/temp_map.h"

namespace {

bool alive(HGDIOBJ h) { return GetObjectType(h) != 0; }

TEST(CGdiObject, OwnsItsHandleUntilDetached) {
  HPEN kept;
  {
    CPen pen(PS_SOLID, 2, RGB(1, 2, 3));
    ASSERT_TRUE(alive(pen.m_hObject));
    LOGPEN lp;
    EXPECT_EQ(pen.GetLogPen(&lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.x, 2);
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    // Detach hands the pen to the test, so the destructor at the end of this scope has nothing to
    // delete.
    kept = pen.Detach();
  }
  EXPECT_TRUE(alive(kept)) << "a detached handle survives its object";
  HPEN owned;
  {
    CPen pen;
    EXPECT_TRUE(pen.Attach(kept));
    EXPECT_FALSE(pen.Attach(CreatePen(PS_SOLID, 1, 0))) << "one handle at a time";
    // The refused Attach left the first handle in place, so this is still the pen detached above.
    owned = pen.m_hObject;
  }
  EXPECT_FALSE(alive(owned)) << "an attached handle is deleted with the object";
}

TEST(CGdiObject, TemporariesNeverDeleteTheirHandleAndAreFreedWhenIdle) {
  HBRUSH raw = CreateSolidBrush(RGB(9, 9, 9));
  size_t before = mfc::TempCount();
  CBrush* temp = CBrush::FromHandle(raw);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hObject, raw);
  EXPECT_EQ(CBrush::FromHandle(raw), temp) << "one temporary per handle";
  EXPECT_EQ(CBrush::FromHandle(0), nullptr);
  EXPECT_EQ(mfc::TempCount(), before + 1);
  AfxDeleteTempMaps();
  // Zero rather than the earlier count, since this frees temporaries left by other code too.
  EXPECT_EQ(mfc::TempCount(), 0u);
  EXPECT_TRUE(alive(raw));
  // The temporary did not own the brush, so the test that created it deletes it.
  DeleteObject(raw);
}

TEST(CGdiObject, EachKindIsMadeFromItsDescriptionAndReadsItBack) {
  LOGBRUSH lb{BS_HATCHED, RGB(4, 5, 6), HS_CROSS};
  CBrush brush;
  ASSERT_TRUE(brush.CreateBrushIndirect(&lb));
  LOGBRUSH back{};
  brush.GetLogBrush(&back);
  EXPECT_EQ(back.lbStyle, lb.lbStyle);
  EXPECT_EQ(back.lbHatch, lb.lbHatch);
  LOGFONTA lf{};
  lf.lfHeight = 16;
  lf.lfEscapement = 900;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", kFixedTestFace);
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  LOGFONTA fback{};
  font.GetLogFont(&fback);
  EXPECT_EQ(fback.lfEscapement, 900);
  EXPECT_STREQ(fback.lfFaceName, kFixedTestFace);
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(7, 3, 1, 32, nullptr));
  BITMAP bm{};
  bitmap.GetBitmap(&bm);
  EXPECT_EQ(bm.bmWidth, 7);
  EXPECT_EQ(bm.bmHeight, 3);
  CRgn region;
  ASSERT_TRUE(region.CreateRectRgn(1, 2, 5, 6));
  EXPECT_TRUE(region.PtInRegion(1, 2));
  // The right and bottom edges lie outside a region, so the corner (5, 6) is not part of it.
  EXPECT_FALSE(region.PtInRegion(5, 6));
  EXPECT_FALSE(region.CreateRectRgn(0, 0, 1, 1)) << "a second creation is refused, its handle not leaked";
}

}  // namespace
