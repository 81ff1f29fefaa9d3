/*
 * Runs notes charts end to end, once through a printer and once inside an array plot driven by
 * injected mouse and keyboard input. Both fixtures build on NotesFixture, whose notes view appends
 * a record to printed at a PrintDraw that carries a DC, so a print can be judged by the pages left
 * in that vector. The print fixture lends its own printer to the library state, and the array
 * fixture shows and sizes the host windows so that screen points hit the cells. TearDown puts back
 * the library's printer, the dialog user and the Shift key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grafon/printing/mv_printer.h"
#include "platform/gdi/printer.h"
#include "platform/user/edit_control.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "qem/views/tests/info_gram_plot_fixture.h"

namespace notestest {
namespace {

// Lines "X", as many as asked.
std::string lines(size_t count) {
  // The newline goes before each line but the first, so the text has no empty last line that could
  // count towards a page: three lines give "X\nX\nX".
  std::string text;
  for (size_t i = 0; i < count; ++i) text += i ? "\nX" : "X";
  return text;
}

// Answers the print dialog in place of a person: it leaves the settings as given and accepts.
bool printEverything(TPrintData&) { return true; }

// The chart prints on the page printer (A4 at 96 an inch) through the library's printer.
class InfoGramPlotChartTest : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    platform::SetPagePrinter(platform::PagePrinter{});
    // The former pointer is kept because the library outlives this fixture, while the printer it
    // is now given is a member that dies with it.
    kept = qemLibraryState().printer;
    qemLibraryState().printer = &printer;
    TPrinter::SetDialogUser(printEverything);
  }
  void TearDown() override {
    TPrinter::SetDialogUser(nullptr);
    NotesFixture::TearDown();
    qemLibraryState().printer = kept;
  }
  std::vector<ULONG> print() {
    // Records of an earlier print are dropped first, so the answer holds just this print's pages,
    // in the order they were drawn.
    printed.clear();
    notes->DoVerb("Print", nullptr);
    std::vector<ULONG> pages;
    for (const Printed& p : printed) pages.push_back(p.page);
    return pages;
  }
  MvPrinter printer;
  MvPrinter* kept = nullptr;
};

TEST_F(InfoGramPlotChartTest, TheChartPrintsThePagesTheTextFillsAndNoBlankOneAfter) {
  MvChart* chart = openNotes("X");
  ASSERT_NE(notes, nullptr);
  qemSetActiveChart(chart);
  // One line is printed first because the page box and line height needed for n come out of that
  // record.
  ASSERT_EQ(print(), (std::vector<ULONG>{1})) << "a line of text is one page";
  const Printed page = printed.front();
  EXPECT_EQ(page.more, NO_MORE_PAGES);
  // Lines per page on the page as the chart's print maps it, less five.
  const long n = (page.box.bottom - page.box.top) / page.lineHeight - 5;
  // A zero or negative n would make the casts to size_t below ask for a wrong or huge number of
  // lines.
  ASSERT_GT(n, 0);
  textObject->Set(lines(2 * static_cast<size_t>(n) + 3).c_str());
  EXPECT_EQ(print(), (std::vector<ULONG>{1, 2, 3}));
  textObject->Set(lines(2 * static_cast<size_t>(n)).c_str());
  EXPECT_EQ(print(), (std::vector<ULONG>{1, 2}));
}

// An array of the notes and a recording cell in a shown host, so injected input finds it.
class InfoGramPlotArrayTest : public NotesFixture {
 protected:
  void SetUp() override {
    NotesFixture::SetUp();
    HWND main = host().GetFrame()->GetHandle();
    ShowWindow(main, SW_SHOWNORMAL);
    MoveWindow(main, 0, 0, 1000, 720, TRUE);
    MoveWindow(host().GetClientWindowHandle(), 0, 0, 990, 700, TRUE);
  }
  void TearDown() override {
    // A failed assertion between Shift's press and release would leave the key down for the next
    // test.
    platform::SetKeyDown(VK_SHIFT, false);
    NotesFixture::TearDown();
  }
  // Two quick clicks at a point of the pane's client area, landing on whatever window is there.
  static void doubleClick(HWND pane, POINT at) {
    // The injected mouse works in screen coordinates. The point is a copy, so the caller can use
    // its own again.
    ClientToScreen(pane, &at);
    for (int click = 0; click < 2; ++click) {
      ASSERT_TRUE(platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Press));
      ASSERT_TRUE(platform::InjectMouse(at, MK_LBUTTON, platform::MouseKind::Release));
    }
    pump();
  }
  // Builds a multiplot with the notes as sub plot 0 and a recording cell as sub plot 1. It returns
  // null if no chart opens, and then notes is left unset, so callers check both.
  MvChart* openArray(const char* text) {
    ULONG handle = kNoHandle;
    textObject = addText(text, handle);
    Datum* root = descriptor(3, 1, kNoHandle, "Array");
    root->Add(descriptor(8, 5, handle, "Notes")->GetHandle(), nullptr);
    root->Add(descriptor(4, 2, kNoHandle, "Cell")->GetHandle(), nullptr);
    INT h = qemOpenPlotDatum(root->GetHandle());
    pump();
    MvChart* chart = h >= 0 ? charts()->GetChart(h) : nullptr;
    if (chart) notes = dynamic_cast<InfoGramPlot*>(chart->GetRootPlot()->GetSubPlot(0)->GetViewObjectPtrForThisPlot());
    return chart;
  }
};

TEST_F(InfoGramPlotArrayTest, SmallTheNotesAreReadOnlyInTheirFrameExpandedTheyAreEditable) {
  MvChart* chart = openArray("drawn small");
  ASSERT_NE(chart, nullptr);
  ASSERT_NE(notes, nullptr);
  auto* array = dynamic_cast<ArrayPlot*>(chart->GetRootPlot()->GetViewObjectPtrForThisPlot());
  ASSERT_NE(array, nullptr);
  HWND pane = chart->GetPaneWindow()->GetWindowHandle();
  // Forces the paint now, since the frame is read back from the screen with GetPixel below.
  InvalidateRect(pane, nullptr, FALSE);
  UpdateWindow(pane);
  pump();
  ASSERT_NE(edit(), 0);
  EXPECT_TRUE(notes->IsReadOnly());
  EXPECT_NE(GetWindowLong(edit(), GWL_STYLE) & ES_READONLY, 0);
  const _IRC c = chart->GetRootPlot()->GetSubPlot(0)->GetRect();
  HDC dc = GetDC(pane);
  EXPECT_EQ(GetPixel(dc, c.left, (c.top + c.bottom) / 2), 0u) << "the frame's left edge";
  EXPECT_EQ(GetPixel(dc, (c.left + c.right) / 2, c.top), 0u) << "its top";
  ReleaseDC(pane, dc);

  // A double click on the notes, which their pane covers, expands them; with Shift held it does not.
  MvPlot* small = chart->GetRootPlot()->GetSubPlot(0);
  const POINT middle{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
  SetFocus(pane);
  // The Shift case comes first because it must leave the array as it was; the same point then
  // still lies on the small notes for the plain double click.
  ASSERT_TRUE(platform::InjectKey(VK_SHIFT, true));
  doubleClick(pane, middle);
  ASSERT_TRUE(platform::InjectKey(VK_SHIFT, false));
  pump();
  EXPECT_EQ(array->GetExpandedIndex(), -1) << "Shift keeps the notes small";
  EXPECT_TRUE(notes->IsReadOnly());
  doubleClick(pane, middle);
  ASSERT_EQ(array->GetExpandedIndex(), 0) << "the notes under the double click";
  EXPECT_EQ(small->GetRect().right - small->GetRect().left, array->GetPlotRect().right - array->GetPlotRect().left);
  EXPECT_FALSE(notes->IsReadOnly());
  EXPECT_EQ(GetWindowLong(edit(), GWL_STYLE) & ES_READONLY, 0);
  EXPECT_TRUE(IsWindowVisible(edit()));
  // Puts the caret at the start, so the typed character lands before the old text.
  SendMessage(edit(), EM_SETSEL, 0, 0);
  typeKey(edit(), '1', "!");
  EXPECT_EQ(std::string(textObject->Text()), "!drawn small") << "typed into the shared text";

  // Index 1 is the recording cell. Expanding it must hide the edit control of the notes, which is
  // a window of its own and not just painted content.
  ASSERT_TRUE(array->ShrinkSubPlot(nullptr, true));
  ASSERT_TRUE(array->ExpandSubPlot(nullptr, 1, true));
  EXPECT_FALSE(IsWindowVisible(edit())) << "hidden while the other cell is expanded";
}

}  // namespace
}  // namespace notestest
