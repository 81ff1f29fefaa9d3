// Views copy themselves as enhanced and plain metafiles: the clipboard's pictures, the enhanced
// header and records, replay to the pixel against drawing directly, files, every way the copy can
// fail, and the save dialog with the working folder kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "grafon/drawing/mv_dc.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/printer.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/file_dialog.h"
#include "platform/user/message_beep.h"
#include "platform/user/message_box.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/tests/prefs_fixture.h"
#include "platform/user/window.h"
#include "qem/views/tests/test_views.h"
#include "testing/canvas.h"
#include "testing/emf_reader.h"
#include "testing/scratch_folder.h"

namespace {

using testkit::Canvas;
using viewtest::Calls;

// Draws one picture that uses fills, solid and dotted lines, a brush, text, raster modes and
// blits, so that a replay which loses one of these differs in its pixels. The coordinates fill 400
// x 300, the size of the test windows and canvases. Each object selected is swapped out again
// before the end, since GDI does not delete an object that is still selected.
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
  // XOR with the same line twice gives back the pixels that were there, so no line remains. A
  // replay that dropped the mode would leave one behind.
  for (int pass = 0; pass < 2; ++pass) {
    MoveToEx(dc, 0, 100, nullptr);
    LineTo(dc, 400, 60);
  }
  SetROP2(dc, R2_COPYPEN);
  // A masked symbol: the mask is white with a black diagonal, the symbol black with a red one. AND
  // clears the diagonal and keeps the rest, and XOR then puts red on the cleared pixels. At (301,
  // 101) the pixel goes to 0 and then to RGB(200, 0, 0), while (301, 100) keeps its colour.
  Canvas mask(4, 4, 0xFFFFFF), symbol(4, 4, 0);
  for (int i = 0; i < 4; ++i) {
    SetPixel(mask.dc, i, i, 0);
    SetPixel(symbol.dc, i, i, RGB(200, 0, 0));
  }
  BitBlt(dc, 300, 100, 4, 4, mask.dc, 0, 0, SRCAND);
  BitBlt(dc, 300, 100, 4, 4, symbol.dc, 0, 0, SRCINVERT);
  // Each symbol pixel grows to a block of 8 x 6.
  StretchBlt(dc, 320, 200, 32, 24, symbol.dc, 0, 0, 4, 4, SRCCOPY);
  for (HGDIOBJ o : {HGDIOBJ(back), HGDIOBJ(dotted), HGDIOBJ(fill), HGDIOBJ(font)}) DeleteObject(o);
}

// A single-series view that draws the picture and notes what kind of context it was given. Capture
// is left switched off here, so that a test can try the refusal as well.
class PictureView : public viewtest::TestView {
 public:
  explicit PictureView(Calls& calls) : TestView(calls) {}
  void Draw(MvDC* dc) override {
    TestView::Draw(dc);
    drawnType = dc->GetType();
    drawPicture(dc->GetHDC());
  }
  // Starts as a window so that DC_METAFILE can only come from a draw.
  DC_Type drawnType = DC_WINDOW;
};

// The multi-series counterpart, with capture allowed from the start.
class PictureViewMS : public viewtest::TestViewMS {
 public:
  explicit PictureViewMS(Calls& calls) : TestViewMS(calls) { AllowMetafileCapture(); }
  void Draw(MvDC* dc) override {
    TestViewMS::Draw(dc);
    drawPicture(dc->GetHDC());
  }
};

// The picture a plain copy put on the clipboard: its block and the metafile it names.
struct HeldPicture {
  METAFILEPICT picture{};
  bool there = false;
};
HeldPicture heldPicture() {
  HeldPicture h;
  // The block stays the clipboard's: it is locked just long enough to copy the structure out, and
  // neither it nor the metafile it names is freed here.
  HGLOBAL block = GetClipboardData(CF_METAFILEPICT);
  // With no block to lock the result keeps there false, which callers test before using the
  // metafile handle.
  if (auto* p = static_cast<METAFILEPICT*>(GlobalLock(block))) {
    h.picture = *p;
    h.there = true;
    GlobalUnlock(block);
  }
  return h;
}

// Gives each test a 400 x 300 window to copy from, a second window to probe the clipboard with,
// and an empty clipboard. The verb info points at the fixture's own drawing context, which
// outlives it.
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
    // Emptied so that a format found later was put there by the test itself; emptying requires the
    // clipboard to be open.
    OpenClipboard(0);
    EmptyClipboard();
    CloseClipboard();
  }
  void TearDown() override {
    // The failures are global to the platform layer, so they are cleared even when a test stopped
    // halfway.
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
    // The first call, without a buffer, answers the size; the second fills the vector.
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

// Both bases: the picture holds the clipboard's own copy of the metafile, so it still plays after
// the copy deleted the view's handle, and it plays to the pixels of drawing directly.
TEST_F(MetafileCopy, ThePlainPathPutsAPictureWithItsOwnMetafile) {
  Calls msCalls;
  PictureViewMS ms(msCalls);
  for (int base = 0; base < 2; ++base) {
    // Pass 0 goes through the single-series base and pass 1 through the multi-series one. Each has
    // its own call counter, so one draw is expected in both.
    int made = base ? ms.XfrImageToClipboard(info_, MFT_Windows, nullptr) : view_.XfrImageToClipboard(info_, MFT_Windows, nullptr);
    ASSERT_EQ(made, 1) << base;
    EXPECT_EQ(base ? msCalls.draws : calls_.draws, 1) << base;
    EXPECT_TRUE(base || view_.drawnType == DC_METAFILE);
    HeldPicture held = heldPicture();
    ASSERT_TRUE(held.there) << base;
    // Mapping mode 1 is MM_TEXT. The extents are a third, rounded down, of the 10585 x 7929 frame
    // expected of the enhanced copy of the same window.
    EXPECT_EQ((std::vector<LONG>{held.picture.mm, held.picture.xExt, held.picture.yExt}), (std::vector<LONG>{1, 3528, 2643}));
    Canvas direct(400, 300), played(400, 300);
    drawPicture(direct.dc);
    ASSERT_TRUE(PlayMetaFile(played.dc, held.picture.hMF)) << base;
    EXPECT_EQ(played.pixels(), direct.pixels()) << base;
    EXPECT_TRUE(clipboardClosed());
  }
}

TEST_F(MetafileCopy, WithAFileThePlainPictureIsWrittenAndTheClipboardLeftAlone) {
  testkit::ScratchFolder folder("viewwmf");
  std::string path = folder.File("out.wmf");
  EXPECT_EQ(view_.XfrImageToClipboard(info_, MFT_Windows, path.c_str()), 1);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT));
  // Reading the file back proves that it is a metafile; the handle this returns belongs to the
  // test.
  HMETAFILE back = GetMetaFileA(path.c_str());
  ASSERT_NE(back, 0u);
  DeleteMetaFile(back);
  // The folder "no" does not exist, so the file cannot be created and the copy answers 0.
  EXPECT_EQ(view_.XfrImageToClipboard(info_, MFT_Windows, folder.File("no/such.wmf").c_str()), 0);
}

TEST_F(MetafileCopy, EditCopyEmfPutsTheFramedPictureOnTheClipboard) {
  EXPECT_EQ(view_.DoVerb("EditCopyEMF", info_), nullptr);
  EXPECT_EQ(calls_.draws, 1);
  EXPECT_EQ(view_.drawnType, DC_METAFILE);
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
  ENHMETAHEADER h{};
  GetEnhMetaFileHeader(GetClipboardData(CF_ENHMETAFILE), sizeof h, &h);
  // The frame is in hundredths of a millimetre, from the device size checked below: 400 x 27100 /
  // 1024 = 10585.9 and 300 x 20300 / 768 = 7929.7, both cut to whole numbers.
  EXPECT_EQ((std::vector<LONG>{h.rclFrame.left, h.rclFrame.top, h.rclFrame.right, h.rclFrame.bottom}),
            (std::vector<LONG>{0, 0, 10585, 7929}));
  EXPECT_EQ(h.szlDevice.cx, 1024);
  EXPECT_EQ(h.szlDevice.cy, 768);
  EXPECT_EQ(h.szlMillimeters.cx, 271);
  EXPECT_EQ(h.szlMillimeters.cy, 203);
  EXPECT_EQ(std::memcmp(&h.dSignature, " EMF", 4), 0);
  // Two names of nine characters, each with its terminator, make 20. The count is in characters,
  // not bytes.
  ASSERT_EQ(h.nDescription, 20u);
  std::vector<uint8_t> b = clipboardBits();
  const char ascii[] = "Solvarien\0ViewImage\0";
  for (int i = 0; i < 20; ++i) {
    // The description is UTF-16, low byte first, so each ASCII character is followed by a zero
    // byte.
    EXPECT_EQ(b[h.offDescription + 2 * i], static_cast<uint8_t>(ascii[i])) << i;
    EXPECT_EQ(b[h.offDescription + 2 * i + 1], 0) << i;
  }
  testkit::EmfWalk walk = testkit::WalkEmf(b);
  EXPECT_EQ(walk.fault, "");
  // The records actually walked have to agree with the count in the header.
  EXPECT_EQ(walk.records.size(), h.nRecords);
  EXPECT_TRUE(clipboardClosed());
}

TEST_F(MetafileCopy, ThePicturePlayedGivesThePixelsOfTheViewDrawnDirectly) {
  ASSERT_EQ(view_.XfrImageToClipboard(info_, MFT_Enhanced, nullptr), 1);
  Canvas direct(400, 300), played(400, 300);
  drawPicture(direct.dc);
  // Played into a rectangle of the window's own size, so no scaling blurs the comparison.
  RECT all{0, 0, 400, 300};
  ASSERT_TRUE(PlayEnhMetaFile(played.dc, GetClipboardData(CF_ENHMETAFILE), &all));
  EXPECT_EQ(played.pixels(), direct.pixels());
  // Offset (10, 10) in the stretched symbol falls in block (1, 1), which is on the red diagonal.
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
  MvDC lost;
  lost.Set(0xDEAD, 0, 0);  // a window that is gone: no window DC to record against
  ViewVerbInfo* lostInfo = new ViewVerbInfo;
  lostInfo->AddRef();
  lostInfo->SetMvDC(&lost);
  // The draw count shows where each copy stopped: 0 when it was refused before recording, 1 when
  // the clipboard failed after the picture was drawn. Failing to open or empty the clipboard
  // beeps, failing to set the data does not. The three flags in braces fail the open, the empty
  // and the set, in that order.
  struct Case {
    const char* name;
    bool allowed;
    ULONG type;
    platform::ClipboardFailures fail;
    int draws;
    bool beeps;
    bool lostWindow;
  } cases[] = {
      {"capture not allowed", false, MFT_Enhanced, {}, 0, false, false},
      {"type 3", true, 3, {}, 0, false, false},
      {"open fails", true, MFT_Enhanced, {true, false, false}, 1, true, false},
      {"empty fails", true, MFT_Enhanced, {false, true, false}, 1, true, false},
      {"set fails", true, MFT_Enhanced, {false, false, true}, 1, false, false},
      {"plain, capture not allowed", false, MFT_Windows, {}, 0, false, false},
      {"plain, no window DC", true, MFT_Windows, {}, 0, false, true},
      {"plain, open fails", true, MFT_Windows, {true, false, false}, 1, true, false},
      {"plain, empty fails", true, MFT_Windows, {false, true, false}, 1, true, false},
      {"plain, set fails", true, MFT_Windows, {false, false, true}, 1, false, false},
  };
  for (const Case& c : cases) {
    Calls calls;
    PictureView view(calls);
    if (c.allowed) view.AllowMetafileCapture();
    platform::SetClipboardFailures(c.fail);
    // The beep counter keeps running from case to case, so only the growth during this copy
    // counts.
    ULONG beeps = platform::MessageBeepCalls();
    EXPECT_EQ(view.XfrImageToClipboard(c.lostWindow ? lostInfo : info_, static_cast<MvMetafileType>(c.type), nullptr), 0)
        << c.name;
    // Cleared before the checks, because clipboardClosed opens the clipboard itself and would hit
    // the same failure.
    platform::SetClipboardFailures({});
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE)) << c.name;
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_METAFILEPICT)) << c.name;
    EXPECT_TRUE(clipboardClosed()) << c.name;
    EXPECT_EQ(calls.draws, c.draws) << c.name;
    EXPECT_EQ(platform::MessageBeepCalls() > beeps, c.beeps) << c.name;
  }
  lostInfo->Release();
}

// The save dialog over a window of 400 x 300; the view's drawing moves the working folder, as a
// dialog may, so a folder kept shows the save gave it back.
class MetafileSave : public qemtest::PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    makePrefs();
    WNDCLASS wc{0, DefWindowProc, 0, 0, 0, "MetafileSaveTest"};
    RegisterClass(&wc);
    window_ = CreateWindowEx(0, "MetafileSaveTest", "view", 0, 0, 0, 400, 300, 0, 0, 0, nullptr);
    dc_.Set(window_, 0, 0);
    info_->AddRef();
    info_->SetMvDC(&dc_);
    view_.AllowMetafileCapture();
    start_ = std::filesystem::current_path();
    // Names given to the dialog without a folder are looked for in the scratch folder.
    std::filesystem::current_path(folder_.Path());
    platform::ClearFileDialogAnswers();
  }
  void TearDown() override {
    // Left before the scratch folder is removed, which happens when the fixture's members are
    // destroyed.
    std::filesystem::current_path(start_);
    platform::ClearFileDialogAnswers();
    info_->Release();
    DestroyWindow(window_);
    PrefsFixture::TearDown();
  }
  // A missing text becomes an empty string, since std::string cannot be built from a null pointer.
  static std::string lang(ULONG n) { return qemLangStr(n) ? qemLangStr(n) : ""; }

  class Wandering : public PictureView {
   public:
    using PictureView::PictureView;
    // Moves away in the middle of the save, so "out.emf" has to reach the folder that was current
    // when the name was given.
    void Draw(MvDC* dc) override {
      PictureView::Draw(dc);
      EXPECT_EQ(chdir("/"), 0);
    }
  };

  testkit::ScratchFolder folder_{"viewsave"};
  std::filesystem::path start_;
  HWND window_ = 0;
  MvDC dc_;
  ViewVerbInfo* info_ = new ViewVerbInfo;
  Calls calls_;
  Wandering view_{calls_};
};

TEST_F(MetafileSave, AsksForANameWritesThePictureAndKeepsTheWorkingFolder) {
  const std::filesystem::path here = std::filesystem::current_path();
  // False selects the enhanced format; further down true selects the plain one.
  ASSERT_TRUE(qemUserPrefBoolSet("Metafile", "Type", false));
  platform::QueueFileDialogAnswer({true, "out.emf", 0});
  EXPECT_EQ(view_.DoVerb("EditCopyEMFFile", info_), nullptr);
  platform::FileDialogRequest asked = platform::LastFileDialogRequest();
  EXPECT_EQ(asked.title, "Save Enhanced Metafile");
  EXPECT_EQ(asked.filter, "Enhanced Metafiles (*.emf)|*.emf|");
  const std::string& f = asked.file;
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // A proposed name looks like plot007.emf: four letters, three digits and the extension make 11.
  // The length is tested first, so the later positions exist.
  EXPECT_TRUE(f.size() == 11 && f.compare(0, 4, "plot") == 0 && std::all_of(f.begin() + 4, f.begin() + 7, digit) &&
              f.compare(7, 4, ".emf") == 0)
      << f;
  EXPECT_EQ(std::filesystem::current_path(), here) << "after OK";
  HENHMETAFILE emf = GetEnhMetaFileA(folder_.File("out.emf").c_str());
  ASSERT_NE(emf, 0u) << "the file reads back";
  std::vector<uint8_t> b(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(b.size()), b.data());
  EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data()) != 0, true);
  DeleteEnhMetaFile(emf);

  // Taken here so that the cancelled dialog can be seen to add no box, and the failed write
  // exactly one.
  ULONG boxes = platform::MessageBoxCount();
  EXPECT_EQ(view_.DoVerb("EditCopyEMFFile", info_), nullptr);  // no answer: cancelled
  EXPECT_EQ(std::filesystem::current_path(), here) << "after Cancel";
  EXPECT_EQ(platform::MessageBoxCount(), boxes);

  platform::QueueFileDialogAnswer({true, "no/such/out.emf", 0});
  EXPECT_EQ(view_.DoVerb("EditCopyEMFFile", info_), nullptr);
  EXPECT_EQ(std::filesystem::current_path(), here) << "after a failed write";
  ASSERT_EQ(platform::MessageBoxCount(), boxes + 1) << "the failed write is told";
  EXPECT_EQ(platform::LastMessageBoxRequest().caption, lang(10008));
  // The opening quote and the name come first; the closing part of the message is in the language
  // text.
  EXPECT_EQ(platform::LastMessageBoxRequest().text, "'no/such/out.emf" + lang(10014));

  ASSERT_TRUE(qemUserPrefBoolSet("Metafile", "Type", true));
  platform::QueueFileDialogAnswer({true, "out.wmf", 0});
  EXPECT_EQ(view_.DoVerb("EditCopyEMFFile", info_), nullptr);
  EXPECT_EQ(platform::LastFileDialogRequest().title, "Save Windows Metafile");
  EXPECT_EQ(std::filesystem::current_path(), here);
  HMETAFILE wmf = GetMetaFileA(folder_.File("out.wmf").c_str());
  EXPECT_NE(wmf, 0u) << "a plain metafile file";
  DeleteMetaFile(wmf);

  // The multi-series base saves the same way.
  Calls msCalls;
  PictureViewMS ms(msCalls);
  // The preference still asks for the plain format, hence the .wmf name.
  platform::QueueFileDialogAnswer({true, "ms.wmf", 0});
  EXPECT_EQ(ms.DoVerb("EditCopyEMFFile", info_), nullptr);
  wmf = GetMetaFileA(folder_.File("ms.wmf").c_str());
  EXPECT_NE(wmf, 0u);
  DeleteMetaFile(wmf);
}

}  // namespace
