/*
 * Drives FindMissValsDlg over a bit array of missing cells and checks the count, the listed lines
 * and the column and row numbers handed back in pair. The fixture holds the bit array and the two
 * name lists, and a test changes them before run() builds the dialog, plays the script and keeps
 * what must be read before the dialog is deleted. The last test calls CountSetBits without a
 * dialog.
 */
#include "solvarine/dialogs/find_miss_vals_dlg.h"

#include <gtest/gtest.h>

#include "solvarine/dialogs/tests/table_dialog_fixture.h"
#include "velmar/containers/bit_array2.h"

namespace {

using platform::DialogStep;
using slvtest::names;

// Names "<prefix>1".."<prefix>n" from base 1.
MvNames* serial(const char* prefix, ULONG n) {
  std::vector<std::string> texts;
  for (ULONG k = 1; k <= n; ++k) texts.push_back(prefix + std::to_string(k));
  return names(texts);
}

class FindMissValsDlgTest : public slvtest::TableDialogFixture {
 protected:
  // The fixture gives up its own references here, including those of lists that makeNames() put in
  // place of the first ones.
  void TearDown() override {
    cells->Release();
    columnNames->Release();
    rowNames->Release();
    TableDialogFixture::TearDown();
  }
  // Takes over one reference to each list, which TearDown() releases. A list made with new
  // therefore needs an AddRef() before it is passed in.
  void makeNames(MvNames* columns, MvNames* rows) {
    columnNames->Release();
    rowNames->Release();
    columnNames = columns;
    rowNames = rows;
  }
  // Earlier runs are cleared first, so a test that calls this once finds a single record.
  // HasSampleOrder() is read between Execute() and delete, as the dialog pointer dangles after
  // that.
  int run(const std::vector<DialogStep>& steps) {
    platform::ClearDialogRuns();
    platform::QueueDialogScript(kFindMissValsDlgTemplate, steps);
    dialog = new FindMissValsDlg(pair, cells, columnNames, rowNames, nullptr, nullptr);
    int id = dialog->Execute();
    sorted = dialog->HasSampleOrder();
    delete dialog;
    return id;
  }
  static std::string cellText(ULONG c, const char* cn, ULONG r, const char* rn) {
    return std::to_string(c) + ":" + cn + ", " + std::to_string(r) + ":" + rn;
  }

  BitArray2* cells = [] {
    auto* b = new BitArray2(10, 200);
    b->AddRef();
    return b;
  }();
  MvNames* columnNames = serial("V", 10);
  MvNames* rowNames = serial("S", 200);
  FindMissValsDlg* dialog = nullptr;
  bool sorted = false;
  // Starts at 9, so the zeros expected when no cell is missing show that the dialog wrote them.
  ULONG pair[2] = {9, 9};
};

TEST_F(FindMissValsDlgTest, NoMissingValueShowsZeroAnEmptyListAndGotoAnswersZeros) {
  EXPECT_EQ(run({DialogStep::Click(IDOK)}), IDOK);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(text(r, 110), "0");
  EXPECT_TRUE(r.Control(104)->items.empty());
  EXPECT_EQ(pair[0], 0u);
  EXPECT_EQ(pair[1], 0u);
  EXPECT_EQ(r.caption, lang(15160));
  EXPECT_EQ(text(r, 1), lang(15164));
  EXPECT_EQ(text(r, 109), lang(15166));
  EXPECT_EQ(r.Control(103)->check, static_cast<int>(BST_CHECKED));
}

TEST_F(FindMissValsDlgTest, ManyCellsAreCountedAllAndTheFirstThousandListedInEitherOrder) {
  // Bits count from 0 and both corners are included: columns 0 to 6 by rows 0 to 199 give 7 * 200
  // = 1400 cells.
  cells->Set(0, 0, 6, 199);  // 1400 cells in columns 1-7
  cells->Set(7, 0, 7, 99);   // and 100 more
  std::vector<std::string> byVariable, bySample, backAgain;
  auto items = [](std::vector<std::string>* into) {
    return DialogStep::Inspect([into](HWND hwnd) {
      LRESULT n = SendDlgItemMessage(hwnd, 104, LB_GETCOUNT, 0, 0);
      for (LRESULT k = 0; k < n; ++k) {
        char line[64] = "";
        SendDlgItemMessage(hwnd, 104, LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(line));
        into->push_back(line);
      }
    });
  };
  EXPECT_EQ(run({items(&byVariable), DialogStep::Click(102), items(&bySample), DialogStep::Click(103),
                 items(&backAgain), DialogStep::Click(102), DialogStep::Click(IDOK)}),
            IDOK);
  EXPECT_EQ(text(onlyRun(), 110), "1500");
  // Brute force: columns 1-5 whole, column by column, then the same cells row by row.
  std::vector<std::string> columnOrder, rowOrder;
  // With 200 rows to a column, the first thousand cells fill exactly columns 1 to 5. The sample
  // order sorts these same cells, so columns 6 to 8 do not appear there either.
  for (ULONG c = 1; c <= 5; ++c)
    for (ULONG r = 1; r <= 200; ++r) columnOrder.push_back(cellText(c, ("V" + std::to_string(c)).c_str(), r,
                                                                    ("S" + std::to_string(r)).c_str()));
  for (ULONG r = 1; r <= 200; ++r)
    for (ULONG c = 1; c <= 5; ++c) rowOrder.push_back(cellText(c, ("V" + std::to_string(c)).c_str(), r,
                                                                 ("S" + std::to_string(r)).c_str()));
  EXPECT_EQ(byVariable, columnOrder);
  EXPECT_EQ(bySample, rowOrder);
  EXPECT_EQ(backAgain, columnOrder);
  EXPECT_TRUE(sorted);
  EXPECT_EQ(pair[0], 1u);  // the first line of the sample order
  EXPECT_EQ(pair[1], 1u);
}

TEST_F(FindMissValsDlgTest, ACellIsListedWithItsNumbersAndNamesAndGotoAnswersThem) {
  makeNames(names({"Na", "Mg", "Fe", "K"}), serial("S", 20));
  // Bit column 2 and row 11 become "3:Fe, 12:S12", as both lists count from 1. It is set first but
  // listed second, because column 1 comes before it.
  cells->Set(2, 11, 2, 11);
  cells->Set(0, 15, 0, 15);
  EXPECT_EQ(run({DialogStep::SelectItems(104, {1}), DialogStep::Click(IDOK)}), IDOK);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(r.Control(104)->items, (std::vector<std::string>{"1:Na, 16:S16", "3:Fe, 12:S12"}));
  EXPECT_EQ(pair[0], 3u);
  EXPECT_EQ(pair[1], 12u);
  EXPECT_FALSE(sorted);  // made only when asked for
}

TEST_F(FindMissValsDlgTest, NumbersCountFromEachListsBaseIndex) {
  // This list counts from 0 and the row list from 1, so the bit at column 1, row 4 is shown and
  // answered as column 1, row 5.
  MvNames* columns = new MvNames(ULONG{0}, ULONG{0});
  columns->AddRef();
  for (const char* t : {"c0", "c1", "c2"}) columns->Add(t);
  makeNames(columns, serial("S", 20));
  cells->Set(1, 4, 1, 4);
  EXPECT_EQ(run({DialogStep::Click(IDOK)}), IDOK);
  EXPECT_EQ(onlyRun().Control(104)->items, std::vector<std::string>{"1:c1, 5:S5"});
  EXPECT_EQ(pair[0], 1u);
  EXPECT_EQ(pair[1], 5u);
}

TEST_F(FindMissValsDlgTest, CountingGoesByWordsAndIgnoresBitsPastTheLastRow) {
  BitArray2 big(3, 70);
  // 3 columns of 70 rows give 210 bits. Clearing rows 31 and 32 of one column takes 2 away, on
  // both sides of a 32-bit boundary.
  big.Set(0, 0, 2, 69);
  EXPECT_EQ(CountSetBits(big), 210u);
  big.Clear(1, 31, 1, 32);
  EXPECT_EQ(CountSetBits(big), 208u);
}

}  // namespace
