/*
 * Runs the colour sequence dialog on a list of four colours and a default list of two, and
 * compares the sequence it returns. The fixture makes and tags both vectors; run queues the steps,
 * executes the dialog and copies the result. One test reads pixels from the lists to check how
 * items are drawn, and the others edit, empty, reset or cancel the new list.
 */
#include "solvarine/dialogs/color_seq_dlg.h"

#include <gtest/gtest.h>

#include "platform/user/colour_chooser.h"
#include "platform/user/sys_color.h"
#include "shared/n_vector_integer.h"
#include "solvarine/dialogs/tests/pref_dialog_fixture.h"

namespace {

using platform::DialogStep;

class ColorSeqDlgTest : public slvtest::PrefDialogFixture {
 protected:
  void SetUp() override {
    PrefDialogFixture::SetUp();
    // This list has to be made first: make stores the tag in currentTag while current is still
    // null, and in defTag from then on.
    current = make({RGB(200, 0, 0), RGB(0, 150, 0), RGB(0, 0, 170), RGB(90, 90, 0)});
    def = make({RGB(10, 20, 30), RGB(40, 50, 60)});
  }
  void TearDown() override {
    // Gives back the tags taken in make, each vector with its own.
    current->UnTag(currentTag);
    def->UnTag(defTag);
    PrefDialogFixture::TearDown();
  }
  NVectorUInt* make(const std::vector<unsigned>& colours) {
    auto* v = new NVectorUInt(1, static_cast<ULONG>(colours.size()));
    for (size_t i = 0; i < colours.size(); ++i) v->Set(colours[i], static_cast<ULONG>(i));
    (current ? defTag : currentTag) = v->Tag();
    return v;
  }
  // A null vector gives an empty list, so a dialog without a sequence can be compared too.
  static std::vector<unsigned> coloursOf(NVectorUInt* v) {
    std::vector<unsigned> out;
    for (ULONG i = 0; v && i < v->DimensionSize(0); ++i) out.push_back(v->Get(i));
    return out;
  }
  struct Outcome {
    bool changed;
    std::vector<unsigned> sequence;
  };
  Outcome run(const std::vector<DialogStep>& steps) {
    platform::QueueDialogScript(kColorSequenceTemplate, steps);
    ColorSeqDlg dialog(current, def, &owner, &module);
    dialog.Execute();
    // The colours are copied while the dialog still exists, so the outcome does not depend on its
    // lifetime.
    return {dialog.Changed(), coloursOf(dialog.GetColorSequence())};
  }
  static COLORREF pixel(HWND control, int x, int y) {
    // A pending paint is carried out first; otherwise the pixel could be from before the change.
    UpdateWindow(control);
    HDC dc = GetDC(control);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(control, dc);
    return c;
  }

  NVectorUInt* current = nullptr;
  NVectorUInt* def = nullptr;
  ULONG currentTag = 0, defTag = 0;
};

TEST_F(ColorSeqDlgTest, EachItemIsASwatchInsetByTwoPixelsOnTheLeftTopAndRight) {
  const std::vector<unsigned> colours = coloursOf(current);
  // Mismatches are collected during the inspection and reported once the dialog has closed, each
  // with its item and position.
  std::vector<std::string> faults;
  COLORREF beyond = CLR_INVALID, beyondOutside = CLR_INVALID;
  run({DialogStep::Inspect([&](HWND dialog) {
         HWND list = GetDlgItem(dialog, 101);
         RECT client;
         GetClientRect(list, &client);
         const int w = client.right;
         const COLORREF face = GetSysColor(COLOR_WINDOW);
         for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
           const COLORREF c = colours[static_cast<size_t>(i)];
           struct Probe {
             int x, y;
             COLORREF want;
           };
           // Items are 15 pixels high. For item 1 the swatch covers rows 17 to 29, with row 16 as
           // background; it reaches the item's last row, as item 2 begins at 30. Across, it runs
           // from 2 to w - 3.
           const Probe probes[] = {{2, 15 * i + 2, c},      {w - 3, 15 * i + 2, c}, {2, 15 * i + 14, c},
                                   {w - 3, 15 * i + 14, c}, {w / 2, 15 * i + 8, c}, {1, 15 * i + 8, face},
                                   {w - 2, 15 * i + 8, face}, {w / 2, 15 * i + 1, face}};
           for (const Probe& p : probes)
             if (pixel(list, p.x, p.y) != p.want)
               faults.push_back("item " + std::to_string(i) + " at " + std::to_string(p.x) + "," +
                                std::to_string(p.y) + " " + std::to_string(pixel(list, p.x, p.y)));
         }
         // An item numbered beyond the new list has no colour of its own.
         HWND fresh = GetDlgItem(dialog, 102);
         // The new list already has four items, so this one is item 4, with its middle at row 15 *
         // 4 + 8 = 68. Its number 99 has no colour, and black is expected.
         SendMessage(fresh, LB_ADDSTRING, 0, 99);
         InvalidateRect(fresh, nullptr, TRUE);
         beyond = pixel(fresh, w / 2, 15 * 4 + 8);
         beyondOutside = pixel(fresh, 1, 15 * 4 + 8);
       }),
       DialogStep::Click(IDCANCEL)});
  for (auto& f : faults) ADD_FAILURE() << f;
  EXPECT_EQ(beyond, RGB(0, 0, 0));
  EXPECT_EQ(beyondOutside, GetSysColor(COLOR_WINDOW));
}

TEST_F(ColorSeqDlgTest, OkReportsAChangeEvenWithoutAnEditAndAnEmptiedListComesBackAsOneColour) {
  // Changed means that OK was pressed, not that the colours differ: the sequence equals the one
  // passed in.
  Outcome kept = run({DialogStep::Click(IDOK)});
  EXPECT_TRUE(kept.changed);
  EXPECT_EQ(kept.sequence, coloursOf(current));

  std::vector<DialogStep> steps;
  // Four clicks empty the list, and the last two find nothing to delete.
  for (int k = 0; k < 6; ++k) steps.push_back(DialogStep::Click(105));  // two more than there are
  steps.push_back(DialogStep::Click(IDOK));
  Outcome emptied = run(steps);
  EXPECT_TRUE(emptied.changed);
  EXPECT_EQ(emptied.sequence, (std::vector<unsigned>{0xEDFFFF}));
}

TEST_F(ColorSeqDlgTest, DeleteAddAndDoubleClickEditTheNewListOnly) {
  // The choosers' scripts are queued ahead in the order they will open: the first serves the
  // double click, the second the Add button.
  platform::QueueDialogScript(platform::kChooseColorTemplate,
                              {DialogStep::Click(platform::kColourBasicFirst + 5), DialogStep::Click(IDOK)});
  platform::QueueDialogScript(platform::kChooseColorTemplate,
                              {DialogStep::Click(platform::kColourBasicFirst + 7), DialogStep::Click(IDOK)});
  std::vector<unsigned> want = coloursOf(current);
  Outcome edited = run({DialogStep::SelectItems(102, {1}), DialogStep::Click(105), DialogStep::DoubleClick(102, 0),
                        DialogStep::Click(104), DialogStep::Click(IDOK)});
  // The expected list follows the same steps: four colours lose the second, the first is replaced,
  // and one is added at the end.
  want.erase(want.begin() + 1);
  want[0] = platform::BasicColour(5);
  want.push_back(platform::BasicColour(7));
  EXPECT_EQ(edited.sequence, want);
  EXPECT_EQ(coloursOf(current).size(), 4u);
}

TEST_F(ColorSeqDlgTest, DefaultTakesTheDefaultListAndCancelLeavesTheCallersListAlone) {
  const std::vector<unsigned> before = coloursOf(current);
  // Taking the default list and then cancelling must report no change and leave the caller's four
  // colours as they were.
  Outcome cancelled = run({DialogStep::Click(103), DialogStep::Click(IDCANCEL)});
  EXPECT_FALSE(cancelled.changed);
  EXPECT_EQ(coloursOf(current), before);
  // The same click confirmed with OK returns the two default colours.
  Outcome taken = run({DialogStep::Click(103), DialogStep::Click(IDOK)});
  EXPECT_TRUE(taken.changed);
  EXPECT_EQ(taken.sequence, coloursOf(def));
}

}  // namespace
