/*
 * Checks the multiplot's printing: the rectangle it asks of the page, the title it draws there,
 * and the preview of its options. The fixture puts a printer of its own into the library state for
 * the length of a test. The rectangles are compared with worked numbers, while the title and the
 * preview are judged by reading pixels back from a canvas.
 */
#include <gtest/gtest.h>

#include <string>

#include "grafon/printing/mv_printer.h"
#include "platform/gdi/printer.h"
#include "qem/views/tests/array_plot_fixture.h"
#include "testing/mv_canvas.h"

namespace arraytest {
namespace {

// Over the headless page printer: A4 portrait, 794 by 1123 pixels.
class ArrayPlotPrintTest : public ArrayPlotFixture {
 protected:
  void SetUp() override {
    ArrayPlotFixture::SetUp();
    kept = qemLibraryState().printer;
    printer = new MvPrinter;
    printer->AddRef();
    qemLibraryState().printer = printer;
    platform::SetPagePrinter(platform::PagePrinter{});
  }
  void TearDown() override {
    // The library state gets its old printer back before this one is released, so it never points
    // to a released printer.
    qemLibraryState().printer = kept;
    printer->Release();
    ArrayPlotFixture::TearDown();
  }
  static void expectRect(const _IRC& got, _IRC want, const char* what) {
    EXPECT_EQ(got.left, want.left) << what;
    EXPECT_EQ(got.top, want.top) << what;
    EXPECT_EQ(got.right, want.right) << what;
    EXPECT_EQ(got.bottom, want.bottom) << what;
  }
  MvPrinter* printer = nullptr;
  MvPrinter* kept = nullptr;
};

TEST_F(ArrayPlotPrintTest, ATitledPrintOnATallPageIsSquare) {
  ArrayPlot* a = makeArray(2, 4);
  // 480 + 36 for the title; 794 x 516 / 640 = 640 does not reach 1123, so the width stays.
  expectRect(a->PrintRect(), _IRC{-32, -32, 672, 672}, "wide plot");
  // 1036 high: 794 x 1036 / 100 passes 1123, so the width becomes 794 x 1036 / 1123 = 732.
  a->SetSize(0, 0, 100, 1000, 0);
  // A twentieth of each side is added all round as margin: 732 / 20 = 36, so the square runs from
  // -36 to 732 + 36 = 768.
  expectRect(a->PrintRect(), _IRC{-36, -36, 768, 768}, "tall plot");
  // The Shrink verb turns the title off and Expand turns it on again, which decides whether 36
  // pixels are added to the height.
  ask("Shrink");
  EXPECT_FALSE(a->GetPrintTitle());
  a->SetSize(0, 0, 640, 480, 0);
  expectRect(a->PrintRect(), _IRC{-32, -24, 672, 504}, "no title: the plot and its margins");
  ask("Expand");
  a->SetSize(0, 0, 0, 0, 0);
  // Only the title's 36 pixels of height are left, with a margin of 36 / 20 = 1; the width and its
  // margin are 0.
  expectRect(a->PrintRect(), _IRC{0, -1, 0, 37}, "an empty plot scales by nothing");
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  a->SetSize(0, 0, 640, 480, 0);
  // The rectangle comes back in the info record, so the number that ask returns is of no interest.
  ask("GetPrintSize", info);
  expectRect(info->RefRect(), _IRC{-32, -32, 672, 672}, "the verb's answer");
  info->Release();
}

TEST_F(ArrayPlotPrintTest, ThePrintedTitleIsCutAt127Characters) {
  ArrayPlot* a = makeArray(2, 4, _IRC{0, 0, 2400, 400});
  a->PrintRect();
  testkit::MvCanvas canvas(3000, 700, 0xFFFFFF);
  const std::string title(300, 'H');
  a->PrintDraw(canvas.dc, title.c_str());
  Font& font = qemArrayPlotShared().title;
  font.Use(canvas.dc);
  SIZE cut{0, 0};
  GetTextExtentPoint32A(canvas.hdc(), title.c_str(), 127, &cut);
  font.Return(canvas.dc);
  // The page is taller than wide: the print rectangle is 2400 square, margins 120 each way; the
  // title is centred on the shifted right edge, one spacing under the top margin.
  const LONG x = (2400 + 120 - cut.cx) / 2;
  // Finds the outermost inked columns in the 36 pixel rows below the top margin; -1 means no ink
  // yet.
  int first = -1, last = -1;
  for (int y = 120; y < 120 + 3 * 12; ++y)
    for (int px = 0; px < 3000; ++px)
      if (canvas.at(px, y) != 0xFFFFFFu) {
        if (first < 0 || px < first) first = px;
        if (px > last) last = px;
      }
  ASSERT_GE(first, 0) << "a title was printed";
  // All 300 letters, centred on the same point, would start well left of x and end well past the
  // cut width.
  EXPECT_GE(first, x - 1);
  EXPECT_LE(last, x + cut.cx + 1);
  EXPECT_GT(last - first, cut.cx - 10) << "the kept part is printed whole";
}

TEST_F(ArrayPlotPrintTest, ThePreviewShowsBothLabelsAndTheHighlightFrame) {
  ArrayPlot a(nullptr);
  testkit::MvCanvas canvas(400, 300, 0x123456);
  a.ShowOptionPlot(canvas.dc);
  const COLORREF red = 255, grey = 0xC0C0C0, white = 0xFFFFFF;
  struct Probe {
    int x, y;
    COLORREF want;
    const char* what;
  };
  // From the left edge inwards, 34 is background, 42 the frame and 50 the box; the other sides
  // mirror this. The canvas starts in a different colour, so grey shows that the preview painted
  // its own background.
  const Probe probes[] = {{42, 150, red, "left frame"},      {400 - 38, 150, red, "right frame"},
                          {200, 42, red, "top frame"},       {200, 300 - 38, red, "bottom frame"},
                          {34, 100, grey, "outside"},        {50, 100, white, "inside"},
                          {400 - 30, 100, grey, "outside"},  {400 - 48, 100, white, "inside"}};
  for (const Probe& p : probes) EXPECT_EQ(canvas.at(p.x, p.y), p.want) << p.what;
  // Counts the pixels that are not background; x1 and y1 are themselves left out.
  auto inked = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += canvas.at(x, y) != grey;
    return n;
  };
  EXPECT_GT(inked(170, 266, 230, 299), 0) << "VarA under the box";
  EXPECT_GT(inked(2, 120, 38, 180), 0) << "VarB left of it";
  EXPECT_EQ(inked(2, 2, 38, 38), 0) << "the corner stays background";
}

}  // namespace
}  // namespace arraytest
