/*
 * Exercises the notes view through verbs, sizes, injected keys and drawing, and checks its edit
 * pane, the stored text and the pixels it paints. A chart opened by the fixture supplies the view
 * and its text object. Drawing goes to canvases in memory, where ink is counted in bands whose
 * places are worked out from measured text sizes. Shrink makes the view read-only, so that it
 * paints text and frame itself; Expand makes it editable again, and then the pane shows the text
 * on screen while pictures and printed pages are still drawn by the view.
 */
#include "qem/views/info_gram_plot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/user/edit_control.h"
#include "platform/user/icon_resource.h"
#include "platform/user/message.h"
#include "platform/user/sys_color.h"
#include "platform/user/window.h"
#include "qem/frame/frame_functions.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/tests/spawn_recorder.h"
#include "qem/views/tests/info_gram_plot_fixture.h"
#include "testing/mv_canvas.h"
#include "testing/scratch_folder.h"

namespace notestest {
namespace {

using InfoGramPlotTest = NotesFixture;

// Where a child window sits in its parent's client area.
RECT placed(HWND child) {
  // Both the window's rectangle and the parent's client origin are in screen coordinates, so their
  // difference is the place inside the parent: a left edge at 111 with the origin at 100 gives 11.
  RECT r{};
  GetWindowRect(child, &r);
  POINT origin{0, 0};
  ClientToScreen(GetParent(child), &origin);
  return RECT{r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

TEST_F(InfoGramPlotTest, TheFirstSizeMakesThePaneLaterOnesMoveItAndTheTextIsTakenOnce) {
  MvChart* chart = openNotes("first");
  ASSERT_NE(notes, nullptr);
  ASSERT_NE(notes->GetPane(), nullptr) << "the chart sized its plot";
  EXPECT_EQ(notes->GetPane()->GetInfoText(), textObject);

  // A second view on the same plot starts without a pane, so the steps the chart has already run
  // for the first view can be watched one by one.
  InfoGramPlot view(chart->GetRootPlot());
  // The chart's view and its pane already hold references, so the checks count from here: one more
  // after InitPlot, and two once the new view has a pane.
  const LONG held = textObject->GetRefCount();
  EXPECT_EQ(answer(&view, "InitPlot"), 1);
  EXPECT_EQ(answer(&view, "InitPlot"), 1);
  EXPECT_EQ(textObject->GetRefCount(), held + 1) << "one reference, taken once";
  EXPECT_EQ(view.GetPane(), nullptr);
  view.SetSize(10, 10, 310, 210, 0);
  ASSERT_NE(view.GetPane(), nullptr);
  HWND pane = view.GetPane()->GetWnd();
  EXPECT_EQ(static_cast<unsigned>(GetWindowLong(pane, GWL_STYLE)), 0x50011044u);
  EXPECT_EQ(GetParent(pane), chart->GetPaneWindow()->GetWindowHandle());
  RECT at = placed(pane);
  // The first size moves just the left and top edges in, from 10 to 11; right and bottom stay at
  // 310 and 210. The later size below is taken as given.
  EXPECT_EQ((std::vector<LONG>{at.left, at.top, at.right, at.bottom}), (std::vector<LONG>{11, 11, 310, 210}))
      << "one pixel inside the rectangle";
  char shown[32] = {};
  GetWindowText(pane, shown, sizeof shown);
  EXPECT_STREQ(shown, "first");

  textObject->Set("second");
  view.SetSize(20, 30, 220, 130, 0);
  at = placed(pane);
  EXPECT_EQ((std::vector<LONG>{at.left, at.top, at.right, at.bottom}), (std::vector<LONG>{20, 30, 220, 130}));
  GetWindowText(pane, shown, sizeof shown);
  EXPECT_STREQ(shown, "second") << "each size hands the pane the text again";
  EXPECT_EQ(textObject->GetRefCount(), held + 2) << "the view's and its pane's";
}

TEST_F(InfoGramPlotTest, TypingStoresTheWholeTextAfterEachKeyAndMarksTheWorkspaceChanged) {
  openNotes("");
  ASSERT_NE(edit(), 0);
  // The flag is cleared first, so finding it set afterwards shows that the typing did it.
  qemDataChangedSet(false);
  typeKey(edit(), 'A', "a");
  EXPECT_EQ(stored(), "a");
  EXPECT_TRUE(qemDataChanged()) << "the chart pane heard of the change";
  typeKey(edit(), 'B', "b");
  EXPECT_EQ(stored(), "ab");

  // Longer than the old 32767-character bound: nothing is cut.
  const std::string big(40000, 'x');
  // Set changes the text object alone. The size that follows hands the text to the pane; without
  // it the next key would store the pane's old text over the long one.
  textObject->Set(big.c_str());
  notes->SetSize(0, 0, 300, 200, 0);
  SendMessage(edit(), EM_SETSEL, 0, 0);
  typeKey(edit(), 'Z', "z");
  EXPECT_EQ(stored().size(), big.size() + 1);
  EXPECT_EQ(stored(), "z" + big);
}

TEST_F(InfoGramPlotTest, ClipboardVerbsWorkThroughThePaneAndAnswerZeroWithoutOne) {
  openNotes("abcdef");
  ASSERT_NE(edit(), 0);
  // The selection's end is not included, so 1 to 3 takes "bc" and, further down, 3 to 5 takes
  // "de".
  SendMessage(edit(), EM_SETSEL, 1, 3);
  EXPECT_EQ(answer(notes, "EditCopy"), 1);
  EXPECT_EQ(clipboardText(), "bc");
  EXPECT_EQ(stored(), "abcdef");
  SendMessage(edit(), EM_SETSEL, 3, 5);
  EXPECT_EQ(answer(notes, "EditCut"), 1);
  EXPECT_EQ(clipboardText(), "de");
  EXPECT_EQ(stored(), "abcf") << "a cut is stored at once";
  putOnClipboard("XY");
  SendMessage(edit(), EM_SETSEL, 0, 0);
  EXPECT_EQ(answer(notes, "EditPaste"), 1);
  EXPECT_EQ(stored(), "XYabcf");

  // A view without a plot has no pane. It must still answer the number 0, as the helper would give
  // -1 for no number.
  InfoGramPlot bare(nullptr);
  for (const char* verb : {"EditCopy", "EditCut", "EditPaste"}) EXPECT_EQ(answer(&bare, verb), 0) << verb;
}

TEST_F(InfoGramPlotTest, SizesPagesAndTheHandedBackToolAnswerAsTheViewSays) {
  MvChart* chart = openNotes("kept");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(notes->VerbNames()->Size(), 114u);
  EXPECT_EQ(notes->TranslateVerb("TextTool"), 113u);
  EXPECT_EQ(answer(notes, "GetBestSize"), 100);
  EXPECT_EQ(answer(notes, "GetDisplaySize"), 100);
  EXPECT_EQ(answer(notes, "CanDataScale"), 0);
  auto* info = new ViewVerbInfo;
  info->AddRef();
  // -1 means that the verb answers no number; its result comes back in the record, here as the
  // page count and below as the rectangle.
  EXPECT_EQ(answer(notes, "GetPrintPages", info), -1);
  EXPECT_EQ(info->GetNumPages(), 999u);
  EXPECT_EQ(answer(notes, "GetPrintSize", info), -1);
  const _IRC r = chart->GetRootPlot()->GetRect();
  EXPECT_EQ((std::vector<int32_t>{info->RefRect().left, info->RefRect().top, info->RefRect().right, info->RefRect().bottom}),
            (std::vector<int32_t>{r.left, r.top, r.right, r.bottom}));
  info->Release();
  EXPECT_EQ(answer(notes, "TextTool"), 0) << "handed back; the base answers 0";
  EXPECT_EQ(stored(), "kept");
  EXPECT_FALSE(notes->IsReadOnly());
  // The record for view class 5 is accepted, while another class and null are refused.
  ViewInfo* shown = new ViewInfo(5), *other = new ViewInfo(2);
  shown->AddRef();
  other->AddRef();
  EXPECT_TRUE(notes->CanShowData(shown));
  EXPECT_FALSE(notes->CanShowData(other));
  EXPECT_FALSE(notes->CanShowData(nullptr));
  shown->Release();
  other->Release();
}

// Pixels of the window colour and of anything else in a band of the canvas.
int inked(const testkit::Canvas& c, int left, int top, int right, int bottom) {
  // Whatever is not the window colour counts as ink, so an untouched canvas of another colour
  // counts in full. A clean band therefore also shows that the view filled its background. The
  // right and bottom limits are not included.
  const COLORREF paper = GetSysColor(COLOR_WINDOW);
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) n += c.at(x, y) != paper;
  return n;
}

TEST_F(InfoGramPlotTest, ReadOnlyTheViewPaintsTheLinesAndItsFrameEditableOnlyIntoAPicture) {
  MvChart* chart = openNotes("ab\tcd");
  ASSERT_NE(notes, nullptr);
  notes->SetSize(20, 20, 420, 220, 0);
  // The frame is looked for on the plot's rectangle, so the new size must have reached the plot.
  ASSERT_EQ(chart->GetRootPlot()->GetRect().right, 420);
  const COLORREF ground = 0x123456;
  testkit::MvCanvas canvas(500, 300, ground);
  const SIZE b = measured(canvas.hdc(), "b"), a = measured(canvas.hdc(), "A"), ab = measured(canvas.hdc(), "ab"),
             cd = measured(canvas.hdc(), "cd");
  answer(notes, "Shrink");
  EXPECT_TRUE(notes->IsReadOnly());
  notes->Draw(&canvas.dc);
  // The text starts 5 pixels inside the corner at 20, and the part after the tab 25 widths of "b"
  // further on: with "b" 6 wide that is 25 + 150 = 175.
  const int x = 25, y = 25, second = x + 25 * b.cx;
  EXPECT_GT(inked(canvas, x, y, x + ab.cx, y + a.cy), 0) << "ab";
  // A pixel is left free at both ends, so the neighbouring letters' edges don't count.
  EXPECT_EQ(inked(canvas, x + ab.cx + 1, y, second - 1, y + a.cy), 0) << "the tab's gap";
  EXPECT_GT(inked(canvas, second, y, second + cd.cx, y + a.cy), 0) << "cd";
  EXPECT_EQ(inked(canvas, second + cd.cx + 1, y, 419, y + a.cy), 0);
  EXPECT_EQ(inked(canvas, 21, y + a.cy + 1, 419, 219), 0) << "one line";
  // Four corners and one point on each side. The frame lies on 420 and 220 themselves, and the
  // pixels just outside, at 19 and 421, keep the canvas colour.
  for (POINT p : std::vector<POINT>{{20, 20}, {420, 20}, {420, 220}, {20, 220}, {200, 20}, {420, 100}, {200, 220},
                                    {20, 100}})
    EXPECT_EQ(canvas.at(p.x, p.y), 0u) << "frame at " << p.x << "," << p.y;
  EXPECT_EQ(canvas.at(19, 100), ground);
  EXPECT_EQ(canvas.at(421, 100), ground);

  answer(notes, "Expand");
  EXPECT_FALSE(notes->IsReadOnly());
  EXPECT_TRUE(IsWindowVisible(edit()));
  testkit::MvCanvas screen(500, 300, ground);
  notes->Draw(&screen.dc);
  EXPECT_TRUE(screen.inked(ground).empty()) << "the pane shows the text";
  testkit::MvCanvas picture(500, 300, ground);
  // The metafile type marks the DC as a picture. The pane's window isn't part of one, so the view
  // has to paint the text even while editable.
  picture.dc.SetType(DC_METAFILE);
  notes->Draw(&picture.dc);
  EXPECT_GT(inked(picture, second, y, second + cd.cx, y + a.cy), 0) << "a picture copy holds the text";
  EXPECT_EQ(picture.at(20, 100), GetSysColor(COLOR_WINDOW)) << "and no frame";
}

// Lines "X" but for line 1, which is empty: its band on the page stays clean.
std::string linesOfX(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += (i ? "\n" : "") + std::string(i == 1 ? "" : "X");
  return text;
}

struct Page {
  MvMorePages more;
  std::vector<bool> bands;  // ink in each line's band from the top margin
};

// Prints one page onto a fresh canvas and reports the DC's mark for more pages and which line
// bands hold ink. A nonzero clipLeft moves the left edge of the clip box, and the left margin is
// counted from there.
Page printPage(InfoGramPlot* view, ULONG page, int clipLeft, int margin, int bands) {
  testkit::MvCanvas canvas(794, 1123, 0xFFFFFF);
  if (clipLeft) IntersectClipRect(canvas.hdc(), clipLeft, 0, 794, 1123);
  const int lh = measured(canvas.hdc(), "A").cy, left = clipLeft + margin;
  auto* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(&canvas.dc);
  info->SetPage(page);
  view->DoVerb("PrintDraw", info);
  info->Release();
  Page out{canvas.dc.GetMorePages(), {}};
  for (int k = 0; k < bands; ++k) out.bands.push_back(inked(canvas, left, margin + k * lh, 794, margin + (k + 1) * lh) > 0);
  return out;
}

TEST_F(InfoGramPlotTest, AnEditablePrintRunsFromTheFirstLineAndEndsOnThePageOfTheLast) {
  openNotes("");
  ASSERT_NE(notes, nullptr);
  testkit::MvCanvas probe(10, 10);
  const int n = 1123 / measured(probe.hdc(), "A").cy - 5;
  // No size follows, so the pages must show the text object's present text and not what the pane
  // was last handed.
  textObject->Set(linesOfX(2 * static_cast<size_t>(n) + 3).c_str());
  Page one = printPage(notes, 1, 0, 40, 3);
  EXPECT_EQ(one.bands, (std::vector<bool>{true, false, true})) << "the first line opens page 1";
  EXPECT_EQ(one.more, MORE_PAGES);
  EXPECT_EQ(printPage(notes, 2, 0, 40, 1).more, MORE_PAGES);
  // Two full pages take 2n lines, which leaves three for page 3, so its fourth band is blank.
  Page three = printPage(notes, 3, 0, 40, 4);
  EXPECT_EQ(three.bands, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(three.more, NO_MORE_PAGES);

  textObject->Set(linesOfX(2 * static_cast<size_t>(n)).c_str());
  // Page 2 holds lines n to 2n - 1. Its last line is in band n - 1, and band n must be empty.
  Page last = printPage(notes, 2, 0, 40, static_cast<int>(n) + 1);
  EXPECT_EQ(last.more, NO_MORE_PAGES) << "2n lines fill two pages exactly";
  EXPECT_TRUE(last.bands[static_cast<size_t>(n) - 1]);
  EXPECT_FALSE(last.bands[static_cast<size_t>(n)]);

  // A clip box away from the page's corner gets the small margin.
  Page inset = printPage(notes, 1, 40, 5, 1);
  EXPECT_EQ(inset.bands, (std::vector<bool>{true}));
}

TEST_F(InfoGramPlotTest, AReadOnlyPrintShowsPageOneFromTheFirstVisibleLineInAFrame) {
  openNotes("\n\nX\nX");
  ASSERT_NE(notes, nullptr);
  // Scrolls past the two empty lines while the notes are still editable, so both lines with an X
  // come first in what is visible.
  SendMessage(edit(), EM_LINESCROLL, 0, 2);
  ASSERT_EQ(notes->GetPane()->GetFirstVisibleLine(), 2);
  answer(notes, "Shrink");
  testkit::MvCanvas canvas(794, 1123, 0xFFFFFF);
  const int lh = measured(canvas.hdc(), "A").cy;
  auto* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(&canvas.dc);
  // Page 3 is asked for on purpose: read-only notes print the same single page whatever the
  // number.
  info->SetPage(3);
  notes->DoVerb("PrintDraw", info);
  info->Release();
  EXPECT_GT(inked(canvas, 40, 40, 794, 40 + lh), 0) << "the first visible line, on page 1";
  EXPECT_GT(inked(canvas, 40, 40 + lh, 794, 40 + 2 * lh), 0);
  // The band stops at 700 and 1000 to stay clear of the frame near the page's edges.
  EXPECT_EQ(inked(canvas, 40, 40 + 2 * lh, 700, 1000), 0);
  // The frame runs one pixel inside the canvas: 1 at the left and top, 793 and 1122 at the right
  // and bottom.
  for (POINT p : std::vector<POINT>{{1, 1}, {400, 1}, {793, 600}, {400, 1122}, {1, 600}})
    EXPECT_EQ(canvas.at(p.x, p.y), 0u) << "frame at " << p.x << "," << p.y;
  EXPECT_EQ(canvas.at(0, 600), 0xFFFFFFu);
  EXPECT_EQ(canvas.dc.GetMorePages(), MORE_PAGES_UNSET) << "a read-only print says nothing of more pages";
}

TEST_F(InfoGramPlotTest, ReloadPrefsTakesTheNotesFontIntoTheViewAndThePane) {
  openNotes("font");
  ASSERT_NE(edit(), 0);
  EXPECT_EQ(notes->GetNotesFont().GetLogFont().lfHeight, -11);
  // The font handle is kept to compare with the one after the reload; a different handle shows
  // that the pane was given another font.
  const LRESULT shown = SendMessage(edit(), WM_GETFONT, 0, 0);
  ASSERT_TRUE(qemUserPrefFontSet("Notes", "Notes Text", "0, 0, 0, -20, 0, 0, 0, 700, 0, 0, 0, 0, 3, 2, 1, 34, Arial"));
  EXPECT_EQ(answer(notes, "ReloadPrefs"), -1);
  EXPECT_EQ(notes->GetNotesFont().GetLogFont().lfHeight, -20);
  EXPECT_EQ(notes->GetNotesFont().GetLogFont().lfWeight, 700);
  EXPECT_NE(SendMessage(edit(), WM_GETFONT, 0, 0), shown) << "the pane shows the new font";
}

TEST_F(InfoGramPlotTest, TheSamplePictureWritesTheSentenceAndItsIndentedAttribution) {
  testkit::MvCanvas canvas(400, 60, 0x123456);
  // The sample is drawn into the DC's extent, and the view behind it has no plot to take a
  // rectangle from.
  canvas.dc.SetExtent(RECT{0, 0, 400, 60});
  InfoGramPlot prototype(nullptr);
  prototype.ShowOptionPlot(canvas.dc);
  const int cw = measured(canvas.hdc(), "b").cx, lh = measured(canvas.hdc(), "A").cy;
  // The second line starts after the one-pixel border, one character of margin and six spaces:
  // with a character 6 wide and a space 3, at 1 + 6 + 18 = 25.
  const int indent = 1 + cw + measured(canvas.hdc(), "      ").cx;
  EXPECT_EQ(canvas.at(0, 30), 0x123456u) << "one pixel is left round the picture";
  EXPECT_EQ(inked(canvas, 1, 1, 1 + cw, 1 + 2 * lh), 0) << "one character's width of margin";
  EXPECT_GT(inked(canvas, 1 + cw, 1, 1 + cw + 2 * cw, 1 + lh), 0) << "the sentence";
  EXPECT_EQ(inked(canvas, 1, 1 + lh, indent - 1, 1 + 2 * lh), 0) << "six spaces";
  EXPECT_GT(inked(canvas, indent, 1 + lh, 399, 1 + 2 * lh), 0) << "the attribution";
}

TEST_F(InfoGramPlotTest, LinePartsLongerThan255CharactersPrintWhole) {
  const std::string part(300, 'x');
  openNotes(part + "\t" + part);
  ASSERT_NE(notes, nullptr);
  testkit::MvCanvas canvas(8000, 1123, 0xFFFFFF);
  const int cw = measured(canvas.hdc(), "A").cx, lh = measured(canvas.hdc(), "A").cy;
  // Where a part cut at 255 characters would end. Ink between this width and the full one shows
  // that the rest was printed.
  const int kept = measured(canvas.hdc(), std::string(255, 'x').c_str()).cx;
  const int whole = measured(canvas.hdc(), part.c_str()).cx;
  auto* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(&canvas.dc);
  info->SetPage(1);
  notes->DoVerb("PrintDraw", info);
  info->Release();
  const int second = 40 + 25 * cw;
  // These keep the checks meaningful: the band between the two widths isn't empty, and the end of
  // the second part still lies on the canvas.
  ASSERT_GT(whole, kept + 20);
  ASSERT_LT(second + whole + 20, 8000);
  // The first part runs on under the second, so only the second part's end tells.
  EXPECT_GT(inked(canvas, second + kept + 2, 40, second + whole - 2, 40 + lh), 0) << "past 255 characters";
  EXPECT_EQ(inked(canvas, second + whole + 2, 40, 8000, 40 + lh), 0) << "and no further";
}

TEST_F(InfoGramPlotTest, HelpOpensTheGuideInTheReader) {
  testkit::ScratchFolder home("notes-help");
  // The reader is just a file that exists under the name set below; the recorder notes the start
  // with its arguments.
  std::ofstream(home.File("reader")) << "#";
  ASSERT_TRUE(SetBrowserPath(home.Path().string().c_str()));
  ASSERT_TRUE(SetBrowserName("reader"));
  qemSlvHomeDirPathSet(home.Path().string().c_str());
  qemtest::SpawnRecorder recorder;
  openNotes("help");
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(answer(notes, "Help"), -1);
  ASSERT_EQ(qemtest::SpawnRecorder::started().size(), 1u);
  const std::vector<std::string>& argv = qemtest::SpawnRecorder::started()[0].argv;
  ASSERT_EQ(argv.size(), 2u);
  EXPECT_EQ(argv[0], home.File("reader"));
  // The folder before this differs from run to run, so just the end of the path is compared.
  const std::string guide = "/HELP/Solvarine.pdf";
  EXPECT_EQ(argv[1].substr(argv[1].size() - guide.size()), guide);
}

// Minimised, the view paints its icon at (2, 2) where it would paint the text, and nothing when
// the pane shows the text.
TEST_F(InfoGramPlotTest, AMinimisedWindowGetsTheIconWhereTheTextWouldBe) {
  MvChart* chart = openNotes("iconic");
  ASSERT_NE(notes, nullptr);
  notes->SetSize(20, 20, 220, 120, 0);
  HWND window = host().GetFrame()->GetHandle();
  HICON icon = notes->LoadIcon("NOTES_ICON_REGULAR");
  ASSERT_NE(icon, 0u);
  // The icon drawn alone is the pattern that the view's own drawing is compared with, pixel by
  // pixel. The icon itself can be destroyed right after.
  testkit::MvCanvas iconOnly(300, 200, 0x123456);
  DrawIcon(iconOnly.hdc(), 2, 2, icon);
  DestroyIcon(icon);
  ShowWindow(window, SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(window));
  struct Case {
    bool readOnly;
    bool picture;
    bool icon;
  };
  // Read-only on screen and editable into a picture are the cases where the view would paint text,
  // so both get the icon. Editable on screen leaves the canvas untouched.
  for (const Case& c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
    answer(notes, c.readOnly ? "Shrink" : "Expand");
    testkit::MvCanvas drawn(300, 200, 0x123456);
    MvDC on;
    // The DC is tied to the minimised frame window but draws on the canvas, so the view meets a
    // minimised window while the pixels stay readable.
    on.Set(window, drawn.hdc(), 0);
    if (c.picture) on.SetType(DC_METAFILE);
    notes->Draw(&on);
    for (int y = 2; y < 2 + kIconSide; ++y)
      for (int x = 2; x < 2 + kIconSide; ++x)
        ASSERT_EQ(drawn.at(x, y), c.icon ? iconOnly.at(x, y) : 0x123456u) << x << "," << y << " " << c.readOnly;
    // The middle of the 20 to 220 by 20 to 120 rectangle, well away from the icon.
    EXPECT_EQ(drawn.at(120, 70), 0x123456u) << "no text painted";
  }
  ShowWindow(window, SW_SHOWNORMAL);
  (void)chart;
}

TEST_F(InfoGramPlotTest, APreviewRedrawsThePlot) {
  MvChart* chart = openNotes("preview");
  ASSERT_NE(notes, nullptr);
  notes->SetSize(20, 30, 220, 130, 0);
  HWND pane = chart->GetPaneWindow()->GetWindowHandle();
  // Pending paints are run first, so the area found after the preview can only come from the
  // preview. It must be exactly the rectangle set above.
  UpdateWindow(pane);
  RECT dirty{};
  ASSERT_FALSE(GetUpdateRect(pane, &dirty, FALSE));
  EXPECT_EQ(answer(notes, "PrintPreview"), -1);
  ASSERT_TRUE(GetUpdateRect(pane, &dirty, FALSE));
  EXPECT_EQ((std::vector<LONG>{dirty.left, dirty.top, dirty.right, dirty.bottom}), (std::vector<LONG>{20, 30, 220, 130}));
}

TEST_F(InfoGramPlotTest, WithoutADataObjectThereIsNoTextAndNothingBreaks) {
  INT h = qemOpenPlotDatum(descriptor(8, 5, kNoHandle, "Empty")->GetHandle());
  pump();
  ASSERT_GE(h, 0);
  notes = dynamic_cast<InfoGramPlot*>(charts()->GetChart(h)->GetRootPlot()->GetViewObjectPtrForThisPlot());
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(answer(notes, "InitPlot"), 1);
  EXPECT_EQ(notes->GetText(), nullptr);
  ASSERT_NE(edit(), 0);
  // The question mark shows that the call really wrote an empty text and didn't just leave the
  // buffer alone.
  char shown[8] = {'?', 0};
  GetWindowText(edit(), shown, sizeof shown);
  EXPECT_STREQ(shown, "");
  typeKey(edit(), 'A', "a");
  EXPECT_EQ(notes->GetText(), nullptr) << "typing into no text stores nothing";
  // Read-only, the view has to paint and print the text itself, so both paths meet the null text.
  answer(notes, "Shrink");
  testkit::MvCanvas canvas(300, 300);
  notes->Draw(&canvas.dc);
  auto* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(&canvas.dc);
  notes->DoVerb("PrintDraw", info);
  info->Release();
  EXPECT_EQ(notes->GetText(), nullptr);
}

}  // namespace
}  // namespace notestest
