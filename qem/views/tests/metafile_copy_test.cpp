// Views copy themselves as enhanced metafiles: the clipboard's picture, its header and records,
// replay to the pixel against drawing directly, files, and every way the copy can fail.
#include <gtest/gtest.h>

#include <cstring>

#include "grafon/drawing/mv_dc.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/printer.h"
#include "platform/user/clipboard.h"
#include "platform/user/message_beep.h"
#include "platform/user/window.h"
#include "qem/views/tests/test_views.h"
#include "testing/canvas.h"
#include "testing/emf_reader.h"
#include "testing/scratch_folder.h"

namespace {

using testkit::Canvas;
using viewtest::Calls;

void drawPicture(HDC dc) {
  RECT all{0, 0, 400, 300};
  HBRUSH back = CreateSolidBrush(RGB(255, 255, 250));
  FillRect(dc, &all, back);
  MoveToEx(dc, 5, 5, nullptr);
  LineTo(dc, 395, 295);
  HPEN dotted = CreatePen(PS_DOT, 1, RGB(0, 0, 180));
  HGDIOBJ oldPen = SelectObject(dc, dotted);
  MoveToEx(dc, 0, 150, nullptr);
  LineTo(dc, 400, 150);
  SelectObject(dc, oldPen);
  RECT bar{40, 200, 80, 290};
  HBRUSH fill = CreateSolidBrush(RGB(30, 160, 30));
  FillRect(dc, &bar, fill);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  Rectangle(dc, 100, 220, 140, 290);
  SelectObject(dc, oldBrush);
  LOGFONTA lf{};
  lf.lfHeight = 14;
  std::strcpy(lf.lfFaceName, kFixedTestFace);
  HFONT font = CreateFontIndirectA(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 150, 20, "PC1 (42%)", 9);
  SelectObject(dc, oldFont);
  SetROP2(dc, R2_XORPEN);
  for (int pass = 0; pass < 2; ++pass) {
    MoveToEx(dc, 0, 100, nullptr);
    LineTo(dc, 400, 60);
  }
  SetROP2(dc, R2_COPYPEN);
  Canvas mask(4, 4, 0xFFFFFF), symbol(4, 4, 0);
  for (int i = 0; i < 4; ++i) {
    SetPixel(mask.dc, i, i, 0);
    SetPixel(symbol.dc, i, i, RGB(200, 0, 0));
  }
  BitBlt(dc, 300, 100, 4, 4, mask.dc, 0, 0, SRCAND);
  BitBlt(dc, 300, 100, 4, 4, symbol.dc, 0, 0, SRCINVERT);
  StretchBlt(dc, 320, 200, 32, 24, symbol.dc, 0, 0, 4, 4, SRCCOPY);
  for (HGDIOBJ o : {HGDIOBJ(back), HGDIOBJ(dotted), HGDIOBJ(fill), HGDIOBJ(font)}) DeleteObject(o);
}

class PictureView : public viewtest::TestView {
 public:
  explicit PictureView(Calls& calls) : TestView(calls) {}
  void Draw(MvDC* dc) override {
    TestView::Draw(dc);
    drawnType = dc->GetType();
    drawPicture(dc->GetHDC());
  }
  DC_Type drawnType = DC_WINDOW;
};

class MetafileCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, DefWindowProc, 0, 0, 0, "MetafileCopyTest"};
    RegisterClass(&wc);
    window_ = CreateWindowEx(0, "MetafileCopyTest", "view", 0, 0, 0, 400, 300, 0, 0, 0, nullptr);
    other_ = CreateWindowEx(0, "MetafileCopyTest", "other", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    dc_.Set(window_, 0, 0);
    info_->AddRef();
    info_->SetMvDC(&dc_);
    view_.AllowMetafileCapture();
    OpenClipboard(0);
    EmptyClipboard();
    CloseClipboard();
  }
  void TearDown() override {
    platform::SetClipboardFailures({});
    info_->Release();
    DestroyWindow(window_);
    DestroyWindow(other_);
  }
  // The clipboard is closed when another window can open it.
  bool clipboardClosed() {
    if (!OpenClipboard(other_)) return false;
    CloseClipboard();
    return true;
  }
  std::vector<uint8_t> clipboardBits() {
    HENHMETAFILE h = GetClipboardData(CF_ENHMETAFILE);
    std::vector<uint8_t> b(GetEnhMetaFileBits(h, 0, nullptr));
    GetEnhMetaFileBits(h, static_cast<UINT>(b.size()), b.data());
    return b;
  }

  HWND window_ = 0, other_ = 0;
  MvDC dc_;
  ViewVerbInfo* info_ = new ViewVerbInfo;
  Calls calls_;
  PictureView view_{calls_};
};

TEST_F(MetafileCopy, EditCopyEmfPutsTheFramedPictureOnTheClipboard) {
  EXPECT_EQ(view_.DoVerb("EditCopyEMF", info_), nullptr);
  EXPECT_EQ(calls_.draws, 1);
  EXPECT_EQ(view_.drawnType, DC_METAFILE);
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(GetClipboardData(CF_ENHMETAFILE), sizeof h, &h);
  EXPECT_EQ((std::vector<LONG>{h.rclFrame.left, h.rclFrame.top, h.rclFrame.right, h.rclFrame.bottom}),
            (std::vector<LONG>{0, 0, 10585, 7929}));
  EXPECT_EQ(h.szlDevice.cx, 1024);
  EXPECT_EQ(h.szlDevice.cy, 768);
  EXPECT_EQ(h.szlMillimeters.cx, 271);
  EXPECT_EQ(h.szlMillimeters.cy, 203);
  EXPECT_EQ(std::memcmp(&h.dSignature, " EMF", 4), 0);
  ASSERT_EQ(h.nDescription, 20u);
  std::vector<uint8_t> b = clipboardBits();
  const char ascii[] = "Solvarien\0ViewImage\0";
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(b[h.offDescription + 2 * i], static_cast<uint8_t>(ascii[i])) << i;
    EXPECT_EQ(b[h.offDescription + 2 * i + 1], 0) << i;
  }
  testkit::EmfWalk walk = testkit::WalkEmf(b);
  EXPECT_EQ(walk.fault, "");
  EXPECT_EQ(walk.records.size(), h.nRecords);
  EXPECT_TRUE(clipboardClosed());
}

TEST_F(MetafileCopy, ThePicturePlayedGivesThePixelsOfTheViewDrawnDirectly) {
  ASSERT_EQ(view_.XfrImageToClipboard(info_, MFT_Enhanced, nullptr), 1);
  Canvas direct(400, 300), played(400, 300);
  drawPicture(direct.dc);
  RECT all{0, 0, 400, 300};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, GetClipboardData(CF_ENHMETAFILE), &all));
  EXPECT_EQ(played.pixels(), direct.pixels());
  EXPECT_EQ(played.at(330, 210), RGB(200, 0, 0)) << "the stretched symbol is there";
}

TEST_F(MetafileCopy, WithAFileThePictureIsWrittenAndTheClipboardLeftAlone) {
  testkit::ScratchFolder folder("viewemf");
  std::string path = folder.File("out.emf");
  EXPECT_EQ(view_.XfrImageToClipboard(info_, MFT_Enhanced, path.c_str()), 1);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
  HENHMETAFILE back = GetEnhMetaFileA(path.c_str());
  ASSERT_NE(back, 0u);
  DeleteEnhMetaFile(back);
  EXPECT_EQ(view_.XfrImageToClipboard(info_, MFT_Enhanced, folder.File("no/such.emf").c_str()), 0);
}

TEST_F(MetafileCopy, EveryFailureAnswersZeroPlacesNothingAndClosesTheClipboard) {
  struct Case {
    const char* name;
    bool allowed;
    ULONG type;
    platform::ClipboardFailures fail;
    int draws;
    bool beeps;
  } cases[] = {
      {"capture not allowed", false, MFT_Enhanced, {}, 0, false},
      {"type 3", true, 3, {}, 0, false},
      {"open fails", true, MFT_Enhanced, {true, false, false}, 1, true},
      {"empty fails", true, MFT_Enhanced, {false, true, false}, 1, true},
      {"set fails", true, MFT_Enhanced, {false, false, true}, 1, false},
  };
  for (const Case& c : cases) {
    Calls calls;
    PictureView view(calls);
    if (c.allowed) view.AllowMetafileCapture();
    platform::SetClipboardFailures(c.fail);
    ULONG beeps = platform::MessageBeepCalls();
    EXPECT_EQ(view.XfrImageToClipboard(info_, static_cast<MvMetafileType>(c.type), nullptr), 0) << c.name;
    platform::SetClipboardFailures({});
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE)) << c.name;
    EXPECT_TRUE(clipboardClosed()) << c.name;
    EXPECT_EQ(calls.draws, c.draws) << c.name;
    EXPECT_EQ(platform::MessageBeepCalls() > beeps, c.beeps) << c.name;
  }
}

}  // namespace
