/*
 * Checks the plot base class through a small subclass: its colour record, pens, brushes and fonts,
 * reference lines, info box, mouse-driven zooming and printing. The subclass fixes both axes at 0
 * to 6 and, when asked to draw, stores a snapshot of the current colours, so a test can compare
 * what held during drawing with what holds afterwards. The mouse tests hand events straight to the
 * handlers and read the return value, the drag state and the zoom history. Several tests swap a
 * pointer in the global library state or read the process-wide shared graphics, so they put the
 * state back and expect the shared objects to keep their colours.
 */
#include "qem/views/mv_plot_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "grafon/printing/mv_printer.h"
#include "platform/gdi/printer.h"
#include "qem/library/library_state.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/selection_set_manager.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/text_string.h"
#include "qem/views/view_info.h"
#include "testing/mv_canvas.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"

namespace {

using Canvas = testkit::MvCanvas;

// What the frame holds while the plot is drawn.
struct Seen {
  ULONG border, axes, tick, grid, frame, interior, exterior;
  std::vector<ULONG> sequence;
};

class TestGraph : public MvPlotData {
 public:
  explicit TestGraph(ViewInfo* view = nullptr) : MvPlotData(tagRECT{0, 0, 0, 0}, 0, view, ViewDataTR::kScatterPlot) {}
  void DefineLimits() override {
    AxisX().SetLimits(0, 6);
    AxisY().SetLimits(0, 6);
  }
  // The snapshot has to be taken here, because printing changes the colours before this call and
  // puts them back before PrintDraw() returns.
  void DrawPlot(MvDC&) override { seen.push_back(Now()); }
  void BeginInfo(MvDC, tagPOINT, ULONG) override { ++infos; }
  void UpdateInfo(MvDC, tagPOINT, ULONG) override {}
  void EndInfo(MvDC, tagPOINT, ULONG) override {}
  // Reads the objects the graph points to at this moment, whether shared or its own. A graph
  // without a colour sequence gives an empty vector.
  Seen Now() {
    Seen s{borderPen_->GetColor(),      AxisX().GetAxisPen()->GetColor(), AxisX().GetTickPen()->GetColor(),
           AxisY().GetGridPen()->GetColor(), frameBrush_->GetColor(),    GetPlotBrush()->GetColor(),
           GetGraphBrush()->GetColor(),  {}};
    if (ColorBuffer* c = GetColorSequence())
      for (UINT k = 0; k < c->GetTotal(); ++k) s.sequence.push_back((*c)[k]);
    return s;
  }
  std::vector<Seen> seen;
  int infos = 0;
};

// A record whose entries are told apart by their number.
std::vector<ULONG> distinctRecord() {
  std::vector<ULONG> c;
  // Entry k is 0x010101 * k and sits at index k - 1, so entry 12 is 0x0C0C0C at c[11]. A mixed-up
  // entry therefore shows at once in a failed comparison.
  for (ULONG k = 1; k <= 15; ++k) c.push_back(0x010101 * k);
  return c;
}

TEST(MvPlotDataTest, DefaultRecordEntryByEntry) {
  TestGraph g;
  const ULONG expected[15] = {0, 0, 0xC0C0C0, 0, 0xC0C0C0, 0, 0, 0x800000, 0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0, 0};
  // GetColor() counts entries from 1, while the arrays here count from 0.
  for (int e = 1; e <= 15; ++e) EXPECT_EQ(g.GetColor(e), expected[e - 1]) << "entry " << e;
  // The temporary vector is gone after this statement, so the checks below also depend on the
  // graph having copied the fifteen values.
  g.SetColors(distinctRecord().data());
  g.SetRefLineColoring(true);
  g.SetInfoBoxColoring(true);
  // Entries 12, 13 and 14 go back to a default only while their colouring is on. Here 13 and 14
  // become 0x00FFFF, which differs from the 0 they hold in a new graph, and 12 keeps 0x0C0C0C
  // until its own colouring is switched on below.
  g.SetDefaultColors();
  EXPECT_EQ(g.GetColor(12), 0x0C0C0Cu) << "the axis-label colour stays without its colouring";
  EXPECT_EQ(g.GetColor(13), 0x00FFFFu);
  EXPECT_EQ(g.GetColor(14), 0x00FFFFu);
  EXPECT_EQ(g.GetColor(6), 0x060606u) << "entry 6 is kept";
  EXPECT_EQ(g.GetColor(15), 0x0F0F0Fu);
  g.SetAxisLabelColoring(true);
  g.SetDefaultColors();
  EXPECT_EQ(g.GetColor(12), 0u);
}

TEST(MvPlotDataTest, SharedObjectsAsMadeAtLoad) {
  MvPlotGraphics& s = qemPlotGraphics();
  struct FontCase {
    Font* font;
    UINT face, width, height;
  };
  for (const FontCase& f : {FontCase{&s.tickLabel, 3, 6, 8}, FontCase{&s.axisLabel, 3, 5, 12}, FontCase{&s.pointLabel, 3, 5, 12},
                            FontCase{&s.title, 2, 5, 12}, FontCase{&s.infoBox, 3, 5, 12}}) {
    EXPECT_EQ(f.font->GetFace(), f.face);
    EXPECT_EQ(f.font->GetWidth(), f.width);
    EXPECT_EQ(f.font->GetHeight(), f.height);
    EXPECT_EQ(f.font->GetColor(), 0u);
  }
  EXPECT_EQ(s.refLine.GetColor(), 0x00FFFFu);
  EXPECT_EQ(s.grid.GetColor(), 0xC0C0C0u);
  EXPECT_EQ(s.interior.GetColor(), 0x800000u);
  EXPECT_EQ(s.exterior.GetColor(), 0xFFFFFFu);
  TestGraph g;
  // A new graph points at the shared objects themselves, so these compare addresses and not just
  // colours.
  EXPECT_EQ(g.BorderPen(), &s.border);
  EXPECT_EQ(g.PrintTitleFont(), &s.title);
  EXPECT_EQ(g.GetDspSize(), kSizeFull);
}

// A new record reaches the objects in two stages: border, tick, grid, interior and exterior follow
// SetColors(), while the axes pen, the frame brush and the tick label font wait for
// RestoreColors(). The shared set must stay untouched, since other graphs may still be drawing
// with it.
TEST(MvPlotDataTest, SetColorsChangesFivePensAndBrushesAtOnceTheRestOnRestore) {
  TestGraph g;
  std::vector<ULONG> c = distinctRecord();
  g.SetColors(c.data());
  Seen now = g.Now();
  EXPECT_EQ(now.border, c[1]);
  EXPECT_EQ(now.tick, c[3]);
  EXPECT_EQ(now.grid, c[4]);
  EXPECT_EQ(now.interior, c[7]);
  EXPECT_EQ(now.exterior, c[8]);
  EXPECT_EQ(now.axes, qemPlotGraphics().axes.GetColor()) << "the shared pen until restored";
  EXPECT_EQ(now.frame, 0u) << "not yet";
  g.RestoreColors();
  now = g.Now();
  EXPECT_EQ(now.axes, c[2]);
  EXPECT_EQ(now.frame, c[6]);
  EXPECT_EQ(g.TickLabelFont()->GetColor(), c[0]);
  EXPECT_EQ(qemPlotGraphics().border.GetColor(), 0u) << "another graph's pens stay as made";
  EXPECT_EQ(qemPlotGraphics().axes.GetColor(), 0u);
}

TEST(MvPlotDataTest, ReferenceLinesTakeTheRecordColourWithTheirColouring) {
  TestGraph g;
  g.AddRefLine(1, 1, 45);
  ASSERT_EQ(g.RefLines().Count(), 1u);
  // This pointer is kept across both SetColors() calls, so the test also shows that the pen is
  // recoloured in place and that lines already added follow the change.
  Pen* pen = g.RefLines().At(0)->GetPen();
  ASSERT_EQ(pen, g.RefLinePen());
  EXPECT_EQ(pen->GetColor(), 0x00FFFFu);
  std::vector<ULONG> c = distinctRecord();
  g.SetColors(c.data());
  EXPECT_EQ(pen->GetColor(), 0x00FFFFu) << "without its colouring the record does not reach the lines";
  g.SetRefLineColoring(true);
  g.SetColors(c.data());
  EXPECT_EQ(pen->GetColor(), c[12]);
  EXPECT_EQ(qemPlotGraphics().refLine.GetColor(), 0x00FFFFu) << "the shared pen stays";
}

TEST(MvPlotDataTest, IdentitiesAndTheSelectionNumberInTheInfoBox) {
  SelectionSetManager* kept = qemLibraryState().selections;
  auto* selections = new SelectionSetManager;
  // The test holds its own reference to the replacement manager, and the previous one is put back
  // before that reference is released.
  selections->AddRef();
  qemLibraryState().selections = selections;
  selections->SetBestI("Factors", 3);
  TestGraph g;
  MvName* id = new MvName("Factors", 0);
  id->AddRef();
  g.SetInfoBoxName(id);
  // One reference is the test's and one the graph's.
  EXPECT_EQ(id->GetRefCount(), 2) << "held by the graph";
  g.ShowSelectionNumber(id, kNoHandle);
  ASSERT_NE(g.InfoBox().GetText(), nullptr);
  EXPECT_STREQ(g.InfoBox().GetText()->Text(), "3");
  MvName* other = new MvName("Other", 0);
  g.ShowSelectionNumber(other, kNoHandle);
  // A name without a stored number leaves the earlier text standing; it does not clear the box.
  EXPECT_STREQ(g.InfoBox().GetText()->Text(), "3") << "no number stored under that name";
  other->Shake();
  EXPECT_TRUE(g.SetSelection(id, nullptr));
  EXPECT_EQ(g.GetSelectionID(), id);
  qemLibraryState().selections = kept;
  selections->Release();
  g.SetInfoBoxName(nullptr);
  // SetSelection() took a further reference to the same name, so clearing the info box name brings
  // the count from 3 to 2: the test's and the selection's.
  EXPECT_EQ(id->GetRefCount(), 2) << "the selection id is still held";
  id->Release();
}

// A graph laid out over a 300 x 300 canvas with limits 0 to 6 on both axes, its zoom history in
// a view's settings.
class MvPlotDataMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new ViewInfo(2);
    // The fixture's own reference keeps the view alive until after the graph is deleted in
    // TearDown().
    view->AddRef();
    graph = new TestGraph(view);
    graph->SetLimitsX(0, 6);
    graph->SetLimitsY(0, 6);
    graph->SetSize(0, 0, 299, 299);
    graph->DefineLimits();
    ASSERT_TRUE(graph->Open(canvas.dc));
    // Comes last, once limits, size and axes are in place; the zoom tests below count on the
    // history this starts.
    graph->InitZooms();
  }
  void TearDown() override {
    delete graph;
    view->Release();
  }
  using Handler = int (MvPlotData::*)(MvPointerEvent&);
  // Calls one handler directly through a member pointer, with a device context over the canvas
  // bitmap made for that event, and returns the handler's answer: 1 in the cases where it acted, 0
  // where it declined.
  int send(Handler h, int x, int y, ULONG keys = 0) {
    MvPointerEvent e;
    e.x = x;
    e.y = y;
    e.keyFlags = keys;
    e.dc.Set(0, CreateDCForBitmap(canvas.bitmap), 0);
    return (graph->*h)(e);
  }
  Canvas canvas{300, 300};
  ViewInfo* view = nullptr;
  TestGraph* graph = nullptr;
};

TEST_F(MvPlotDataMouseTest, ZoomDragPushesTheAxesUnscaledPixelsAndRightButtonUpPops) {
  graph->SetZoomMode();
  PlotAxis& x = graph->AxisX();
  PlotAxis& y = graph->AxisY();
  // The expected corners are worked out before the drag, because a zoom may change the scale that
  // UnscaleCoord() uses.
  const double left = x.UnscaleCoord(100), right = x.UnscaleCoord(200);
  const double top = y.UnscaleCoord(100), bottom = y.UnscaleCoord(150);
  // The width of one pixel in axis units serves as the tolerance, so rounding to a neighbouring
  // pixel still passes.
  const double px = std::fabs(x.UnscaleCoord(101) - left), py = std::fabs(y.UnscaleCoord(101) - top);
  EXPECT_EQ(send(&MvPlotData::LButtonDown, 100, 100), 1);
  EXPECT_TRUE(graph->IsDragging());
  EXPECT_EQ(send(&MvPlotData::MouseMove, 200, 150), 1);
  EXPECT_EQ(send(&MvPlotData::LButtonUp, 200, 150), 1);
  EXPECT_FALSE(graph->IsDragging());
  ASSERT_EQ(graph->ZoomCount(), 2u);
  RPOINT lo, hi;
  graph->GetZoomTop(lo, hi);
  EXPECT_NEAR(lo.x, left, px);
  EXPECT_NEAR(hi.x, right, px);
  // Pixel rows grow downwards while the axis grows upwards, so row 100 gives the upper limit and
  // row 150 the lower one.
  EXPECT_NEAR(hi.y, top, py);
  EXPECT_NEAR(lo.y, bottom, py);
  // One right click takes the history from two entries to what ZoomEmpty() reports as empty.
  EXPECT_EQ(send(&MvPlotData::RButtonUp, 10, 10), 1);
  EXPECT_TRUE(graph->ZoomEmpty());
}

TEST_F(MvPlotDataMouseTest, DoubleClickWhileDraggingDoesNothing) {
  graph->SetZoomMode();
  ASSERT_EQ(send(&MvPlotData::LButtonDown, 100, 100), 1);
  ASSERT_EQ(send(&MvPlotData::LButtonUp, 200, 150), 1);
  // A zoom is on the history first, so that a double click or right click during the second drag
  // would have something to pop.
  ASSERT_EQ(graph->ZoomCount(), 2u);
  ASSERT_EQ(send(&MvPlotData::LButtonDown, 120, 120), 1);
  EXPECT_EQ(send(&MvPlotData::LButtonDblClk, 120, 120), 0);
  EXPECT_EQ(send(&MvPlotData::RButtonUp, 120, 120), 0) << "no pop during a drag either";
  EXPECT_EQ(graph->ZoomCount(), 2u);
  EXPECT_TRUE(graph->IsDragging());
}

TEST_F(MvPlotDataMouseTest, DoubleClickReturnsToTheFullView) {
  graph->SetZoomMode();
  send(&MvPlotData::LButtonDown, 100, 100);
  send(&MvPlotData::LButtonUp, 200, 150);
  EXPECT_EQ(send(&MvPlotData::LButtonDblClk, 120, 120), 1);
  EXPECT_TRUE(graph->ZoomEmpty());
}

TEST_F(MvPlotDataMouseTest, APressOutsideThePlotRectangleAnswersZeroInEveryMode) {
  const tagRECT p = graph->GetPlotRect();
  // The press below lands one column left of the plot, which must still be a column on the canvas.
  ASSERT_GT(p.left, 0);
  using Mode = void (MvPlotData::*)();
  // The null entry stands for the mode a graph starts in. Information mode comes last on purpose,
  // as the press inside the plot after the loop relies on it.
  for (Mode mode : {Mode{nullptr}, Mode{&MvPlotData::SetZoomMode}, Mode{&MvPlotData::SetSelectMode},
                    Mode{&MvPlotData::SetInfoMode}}) {
    if (mode) (graph->*mode)();
    EXPECT_EQ(send(&MvPlotData::LButtonDown, p.left - 1, (p.top + p.bottom) / 2), 0) << graph->GetCursorMode();
    EXPECT_FALSE(graph->IsDragging());
  }
  EXPECT_EQ(graph->infos, 0);
  EXPECT_EQ(send(&MvPlotData::LButtonDown, p.left + 5, p.top + 5), 1) << "inside, the information tool starts";
  EXPECT_EQ(graph->infos, 1);
}

// Printing over the headless page printer.
class MvPlotDataPrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kept = qemLibraryState().printer;
    printer = new MvPrinter;
    printer->AddRef();
    qemLibraryState().printer = printer;
  }
  void TearDown() override {
    qemLibraryState().printer = kept;
    printer->Release();
    // Resets the page printer to its default values, so a page size or colour count set by one
    // test does not reach the next.
    platform::SetPagePrinter(platform::PagePrinter{});
  }
  static void page(int w, int h, int colours = 256) {
    platform::PagePrinter p;
    p.width = w;
    p.height = h;
    p.colours = colours;
    platform::SetPagePrinter(p);
  }
  MvPrinter* printer = nullptr;
  MvPrinter* kept = nullptr;
};

// The comparisons below are written as EXPECT_TRUE(a == b), because EXPECT_EQ would look for this
// operator from inside the test library and not find it in an unnamed namespace.
bool operator==(const tagRECT& a, const tagRECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(MvPlotDataPrintTest, PrintRectangleByTitleAndPage) {
  struct Case {
    tagRECT rect;
    bool title;
    int w, h;
    tagRECT expected;
  };
  // Without a title each margin is a twentieth of its side: 400 / 20 = 20 and 300 / 20 = 15. With
  // a title the result is a square plus truncated twentieths: sides 400, 336 and 308 give margins
  // 20, 16 and 15. The numbers fit a height enlarged by three title lines of 12: 300 + 36 = 336,
  // and (400 + 36) * 794 / 1123 = 308. A zero side or page dimension falls back to the plain
  // margins.
  const Case cases[] = {
      {{0, 0, 400, 300}, false, 794, 1123, {-20, -15, 420, 315}},
      {{0, 0, 400, 300}, true, 794, 1123, {-20, -20, 420, 420}},
      {{0, 0, 400, 300}, true, 1123, 794, {-16, -16, 352, 352}},
      {{0, 0, 200, 400}, true, 794, 1123, {-15, -15, 323, 323}},
      // Nothing to shape by: the margins of the rectangle as it is.
      {{0, 0, 0, 0}, true, 794, 1123, {0, 0, 0, 0}},
      {{0, 0, 400, 0}, true, 794, 1123, {-20, 0, 420, 0}},
      {{0, 0, 400, 300}, true, 0, 1123, {-20, -15, 420, 315}},
      {{0, 0, 400, 300}, true, 794, 0, {-20, -15, 420, 315}},
  };
  for (const Case& c : cases) {
    page(c.w, c.h);
    TestGraph g;
    g.SetTitleLineHeight(12);
    if (c.title) g.EnablePrintTitle();
    else g.DisablePrintTitle();
    g.SetSize(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    tagRECT r = g.GetPrintRect();
    EXPECT_TRUE(r == c.expected) << c.rect.right << "x" << c.rect.bottom << " title " << c.title << " page " << c.w
                                 << "x" << c.h << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    // Overwrites the rectangle the way printing would, so that the restore has something to undo.
    g.SetPlotRect(r.left, r.top, r.right, r.bottom);
    g.RestorePrintRect();
    EXPECT_TRUE(g.GetRect() == c.rect) << "the screen rectangle comes back";
  }
}

TEST_F(MvPlotDataPrintTest, RestoreWithoutGetDoesNothing) {
  TestGraph g;
  g.SetSize(10, 10, 50, 50);
  g.RestorePrintRect();
  EXPECT_TRUE(g.GetRect() == (tagRECT{10, 10, 50, 50}));
  EXPECT_TRUE(g.GetDisplayRect() == (tagRECT{0, 0, 0, 0})) << "no plot rectangle was set";
}

TEST_F(MvPlotDataPrintTest, TwoColourPrinterDrawsInTheBlackAndWhiteEntriesAndRestoresAfter) {
  page(794, 1123, 2);
  Canvas canvas(200, 200, 0xFFFFFF);
  TestGraph g;
  std::vector<ULONG> c = distinctRecord();
  g.SetColors(c.data());
  // Brings the axes pen and frame brush onto the record too, so the values expected after printing
  // are c[1] to c[4] and c[6] to c[8] throughout.
  g.RestoreColors();
  ColorBuffer* sequence = new ColorBuffer(2, 0, 1, 0);
  sequence->Add(0x0000FF);
  sequence->Add(0x00FF00);
  g.SetColorSequence(sequence);
  g.SetTitleLineHeight(12);
  g.SetSize(0, 0, 150, 150);
  MvName* title = new MvName("Scores", 0);
  title->AddRef();
  g.PrintDraw(canvas.dc, title);
  title->Release();
  ASSERT_EQ(g.seen.size(), 1u);
  const Seen& s = g.seen[0];
  // Entries 10 and 11 of the record are the two-colour pair: lines take 0x0A0A0A and filled areas
  // 0x0B0B0B.
  const ULONG fore = c[9], back = c[10];
  EXPECT_EQ((std::vector<ULONG>{s.border, s.axes, s.tick, s.grid}), (std::vector<ULONG>(4, fore)));
  EXPECT_EQ((std::vector<ULONG>{s.frame, s.interior, s.exterior}), (std::vector<ULONG>(3, back)));
  // Two sequence colours go in, but during printing the graph shows a sequence holding just the
  // foreground. Afterwards the same buffer object must be back, which the pointer comparison below
  // checks.
  EXPECT_EQ(s.sequence, (std::vector<ULONG>{fore}));
  Seen after = g.Now();
  EXPECT_EQ((std::vector<ULONG>{after.border, after.axes, after.tick, after.grid}),
            (std::vector<ULONG>{c[1], c[2], c[3], c[4]}));
  EXPECT_EQ((std::vector<ULONG>{after.frame, after.interior, after.exterior}), (std::vector<ULONG>{c[6], c[7], c[8]}));
  EXPECT_EQ(g.GetColorSequence(), sequence);
  EXPECT_EQ(g.TickLabelFont()->GetColor(), c[0]);
  EXPECT_EQ(g.PointLabelFont()->GetColor(), 0u) << "the point labels go back as well";
  EXPECT_TRUE(g.GetRect() == (tagRECT{0, 0, 150, 150}));
}

TEST_F(MvPlotDataPrintTest, ColourPrinterKeepsTheColours) {
  page(794, 1123, 256);
  Canvas canvas(200, 200, 0xFFFFFF);
  TestGraph g;
  std::vector<ULONG> c = distinctRecord();
  g.SetColors(c.data());
  // An empty rectangle and a null title must still lead to exactly one DrawPlot() call.
  g.SetSize(0, 0, 0, 0);
  g.PrintDraw(canvas.dc, nullptr);
  ASSERT_EQ(g.seen.size(), 1u);
  EXPECT_EQ(g.seen[0].border, c[1]);
}

}  // namespace
