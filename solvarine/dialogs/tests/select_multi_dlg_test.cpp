// The multi-plot selection: MultiInfo over a plot's view settings, the dialog's two lists and the
// selection written back at OK.
#include "solvarine/dialogs/select_multi_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/list_box.h"
#include "platform/user/sys_color.h"
#include "solvarine/dialogs/multi_info.h"
#include "solvarine/dialogs/tests/plot_dialog_fixture.h"
#include "velmar/containers/data_bitmap.h"

namespace {

using platform::DialogStep;

constexpr int kAvail = 201, kAdd = 202, kRemove = 203, kSelected = 204;
// The kind given to plotOf decides the rule at OK: a multiplot needs three names and writes signed
// entries, a factor selection needs one and writes a bitmap.
constexpr ULONG kMultiplot = 3, kFactorSelection = 2;

class SelectMultiDlgTest : public slvtest::PlotDialogFixture {
 protected:
  // A multiplot over the names A.. whose showable entries are given.
  ViewInfo* multiplot(const std::vector<int>& showable) {
    std::vector<std::string> texts;
    // The letter goes round every 26 names and the number counts the rounds, so names stay
    // distinct in long lists: 25 gives Z0, 26 gives A1.
    for (size_t k = 0; k < showable.size(); ++k) texts.push_back(std::string(1, static_cast<char>('A' + k % 26)) + std::to_string(k / 26));
    ViewInfo* view = newView(texts);
    view->SubplotsShowableIdxMultiP_Share(vector(showable));
    plot = plotOf(view, kMultiplot);
    return view;
  }
  // Needs multiplot() or another plotOf call first, since it works on the plot kept in the
  // fixture. The extra reference on the info keeps it alive past the dialog, so that Changed() can
  // be read before the release.
  int run(const std::vector<DialogStep>& steps) {
    MultiInfo* info = new MultiInfo(plot);
    info->AddRef();
    platform::QueueDialogScript(kSelectMultiDlgTemplate, steps);
    int closed = SelectMultiDlg(info, nullptr, nullptr).Execute();
    changed = info->Changed();
    info->Release();
    return closed;
  }
  // The label counts from 1 but the index after the tab from 0: entry(3, "C0") is "#3:C0\t2".
  static std::string entry(int k, const char* name) { return "#" + std::to_string(k) + ":" + name + "\t" + std::to_string(k - 1); }
  MvPlot* plot = nullptr;
  bool changed = false;
};

TEST_F(SelectMultiDlgTest, GetStringIndexReadsAfterTheFirstTab) {
  EXPECT_EQ(SelectMultiDlg::GetStringIndex("#3:Fe\t2"), 2);
  // With two tabs the first one counts, giving 7 and not 9, unlike SelectCurveDlg::StringIndex,
  // which goes by the last.
  EXPECT_EQ(SelectMultiDlg::GetStringIndex("a\t7\t9"), 7);
  EXPECT_EQ(SelectMultiDlg::GetStringIndex("no tab"), -1);
}

TEST_F(SelectMultiDlgTest, TheMaskFollowsTheNegativeEntriesAndAMultiplotNeedsThree) {
  // Only negative entries start as available, so the zero of E0 counts as selected. That makes two
  // names, and the first OK is refused; adding B0 makes three and the second OK closes.
  ViewInfo* view = multiplot({1, -2, -3, -4, 0});
  std::string message;
  int closed = 0;
  ULONG boxes = boxesDuring(
      [&] { closed = run({DialogStep::Click(IDOK), DialogStep::SelectItems(kAvail, {0}), DialogStep::Click(kAdd), DialogStep::Click(IDOK)}); },
      &message);
  EXPECT_EQ(boxes, 1u);
  EXPECT_EQ(message, lang(10037));
  EXPECT_EQ(closed, IDOK);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(r.caption, lang(15381));
  EXPECT_EQ(items(r, kSelected), (std::vector<std::string>{entry(1, "A0"), entry(2, "B0"), entry(5, "E0")}));
  EXPECT_EQ(items(r, kAvail), (std::vector<std::string>{entry(3, "C0"), entry(4, "D0")}));
  EXPECT_FALSE(r.Control(205)->shown);
  // B0 is the one name that moved, so -2 turns into 2 and the entries of C0 and D0 keep their
  // minus.
  EXPECT_EQ(entries(view->SubplotsShowableIdxMultiP_Ref()), (std::vector<int>{1, 2, -3, -4, 0}));
  EXPECT_TRUE(changed);
}

TEST_F(SelectMultiDlgTest, AddingKeepsNameOrderAndOkNegatesOnlyChangedEntriesButNeverZero) {
  // A0, C0, E0 and F0 start selected, B0 and D0 available. Once both are added the list runs A0 to
  // F0, which is why items 4 and 5 are E0 and F0; the second pick holds Control to keep the first.
  ViewInfo* view = multiplot({1, -2, 3, -4, 0, 6});
  // D, then B by double click; E (entry 0) and F go back.
  EXPECT_EQ(run({DialogStep::SelectItems(kAvail, {1}), DialogStep::Click(kAdd), DialogStep::DoubleClick(kAvail, 0),
                 DialogStep::SelectItems(kSelected, {4}), DialogStep::SelectItems(kSelected, {5}, platform::kStepControl),
                 DialogStep::Click(kRemove), DialogStep::Click(IDOK)}),
            IDOK);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(items(r, kSelected), (std::vector<std::string>{entry(1, "A0"), entry(2, "B0"), entry(3, "C0"), entry(4, "D0")}));
  EXPECT_EQ(items(r, kAvail), (std::vector<std::string>{entry(5, "E0"), entry(6, "F0")}));
  // A moved name has its entry negated: -2 and -4 become 2 and 4, and 6 becomes -6. E0 moved as
  // well, but zero has no negative, so its entry reads the same as before.
  EXPECT_EQ(entries(view->SubplotsShowableIdxMultiP_Ref()), (std::vector<int>{1, 2, 3, 4, 0, -6}));
  EXPECT_TRUE(changed);
}

TEST_F(SelectMultiDlgTest, CancelLeavesTheSettingsAndRestoresTheNamesBase) {
  ViewInfo* view = multiplot({1, -2, 3});
  MultiInfo* info = new MultiInfo(plot);
  info->AddRef();
  MvNames* avail = info->GetAvailNames();
  ASSERT_NE(avail, nullptr);
  // The test's own reference keeps the name list alive after the info is released, so its base can
  // still be read then.
  avail->AddRef();
  EXPECT_EQ(avail->GetBaseIndex(), 0u);
  platform::QueueDialogScript(kSelectMultiDlgTemplate, {DialogStep::SelectItems(kAvail, {0}), DialogStep::Click(kAdd),
                                                        DialogStep::Click(IDCANCEL)});
  EXPECT_EQ(SelectMultiDlg(info, nullptr, nullptr).Execute(), IDCANCEL);
  info->Release();
  EXPECT_EQ(entries(view->SubplotsShowableIdxMultiP_Ref()), (std::vector<int>{1, -2, 3}));
  // The list counts from 0 while the info is in use and must count from 1 again afterwards, where
  // Ref(1) finds the first name.
  EXPECT_EQ(avail->GetBaseIndex(), 1u);
  EXPECT_STREQ(avail->Ref(1), "#1:A0");
  avail->Release();
}

TEST_F(SelectMultiDlgTest, FactorSelectionNeedsOneAndWritesTheUnselectedBitsFromOne) {
  ViewInfo* view = newView({"F1", "F2", "F3", "F4"});
  view->CompSData_Set();
  // The bitmap counts from 1 like the names, so bit 2 belongs to F2. A set bit means hidden, in
  // spite of the "Shown" in the accessor's name.
  DataBitmap* traces = new DataBitmap(4, false, 1);
  traces->AddRef();
  traces->SetBit(2, true);  // F2 hidden
  view->TracesShownCompS_ShareContents(traces);
  traces->Release();
  plot = plotOf(view, kFactorSelection);
  std::string message;
  int closed = 0;
  ULONG boxes = boxesDuring(
      [&] {
        // F1, F3 and F4 start selected. Control+A and Remove empty that list, so the first OK is
        // refused with the message for no selection. All four are then available, and items 2 to
        // 3, taken with Shift, bring back F3 and F4.
        closed = run({DialogStep::SelectItems(kSelected, {0}), DialogStep::Key('A', platform::kStepControl),
                      DialogStep::Click(kRemove), DialogStep::Click(IDOK), DialogStep::SelectItems(kAvail, {2}),
                      DialogStep::SelectItems(kAvail, {3}, platform::kStepShift), DialogStep::Click(kAdd),
                      DialogStep::Click(IDOK)});
      },
      &message);
  EXPECT_EQ(boxes, 1u);
  EXPECT_EQ(message, lang(10036));
  EXPECT_EQ(closed, IDOK);
  DataBitmap* shown = view->TracesShownCompS_GenRef();
  ASSERT_NE(shown, nullptr);
  std::vector<bool> bits;
  // Positions are offset by the bitmap's own base, so bits[0] is F1 whatever that base is. F1 and
  // F2 were left out, so their bits are the set ones.
  for (ULONG p = 0; p < shown->NumBits(); ++p) bits.push_back(shown->TestBit(shown->GetBaseIndex() + p));
  EXPECT_EQ(bits, (std::vector<bool>{true, true, false, false}));
  shown->Release();
}

TEST_F(SelectMultiDlgTest, ControlAAndAddMoveTenThousandNames) {
  // Every entry is -1, so all the names start available. Negation makes each of them 1, which also
  // shows that OK does not write places here as the curve dialog does.
  ViewInfo* view = multiplot(std::vector<int>(10000, -1));
  EXPECT_EQ(run({DialogStep::SelectItems(kAvail, {0}), DialogStep::Key('A', platform::kStepControl),
                 DialogStep::Click(kAdd), DialogStep::Click(IDOK)}),
            IDOK);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(items(r, kSelected).size(), 10000u);
  EXPECT_TRUE(items(r, kAvail).empty());
  EXPECT_EQ(entries(view->SubplotsShowableIdxMultiP_Ref()), std::vector<int>(10000, 1));
}

TEST_F(SelectMultiDlgTest, TheIndexAfterTheTabStaysOutOfView) {
  multiplot({-1, -2});
  // The count starts at -1 so that the test fails if the inspecting step never runs.
  int wrong = -1, width = 0;
  run({DialogStep::Inspect([&](HWND hwnd) {
         HWND list = GetDlgItem(hwnd, kAvail);
         // The list must be painted before its pixels are read.
         UpdateWindow(list);
         RECT client{};
         GetClientRect(list, &client);
         width = client.right;
         int item = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
         // The one-pixel border lies round the client area, so line 1 ("#2:B0\t1") spans the
         // item's height from y = item and its text starts one pixel in. In the 12-pixel test face each 6-pixel
         // cell of the five characters before the tab inks columns 1..4 and rows 1..8 (the ascent
         // is 9); of the index 500 units away nothing shows.
         auto inked = [](int x, int y) {
           // At x = 7 this gives cell 1, column 0, a gap; at x = 8 it gives column 1, which is
           // inked. The test for x >= 1 is needed because x = 0 would also divide to cell 0.
           int cell = (x - 1) / 6, column = (x - 1) % 6;
           return x >= 1 && cell < 5 && column >= 1 && column <= 4 && y >= 1 && y <= 8;
         };
         HDC dc = GetDC(list);
         wrong = 0;
         // Each pixel of the line is compared both ways, so missing ink counts as wrong just as
         // stray ink does.
         for (int y = 0; y < item; ++y)
           for (int x = 0; x < client.right; ++x)
             if ((GetPixel(dc, x, item + y) == GetSysColor(COLOR_WINDOWTEXT)) != inked(x, y)) ++wrong;
         ReleaseDC(list, dc);
       }),
       DialogStep::Click(IDCANCEL)});
  // The five characters end at x = 30. The client area must be wider than 48 pixels, or an index
  // drawn right after them could be cut off and pass unseen.
  EXPECT_GT(width, 8 * 6);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
