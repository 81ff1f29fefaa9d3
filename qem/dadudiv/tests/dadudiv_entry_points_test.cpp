/*
 * Opens the plot's shared library at run time, binds its functions by name into a table and drives
 * them as a view would. A test takes a context from made(), gives it the fixture's plot and data,
 * sends it commands and draws on a canvas, then compares pixels, rectangles or values in the
 * settings record. That record, reached through view, belongs to the fixture and not to a context,
 * so it outlives the contexts that write to it. Contexts must be destroyed while the library is
 * still loaded, because the table points into its code.
 */
#include "qem/views/dadudiv_entry_points.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "grafon/printing/mv_printer.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/printer.h"
#include "qem/dadudiv/tests/cloud_fixture.h"

namespace {

using Canvas = testkit::MvCanvas;
using cloudtest::kSide;

// The library as the view loads it: its file, each entry bound by name through the table.
class DadudivEntryPointsTest : public cloudtest::CloudFixture {
 protected:
  // RTLD_NOW resolves the library's undefined functions at once, so a missing one fails here and
  // not in the middle of a test. RTLD_LOCAL keeps its symbols out of the global scope. If loading
  // fails, the assertion returns before binding and bound stays false.
  void SetUp() override {
    CloudFixture::SetUp();
    library = dlopen(DADUDIV_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    bound = DadudivBindEntryPoints(shw, [this](const char* name) { return dlsym(library, name); });
  }
  // The contexts go before dlclose, since SHWDestroy is code inside the library. After a failed
  // load the list is empty and the handle null, so both steps do nothing.
  void TearDown() override {
    for (DadudivContext* c : contexts) {
      shw.SHWDestroy(c);
      delete c;
    }
    if (library) dlclose(library);
    CloudFixture::TearDown();
  }
  // The context enters the list before anything else can fail, so TearDown frees it even when an
  // assertion ends the test early.
  DadudivContext* made() {
    auto* c = new DadudivContext;
    contexts.push_back(c);
    shw.SHWInit(c);
    shw.SHWSetSize(c, 0, 0, kSide, kSide);
    shw.SHWSetColorSequence(c, colours({0x0000C0, 0x00C000, 0xC00000, 0x008080, 0x800080}));
    return c;
  }
  // Taking the context off the list keeps TearDown from deleting it a second time. It must come
  // from made() and still be listed, as erasing the end iterator is undefined.
  void destroy(DadudivContext* c) {
    shw.SHWDestroy(c);
    contexts.erase(std::find(contexts.begin(), contexts.end(), c));
    delete c;
  }
  // The drawing's pixels; a drawing of the background alone is no drawing.
  static std::vector<COLORREF> pixels(const Canvas& canvas) {
    std::vector<COLORREF> out;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) out.push_back(canvas.at(x, y));
    // Two canvases left blank would compare equal, so more than 50 pixels must differ from the
    // white background before a comparison counts.
    EXPECT_GT(std::count_if(out.begin(), out.end(), [](COLORREF c) { return c != cloudtest::kWhite; }), 50);
    return out;
  }
  // The five points lie without symmetry, so a turn changes the picture, and there is one for each
  // colour that made() supplies.
  void loadSkewed() {
    load({{-1, -1, 0.5}, {1, 0.5, -1}, {0.2, 1, 1}, {-0.5, 0.3, -0.7}, {0.9, -0.9, 0.1}});
    view->PtLabelTypeSpnr_Set(0);
  }

  void* library = nullptr;
  DadudivEntryPoints shw;
  bool bound = false;
  std::vector<DadudivContext*> contexts;
};

TEST_F(DadudivEntryPointsTest, EveryEntryOfTheTableIsExportedAndTheRendererItselfIsNot) {
  EXPECT_TRUE(bound);
  // Looking up each name again tells which entry is missing, where bound gives one answer for the
  // whole table.
  for (const char* name : kDadudivEntryNames) EXPECT_NE(dlsym(library, name), nullptr) << name;
  // This is the mangled name of SpinCloud::Step(). A null answer shows that the class behind the
  // entries cannot be reached from outside the library.
  EXPECT_EQ(dlsym(library, "_ZN9SpinCloud4StepEv"), nullptr);
}

// The rotation lives in the settings record: a new renderer over the same record draws the same.
TEST_F(DadudivEntryPointsTest, ASwitchAwayAndBackShowsTheSamePixels) {
  ASSERT_TRUE(bound);
  loadSkewed();
  DadudivContext* first = made();
  shw.SHWSetPlotData(first, plot, data);
  // The turns are about different axes, so keeping just the last one would not reproduce the
  // picture.
  shw.SHWCommandMove(first, 0, 1, 0, 0.6f, nullptr);
  shw.SHWCommandMove(first, 1, 0, 1, 0.9f, nullptr);
  Canvas before(kSide, kSide, 0);
  shw.SHWDraw(first, &before.dc);
  // The first context is gone before the second exists, so the second can get the turns from
  // nothing that the first one owned.
  destroy(first);

  DadudivContext* second = made();
  shw.SHWSetPlotData(second, plot, data);
  Canvas after(kSide, kSide, 0);
  shw.SHWDraw(second, &after.dc);
  EXPECT_EQ(pixels(after), pixels(before));

  // A zero rotation vector is no turn at all. The drawing must now differ, or the equality above
  // would also hold for a renderer that ignores rotation.
  view->RotsSpnr_Set(RPOINT{0, 0, 0});
  DadudivContext* fresh = made();
  shw.SHWSetPlotData(fresh, plot, data);
  Canvas unturned(kSide, kSide, 0);
  shw.SHWDraw(fresh, &unturned.dc);
  EXPECT_NE(pixels(unturned), pixels(before)) << "the turns show";
}

TEST_F(DadudivEntryPointsTest, LabelTypesAndBlankingAreStoredInTheSettingsRecord) {
  ASSERT_TRUE(bound);
  loadSkewed();
  DadudivContext* c = made();
  shw.SHWSetPlotData(c, plot, data);
  shw.SHWChangePtLabelType(c, nullptr, 5, view);
  EXPECT_EQ(view->PtLabelTypeSpnr(), 5u);
  // The view's "NoPtLabel" hides the class labels as type 2.
  shw.SHWChangePtLabelType(c, nullptr, 2, view);
  EXPECT_EQ(view->PtLabelTypeSpnr(), 2u);
  // Starting from the hidden type 2, toggling goes to 5, back to 2 and to 5 again.
  std::vector<ULONG> toggled;
  for (int i = 0; i < 3; ++i) {
    shw.SHWTogglePtLabelType(c, nullptr, view);
    toggled.push_back(view->PtLabelTypeSpnr());
  }
  EXPECT_EQ(toggled, (std::vector<ULONG>{5, 2, 5}));

  // The state before the first call is kept as well, so the list shows the full round: 0, 2, 1 and
  // back to 0.
  std::vector<ULONG> blanking{view->PtBlankingStateSpnr()};
  for (int i = 0; i < 3; ++i) {
    shw.SHWBlankPoints(c, nullptr, view);
    blanking.push_back(view->PtBlankingStateSpnr());
  }
  EXPECT_EQ(blanking, (std::vector<ULONG>{0, 2, 1, 0}));
}

TEST_F(DadudivEntryPointsTest, GettersEchoTheirSettersAndScalingIsWrittenBack) {
  ASSERT_TRUE(bound);
  DadudivContext* c = made();
  for (int v : {2, 1}) {
    shw.SHWSetAxisLabelType(c, v);
    EXPECT_EQ(shw.SHWGetAxisLabelType(c), v);
  }
  for (int v : {1, 0}) {
    shw.SHWSetScalingType(c, v);
    EXPECT_EQ(shw.SHWGetScalingType(c), v);
    shw.SHWSetScalingPoints(c, v);
    EXPECT_EQ(shw.SHWGetScalingPoints(c), v);
  }
  // The loop above left both settings at 0, so they are raised to 1 for the write into the record
  // to be told from what the loop left.
  shw.SHWSetScalingType(c, 1);
  shw.SHWSetScalingPoints(c, 1);
  shw.SHWScaleData(c, view);
  EXPECT_EQ(view->ScalingTypeSpnr(), 1u);
  EXPECT_EQ(view->ScalingPointsSpnr(), 1u);
  EXPECT_EQ(shw.SHWIsShown(c), 0) << "no data";
  // The answer steps up where the smaller side reaches 2, 50 and 150: 49 x 300 gives 1, 50 x 99
  // gives 2. The rectangle starts at (10, 20), so taking its right edge for the width would turn
  // 49 into 59 and give 2.
  struct Size {
    int w, h;
    uint32_t best;
  } sizes[] = {{1, 300, 0}, {2, 2, 1}, {49, 300, 1}, {50, 99, 2}, {120, 120, 2}, {149, 400, 2}, {150, 150, 3}};
  for (const Size& s : sizes)
    EXPECT_EQ(shw.SHWGetBestSize(c, 10, 20, 10 + s.w, 20 + s.h), s.best) << s.w << " x " << s.h;
  DadudivContext empty{};
  EXPECT_EQ(shw.SHWGetScalingType(&empty), 0) << "a context without a renderer answers 0";
}

// The page-shaped print rectangle with its title band, as the 2-D plots print.
TEST_F(DadudivEntryPointsTest, ThePrintSizeIsThePageShapedRectangleAndComesBack) {
  ASSERT_TRUE(bound);
  // The library state is shared by the whole process, so the printer found here is put back at the
  // end.
  MvPrinter* kept = qemLibraryState().printer;
  auto* printer = new MvPrinter;
  printer->AddRef();
  qemLibraryState().printer = printer;
  // The second case changes just the page's orientation and the third just the drawing rectangle,
  // so both are shown to shape the result.
  struct Case {
    tagRECT rect;
    int w, h;
    _IRC expected;
  } cases[] = {
      {{0, 0, 400, 300}, 794, 1123, {-20, -20, 420, 420}},
      {{0, 0, 400, 300}, 1123, 794, {-16, -16, 352, 352}},
      {{0, 0, 200, 400}, 794, 1123, {-15, -15, 323, 323}},
  };
  DadudivContext* c = made();
  for (const Case& k : cases) {
    platform::PagePrinter page;
    page.width = k.w, page.height = k.h, page.colours = 256;
    platform::SetPagePrinter(page);
    shw.SHWSetSize(c, k.rect.left, k.rect.top, k.rect.right, k.rect.bottom);
    _IRC r = shw.SHWSetPrintSize(c);
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{k.expected.left, k.expected.top, k.expected.right, k.expected.bottom}));
    // The print rectangle becomes the current size, as it would during printing. The restore must
    // then bring back the size that SHWSetPrintSize found, not this one.
    shw.SHWSetSize(c, r.left, r.top, r.right, r.bottom);
    shw.SHWRestorePrintSize(c);
    _IRC back = shw.SHWGetCopyRect(c);
    EXPECT_EQ((std::vector<int>{back.left, back.top, back.right, back.bottom}),
              (std::vector<int>{k.rect.left, k.rect.top, k.rect.right, k.rect.bottom}));
  }
  platform::SetPagePrinter(platform::PagePrinter{});
  qemLibraryState().printer = kept;
  printer->Release();
}

TEST_F(DadudivEntryPointsTest, AFrameRecordedAsAPictureReplaysToTheSamePixels) {
  ASSERT_TRUE(bound);
  loadSkewed();
  DadudivContext* c = made();
  shw.SHWSetYNamesLinkageProperty(c, 1);
  shw.SHWSetPlotData(c, plot, data);
  shw.SHWCommandMove(c, 1, 2, 0, 0.8f, nullptr);
  Canvas direct(kSide, kSide, 0);
  shw.SHWDraw(c, &direct.dc);
  // One point selected, so that a filled symbol is recorded too.
  MvPointerEvent down, up;
  // After the switch to selecting, press and release span a box from the top left corner to the
  // middle of the right edge.
  shw.SHWSlctPoints(c);
  down.kind = 0, down.x = 0, down.y = 0, down.dc.Set(0, direct.hdc(), 0);
  up.kind = 1, up.x = kSide - 1, up.y = kSide / 2, up.dc.Set(0, direct.hdc(), 0);
  EXPECT_EQ(shw.SHWLButtonDown(c, &down), 1);
  EXPECT_EQ(shw.SHWLButtonUp(c, &up), 1);
  down.dc.Clear(), up.dc.Clear();
  // The direct canvas is drawn again after the selection, so it shows the same state that is
  // recorded below.
  shw.SHWDraw(c, &direct.dc);

  // The frame in hundredths of a millimetre of the screen, as the views' copies record it.
  HDC reference = GetDC(0);
  double mmX = GetDeviceCaps(reference, HORZSIZE), mmY = GetDeviceCaps(reference, VERTSIZE);
  double pxX = GetDeviceCaps(reference, HORZRES), pxY = GetDeviceCaps(reference, VERTRES);
  // On a screen 1920 pixels and 480 mm wide, a side of 200 pixels gives 200 / 1920 * 480 * 100 =
  // 5000, that is 50 mm.
  tagRECT frame{0, 0, static_cast<LONG>(kSide / pxX * mmX * 100), static_cast<LONG>(kSide / pxY * mmY * 100)};
  HDC recorder = CreateEnhMetaFileA(reference, nullptr, &frame, nullptr);
  ASSERT_NE(recorder, 0u);
  MvDC dc;
  dc.Set(0, recorder, 0);
  dc.SetType(DC_METAFILE);
  shw.SHWDraw(c, &dc);
  // Closing ends the recording and yields the handle that can be played. The reference context is
  // released after that, as the recorder was made from it.
  HENHMETAFILE emf = CloseEnhMetaFile(recorder);
  ReleaseDC(0, reference);
  Canvas replayed(kSide, kSide, 0);
  RECT all{0, 0, kSide, kSide};
  PlayEnhMetaFile(replayed.hdc(), emf, &all);
  DeleteEnhMetaFile(emf);
  EXPECT_EQ(pixels(replayed), pixels(direct));
}

}  // namespace
