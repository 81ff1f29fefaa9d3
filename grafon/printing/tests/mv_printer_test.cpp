/*
 * Checks printing and the preview against a fake window that records each page it is asked to
 * draw, with the state of the DC at that moment. The fixture sets a page printer of known size and
 * a dialog user that answers from chosen, so a test fills chosen and the sheet, calls Print and
 * compares the record. The preview tests stand outside the fixture; the one that opens a frame
 * closes it through its own modal user.
 */
#include "grafon/printing/mv_printer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "grafon/windows/mv_window.h"
#include "testing/scratch_folder.h"

namespace {

class Sheet : public MvWindow {
 public:
  Sheet() : MvWindow(nullptr) {}
  int PointerEvt(MvPointerEvent&) override { return 0; }
  int TextEvt(MvTextEvent&) override { return 0; }
  void ScrollEvt(MvScrollEvent&) override {}
  void Timer(MvDC&) override {}
  void Activated() override {}
  void Deactivated() override {}
  void WindowClosing() override {}
  int UseServerBasedPrinting() override { return server; }
  void GetPrintSize(_IRC& r) override { r = _IRC{0, 0, 200, 100}; }
  void GetPrintPages(unsigned& n) override { n = pages; }
  void BeginPrinting(MvDC& dc) override { ends.push_back({dc.GetType(), dc.GetExtent()}); }
  void EndPrinting(MvDC& dc) override { ends.push_back({dc.GetType(), dc.GetExtent()}); }
  // Reads the mapping during the call, since PrintPage puts it back as soon as this returns.
  void Print(MvDC& dc, unsigned page) override {
    Printed p{page, GetMapMode(dc.GetHDC()), {}, {}, dc.GetType(), dc.GetExtent()};
    GetWindowExtEx(dc.GetHDC(), &p.window);
    GetViewportExtEx(dc.GetHDC(), &p.viewport);
    printed.push_back(p);
    // Says there are more pages until lastSays is reached; with 0 the DC is left alone, so the
    // page count alone ends the job.
    if (lastSays) dc.SetMorePages(static_cast<int>(page) < lastSays);
  }
  struct Printed {
    unsigned page;
    int mode;
    SIZE window, viewport;
    DC_Type type;
    RECT extent;
  };
  struct End {
    DC_Type type;
    RECT extent;
  };
  int server = 0;
  unsigned pages = 1;
  int lastSays = 0;  // the page the sheet reports as its last; 0 says nothing
  std::vector<End> ends;
  std::vector<Printed> printed;
};

TPrintData* answer = nullptr;  // what the dialog's user picks; null cancels
bool Choose(TPrintData& data) {
  if (!answer) return false;
  // Adds to the flags Print has set instead of replacing them.
  data.Flags |= answer->Flags;
  data.FromPage = answer->FromPage;
  data.ToPage = answer->ToPage;
  data.Output = answer->Output;
  return true;
}

class PrinterTest : public ::testing::Test {
 protected:
  // The sides differ, so a test can tell the smaller one, 800, from the height. A fresh TPrintData
  // has no PD_PAGENUMS, which means all pages.
  void SetUp() override {
    platform::PagePrinter p;
    p.width = 800;
    p.height = 1000;
    platform::SetPagePrinter(p);
    chosen = TPrintData{};
    answer = &chosen;
    TPrinter::SetDialogUser(Choose);
  }
  // The dialog user and the page printer are process-wide, so they must not leak into the next
  // test.
  void TearDown() override {
    TPrinter::SetDialogUser(nullptr);
    platform::SetPagePrinter(platform::PagePrinter{});
  }
  std::vector<unsigned> Pages(const Sheet& s) {
    std::vector<unsigned> v;
    for (const auto& p : s.printed) v.push_back(p.page);
    return v;
  }
  TPrintData chosen;
  MvPrinter printer;
};

TEST_F(PrinterTest, ServerPrintingGetsBeginEndInPagePixelsOthersAreScaled) {
  Sheet server;
  server.server = 1;
  ASSERT_EQ(printer.Print(&server), 1);
  ASSERT_EQ(server.ends.size(), 2u) << "begin and end";
  for (const auto& e : server.ends) {
    EXPECT_EQ(e.type, DC_PRINTER);
    EXPECT_EQ(e.extent.right, 800);
    EXPECT_EQ(e.extent.bottom, 1000);
  }
  ASSERT_EQ(server.printed.size(), 1u);
  EXPECT_EQ(server.printed[0].mode, MM_TEXT) << "unscaled";
  EXPECT_EQ(server.printed[0].type, DC_WINDOW);

  // The sheet asks for 200 x 100, which is fitted into a square of 800 x 800: the factor is 4, so
  // the height comes out at 400.
  Sheet scaled;
  ASSERT_EQ(printer.Print(&scaled), 1);
  EXPECT_TRUE(scaled.ends.empty());
  ASSERT_EQ(scaled.printed.size(), 1u);
  const auto& p = scaled.printed[0];
  EXPECT_EQ(p.mode, MM_ISOTROPIC);
  EXPECT_EQ(p.window.cx, 200);
  EXPECT_EQ(p.window.cy, 100);
  EXPECT_EQ(p.viewport.cx, 800) << "the page's smaller side";
  EXPECT_EQ(p.viewport.cy, 400) << "cut to the window's proportions";
  EXPECT_EQ(p.extent.right, 800);
  EXPECT_EQ(p.extent.bottom, 1000);
}

TEST_F(PrinterTest, PageRangesFollowTheDialogAndThePageCount) {
  const struct {
    DWORD flags;
    int from, to;
    std::vector<unsigned> expected;
  } cases[] = {
      {0, 5, 9, {1, 2, 3}},          // all pages whatever the range says
      {PD_PAGENUMS, 2, 9, {2, 3}},   // a to page above the count is cut
      {PD_PAGENUMS, 2, 2, {2}},
      {PD_PAGENUMS, 5, 9, {}},       // nothing past the count
  };
  // Keep the case without flags first: Choose only adds flags, and Print does not itself clear
  // PD_PAGENUMS from the printer's data.
  for (const auto& c : cases) {
    Sheet s;
    s.pages = 3;
    chosen.Flags = c.flags;
    chosen.FromPage = c.from;
    chosen.ToPage = c.to;
    // A range of 5 to 9 over 3 pages becomes 5 to 3, so nothing is printed, yet the result is 1
    // because 0 stands for a cancelled dialog.
    ASSERT_EQ(printer.Print(&s), 1);
    EXPECT_EQ(Pages(s), c.expected) << c.flags << " " << c.from << "-" << c.to;
  }
}

TEST_F(PrinterTest, APageThatSaysItIsTheLastEndsTheJob) {
  const struct {
    unsigned pages;
    int lastSays;
    std::vector<unsigned> expected;
  } cases[] = {
      {999, 3, {1, 2, 3}},  // more on pages 1 and 2, no more on page 3
      {3, 0, {1, 2, 3}},    // never says: the count holds
      {2, 5, {1, 2}},       // says more past the count: the count still ends it
  };
  // In the last case page 2 reports more to come, since 2 is below 5, but it is also the last of
  // the range, and that is enough to stop.
  for (const auto& c : cases) {
    Sheet s;
    s.pages = c.pages;
    s.lastSays = c.lastSays;
    ASSERT_EQ(printer.Print(&s), 1);
    EXPECT_EQ(Pages(s), c.expected) << c.pages << " " << c.lastSays;
  }
}

TEST_F(PrinterTest, CancelledDialogPrintsNothing) {
  answer = nullptr;
  Sheet s;
  EXPECT_EQ(printer.Print(&s), 0);
  EXPECT_TRUE(s.printed.empty());
}

TEST_F(PrinterTest, PagesAreWrittenAsImages) {
  testkit::ScratchFolder folder("printer");
  std::string stem = folder.File("job");
  // A plain stem gives one numbered image per page, while a name ending in .pdf gives a single
  // document.
  chosen.Output = stem;
  Sheet s;
  s.pages = 2;
  ASSERT_EQ(printer.Print(&s), 1);
  for (const char* n : {"-1.png", "-2.png"}) {
    EXPECT_TRUE(std::filesystem::exists(stem + n)) << n;
    std::remove((stem + n).c_str());
  }

  std::string pdf = stem + ".pdf";
  chosen.Output = pdf;
  ASSERT_EQ(printer.Print(&s), 1);
  std::FILE* f = std::fopen(pdf.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Five zeroed bytes, so the four read are still a terminated string.
  char head[5] = {};
  EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
  std::fclose(f);
  EXPECT_STREQ(head, "%PDF");
  EXPECT_FALSE(std::filesystem::exists(pdf + "-1.png")) << "one document, no page images";
  std::remove(pdf.c_str());
}

TEST_F(PrinterTest, DeviceQueriesAndPrinterDCs) {
  EXPECT_EQ(printer.CreatePrinterDC(nullptr), HDC{0}) << "no out pointer: nothing made";
  void* object = nullptr;
  HDC dc = printer.CreatePrinterDC(&object);
  ASSERT_NE(dc, HDC{0});
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
  printer.DestroyPrinterDC(object);
  printer.DestroyPrinterDC(nullptr);

  EXPECT_EQ(printer.GetPageSz().cx, 800);
  EXPECT_EQ(printer.GetPageSz().cy, 1000);
  EXPECT_TRUE(printer.ColorOk());
  // Swapping the page printer takes effect at once because MvPrinter opens a new DC for each
  // query; 100 over 50 gives the aspect of 2.
  platform::PagePrinter mono;
  mono.colours = 2;
  mono.aspectX = 100;
  mono.aspectY = 50;
  platform::SetPagePrinter(mono);
  EXPECT_FALSE(printer.ColorOk());
  EXPECT_FLOAT_EQ(printer.GetAspect(), 2.0f);
}

TEST(PreviewTest, PortraitPagesFillTheHeightLessMarginsWithThePapersProportions) {
  RECT places[2];
  PreviewPagePlaces(600, 450, SIZE{794, 1123}, places);  // A4 portrait
  for (const RECT& r : places) {
    EXPECT_EQ(r.top, 15);
    EXPECT_EQ(r.bottom - r.top, 450 - 30);
    EXPECT_EQ(r.right - r.left, 420 * 70 / 100) << "794 x 100 / 1123 = 70 percent";
  }
  EXPECT_EQ(places[0].left, 15);
  EXPECT_EQ(places[1].right, 600 - 15);

  PreviewPagePlaces(600, 450, SIZE{1123, 794}, places);  // landscape: widths fill instead
  // The percentage is 70 here too, now applied to the width: 600 - 30 = 570, and 570 x 70 / 100 =
  // 399.
  EXPECT_EQ(places[0].right - places[0].left, 570);
  EXPECT_EQ(places[0].bottom - places[0].top, 570 * 70 / 100);
}

// Only compared with null afterwards: the frame is a local of PrintPreview and is gone by then.
TModalFrame* seen = nullptr;
int seenResult = 0;
void CloseAtOnce(TModalFrame& frame) {
  seen = &frame;
  EXPECT_STREQ(frame.GetCaption(), "Preview");
  EXPECT_NE(frame.GetClient(), nullptr);
  // SendMessage returns after the close is handled, so the result can be read on the next line,
  // while the frame object still exists.
  SendMessage(frame.GetHandle(), WM_CLOSE, 0, 0);
  seenResult = frame.ModalResult();
}

TEST(PreviewTest, ClosingTheFrameEndsThePreview) {
  MvPrinter printer;
  Sheet s;
  // Taken before the preview, so windows that exist for other reasons do not count.
  size_t before = platform::WindowCount();
  MvPrinter::SetModalUser(CloseAtOnce);
  printer.PrintPreview(&s, _IRC{0, 0, 100, 100}, 2);
  MvPrinter::SetModalUser(nullptr);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(seenResult, 2);
  EXPECT_EQ(platform::WindowCount(), before) << "frame, layout and pages are gone";
  ASSERT_EQ(s.printed.size(), 2u) << "both pages drawn by the window";
  EXPECT_EQ(s.printed[0].page, 1u);
  EXPECT_EQ(s.printed[1].page, 2u);
  EXPECT_EQ(s.printed[1].mode, MM_ISOTROPIC);
}

}  // namespace
