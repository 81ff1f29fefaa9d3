// The chart set numbers charts of one title in set order, lists them newest first, sends verbs
// to all and closes them; its receptor passes title changes on. Charts print through their pane
// on the page printer with the window's drawing scaled to the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "grafon/printing/mv_printer.h"
#include "platform/gdi/printer.h"
#include "platform/user/message.h"
#include "platform/user/window.h"
#include "qem/charts/mv_chart_pane.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/views/tests/recording_views.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/broadcast.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/object_ident.h"
#include "velmar/data/ulong.h"

namespace {

constexpr char kTitle[] = "S1:PCA1";
constexpr ULONG kNoView = 9;  // the factory makes no view for it

class ChartSetTest : public viewtest::RecordingChartFixture {
 protected:
  void SetUp() override {
    RecordingChartFixture::SetUp();
    makeTable(2, 0, 1, 3);
  }
  // A chart of the descriptor of that title (one node per title): an array-class descriptor
  // without data, titled by its user title.
  INT open(const char* title = kTitle, ULONG viewID = 3) {
    // The reference reaches into the map, so the first call for a title inserts null and fills it,
    // and later calls share that descriptor. The view id therefore counts only on the first call:
    // open("A", 3) followed by open("A", 4) gives two charts of the node made with view 3.
    Datum*& node = nodes[title];
    if (!node) node = descriptorNode(title, viewID, 1);
    return qemOpenPlotDatum(node->GetHandle());
  }
  std::map<std::string, Datum*> nodes;
  // Captions in set order.
  std::vector<std::string> captions() {
    std::vector<std::string> out;
    for (INT h = 0; h < static_cast<INT>(charts()->Size()); ++h)
      if (MvChart* chart = charts()->GetChart(h)) out.push_back(chart->GetCaption());
    return out;
  }
  // The handle must be that of an open chart, as its window is looked up unchecked. The posted
  // message is only handled in pump(), after which pointers to the chart no longer hold.
  void close(INT handle) {
    PostMessage(charts()->GetChart(handle)->GetWindowHandle(), WM_CLOSE, 0, 0);
    pump();
  }
};

TEST_F(ChartSetTest, ChartsOfOneTitleAreNumberedInSetOrderAndRenumberedAsTheyClose) {
  // All three open one descriptor node, which puts them in one numbering group. The handles are
  // compared with min and max below because a later chart need not have a higher handle.
  INT a = open(), b = open(), c = open();
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  // Each new chart is numbered last, after the others in set order.
  auto captionOf = [&](INT h) { return std::string(charts()->GetChart(h)->GetCaption()); };
  EXPECT_EQ(captionOf(c), "S1:PCA1;3");
  EXPECT_EQ(captionOf(std::min(a, b)), "S1:PCA1;1");
  EXPECT_EQ(captionOf(std::max(a, b)), "S1:PCA1;2");
  // Renumbering takes each group once from its first member in set order, which comes last.
  charts()->AssignSerialNumbers();
  EXPECT_EQ(captions(), (std::vector<std::string>{"S1:PCA1;3", "S1:PCA1;1", "S1:PCA1;2"}));
  char pane[64] = {};
  GetWindowText(charts()->GetChart(c)->GetPaneWindow()->GetWindowHandle(), pane, sizeof pane);
  EXPECT_EQ(pane, captionOf(c)) << "the pane takes the number too";

  DtObjectEnum* list = charts()->EnumerateCharts(nullptr, 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetTotal(), 3u);
  const INT newestFirst[] = {c, b, a};
  for (ULONG i = 1; i <= 3; ++i) EXPECT_EQ((*list)[i]->GetObjectID()->GetDataHandle(), static_cast<ULONG>(newestFirst[i - 1]));
  delete list;

  // Closing the second in set order renumbers the other two.
  std::vector<INT> order;
  for (INT h = 0; h < static_cast<INT>(charts()->Size()); ++h)
    if (charts()->GetChart(h)) order.push_back(h);
  // The copy is remembered by handle, since its address would be useless once the chart is closed.
  // The lookup has to succeed now for the null after the close to mean anything.
  ULONG copy = charts()->GetChart(order[1])->GetRootPlot()->GetPlotHandle();
  ASSERT_NE(qemDSMGet(copy), nullptr) << "the chart's own copy of the descriptor";
  close(order[1]);
  EXPECT_EQ(captions(), (std::vector<std::string>{"S1:PCA1;1", "S1:PCA1;2"}));
  EXPECT_EQ(qemDSMGet(copy), nullptr) << "the copy leaves the workspace with its chart";
  close(order[0]);
  EXPECT_EQ(captions(), (std::vector<std::string>{"S1:PCA1"}));
  charts()->AssignSerialNumbers();
  EXPECT_EQ(captions(), (std::vector<std::string>{"S1:PCA1"}));
}

TEST_F(ChartSetTest, NestedNewestFirstWalksLeaveTheOuterCursorWhereItWas) {
  INT a = open("A"), b = open("B");
  std::vector<INT> outer, inner;
  // Each LIFO_Begin is paired with a LIFO_End. The inner walk runs once, during the first outer
  // step, while inner is still empty. If both walks shared a cursor, the inner one would leave it
  // at the end and outer would hold b alone.
  for (MvChart* x = charts()->LIFO_Begin(true); x; x = charts()->LIFO_Next()) {
    outer.push_back(x->GetHandle());
    if (inner.empty()) {
      for (MvChart* y = charts()->LIFO_Begin(true); y; y = charts()->LIFO_Next()) inner.push_back(y->GetHandle());
      charts()->LIFO_End();
    }
  }
  charts()->LIFO_End();
  EXPECT_EQ(outer, (std::vector<INT>{b, a}));
  EXPECT_EQ(inner, (std::vector<INT>{b, a}));
}

TEST_F(ChartSetTest, VerbsReachEveryChartAndTheAnswerSaysWhetherAllAnswered) {
  EXPECT_TRUE(charts()->DoVerb("InitPlot", nullptr)) << "no chart";
  ASSERT_GE(open("viewed"), 0);
  ASSERT_GE(open("bare", kNoView), 0);
  rec.verbs.clear();
  EXPECT_FALSE(charts()->DoVerb("InitPlot", nullptr)) << "the chart without a view answers nothing";
  EXPECT_EQ(rec.verbs, (std::vector<std::string>{"InitPlot"})) << "the viewed chart got it";

  charts()->CloseAllCharts(1);
  EXPECT_EQ(openCharts().size(), 2u) << "mode 1 closes nothing";
  charts()->CloseAllCharts(kCloseAllCharts);
  EXPECT_TRUE(openCharts().empty()) << "mode 3 closes all after one pump";
}

TEST_F(ChartSetTest, TheReceptorRetitlesOnTitleChangesAndLeavesOtherVerbsAlone) {
  INT h = open();
  ASSERT_GE(h, 0);
  MvChart* chart = charts()->GetChart(h);
  // The new title goes into the descriptor alone. The caption stays as it was until the title
  // broadcast makes the receptor fetch it, which is why the old text is expected twice below.
  chart->GetRootPlot()->GetPlotDescriptor()->SetUserChartTitle("Renamed");
  CSMReceptor* receptor = qemLibraryState().chartReceptor;
  // The answer tells handled verbs from others: 0 for one the receptor ignores, 1 for one it
  // takes, even when no caption changes as a result.
  EXPECT_EQ(receptor->Receive(BCV_UNUSED, nullptr), 0u);
  EXPECT_STREQ(chart->GetCaption(), kTitle);
  EXPECT_EQ(receptor->Receive(BCV_XCLSET_RENAMED, nullptr), 1u);
  EXPECT_STREQ(chart->GetCaption(), kTitle) << "an exclusion-set rename changes nothing visible";
  EXPECT_EQ(qemLibraryState().hub->Broadcast(BCV_TITLES_CHANGED, nullptr), 1u);
  EXPECT_STREQ(chart->GetCaption(), "Renamed");
}

TEST_F(ChartSetTest, AChartWhosePlotCannotBeBuiltIsNotKeptAndAnUntitledOneOpensWithAnEmptyCaption) {
  rec.refusePlotData = true;
  EXPECT_EQ(open("refused"), -1);
  EXPECT_EQ(charts()->CreateChart(kNoHandle, static_cast<MvPlot*>(nullptr)), -1)
      << "the form around a plot checks the pane too";
  EXPECT_TRUE(openCharts().empty());
  rec.refusePlotData = false;
  // Over an exclusion set that is not there the descriptor yields no title.
  INT h = qemOpenPlotDatum(descriptorNode("gone", 4, 2, 4321)->GetHandle());
  ASSERT_GE(h, 0);
  EXPECT_STREQ(charts()->GetChart(h)->GetCaption(), "");
}

// A view that asks for a 400 x 300 print, frames it on each page and reads the page back.
struct PrintLog {
  std::vector<unsigned> pages;
  unsigned count = 1;
  unsigned lastSays = 0;  // the page that reports no more; 0 says nothing
  // Device position and colour of each point, from the last page drawn only, as sample() empties
  // the list first.
  std::vector<std::pair<std::pair<int, int>, COLORREF>> samples;
  std::vector<POINT> points;
};
// A global because the view factory is a plain function that can carry no state. The view uses it
// unchecked, so it has to be set before a print verb arrives.
PrintLog* g_print = nullptr;

class PrintingView : public viewtest::TestView {
 public:
  PrintingView(viewtest::Calls& calls, MvPlot* plot) : TestView(calls, plot) {}
  DataType* DoVerb(const char* verb, ViewVerbInfo* info) override {
    std::string v = verb;
    if (v == "GetPrintSize" && info) {
      info->SetRect(0, 0, 400, 300);
      return new Ulong(1);
    }
    if (v == "GetPrintPages" && info) {
      info->SetNumPages(g_print->count);
      return new Ulong(1);
    }
    if (v == "PrintDraw" && info && info->GetMvDC()) {
      MvDC* dc = info->GetMvDC();
      HDC hdc = dc->GetHDC();
      g_print->pages.push_back(static_cast<unsigned>(info->GetPage()));
      RECT frame{0, 0, 400, 300};
      FrameRect(hdc, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      // With lastSays at 3, pages 1 and 2 ask for another page and page 3 does not. At 0 the DC is
      // left alone and the page count decides.
      if (g_print->lastSays) dc->SetMorePages(info->GetPage() < g_print->lastSays);
      sample(hdc);
      return new Ulong(1);
    }
    return TestView::DoVerb(verb, info);
  }

 private:
  // Device pixels, read with the mapping set aside for the moment.
  void sample(HDC hdc) {
    int mode = GetMapMode(hdc);
    // The extents are read before the switch to MM_TEXT, which would replace them.
    SIZE w{}, v{};
    GetWindowExtEx(hdc, &w);
    GetViewportExtEx(hdc, &v);
    SetMapMode(hdc, MM_TEXT);
    g_print->samples.clear();
    for (POINT p : g_print->points) g_print->samples.push_back({{p.x, p.y}, GetPixel(hdc, p.x, p.y)});
    // The mode goes back first, since GDI ignores extents set under MM_TEXT, and the window extent
    // goes before the viewport extent, as an isotropic mapping fits the viewport to the window.
    SetMapMode(hdc, mode);
    SetWindowExtEx(hdc, w.cx, w.cy, nullptr);
    SetViewportExtEx(hdc, v.cx, v.cy, nullptr);
  }
};

NewViewServer printingFactory(ULONG viewID, MvPlot* plot) {
  NewViewServer made;
  if (viewID == 4) made.server = new PrintingView(viewtest::g_record->calls, plot);
  return made;
}

bool printEverything(TPrintData&) { return true; }

class ChartPrintTest : public ChartSetTest {
 protected:
  void SetUp() override {
    ChartSetTest::SetUp();
    platform::SetPagePrinter(platform::PagePrinter{});  // A4 at 96 an inch: 794 x 1123
    // The library's printer is saved before the fixture's own takes its place, because that one
    // dies with the fixture and must not stay registered.
    kept = qemLibraryState().printer;
    qemLibraryState().printer = &printer;
    TPrinter::SetDialogUser(printEverything);
    qemVSMSetViewFactory(printingFactory);
    g_print = &log;
  }
  void TearDown() override {
    g_print = nullptr;
    TPrinter::SetDialogUser(nullptr);
    ChartSetTest::TearDown();
    qemLibraryState().printer = kept;
  }
  MvPrinter printer;
  MvPrinter* kept = nullptr;
  PrintLog log;
};

TEST_F(ChartPrintTest, ThePrintFillsThePagesWidthKeepingItsProportions) {
  INT h = open(kTitle, 4);
  ASSERT_GE(h, 0);
  MvChart* chart = charts()->GetChart(h);
  // The page's smaller side is the isotropic viewport; the other axis is cut to 400 : 300.
  const int page = 794;
  // 794 / 400 = 1.985 is smaller than 794 / 300 = 2.647, so the width limits the scale. The height
  // becomes 300 * 1.985 = 595.5, which rounds to 596.
  const double scale = std::min(page / 400.0, page / 300.0);
  const int right = static_cast<int>(std::round(400 * scale)), bottom = static_cast<int>(std::round(300 * scale));
  ASSERT_EQ(right, 794);
  ASSERT_EQ(bottom, 596);
  // In order: the frame's four corners, the middle of its bottom edge at (397, 595), the pixel
  // just below it, the centre, and the left column just below the frame. The colours in ink follow
  // the same order: five black, then three white.
  log.points = {{0, 0}, {right - 1, 0}, {0, bottom - 1}, {right - 1, bottom - 1}, {right / 2, bottom - 1},
                {right / 2, bottom}, {right / 2, bottom / 2}, {0, bottom}};
  const COLORREF ink[] = {0, 0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  EXPECT_EQ(chart->DoPrint(), 1);
  ASSERT_EQ(log.pages, (std::vector<unsigned>{1}));
  ASSERT_EQ(log.samples.size(), log.points.size());
  for (size_t i = 0; i < log.points.size(); ++i)
    EXPECT_EQ(log.samples[i].second, ink[i]) << log.points[i].x << "," << log.points[i].y;

  log.pages.clear();
  // The view still reports one page, yet the preview paints as many as its second argument asks
  // for.
  chart->DoPrintPreview(_IRC{0, 0, 400, 300}, 2);
  EXPECT_EQ(log.pages, (std::vector<unsigned>{1, 2})) << "the preview paints two pages";
}

TEST_F(ChartPrintTest, APageThatSaysNoMoreEndsTheJobOtherwiseTheCountDoes) {
  INT h = open(kTitle, 4);
  ASSERT_GE(h, 0);
  MvChart* chart = charts()->GetChart(h);
  log.count = 999;
  log.lastSays = 3;
  EXPECT_EQ(chart->DoPrint(), 1);
  EXPECT_EQ(log.pages, (std::vector<unsigned>{1, 2, 3}));
  log.pages.clear();
  // Now the count is 3 and the pages say nothing. Leaving lastSays at 3 would end the job at the
  // same page and hide whether the count works.
  log.count = 3;
  log.lastSays = 0;
  EXPECT_EQ(chart->DoPrint(), 1);
  EXPECT_EQ(log.pages, (std::vector<unsigned>{1, 2, 3}));
}

}  // namespace
